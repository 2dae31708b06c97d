// Reading one full-size mDNS datagram, CPU time per datagram (one core, no
// network): 5 400 records owning a name of 127 labels behind a chain of 127
// pointers, 3 900 A records behind the same chain, and 357 gateway instances
// with their PTR, SRV and TXT records.

#include "network/DNSPayload.h"
#include "network/DnsDatagrams.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <ctime>

namespace {

using namespace dnswire;

// The chain's record first, then `count` records of `type` owning its end.
QByteArray chained(int count, quint16 type, const QByteArray &rdata)
{
    int end = 0;
    QByteArray body = record(be16(0xC00C), 99, labelChain(12 + 2 + 10, 127, &end));
    for (int i = 0; i < count; ++i)
        body += record(be16(quint16(0xC000 | end)), type, rdata);
    return messageHeader(0, 0x8400, 0, quint16(count + 1), 0, 0) + body;
}

QByteArray instances(int count)
{
    const QByteArray service = tavixService();
    QByteArray body;
    for (int i = 0; i < count; ++i) {
        const QByteArray instance = instanceName("GW-" + QByteArray::number(i));
        body += record(service, 12, instance);
        body += record(instance, 33, be16(0) + be16(0) + be16(quint16(5000 + i)) + hostName("gw"));
        body += record(instance, 16, label("SN=" + QByteArray::number(i)));
    }
    return messageHeader(0, 0x8400, 0, quint16(count * 3), 0, 0) + body;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The floor, from the same run: copying the datagram and reading each of
// its bytes once, which any reader of it does.
double floorMs(const QByteArray &datagram, int rounds)
{
    volatile unsigned sum = 0;
    const double start = cpuMs();
    for (int i = 0; i < rounds; ++i) {
        const QByteArray copy(datagram.constData(), datagram.size());
        unsigned s = 0;
        for (char c : copy)
            s = s * 31 + static_cast<unsigned char>(c);
        sum = sum + s;
    }
    return (cpuMs() - start) / rounds;
}

void run(const char *what, const QByteArray &datagram, int rounds)
{
    qsizetype kept = 0;
    const double start = cpuMs();
    for (int i = 0; i < rounds; ++i)
        kept += DNSPayload(datagram).instances().size();
    const double ms = (cpuMs() - start) / rounds;
    const double floor = floorMs(datagram, rounds * 100);
    std::printf("%-44s %6lld bytes  %8.2f ms cpu/datagram  %7.0f x floor  (%lld instances)\n", what,
                static_cast<long long>(datagram.size()), ms, floor > 0 ? ms / floor : 0.0,
                static_cast<long long>(kept / rounds));
}

} // namespace

int main()
{
    run("5400 records, 127-hop names", chained(5400, 16, QByteArray()), 10);
    run("3900 A records, 127-hop names", chained(3900, 1, QByteArray::fromHex("c6336428")), 10);
    run("357 gateway instances", instances(357), 10);
    return 0;
}
