/*
 * Supplies the shared behaviour of USB lighting devices. Fixture commands are built as small byte
 * frames and handed with a start code to sendBufferByPortIndex; changing a DMX address chains
 * advanced mode, two memory writes and a reset, with a pause after each. Device properties are
 * reached by display name, which a table maps to a Qt property key for reading or writing. The
 * remaining fixture queries and setters return fixed answers without contacting the device.
 */
#include "USBDevice.h"

#include "USBDeviceKind.h"
#include "dictionary/TimeScale.h"
#include "protocol/VexaDeviceKeys.h"

#include <QMetaProperty>
#include <QThread>

USBDevice::USBDevice(DeviceType type)
    : m_deviceType(type)
    , m_name(nameForType(type))
{
}

USBDevice::~USBDevice() = default;

QString USBDevice::nameForType(int type)
{
    const USBDeviceKind *kind = USBDeviceKind::byType(type);
    return kind ? kind->name : QStringLiteral("Unknown Device");
}

void USBDevice::wait(int ms)
{
    // A scaled delay of zero or less returns at once; otherwise the calling thread is blocked for
    // its length.
    const int scaled = TimeScale::scaled(ms, 0);
    if (scaled > 0)
        QThread::msleep(ulong(scaled));
}

void USBDevice::buildMemoryWrite(quint64 fixture, unsigned int memoryAddress, quint8 data, quint8 out[11])
{
    out[0] = 0x03;
    out[1] = 0;
    out[2] = quint8(memoryAddress >> 8);
    out[3] = quint8(memoryAddress);
    out[4] = 0x00;
    out[5] = 0x01;
    out[6] = quint8(fixture >> 24);
    out[7] = quint8(fixture >> 16);
    out[8] = quint8(fixture >> 8);
    out[9] = quint8(fixture);
    out[10] = data;
    quint8 sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = quint8(sum + out[i]);
    // Byte 1 was zero during the sum, so this makes all eleven bytes add up to 0xAA modulo 256: a
    // sum of 0xC0 gives 0xEA, and 0xC0 + 0xEA = 0x1AA.
    out[1] = quint8(0xAA - sum);
}

int USBDevice::buildIdentify(quint64 fixture, int a, int b, int c, int d, int e, quint8 out[13])
{
    out[0] = quint8(fixture >> 24);
    out[1] = quint8(fixture >> 16);
    out[2] = quint8(fixture >> 8);
    out[3] = quint8(fixture);
    out[4] = out[5] = out[6] = out[7] = 0xFF;
    out[8] = quint8(a);
    out[9] = quint8(b);
    out[10] = quint8(c);
    // A -1 in either value selects the short form. Bytes 11 and 12 then stay unset, so the caller
    // must send just the returned length.
    if (d == -1 || e == -1)
        return 11;
    out[11] = quint8(d);
    out[12] = quint8(e);
    return 13;
}

quint64 USBDevice::getRDMSerialNumber()
{
    return m_serialNumber;
}

bool USBDevice::enterAdvancedMode(int port)
{
    const QByteArray code = VexaDeviceKeys::usbAdvancedModeCode();
    const bool sent = sendBufferByPortIndex(port, START_CODE_ADVANCED_MODE,
                                            reinterpret_cast<const uchar *>(code.constData()), int(code.size()));
    // The pause follows a failed send too, so the caller is held for the scaled 500 ms either way.
    wait(500);
    return sent;
}

bool USBDevice::writeByte(quint64 fixture, int port, unsigned int memoryAddress, quint8 data)
{
    quint8 frame[11];
    buildMemoryWrite(fixture, memoryAddress, data, frame);
    const bool sent = sendBufferByPortIndex(port, START_CODE_MEMORY_WRITE, frame, 11);
    wait(500);
    return sent;
}

bool USBDevice::programDMXAddress(int port, quint64 fixture, int startAddress)
{
    // The address goes out zero-based, high byte first: 512 becomes 511 or 0x01FF, so 0x01 is
    // written to 0x0040 and 0xFF to 0x0041. Both results are stored before being combined, so the
    // low byte is attempted even when the high one failed.
    const quint16 value = quint16(startAddress - 1);
    const bool high = writeByte(fixture, port, 0x0040, quint8(value >> 8));
    const bool low = writeByte(fixture, port, 0x0041, quint8(value));
    return high && low;
}

bool USBDevice::resetLights(int port)
{
    const QByteArray confirmation = VexaDeviceKeys::usbResetConfirmation();
    const bool sent = sendBufferByPortIndex(
        port, START_CODE_RESET, reinterpret_cast<const uchar *>(confirmation.constData()), int(confirmation.size()));
    wait(500);
    return sent;
}

void USBDevice::readDevice()
{
    // A row whose key is not a property of this object emits nothing, so the table can hold names
    // that a given device class lacks.
    for (const auto &row : USBConstants::USB_PROPERTY_NAMES)
        getProperty(row.second);
}

bool USBDevice::identifyLight(int port, quint64 fixture, bool on)
{
    // The -1 pair picks the 11-byte frame, which ends in 0, 255, 0 for on and 0, 0, 0 for off.
    return identifyLight(port, fixture, 0, on ? 255 : 0, 0, -1, -1);
}

bool USBDevice::identifyLight(int port, quint64 fixture, int a, int b, int c, int d, int e)
{
    quint8 frame[13];
    const int length = buildIdentify(fixture, a, b, c, d, e, frame);
    return sendBufferByPortIndex(port, START_CODE_IDENTIFY, frame, length);
}

bool USBDevice::updateLightProperties(quint64, const QMap<QString, QString> &)
{
    return true;
}

bool USBDevice::updateLightAddress(quint64 fixture, const QMap<QString, QString> &properties)
{
    // The port travels in the same map as the settings, so it is taken out of a copy and the
    // caller's map stays intact. A missing or non-numeric port falls back to 0.
    QMap<QString, QString> entries = properties;
    bool ok = false;
    int port = entries.value(USBConstants::PORT_KEY).toInt(&ok);
    if (!ok)
        port = 0;
    entries.remove(USBConstants::PORT_KEY);
    bool result = true;
    if (enterAdvancedMode(port)) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            // The call stands left of && so that an earlier failure does not skip it. The class
            // qualifier runs this class's version even if a subclass has its own.
            if (it.key().compare(PROPERTY_DMX_ADDRESS, Qt::CaseInsensitive) == 0)
                result = USBDevice::programDMXAddress(port, fixture, it.value().toInt()) && result;
        }
    }
    const bool reset = resetLights(port);
    return result && reset;
}

bool USBDevice::sendRDMCommand(const quint8 *, quint16)
{
    return false;
}

bool USBDevice::sendRDMDiscover(const quint8 *, quint16)
{
    return false;
}

int USBDevice::recvRDMResponse(quint8 *, quint16 &length)
{
    // Clearing the length keeps the caller from reading the buffer by a stale count.
    length = 0;
    return 2;
}

void USBDevice::discoverLights()
{
}

bool USBDevice::readDMXAddress(int, quint64, quint16 &address)
{
    address = 0;
    return false;
}

int USBDevice::getFixtureModelID(int, quint64)
{
    return -1;
}

QString USBDevice::getFixtureModelDescription(int, quint64)
{
    return {};
}

QString USBDevice::getFixtureManufacturerDescription(int, quint64)
{
    return {};
}

int USBDevice::getFixturePersonality(int, quint64)
{
    return -1;
}

QStringList USBDevice::getFixturePersonalityList(int, quint64)
{
    return {};
}

int USBDevice::getFixtureChannelCount(int, quint64)
{
    return 3;
}

bool USBDevice::setFixturePersonality(int, quint64, int)
{
    return false;
}

QString USBDevice::getFixtureVersion(int, quint64)
{
    return {};
}

int USBDevice::getFixtureFootprint(int, quint64)
{
    return -1;
}

int USBDevice::getFixtureDimmingCurve(int, quint64)
{
    return -1;
}

bool USBDevice::setFixtureDimmingCurve(int, quint64, int)
{
    return false;
}

QList<quint8> USBDevice::getFixtureStartupColors(int, quint64)
{
    return {};
}

bool USBDevice::setFixtureStartupColors(int, quint64, const QList<quint8> &)
{
    return false;
}

int USBDevice::getFixtureLEDChemistry(int, quint64)
{
    return -1;
}

int USBDevice::getPort()
{
    return m_port;
}

QString USBDevice::getFixturePropertyValue(int, quint64, const QString &)
{
    return {};
}

namespace {
QString keyFor(const QString &displayName)
{
    // Matching is exact, including case, and the first row wins. An empty result marks an unknown
    // name, which both callers test for.
    for (const auto &row : USBConstants::USB_PROPERTY_NAMES) {
        if (row.second == displayName)
            return row.first;
    }
    return {};
}
} // namespace

void USBDevice::getProperty(const QString &displayName)
{
    const QString key = keyFor(displayName);
    if (key.isEmpty())
        return;
    // Reading the property runs its READ accessor, so this can take as long as that accessor does.
    // An invalid QVariant means there is no such property.
    const QVariant value = property(key.toLatin1().constData());
    if (value.isValid())
        emit signalPropertyRead(m_serialNumber, displayName, value.toString());
}

bool USBDevice::setPropertyValue(const QString &displayName, const QString &value)
{
    const QString key = keyFor(displayName);
    if (key.isEmpty())
        return false;
    const QByteArray name = key.toLatin1();
    if (metaObject()->indexOfProperty(name.constData()) < 0)
        return false; // never kept as a dynamic property
    return writeProperty(name.constData(), value);
}

bool USBDevice::writeProperty(const char *key, const QString &value)
{
    const QMetaProperty property = metaObject()->property(metaObject()->indexOfProperty(key));
    // This also refuses an unknown key, because index -1 yields an invalid QMetaProperty that is
    // not writable.
    if (!property.isWritable())
        return false;
    // Success here means the setter was run; a void setter, like those SB3Device declares, passes
    // back no result from the device.
    return property.write(this, value);
}
