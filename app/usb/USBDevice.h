#pragma once

#include "FairRecursiveMutex.h"
#include "dictionary/PropertyNames.h"
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class RDMHelper;

// The kinds of USB device.
enum DeviceType : int {
    SHOWBOX_3 = 1,
    BRIDGELET_PRO = 2,
    UTONE_PLAYER = 3,
};

// Constants shared by the USB layer.
namespace USBConstants {
inline const QString PORT_KEY = QStringLiteral("Port");
// Object-property key and display name of the device properties readable and
// writable by name, in the order the Settings page shows them.
inline const QList<QPair<QString, QString>> USB_PROPERTY_NAMES = {
    {QStringLiteral("date_time"), QStringLiteral("Date and Time")},
    {QStringLiteral("latitude"), QStringLiteral("Latitude")},
    {QStringLiteral("longitude"), QStringLiteral("Longitude")},
    {QStringLiteral("time_zone"), QStringLiteral("Time Zone")},
    {QStringLiteral("product_string"), QStringLiteral("Product Name")},
    {QStringLiteral("production_date"), QStringLiteral("Production Date")},
    {QStringLiteral("active_show"), QStringLiteral("Active Show")},
    {QStringLiteral("memory_info"), QStringLiteral("Memory")},
    {QStringLiteral("firmware_version"), QStringLiteral(" Firmware Version")},
    {QStringLiteral("driver_version"), QStringLiteral("Driver Version")},
};
} // namespace USBConstants

// The abstract base of every USB-attached DMX device: identity, named
// properties, default fixture and RDM operations, and the alternate-start-code
// commands to the fixtures on the DMX line, all sent through
// sendBufferByPortIndex.
//
// The device's exchanges with its hardware are serialised by ioMutex(); the
// fixed waits between commands are made without it, so frames from another
// thread pass between them.
class USBDevice : public QObject
{
    Q_OBJECT

public:
    static constexpr quint8 START_CODE_ADVANCED_MODE = 0x7A;
    static constexpr quint8 START_CODE_MEMORY_WRITE = 0x8B;
    static constexpr quint8 START_CODE_IDENTIFY = 0xDE;
    static constexpr quint8 START_CODE_RESET = 0x82;

    explicit USBDevice(DeviceType type);
    ~USBDevice() override;

    DeviceType deviceType() const { return m_deviceType; }
    quint64 getSerialNumber() const { return m_serialNumber; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString getFirmwareVersionString() const { return QString::number(m_firmwareVersion); }
    bool isUsable() const { return m_usable; }
    bool isRDMCapable() const { return m_rdmCapable; }
    static QString nameForType(int type);

    virtual quint64 getRDMSerialNumber();
    virtual bool enterAdvancedMode(int port);
    virtual bool programDMXAddress(int port, quint64 fixture, int startAddress);
    virtual bool livePlay(quint8 port, const quint8 *data, int length) = 0;
    virtual void readDevice();
    virtual bool identifyLight(int port, quint64 fixture, bool on);
    virtual bool identifyLight(int port, quint64 fixture, int a, int b, int c, int d, int e);
    virtual bool updateLightProperties(quint64 fixture, const QMap<QString, QString> &properties);
    virtual bool sendRDMCommand(const quint8 *frame, quint16 length);
    virtual bool sendRDMDiscover(const quint8 *frame, quint16 length);
    virtual int recvRDMResponse(quint8 *buffer, quint16 &length);
    virtual void discoverLights();
    virtual bool readDMXAddress(int port, quint64 fixture, quint16 &address);
    virtual int getFixtureModelID(int port, quint64 fixture);
    virtual QString getFixtureModelDescription(int port, quint64 fixture);
    virtual QString getFixtureManufacturerDescription(int port, quint64 fixture);
    virtual int getFixturePersonality(int port, quint64 fixture);
    virtual QStringList getFixturePersonalityList(int port, quint64 fixture);
    virtual int getFixtureChannelCount(int port, quint64 fixture);
    virtual bool setFixturePersonality(int port, quint64 fixture, int personality);
    virtual QString getFixtureVersion(int port, quint64 fixture);
    virtual int getFixtureFootprint(int port, quint64 fixture);
    virtual int getFixtureDimmingCurve(int port, quint64 fixture);
    virtual bool setFixtureDimmingCurve(int port, quint64 fixture, int curve);
    virtual QList<quint8> getFixtureStartupColors(int port, quint64 fixture);
    virtual bool setFixtureStartupColors(int port, quint64 fixture, const QList<quint8> &colors);
    virtual int getFixtureLEDChemistry(int port, quint64 fixture);
    virtual int getPort();
    virtual QString getFixturePropertyValue(int port, quint64 fixture, const QString &name);
    virtual bool resetLights(int port);

    bool writeByte(quint64 fixture, int port, unsigned int memoryAddress, quint8 data);
    void getProperty(const QString &displayName);
    // False for a name no row of USB_PROPERTY_NAMES gives, for a key this
    // class does not declare, and when the device refuses the value.
    bool setPropertyValue(const QString &displayName, const QString &value);

    FairRecursiveMutex &ioMutex() { return m_ioMutex; }

    // A fixed wait of the device protocol, scaled by the time scale.
    static void wait(int ms);
    // The memory-write and identify frames (after the start code).
    static void buildMemoryWrite(quint64 fixture, unsigned int memoryAddress, quint8 data, quint8 out[11]);
    static int buildIdentify(quint64 fixture, int a, int b, int c, int d, int e, quint8 out[13]);

public slots:
    virtual bool sendBufferByPortIndex(int portIndex, unsigned int startCode, const uchar *buffer,
                                       int bufferLength) = 0;

signals:
    void deviceFault(int uid, unsigned int faultID);
    void signalPropertyRead(quint64 serialNumber, const QString &property, const QString &value);
    void signalDiscoveredUSBFixtures(quint64 serialNumber, quint8 port, const QList<quint64> &discoveredList);

protected:
    // Writes one declared property; the default uses the property system.
    virtual bool writeProperty(const char *key, const QString &value);
    // The light properties of a device that addresses its fixtures through
    // memory writes: the "DMX Address" entries (any letter case) on the
    // "Port" entry's port (0 when missing), inside advanced mode and followed
    // by a reset of the lights; the other entries are ignored.
    bool updateLightAddress(quint64 fixture, const QMap<QString, QString> &properties);

    bool m_rdmCapable = false;
    RDMHelper *m_rdm = nullptr;
    bool m_usable = false;
    quint64 m_serialNumber = 0;
    quint64 m_firmwareVersion = 0;
    DeviceType m_deviceType;
    int m_port = 0;
    QString m_name;

private:
    FairRecursiveMutex m_ioMutex;
};
