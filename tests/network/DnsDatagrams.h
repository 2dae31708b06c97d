#pragma once

#include <QByteArray>
#include <QtEndian>

// mDNS datagrams written by hand, for the tests and the benchmark: names as
// plain labels unless a pointer is given, records in class IN with the
// cache-flush bit unless another class is given.
namespace dnswire {

inline QByteArray be16(quint16 v)
{
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}

inline QByteArray label(const QByteArray &text)
{
    return QByteArray(1, char(text.size())) + text;
}

// "_tavix._tcp.local"
inline QByteArray tavixService()
{
    return label("_tavix") + label("_tcp") + label("local") + QByteArray(1, '\0');
}

// "<instance>.<service>"
inline QByteArray instanceName(const QByteArray &instance, const QByteArray &service = tavixService())
{
    return label(instance) + service;
}

// "<host>.local"
inline QByteArray hostName(const QByteArray &host)
{
    return label(host) + label("local") + QByteArray(1, '\0');
}

// owner, type, class, ttl, data length (the data's own unless given), data
inline QByteArray record(const QByteArray &owner, quint16 type, const QByteArray &rdata, quint32 ttl = 120,
                         quint16 rrClass = 0x8001, int rdLength = -1)
{
    QByteArray ttlBytes(4, '\0');
    qToBigEndian(ttl, ttlBytes.data());
    return owner + be16(type) + be16(rrClass) + ttlBytes + be16(quint16(rdLength < 0 ? rdata.size() : rdLength))
        + rdata;
}

inline QByteArray messageHeader(quint16 id, quint16 flags, quint16 questions, quint16 answers, quint16 authorities,
                                quint16 additional)
{
    return be16(id) + be16(flags) + be16(questions) + be16(answers) + be16(authorities) + be16(additional);
}

// A name of `labels` labels "a" laid out from offset `at` of the datagram:
// the first label ends the name, each later one is followed by a pointer to
// the one before. `end` gets the offset of the last, where the name starts.
inline QByteArray labelChain(int at, int labels, int *end)
{
    QByteArray chain = label("a") + QByteArray(1, '\0');
    *end = at;
    for (int i = 1; i < labels; ++i) {
        const int next = at + chain.size();
        chain += label("a") + be16(quint16(0xC000 | *end));
        *end = next;
    }
    return chain;
}

} // namespace dnswire
