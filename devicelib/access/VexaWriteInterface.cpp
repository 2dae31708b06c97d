/*
 * Turns a property name and a text value into the datagrams that change a device. The dictionary
 * gives the device type and write addresses for a serial number, the property mapper gives the
 * token and the numeric value, and the type then decides between fixture memory writes, supply set
 * packets and RDM set packets. Fixture writes are framed by advanced-mode and reset frames; the
 * batch operations hold an address in that mode so that the writes inside send no frames of their
 * own. Changing a supply's IP address takes two steps, because the MAC address must first come
 * from a discovery reply. The held addresses and the pending IP changes share one mutex.
 */
#include "access/VexaWriteInterface.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"
#include "network/NetworkManager.h"
#include "protocol/VexaMessageProcessor.h"
#include "dictionary/PropertyNames.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <functional>
#include <limits>

using DeviceEntryTypes::DeviceType;

VexaWriteInterface *VexaWriteInterface::s_instance = nullptr;

const QString VexaWriteInterface::STATUS_INCOMPLETE = QStringLiteral("Incomplete");
const QString VexaWriteInterface::STATUS_COMPLETED = QStringLiteral("Completed");
const QString VexaWriteInterface::STATUS_INCOMPATIBLE_DEVICES =
    QStringLiteral("Failed with Error <Incompatible Devices for multi write>");
// The device address is appended to this text and to the exit text below, so a returned status
// begins with them and does not equal them.
const QString VexaWriteInterface::STATUS_ENTER_ADVANCED_FAILED =
    QStringLiteral("Failed with Error <Unable to enter advanced mode>");
const QString VexaWriteInterface::STATUS_EXIT_ADVANCED_FAILED =
    QStringLiteral("Failed with Error <Unable to exit advanced mode>");

// These texts reach the caller through the reason argument of writeProperty or the notSent list of
// multiWrite. The last two, for advanced mode and mixed kinds, come from multiWrite alone.
const QString VexaWriteInterface::REASON_UNKNOWN_MODEL = QStringLiteral("its model is not known");
const QString VexaWriteInterface::REASON_NOT_WRITABLE = QStringLiteral("its model has no writable property of that name");
const QString VexaWriteInterface::REASON_BAD_VALUE = QStringLiteral("the value has no form for its model");
const QString VexaWriteInterface::REASON_SEND_FAILED = QStringLiteral("the request could not be sent");
const QString VexaWriteInterface::REASON_ADVANCED_MODE =
    QStringLiteral("its supply could not be opened for writing");
const QString VexaWriteInterface::REASON_MIXED_KINDS = QStringLiteral("it was asked together with devices of another kind");

namespace {

const QString TOKEN_DEVICE_NAME = QStringLiteral("DEVICE_NAME");
const QString TOKEN_IPV4_IP_ADDRESS = QStringLiteral("IPV4_IP_ADDRESS");

QString writeFailedStatus(const QString &address, const QString &serial, const QString &property, const QString &value)
{
    // The four texts go in through one arg call, so a value that itself contains "%1" stays as
    // written and is not filled in again.
    return QStringLiteral("Failed with Error < %1, %2, %3, %4 >").arg(address, serial, property, value);
}

void pause(int ms)
{
    // Blocks the calling thread, so a write to many addresses or devices holds its caller for the
    // sum of the pauses.
    QThread::msleep(static_cast<unsigned long>(ms));
}

// Unsigned number with C-style prefixes (0x hexadecimal, leading 0 octal,
// otherwise decimal), at most 32 bits.
bool parseCStyleUInt32(const QString &text, quint32 *value)
{
    bool ok = false;
    // Base 0 lets the prefix choose: "0x10" gives 16, "010" gives 8 and "10" gives 10. Parsing in
    // 64 bits first lets a number above 32 bits be refused instead of cut.
    const qulonglong number = text.trimmed().toULongLong(&ok, 0);
    if (!ok || number > std::numeric_limits<quint32>::max())
        return false;
    *value = static_cast<quint32>(number);
    return true;
}

// Unlike the C-style parser, a leading 0 has no meaning here, so "010" gives 10, and "0x10" is
// refused. On failure the output is left untouched.
bool parseDecimalUInt32(const QString &text, quint32 *value)
{
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, 10);
    if (!ok || number > std::numeric_limits<quint32>::max())
        return false;
    *value = static_cast<quint32>(number);
    return true;
}

// The n low bytes of the value, most significant first.
QByteArray bigEndianBytes(quint64 value, int count)
{
    QByteArray bytes;
    bytes.reserve(count);
    // With value 300 and count 2 the bytes are 01 2C. Positions from the ninth byte up are filled
    // with zero, since shifting a 64-bit value by 64 or more is undefined; a count of 0 gives an
    // empty array.
    for (int i = count - 1; i >= 0; --i)
        bytes.append(i < 8 ? static_cast<char>((value >> (8 * i)) & 0xFF) : '\0');
    return bytes;
}

// The RDM UID text of a serial number: 12 hexadecimal digits, whatever form
// the caller wrote the serial in; empty when the serial is wider than a UID.
QString rdmUidText(quint64 serial)
{
    if (serial > 0xFFFFFFFFFFFFull)
        return QString();
    // The zero padding keeps the width fixed: serial 0x1234ABCD becomes "00001234ABCD".
    return QStringLiteral("%1").arg(serial, 12, 16, QLatin1Char('0')).toUpper();
}

// A new address must be one a single host can own and outside the reserved
// networks.
bool isAssignableAddress(const QString &address)
{
    return ZQUtilities::isValidUnicastIPv4(address) && !ZQUtilities::isReservedIPAddress(address);
}

} // namespace

VexaWriteInterface *VexaWriteInterface::getInstance()
{
    static QBasicMutex creationMutex;
    // Two threads asking for the first time at once must not both construct the object. The lock
    // is not recursive and is held during construction, so nothing the constructor reaches may
    // call this method.
    QMutexLocker locker(&creationMutex);
    if (!s_instance)
        s_instance = new VexaWriteInterface();
    return s_instance;
}

// The object has no parent and belongs to the thread that first calls getInstance. The discovery
// signal is connected with automatic delivery, so when it is emitted from another thread,
// triggerSetIPAddress waits for this thread's event loop.
VexaWriteInterface::VexaWriteInterface()
    : QObject(nullptr)
    , m_readInterface(VexaReadInterface::getInstance())
    , m_deviceDictionary(DeviceDictionary::getInstance())
    , m_propertyMapper(PropertyMapper::getInstance())
    , m_networkManager(NetworkManager::getInstance())
{
}

quint32 VexaWriteInterface::nextSequenceNumber() const
{
    return ZQUtilities::getInstance()->getSequenceNumber();
}

bool VexaWriteInterface::sendToDevice(const QString &ipAddress, const QByteArray &datagram)
{
    // The result is what the network manager reports about sending. No write in this class waits
    // for a device to confirm it.
    return m_networkManager->sendpacket(ipAddress, datagram, Protocol::VEXA);
}

// Answers from the dictionary without sending anything or looking at a value, so writeProperty may
// still refuse a value that cannot be converted.
bool VexaWriteInterface::canWrite(quint64 serial, const QString &propertyName) const
{
    if (serial == 0)
        return false;
    const DeviceType type = m_deviceDictionary->getDeviceType(serial);
    if (type != DeviceEntryTypes::FIXTURE && type != DeviceEntryTypes::RDM_HXU && !DeviceDictionary::isSupplyLike(type)
        && !DeviceDictionary::isRDMDevice(type))
        return false;
    // A property may stand in either list, so both are searched; writeProperty builds the same
    // union and must keep matching this one, or the two would disagree on what is writable.
    const QList<QString> tokens =
        m_deviceDictionary->getTokenList(serial) + m_deviceDictionary->getSecondaryTokenList(serial);
    const QString token = m_propertyMapper->getTokenFromPropertyName(propertyName, tokens);
    if (!m_deviceDictionary->getTokenWriteAddresses(serial, token).isEmpty())
        return true;
    // A node's name and address go by requests of their own.
    return DeviceDictionary::isSupplyLike(type) && (token == TOKEN_DEVICE_NAME || token == TOKEN_IPV4_IP_ADDRESS);
}

bool VexaWriteInterface::write(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                               const QString &value)
{
    return writeProperty(ipAddress, serialNumber, propertyName, value, nullptr);
}

// Looks up token, value and addresses once, then lets the device type choose the route. Each
// refusal stores its reason before anything is sent, while a failed send is reported as
// REASON_SEND_FAILED. The reason is left untouched on success and may be null, as it is when
// called from write.
bool VexaWriteInterface::writeProperty(const QString &ipAddress, const QString &serialNumber,
                                       const QString &propertyName, const QString &value, QString *reason)
{
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Refuse runs only when the send failed, because the || stops at a true result.
    const auto sent = [&refuse](bool ok) { return ok || refuse(REASON_SEND_FAILED); };

    const quint32 sequence = nextSequenceNumber();
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return refuse(REASON_UNKNOWN_MODEL);

    const QList<QString> tokens =
        m_deviceDictionary->getTokenList(serial) + m_deviceDictionary->getSecondaryTokenList(serial);
    const QString token = m_propertyMapper->getTokenFromPropertyName(propertyName, tokens);
    bool converted = false;
    // The conversion result is kept and judged later in each branch, since a supply's name and IP
    // address are sent as text and do not need a number.
    quint64 deviceValue = m_propertyMapper->toTokenDeviceFormat(token, value, &converted);
    QList<quint16> writeAddresses = m_deviceDictionary->getTokenWriteAddresses(serial, token);
    const DeviceType type = m_deviceDictionary->getDeviceType(serial);
    const bool rdmToken = m_propertyMapper->isPropertyRDMToken(token);

    // Descending order puts the highest address first. The fixture loop relies on this to match
    // list positions with bytes, and the supply and RDM branches take their single address from
    // the front.
    std::sort(writeAddresses.begin(), writeAddresses.end(), std::greater<quint16>());

    if (type == DeviceEntryTypes::FIXTURE) {
        // Nothing goes out, not even the advanced-mode frames, for a value
        // that does not convert or a property without write address.
        if (writeAddresses.isEmpty())
            return refuse(REASON_NOT_WRITABLE);
        if (!converted)
            return refuse(REASON_BAD_VALUE);
        return sent(writeFixtureMemory(ipAddress, serial, sequence, writeAddresses, deviceValue));
    }

    // An RDM_HXU device is reached in two ways: a token that is not an RDM token goes out as a
    // supply set packet here, and an RDM token falls through to the RDM branch below.
    if (DeviceDictionary::isSupplyLike(type) || (type == DeviceEntryTypes::RDM_HXU && !rdmToken)) {
        // Without a write address, just the name and the IP address remain possible. They pass the
        // caller's original text on, and setIpAddress here merely starts the discovery, so success
        // does not yet mean the address was changed.
        if (writeAddresses.isEmpty()) {
            if (token == TOKEN_DEVICE_NAME)
                return sent(setName(ipAddress, value) != 0);
            if (token == TOKEN_IPV4_IP_ADDRESS)
                return sent(setIpAddress(ipAddress, value) != 0);
            return refuse(REASON_NOT_WRITABLE);
        }
        if (!converted)
            return refuse(REASON_BAD_VALUE);
        // The whole value travels in one packet to one address, cut to its low 32 bits.
        const QByteArray datagram =
            VexaMessageProcessor::createVSetPacket(sequence, writeAddresses.first(), static_cast<quint32>(deviceValue));
        return sent(sendToDevice(ipAddress, datagram));
    }

    if (DeviceDictionary::isRDMDevice(type) || type == DeviceEntryTypes::RDM_HXU) {
        if (writeAddresses.isEmpty())
            return refuse(REASON_NOT_WRITABLE);
        if (!converted)
            return refuse(REASON_BAD_VALUE);

        if (propertyName.contains(QLatin1String("Startup Channel "), Qt::CaseInsensitive)
            && m_propertyMapper->getTokenValueType(token).compare(QLatin1String("Range"), Qt::CaseInsensitive) == 0) {
            // A startup channel is given on a 0..255 scale and scaled to
            // the maximum of the property's range.
            bool maxOk = false;
            quint32 max = m_propertyMapper->getTokenValues(token).value(QStringLiteral("max")).toUInt(&maxOk, 10);
            if (!maxOk)
                max = 0;
            // With a maximum of 100, an input of 128 gives 100 * (128 / 255) = 50.2, stored as 50.
            // A maximum of 255 needs no scaling, and an unreadable maximum counts as 0 and turns
            // the value into 0.
            if (max != 255)
                deviceValue = static_cast<quint32>(max * (static_cast<double>(deviceValue) / 255.0));
        } else if (propertyName.contains(PROPERTY_SACN_UNIVERSE, Qt::CaseInsensitive)) {
            deviceValue -= 65536;
        }

        // Checked here so that a serial too wide for a UID is reported as an unknown model;
        // writeRdmParameter would refuse it as well, but that would look like a failed send.
        if (rdmUidText(serial).isEmpty())
            return refuse(REASON_UNKNOWN_MODEL);
        // The payload size fixes how many bytes go out, whatever the value: 5 in a two-byte
        // property is sent as 00 05.
        const int payloadSize = m_propertyMapper->getPropertyPayloadSize(propertyName);
        return sent(writeRdmParameter(ipAddress, serial, type, sequence, writeAddresses.first(),
                                      bigEndianBytes(deviceValue, payloadSize)));
    }

    return refuse(REASON_UNKNOWN_MODEL);
}

// Expects the addresses in descending order, as writeProperty sorts them. For value 0x0123 at
// addresses 11 and 10, address 11 receives 0x23 and address 10 receives 0x01. A refused send makes
// the result false but does not end the loop, so the closing reset frame is still attempted.
bool VexaWriteInterface::writeFixtureMemory(const QString &ipAddress, quint64 serial, quint32 sequence,
                                            const QList<quint16> &addresses, quint64 deviceValue)
{
    // The highest address takes the least significant byte.
    bool result = enterAdvancedMode(ipAddress, sequence);
    for (int i = 0; i < addresses.size(); ++i) {
        // An address listed more than once is written at its first position and skipped
        // afterwards.
        if (addresses.indexOf(addresses.at(i)) != i)
            continue;
        // Shifting by 64 bits or more is undefined, so positions past the eighth byte get 0.
        const quint8 byte = i < 8 ? static_cast<quint8>((deviceValue >> (8 * i)) & 0xFF) : 0;
        const QByteArray datagram =
            VexaMessageProcessor::createEEWritePacket(sequence, static_cast<quint32>(serial), addresses.at(i), byte);
        if (!sendToDevice(ipAddress, datagram))
            result = false;
        pause(MEMORY_WRITE_PAUSE_MS);
    }
    if (!exitAdvancedMode(ipAddress, sequence))
        result = false;
    return result;
}

bool VexaWriteInterface::writeRdmParameter(const QString &ipAddress, quint64 serial, DeviceType type, quint32 sequence,
                                           quint16 parameterId, const QByteArray &data)
{
    const QString uid = rdmUidText(serial);
    if (uid.isEmpty())
        return false;
    const QByteArray datagram = VexaMessageProcessor::createVRdmSetPacket(sequence, uid, parameterId, data);
    const bool sent = sendToDevice(ipAddress, datagram);
    // The pause follows a failed send too, and its length depends on whether the target is an RDM
    // fixture.
    pause(type == DeviceEntryTypes::RDM_FIXTURE ? RDM_FIXTURE_SET_PAUSE_MS : RDM_OTHER_SET_PAUSE_MS);
    return sent;
}

// Writes to an address the caller names, without asking the dictionary whether it is writable. The
// device type decides what the number addresses: a fixture memory byte, a supply's set address or
// an RDM parameter. Other types are refused.
bool VexaWriteInterface::writeToAddress(const QString &ipAddress, const QString &serialNumber, quint16 address,
                                        const QString &value)
{
    const quint32 sequence = nextSequenceNumber();
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return false;
    const DeviceType type = m_deviceDictionary->getDeviceType(serial);

    if (type == DeviceEntryTypes::FIXTURE) {
        // One memory byte: a decimal number from 0 to 255.
        quint32 byte = 0;
        if (!parseDecimalUInt32(value, &byte) || byte > 0xFF)
            return false;
        // Passing 0 makes the advanced-mode and reset frames draw sequence numbers of their own,
        // apart from the number of the memory write.
        bool result = enterAdvancedMode(ipAddress, 0);
        const QByteArray datagram = VexaMessageProcessor::createEEWritePacket(sequence, static_cast<quint32>(serial),
                                                                              address, static_cast<quint8>(byte));
        if (!sendToDevice(ipAddress, datagram))
            result = false;
        pause(MEMORY_WRITE_PAUSE_MS);
        if (!exitAdvancedMode(ipAddress, 0))
            result = false;
        return result;
    }

    if (DeviceDictionary::isSupplyLike(type)) {
        quint32 number = 0;
        if (!parseCStyleUInt32(value, &number))
            return false;
        return sendToDevice(ipAddress, VexaMessageProcessor::createVSetPacket(sequence, address, number));
    }

    if (DeviceDictionary::isRDMDevice(type)) {
        // Either one byte or a bracketed, comma-separated list of bytes, in
        // which an empty item stands for 0.
        QByteArray data;
        // For example "[1,,0x10]" gives the bytes 01 00 10, and "[]" gives a single 00, because
        // splitting an empty text still yields one empty item. Without brackets an empty value is
        // refused. One bad item refuses the whole list before anything is sent.
        const auto appendByte = [&data](const QString &item, bool emptyIsZero) {
            if (emptyIsZero && item.trimmed().isEmpty()) {
                data.append('\0');
                return true;
            }
            quint32 number = 0;
            if (!parseCStyleUInt32(item, &number) || number > 0xFF)
                return false;
            data.append(static_cast<char>(number));
            return true;
        };
        if (value.contains(QLatin1Char('['))) {
            QString list = value;
            list.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            const QStringList items = list.split(QLatin1Char(','), Qt::KeepEmptyParts);
            for (const QString &item : items) {
                if (!appendByte(item, true))
                    return false;
            }
        } else if (!appendByte(value, false)) {
            return false;
        }
        return writeRdmParameter(ipAddress, serial, type, sequence, address, data);
    }

    return false;
}

// A sequence number of 0 means that a new one is drawn. The repeats send the same datagram under
// the same number, and the first refused send ends them, which may leave some frames already sent.
bool VexaWriteInterface::enterAdvancedMode(const QString &ipAddress, quint32 sequenceNumber)
{
    // While a batch holds the address, the frames have already gone out, so the writes inside it
    // succeed here without sending any.
    if (isHeldInAdvancedMode(ipAddress))
        return true;
    const quint32 sequence = sequenceNumber != 0 ? sequenceNumber : nextSequenceNumber();
    const QByteArray datagram = VexaMessageProcessor::createAdvancedModePacket(sequence);
    for (int i = 0; i < ADVANCED_MODE_REPEATS; ++i) {
        const bool sent = sendToDevice(ipAddress, datagram);
        pause(ADVANCED_MODE_PAUSE_MS);
        if (!sent)
            return false;
    }
    return true;
}

bool VexaWriteInterface::exitAdvancedMode(const QString &ipAddress, quint32 sequenceNumber)
{
    // A reset frame in the middle of a batch would end advanced mode before the remaining writes,
    // so a held address sends none. The holder must therefore release the address before its own
    // closing call.
    if (isHeldInAdvancedMode(ipAddress))
        return true;
    const quint32 sequence = sequenceNumber != 0 ? sequenceNumber : nextSequenceNumber();
    const bool sent = sendToDevice(ipAddress, VexaMessageProcessor::createResetFixturePacket(sequence));
    pause(ADVANCED_MODE_PAUSE_MS);
    return sent;
}

// Marks the address so that enterAdvancedMode and exitAdvancedMode do nothing for it. It sends
// nothing itself, so call it after enterAdvancedMode has succeeded and pair it with
// releaseAdvancedMode.
void VexaWriteInterface::holdAdvancedMode(const QString &ipAddress)
{
    QMutexLocker locker(&m_mutex);
    m_advancedModeAddresses.append(ipAddress);
}

void VexaWriteInterface::releaseAdvancedMode(const QString &ipAddress)
{
    QMutexLocker locker(&m_mutex);
    m_advancedModeAddresses.removeAll(ipAddress);
}

bool VexaWriteInterface::isHeldInAdvancedMode(const QString &ipAddress) const
{
    QMutexLocker locker(&m_mutex);
    return m_advancedModeAddresses.contains(ipAddress);
}

// Finds the one device type shared by the serials. On a mismatch it returns false and leaves the
// output alone; an empty list succeeds with UNKNOWN.
bool VexaWriteInterface::batchDeviceType(const QList<QString> &serials, DeviceType *type) const
{
    DeviceType previous = DeviceEntryTypes::UNKNOWN;
    for (const QString &serial : serials) {
        const DeviceType current = m_deviceDictionary->getDeviceType(ZQUtilities::serialNumberToInt(serial));
        if (previous != DeviceEntryTypes::UNKNOWN && current != previous)
            return false;
        previous = current;
    }
    *type = previous;
    return true;
}

// Writes each property to each serial, grouped by the address that reaches them. Devices of mixed
// types are refused before anything is sent. No properties counts as completed, while no devices
// gives STATUS_INCOMPLETE because nothing was written. The notSent list may be null; otherwise
// entries are appended to what it already holds.
QString VexaWriteInterface::multiWrite(const QHash<QString, QList<QString>> &devices,
                                       const QHash<QString, QString> &properties, QList<NotSent> *notSent)
{
    if (properties.isEmpty())
        return STATUS_COMPLETED;

    // Adds one entry per serial and property, so two serials and three properties give six.
    const auto refuseAll = [&](const QString &address, const QList<QString> &serials, const QString &reason) {
        if (!notSent)
            return;
        for (const QString &serial : serials) {
            for (auto property = properties.cbegin(); property != properties.cend(); ++property)
                notSent->append({address, serial, property.key(), property.value(), reason});
        }
    };

    QList<QString> allSerials;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        allSerials += it.value();
    DeviceType batchType = DeviceEntryTypes::UNKNOWN;
    if (!batchDeviceType(allSerials, &batchType)) {
        for (auto it = devices.cbegin(); it != devices.cend(); ++it)
            refuseAll(it.key(), it.value(), REASON_MIXED_KINDS);
        return STATUS_INCOMPATIBLE_DEVICES;
    }
    const bool fixtures = batchType == DeviceEntryTypes::FIXTURE;

    // Every write that can go out goes out; the status names the first
    // that could not.
    bool written = false;
    QString failure;
    for (auto device = devices.cbegin(); device != devices.cend(); ++device) {
        const QString &address = device.key();
        if (fixtures) {
            // Entering once per address and then holding it replaces the enter and reset frames
            // that each memory write would otherwise send, along with their pauses. An address
            // that cannot be entered is skipped and the others go on.
            if (!enterAdvancedMode(address, 0)) {
                // Some frames may have gone out: close advanced mode again.
                exitAdvancedMode(address, 0);
                if (failure.isEmpty())
                    failure = STATUS_ENTER_ADVANCED_FAILED + address;
                refuseAll(address, device.value(), REASON_ADVANCED_MODE);
                continue;
            }
            holdAdvancedMode(address);
        }

        for (const QString &serial : device.value()) {
            for (auto property = properties.cbegin(); property != properties.cend(); ++property) {
                QString reason;
                if (writeProperty(address, serial, property.key(), property.value(), &reason)) {
                    written = true;
                    continue;
                }
                // Later failures do not replace the text, but each one is still added to notSent
                // with its own reason.
                if (failure.isEmpty())
                    failure = writeFailedStatus(address, serial, property.key(), property.value());
                if (notSent)
                    notSent->append({address, serial, property.key(), property.value(), reason});
            }
        }

        // The reset frame goes out whether the writes succeeded or not.
        if (fixtures) {
            // Release comes first: while the address is held, exitAdvancedMode returns true
            // without sending the reset frame.
            releaseAdvancedMode(address);
            if (!exitAdvancedMode(address, 0))
                failure = STATUS_EXIT_ADVANCED_FAILED + address;
        }
    }
    if (!failure.isEmpty())
        return failure;
    return written ? STATUS_COMPLETED : STATUS_INCOMPLETE;
}

// Sets the DMX address of several devices behind one IP address. Unlike multiWrite it stops at the
// first failed write. The optional tried list receives each serial just before its write, so it
// includes the one that failed; a serial missing from it was not attempted. An empty map gives
// STATUS_INCOMPLETE.
QString VexaWriteInterface::setDMXAddress(const QString &ipAddress, const QHash<QString, QString> &addresses,
                                          QList<QString> *tried)
{
    QString status = STATUS_INCOMPLETE;

    DeviceType batchType = DeviceEntryTypes::UNKNOWN;
    if (!batchDeviceType(addresses.keys(), &batchType))
        return STATUS_INCOMPATIBLE_DEVICES;
    const bool fixtures = batchType == DeviceEntryTypes::FIXTURE;

    if (fixtures) {
        if (!enterAdvancedMode(ipAddress, 0)) {
            exitAdvancedMode(ipAddress, 0);
            return STATUS_ENTER_ADVANCED_FAILED + ipAddress;
        }
        holdAdvancedMode(ipAddress);
    }

    for (auto it = addresses.cbegin(); it != addresses.cend(); ++it) {
        if (tried)
            tried->append(it.key());
        if (write(ipAddress, it.key(), PROPERTY_DMX_ADDRESS, it.value())) {
            status = STATUS_COMPLETED;
        } else {
            status = writeFailedStatus(ipAddress, it.key(), PROPERTY_DMX_ADDRESS, it.value());
            // Leaves the loop instead of returning, so that a held fixture address is still
            // released and reset below.
            break;
        }
    }

    if (fixtures) {
        releaseAdvancedMode(ipAddress);
        // A failed reset replaces the status of the writes, even a completed one.
        if (!exitAdvancedMode(ipAddress, 0))
            status = STATUS_EXIT_ADVANCED_FAILED + ipAddress;
    }
    return status;
}

// Returns the sequence number of the sent packet, or 0 when the send failed, so callers test for 0
// and not for a boolean.
quint32 VexaWriteInterface::setName(const QString &ipAddress, const QString &name)
{
    const quint32 sequence = nextSequenceNumber();
    if (!sendToDevice(ipAddress, VexaMessageProcessor::createVSetIdStringPacket(sequence, name)))
        return 0;
    return sequence;
}

quint32 VexaWriteInterface::setDMXUniverse(const QString &ipAddress, const QString &universe)
{
    const quint32 sequence = nextSequenceNumber();
    quint32 number = 0;
    // The universe must be a plain decimal number of at most 32 bits; anything else returns 0 with
    // nothing sent.
    if (!parseDecimalUInt32(universe, &number))
        return 0;
    if (!sendToDevice(ipAddress, VexaMessageProcessor::createVSetUniversePacket(sequence, number)))
        return 0;
    return sequence;
}

// First step of an address change when the MAC address is not known: the new address is stored
// under the old one and a discovery asks the device for its MAC. The returned number belongs to
// the discovery; the set packet sent later by triggerSetIPAddress carries another.
quint32 VexaWriteInterface::setIpAddress(const QString &ipAddress, const QString &newIpAddress)
{
    // Refused before the discovery, so that success means a change that can
    // be sent once the device answers.
    if (!isAssignableAddress(newIpAddress))
        return 0;

    QString previous;
    bool hadPrevious = false;
    {
        // Recorded before the discovery goes out, so that a fast reply
        // finds it.
        QMutexLocker locker(&m_mutex);
        // An earlier change may still be waiting for the same device. It is replaced now and
        // remembered, so that a failed discovery can put it back.
        hadPrevious = m_pendingIpChanges.contains(ipAddress);
        previous = m_pendingIpChanges.value(ipAddress);
        m_pendingIpChanges.insert(ipAddress, newIpAddress);
    }
    // Connected before the discovery so that the reply is not missed. The unique connection keeps
    // several waiting changes from running the slot more than once per reply.
    connect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this, &VexaWriteInterface::triggerSetIPAddress,
            Qt::UniqueConnection);

    const quint32 sequence = m_readInterface->discoverDevices(ipAddress, true);
    if (sequence == 0) {
        disconnect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this,
                   &VexaWriteInterface::triggerSetIPAddress);
        QMutexLocker locker(&m_mutex);
        // Undoes the insertion: the older waiting change returns if there was one, otherwise the
        // entry goes, so that an unrelated later reply cannot trigger a change already reported as
        // failed.
        if (hadPrevious)
            m_pendingIpChanges.insert(ipAddress, previous);
        else
            m_pendingIpChanges.remove(ipAddress);
        return 0;
    }
    return sequence;
}

// Second step, or a direct call when the MAC address is already known. It checks the new address
// itself, since callers can reach it without the first overload.
quint32 VexaWriteInterface::setIpAddress(const QString &ipAddress, const QString &newIpAddress,
                                         const QString &macAddress)
{
    const quint32 sequence = nextSequenceNumber();
    if (!isAssignableAddress(newIpAddress))
        return 0;
    const QByteArray datagram = VexaMessageProcessor::createVSetIpAddressPacket(sequence, newIpAddress, macAddress);
    if (!sendToDevice(ipAddress, datagram))
        return 0;
    return sequence;
}

// Runs for each discovery reply while connected, including replies to discoveries started
// elsewhere, so it matches by the IP address in the reply and ignores devices with no waiting
// change.
void VexaWriteInterface::triggerSetIPAddress(quint32 seqNum, QString ipAddress, QString serialNumber,
                                             QString macAddress, QString vexaVersion, QString universe,
                                             QString versionString, QString idString)
{
    Q_UNUSED(seqNum)
    Q_UNUSED(serialNumber)
    Q_UNUSED(vexaVersion)
    Q_UNUSED(universe)
    Q_UNUSED(versionString)
    Q_UNUSED(idString)

    QString newIpAddress;
    bool pending = false;
    bool empty = false;
    {
        QMutexLocker locker(&m_mutex);
        const auto it = m_pendingIpChanges.find(ipAddress);
        if (it != m_pendingIpChanges.end()) {
            newIpAddress = it.value();
            // Removed under the lock before sending, so a second reply from the same device finds
            // nothing and does not send the change again.
            m_pendingIpChanges.erase(it);
            pending = true;
        }
        empty = m_pendingIpChanges.isEmpty();
    }
    if (pending)
        setIpAddress(ipAddress, newIpAddress, macAddress);
    // The connection stays while other devices still have a change waiting and is dropped once the
    // last one has been taken.
    if (empty) {
        disconnect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this,
                   &VexaWriteInterface::triggerSetIPAddress);
    }
}
