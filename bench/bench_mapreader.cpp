// The command-line map reader (one core, no network): maps of N supplies
// with one fixture each, read by ZqMapProcessor::loadData for N = 2 000,
// 8 000 and 32 000. Each size's time per record is printed over the
// smallest size's, the floor of the same run: a reading that stays linear
// keeps the ratio near 1, one that walks the supplies for each fixture
// grows it with N.
#include "ZqMapProcessor.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

QByteArray mapOf(int supplies)
{
    QByteArray text = "<map>";
    for (int i = 0; i < supplies; ++i)
        text += QStringLiteral("<c><n>S</n><sn>5A51%1</sn><ip>10.%2.%3.%4</ip></c>")
                    .arg(i, 8, 16, QLatin1Char('0'))
                    .arg(i >> 16)
                    .arg((i >> 8) & 255)
                    .arg(i & 255)
                    .toUtf8();
    for (int i = 0; i < supplies; ++i)
        text += QStringLiteral("<l><n>Spot</n><sn>%1</sn><c>5A51%2</c></l>")
                    .arg(1179649 + i)
                    .arg(i, 8, 16, QLatin1Char('0'))
                    .toUtf8();
    return text + "</map>";
}

// Milliseconds per record, the best of three reads.
double msPerRecord(const QByteArray &map, int records)
{
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        ZqMapProcessor processor;
        int published = 0;
        QObject::connect(&processor, &ZqMapProcessor::publish, [&published](const QString &) { ++published; });
        const auto start = Clock::now();
        processor.loadData(map);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (published != records)
            std::printf("  %d of %d records published\n", published, records);
        best = run == 0 ? ms : std::min(best, ms);
    }
    return best / records;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double floor = 0;
    for (const int supplies : {2000, 8000, 32000}) {
        const QByteArray map = mapOf(supplies);
        const double perRecord = msPerRecord(map, 2 * supplies);
        if (floor == 0)
            floor = perRecord;
        std::printf("%6d supplies + %6d fixtures (%5.1f MB): %8.1f ms, %6.2f us per record (%.2f x floor)\n", supplies,
                    supplies, map.size() / 1e6, perRecord * 2 * supplies, perRecord * 1000, perRecord / floor);
        std::fflush(stdout);
    }
    return 0;
}
