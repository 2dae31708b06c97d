#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class MapModel;

// The Address page: lays the fixtures of one supply port on its DMX map and
// programs their start addresses. The map editor comes later; the page keeps
// the state the main window hands it.
class AddressPage : public QWidget
{
    Q_OBJECT

public:
    explicit AddressPage(QWidget *parent = nullptr);

    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;
    void setActive(bool active);
    bool isActive() const;
    void reset();

public slots:
    void refreshCurrentPage(const QString &text = QString());
    void handleTreeViewSelectedLightsChanged(const QList<quint64> &fixtures);
    void handleTreeViewSelectedDataSupplysChanged(quint64 supplyUid, int port);
    void handleAddSelectionToMap();
    void handleAddSelectionAtNextAvailable();
    void handleRemoveSelectionFromMap();
    void handleProgramFixtureAddressesCompleted(bool success);

signals:
    void signalDeviceItemDropped(const QSet<quint64> &fixtures, bool onMap);
    void signalDmxMapSceneSelectionChanged(quint64 supplyUid, quint8 port, const QSet<quint64> &fixtures);
    void signalAddressablePortChanged(quint64 previousSupplyUid, quint64 supplyUid, const QList<quint8> &ports);
    void signalPauseDeviceControl(const QList<QString> &addresses);
    void signalResumeDeviceControl(const QList<QString> &addresses);
    void signalPauseLightControl(const QList<QString> &addresses);
    void signalResumeLightControl(const QList<QString> &addresses);
    void signalProgramFixtureAddresses(const QString &supplyAddress, const QHash<quint64, QString> &addresses);
    void signalProgramUSBFixtureAddresses(quint64 serialNumber, const QHash<quint64, QString> &addresses);

private:
    MapModel *m_mapModel = nullptr;
    bool m_active = false;
    QList<quint64> m_selectedLights;
    quint64 m_currentSupply = 0xFFFFFFFFu;
    int m_currentPort = -1;
};
