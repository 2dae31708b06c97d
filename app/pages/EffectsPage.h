#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class MapModel;

// The Effects page: the standard live effects on the selection. The effect
// controls and engine come later; the page keeps the state the main window
// hands it.
class EffectsPage : public QWidget
{
    Q_OBJECT

public:
    explicit EffectsPage(QWidget *parent = nullptr);

    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;
    void setFrameRate(quint8 framesPerSecond);
    quint8 frameRate() const;
    void setActive(bool active);
    bool isActive() const;
    void setPaused(bool paused);

public slots:
    void refreshCurrentPage(const QString &text = QString());
    void handleSelectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                      const QList<QString> &networks);
    void handleDiscoveryOnSelectedEnd(bool active);

signals:
    void signalAddressablePortChanged(quint64 supplyUid, const QList<quint8> &ports);
    void signalClearAddressableState();
    void signalPauseDeviceControl(const QList<QString> &addresses);
    void signalResumeDeviceControl(const QList<QString> &addresses);
    void signalPauseLightControl(const QList<QString> &addresses);
    void signalResumeLightControl(const QList<QString> &addresses);
    void signalPropertiesCompiled();

private:
    MapModel *m_mapModel = nullptr;
    quint8 m_frameRate = 0;
    bool m_active = false;
    bool m_discoveryActive = false;
};
