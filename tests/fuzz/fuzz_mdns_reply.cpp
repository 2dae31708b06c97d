// Arbitrary bytes as an mDNS datagram during the gateway lookup: the reader
// must never read beyond the datagram, must end on every chain of compressed
// names and must fill only its five properties, with a port that is a port,
// for every instance it gives. The same bytes cut at every "MDNS" are the
// datagrams of one lookup window, gathered in a table within its bounds.
// Inputs reach 9000 bytes, the largest message a responder sends.

#include "network/DNSHeader.h"
#include "network/DNSInstanceTable.h"
#include "network/DNSPayload.h"

#include <QHostAddress>
#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

void checkProperties(const QMap<QString, QString> &properties)
{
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size heap copy, so the sanitizer sees any read past the end.
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    QDataStream stream(datagram);
    stream.setByteOrder(QDataStream::BigEndian);
    const DNSHeader header(stream);
    const DNSPayload payload(datagram);
    checkProperties(payload.properties());
    QList<DNSServiceInstance> instances = payload.instances();
    DNSInstanceTable window;
    for (qsizetype from = 0; from <= datagram.size();) {
        qsizetype to = datagram.indexOf("MDNS", from);
        if (to < 0)
            to = datagram.size();
        window.add(DNSPayload(datagram.mid(from, to - from)), QStringLiteral("198.51.100.2"));
        from = to + 4;
    }
    const QList<DNSServiceInstance> gathered = window.instances();
    if (gathered.size() > DNSInstanceTable::MAX_INSTANCES
        || window.instancesNotHeld() > DNSInstanceTable::MAX_NOT_HELD_COUNTED)
        __builtin_trap();
    instances += gathered;
    for (const DNSServiceInstance &instance : std::as_const(instances)) {
        if (instance.addresses.size() > DNSInstanceTable::MAX_ADDRESSES_PER_HOST)
            __builtin_trap();
        checkProperties(instance.properties);
        // A name of at most 255 bytes; one IPv4 address per A record.
        if (instance.name.size() > 255)
            __builtin_trap();
        for (const QString &address : instance.addresses) {
            if (QHostAddress(address).protocol() != QAbstractSocket::IPv4Protocol)
                __builtin_trap();
        }
    }
    return 0;
}
