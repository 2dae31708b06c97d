#include "dictionary/ZQUtilities.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QTime>

#include <cstdlib>

namespace {

std::atomic<ZQUtilities *> s_instance{nullptr};
QMutex s_instanceMutex;

// Special-purpose networks checked after broadcast, link-local, loopback and
// multicast, in this order.
const QList<QPair<QString, int>> s_reservedNetworks = {
    {QStringLiteral("0.0.0.0"), 8},       {QStringLiteral("100.64.0.0"), 10},  {QStringLiteral("192.0.0.0"), 24},
    {QStringLiteral("192.0.2.0"), 24},    {QStringLiteral("192.88.99.0"), 24}, {QStringLiteral("198.18.0.0"), 15},
    {QStringLiteral("198.51.100.0"), 24}, {QStringLiteral("203.0.113.0"), 24}, {QStringLiteral("240.0.0.0"), 4},
};

constexpr unsigned long long kPzqMax = 0xFFFFFFFFull;

QString hex(unsigned long long value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

int hexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

ZQUtilities::ZQUtilities()
{
    std::srand(static_cast<unsigned>(QTime::currentTime().msec()));
}

ZQUtilities *ZQUtilities::getInstance()
{
    ZQUtilities *instance = s_instance.load(std::memory_order_acquire);
    if (instance)
        return instance;
    QMutexLocker locker(&s_instanceMutex);
    instance = s_instance.load(std::memory_order_relaxed);
    if (!instance) {
        instance = new ZQUtilities;
        s_instance.store(instance, std::memory_order_release);
    }
    return instance;
}

void ZQUtilities::requestDelete(ZQUtilities *instance)
{
    if (!instance)
        return;
    QMutexLocker locker(&s_instanceMutex);
    ZQUtilities *expected = instance;
    s_instance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    delete instance;
}

quint32 ZQUtilities::getSequenceNumber()
{
    // Unsigned arithmetic wraps 4294967295 -> 0.
    return m_sequenceNumber.fetch_add(1, std::memory_order_relaxed);
}

quint32 ZQUtilities::getRandomNumber() const
{
    const QTime now = QTime::currentTime();
    const quint32 ms = now.isValid() ? static_cast<quint32>(now.msecsSinceStartOfDay()) : 0;
    return m_randomModulus ? ms % m_randomModulus : ms;
}

bool ZQUtilities::isPZQSerialNumber(unsigned long long serial)
{
    return serial <= kPzqMax;
}

QString ZQUtilities::getRawSerialString(unsigned long long serial)
{
    if (serial <= kPzqMax)
        return hex(serial, 0);
    return hex(serial >> 32, 4) + hex(serial & kPzqMax, 8);
}

QString ZQUtilities::serialNumberToString(unsigned long long serial)
{
    if (serial <= kPzqMax)
        return hex(serial, 8);
    return hex(serial >> 32, 4) + QLatin1Char(':') + hex(serial & kPzqMax, 8);
}

QString ZQUtilities::serialNumberToStringByDeviceType(unsigned long long serial, bool deviceTypeForm)
{
    if (!deviceTypeForm)
        return serialNumberToString(serial);
    const unsigned long long high = (serial >> 16) & kPzqMax;
    const unsigned long long middle = (serial >> 8) & 0xFFu;
    const unsigned long long low = serial & 0xFFu;
    return QStringLiteral("%1.%2%3")
        .arg(hex(high, 8))
        .arg(middle, 2, 10, QLatin1Char('0'))
        .arg(low, 2, 10, QLatin1Char('0'));
}

unsigned long long ZQUtilities::serialNumberToInt(const QString &text)
{
    QString digits = sanitizeSerialNumber(text);
    if (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X")))
        digits.remove(0, 2);
    if (digits.isEmpty())
        return 0;
    unsigned long long value = 0;
    for (const QChar c : std::as_const(digits)) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return 0;
        if (value > (~0ull >> 4))
            return 0; // more than 64 bits
        value = (value << 4) | static_cast<unsigned long long>(digit);
    }
    return value;
}

bool ZQUtilities::sameSerialNumber(const QString &a, const QString &b)
{
    const unsigned long long first = serialNumberToInt(a);
    const unsigned long long second = serialNumberToInt(b);
    if (first != 0 || second != 0)
        return first == second;
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

quint32 ZQUtilities::decimalToUInt32(const QString &text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    if (!ok || value > 0xFFFFFFFFull)
        return 0;
    return static_cast<quint32>(value);
}

QString ZQUtilities::sanitizeSerialNumber(const QString &text)
{
    QString result = text.trimmed();
    result.remove(QLatin1Char(':'));
    return result;
}

bool ZQUtilities::isReservedIPAddress(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text))
        return false;
    if (address.isBroadcast() || address.isLinkLocal() || address.isLoopback() || address.isMulticast())
        return true;
    for (const auto &network : s_reservedNetworks) {
        if (address.isInSubnet(QHostAddress(network.first), network.second))
            return true;
    }
    return false;
}

bool ZQUtilities::isValidUnicastIPv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 address = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        if (part.size() > 1 && part.at(0) == QLatin1Char('0'))
            return false; // leading zeros read as octal by some parsers
        int octet = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            octet = octet * 10 + (c.unicode() - '0');
        }
        if (octet > 255)
            return false;
        address = (address << 8) | static_cast<quint32>(octet);
    }
    const quint32 first = address >> 24;
    if (first == 0)
        return false; // "this network"
    if (first == 127)
        return false; // loopback
    if (first >= 224)
        return false; // multicast, class E and limited broadcast
    return true;
}
