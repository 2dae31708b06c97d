/*
 * Talks to a SHOWBOX_3 over an FTDI handle in numbered packets, most of them answered by an ACK
 * with the same number. The constructor connects and reads the serial number and firmware version;
 * a device lacking either is closed at once. sendPacket writes, receive collects packets byte by
 * byte, and getAck confirms; queries read their reply before that ACK. ioMutex keeps each exchange
 * whole, except that getMemoryInfo releases it while waiting and has other exchanges set its
 * packets aside.
 */
#include "SB3Device.h"

#include "SB3Packet.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QMutexLocker>
#include <QScopeGuard>

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Four bytes of port, start code and 16-bit count, then the data, then one byte to pad an odd
// count.
constexpr int MAX_PAYLOAD = 4 + SB3Device::MAX_FRAME_DATA + 1;
constexpr int MAX_PACKET = SB3Packet::HEADER_SIZE + MAX_PAYLOAD;

// One buffer for each thread, overwritten by that thread's next query. getAck reads into its own
// array, so a reply stays readable while its ACK is fetched.
thread_local std::vector<quint8> t_replyBuffer(SB3Packet::REPLY_CAPACITY);
} // namespace

// Takes over the handle and closes it if the device cannot be used. m_usable is set only once the
// connection, a serial number and a firmware version, both nonzero, are there.
SB3Device::SB3Device(FTDIEngine::Handle handle)
    : USBDevice(SHOWBOX_3)
    , m_handle(handle)
    , m_engine(FTDIEngine::getInstance())
{
    if (m_handle && connect()) {
        m_serialNumber = m_engine->EE_UARead(m_handle);
        readFirmwareVersion();
    }
    // The handle is tested again because readFirmwareVersion disconnects on failure, which closes
    // the handle and sets it to null. For the same reason the cleanup below cannot close it twice.
    if (m_handle && m_serialNumber != 0 && m_firmwareVersion != 0) {
        m_usable = true;
        return;
    }
    emit deviceFault(0, 1);
    if (m_handle) {
        m_engine->Close(m_handle);
        m_handle = nullptr;
    }
    m_connected = 0;
}

SB3Device::~SB3Device()
{
    disconnect();
}

// Returns the sequence number even if the write failed; callers without `written` notice that by
// the missing ACK. The caller holds ioMutex, which protects m_sequence and the line.
quint32 SB3Device::sendPacket(quint16 type, const quint8 *payload, int length, bool *written)
{
    const quint32 sequence = m_sequence++;
    quint8 packet[MAX_PACKET];
    // Leaves room for two framed bytes for each packet byte, and two more.
    quint8 framed[2 * MAX_PACKET + 2];
    const int size = SB3Packet::build(type, sequence, payload, qMin(length, MAX_PAYLOAD), packet);
    const int framedSize = SB3Packet::frame(packet, size, framed);
    // A partial write counts as a failure.
    const bool ok = m_engine->Write(m_handle, framed, framedSize) == framedSize;
    if (written)
        *written = ok;
    return sequence;
}

// Works in two modes. While m_setAsideFor is set, valid packets with that number are queued and
// reading goes on, so other exchanges do not see them. Once it is cleared, queued packets are
// handed out, oldest first, before the line is read again. Returns -1 when no packet could be
// read.
int SB3Device::receive(quint8 *buffer, int capacity)
{
    if (!m_setAsideFor && !m_setAside.isEmpty()) {
        // Removed before its size is checked, so a packet too large for the caller is dropped and
        // does not block the queue.
        const QByteArray packet = m_setAside.takeFirst();
        if (packet.size() > capacity)
            return -1;
        std::memcpy(buffer, packet.constData(), size_t(packet.size()));
        return int(packet.size());
    }
    for (;;) {
        // A time-out gives -1, which is below HEADER_SIZE and so ends the loop. Damaged packets
        // are returned as well, for the caller to reject.
        const int length = receiveFromLine(buffer, capacity);
        if (!m_setAsideFor || length < SB3Packet::HEADER_SIZE || !SB3Packet::valid(buffer, length)
            || SB3Packet::sequence(buffer) != *m_setAsideFor)
            return length;
        m_setAside.append(QByteArray(reinterpret_cast<const char *>(buffer), length));
    }
}

// The decoder lives for one call, so a packet cut off by a time-out is not continued by the next
// call.
int SB3Device::receiveFromLine(quint8 *buffer, int capacity)
{
    SB3PacketDecoder decoder(buffer, capacity);
    for (;;) {
        quint8 byte = 0;
        if (m_engine->Read(m_handle, &byte, 1) != 1)
            return -1;
        const SB3PacketDecoder::Result result = decoder.feed(byte);
        if (result == SB3PacketDecoder::Result::Packet)
            return decoder.length();
        if (result == SB3PacketDecoder::Result::Overflow)
            return -1;
    }
}

// Skips ACKs of other numbers, up to ten packets in all. If packet 7 timed out and was sent again
// as 8, a late ACK for 7 is passed over and the one for 8 accepted. A time-out, a damaged packet
// or one of another type ends the wait at once.
int SB3Device::getAck(quint32 sequence)
{
    quint8 ack[SB3Packet::ACK_CAPACITY];
    for (int i = 0; i < 10; ++i) {
        const int length = receive(ack, sizeof ack);
        if (length < 0)
            return RESULT_NO_ACK;
        if (length < SB3Packet::HEADER_SIZE || SB3Packet::magic(ack) != SB3Packet::MAGIC
            || !SB3Packet::valid(ack, length) || SB3Packet::type(ack) != SB3Packet::TYPE_ACK)
            return RESULT_NO_ACK;
        if (SB3Packet::sequence(ack) == sequence)
            return RESULT_OK;
    }
    return RESULT_NO_ACK;
}

bool SB3Device::connect()
{
    QMutexLocker lock(&ioMutex());
    m_connected = 0;
    if (!m_handle)
        return false;
    const quint8 payload[4] = {0, 0, 0, 0};
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Each attempt takes a new sequence number, so an ACK belongs to one attempt only.
        const quint32 sequence = sendPacket(SB3Packet::TYPE_CONNECT, payload, 4);
        if (getAck(sequence) == RESULT_OK) {
            m_connected = 1;
            return true;
        }
    }
    return false;
}

// A short, damaged or unconfirmed answer leaves the version at 0 and disconnects, which the
// constructor takes as an unusable device.
void SB3Device::readFirmwareVersion()
{
    QMutexLocker lock(&ioMutex());
    m_firmwareVersion = 0;
    if (m_connected != 1)
        return;
    const quint32 sequence = sendPacket(SB3Packet::TYPE_GET_FIRMWARE, nullptr, 0);
    quint8 *reply = t_replyBuffer.data();
    const int length = receive(reply, SB3Packet::REPLY_CAPACITY);
    if (length >= SB3Packet::HEADER_SIZE + 4 && SB3Packet::magic(reply) == SB3Packet::MAGIC
        && SB3Packet::valid(reply, length)
        && SB3Packet::type(reply) == SB3Packet::TYPE_GET_FIRMWARE + SB3Packet::REPLY_OFFSET
        && SB3Packet::payloadLength(reply) >= 4) {
        const quint8 *p = reply + SB3Packet::HEADER_SIZE;
        const quint32 version = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
        if (getAck(sequence) == RESULT_OK) {
            m_firmwareVersion = version;
            return;
        }
    }
    // ioMutex is still held here and disconnect locks it again, so this needs a mutex that one
    // thread may lock twice.
    disconnect();
}

// May be called repeatedly: the null handle makes later calls do nothing more. The device is told
// only if it was connected, and the handle is closed whether or not it acknowledges.
void SB3Device::disconnect()
{
    QMutexLocker lock(&ioMutex());
    if (m_connected == 1 && m_handle) {
        const quint32 sequence = sendPacket(SB3Packet::TYPE_DISCONNECT, nullptr, 0);
        getAck(sequence);
    }
    m_connected = 0;
    if (m_handle) {
        m_engine->Close(m_handle);
        m_handle = nullptr;
    }
}

// Sends the same frame up to three times under a single lock, so no other exchange comes between
// the attempts. A bad count, or a null `data` with a count above 0, is refused before anything is
// sent.
int SB3Device::frameAttempts(quint8 port, quint8 startCode, const quint8 *data, int count, bool checkConnected)
{
    if (count < 0 || count > MAX_FRAME_DATA || (count > 0 && !data))
        return RESULT_NO_ACK;
    quint8 payload[MAX_PAYLOAD] = {};
    payload[0] = port;
    payload[1] = startCode;
    payload[2] = quint8(count);
    payload[3] = quint8(count >> 8);
    if (count > 0)
        std::memcpy(payload + 4, data, size_t(count));
    // Pads an odd count to an even length with a zero from the cleared array: counts 5 and 6 both
    // give 10. The count field still holds the real number.
    const int length = 4 + count + (count % 2);
    QMutexLocker lock(&ioMutex());
    for (int attempt = 0; attempt < 3; ++attempt) {
        // dmxFrame tests this without the lock, and a disconnect may have come before the lock was
        // taken. livePlay skips the test and needs only the handle.
        if (checkConnected && m_connected != 1)
            return RESULT_NOT_CONNECTED;
        if (!m_handle)
            return RESULT_NO_ACK;
        const quint32 sequence = sendPacket(SB3Packet::TYPE_DMX_FRAME, payload, length);
        if (getAck(sequence) == RESULT_OK)
            return RESULT_OK;
    }
    return RESULT_NO_ACK;
}

int SB3Device::dmxFrame(quint8 port, quint8 startCode, const quint8 *data, int count)
{
    if (m_connected != 1)
        return RESULT_NOT_CONNECTED;
    return frameAttempts(port, startCode, data, count, true);
}

bool SB3Device::sendBufferByPortIndex(int portIndex, unsigned int startCode, const uchar *buffer, int bufferLength)
{
    return dmxFrame(quint8(portIndex), quint8(startCode), buffer, bufferLength) == RESULT_OK;
}

bool SB3Device::livePlay(quint8 port, const quint8 *data, int length)
{
    return frameAttempts(port, 0, data, length, false) == RESULT_OK;
}

// May take over a second, and ioMutex is free for the wait, so callers must not hold it
// themselves. `info` may be null; the reply is still read and checked.
int SB3Device::getMemoryInfo(SB3USB_MemoryInfo *info)
{
    // Taken before ioMutex and kept throughout: m_setAsideFor has room for one number, so only one
    // memory request may be waiting.
    QMutexLocker request(&m_memoryRequest);
    QMutexLocker lock(&ioMutex());
    if (m_connected != 1)
        return RESULT_NOT_CONNECTED;
    // Leftovers would otherwise be handed out by receive as if they answered this request.
    m_setAside.clear();
    const quint32 sequence = sendPacket(SB3Packet::TYPE_GET_MEMORY, nullptr, 0);
    // The controller takes its time over this one; other exchanges (the DMX
    // output above all) go on meanwhile and set its packets aside.
    m_setAsideFor = sequence;
    lock.unlock();
    wait(1000);
    lock.relock();
    // From here receive delivers what was set aside during the wait before it reads the line.
    m_setAsideFor.reset();
    // Empties the queue on every return below, so the next exchange does not get these packets. It
    // is declared after `lock` and so runs before the mutex is released.
    const auto dropSetAside = qScopeGuard([this] { m_setAside.clear(); });
    quint8 *reply = t_replyBuffer.data();
    int length = receive(reply, SB3Packet::REPLY_CAPACITY);
    // Passes over up to 1000 valid packets of other exchanges. When that limit ends the loop, the
    // sequence test below rejects the last one.
    for (int extra = 0;; ++extra) {
        if (length < SB3Packet::HEADER_SIZE || !SB3Packet::valid(reply, length))
            return RESULT_BAD_MEMORY;
        if (SB3Packet::sequence(reply) == sequence || extra == 1000)
            break;
        length = receive(reply, SB3Packet::REPLY_CAPACITY);
    }
    if (SB3Packet::magic(reply) != SB3Packet::MAGIC
        || SB3Packet::type(reply) != SB3Packet::TYPE_GET_MEMORY + SB3Packet::REPLY_OFFSET
        || SB3Packet::sequence(reply) != sequence || SB3Packet::payloadLength(reply) < 8)
        return RESULT_BAD_MEMORY;
    const quint8 *p = reply + SB3Packet::HEADER_SIZE;
    if (info) {
        info->size = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
        info->free = quint32(p[4]) | (quint32(p[5]) << 8) | (quint32(p[6]) << 16) | (quint32(p[7]) << 24);
    }
    // `info` is filled by now even if the ACK is missing, so callers go by the result.
    return getAck(sequence);
}

// Gives total, then used: a size of 2097152 with 524288 free makes 2048 and 2048 - 512 = 1536,
// shown as "2,048K/1,536K". The fixed English locale keeps the commas on every system.
QString SB3Device::getMemoryInfo()
{
    SB3USB_MemoryInfo info;
    if (getMemoryInfo(&info) != RESULT_OK)
        return QStringLiteral("Error reading memory");
    const quint32 size = info.size / 1024;
    const quint32 used = size - info.free / 1024;
    const QLocale english(QLocale::English);
    return english.toString(size) + QStringLiteral("K/") + english.toString(used) + QLatin1Char('K');
}

// The version arrives low byte first: bytes 3, 2, 1, 0 make 0x00010203, shown as "1.2.3". The top
// byte is left out.
QString SB3Device::firmwareVersionString() const
{
    return QStringLiteral("%1.%2.%3")
        .arg((m_firmwareVersion >> 16) & 0xFF)
        .arg((m_firmwareVersion >> 8) & 0xFF)
        .arg(m_firmwareVersion & 0xFF);
}

QString SB3Device::getDriverAndLibraryVersion()
{
    if (!m_handle)
        return {};
    return m_engine->getUSBDriverInfo(m_handle);
}

// Only a missing ACK leads to another attempt; an unusable reply returns at once. `value` is
// written before the ACK is seen, so it counts only with RESULT_OK.
int SB3Device::getPref(int id, qint16 &value)
{
    QMutexLocker lock(&ioMutex());
    if (!m_handle)
        return RESULT_NO_ACK;
    const quint8 payload[4] = {quint8(id), 0, 0, 0};
    quint8 *reply = t_replyBuffer.data();
    // Declared outside the attempts, so all three together skip at most ten packets of other
    // numbers.
    int extra = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint32 sequence = sendPacket(SB3Packet::TYPE_GET_PREFERENCE, payload, 4);
        int length = receive(reply, SB3Packet::REPLY_CAPACITY);
        for (;;) {
            if (length < SB3Packet::HEADER_SIZE || !SB3Packet::valid(reply, length))
                return RESULT_BAD_PREFERENCE;
            if (SB3Packet::sequence(reply) == sequence || extra >= 10)
                break;
            ++extra;
            wait(100);
            length = receive(reply, SB3Packet::REPLY_CAPACITY);
        }
        if (SB3Packet::magic(reply) != SB3Packet::MAGIC
            || SB3Packet::type(reply) != SB3Packet::TYPE_GET_PREFERENCE + SB3Packet::REPLY_OFFSET
            || SB3Packet::sequence(reply) != sequence || SB3Packet::payloadLength(reply) < 4
            || reply[SB3Packet::HEADER_SIZE] != quint8(id))
            return RESULT_BAD_PREFERENCE;
        // Low byte first and signed: 0xFE, 0xFF make 0xFFFE, which is -2.
        value = qint16(reply[SB3Packet::HEADER_SIZE + 2] | (reply[SB3Packet::HEADER_SIZE + 3] << 8));
        if (getAck(sequence) == RESULT_OK)
            return RESULT_OK;
    }
    return RESULT_NO_ACK;
}

int SB3Device::setPref(int id, qint16 value)
{
    QMutexLocker lock(&ioMutex());
    const quint8 payload[4] = {quint8(id), 0, quint8(value), quint8(quint16(value) >> 8)};
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_connected != 1 || !m_handle)
            return RESULT_NOT_CONNECTED;
        const quint32 sequence = sendPacket(SB3Packet::TYPE_SET_PREFERENCE, payload, 4);
        if (getAck(sequence) == RESULT_OK)
            return RESULT_OK;
    }
    return RESULT_NO_ACK;
}

// Reads a coordinate kept as two preferences. If either read fails, the last known value is
// returned and `cache` stays as it is, so a half-read pair is not used.
QString SB3Device::readLocation(int wholeId, int hundredthsId, double &cache, const char *what)
{
    qint16 whole = 0;
    qint16 hundredths = 0;
    int result = getPref(wholeId, whole);
    if (result != RESULT_OK) {
        qDebug().noquote() << QStringLiteral("Error verifying %1 int:").arg(QLatin1String(what)) << result;
        return QString::number(cache, 'g', 4);
    }
    result = getPref(hundredthsId, hundredths);
    if (result != RESULT_OK) {
        qDebug().noquote() << QStringLiteral("Error verifying %1 frac:").arg(QLatin1String(what)) << result;
        return QString::number(cache, 'g', 4);
    }
    // The newer form stores a negative whole part one lower, so values between -1 and 0 keep their
    // sign: -1 and 50 give 0 - 0.5 = -0.5. The older form takes it as it stands: -12 and 34 give
    // -12.34.
    double x;
    if (newerLocation())
        x = whole < 0 ? (whole + 1) - hundredths / 100.0 : whole + hundredths / 100.0;
    else
        x = whole < 0 ? whole - hundredths / 100.0 : whole + hundredths / 100.0;
    cache = x;
    // Four significant digits, not four decimals: -122.42 is returned as "-122.4".
    return QString::number(x, 'g', 4);
}

// The reverse of readLocation. Text that is no number is stored as 0, and `cache` takes the new
// value before the device has confirmed it.
int SB3Device::writeLocation(int wholeId, int hundredthsId, double &cache, const QString &text)
{
    bool ok = false;
    float value = text.toFloat(&ok);
    if (!ok)
        value = 0;
    const double x = value;
    cache = x;
    double whole;
    double hundredths;
    if (x >= 0) {
        whole = std::floor(x);
        hundredths = (x - std::floor(x)) * 100;
    } else if (newerLocation()) {
        // For -12.34 this gives -13 and 34, which readLocation turns back into -12 - 0.34. The
        // older branch below gives -12 and 34.
        whole = -std::floor(-x) - 1;
        hundredths = (-x - std::floor(-x)) * 100;
    } else {
        whole = std::ceil(x);
        hundredths = (x - std::ceil(x)) * -100;
    }
    const qint16 w = qint16(whole);
    // Adding 0.5 rounds, since the cast cuts off. 12.999 becomes 12 and 100, which still reads
    // back as 13.
    const qint16 h = qint16(int(hundredths + 0.5));
    // setPref already makes three attempts, so a part gets up to six. The hundredths are sent even
    // if the whole part failed, and the whole part's error is the one reported first.
    int wholeResult = setPref(wholeId, w);
    if (wholeResult != RESULT_OK)
        wholeResult = setPref(wholeId, w);
    int fracResult = setPref(hundredthsId, h);
    if (fracResult != RESULT_OK)
        fracResult = setPref(hundredthsId, h);
    return wholeResult != RESULT_OK ? wholeResult : fracResult;
}

QString SB3Device::getLat()
{
    return readLocation(PREF_LAT_WHOLE, PREF_LAT_HUNDREDTHS, m_latitude, "lat");
}

QString SB3Device::getLong()
{
    return readLocation(PREF_LONG_WHOLE, PREF_LONG_HUNDREDTHS, m_longitude, "long");
}

int SB3Device::setLat(const QString &text)
{
    return writeLocation(PREF_LAT_WHOLE, PREF_LAT_HUNDREDTHS, m_latitude, text);
}

int SB3Device::setLong(const QString &text)
{
    return writeLocation(PREF_LONG_WHOLE, PREF_LONG_HUNDREDTHS, m_longitude, text);
}

// After a failed read the last known zone is shown. A minus sign comes with the number: "GMT +2",
// "GMT -5", "GMT 0".
QString SB3Device::getTimeZone()
{
    qint16 value = 0;
    const int result = getPref(PREF_TIME_ZONE, value);
    if (result == RESULT_OK)
        m_timeZone = value;
    else
        qDebug() << "Error getting time zone:" << result;
    return QStringLiteral("GMT ") + (m_timeZone > 0 ? QStringLiteral("+") : QString()) + QString::number(m_timeZone);
}

int SB3Device::setTimeZone(const QString &text)
{
    QString rest = text;
    rest.remove(QStringLiteral("GMT "));
    // Fractions are cut off, so "GMT -5.5" gives -5, and text that is no number gives 0. The
    // member changes even if the device then refuses the value.
    m_timeZone = qint16(int(rest.toDouble()));
    const int result = setPref(PREF_TIME_ZONE, m_timeZone);
    qDebug().noquote() << QStringLiteral("setTimeZone")
                       << (result == RESULT_OK ? QStringLiteral(" successful") : QStringLiteral(" unsuccessful"));
    return result;
}

// Returns the Qt::TextDate form that setDateTime parses, or an empty string without a usable
// reply. If all three ACKs are missing, the last time read is still returned.
QString SB3Device::getDateTime()
{
    QMutexLocker lock(&ioMutex());
    if (!m_handle)
        return {};
    quint8 *reply = t_replyBuffer.data();
    QDateTime dateTime;
    int extra = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint32 sequence = sendPacket(SB3Packet::TYPE_GET_DATE_TIME, nullptr, 0);
        int length = receive(reply, SB3Packet::REPLY_CAPACITY);
        for (;;) {
            if (length < SB3Packet::HEADER_SIZE || !SB3Packet::valid(reply, length))
                return {};
            if (SB3Packet::sequence(reply) == sequence || extra >= 10)
                break;
            ++extra;
            wait(100);
            length = receive(reply, SB3Packet::REPLY_CAPACITY);
        }
        if (SB3Packet::magic(reply) != SB3Packet::MAGIC
            || SB3Packet::type(reply) != SB3Packet::TYPE_GET_DATE_TIME + SB3Packet::REPLY_OFFSET
            || SB3Packet::sequence(reply) != sequence || SB3Packet::payloadLength(reply) < 7)
            return {};
        const quint8 *p = reply + SB3Packet::HEADER_SIZE;
        // The year counts from 2000, so 24 means 2024. p[3] is passed over; setDateTime puts the
        // weekday there. An invalid date or time is replaced by the computer's own.
        QDate date(2000 + p[0], p[1], p[2]);
        if (!date.isValid())
            date = QDate::currentDate();
        QTime time(p[4], p[5], p[6]);
        if (!time.isValid())
            time = QTime::currentTime();
        dateTime = QDateTime(date, time);
        if (getAck(sequence) == RESULT_OK)
            break;
    }
    return dateTime.isValid() ? dateTime.toString(Qt::TextDate) : QString();
}

int SB3Device::setDateTime(const QString &text)
{
    const QDateTime dateTime = QDateTime::fromString(text, Qt::TextDate);
    qDebug() << "setDateTime year" << dateTime.date().year();
    if (!dateTime.date().isValid() || !dateTime.time().isValid())
        return RESULT_BAD_DATE_TIME;
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // The year is sent as one byte counted from 2000, so 2000 to 2255 map to 0 to 255.
    if (date.year() < 2000 || date.year() > 2255)
        return RESULT_BAD_DATE_TIME;
    // Qt counts weekdays from 1 for Monday to 7 for Sunday. The seven fields are followed by a
    // zero byte.
    const quint8 payload[8] = {
        quint8(date.year() - 2000), quint8(date.month()),  quint8(date.day()),    quint8(date.dayOfWeek()),
        quint8(time.hour()),        quint8(time.minute()), quint8(time.second()), 0};
    QMutexLocker lock(&ioMutex());
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_connected != 1 || !m_handle)
            return RESULT_NOT_CONNECTED;
        const quint32 sequence = sendPacket(SB3Packet::TYPE_SET_DATE_TIME, payload, 8);
        if (getAck(sequence) == RESULT_OK)
            return RESULT_OK;
    }
    return RESULT_NO_ACK;
}

// Handles the properties kept in the device itself and leaves other keys to USBDevice. The
// QByteArray makes the comparisons go by content, not by pointer.
bool SB3Device::writeProperty(const char *key, const QString &value)
{
    const QByteArray name(key);
    if (name == "latitude")
        return setLat(value) == RESULT_OK;
    if (name == "longitude")
        return setLong(value) == RESULT_OK;
    if (name == "time_zone")
        return setTimeZone(value) == RESULT_OK;
    if (name == "date_time")
        return setDateTime(value) == RESULT_OK;
    return USBDevice::writeProperty(key, value);
}

bool SB3Device::updateLightProperties(quint64 fixture, const QMap<QString, QString> &properties)
{
    return updateLightAddress(fixture, properties);
}
