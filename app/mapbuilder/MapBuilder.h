#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <utility>

class MapModel;
class NetworkActivity;

// Which hardware discoverAndReadHXU looks for.
enum HWDeviceType {
    HW_USB = 0,
    HW_ETHERNET = 1
};

// Turns the main window's discover and read commands into task-layer jobs
// and their results into map-model content.
//
// For now no job is asked for: every request is recorded (name and
// arguments, in call order) and the map model is left as it is.
class MapBuilder : public QObject
{
    Q_OBJECT

public:
    using RecordedCall = QPair<QString, QVariantList>;

    MapBuilder();

    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;

    void discoverAndRead(const QList<QString> &categories, int readOption);
    void discoverAndReadHXU(const QList<QString> &addresses, const QList<QString> &categories, HWDeviceType hardware,
                            int readOption);
    void discoverAndReadFixtures(const QList<QString> &addresses, const QList<QString> &categories, int readOption);
    void readDevices(const QList<std::pair<QString, QString>> &devices, const QList<QString> &categories,
                     int readOption);
    void readUSBFixtures(const QList<std::pair<QString, QString>> &fixtures, const QList<QString> &categories,
                         int readOption);

    QList<RecordedCall> recordedCalls() const;
    void clearRecordedCalls();

public slots:
    void handleDeviceReadEnd(const QString &serialNumber, int state);
    void handleDeviceWriteEnd(const QString &serialNumber, int state);
    void handleKeystraConfigurationChanged();

signals:
    void signalMapModelChange(const QString &address);
    void signalDeviceStateChanged(quint64 uid, int state);
    void signalToggleLightOutput(bool on);
    void signalWaitTimer(int milliseconds, const QString &text);

private:
    void record(const QString &name, const QVariantList &arguments);

    MapModel *m_mapModel = nullptr;
    NetworkActivity *m_networkActivity = nullptr;
    QList<RecordedCall> m_calls;
};
