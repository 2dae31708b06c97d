// Arbitrary bytes as an mDNS datagram during the gateway lookup: the reader
// must never read beyond the datagram, must end on every chain of compressed
// names and must fill only its five properties, with a port that is a port.

#include "network/DNSHeader.h"
#include "network/DNSPayload.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size heap copy, so the sanitizer sees any read past the end.
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    QDataStream stream(datagram);
    stream.setByteOrder(QDataStream::BigEndian);
    const DNSHeader header(stream);
    const DNSPayload payload(datagram);
    const QMap<QString, QString> &properties = payload.properties();

    static const QSet<QString> known{QStringLiteral("Port"), QStringLiteral("name"), QStringLiteral("Serial number"),
                                     QStringLiteral("Device code"), QStringLiteral("Box Number")};
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (!known.contains(it.key()))
            __builtin_trap();
    }
    bool ok = false;
    const uint port = properties.value(QStringLiteral("Port")).toUInt(&ok);
    if (!ok || port > 0xFFFF || !properties.contains(QStringLiteral("name")))
        __builtin_trap();
    // The name is one label: at most 63 bytes.
    if (properties.value(QStringLiteral("name")).size() > 63)
        __builtin_trap();
    return 0;
}
