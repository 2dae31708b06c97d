#pragma once

#include "dictionary/PropertyNames.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class USBDevice;

// The single entry into the USB DMX layer: finds the USB-attached DMX
// interfaces, keeps one device object per serial number and forwards every
// request to the device a serial number names.
//
// Callers run on any thread. The table has its own lock, held only for the
// lookup; each device serialises its own exchanges with the hardware, and no
// lock is held across the fixed waits between fixtures.
class USBInterface : public QObject
{
    Q_OBJECT

public:
    static inline const QStringList USB_FIXTURE_PROPERTY_NAMES = {
        PROPERTY_DMX_ADDRESS,   PROPERTY_DEVICE_MODEL_DESCRIPTION, PROPERTY_DIMMING_CURVE, PROPERTY_DMX_PERSONALITY,
        PROPERTY_LED_CHEMISTRY, PROPERTY_FIRMWARE_VERSION,
    };

    static USBInterface *getInstance();
    // Deletes the instance (when not null) and clears the process-wide
    // reference, so that a later getInstance() builds a new, empty manager.
    static void requestDelete(USBInterface *instance);
    ~USBInterface() override;

    void discoverDevices();
    void readFromDevices(const QList<quint64> &serials);
    void readFromDevices();
    void readFromFixtures(const QList<QPair<quint64, quint64>> &fixtures);
    virtual void discoverLights();
    void sendBufferByPortIndex(quint64 serial, int portNumber, unsigned int startCode, const quint8 *data, int length);
    void livePlay(quint64 serial, int port, const quint8 *data, int length);
    void identifyLight(quint64 serial, int port, quint64 fixture, bool on);
    bool updateLightProperties(quint64 serial, quint64 fixture, const QMap<QString, QString> &properties);
    // False when a pair names an unknown serial or a write failed.
    bool updateLightListProperties(const QList<QPair<quint64, quint64>> &fixtures,
                                   const QMap<QString, QString> &properties);
    bool programDMXAddress(quint64 serial, int port, quint64 fixture, int startAddress);
    // True only when every address write of the list succeeded.
    // failed, when given, gets the keys of the fixtures whose write failed.
    bool programLightListDMXAddresses(quint64 serial, const QMap<QString, QString> &addresses,
                                      QList<QString> *failed = nullptr);
    void getPropertyValue(quint64 serial, const QString &displayName);
    void setPropertyValue(quint64 serial, const QString &displayName, const QString &value);
    // False for an unknown serial and when a write failed.
    bool updateProperties(quint64 serial, const QMap<QString, QString> &properties);
    // Shared with the table: a rediscovery that replaces the device frees it
    // only once the caller lets go.
    std::shared_ptr<USBDevice> findUSBDevice(quint64 serial);
    int deviceType(quint64 serial);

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

private slots:
    void handleDiscoveredUSBFixtures(quint64 uid, quint8 port, QList<quint64> snList);

private:
    using DevicePtr = std::shared_ptr<USBDevice>;

    USBInterface();
    DevicePtr device(quint64 serial) const;
    QList<QPair<quint64, DevicePtr>> devices() const;
    void file(USBDevice *device);

    mutable QReadWriteLock m_tableLock;
    QMap<quint64, DevicePtr> m_table;
    QSet<USBDevice *> m_fixtureConnected;
    std::atomic<bool> m_closed{false};
};
