#pragma once

#include "dictionary/UtilitiesConstants.h"

#include <QString>

#include <atomic>

// Process-wide helper: the shared rolling request sequence number, the text
// forms of 64-bit device serial numbers and IPv4 address checks.
class ZQUtilities
{
public:
    static ZQUtilities *getInstance();
    static void requestDelete(ZQUtilities *instance);

    // Returns the current counter and advances it; safe from any thread.
    // Starts at 1 and wraps to 0 after 4294967295.
    quint32 getSequenceNumber();
    // Milliseconds since local midnight modulo the random modulus.
    quint32 getRandomNumber() const;

    static bool isPZQSerialNumber(unsigned long long serial);
    static QString getRawSerialString(unsigned long long serial);
    static QString serialNumberToString(unsigned long long serial);
    static QString serialNumberToStringByDeviceType(unsigned long long serial, bool deviceTypeForm);
    // 0 when the text is not a hexadecimal number of at most 64 bits.
    static unsigned long long serialNumberToInt(const QString &text);
    static QString sanitizeSerialNumber(const QString &text);
    // A decimal text as an unsigned 32-bit number; 0 when it is none or does not fit.
    static quint32 decimalToUInt32(const QString &text);
    // Serial numbers compared by value ("00120001", "0x120001" and "120001"
    // are one device); texts that are no serial number compare as text,
    // ignoring case.
    static bool sameSerialNumber(const QString &a, const QString &b);

    // True for broadcast, link-local, loopback, multicast and the special
    // networks; false for ordinary (also private) addresses and for text that
    // is no address.
    static bool isReservedIPAddress(const QString &text);
    // True only for a dotted-quad of four decimal octets (no leading zeros,
    // no blanks) that a single host may own: not in 0.0.0.0/8, not loopback,
    // not multicast, not class E and not the limited broadcast address.
    static bool isValidUnicastIPv4(const QString &text);

    ZQUtilities(const ZQUtilities &) = delete;
    ZQUtilities &operator=(const ZQUtilities &) = delete;

private:
    friend class tst_ZQUtilities;

    ZQUtilities();
    ~ZQUtilities() = default;

    std::atomic<quint32> m_sequenceNumber{1};
    quint32 m_randomModulus = 0xFFFFFFFFu;
};
