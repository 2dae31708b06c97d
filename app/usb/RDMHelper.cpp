/*
 * Turns fixture requests into RDM frames, sends them through a USBDevice and accepts a reply only
 * when it matches the request. buildHeader numbers each request, a single buffer carries the
 * request out and the reply back, and validReply compares that reply with the number last used.
 * Properties go through commandTransaction; discovery has its own path, which halves the UID range
 * and mutes the fixtures it finds. Both paths hold the device's ioMutex from building the frame to
 * reading the answer, so two exchanges on one device do not mix.
 */
#include "RDMHelper.h"

#include "USBDevice.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/PropertyNames.h"
#include "protocol/RDMFrame.h"

#include <QDebug>
#include <QMutexLocker>

#include <cstring>

// Static, so it covers the helpers of all devices together. commandTransaction raises it;
// discovery does not.
std::atomic<bool> RDMHelper::transactionInProgress{false};

namespace {
// The frame buffers that receive replies are this long, so a read is offered this much and a
// reported length is capped to it.
constexpr int REPLY_CAPACITY = RDMHelper::FRAME_SIZE;

// A reply that holds a whole message as its length byte declares it.
bool wellSized(const quint8 *frame, quint16 count)
{
    return RDMFrame::holdsMessage(frame, count);
}

// Lowers the flag in its destructor, so every early return of commandTransaction clears it too.
struct TransactionFlag
{
    TransactionFlag() { RDMHelper::transactionInProgress = true; }
    ~TransactionFlag() { RDMHelper::transactionInProgress = false; }
};
} // namespace

RDMHelper::RDMHelper(USBDevice *device)
    : m_device(device)
{
}

void RDMHelper::uid_from_uint64(quint64 value, quint8 out[6])
{
    RDMFrame::putUid(out, value);
}

quint64 RDMHelper::uint64_from_uid(const quint8 uid[6])
{
    return RDMFrame::uidAt(uid);
}

// Pads with zeros: 0x1234 becomes "00001234". A value above 32 bits is split at the low 32, so
// 0x006112345678 becomes "0061:12345678"; beyond 48 bits the upper part grows from four digits to
// eight.
QString RDMHelper::formatSN(quint64 value)
{
    if (value <= 0xFFFFFFFFull)
        return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
    const int width = value <= 0xFFFFFFFFFFFFull ? 4 : 8;
    return QStringLiteral("%1:%2")
        .arg(value >> 32, width, 16, QLatin1Char('0'))
        .arg(value & 0xFFFFFFFFull, 8, 16, QLatin1Char('0'));
}

// The checksum is not written here, and the lengths describe a message without parameter data. A
// caller has to finish the frame with putParameterData or addChecksum before it is sent.
void RDMHelper::buildHeader(quint8 *frame, int port, quint64 destination, quint8 commandClass, quint16 pid)
{
    // Wraps from 255 to 0. The member keeps the number of the latest request, which validatePacket
    // expects back, so building another header before reading a reply makes that reply invalid.
    ++m_transaction;
    frame[RDMFrame::START_CODE_AT] = RDMFrame::START_CODE;
    frame[RDMFrame::SUB_START_CODE_AT] = RDMFrame::SUB_START_CODE;
    frame[RDMFrame::MESSAGE_LENGTH_AT] = RDMFrame::HEADER_LENGTH;
    RDMFrame::putUid(frame + RDMFrame::DESTINATION_UID_AT, destination);
    RDMFrame::putUid(frame + RDMFrame::SOURCE_UID_AT, m_device ? m_device->getRDMSerialNumber() : 0);
    frame[RDMFrame::TRANSACTION_NUMBER_AT] = m_transaction;
    // In a reply this same byte holds the response type, which is why the transactions read
    // PORT_ID_AT to tell an ACK from a refusal.
    frame[RDMFrame::PORT_ID_AT] = quint8(port);
    frame[RDMFrame::MESSAGE_COUNT_AT] = 0;
    RDMFrame::putWord(frame + RDMFrame::SUB_DEVICE_AT, 0);
    frame[RDMFrame::COMMAND_CLASS_AT] = commandClass;
    RDMFrame::putWord(frame + RDMFrame::PARAMETER_ID_AT, pid);
    frame[RDMFrame::PARAMETER_DATA_LENGTH_AT] = 0;
}

quint16 RDMHelper::computeChecksum(const quint8 *frame)
{
    return RDMFrame::messageChecksum(frame);
}

void RDMHelper::addChecksum(quint8 *frame)
{
    RDMFrame::putChecksum(frame);
}

int RDMHelper::getPacketLength(const quint8 *frame)
{
    return RDMFrame::packetLength(frame);
}

// On entry `length` is the room in `buffer`. Callers go on to check the bytes only after a 0; a
// missing device counts as 2, like a failed send.
int RDMHelper::readReply(quint8 *buffer, quint16 &length)
{
    if (!m_device) {
        length = 0;
        return 2;
    }
    return m_device->recvRDMResponse(buffer, length);
}

// The checksum call gets no buffer size, so the frame must already be known to hold a whole
// message. validReply makes sure of that first.
bool RDMHelper::validatePacket(const quint8 *frame, quint64 uid, quint8 commandClass, quint16 pid) const
{
    if (RDMFrame::messageChecksum(frame) != RDMFrame::storedChecksum(frame))
        return false;
    if (RDMFrame::uidAt(frame + RDMFrame::SOURCE_UID_AT) != uid)
        return false;
    // A reply is addressed to whoever sent the request, so the destination has to be the same
    // serial number, or 0 without a device, that buildHeader wrote as the source.
    if (RDMFrame::uidAt(frame + RDMFrame::DESTINATION_UID_AT) != (m_device ? m_device->getRDMSerialNumber() : 0))
        return false;
    if (frame[RDMFrame::COMMAND_CLASS_AT] != commandClass)
        return false;
    if (RDMFrame::wordAt(frame + RDMFrame::PARAMETER_ID_AT) != pid)
        return false;
    // Rejects a late reply to an earlier request, even one with the same fixture, class and
    // parameter.
    return frame[RDMFrame::TRANSACTION_NUMBER_AT] == m_transaction;
}

// A unique-branch answer has no ordinary RDM header, so there is no class, parameter or
// transaction number to compare; decoding the UID is the whole check.
bool RDMHelper::validateDiscoverPacket(const quint8 *bytes, int count, quint64 &uid)
{
    return RDMFrame::discoveryUid(bytes, count, &uid);
}

bool RDMHelper::validReply(const quint8 *frame, quint16 length, quint64 uid, quint8 commandClass, quint16 pid) const
{
    // The order matters: the size test guards the reads that validatePacket makes. The cap keeps a
    // reported length from reaching past the buffer.
    return wellSized(frame, qMin<quint16>(length, REPLY_CAPACITY)) && validatePacket(frame, uid, commandClass, pid);
}

// Returns false only when the request could not be sent; after true, `result` still has to be
// looked at. `frame` and `reply` may be the same buffer, since sending is over before the read
// starts. The caller holds ioMutex and has checked m_device.
bool RDMHelper::sendAndReceive(const quint8 *frame, bool discover, int waitMs, quint8 *reply, quint16 &length,
                               int &result)
{
    const quint16 size = quint16(getPacketLength(frame));
    const bool sent = discover ? m_device->sendRDMDiscover(frame, size) : m_device->sendRDMCommand(frame, size);
    if (!sent) {
        result = 2;
        return false;
    }
    if (waitMs > 0)
        USBDevice::wait(waitMs);
    length = REPLY_CAPACITY;
    result = readReply(reply, length);
    return true;
}

bool RDMHelper::commandTransaction(int port, quint64 uid, quint8 commandClass, quint16 pid, const quint8 *data,
                                   quint8 length, quint8 *frame)
{
    const bool set = commandClass == CC_SET;
    const char *name = set ? "doSetCommandTransaction" : "doGetCommandTransaction";
    const QByteArray sn = formatSN(uid).toLatin1();
    // Only logs the overlap; the mutex below does the waiting. The test has to come before the
    // TransactionFlag, or each call would report itself.
    if (transactionInProgress)
        qDebug("RDMHelper::%s(%s, %x) overlap!", name, sn.constData(), pid);
    if (!m_device)
        return false;
    TransactionFlag flag;
    // Tested before anything is copied, because the frame has a fixed size and a quint8 length
    // could ask for up to 255 bytes.
    if (length > MAX_PARAMETER_DATA) {
        qDebug("RDMHelper::%s(%s, %x): Illegal packet size", name, sn.constData(), pid);
        return false;
    }
    // Held until the reply is read. It also covers m_transaction, which buildHeader changes and
    // validReply compares.
    QMutexLocker lock(&m_device->ioMutex());
    buildHeader(frame, port, uid, commandClass, pid);
    RDMFrame::putParameterData(frame, data, length);
    if (!m_device->sendRDMCommand(frame, quint16(getPacketLength(frame)))) {
        qDebug("RDMHelper::%s(%s, %x) sendRDMCommand FAILED", name, sn.constData(), pid);
        return false;
    }
    // A SET to every fixture has no reply.
    if (set && uid == BROADCAST_UID)
        return true;
    // Gives the fixture time to answer, 20 ms after a SET and 10 ms after a GET, with the mutex
    // still held.
    USBDevice::wait(set ? 20 : 10);
    quint16 replyLength = REPLY_CAPACITY;
    // The reply overwrites the request in `frame`, so from here on only the arguments still tell
    // what was asked.
    const int result = readReply(frame, replyLength);
    if (result != 0) {
        qDebug("RDMHelper::%s(%s, %x) readReply FAILED -> %x", name, sn.constData(), pid, result);
        return false;
    }
    if (!validReply(frame, replyLength, uid, set ? CC_SET_RESPONSE : CC_GET_RESPONSE, pid)) {
        qDebug("RDMHelper::%s(%s, %x) validatePacket FAILED", name, sn.constData(), pid);
        return false;
    }
    return true;
}

// True for an ACK (type 0) and for a broadcast that was sent. A NACK (type 2) fails silently,
// other types fail with a log line.
bool RDMHelper::doSetCommandTransaction(int port, quint64 uid, quint16 pid, const quint8 *data, quint8 length)
{
    quint8 frame[FRAME_SIZE];
    if (!commandTransaction(port, uid, CC_SET, pid, data, length, frame))
        return false;
    const quint8 responseType = frame[RDMFrame::PORT_ID_AT];
    // After a broadcast the frame still holds the request, and this byte is then the port number.
    // The UID therefore has to decide, not the type.
    if (uid == BROADCAST_UID || responseType == 0)
        return true;
    if (responseType != 2)
        qDebug("RDMHelper::doSetCommandTransaction(%s, %x) response type not ACK or NACK (%x)",
               formatSN(uid).toLatin1().constData(), pid, responseType);
    return false;
}

// `data` and `length` work both ways: they carry the request's parameter data in and the reply's
// out. `length` must be set before the call, 0 for a plain GET, and `data` needs room for whatever
// a one-byte length can declare. On failure both stay as they were.
bool RDMHelper::doGetCommandTransaction(int port, quint64 uid, quint16 pid, quint8 *data, quint8 &length)
{
    quint8 frame[FRAME_SIZE];
    if (!commandTransaction(port, uid, CC_GET, pid, data, length, frame) || frame[RDMFrame::PORT_ID_AT] != 0)
        return false;
    length = frame[RDMFrame::PARAMETER_DATA_LENGTH_AT];
    std::memcpy(data, frame + RDMFrame::PARAMETER_DATA_AT, length);
    return true;
}

// Asks the unmuted fixtures from `lower` to `upper` to answer at once. Returns 0 with `uid` set
// when one UID can be decoded, and 1 when bytes came but do not decode, which Find_Devices takes
// as several fixtures talking together. A failed send or missing device gives 2; other read
// results are passed on.
int RDMHelper::discoverUniqueBranch(int port, quint64 lower, quint64 upper, quint64 &uid)
{
    if (!m_device)
        return 2;
    QMutexLocker lock(&m_device->ioMutex());
    quint8 frame[FRAME_SIZE];
    buildHeader(frame, port, BROADCAST_UID, CC_DISCOVERY, PID_DISC_UNIQUE_BRANCH);
    quint8 range[2 * RDMFrame::UID_LENGTH];
    RDMFrame::putUid(range, lower);
    RDMFrame::putUid(range + RDMFrame::UID_LENGTH, upper);
    RDMFrame::putParameterData(frame, range, int(sizeof range));
    quint16 length = 0;
    int result = 2;
    if (!sendAndReceive(frame, true, 0, frame, length, result))
        return 2;
    if (result != 0)
        return result;
    return validateDiscoverPacket(frame, qMin<int>(length, REPLY_CAPACITY), uid) ? 0 : 1;
}

// Returns 0 for an acknowledged command, 1 for a reply that does not match or is no ACK, and 2
// when nothing could be sent. With `noReply`, 0 means no more than that the frame went out.
int RDMHelper::discoveryCommand(int port, quint64 uid, quint16 pid, bool noReply)
{
    if (!m_device)
        return 2;
    QMutexLocker lock(&m_device->ioMutex());
    quint8 frame[FRAME_SIZE];
    buildHeader(frame, port, uid, CC_DISCOVERY, pid);
    // No parameter data follows, so the lengths from buildHeader already hold and the checksum is
    // all that is left to add.
    addChecksum(frame);
    if (noReply) {
        const bool sent = m_device->sendRDMCommand(frame, quint16(getPacketLength(frame)));
        // Released before the pause, so other exchanges can use the device during those 100 ms.
        lock.unlock();
        USBDevice::wait(100);
        return sent ? 0 : 2;
    }
    quint16 length = 0;
    int result = 2;
    if (!sendAndReceive(frame, false, 0, frame, length, result))
        return 2;
    if (result != 0)
        return result;
    if (!validReply(frame, length, uid, CC_DISCOVERY_RESPONSE, pid))
        return 1;
    return frame[RDMFrame::PORT_ID_AT] == 0 ? 0 : 1;
}

int RDMHelper::sendDiscoveryMute(int port, quint64 uid)
{
    return discoveryCommand(port, uid, PID_DISC_MUTE, false);
}

int RDMHelper::sendDiscoveryUnMute(int port, quint64 uid, bool noReply)
{
    return discoveryCommand(port, uid, PID_DISC_UN_MUTE, noReply);
}

void RDMHelper::sendDiscoveryUnMuteAll(int port)
{
    sendDiscoveryUnMute(port, BROADCAST_UID, true);
}

// Muted fixtures stay silent in a search, so all of them are unmuted first, twice. The search then
// runs over the two halves of the 48-bit space and stops at 0xFFFFFFFFFFFE, one short of the
// broadcast UID.
QList<quint64> RDMHelper::discoverFixtures()
{
    m_found.clear();
    m_unmutable.clear();
    sendDiscoveryUnMuteAll(1);
    USBDevice::wait(100);
    sendDiscoveryUnMuteAll(1);
    Find_Devices(1, 0x000000000000ull, 0x7FFFFFFFFFFFull);
    Find_Devices(1, 0x800000000000ull, 0xFFFFFFFFFFFEull);
    return m_found;
}

// Searches one range and, where answers collide, both of its halves. A starting half holds 2^47
// UIDs, so 47 halvings reach a single UID and bound the recursion. Results gather in m_found,
// which discoverFixtures clears beforehand.
void RDMHelper::Find_Devices(int port, quint64 lower, quint64 upper)
{
    quint64 uid = 0;
    int result = 2;
    // Only 2 is tried again. After three such results the range is taken to be empty.
    for (int attempt = 0; attempt < 3 && result == 2; ++attempt)
        result = discoverUniqueBranch(port, lower, upper, uid);
    if (result == 2)
        return;
    bool split = result == 1;
    // One readable UID does not prove that the fixture is alone: a stronger signal can cover
    // others. Quick_Find mutes it and asks the range again.
    if (result == 0)
        split = Quick_Find(port, uid, lower, upper);
    if (!split || lower >= upper)
        return; // a single UID is not split into itself
    // With lower below upper, middle is below upper, so both halves are smaller and neither is
    // empty. For 0 to 7, middle is 3: 4 to 7 is searched first, then 0 to 3.
    const quint64 middle = lower + (upper - lower) / 2;
    Find_Devices(port, middle + 1, upper);
    Find_Devices(port, lower, middle);
}

// Mutes `uid`, then asks the same range again, until it falls silent (false, nothing left) or
// answers collide (true, the caller splits). Each round puts the next UID found into the by-value
// `uid`.
bool RDMHelper::Quick_Find(int port, quint64 uid, quint64 lower, quint64 upper)
{
    for (;;) {
        // A fixture that answered unmuted before gets one more mute request,
        // not ten; one that never acknowledges would be found without end.
        const bool seenBefore = m_unmutable.contains(uid);
        // Only 2 leads to another request; an unusable answer (1) ends the attempts and counts as
        // not muted.
        int mute = 2;
        for (int attempt = 0; attempt < (seenBefore ? 1 : 10) && mute == 2; ++attempt)
            mute = sendDiscoveryMute(port, uid);
        if (mute != 0) {
            if (seenBefore)
                return true; // split around it; a single-UID range then ends
            // Not reported as found yet. If the fixture answers the next search too, it gets one
            // mute request and then a split; the set lasts for the whole discovery, so narrower
            // ranges do not spend ten requests on it again.
            m_unmutable.insert(uid);
        } else {
            // A fixture that acknowledges on a later try is counted as found after all.
            m_unmutable.remove(uid);
            emit progressHasBeenMade();
            m_found.append(uid);
        }
        int result = 2;
        for (int attempt = 0; attempt < 3 && result == 2; ++attempt)
            result = discoverUniqueBranch(port, lower, upper, uid);
        if (result == 1)
            return true;
        if (result == 2)
            return false;
    }
}

namespace {
// Holds the 255 bytes that a one-byte length can declare, so the copy in doGetCommandTransaction
// always fits. The zero length makes an untouched Reply a request without data.
struct Reply
{
    quint8 data[255] = {};
    quint8 length = 0;
};

// Parameter data of a DEVICE_INFO reply.
constexpr int DEVICE_INFO_LENGTH = 19;
// Offsets into the reply: two bytes of protocol version come before the model. Model (2), category
// (2) and software version (4) then put the footprint at 2 + 2 + 2 + 4 = 10.
constexpr int DEVICE_MODEL_AT = 2;
constexpr int FOOTPRINT_AT = 10;
// Parameter data of a DMX_PERSONALITY_DESCRIPTION reply: the personality,
// its footprint, then its text.
constexpr int DESCRIPTION_FOOTPRINT_AT = 1;
constexpr int DESCRIPTION_TEXT_AT = 3;

bool get(RDMHelper &rdm, quint64 uid, quint16 pid, Reply &reply)
{
    return rdm.doGetCommandTransaction(1, uid, pid, reply.data, reply.length);
}

bool setByte(RDMHelper &rdm, quint64 uid, quint16 pid, quint8 value)
{
    const quint8 data[1] = {value};
    return rdm.doSetCommandTransaction(1, uid, pid, data, 1);
}

// The first byte of a two-byte reply (the current choice of personality,
// dimming curve or LED chemistry, then how many there are), or -1.
int firstOfTwo(RDMHelper &rdm, quint64 uid, quint16 pid)
{
    Reply r;
    if (!get(rdm, uid, pid, r) || r.length != 2)
        return -1;
    return r.data[0];
}

// A 16-bit DEVICE_INFO field, or `fallback` without a whole reply.
int deviceInfoWord(RDMHelper &rdm, quint64 uid, int at, int fallback)
{
    Reply r;
    if (!get(rdm, uid, RDMHelper::PID_DEVICE_INFO, r) || r.length < DEVICE_INFO_LENGTH)
        return fallback;
    return RDMFrame::wordAt(r.data + at);
}

// The description of personality `personality`, at least its footprint.
bool personalityDescription(RDMHelper &rdm, quint64 uid, quint8 personality, Reply &r)
{
    // The Reply first serves as the request, one byte naming the personality, and is then
    // overwritten. Three bytes are enough to pass, so a description with an empty text still gives
    // its footprint.
    r.data[0] = personality;
    r.length = 1;
    return get(rdm, uid, RDMHelper::PID_DMX_PERSONALITY_DESCRIPTION, r) && r.length >= DESCRIPTION_TEXT_AT;
}

// Keeps all bytes of the reply, zeros included, unlike getFixtureModelDescription. A failed read
// and an empty label both give an empty string.
QString label(RDMHelper &rdm, quint64 uid, quint16 pid)
{
    Reply r;
    if (!get(rdm, uid, pid, r))
        return {};
    return QString::fromLatin1(reinterpret_cast<const char *>(r.data), r.length);
}
} // namespace

int RDMHelper::readDMXAddress(quint64 uid)
{
    Reply r;
    if (!get(*this, uid, PID_DMX_START_ADDRESS, r) || r.length != 2)
        return -1;
    return RDMFrame::wordAt(r.data);
}

bool RDMHelper::programDMXAddress(quint64 uid, quint16 address)
{
    quint8 data[2];
    RDMFrame::putWord(data, address);
    return doSetCommandTransaction(1, uid, PID_DMX_START_ADDRESS, data, 2);
}

bool RDMHelper::identifyFixture(quint64 uid, bool on)
{
    return setByte(*this, uid, PID_IDENTIFY_DEVICE, on ? 1 : 0);
}

int RDMHelper::getIdentifyFixture(quint64 uid)
{
    Reply r;
    if (!get(*this, uid, PID_IDENTIFY_DEVICE, r) || r.length != 1)
        return -1;
    return r.data[0];
}

int RDMHelper::getFixtureModelID(quint64 uid)
{
    return deviceInfoWord(*this, uid, DEVICE_MODEL_AT, 0);
}

// 0 stands for a failed read too; getFixtureChannelCount reads the same field but falls back to 3.
int RDMHelper::getFixtureFootprint(quint64 uid)
{
    return deviceInfoWord(*this, uid, FOOTPRINT_AT, 0);
}

QString RDMHelper::getFixtureModelDescription(quint64 uid)
{
    Reply r;
    if (!get(*this, uid, PID_DEVICE_MODEL_DESCRIPTION, r))
        return {};
    QString text;
    // Zeros are dropped wherever they stand and do not end the text: the bytes of "AB", a zero and
    // "C" give "ABC".
    for (int i = 0; i < r.length; ++i) {
        if (r.data[i] != 0)
            text.append(QLatin1Char(char(r.data[i])));
    }
    return text.trimmed();
}

QString RDMHelper::getFixtureManufacturerDescription(quint64 uid)
{
    return label(*this, uid, PID_MANUFACTURER_LABEL);
}

QString RDMHelper::getFixtureVersion(quint64 uid)
{
    return label(*this, uid, PID_SOFTWARE_VERSION_LABEL);
}

int RDMHelper::getFixturePersonality(quint64 uid)
{
    return firstOfTwo(*this, uid, PID_DMX_PERSONALITY);
}

bool RDMHelper::setFixturePersonality(quint64 uid, int personality)
{
    return setByte(*this, uid, PID_DMX_PERSONALITY, quint8(personality));
}

// A case-sensitive search anywhere in the model description. It decides whether list entries carry
// a channel count and where getFixtureChannelCount looks first.
bool RDMHelper::isMakersOwn(const QString &description)
{
    return description.contains(QLatin1String("0061_HALVARD")) || description.contains(QLatin1String("0061_TESSARO"))
        || description.contains(QLatin1String("0062_TESSARO_"));
}

// Entries look like "1: Text (3 channels)", or "1: Text" for models that isMakersOwn accepts. A
// description that cannot be read ends the loop, so the list may be shorter than the count the
// fixture gave.
QStringList RDMHelper::getFixturePersonalityList(quint64 uid)
{
    QStringList list;
    Reply personality;
    if (!get(*this, uid, PID_DMX_PERSONALITY, personality) || personality.length != 2)
        return list;
    const int count = personality.data[1];
    // Personalities count from 1. `n` is an int because a quint8 could never pass a count of 255.
    for (int n = 1; n <= count; ++n) {
        Reply r;
        if (!personalityDescription(*this, uid, quint8(n), r))
            break;
        const bool own = isMakersOwn(getFixtureModelDescription(uid));
        QString entry = QStringLiteral("%1: ").arg(r.data[0]);
        entry += QString::fromLatin1(reinterpret_cast<const char *>(r.data + DESCRIPTION_TEXT_AT),
                                     r.length - DESCRIPTION_TEXT_AT);
        if (!own) {
            const int slotCount = RDMFrame::wordAt(r.data + DESCRIPTION_FOOTPRINT_AT);
            entry += QStringLiteral(" (") + QString::number(slotCount) + QStringLiteral(" channel")
                + (slotCount == 1 ? QStringLiteral(")") : QStringLiteral("s)"));
        }
        list.append(entry);
    }
    return list;
}

// Prefers the footprint of the current personality, then the one in DEVICE_INFO, then 3. An
// unreadable model description is empty and so takes the personality route as well.
int RDMHelper::getFixtureChannelCount(quint64 uid)
{
    if (!isMakersOwn(getFixtureModelDescription(uid))) {
        const int current = getFixturePersonality(uid);
        Reply r;
        if (current >= 0 && personalityDescription(*this, uid, quint8(current), r))
            return RDMFrame::wordAt(r.data + DESCRIPTION_FOOTPRINT_AT);
    }
    return deviceInfoWord(*this, uid, FOOTPRINT_AT, 3);
}

int RDMHelper::getFixtureDimmingCurve(quint64 uid)
{
    return firstOfTwo(*this, uid, PID_CURVE);
}

bool RDMHelper::setFixtureDimmingCurve(quint64 uid, int curve)
{
    return setByte(*this, uid, PID_CURVE, quint8(curve));
}

QList<quint8> RDMHelper::getFixtureStartupColors(quint64 uid)
{
    Reply r;
    if (!get(*this, uid, PID_STARTUP_COLORS, r))
        return {};
    QList<quint8> colors;
    for (int i = 0; i < r.length; ++i)
        colors.append(r.data[i]);
    return colors;
}

bool RDMHelper::setFixtureStartupColors(quint64 uid, const QList<quint8> &colors)
{
    // Checked before the copy into the fixed array, and it also keeps the size within the quint8
    // passed on.
    if (colors.size() > MAX_PARAMETER_DATA)
        return false;
    quint8 data[MAX_PARAMETER_DATA];
    for (int i = 0; i < colors.size(); ++i)
        data[i] = colors.at(i);
    return doSetCommandTransaction(1, uid, PID_STARTUP_COLORS, data, quint8(colors.size()));
}

// Without a usable direct answer the chemistry comes from the last "_" part of the model
// description: "A_B_C" gives "C", and a text without "_" is used whole. The mapper turns that part
// into a number, and toInt yields 0 if it is none.
int RDMHelper::getFixtureLEDChemistry(quint64 uid)
{
    const int chemistry = firstOfTwo(*this, uid, PID_LED_CHEMISTRY);
    if (chemistry >= 0)
        return chemistry;
    const QString description = getFixtureModelDescription(uid);
    if (description.isEmpty())
        return -1;
    const QString last = description.split(QLatin1Char('_')).last();
    return PropertyMapper::getInstance()->toPropertyDeviceFormat(PROPERTY_LED_CHEMISTRY, last).toInt();
}
