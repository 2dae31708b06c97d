// Firmware transfer speed of the TFTP update method beside the tftp client of
// tftp-hpa (octet, the same file, the same link), both writing to in.tftpd
// in the device namespace of the test network. Prints file bytes per second,
// CPU per 512-byte block and the ratio of the two throughputs, on the quiet
// machine and again beside busy processes (VEXA_BENCH_LOAD of them, default
// one per CPU), with the load average of each row.
//
// Fairness: the runs go in pairs, each side first in every other pair; the
// ratio is the median of the pairs' ratios; the client's process start and
// end (its run with a command that sends nothing) are taken off its times.
// VEXA_BENCH_RUNS (pairs, default 15), VEXA_BENCH_KIB (sizes, "256,4096") and
// VEXA_BENCH_MACHINE (quiet or loaded) narrow a run down.
//
// Run inside the test network: bench/run-bench-tftp.sh

#include "dictionary/DeviceDictionary.h"
#include "dictionary/TimeScale.h"
#include "firmware/TFTPFirmwareUpdateInterface.h"
#include "network/NetworkManager.h"

#include "BenchLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>
#include <sys/resource.h>

namespace {

const QString kSerial = QStringLiteral("7F100001");
const QString kTftpd = QStringLiteral("/usr/sbin/in.tftpd");
const QString kClient = QStringLiteral("/usr/bin/tftp");
const QLatin1String kPacketLine("Status: Success, State: Send Data, Details - Packet ");
constexpr quint32 kMagic = 0xA5C35A3C; // at byte 0x10 of the image
constexpr quint32 kVersion = 0x00020305; // at byte 0x14; the simulated device reports it

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QByteArray hexRecord(quint8 type, quint16 address, const QByteArray &data)
{
    QByteArray body;
    body.append(char(data.size()));
    body.append(char(address >> 8));
    body.append(char(address & 0xFF));
    body.append(char(type));
    body.append(data);
    quint8 sum = 0;
    for (char c : std::as_const(body))
        sum = quint8(sum + quint8(c));
    body.append(char(quint8(-sum)));
    return ':' + body.toHex().toUpper() + '\n';
}

// An Intel HEX file of about `bytes` bytes (44 bytes per 16-byte record)
// that passes the test model's checks.
QByteArray hexFile(qsizetype bytes)
{
    const int records = int(bytes / 44);
    QByteArray image(records * 16, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + 1);
    for (int i = 0; i < 4; ++i) {
        image[0x10 + i] = char((kMagic >> (8 * i)) & 0xFF);
        image[0x14 + i] = char((kVersion >> (8 * i)) & 0xFF);
    }
    QByteArray file;
    file.reserve(records * 44 + 12);
    for (int r = 0; r < records; ++r) {
        if (r > 0 && r % 4096 == 0) {
            const quint16 upper = quint16(r / 4096);
            QByteArray address(2, '\0');
            address[0] = char(upper >> 8);
            address[1] = char(upper & 0xFF);
            file += hexRecord(4, 0, address);
        }
        file += hexRecord(0, quint16(r * 16), image.mid(r * 16, 16));
    }
    file += ":00000001FF\n";
    return file;
}

// The test models, with the supply's image large enough for the largest
// file: an image past the device's is refused before any transfer.
QString benchModels(const QString &scratch)
{
    const QDir source(QStringLiteral(VEXA_BENCH_FIRMWARE_DATA) + QStringLiteral("/DeviceConfigFiles"));
    const QString target = scratch + QStringLiteral("/DeviceConfigFiles");
    QDir().mkpath(target);
    for (const QString &name : source.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile in(source.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        QJsonObject model = QJsonDocument::fromJson(in.readAll()).object();
        if (name == QLatin1String("FwTestSupply.json")) {
            QJsonObject firmware = model.value(QStringLiteral("Firmware")).toObject();
            firmware.insert(QStringLiteral("WordCount"), QStringLiteral("0x400000"));
            model.insert(QStringLiteral("Firmware"), firmware);
        }
        QFile out(target + QLatin1Char('/') + name);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(model).toJson()) < 0) {
            QTextStream(stderr) << "bench_tftp: cannot write " << out.fileName() << "\n";
            return {};
        }
    }
    return target;
}

struct Figure
{
    double seconds = 0;
    double cpuSeconds = 0;
    bool ok = false;
    int packetLines = 0; // more than the packet count when blocks were sent again
};

Figure runClient(const QString &server, const QStringList &command)
{
    Figure f;
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    client.start(kClient,
                 QStringList{QStringLiteral("-m"), QStringLiteral("octet"), server, QStringLiteral("-c")} + command);
    if (!client.waitForFinished(120000))
        client.kill();
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    f.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    const QByteArray said = client.readAll();
    f.ok = client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0 && !said.contains("rror");
    if (!f.ok)
        QTextStream(stderr) << "tftp client: " << said << "\n";
    return f;
}

// The transfer of the update method: from the write request to the status
// of the last acknowledged block.
Figure runLibrary(const QString &server, const QString &path)
{
    Figure f;
    TFTPFirmwareUpdateInterface method;
    QElapsedTimer clock;
    double cpuStart = 0;
    QObject::connect(
        &method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method, [&](const QString &status) {
            // The line of every block first, by its fixed start: the
            // observer should cost the transfer little.
            if (status.startsWith(kPacketLine)) {
                ++f.packetLines;
            } else if (!clock.isValid() && status.contains(QLatin1String("Sending Write Request Packet"))) {
                cpuStart = processCpuSeconds();
                clock.start();
            } else if (status.contains(QLatin1String("Firmware update completed - 100%"))) {
                f.seconds = double(clock.nsecsElapsed()) / 1e9;
                f.cpuSeconds = processCpuSeconds() - cpuStart;
                f.ok = true;
            } else if (status.startsWith(QLatin1String("Status: Failed"))) {
                QTextStream(stderr) << status << "\n";
            }
        });
    // The thread sleeps between events, as a program's thread would.
    QEventLoop loop;
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete, &loop, &QEventLoop::quit);
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    method.updateFirmware(server, QStringList{kSerial}, QString(), path);
    loop.exec();
    return f;
}

Figure runClientPut(const QString &server, const QString &path)
{
    return runClient(server, {QStringLiteral("put"), path, QStringLiteral("firmware")});
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// What starting and ending the client process costs: the client run with a
// command that sends nothing, its median time and CPU.
Figure clientStart(const QString &server)
{
    QList<double> seconds, cpu;
    for (int i = 0; i < 7; ++i) {
        const Figure f = runClient(server, {QStringLiteral("status")});
        seconds << f.seconds;
        cpu << f.cpuSeconds;
    }
    Figure start;
    start.seconds = median(seconds);
    start.cpuSeconds = median(cpu);
    start.ok = true;
    return start;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString server = qEnvironmentVariable("VEXA_TESTNET_SIM_IP");
    if (qEnvironmentVariable("VEXA_TESTNET") != QLatin1String("1") || server.isEmpty()) {
        QTextStream(stderr) << "bench_tftp: run it inside the test network (bench/run-bench-tftp.sh)\n";
        return 2;
    }
    for (const QString &tool : {kTftpd, kClient}) {
        if (!QFile::exists(tool)) {
            QTextStream(stderr) << "bench_tftp: " << tool << " missing (packages tftpd-hpa, tftp-hpa)\n";
            return 2;
        }
    }

    // The wait for the restart after each transfer: 100 ms.
    TimeScale::setFactor(0.01);
    const QString scratch = qEnvironmentVariable("VEXA_TESTNET_DIR");
    const QString models = benchModels(scratch);
    if (models.isEmpty())
        return 2;
    DeviceDictionary::getInstance()->loadJsonData(models);
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(qEnvironmentVariable("VEXA_TESTNET_LOCAL_IP"));

    const QString root = scratch + QStringLiteral("/tftproot");
    QDir().mkpath(root);
    QFile::setPermissions(root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    QProcess tftpd;
    tftpd.setProcessChannelMode(QProcess::MergedChannels);
    tftpd.start(QStringLiteral("ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("VEXA_TESTNET_SIM_NS"), kTftpd,
                 QStringLiteral("-L"), QStringLiteral("-c"), QStringLiteral("-s"), QStringLiteral("-u"),
                 QStringLiteral("root"), QStringLiteral("-a"), server + QStringLiteral(":69"), root});
    if (!tftpd.waitForStarted(5000)) {
        QTextStream(stderr) << "bench_tftp: in.tftpd did not start\n";
        return 2;
    }
    QThread::msleep(500);

    const int kRuns =
        qEnvironmentVariableIsSet("VEXA_BENCH_RUNS") ? qMax(1, qEnvironmentVariableIntValue("VEXA_BENCH_RUNS")) : 15;
    QList<qsizetype> sizes{256, 4096};
    if (qEnvironmentVariableIsSet("VEXA_BENCH_KIB")) {
        sizes.clear();
        for (const QString &kib : qEnvironmentVariable("VEXA_BENCH_KIB").split(QLatin1Char(','), Qt::SkipEmptyParts))
            sizes << qMax(1, kib.toInt());
    }
    out() << "TFTP benchmark: octet write of an Intel HEX file to in.tftpd at " << server << ", " << kRuns
          << " runs each in turns; medians (ratio: of the runs' pairs), and the best run of each\n";
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14\n")
                 .arg("machine", 7)
                 .arg("file KiB", 8)
                 .arg("client MB/s", 12)
                 .arg("library MB/s", 13)
                 .arg("ratio", 6)
                 .arg("pair ratios", 12)
                 .arg("best client", 12)
                 .arg("best library", 13)
                 .arg("ratio", 6)
                 .arg("client cpu us/blk", 18)
                 .arg("library cpu us/blk", 19)
                 .arg("client start ms", 16)
                 .arg("runs ok", 8)
                 .arg("load average", 16);
    out().flush();

    int status = 0;
    const int loadCount = qEnvironmentVariableIsSet("VEXA_BENCH_LOAD") ? qEnvironmentVariableIntValue("VEXA_BENCH_LOAD")
                                                                       : QThread::idealThreadCount();
    const QString machine = qEnvironmentVariable("VEXA_BENCH_MACHINE"); // quiet, loaded or both (empty)
    for (const bool loaded : {false, true}) {
        if (!machine.isEmpty() && machine != (loaded ? QLatin1String("loaded") : QLatin1String("quiet")))
            continue;
        std::unique_ptr<BenchLoad> load(loaded ? new BenchLoad(loadCount) : nullptr);
        for (const qsizetype kib : std::as_const(sizes)) {
            const QByteArray file = hexFile(kib * 1024);
            const QString path = scratch + QStringLiteral("/bench-%1.hex").arg(kib);
            QFile write(path);
            if (!write.open(QIODevice::WriteOnly) || write.write(file) != file.size())
                return 2;
            write.close();
            const double blocks = double(file.size() / 512 + 1);
            // The client's own start and end are taken off its times, so that
            // both sides count the transfer alone.
            const Figure start = clientStart(server);
            QList<double> clientRate, libraryRate, clientCpu, libraryCpu, pairRatio;
            for (int run = 0; run < kRuns; ++run) {
                // In turns, each side first in every other pair, so that a
                // change of the machine's state touches both alike.
                Figure c, l;
                for (const bool clientTurn : {run % 2 == 0, run % 2 != 0}) {
                    QFile::remove(root + QStringLiteral("/firmware"));
                    if (clientTurn)
                        c = runClientPut(server, path);
                    else
                        l = runLibrary(server, path);
                }
                c.seconds = qMax(c.seconds - start.seconds, 1e-6);
                c.cpuSeconds = qMax(c.cpuSeconds - start.cpuSeconds, 0.0);
                if (qEnvironmentVariableIsSet("VEXA_BENCH_VERBOSE"))
                    QTextStream(stderr) << kib << " KiB run " << run << ": client " << c.seconds << " s, library "
                                        << l.seconds << " s, " << l.packetLines << " packet lines\n";
                if (!c.ok || !l.ok)
                    status = 1;
                if (c.ok) {
                    clientRate << double(file.size()) / c.seconds / 1e6;
                    clientCpu << 1e6 * c.cpuSeconds / blocks;
                }
                if (l.ok) {
                    libraryRate << double(file.size()) / l.seconds / 1e6;
                    libraryCpu << 1e6 * l.cpuSeconds / blocks;
                }
                if (c.ok && l.ok)
                    pairRatio << c.seconds / l.seconds;
            }
            const double c = median(clientRate);
            const double l = median(libraryRate);
            const double bestC = clientRate.isEmpty() ? 0 : *std::max_element(clientRate.cbegin(), clientRate.cend());
            const double bestL =
                libraryRate.isEmpty() ? 0 : *std::max_element(libraryRate.cbegin(), libraryRate.cend());
            std::sort(pairRatio.begin(), pairRatio.end());
            const QString pairs = pairRatio.isEmpty()
                ? QStringLiteral("-")
                : QStringLiteral("%1-%2").arg(pairRatio.first(), 0, 'f', 2).arg(pairRatio.last(), 0, 'f', 2);
            out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14\n")
                         .arg(loaded ? QStringLiteral("loaded") : QStringLiteral("quiet"), 7)
                         .arg(kib, 8)
                         .arg(c, 12, 'f', 2)
                         .arg(l, 13, 'f', 2)
                         .arg(median(pairRatio), 6, 'f', 2)
                         .arg(pairs, 12)
                         .arg(bestC, 12, 'f', 2)
                         .arg(bestL, 13, 'f', 2)
                         .arg(bestC > 0 ? bestL / bestC : 0, 6, 'f', 2)
                         .arg(median(clientCpu), 18, 'f', 1)
                         .arg(median(libraryCpu), 19, 'f', 1)
                         .arg(1e3 * start.seconds, 16, 'f', 2)
                         .arg(QStringLiteral("%1/%2").arg(qMin(clientRate.size(), libraryRate.size())).arg(kRuns), 8)
                         .arg(BenchLoad::average(), 16);
            out().flush();
        }
    }

    tftpd.terminate();
    if (!tftpd.waitForFinished(3000))
        tftpd.kill();
    return status;
}
