// The CSV import against a scripted device writer and a recording sleeper:
// the three passes in order with their pauses, the staged rows, the error
// list, and the inputs that are refused.
#include "AddressingTestKit.h"
#include "CsvHandler.h"
#include "CsvTestKit.h"
#include "CsvValidator.h"
#include "DeviceReply.h"

#include "dictionary/TimeScale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace CsvTestKit;

namespace {
const QString HEADER = QStringLiteral("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address");
}

class tst_CsvImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void passOrder();
    void errorList();
    void answerNoChangesNothing();
    void answerYesMergesStagedRows();
    void unreadable_data();
    void unreadable();
    void refusedHeader();
    void headerOnly();
    void failuresCounted();
    void commaInNameRoundTrip();
    void twoRows_data();
    void twoRows();
    void pythonWrittenFile();
    void supplyRowsOnlyRenameAndReaddress_data();
    void supplyRowsOnlyRenameAndReaddress();
    void missingSupplyNeverAttached();
    void namesAsWritten_data();
    void namesAsWritten();
    void pausesKeepEventsRunning();
    void droppedWritesNotShownAsDone_data();
    void droppedWritesNotShownAsDone();
    void newFixtureShowsWhatItHolds_data();
    void newFixtureShowsWhatItHolds();
    void reportedNewFixtureKept_data();
    void reportedNewFixtureKept();
    void rowWithoutAddress_data();
    void rowWithoutAddress();
    void devicesDeletedWhileWaiting_data();
    void devicesDeletedWhileWaiting();
    void readBackAtTheSupplysCurrentAddress();

private:
    QString write(const QStringList &lines);
    bool import(const QString &path);
    QStringList boxTitles() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MapModel> m_model;
    DataSupply *m_supply = nullptr;
    Light *m_bed = nullptr;
    Light *m_desk = nullptr;
    std::unique_ptr<CsvHandler> m_handler;
    ScriptedWriter m_writer;
    QList<int> m_pauses;
    std::unique_ptr<AddressingTestKit::MessageLog> m_boxes;
};

void tst_CsvImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_model = std::make_unique<MapModel>();
    m_supply = addSupply(*m_model, 0x5001, "10.0.0.5", 0x00150001, "Supply A");
    m_bed = addLight(*m_model, m_supply, 0x00120001, "Bed", 0);
    m_desk = addLight(*m_model, m_supply, 0x00120002, "Desk", 5);
    m_handler = std::make_unique<CsvHandler>(m_model.get());
    m_writer = ScriptedWriter();
    m_handler->setWriter(&m_writer);
    m_pauses.clear();
    m_handler->setSleeper([this](int ms) { m_pauses << ms; });
    m_boxes = std::make_unique<AddressingTestKit::MessageLog>();
    m_boxes->answer = QMessageBox::Yes;
}

void tst_CsvImport::cleanup()
{
    m_boxes.reset();
    m_handler.reset();
    m_model.reset();
}

QString tst_CsvImport::write(const QStringList &lines)
{
    const QString path = m_dir->filePath(QStringLiteral("in.csv"));
    writeAll(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return path;
}

bool tst_CsvImport::import(const QString &path)
{
    return m_handler->importFromCsv(path);
}

QStringList tst_CsvImport::boxTitles() const
{
    QStringList titles;
    for (const auto &box : m_boxes->boxes)
        titles << box.title;
    return titles;
}

void tst_CsvImport::passOrder()
{
    QSignalSpy started(m_handler.get(), &CsvHandler::progressStarted);
    QSignalSpy updated(m_handler.get(), &CsvHandler::progressUpdated);
    // The supply row comes first in the file; its requests still go last.
    const QString path = write({HEADER, "10.0.0.5,10.0.0.40,Supply B,00150001,", "10.0.0.5,,Bed,00120001,21",
                                "10.0.0.5,,Desk,00120002,6", "10.0.0.5,,Desk,00120002,31"});
    QVERIFY(import(path));
    const QString bed = m_bed->getSerialNumberString();
    const QString desk = m_desk->getSerialNumberString();
    QStringList writes = m_writer.calls.mid(0, 2);
    std::sort(writes.begin(), writes.end());
    QCOMPARE(writes, (QStringList{QStringLiteral("write 10.0.0.5 %1 DMX Address=21").arg(bed),
                                  QStringLiteral("write 10.0.0.5 %1 DMX Address=31").arg(desk)}));
    QCOMPARE(m_writer.calls.mid(2),
             (QStringList{"setName 10.0.0.5 Supply B", "setIpAddress 10.0.0.5 10.0.0.40"}));
    QCOMPARE(m_pauses, (QList<int>{1000, 1000, 700, 1000, 200}));
    QCOMPARE(m_bed->getProperty("DMX Address"), QStringLiteral("21"));
    QCOMPARE(m_desk->getProperty("DMX Address"), QStringLiteral("31"));
    QCOMPARE(m_supply->name(), QStringLiteral("Supply B"));
    // No reply gave the new address: requests still go to the one the device gave.
    QCOMPARE(m_supply->getIPAddress(), QStringLiteral("10.0.0.5"));
    QCOMPARE(m_boxes->boxes.last().detailedText,
             QStringLiteral("Supply Supply B: its address was set to \"10.0.0.40\" but is not confirmed; kept as "
                            "its device last reported it (\"10.0.0.5\") until a discovery finds it at another."));
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first(), (QVariantList{0, 3, QStringLiteral("Importing CSV file...")}));
    QCOMPARE(updated.size(), 3);
    QCOMPARE(updated.at(0).first().toInt(), 1);
    QCOMPARE(updated.at(2).first().toInt(), 3);
    QCOMPARE(boxTitles(), QStringList{"Import Complete"});
    QCOMPARE(m_boxes->boxes.last().text,
             QStringLiteral("Import Process Complete\nSent, not confirmed by the devices: 1 name, 1 address."));
    // Both start addresses were read back from the supply before the name went out.
    QCOMPARE(m_writer.readBacks.size(), 1);
    QCOMPARE(m_writer.readBacks.first().first, QStringLiteral("10.0.0.5"));
    QCOMPARE(m_writer.readBacks.first().second, (QHash<QString, QString>{{bed, "21"}, {desk, "31"}}));
}

void tst_CsvImport::errorList()
{
    m_boxes->answer = QMessageBox::No;
    const QString path = write({HEADER, "10.0.0.5,,Bed,00120001,21", "10.0.0.5,,Bed,,7", "10.0.0.5,,Bed,00120001,9",
                                "", "10.0.0.5,,Bed,00120001,20", "10.0.0.77,,n,00150001,"});
    QVERIFY(!import(path));
    QCOMPARE(m_boxes->boxes.size(), 1);
    const DialogSeam::MessageBox &box = m_boxes->boxes.first();
    QCOMPARE(box.title, QStringLiteral("Import Errors"));
    QCOMPARE(box.text, QStringLiteral("Some rows contain invalid values or are for devices not present in the device "
                                      "tree.  Proceed to import valid rows?"));
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(box.detailedText.startsWith(QStringLiteral("Following errors occured : \n\nRow : 3 -  ")));
    // Constraint messages come before property messages.
    QCOMPARE(box.detailedText, QStringLiteral("Following errors occured : \n"
                                              "\nRow : 3 -  Missing Serial Number, Invalid Property - dmx address"
                                              "\nRow : 7 -  Nonexistent IP Address - 10.0.0.77"));
    QCOMPARE(m_handler->invalidEntries().keys().size(), 2);
}

void tst_CsvImport::answerNoChangesNothing()
{
    m_boxes->answer = QMessageBox::No;
    QSignalSpy newLights(m_model.get(), &MapModel::newLight);
    const QString path = write({HEADER, "10.0.0.5,,Bed renamed,00120001,21", "10.0.0.5,,New one,00120003,40",
                                "10.0.0.5,,Supply Z,00150001,", "bad,,x,00120001,1"});
    QVERIFY(!import(path));
    QCOMPARE(m_writer.calls, QStringList{});
    QCOMPARE(m_pauses, QList<int>{});
    QCOMPARE(newLights.size(), 0);
    QVERIFY(!m_model->getLight(0x00120003));
    QCOMPARE(m_supply->getLights(), (QList<quint64>{0x00120001, 0x00120002}));
    QCOMPARE(m_bed->name(), QStringLiteral("Bed"));
    QCOMPARE(m_bed->getProperty("DMX Address"), QStringLiteral("1"));
    QCOMPARE(m_supply->name(), QStringLiteral("Supply A"));
    QCOMPARE(boxTitles(), QStringList{"Import Errors"});
}

void tst_CsvImport::answerYesMergesStagedRows()
{
    const QString path = write({HEADER, "10.0.0.5,,Bed renamed,00120001,", "10.0.0.5,,New one,00120003,40",
                                "bad,,x,00120001,1"});
    QVERIFY(import(path));
    QCOMPARE(m_bed->name(), QStringLiteral("Bed renamed"));
    Light *added = m_model->getLight(0x00120003);
    QVERIFY(added);
    QCOMPARE(added->name(), QStringLiteral("New one"));
    QCOMPARE(added->DataSupplyUID(), m_supply->uid());
    QVERIFY(m_supply->getLights().contains(0x00120003));
    QCOMPARE(m_writer.calls,
             QStringList{QStringLiteral("write 10.0.0.5 %1 DMX Address=40").arg(added->getSerialNumberString())});
    QCOMPARE(m_pauses, (QList<int>{1000, 1000}));
    QCOMPARE(boxTitles(), (QStringList{"Import Errors", "Import Complete"}));
}

void tst_CsvImport::unreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file name") << "name";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("larger than the bound") << "large";
}

void tst_CsvImport::unreadable()
{
    QFETCH(QString, kind);
    QString path;
    if (kind == QLatin1String("missing")) {
        path = m_dir->filePath(QStringLiteral("none.csv"));
    } else if (kind == QLatin1String("folder")) {
        path = m_dir->filePath(QStringLiteral("folder.csv"));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.csv")));
    } else if (kind == QLatin1String("empty")) {
        path = m_dir->filePath(QStringLiteral("empty.csv"));
        QVERIFY(writeAll(path, QByteArray()));
    } else if (kind == QLatin1String("zero")) {
        path = m_dir->filePath(QStringLiteral("zero.csv"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("pipe")) {
        path = m_dir->filePath(QStringLiteral("pipe.csv"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("large")) {
        // A valid header and then more than any installation's list (sparse).
        path = m_dir->filePath(QStringLiteral("large.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write((HEADER + QStringLiteral("\n")).toUtf8()) > 0);
        QVERIFY(file.resize(17 * 1024 * 1024));
    }
    QSignalSpy started(m_handler.get(), &CsvHandler::progressStarted);
    QVERIFY(!import(path));
    QCOMPARE(boxTitles(), QStringList{"Import Errors"});
    // The box names the reason.
    const QString text = m_boxes->boxes.first().text;
    const QHash<QString, QString> reasons{{"missing", "it does not exist"},
                                          {"folder", "it is a folder"},
                                          {"empty", "is empty"},
                                          {"zero", "it is not a regular file"},
                                          {"pipe", "it is not a regular file"},
                                          {"large", "it is larger than 16 MB"}};
    if (reasons.contains(kind))
        QVERIFY2(text.contains(reasons.value(kind)), qPrintable(text));
    QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(m_writer.calls, QStringList{});
    QCOMPARE(m_pauses, QList<int>{});
    QCOMPARE(started.size(), 0);
}

void tst_CsvImport::refusedHeader()
{
    QSignalSpy newLights(m_model.get(), &MapModel::newLight);
    QVERIFY(!import(write({"HXU_IP,Colour", "10.0.0.5,red"})));
    QCOMPARE(m_boxes->texts(), QStringList{"Invalid format or invalid headers"});
    QCOMPARE(boxTitles(), QStringList{"Import Errors"});
    QCOMPARE(m_writer.calls, QStringList{});
    QCOMPARE(m_pauses, QList<int>{});
    QCOMPARE(newLights.size(), 0);
}

void tst_CsvImport::headerOnly()
{
    QSignalSpy updated(m_handler.get(), &CsvHandler::progressUpdated);
    QVERIFY(import(write({HEADER})));
    QCOMPARE(m_writer.calls, QStringList{});
    QCOMPARE(m_pauses, QList<int>{1000});
    QCOMPARE(updated.size(), 3);
    QCOMPARE(m_boxes->texts(), QStringList{"Import Process Complete"});
}

void tst_CsvImport::failuresCounted()
{
    m_writer.writeResult = false;
    m_writer.nameResult = 0;
    m_writer.ipResult = 0;
    QVERIFY(import(write({HEADER, "10.0.0.5,10.0.0.40,Supply B,00150001,", "10.0.0.5,,Bed,00120001,21",
                          "10.0.0.5,,Desk,00120002,30"})));
    QCOMPARE(m_writer.calls.size(), 4);
    // Failed requests add no pause and change nothing.
    QCOMPARE(m_pauses, QList<int>{1000});
    QCOMPARE(m_bed->getProperty("DMX Address"), QStringLiteral("1"));
    QCOMPARE(m_supply->name(), QStringLiteral("Supply A"));
    QCOMPARE(m_supply->getIPAddress(), QStringLiteral("10.0.0.5"));
    QCOMPARE(m_boxes->texts(),
             QStringList{"Import Process Complete\nFailed requests: 2 fixture, 1 name, 1 address."});
    QCOMPARE(m_handler->lastFailures().fixtureRequests, 2);
}

void tst_CsvImport::commaInNameRoundTrip()
{
    m_bed->setName(QStringLiteral("Bed, A"));
    m_desk->setName(QStringLiteral("Desk"));
    const QString path = m_dir->filePath(QStringLiteral("round.csv"));
    QVERIFY(m_handler->createCsvExport(path));
    QVERIFY(import(path));
    QCOMPARE(boxTitles(), (QStringList{"Import Errors", "Import Complete"}));
    QVERIFY(m_boxes->boxes.first().detailedText.contains(QStringLiteral(" -  Invalid Name")));
    QCOMPARE(m_handler->invalidEntries().size(), 1);
    QCOMPARE(m_bed->name(), QStringLiteral("Bed, A"));
    QCOMPARE(m_desk->name(), QStringLiteral("Desk"));
    QCOMPARE(m_supply->name(), QStringLiteral("Supply A"));
    QCOMPARE(m_writer.calls, QStringList{});
}

void tst_CsvImport::twoRows_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("values"); // written, in order
    QTest::addColumn<QString>("name");
    QTest::newRow("fixture in the model, then its old value")
        << QStringList{"10.0.0.5,,Bed one,00120001,30", "10.0.0.5,,Bed two,00120001,1"} << QStringList{"30"}
        << "Bed two";
    QTest::newRow("fixture in the model, two new values")
        << QStringList{"10.0.0.5,,,00120001,30", "10.0.0.5,,,00120001,40"} << QStringList{"30", "40"} << "Bed";
    QTest::newRow("new fixture repeated")
        << QStringList{"10.0.0.5,,Lamp,00120003,30", "10.0.0.5,,Lamp,00120003,30"} << QStringList{"30"} << "Lamp";
    QTest::newRow("new fixture, changed later")
        << QStringList{"10.0.0.5,,Lamp,00120003,30", "10.0.0.5,,Lamp 2,00120003,31"} << QStringList{"30", "31"}
        << "Lamp 2";
}

void tst_CsvImport::twoRows()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, values);
    QFETCH(QString, name);
    QVERIFY(import(write(QStringList{HEADER} + rows)));
    const quint64 serial = rows.first().contains(QLatin1String("00120003")) ? 0x00120003 : 0x00120001;
    Light *light = m_model->getLight(serial);
    QVERIFY(light);
    QStringList written;
    for (const QString &call : m_writer.calls)
        written << call.section(QLatin1Char('='), 1);
    QCOMPARE(written, values);
    QCOMPARE(light->name(), name);
    QCOMPARE(light->getProperty("DMX Address"), values.last());
}

void tst_CsvImport::pythonWrittenFile()
{
    Light *wide = addLight(*m_model, m_supply, 0x5A5104000001ULL, "Wide", 0);
    const QString path = m_dir->filePath(QStringLiteral("py.csv"));
    QVERIFY(peerWrite(path, {{" serial_number ", "DMX_ADDRESS", " name", "hxu_ip ", " New_HXU_IP"},
                             {"00120001", "12", "Bed    by the   door", "10.0.0.5", ""},
                             {"0000:00120002", "13", "Say \"hi\"", "10.0.0.5", ""},
                             {"5A51:04000001", "14", "Wide", "10.0.0.5", ""},
                             {"5A5104000001", "15", "Wide", "10.0.0.5", ""}}));
    QVERIFY(import(path));
    QCOMPARE(boxTitles(), QStringList{"Import Complete"});
    QCOMPARE(m_bed->name(), QStringLiteral("Bed    by the   door")); // as written
    QCOMPARE(m_desk->name(), QStringLiteral("Say \"hi\""));
    QCOMPARE(m_bed->getProperty("DMX Address"), QStringLiteral("12"));
    QCOMPARE(m_desk->getProperty("DMX Address"), QStringLiteral("13"));
    QCOMPARE(wide->getProperty("DMX Address"), QStringLiteral("15"));
    QCOMPARE(m_writer.calls.size(), 4);
}

void tst_CsvImport::supplyRowsOnlyRenameAndReaddress_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("name differs in case only") << "10.0.0.5,,SUPPLY a,00150001," << QStringList{};
    QTest::newRow("empty new address") << "10.0.0.5,,,00150001," << QStringList{};
    QTest::newRow("property on a supply row") << "10.0.0.5,,Supply A,00150001,5" << QStringList{};
    QTest::newRow("new name") << "10.0.0.5,,Hall,00150001," << QStringList{"setName 10.0.0.5 Hall"};
    QTest::newRow("new address, no serial") << "10.0.0.5,10.0.0.41,Supply A,,"
                                            << QStringList{"setIpAddress 10.0.0.5 10.0.0.41"};
}

void tst_CsvImport::supplyRowsOnlyRenameAndReaddress()
{
    QFETCH(QString, row);
    QFETCH(QStringList, calls);
    QVERIFY(import(write({HEADER, row})));
    QCOMPARE(m_writer.calls, calls);
    QVERIFY(!m_supply->hasProperty(QStringLiteral("dmx address")));
    QCOMPARE(m_model->getDataSupplys().size(), 1);
}

void tst_CsvImport::missingSupplyNeverAttached()
{
    // A fixture row whose supply lookup fails is dropped, not attached.
    QVERIFY(m_handler->validator()->setHeaders(HEADER));
    auto *stray = new Light(nullptr);
    stray->setUID(0x00120009);
    stray->setSerialNumber(0x00120009);
    m_handler->handleValidLight(stray, QStringLiteral("10.9.9.9"));
    auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    supply->setIPAddress(QHostAddress(QStringLiteral("10.9.9.9")));
    supply->setName(QStringLiteral("Ghost"));
    m_handler->handleValidDataSupply(supply, QStringLiteral("10.0.0.99"));
    QVERIFY(import(write({HEADER})));
    QVERIFY(!m_model->getLight(0x00120009));
    QCOMPARE(m_supply->getLights().size(), 2);
    QCOMPARE(m_writer.calls, QStringList{});
}

void tst_CsvImport::namesAsWritten_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("calls");
    // Names as the program's own export writes them come back unchanged.
    QTest::newRow("two blanks inside") << "Stage  Right"
                                       << "Stage  Right" << QStringList{};
    QTest::newRow("blanks around") << " Lobby "
                                   << " Lobby " << QStringList{};
    QTest::newRow("tab inside") << "Bar\tWest"
                                << "Bar\tWest" << QStringList{};
    // A name whose blanks did change is a new name.
    QTest::newRow("blanks changed") << "Stage Right"
                                    << "Stage  Right" << QStringList{"setName 10.0.0.5 Stage  Right"};
    QTest::newRow("blank cell") << "Hall"
                                << "   " << QStringList{};
}

void tst_CsvImport::namesAsWritten()
{
    QFETCH(QString, stored);
    QFETCH(QString, cell);
    QFETCH(QStringList, calls);
    m_supply->setName(stored);
    m_bed->setName(stored);
    QVERIFY(import(write({HEADER, QStringLiteral("10.0.0.5,,%1,00150001,").arg(cell),
                          QStringLiteral("10.0.0.5,,%1,00120001,").arg(cell)})));
    QCOMPARE(m_writer.calls, calls);
    QCOMPARE(m_supply->name(), calls.isEmpty() ? stored : cell);
    QCOMPARE(m_bed->name(), cell.trimmed().isEmpty() ? stored : cell);
}

void tst_CsvImport::pausesKeepEventsRunning()
{
    // The program's own pauses: the devices still get their spacing, and the
    // GUI thread handles events (paints, replies) while it waits.
    m_handler->setSleeper({});
    const double factor = TimeScale::factor();
    TimeScale::setFactor(0.05);
    const auto restore = qScopeGuard([factor] { TimeScale::setFactor(factor); });
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QList<int> ticksAtRequest;
    QList<qint64> msAtRequest;
    QElapsedTimer clock;
    clock.start();
    QSignalSpy texts(m_handler.get(), &CsvHandler::progressTextChanged);
    HookedWriter watch;
    watch.before = [&] {
        ticksAtRequest << ticks;
        msAtRequest << clock.elapsed();
    };
    m_handler->setWriter(&watch);
    QVERIFY(import(write(
        {HEADER, "10.0.0.5,10.0.0.40,Supply B,00150001,", "10.0.0.5,,Bed,00120001,21", "10.0.0.5,,Desk,00120002,31"})));
    QCOMPARE(watch.calls.size(), 4);
    // Fixture writes 1 s apart, the name 1 s after the last, the address
    // 0.7 + 1 s after the name (all scaled by 0.05).
    const QList<int> minimumGap{50, 50, 85};
    for (int i = 1; i < msAtRequest.size(); ++i) {
        QVERIFY2(msAtRequest.at(i) - msAtRequest.at(i - 1) >= minimumGap.at(i - 1),
                 qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(msAtRequest.at(i) - msAtRequest.at(i - 1))));
        QVERIFY2(ticksAtRequest.at(i) > ticksAtRequest.at(i - 1), "no events ran during the pause");
    }
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts.last().first().toString(), QStringLiteral("Importing CSV file... 4 of 4 requests"));
}

void tst_CsvImport::droppedWritesNotShownAsDone_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("deskHolds"); // what the desk answers, empty: as asked or nothing
    QTest::addColumn<QString>("bedAddress");
    QTest::addColumn<QString>("deskAddress");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details"); // the fixtures kept as before, by name
    const QString bedKept = QStringLiteral("Fixture 00120001 (Bed): property \"DMX Address\" was set to \"21\" but "
                                           "is not confirmed; kept as before (\"1\").");
    const QString deskKept = QStringLiteral("Fixture 00120002 (Desk): property \"DMX Address\" was set to \"31\" "
                                            "but is not confirmed; kept as before (\"6\").");
    QTest::newRow("both taken") << QStringList{} << "" << "21"
                                << "31"
                                << "Import Process Complete" << "";
    QTest::newRow("one dropped") << QStringList{"00120002"} << "" << "21"
                                 << "6"
                                 << "Import Process Complete\nNot confirmed by the devices, kept as before: 1 fixture."
                                 << deskKept;
    QTest::newRow("both dropped")
        << QStringList{"00120001", "00120002"} << "" << "1"
        << "6"
        << "Import Process Complete\nNot confirmed by the devices, kept as before: 2 fixture."
        << bedKept + "\n" + deskKept;
    QTest::newRow("one dropped, still holding the shown address")
        << QStringList{"00120002"} << "6" << "21"
        << "6"
        << "Import Process Complete\nNot confirmed by the devices, kept as before: 1 fixture." << deskKept;
    QTest::newRow("both dropped, one stored another address")
        << QStringList{"00120001", "00120002"} << "297" << "1"
        << "297"
        << "Import Process Complete\nNot confirmed by the devices, kept as before: 1 fixture.\n"
           "Fixture 00120002: property \"DMX Address\" was set to \"31\" but reads back \"297\"."
        << bedKept;
}

void tst_CsvImport::droppedWritesNotShownAsDone()
{
    // A write the device dropped is not shown as done: the model keeps the
    // address the device still holds, and the final box counts it.
    QFETCH(QStringList, dropped);
    QFETCH(QString, deskHolds);
    QFETCH(QString, bedAddress);
    QFETCH(QString, deskAddress);
    QFETCH(QString, text);
    QFETCH(QString, details);
    for (const QString &serial : dropped)
        m_writer.dropped << (serial == QLatin1String("00120001") ? m_bed : m_desk)->getSerialNumberString();
    if (!deskHolds.isEmpty())
        m_writer.holds.insert(m_desk->getSerialNumberString(), deskHolds);
    QVERIFY(import(write({HEADER, "10.0.0.5,,Bed,00120001,21", "10.0.0.5,,Desk,00120002,31"})));
    QCOMPARE(m_writer.calls.size(), 2);
    QCOMPARE(m_bed->getProperty("DMX Address"), bedAddress);
    QCOMPARE(m_desk->getProperty("DMX Address"), deskAddress);
    QCOMPARE(m_boxes->texts(), QStringList{text});
    QCOMPARE(m_boxes->boxes.last().detailedText, details);
    QCOMPARE(m_handler->lastFailures().unconfirmedFixtures, int(dropped.size()));
    QCOMPARE(m_handler->lastFailures().fixtureRequests, 0);
}

void tst_CsvImport::newFixtureShowsWhatItHolds_data()
{
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("holds"); // what it answers, empty: as asked or nothing
    QTest::addColumn<QString>("address"); // empty: not kept
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");
    const QString unconfirmed = QStringLiteral("Fixture 00120003: property \"DMX Address\" was set to \"40\" but is not "
                                               "confirmed.");
    QTest::newRow("taken") << true << false << "" << "40"
                           << "Import Process Complete"
                           << "";
    QTest::newRow("dropped, no answer") << true << true << "" << ""
                                        << "Import Process Complete\nNot confirmed by the devices, not added: 1 fixture."
                                        << unconfirmed;
    QTest::newRow("dropped, holding another address")
        << true << true << "297" << "297"
        << "Import Process Complete\nFixture 00120003: property \"DMX Address\" was set to \"40\" but reads back "
           "\"297\"."
        << "";
    QTest::newRow("write refused") << false << false << "" << ""
                                   << "Import Process Complete\nFailed requests: 1 fixture, 0 name, 0 address.\n"
                                      "Not confirmed by the devices, not added: 1 fixture."
                                   << unconfirmed;
}

void tst_CsvImport::newFixtureShowsWhatItHolds()
{
    // A fixture the file adds has no address from before: unconfirmed, it
    // shows what its device answers; with no answer it is not kept (it
    // would hold its port's pages and output for good), and the box names it.
    QFETCH(bool, sent);
    QFETCH(bool, dropped);
    QFETCH(QString, holds);
    QFETCH(QString, address);
    QFETCH(QString, text);
    QFETCH(QString, details);
    m_writer.writeResult = sent;
    if (dropped)
        m_writer.dropped << QStringLiteral("00120003");
    if (!holds.isEmpty())
        m_writer.holds.insert(QStringLiteral("00120003"), holds);
    QSignalSpy changed(m_model.get(), &MapModel::updatedLightProperty);
    QSignalSpy deleted(m_model.get(), &MapModel::deletedLight);
    QVERIFY(import(write({HEADER, "10.0.0.5,,New one,00120003,40"})));
    Light *added = m_model->getLight(0x00120003);
    QCOMPARE(added != nullptr, !address.isEmpty());
    QCOMPARE(m_supply->getLights().contains(0x00120003), !address.isEmpty());
    // The views learn it went.
    QCOMPARE(deleted.size(), address.isEmpty() ? 1 : 0);
    if (added) {
        QCOMPARE(added->getSerialNumberString(), QStringLiteral("00120003"));
        QCOMPARE(added->getProperty("DMX Address"), address);
        QCOMPARE(added->channel(), address.toInt() - 1);
        // The views learn the address it shows.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(2).toString(), address);
    }
    QCOMPARE(m_boxes->texts(), QStringList{text});
    QCOMPARE(m_boxes->boxes.last().detailedText, details);
    // An export holds only what the model holds.
    const QString exported = m_dir->filePath(QStringLiteral("out.csv"));
    QVERIFY(m_handler->createCsvExport(exported));
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("00120003")), !address.isEmpty());
    // The fixtures already in the model are untouched.
    QCOMPARE(m_bed->getProperty("DMX Address"), QStringLiteral("1"));
}

void tst_CsvImport::reportedNewFixtureKept_data()
{
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("reported"); // the address its device reported, empty: none
    QTest::addColumn<QString>("details");
    const QString asked = QStringLiteral("Fixture 00120003: property \"DMX Address\" was set to \"40\" but is not "
                                         "confirmed; kept, as its device reports it, ");
    QTest::newRow("no answer") << true << "" << asked + "with no address.";
    QTest::newRow("no answer, its address reported")
        << true << "12" << asked + "with the address it reported (\"12\").";
    QTest::newRow("write refused") << false << "" << asked + "with no address.";
}

void tst_CsvImport::reportedNewFixtureKept()
{
    // A discovery lists the fixture the file adds while the import runs
    // (here as soon as the model holds it); its address is not confirmed,
    // and the fixture stays, showing only what its device reported.
    QFETCH(bool, sent);
    QFETCH(QString, reported);
    QFETCH(QString, details);
    m_writer.writeResult = sent;
    m_writer.dropped << QStringLiteral("00120003");
    connect(m_model.get(), &MapModel::newLight, this, [&](quint64 uid) {
        Light *light = m_model->getLight(uid);
        DeviceReply::markFound(light);
        if (!reported.isEmpty())
            DeviceReply::storeProperty(light, QStringLiteral("DMX Address"), reported);
    });
    QSignalSpy deleted(m_model.get(), &MapModel::deletedLight);
    QSignalSpy changed(m_model.get(), &MapModel::updatedLightProperty);
    QVERIFY(import(write({HEADER, "10.0.0.5,,New one,00120003,40"})));
    Light *kept = m_model->getLight(0x00120003);
    QVERIFY(kept);
    QVERIFY(deleted.isEmpty());
    QVERIFY(m_supply->getLights().contains(0x00120003));
    QCOMPARE(kept->name(), QStringLiteral("New one"));
    QCOMPARE(kept->getProperty("DMX Address"), reported);
    QCOMPARE(kept->channel(), reported.isEmpty() ? -1 : reported.toInt() - 1);
    // The views learn the address it shows.
    QCOMPARE(changed.last().at(1).toString(), QStringLiteral("DMX Address"));
    QCOMPARE(changed.last().at(2).toString(), reported);
    QCOMPARE(m_boxes->texts(),
             QStringList{QStringLiteral("Import Process Complete\n") + (sent ? QString() : QStringLiteral(
                 "Failed requests: 1 fixture, 0 name, 0 address.\n"))
                         + "Not confirmed by the devices, kept because their devices report them: 1 fixture."});
    QCOMPARE(m_boxes->boxes.last().detailedText, details);
    const QString exported = m_dir->filePath(QStringLiteral("out.csv"));
    QVERIFY(m_handler->createCsvExport(exported));
    QVERIFY(QString::fromUtf8(readAll(exported)).contains(QStringLiteral("10.0.0.5,,New one,00120003,") + reported
                                                         + QLatin1Char('\n')));
}

void tst_CsvImport::rowWithoutAddress_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<quint64>("uid");
    QTest::addColumn<int>("channel"); // after the import
    QTest::addColumn<QString>("exported"); // its row in the export after the import
    // New to the model: it holds no address.
    QTest::newRow("new fixture") << "10.0.0.5,,New one,00120003," << quint64(0x00120003) << -1
                                 << "10.0.0.5,,New one,00120003,\n";
    // An RVR light's row (handed over as a supply row) names the light and
    // leaves its supply alone.
    QTest::newRow("RVR light held") << "10.0.0.5,,Node,5A51:07000001," << quint64(0x5A5107000001ULL) << 20
                                    << "10.0.0.5,,Node,5A51:07000001,21\n";
    QTest::newRow("RVR light new") << "10.0.0.5,,Node,5A5107000002," << quint64(0x5A5107000002ULL) << -1
                                   << "10.0.0.5,,Node,5A51:07000002,\n";
}

void tst_CsvImport::rowWithoutAddress()
{
    QFETCH(QString, row);
    QFETCH(quint64, uid);
    QFETCH(int, channel);
    QFETCH(QString, exported);
    addLight(*m_model, m_supply, 0x5A5107000001ULL, "RVR", 20);
    QVERIFY(import(write({HEADER, row})));
    QCOMPARE(m_writer.calls, QStringList());
    QCOMPARE(m_boxes->texts(), QStringList{"Import Process Complete"});
    QCOMPARE(m_supply->name(), QStringLiteral("Supply A"));
    Light *light = m_model->getLight(uid);
    QVERIFY(light);
    QCOMPARE(light->channel(), channel);
    QCOMPARE(light->getProperty("DMX Address").isEmpty(), channel < 0);
    // Export, import, export: the same rows, and nothing sent.
    const QString first = m_dir->filePath(QStringLiteral("first.csv"));
    QVERIFY(m_handler->createCsvExport(first));
    const QString text = QString::fromUtf8(readAll(first));
    QVERIFY2(text.contains(exported), qPrintable(text));
    QVERIFY(import(first));
    QCOMPARE(m_writer.calls, QStringList());
    const QString second = m_dir->filePath(QStringLiteral("second.csv"));
    QVERIFY(m_handler->createCsvExport(second));
    QCOMPARE(QString::fromUtf8(readAll(second)), text);
}

void tst_CsvImport::devicesDeletedWhileWaiting_data()
{
    QTest::addColumn<bool>("inQuestion"); // else in the first pause after a write
    QTest::addColumn<bool>("wholeSupply");
    QTest::newRow("fixture, in a pause") << false << false;
    QTest::newRow("supply, in a pause") << false << true;
    QTest::newRow("fixture, in the question") << true << false;
    QTest::newRow("supply, in the question") << true << true;
}

void tst_CsvImport::devicesDeletedWhileWaiting()
{
    // A rediscovery deletes devices while the import waits and adds others,
    // which may take the deleted ones' memory: what is gone is not written,
    // and a newcomer gets nothing meant for another device.
    QFETCH(bool, inQuestion);
    QFETCH(bool, wholeSupply);
    const QString bed = m_bed->getSerialNumberString();
    const QString desk = m_desk->getSerialNumberString();
    QStringList gone;
    int callsBefore = 0;
    DataSupply *newSupply = nullptr;
    Light *newcomer = nullptr;
    const auto rediscover = [&] {
        if (newcomer)
            return;
        callsBefore = int(m_writer.calls.size());
        if (wholeSupply) {
            gone = QStringList{bed, desk};
            m_model->deleteDataSupply(m_supply->uid(), true);
            newSupply = addSupply(*m_model, 0x5002, "10.0.0.6", 0x00150002, "Supply C");
        } else {
            // The fixture the import has not reached yet.
            const bool bedWritten = !m_writer.calls.filter(bed).isEmpty();
            Light *victim = bedWritten ? m_desk : m_bed;
            gone = QStringList{victim->getSerialNumberString()};
            m_model->deleteLight(victim->uid());
        }
        newcomer = addLight(*m_model, newSupply ? newSupply : m_supply, 0x00120003, "Shelf", 40);
    };
    if (inQuestion) {
        m_boxes->onMessage = [&](const DialogSeam::MessageBox &box) {
            if (box.title == QLatin1String("Import Errors"))
                rediscover();
            return QMessageBox::Yes;
        };
    } else {
        m_handler->setSleeper([&](int ms) {
            m_pauses << ms;
            rediscover();
        });
    }
    QStringList lines{HEADER, "10.0.0.5,10.0.0.40,Supply B,00150001,", "10.0.0.5,,Bed renamed,00120001,21",
                      "10.0.0.5,,Desk,00120002,31"};
    if (inQuestion)
        lines << "bad,,x,00120001,1";
    QVERIFY(import(write(lines)));
    QVERIFY(newcomer);
    const QStringList after = m_writer.calls.mid(callsBefore);
    for (const QString &serial : gone + QStringList{newcomer->getSerialNumberString()})
        QVERIFY2(after.filter(serial).isEmpty(), qPrintable(after.join(QLatin1String("; "))));
    QCOMPARE(newcomer->name(), QStringLiteral("Shelf"));
    QCOMPARE(newcomer->getProperty("DMX Address"), QStringLiteral("41"));
    if (wholeSupply) {
        QCOMPARE(after, QStringList{});
        QCOMPARE(newSupply->name(), QStringLiteral("Supply C"));
        QCOMPARE(newSupply->getIPAddress(), QStringLiteral("10.0.0.6"));
    } else {
        const QString kept = gone.first() == bed ? desk : bed;
        QCOMPARE(m_writer.calls.filter(kept).size(), 1);
        QCOMPARE(m_writer.calls.filter(QStringLiteral("setName 10.0.0.5 Supply B")).size(), 1);
    }
}

// A discovery moves the supply while the import waits after a write: the
// start addresses are read back where the supply is now.
void tst_CsvImport::readBackAtTheSupplysCurrentAddress()
{
    m_handler->setSleeper([this](int ms) {
        m_pauses << ms;
        m_supply->setIPAddress(QHostAddress(QStringLiteral("10.0.0.9")));
    });
    QVERIFY(import(write({HEADER, "10.0.0.5,,Bed,00120001,21"})));
    QCOMPARE(m_writer.calls.filter(QStringLiteral("write 10.0.0.5 ")).size(), 1);
    QCOMPARE(m_writer.readBacks.size(), 1);
    QCOMPARE(m_writer.readBacks.first().first, QStringLiteral("10.0.0.9"));
    QCOMPARE(m_bed->getProperty("DMX Address"), QStringLiteral("21"));
}

QTEST_MAIN(tst_CsvImport)
#include "tst_csvimport.moc"
