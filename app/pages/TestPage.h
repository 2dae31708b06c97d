#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class MapModel;

// The Test page: manual DMX test values for the channels of the selected
// ports. The channel grid comes later; the page keeps the state the main
// window hands it.
class TestPage : public QWidget
{
    Q_OBJECT

public:
    explicit TestPage(QWidget *parent = nullptr);

    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;
    void initialize();
    void setActive(bool active);
    bool isActive() const;

public slots:
    void handleSelectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                      const QList<QString> &networks);

signals:
    void signalAddressablePortChanged(quint64 supplyUid, const QList<quint8> &ports);
    void signalClearAddressableState();
    void signalPauseDeviceControl(const QList<QString> &addresses);
    void signalResumeDeviceControl(const QList<QString> &addresses);

private:
    MapModel *m_mapModel = nullptr;
    bool m_active = false;
};
