#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariantList>

class USBDevice;

// The single entry into the USB DMX layer: finds the USB-attached DMX
// interfaces and forwards every request to the device a serial number names.
//
// For now no device is ever found: the table stays empty and every call is
// recorded (name and arguments, in call order); callers may run on any thread.
class USBInterface : public QObject
{
    Q_OBJECT

public:
    using RecordedCall = QPair<QString, QVariantList>;

    static USBInterface *getInstance();
    // Deletes the instance (when not null) and clears the process-wide
    // reference, so that a later getInstance() builds a new, empty manager.
    static void requestDelete(USBInterface *instance);

    void discoverDevices();
    void readFromDevices(const QList<quint64> &serials);
    void readFromDevices();
    void readFromFixtures(const QList<QPair<quint64, quint64>> &fixtures);
    virtual void discoverLights();
    void sendBufferByPortIndex(quint64 serial, int portNumber, unsigned int startCode, const quint8 *data, int length);
    void livePlay(quint64 serial, int port, const quint8 *data, int length);
    void identifyLight(quint64 serial, int port, quint64 fixture, bool on);
    bool updateLightProperties(quint64 serial, quint64 fixture, const QMap<QString, QString> &properties);
    bool updateLightListProperties(const QList<QPair<quint64, quint64>> &fixtures,
                                   const QMap<QString, QString> &properties);
    bool programDMXAddress(quint64 serial, int port, quint64 fixture, int startAddress);
    // True only when every address write of the list succeeded.
    bool programLightListDMXAddresses(quint64 serial, const QMap<QString, QString> &addresses);
    void getPropertyValue(quint64 serial, const QString &displayName);
    void setPropertyValue(quint64 serial, const QString &displayName, const QString &value);
    bool updateProperties(quint64 serial, const QMap<QString, QString> &properties);
    USBDevice *findUSBDevice(quint64 serial);

    QList<RecordedCall> recordedCalls() const;
    void clearRecordedCalls();
    // What programLightListDMXAddresses answers for now (default true).
    void setProgramResult(bool result);

signals:
    void createdUsbDevice(const QString &name, quint64 serialNumber);
    void signalReadPropertiesStarted();
    void signalPropertyRead(quint64 serialNumber, const QString &property, const QString &value);
    void signalReadDeviceEnd(const QString &serialNumber);
    void signalMetrics(int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void signalReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                         const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);
    void signalScanComplete();
    void signalDiscoverEnd();
    void signalDiscoverUSBFixturesEnd();
    void signalDiscoveredUSBFixtures(quint64 serialNumber, quint8 port, const QList<quint64> &fixtures);

private:
    USBInterface();
    void record(const QString &name, const QVariantList &arguments);

    mutable QMutex m_mutex;
    QList<RecordedCall> m_calls;
    bool m_programResult = true;
};
