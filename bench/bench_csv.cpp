// CSV exchange speed (one core, no network): exporting 1 000 supplies with
// 10 fixtures each, and validating and merging 10 000 fixture rows against
// 1 000 supplies with a writer that answers at once and pauses of zero. The
// real pauses the merge would add are printed as seconds of blocked GUI.
// Floors measured in the same run: writing the same bytes with QFile, and
// splitting the import's lines; the linear supply walk per row that the
// address index replaces is printed beside the merge.
#include "CsvDeviceWriter.h"
#include "CsvHandler.h"
#include "DataSupply.h"
#include "DialogSeam.h"
#include "Light.h"
#include "MapModel.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Fractional milliseconds on a steady clock, so changes to the system time cannot distort a run.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. With five runs it returns the third
// smallest; the vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kRuns = 5;
constexpr int kSupplies = 1000;
constexpr int kFixturesPerSupply = 10;

// Here the ratio is value / goal, so below 1 meets it: 500 ms against 1000 prints 0.50. A floor of
// zero or less leaves out the floor columns, which also avoids dividing by zero.
void printLine(const char *what, double value, double goal, double floor)
{
    std::printf("%-48s %9.2f ms   goal %7.1f ms (%.2f x goal)", what, value, goal, value / goal);
    if (floor > 0)
        std::printf("   floor %8.2f ms (%.1f x floor)", floor, value / floor);
    std::printf("\n");
}

// Stands in for the device writer: it reports success without any network traffic and counts the
// calls, so the merge is timed on its own work.
struct InstantWriter : CsvDeviceWriter
{
    int writes = 0;
    int names = 0;
    int addresses = 0;
    bool write(const QString &, const QString &, const QString &, const QString &) override
    {
        ++writes;
        return true;
    }
    // Increments before returning, so the first result is 1 and each call gets a different number.
    quint32 setName(const QString &, const QString &) override { return quint32(++names); }
    quint32 setIpAddress(const QString &, const QString &) override { return quint32(++addresses); }
    QList<QString> unconfirmedAddresses(const QString &, const QHash<QString, QString> &, QHash<QString, QString> *) override
    {
        // Empty means no address is left unconfirmed; the output hash is not touched.
        return {};
    }
};

QString supplyIp(int i)
{
    return QStringLiteral("10.%1.%2.%3").arg(i / 62500).arg((i / 250) % 250).arg(i % 250 + 1);
}

void fill(MapModel &model)
{
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
        supply->setUID(0x100000 + quint64(s));
        supply->setSerialNumber(0x00150000 + quint64(s));
        supply->setName(QStringLiteral("Supply %1").arg(s));
        supply->setIPAddress(QHostAddress(supplyIp(s)));
        supply->setPortCount(1);
        model.addDataSupply(supply);
        for (int f = 0; f < kFixturesPerSupply; ++f) {
            // The import rows in main rebuild serials with this same formula. Both must change
            // together, or the rows would no longer name these fixtures.
            const quint64 serial = 0x5A5104000000ULL + quint64(s * kFixturesPerSupply + f);
            auto *light = new Light(nullptr);
            light->setUID(serial);
            light->setSerialNumber(serial);
            light->setName(QStringLiteral("Fixture %1").arg(f));
            light->setDataSupplyUID(supply->uid());
            // The channel counts from 0 and the DMX address from 1: fixture 2 gets channel 6 and
            // address 7.
            light->setChannel(f * 3);
            light->setProperty(QStringLiteral("DMX Address"), QString::number(f * 3 + 1));
            model.addLight(light);
            // The supply refers to the fixture by the number that is also its UID here.
            supply->addLight(serial);
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Answers every message box with Yes, so no dialog waits for a user during the unattended run.
    DialogSeam::setMessageAnswerer([](const DialogSeam::MessageBox &) { return QMessageBox::Yes; });

    MapModel model;
    fill(model);
    CsvHandler handler(&model);
    const QString exportPath = dir.filePath(QStringLiteral("export.csv"));

    std::vector<double> exportRuns;
    std::vector<double> floorRuns;
    for (int r = 0; r < kRuns; ++r) {
        auto start = Clock::now();
        if (!handler.createCsvExport(exportPath))
            return 1;
        exportRuns.push_back(msSince(start));
        // Reads the export back before the clock restarts, so the floor writes exactly the same
        // bytes but does not pay for reading them.
        QFile in(exportPath);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        in.close();
        start = Clock::now();
        QFile out(dir.filePath(QStringLiteral("floor.csv")));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        // Closing inside the timed span makes the flush of QFile's buffer count.
        out.close();
        floorRuns.push_back(msSince(start));
    }
    std::printf("export: %d supplies, %d fixtures, %lld bytes\n", kSupplies, kSupplies * kFixturesPerSupply,
                qint64(QFile(exportPath).size()));
    printLine("export (full CSV device list)", median(exportRuns), 200, median(floorRuns));

    // 10 000 fixture rows, each with a new DMX address.
    QString text = QStringLiteral("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address\n");
    for (int s = 0; s < kSupplies; ++s) {
        for (int f = 0; f < kFixturesPerSupply; ++f) {
            const quint64 serial = 0x5A5104000000ULL + quint64(s * kFixturesPerSupply + f);
            text += supplyIp(s) + QStringLiteral(",,Fixture %1,%2,%3\n")
                                      .arg(f)
                                      .arg(QString::number(serial, 16).toUpper())
                                      .arg(f * 3 + 100);
        }
    }
    const QString importPath = dir.filePath(QStringLiteral("import.csv"));
    {
        // The inner block ends the file's life here, which closes and flushes it before the import
        // reads it.
        QFile f(importPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
    }

    std::vector<double> mergeRuns;
    std::vector<double> splitRuns;
    std::vector<double> walkRuns;
    InstantWriter writer;
    double blockedSeconds = 0;
    for (int r = 0; r < kRuns; ++r) {
        // Every run starts from the old addresses.
        for (Light *light : model.getLights())
            light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("1"));
        // Resets the counters, so the number of writes printed at the end belongs to the last run
        // alone.
        writer = InstantWriter();
        handler.setWriter(&writer);
        int pausedMs = 0;
        // Adds up the requested pauses instead of sleeping. The total is captured by reference and
        // lives for one iteration, so each run must install a new sleeper before importing.
        handler.setSleeper([&pausedMs](int ms) { pausedMs += ms; });
        auto start = Clock::now();
        if (!handler.importFromCsv(importPath))
            return 1;
        mergeRuns.push_back(msSince(start));
        blockedSeconds = pausedMs / 1000.0;

        // The floor for the merge: read, decode and split the same file, with no validation or
        // lookup.
        start = Clock::now();
        QFile f(importPath);
        f.open(QIODevice::ReadOnly);
        const QList<QString> lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        qsizetype cells = 0;
        for (const QString &line : lines)
            cells += line.split(QLatin1Char(',')).size();
        splitRuns.push_back(msSince(start));
        if (cells == 0)
            return 1;

        // Dividing i by 10 asks for each supply ten times in a row, as the import's rows do.
        // Building the address text is part of the time.
        start = Clock::now();
        int found = 0;
        for (int i = 0; i < kSupplies * kFixturesPerSupply; ++i)
            found += model.getVexaDataSupplyByIP(supplyIp(i / kFixturesPerSupply)) != nullptr;
        walkRuns.push_back(msSince(start));
        // Every lookup must succeed, otherwise the comparison figure would describe a different
        // job.
        if (found != kSupplies * kFixturesPerSupply)
            return 1;
    }
    std::printf("import: %d rows, %d fixture writes\n", kSupplies * kFixturesPerSupply, writer.writes);
    printLine("validate and merge (zero pauses)", median(mergeRuns), 1000, median(splitRuns));
    std::printf("%-48s %9.2f ms   (linear supply walk per row, replaced by the index)\n",
                "  for comparison: 10 000 linear lookups", median(walkRuns));
    std::printf("%-48s %9.1f s    (1 s per fixture write, 1 s after the names)\n",
                "GUI blocked by the real pauses", blockedSeconds);
    // A missed goal still exits with 0; the earlier returns of 1 mark runs whose result was
    // unusable.
    return 0;
}
