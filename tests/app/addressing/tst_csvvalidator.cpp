// Header and row checks of the CSV device list: one row per error code,
// the objects built from valid rows, and the rows passed over.
#include "CsvValidator.h"
#include "CsvTestKit.h"

#include <QSignalSpy>
#include <QTest>

using namespace CsvTestKit;

// Feeds a header line and row text to CsvValidator and compares what it reports with tables of
// expected results. Row tests go through check(), which makes a fresh validator, lets whichever of
// the three signals fires fill a plain Verdict, and frees the object the signal delivered. The
// model holds two supplies, added once before the tests, and the tests add nothing further, so the
// order of the rows doesn't matter. The header and text tests call the validator directly.
class tst_CsvValidator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headers_data();
    void headers();
    void rows_data();
    void rows();
    void builtObjects_data();
    void builtObjects();
    void shortRowsPassedOver();
    void errorTexts();

private:
    // A flat copy of what a signal delivered, so the comparisons can run after the light or supply
    // is deleted. Fields a signal doesn't fill keep their defaults: a light leaves family empty
    // and both port fields at -1.
    struct Verdict
    {
        QString kind; // "light", "supply", "invalid" or "" (no signal)
        // A set, because the order in which errors are reported is not part of the expectation.
        QSet<QString> messages;
        // The address passed beside the object, not one read from it. For a light it is the row's
        // supply address; for a supply it is the new address, or empty when the row gives none.
        QString ip;
        quint64 serial = 0;
        QString name;
        QString dmxAddress;
        QString family;
        int portCount = -1;
        int portType = -1;
        quint64 uid = 0;
        // Counts across the three signals. A second signal would overwrite the fields of the
        // first, so this count is what reveals it.
        int signalCount = 0;
    };
    // Runs one row under one header. A refused header gives the same default Verdict as a row that
    // was passed over.
    Verdict check(const QString &header, const QString &row);

    MapModel m_model;
};

void tst_CsvValidator::initTestCase()
{
    addSupply(m_model, 0x5001, "10.0.0.5", 0x00150001, "Supply A");
    addSupply(m_model, 0x5009, "10.0.0.9", 0x00150009, "Broadcast", DATASUPPLY_VEXA_BROADCAST);
}

tst_CsvValidator::Verdict tst_CsvValidator::check(const QString &header, const QString &row)
{
    CsvValidator validator(&m_model);
    Verdict verdict;
    // The handlers write to a local through a reference. That holds because the connections end
    // with the validator, which is local to this call as well.
    connect(&validator, &CsvValidator::validLight, this, [&](Light *light, QString ip) {
        verdict.kind = QStringLiteral("light");
        verdict.ip = ip;
        verdict.serial = light->serialNumber();
        verdict.uid = light->uid();
        verdict.name = light->name();
        // Lights are asked for the property under a capitalised key and supplies under a
        // lower-case one; builtObjects() checks both against the same column.
        verdict.dmxAddress = light->getProperty(QStringLiteral("DMX Address"));
        ++verdict.signalCount;
        // The handler frees the object here, so everything needed from it has to be copied first.
        delete light;
    });
    connect(&validator, &CsvValidator::validDataSupply, this, [&](DataSupply *supply, QString ip) {
        verdict.kind = QStringLiteral("supply");
        verdict.ip = ip;
        verdict.serial = supply->getSerialNumber();
        verdict.name = supply->name();
        verdict.dmxAddress = supply->getProperty(QStringLiteral("dmx address"));
        verdict.family = supply->getDeviceFamily();
        verdict.portCount = supply->getPortCount();
        // Port 0 is asked for only when there is a port; a supply without ports reports -1.
        verdict.portType = supply->getPortCount() ? supply->getPortType(0) : -1;
        verdict.uid = supply->uid();
        ++verdict.signalCount;
        delete supply;
    });
    connect(&validator, &CsvValidator::invalidEntry, this, [&](quint32 number, QList<QString> errors) {
        verdict.kind = QStringLiteral("invalid");
        // Turning the list into a set would hide a repeated message, so the sizes are compared and
        // a marker text is added on a difference. No expected list contains that text, so the
        // comparison fails visibly.
        verdict.messages = QSet<QString>(errors.cbegin(), errors.cend());
        // Never the same message twice.
        if (verdict.messages.size() != errors.size())
            verdict.messages.insert(QStringLiteral("(repeated)"));
        // validateRow() is given 4 below, and an error has to carry the same number back.
        if (number != 4)
            verdict.messages.insert(QStringLiteral("(wrong row number)"));
        ++verdict.signalCount;
    });
    if (!validator.setHeaders(header))
        return verdict;
    // The signals are delivered directly within this call, so the verdict is complete when it
    // returns.
    validator.validateRow(row, 4);
    return verdict;
}

// Accepted names come back trimmed, in lower case and in the order written. On a refusal the names
// read before the bad part remain, so "HXU_IP,Colour" leaves just hxu_ip.
void tst_CsvValidator::headers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("as written") << "HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address" << true
                                << QStringList{"hxu_ip", "new_hxu_ip", "name", "serial_number", "dmx_address"};
    QTest::newRow("any order and case, blanks") << "  dmx_ADDRESS ,name,\tSERIAL_number , hxu_ip,NEW_hxu_IP  " << true
                                                << QStringList{"dmx_address", "name", "serial_number", "hxu_ip",
                                                               "new_hxu_ip"};
    QTest::newRow("name and address only") << "Name,HXU_IP" << true << QStringList{"name", "hxu_ip"};
    // Both columns are kept; shortRowsPassedOver() shows which cell then counts.
    QTest::newRow("repeated column") << "name,name" << true << QStringList{"name", "name"};
    QTest::newRow("empty line") << "" << true << QStringList{};
    // The comma opens a third, empty part. That refuses the line although both real names have
    // already been taken.
    QTest::newRow("trailing comma") << "HXU_IP,Name," << false << QStringList{"hxu_ip", "name"};
    QTest::newRow("empty part") << "HXU_IP,,Name" << false << QStringList{"hxu_ip"};
    QTest::newRow("unknown name") << "HXU_IP,Colour" << false << QStringList{"hxu_ip"};
    // Blanks are trimmed at the ends of a part but not replaced inside it, so this doesn't match
    // hxu_ip.
    QTest::newRow("inner blank") << "HXU IP" << false << QStringList{};
    QTest::newRow("lighting profile header") << "# hxuIp, FixtureID" << false << QStringList{};
}

// The column list is compared for refused lines too, which pins down what is left after a failure.
void tst_CsvValidator::headers()
{
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    QFETCH(QStringList, columns);
    CsvValidator validator(&m_model);
    QCOMPARE(validator.setHeaders(line), accepted);
    QCOMPARE(QStringList(validator.headers()), columns);
}

// The number that starts a row name is the error code, the index of its text in errorTexts(). The
// expected list holds the complete set of messages, so an additional error fails the row as well.
void tst_CsvValidator::rows_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("messages");
    // Header: HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address. Supply
    // 10.0.0.5 is unicast, 10.0.0.9 a broadcast controller.
    // 00120001: Lumatrace 12 RGB (FIXTURE, DMX_OFFSET 0..511);
    // 5A5105100001: Veilpanel (ETHERNET_FIXTURE, DMX_ADDRESS 1..512).
    QTest::newRow("1 invalid address") << "10.0.0.256,,n,00120001,5"
                                       << "invalid"
                                       << QStringList{"Invalid IP Address - 10.0.0.256",
                                                      "Nonexistent IP Address - 10.0.0.256"};
    // A malformed address is also looked up in the model, so it gives code 1 and code 12 together.
    QTest::newRow("1 three parts") << "10.0.0,,n,," << "invalid"
                                   << QStringList{"Invalid IP Address - 10.0.0", "Nonexistent IP Address - 10.0.0"};
    QTest::newRow("1 zero address") << "0.0.0.0,,n,," << "invalid"
                                    << QStringList{"Invalid IP Address - 0.0.0.0", "Nonexistent IP Address - 0.0.0.0"};
    QTest::newRow("2 invalid new address") << "10.0.0.5,10.0.0.300,Name,," << "invalid"
                                           << QStringList{"Invalid New IP Address - 10.0.0.300"};
    // Loopback, multicast and broadcast addresses are well formed, yet they are refused as a new
    // address for a device.
    QTest::newRow("2 reserved: loopback") << "10.0.0.5,127.0.0.1,Name,," << "invalid"
                                          << QStringList{"Invalid New IP Address - 127.0.0.1"};
    QTest::newRow("2 reserved: multicast") << "10.0.0.5,224.0.0.1,Name,," << "invalid"
                                           << QStringList{"Invalid New IP Address - 224.0.0.1"};
    QTest::newRow("2 reserved: broadcast") << "10.0.0.5,255.255.255.255,Name,," << "invalid"
                                           << QStringList{"Invalid New IP Address - 255.255.255.255"};
    QTest::newRow("3 invalid serial") << "10.0.0.5,,n,12-34," << "invalid"
                                      << QStringList{"Invalid Serial Number - 12-34"};
    QTest::newRow("3 letter beyond F") << "10.0.0.5,,n,0012G001," << "invalid"
                                       << QStringList{"Invalid Serial Number - 0012G001"};
    // The comma splits the name, giving six cells for five columns. The surplus is reported as a
    // bad name alone, with no further errors from the shifted cells.
    QTest::newRow("4 comma in a name") << "10.0.0.5,,Bed, A,00120001,5" << "invalid" << QStringList{"Invalid Name"};
    QTest::newRow("5 device without the property") << "10.0.0.5,,Pad,FDB60001,7" << "invalid"
                                                   << QStringList{"Invalid Property - dmx address"};
    QTest::newRow("6 DMX_ADDRESS 513") << "10.0.0.5,,n,5A5105100001,513" << "invalid"
                                       << QStringList{"Invalid Property Value - 513"};
    // Zero is below the range of a DMX_ADDRESS device, while the same value is accepted for the
    // DMX_OFFSET fixture further down.
    QTest::newRow("6 DMX_ADDRESS 0") << "10.0.0.5,,n,5A5105100001,0" << "invalid"
                                     << QStringList{"Invalid Property Value - 0"};
    // An offset counts from 0, so 511 is the last valid value; 512 is still good for the Ethernet
    // fixture.
    QTest::newRow("6 DMX_OFFSET 512") << "10.0.0.5,,n,00120001,512" << "invalid"
                                      << QStringList{"Invalid Property Value - 512"};
    QTest::newRow("6 DMX_OFFSET -1") << "10.0.0.5,,n,00120001,-1" << "invalid"
                                     << QStringList{"Invalid Property Value - -1"};
    // The supply's own present address counts as in use, so a move to the same place is a
    // duplicate.
    QTest::newRow("7 new address in use") << "10.0.0.5,10.0.0.5,n,," << "invalid"
                                          << QStringList{"Duplicate IP Address - 10.0.0.5"};
    // A DMX address without a serial brings two messages: the serial is missing and the property
    // is not accepted.
    QTest::newRow("8 missing serial") << "10.0.0.5,,Bed,,17" << "invalid"
                                      << QStringList{"Missing Serial Number", "Invalid Property - dmx address"};
    // An empty address is reported as missing and not additionally as nonexistent, unlike a
    // malformed one.
    QTest::newRow("9 missing address") << ",,Name,00150001," << "invalid" << QStringList{"Missing IP Address"};
    QTest::newRow("11 new address for a fixture") << "10.0.0.5,10.0.0.50,n,00120001," << "invalid"
                                                  << QStringList{"New IP provided for a fixture"};
    QTest::newRow("11 with the colon form") << "10.0.0.5,10.0.0.50,n,5A51:04000001," << "invalid"
                                            << QStringList{"New IP provided for a fixture"};
    // Serial 00150001 with a new address alone is a valid supply row; adding a DMX address turns
    // it into this error.
    QTest::newRow("11 new address with a property") << "10.0.0.5,10.0.0.50,n,00150001,5" << "invalid"
                                                    << QStringList{"New IP provided for a fixture"};
    // The serial belongs to a supply in the model, but the row is judged by its address, which no
    // supply has.
    QTest::newRow("12 unknown supply") << "10.0.0.77,,n,00150001," << "invalid"
                                       << QStringList{"Nonexistent IP Address - 10.0.0.77"};
    QTest::newRow("12 broadcast controller") << "10.0.0.9,,n,00150001," << "invalid"
                                             << QStringList{"Nonexistent IP Address - 10.0.0.9"};
    QTest::newRow("13 address only") << "10.0.0.5,,,," << "invalid" << QStringList{"Not enough information"};
    QTest::newRow("13 address and DMX address") << "10.0.0.5,,,,17" << "invalid"
                                                << QStringList{"Not enough information",
                                                               "Invalid Property - dmx address"};
    // An empty line is one empty cell. That is fewer than five columns, so no signal is expected.
    QTest::newRow("empty line under five columns") << "" << "" << QStringList{};
    QTest::newRow("DMX_ADDRESS 1") << "10.0.0.5,,n,5A5105100001,1" << "supply" << QStringList{};
    QTest::newRow("DMX_ADDRESS 512") << "10.0.0.5,,n,5A5105100001,512" << "supply" << QStringList{};
    QTest::newRow("DMX_OFFSET 0") << "10.0.0.5,,n,00120001,0" << "light" << QStringList{};
    QTest::newRow("DMX_OFFSET 511") << "10.0.0.5,,n,00120001,511" << "light" << QStringList{};
    // Text that is not a number is not held to the range check, and the row still gives a light.
    QTest::newRow("DMX address not a number") << "10.0.0.5,,n,00120001,12a" << "light" << QStringList{};
    QTest::newRow("non-reserved new address") << "10.0.0.5,10.0.0.40,n,00150001," << "supply" << QStringList{};
}

// Compares the kind, the number of signals and the full message set. An empty kind stands for a
// row passed over, for which the count must be 0.
void tst_CsvValidator::rows()
{
    QFETCH(QString, row);
    QFETCH(QString, kind);
    QFETCH(QStringList, messages);
    const Verdict verdict = check(QStringLiteral("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address"), row);
    QCOMPARE(verdict.kind, kind);
    QCOMPARE(verdict.signalCount, kind.isEmpty() ? 0 : 1);
    QCOMPARE(verdict.messages, QSet<QString>(messages.cbegin(), messages.cend()));
}

void tst_CsvValidator::builtObjects_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dmxAddress");
    QTest::addColumn<QString>("family");
    // Unlike header names, the name keeps its blanks exactly. Without a serial the object is still
    // a supply, with serial 0 and an unknown family.
    QTest::newRow("supply row without serial") << "10.0.0.5,,  Hall   north ,,"
                                               << "supply"
                                               << "" << quint64(0) << "  Hall   north "
                                               << ""
                                               << "Unknown Device";
    QTest::newRow("supply row with new address") << "10.0.0.5,10.0.0.40,Hall,00150001," << "supply"
                                                 << "10.0.0.40" << quint64(0x00150001) << "Hall" << ""
                                                 << "PDS-150e";
    QTest::newRow("supply row with a property") << "10.0.0.5,,Hall,00150001,5" << "supply" << "" << quint64(0x00150001)
                                                << "Hall" << "5" << "PDS-150e";
    QTest::newRow("fixture") << "10.0.0.5,,Bed,00120001,17" << "light" << "10.0.0.5" << quint64(0x00120001) << "Bed"
                             << "17" << "";
    QTest::newRow("fixture above 2^32, no colon") << "10.0.0.5,,Bed,5A5104000001,17" << "light" << "10.0.0.5"
                                                  << quint64(0x5A5104000001ULL) << "Bed" << "17" << "";
    QTest::newRow("RDM fixture with new address") << "10.0.0.5,10.0.0.60,Wash,5A5106000001," << "light"
                                                  << "10.0.0.5" << quint64(0x5A5106000001ULL) << "Wash" << ""
                                                  << "";
    // This row and the next share one serial: without a DMX address it becomes a supply, with one
    // it becomes a light.
    QTest::newRow("RVR device without DMX address") << "10.0.0.5,,Node,5A5107000001," << "supply" << ""
                                                    << quint64(0x5A5107000001ULL) << "Node" << ""
                                                    << "RVR Linear Node";
    QTest::newRow("RVR device with DMX address 5") << "10.0.0.5,,Node,5A5107000001,5" << "light" << "10.0.0.5"
                                                   << quint64(0x5A5107000001ULL) << "Node" << "5" << "";
    QTest::newRow("Ethernet fixture") << "10.0.0.5,,Panel,5A5105100001,3" << "supply" << ""
                                      << quint64(0x5A5105100001ULL) << "Panel" << "3" << "Veilpanel";
}

void tst_CsvValidator::builtObjects()
{
    QFETCH(QString, row);
    QFETCH(QString, kind);
    QFETCH(QString, ip);
    QFETCH(quint64, serial);
    QFETCH(QString, name);
    QFETCH(QString, dmxAddress);
    QFETCH(QString, family);
    const Verdict verdict = check(QStringLiteral("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address"), row);
    QCOMPARE(verdict.kind, kind);
    QCOMPARE(verdict.ip, ip);
    QCOMPARE(verdict.serial, serial);
    QCOMPARE(verdict.name, name);
    QCOMPARE(verdict.dmxAddress, dmxAddress);
    // A light takes its serial as uid. A supply's uid is not compared with its serial, only
    // required to be free in the model.
    if (kind == QLatin1String("light")) {
        QCOMPARE(verdict.uid, serial);
    } else {
        QCOMPARE(verdict.family, family);
        QCOMPARE(verdict.portCount, 1);
        QCOMPARE(verdict.portType, 3);
        // Serial 00150001 is already that of Supply A, yet the object built from such a row must
        // not take over the uid 0x5001. It also shows that validating a row puts nothing into the
        // model under that uid.
        QVERIFY(!m_model.getDataSupply(verdict.uid) && !m_model.getLight(verdict.uid));
    }
}

void tst_CsvValidator::shortRowsPassedOver()
{
    // Fewer cells than columns: nothing at all.
    QCOMPARE(check(QStringLiteral("hxu_ip,name,serial_number"), QStringLiteral("10.0.0.5,n")).signalCount, 0);
    // One column: an empty line is one empty cell.
    const Verdict one = check(QStringLiteral("name"), QString());
    // The single empty cell matches the single column, so the row is checked and not passed over
    // as too short.
    QCOMPARE(one.kind, QStringLiteral("invalid"));
    QCOMPARE(one.messages, QSet<QString>{QStringLiteral("Not enough information")});
    // Columns in the header's order.
    const Verdict two = check(QStringLiteral("Name,HXU_IP"), QStringLiteral("Lobby,10.0.0.5"));
    // An address and a name are enough for a supply. Had the cells been read in a fixed order,
    // "Lobby" would have been taken for the address.
    QCOMPARE(two.kind, QStringLiteral("supply"));
    QCOMPARE(two.name, QStringLiteral("Lobby"));
    // A repeated column: the later non-empty cell wins.
    const Verdict twice = check(QStringLiteral("hxu_ip,name,name"), QStringLiteral("10.0.0.5,First,Second"));
    QCOMPARE(twice.name, QStringLiteral("Second"));
}

// The position in the list is the error code, so the order of the texts matters: code 7 must give
// "Duplicate IP Address".
void tst_CsvValidator::errorTexts()
{
    CsvValidator validator(&m_model);
    const QStringList expected{"No Error",
                               "Invalid IP Address",
                               "Invalid New IP Address",
                               "Invalid Serial Number",
                               "Invalid Name",
                               "Invalid Property",
                               "Invalid Property Value",
                               "Duplicate IP Address",
                               "Missing Serial Number",
                               "Missing IP Address",
                               "Missing Type",
                               "New IP provided for a fixture",
                               "Nonexistent IP Address",
                               "Not enough information"};
    for (int code = 0; code < expected.size(); ++code)
        QCOMPARE(validator.errorMessage(code), expected.at(code));
    // Leading zeros are accepted, but a trailing blank is not. In a serial the colon is optional
    // and no other separator will do.
    QVERIFY(CsvValidator::isValidIpAddress(QStringLiteral("010.000.000.005")));
    QVERIFY(!CsvValidator::isValidIpAddress(QStringLiteral("10.0.0.5 ")));
    QVERIFY(CsvValidator::isValidSerialNumber(QStringLiteral("5A51:01000001")));
    QVERIFY(CsvValidator::isValidSerialNumber(QStringLiteral("5A5101000001")));
    QVERIFY(!CsvValidator::isValidSerialNumber(QStringLiteral("5A51-01000001")));
}

QTEST_MAIN(tst_CsvValidator)
#include "tst_csvvalidator.moc"
