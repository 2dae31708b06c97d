// The CSV device list (whole and selected) and the lighting profile as
// written files, read back by Python's csv module.
#include "CsvHandler.h"
#include "CsvTestKit.h"
#include "dictionary/ZQUtilities.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace CsvTestKit;

namespace {
const QStringList CSV_HEADER{"HXU_IP", " New_HXU_IP", " Name", " Serial_Number", " Dmx_Address"};
const QStringList PROFILE_HEADER{"# hxuIp", " FixtureID", " FixtureSN", " DMXStartAddr", " PortIdx", " NodeCount"};

using Operation = std::function<bool(CsvHandler &, const QString &)>;

Operation operation(const QString &name)
{
    if (name == QLatin1String("export"))
        return [](CsvHandler &h, const QString &p) { return h.createCsvExport(p); };
    if (name == QLatin1String("selected"))
        return [](CsvHandler &h, const QString &p) { return h.createSelectedCsvExport(p, {}, {}, {}); };
    return [](CsvHandler &h, const QString &p) { return h.createLightingProfile(p); };
}

void makeNodalic(DataSupply *supply, int ports)
{
    supply->setPortCount(quint8(ports));
    for (int i = 0; i < ports; ++i) {
        supply->setPortNumber(i, quint8(i + 1));
        supply->setPortType(i, 3);
    }
}

Light *addNode(MapModel &model, DataSupply *supply, Light *head, quint64 uid, int port)
{
    auto *node = new Light(nullptr);
    node->setUID(uid);
    node->setSerialNumber(head->serialNumber());
    node->setName(head->name() + QStringLiteral(" node"));
    node->setDataSupplyUID(supply->uid());
    node->setPortNumber(quint8(port));
    node->setAdditionalDataValue(QStringLiteral("node_id"), QStringLiteral("{1}"));
    model.addLight(node);
    supply->addLight(uid);
    return node;
}
} // namespace

class tst_CsvExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fullExport();
    void fixtureAddress_data();
    void fixtureAddress();
    void serialForms_data();
    void serialForms();
    void selectedExport_data();
    void selectedExport();
    void emptyModel_data();
    void emptyModel();
    void replacesExistingFile_data();
    void replacesExistingFile();
    void unopenable_data();
    void unopenable();
    void lightingProfile();
    void writeFailureKeepsEarlierFile_data();
    void writeFailureKeepsEarlierFile();
    void fullDiskSmallList_data();
    void fullDiskSmallList();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_CsvExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_CsvExport::fullExport()
{
    MapModel model;
    DataSupply *a = addSupply(model, 0x5001, "10.0.0.5", 0x00150001, "Supply  A");
    Light *bed = addLight(model, a, 0x00120001, "Bed", 0);
    addNode(model, a, bed, 0x9001, 0);
    addLight(model, a, 0x00120002, "Nodalic Node 3", 5);
    a->addLight(0xDEAD); // no light in the model
    DataSupply *b = addSupply(model, 0x5002, "10.0.0.6", 0x5A5101000001ULL, "=SUM(A1)");
    makeNodalic(b, 2);
    addLight(model, b, 0x00120003, "Hidden", 0);
    addSupply(model, 0x5003, QString(), 0x00150003, "Say \"hi\"");

    CsvHandler handler(&model);
    QSignalSpy started(&handler, &CsvHandler::progressStarted);
    QSignalSpy updated(&handler, &CsvHandler::progressUpdated);
    QVERIFY(handler.createCsvExport(path("all.csv")));
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first(), (QVariantList{0, 3, QStringLiteral("Exporting to CSV file...")}));
    QList<int> steps;
    for (const auto &s : updated)
        steps << s.first().toInt();
    QCOMPARE(steps, (QList<int>{1, 2, 3, 3}));

    const PeerRead file = peerRead(path("all.csv"));
    QVERIFY(file.ok);
    QVERIFY(!file.bom);
    QVERIFY(file.lfOnly);
    QVERIFY(file.endsLf);
    QCOMPARE(file.rows.first(), CSV_HEADER);
    const QList<QStringList> rows = file.rows.mid(1);
    QCOMPARE(rows.size(), 4);
    // Names as stored: blanks, a leading "=" and a quote kept.
    const QStringList supplyA{"10.0.0.5", "", "Supply  A", "00150001", ""};
    const QStringList fixture{"10.0.0.5", "", "Bed", "00120001", "1"};
    QVERIFY(rows.contains(supplyA));
    QVERIFY(rows.contains(fixture));
    QCOMPARE(rows.indexOf(fixture), rows.indexOf(supplyA) + 1);
    QVERIFY(rows.contains(QStringList({"10.0.0.6", "", "=SUM(A1)", "5A51:01000001", ""})));
    QVERIFY(rows.contains(QStringList({"0.0.0.0", "", "Say \"hi\"", "00150003", ""})));
    // The byte form of the two kinds of row.
    const QByteArray bytes = readAll(path("all.csv"));
    QVERIFY(bytes.startsWith("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address\n"));
    QVERIFY(bytes.contains("\n10.0.0.5,,Supply  A,00150001,\n10.0.0.5,,Bed,00120001,1\n"));
}

void tst_CsvExport::fixtureAddress_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("dmxAddress");
    QTest::addColumn<QString>("profileStart");
    QTest::addColumn<QString>("profilePort");
    QTest::newRow("channel 0, port index 0") << 0 << 0 << "1"
                                             << "1"
                                             << "1";
    QTest::newRow("channel 511, port index 3") << 511 << 3 << "512"
                                               << "512"
                                               << "4";
    // No address held: an empty cell, not one it does not hold.
    QTest::newRow("channel -1") << -1 << 0 << ""
                                << "0"
                                << "1";
    QTest::newRow("channel -20") << -20 << 1 << ""
                                 << "-19"
                                 << "2";
}

void tst_CsvExport::fixtureAddress()
{
    QFETCH(int, channel);
    QFETCH(int, port);
    QFETCH(QString, dmxAddress);
    QFETCH(QString, profileStart);
    QFETCH(QString, profilePort);
    MapModel model;
    DataSupply *a = addSupply(model, 0x5001, "10.0.0.5", 0x00150001, "A");
    Light *light = addLight(model, a, 0x00120001, "Cove", 0, port);
    light->setChannel(channel);
    QCOMPARE(light->channel(), channel);
    CsvHandler handler(&model);
    QVERIFY(handler.createCsvExport(path("e.csv")));
    QVERIFY(handler.createLightingProfile(path("p.csv")));
    const PeerRead csv = peerRead(path("e.csv"));
    QCOMPARE(csv.rows.size(), 3);
    QCOMPARE(csv.rows.at(2), QStringList({"10.0.0.5", "", "Cove", "00120001", dmxAddress}));
    const PeerRead profile = peerRead(path("p.csv"));
    QCOMPARE(profile.rows, QList<QStringList>({PROFILE_HEADER, {"10.0.0.5", "Cove", "120001", profileStart, profilePort, ""}}));
}

void tst_CsvExport::serialForms_data()
{
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QString>("csvForm");
    QTest::addColumn<QString>("profileForm");
    QTest::newRow("2A3B4C") << quint64(0x2A3B4C) << "002A3B4C"
                            << "2A3B4C";
    QTest::newRow("below 2^32") << quint64(0xFFFFFFFF) << "FFFFFFFF"
                                << "FFFFFFFF";
    QTest::newRow("2^32") << quint64(0x100000000ULL) << "0001:00000000"
                          << "000100000000";
    QTest::newRow("twelve digits") << quint64(0x5A5104000001ULL) << "5A51:04000001"
                                   << "5A5104000001";
}

void tst_CsvExport::serialForms()
{
    QFETCH(quint64, serial);
    QFETCH(QString, csvForm);
    QFETCH(QString, profileForm);
    MapModel model;
    DataSupply *a = addSupply(model, 0x5001, "10.0.0.5", serial, "A");
    addLight(model, a, serial, "Cove", 0);
    CsvHandler handler(&model);
    QVERIFY(handler.createCsvExport(path("e.csv")));
    QVERIFY(handler.createLightingProfile(path("p.csv")));
    const PeerRead csv = peerRead(path("e.csv"));
    QCOMPARE(csv.rows.at(1).at(3), csvForm);
    QCOMPARE(csv.rows.at(2).at(3), csvForm);
    QCOMPARE(ZQUtilities::serialNumberToInt(csvForm), serial);
    QCOMPARE(peerRead(path("p.csv")).rows.at(1).at(2), profileForm);
}

void tst_CsvExport::selectedExport_data()
{
    QTest::addColumn<QList<quint64>>("lights");
    QTest::addColumn<QList<QPair<quint64, int>>>("supplies");
    QTest::addColumn<QList<QStringList>>("rows");
    using Supplies = QList<QPair<quint64, int>>;
    const QStringList supply{"10.0.0.5", "", "A", "00150001", ""};
    const QStringList bed{"10.0.0.5", "", "Bed", "00120001", "1"};
    const QStringList node{"10.0.0.5", "", "Nodalic Node 3", "00120002", "6"};
    QTest::newRow("fixture alone") << QList<quint64>{0x00120001} << Supplies{} << QList<QStringList>{bed};
    QTest::newRow("port alone") << QList<quint64>{} << Supplies{{0x5001, 0}} << QList<QStringList>{};
    QTest::newRow("whole supply") << QList<quint64>{} << Supplies{{0x5001, -1}}
                                  << QList<QStringList>{supply, bed, node};
    QTest::newRow("named fixture selected") << QList<quint64>{0x00120002} << Supplies{} << QList<QStringList>{node};
    QTest::newRow("fixture of a nodalic supply") << QList<quint64>{0x00120003} << Supplies{} << QList<QStringList>{};
    QTest::newRow("nodalic supply whole")
        << QList<quint64>{0x00120003} << Supplies{{0x5002, -1}}
        << QList<QStringList>{{"10.0.0.6", "", "B", "00150002", ""}};
}

void tst_CsvExport::selectedExport()
{
    QFETCH(QList<quint64>, lights);
    using Supplies = QList<QPair<quint64, int>>;
    QFETCH(Supplies, supplies);
    QFETCH(QList<QStringList>, rows);
    MapModel model;
    DataSupply *a = addSupply(model, 0x5001, "10.0.0.5", 0x00150001, "A");
    Light *bed = addLight(model, a, 0x00120001, "Bed", 0);
    addNode(model, a, bed, 0x9001, 0);
    addLight(model, a, 0x00120002, "Nodalic Node 3", 5);
    DataSupply *b = addSupply(model, 0x5002, "10.0.0.6", 0x00150002, "B");
    makeNodalic(b, 1);
    addLight(model, b, 0x00120003, "Chain", 0);

    CsvHandler handler(&model);
    QSignalSpy started(&handler, &CsvHandler::progressStarted);
    QSignalSpy updated(&handler, &CsvHandler::progressUpdated);
    QVERIFY(handler.createSelectedCsvExport(path("s.csv"), lights, supplies, {QStringLiteral("10.0.0.5")}));
    QCOMPARE(started.first(), (QVariantList{0, 2, QStringLiteral("Exporting Selected to CSV file...")}));
    QCOMPARE(updated.size(), 3);
    QCOMPARE(updated.last().first().toInt(), 2);
    const PeerRead file = peerRead(path("s.csv"));
    QCOMPARE(file.rows.first(), CSV_HEADER);
    QCOMPARE(file.rows.mid(1), rows);
}

void tst_CsvExport::emptyModel_data()
{
    QTest::addColumn<QString>("operationName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("export") << "export"
                            << "Exporting to CSV file..."
                            << QByteArray("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address\n");
    QTest::newRow("selected") << "selected"
                              << "Exporting Selected to CSV file..."
                              << QByteArray("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address\n");
    QTest::newRow("profile") << "profile"
                             << "Creating profile..."
                             << QByteArray("# hxuIp, FixtureID, FixtureSN, DMXStartAddr, PortIdx, NodeCount\n");
}

void tst_CsvExport::emptyModel()
{
    QFETCH(QString, operationName);
    QFETCH(QString, title);
    QFETCH(QByteArray, content);
    MapModel model;
    CsvHandler handler(&model);
    QSignalSpy started(&handler, &CsvHandler::progressStarted);
    QSignalSpy updated(&handler, &CsvHandler::progressUpdated);
    QVERIFY(operation(operationName)(handler, path("x.csv")));
    QCOMPARE(readAll(path("x.csv")), content);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first(), (QVariantList{0, 0, title}));
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated.first().first().toInt(), 0);
}

void tst_CsvExport::replacesExistingFile_data()
{
    emptyModel_data();
}

void tst_CsvExport::replacesExistingFile()
{
    QFETCH(QString, operationName);
    QFETCH(QByteArray, content);
    QVERIFY(writeAll(path("x.csv"), QByteArray(4000, 'z')));
    MapModel model;
    CsvHandler handler(&model);
    QVERIFY(operation(operationName)(handler, path("x.csv")));
    QCOMPARE(readAll(path("x.csv")), content);
}

void tst_CsvExport::unopenable_data()
{
    QTest::addColumn<QString>("operationName");
    QTest::addColumn<QString>("target"); // relative to the scratch folder
    for (const char *op : {"export", "selected", "profile"}) {
        QTest::addRow("%s, missing folder", op) << op << "missing/x.csv";
        QTest::addRow("%s, a folder of that name", op) << op << "folder";
    }
}

void tst_CsvExport::unopenable()
{
    QFETCH(QString, operationName);
    QFETCH(QString, target);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    MapModel model;
    addSupply(model, 0x5001, "10.0.0.5", 0x00150001, "A");
    CsvHandler handler(&model);
    QSignalSpy started(&handler, &CsvHandler::progressStarted);
    QSignalSpy updated(&handler, &CsvHandler::progressUpdated);
    QVERIFY(!operation(operationName)(handler, path(target)));
    QCOMPARE(started.size() + updated.size(), 0);
    QVERIFY(QFileInfo(path("folder")).isDir());
}

void tst_CsvExport::lightingProfile()
{
    MapModel model;
    // A node-chain supply: ports 1 to 3, lights on ports 1 and 3.
    DataSupply *chain = addSupply(model, 0x5001, "10.0.0.5", 0x00150001, "Chain, west");
    makeNodalic(chain, 3);
    Light *head = addLight(model, chain, 0x00120001, "Head", 0, 0);
    addNode(model, chain, head, 0x9001, 0);
    addLight(model, chain, 0x00120002, "Tail", 0, 2);
    DataSupply *started7 = addSupply(model, 0x5003, "10.0.0.7", 0x00150003, "Seven");
    makeNodalic(started7, 1);
    started7->setProperty(QStringLiteral("DMX Address"), QStringLiteral("7"));
    addLight(model, started7, 0x00120005, "Lone", 0, 0);
    // Any other supply: one row per primary fixture.
    DataSupply *plain = addSupply(model, 0x5002, "10.0.0.6", 0x5A5101000001ULL, "Plain");
    Light *cove = addLight(model, plain, 0x2A3B4C, "Cove", 0, 0);
    addNode(model, plain, cove, 0x9002, 0);
    addLight(model, plain, 0x5A5104000001ULL, "Wash", 9, 1);
    addSupply(model, 0x5004, "10.0.0.8", 0x00150004, "Empty");

    CsvHandler handler(&model);
    QSignalSpy started(&handler, &CsvHandler::progressStarted);
    QSignalSpy updated(&handler, &CsvHandler::progressUpdated);
    QVERIFY(handler.createLightingProfile(path("p.csv")));
    QCOMPARE(started.first(), (QVariantList{0, 4, QStringLiteral("Creating profile...")}));
    QCOMPARE(updated.size(), 5);

    const PeerRead file = peerRead(path("p.csv"));
    QVERIFY(!file.bom && file.lfOnly && file.endsLf);
    QCOMPARE(file.rows.first(), PROFILE_HEADER);
    QList<QStringList> rows = file.rows.mid(1);
    std::sort(rows.begin(), rows.end());
    // The comma in the chain's name splits it into two fields, as written.
    const QList<QStringList> expected{
        {"10.0.0.5", "Chain", " west", "150001", "2", "1", "2"},
        {"10.0.0.5", "Chain", " west", "150001", "2", "3", "1"},
        {"10.0.0.6", "Cove", "2A3B4C", "1", "1", ""},
        {"10.0.0.6", "Wash", "5A5104000001", "10", "2", ""},
        {"10.0.0.7", "Seven", "150003", "8", "1", "1"},
    };
    QCOMPARE(rows, expected);
    const QByteArray bytes = readAll(path("p.csv"));
    QVERIFY(bytes.contains("\n10.0.0.6,Cove,2A3B4C,1,1,\n"));
    QVERIFY(bytes.contains("\n10.0.0.5,Chain, west,150001,2,1,2\n"));
}

void tst_CsvExport::writeFailureKeepsEarlierFile_data()
{
    QTest::addColumn<QString>("operationName");
    QTest::newRow("export") << "export";
    QTest::newRow("selected") << "selected";
    QTest::newRow("profile") << "profile";
}

void tst_CsvExport::writeFailureKeepsEarlierFile()
{
    QFETCH(QString, operationName);
    // A full disk: a 64 KiB tmpfs holding an earlier file.
    const QString mountPoint = path("tiny");
    QVERIFY(QDir().mkpath(mountPoint));
    QProcess mount;
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
                 QStringLiteral("tmpfs"), mountPoint});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("cannot mount a tmpfs here");
    const auto unmount = qScopeGuard([&]() { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });

    const QString target = QDir(mountPoint).filePath(QStringLiteral("list.csv"));
    const QByteArray earlier("earlier content\n");
    QVERIFY(writeAll(target, earlier));

    MapModel model;
    const QString longName = QString(120, QLatin1Char('n'));
    for (int i = 0; i < 1500; ++i) {
        DataSupply *supply = addSupply(model, 0x10000 + quint64(i), QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1),
                                       0x00150000 + quint64(i), longName);
        addLight(model, supply, 0x00120000 + quint64(i), longName, 0);
    }
    CsvHandler handler(&model);
    QList<QPair<quint64, int>> all;
    for (DataSupply *supply : model.getDataSupplys())
        all.append({supply->uid(), -1});
    bool result = true;
    if (operationName == QLatin1String("selected"))
        result = handler.createSelectedCsvExport(target, {}, all, {});
    else
        result = operation(operationName)(handler, target);
    QVERIFY(!result);
    QCOMPARE(readAll(target), earlier);
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files), QStringList{QStringLiteral("list.csv")});
}

void tst_CsvExport::fullDiskSmallList_data()
{
    writeFailureKeepsEarlierFile_data();
}

void tst_CsvExport::fullDiskSmallList()
{
    QFETCH(QString, operationName);
    // A list small enough to stay in the file's buffer until the commit, on
    // a disk already filled to the brim.
    const QString mountPoint = path("brim");
    QVERIFY(QDir().mkpath(mountPoint));
    const int mounted = QProcess::execute(QStringLiteral("mount"),
                                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                           QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mountPoint});
    if (mounted != 0)
        QSKIP("cannot mount a tmpfs here");
    const auto unmount = qScopeGuard([&]() { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });
    const QString target = QDir(mountPoint).filePath(QStringLiteral("list.csv"));
    const QByteArray earlier("earlier content\n");
    QVERIFY(writeAll(target, earlier));
    {
        QFile filler(QDir(mountPoint).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write(block.left(1)) == 1) {
        }
    }

    MapModel model;
    DataSupply *supply = addSupply(model, 0x5001, "10.0.0.5", 0x00150001, "Hall");
    addLight(model, supply, 0x00120001, "Bed", 0);
    CsvHandler handler(&model);
    bool result = true;
    if (operationName == QLatin1String("selected"))
        result = handler.createSelectedCsvExport(target, {}, {{supply->uid(), -1}}, {});
    else
        result = operation(operationName)(handler, target);
    QVERIFY(!result);
    QVERIFY(!handler.lastError().isEmpty());
    QCOMPARE(readAll(target), earlier);
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files),
             (QStringList{QStringLiteral("filler"), QStringLiteral("list.csv")}));
}

QTEST_MAIN(tst_CsvExport)
#include "tst_csvexport.moc"
