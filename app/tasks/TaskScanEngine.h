#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

// What a device control task uses of a bulk scan engine. Lives in the task's
// thread and is used only there. Tests put a scripted engine here.
class TaskScanEngine : public QObject
{
    Q_OBJECT

public:
    using Device = std::pair<QString, QString>; // address, serial-number text

    explicit TaskScanEngine(QObject *parent = nullptr);

    virtual void setScanId(const QString &id) = 0;
    virtual void scan(const QStringList &categories, int propertyListId) = 0;
    virtual void scanEthernetDevices(const QStringList &categories, int propertyListId) = 0;
    virtual void scanLights(const QStringList &addresses, const QStringList &categories, int propertyListId) = 0;
    virtual void readDevices(const QList<Device> &devices, const QStringList &categories, int propertyListId) = 0;
    virtual void pause(const QStringList &addresses) = 0;
    virtual void resume(const QStringList &addresses) = 0;
    virtual void abort() = 0;

signals:
    void signalScanComplete();
    void signalScanComplete(QString scanId);
    void signalScanFailed();
    void signalScanFailed(QString scanId);
    void signalLog(QString text);
    void signalMetrics(int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void signalReadPropertiesStarted();
    void signalReadDeviceEnd(QString serialNumber);
    // The read thread for that address could not be started: it is not read.
    void signalReadThreadNotStarted(QString ipAddress);
    // A discovery request of this engine went out under that number.
    void signalDiscoveryRequestSent(quint32 sequenceNumber);
    // A light discovery request of this engine went to that address.
    void signalLightDiscoveryRequestSent(quint32 sequenceNumber, QString ipAddress);
};
