// Property reads of every device type against the simulator: the request
// chosen by device type, multi-byte assembly, user forms and fan-out,
// answers without a device request, and the property lists.

#include "AccessTestSupport.h"
#include "dictionary/ZQUtilities.h"

#include <QtEndian>

#include <algorithm>

using namespace accesstest;

namespace {

constexpr int MSG_DISCOVERY = 0x0001;
constexpr int MSG_GET = 0x0105;
constexpr int MSG_EE_READ = 0x0203;
constexpr int MSG_RDM_GET = 0x0303;

quint16 eeReadAddress(const testnet::SimRecord &record)
{
    return qFromLittleEndian<quint16>(record.data.constData() + 16);
}

// Rows with sequence number 0 for one device and property name.
QList<QList<QVariant>> fannedOut(const QSignalSpy &spy, const QString &ip, const QString &name)
{
    QList<QList<QVariant>> out;
    for (const auto &row : rowsFor(spy, 0)) {
        if (row.at(1).toString() == ip && row.at(3).toString() == name)
            out.append(row);
    }
    return out;
}

} // namespace

class tst_ReadProperties : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void supplyReadAsksTheHighestTokenId();
    void requestByDeviceType_data();
    void requestByDeviceType();
    void multiByteFixtureRead();
    void multiByteReadsAtOnce();
    void userForms_data();
    void userForms();
    void rdmPropertyOfFixtureBehindSupply();
    void parameterDescriptionNamesTheModelsParameter();
    void answersWithoutDeviceRequest_data();
    void answersWithoutDeviceRequest();
    void nameAndAddressThroughDiscovery_data();
    void nameAndAddressThroughDiscovery();
    void readFromAddress_data();
    void readFromAddress();
    void readFromAddressWithUnreadableSerial();
    void propertyLists();
    void refusedReadLeavesNothingBehind_data();
    void refusedReadLeavesNothingBehind();

private:
    VexaReadInterface *m_read = nullptr;
    PropertyMapper *m_mapper = nullptr;
    testnet::SimulatorClient m_sim;
    qint64 m_since = 0;
};

void tst_ReadProperties::initTestCase()
{
    QString why;
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    m_read = VexaReadInterface::getInstance();
    m_mapper = PropertyMapper::getInstance();
}

void tst_ReadProperties::init()
{
    QVERIFY(m_sim.clearFaults());
    m_since = m_sim.mark();
}

void tst_ReadProperties::supplyReadAsksTheHighestTokenId()
{
    QSignalSpy raw(m_read, &VexaReadInterface::signalRawReadReply);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    // Token ids 64 and 18: one get request, for 64.
    const quint32 sequence = m_read->read(supplyAIp(), SUPPLY_A, QStringLiteral("Test Supply Mode"));
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(replies, sequence));

    const auto requests = received(m_sim, m_since, MSG_GET, supplyAIp());
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().seq, sequence);
    QCOMPARE(requests.first().data.mid(12),
             QByteArray::fromHex("4000"
                                 "0000"));

    const auto rawRow = rowsFor(raw, sequence).value(0);
    QCOMPARE(rawRow.value(3).toString(), QStringLiteral("64"));
    QCOMPARE(rawRow.value(4).toString(), QStringLiteral("4660"));
    const auto row = rowsFor(replies, sequence).first();
    QCOMPARE(row.at(1).toString(), supplyAIp());
    QCOMPARE(row.at(2).toString(), SUPPLY_A);
    QCOMPARE(row.at(3).toString(), QStringLiteral("Test Supply Mode"));
    QCOMPARE(row.at(4).toString(), QStringLiteral("64"));
    QCOMPARE(row.at(5).toString(), QStringLiteral("On")); // 4660 in user form
}

void tst_ReadProperties::requestByDeviceType_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QString>("value");

    QTest::newRow("supply: get") << supplyAIp() << SUPPLY_A << QStringLiteral("Test Port Count") << MSG_GET
                                 << QStringLiteral("2");
    QTest::newRow("Ethernet device: get")
        << controllerIp() << CONTROLLER << QStringLiteral("Test Port Count") << MSG_GET << QStringLiteral("4");
    QTest::newRow("fixture: memory read") << supplyAIp() << FIXTURE_2 << QStringLiteral("Firmware Version")
                                          << MSG_EE_READ << QStringLiteral("SFT-000242-00 V5");
    QTest::newRow("RDM fixture: RDM get")
        << supplyAIp() << RDM_FIXTURE << QStringLiteral("Test RDM Address") << MSG_RDM_GET << QStringLiteral("1");
    QTest::newRow("RVR node: RDM get") << supplyAIp() << RVR_NODE << QStringLiteral("Test SKU") << MSG_RDM_GET
                                       << QStringLiteral("SKU-1");
    QTest::newRow("RDM supply, protocol token: get")
        << rdmSupplyIp() << RDM_SUPPLY << QStringLiteral("Test Port Count") << MSG_GET << QStringLiteral("6");
    QTest::newRow("RDM supply, RDM token: RDM get")
        << rdmSupplyIp() << RDM_SUPPLY << QStringLiteral("Test RDM Address") << MSG_RDM_GET << QStringLiteral("2");
}

void tst_ReadProperties::requestByDeviceType()
{
    QFETCH(QString, address);
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(int, requestType);
    QFETCH(QString, value);

    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    const quint32 sequence = m_read->read(address, serial, property);
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(replies, sequence));
    const auto row = rowsFor(replies, sequence).first();
    QCOMPARE(row.at(1).toString(), address);
    QCOMPARE(row.at(2).toString(), serial);
    QCOMPARE(row.at(3).toString(), property);
    QCOMPARE(row.at(5).toString(), value);
    const auto requests = m_sim.log(
        {{QStringLiteral("since"), m_since}, {QStringLiteral("port"), 6038}, {QStringLiteral("dst"), address}});
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().type, requestType);
    QCOMPARE(requests.first().seq, sequence);
}

void tst_ReadProperties::multiByteFixtureRead()
{
    QSignalSpy raw(m_read, &VexaReadInterface::signalRawReadReply);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    // Addresses 65 and 64 in the description: 64 first, the high byte 0x12,
    // then 65 with the low byte 0x34.
    const quint32 first = m_read->read(supplyAIp(), FIXTURE_1, QStringLiteral("Test DMX Offset"));
    QVERIFY(first != 0);
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const auto &row : replies)
                if (row.at(3).toString() == QLatin1String("Test DMX Offset"))
                    return true;
            return false;
        },
        5000));

    const auto requests = received(m_sim, m_since, MSG_EE_READ);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).seq, first);
    QCOMPARE(eeReadAddress(requests.at(0)), quint16(64));
    QCOMPARE(eeReadAddress(requests.at(1)), quint16(65));
    const quint32 last = requests.at(1).seq;
    QVERIFY(last != first);
    for (const auto &request : requests) {
        QCOMPARE(request.dst, supplyAIp());
        QCOMPARE(qFromLittleEndian<quint32>(request.data.constData() + 12), 0x7E200001u);
    }

    // Reported under the number of the last byte's request.
    QVERIFY(rowsFor(replies, first).isEmpty());
    const auto rawRow = rowsFor(raw, last).value(0);
    QCOMPARE(rawRow.value(2).toString(), FIXTURE_1);
    QCOMPARE(rawRow.value(3).toString(), QStringLiteral("64"));
    QCOMPARE(rawRow.value(4).toString(), QStringLiteral("4660"));
    const auto row = rowsFor(replies, last).value(0);
    QCOMPARE(row.value(3).toString(), QStringLiteral("Test DMX Offset"));
    QCOMPARE(row.value(4).toString(), QStringLiteral("64"));
    QCOMPARE(row.value(5).toString(), QStringLiteral("4660"));
    QVERIFY(failed.isEmpty());
}

// Several two-byte reads in flight at once: their further bytes may leave
// together, and each read must still ask both bytes under numbers of its
// own and report its own value under the number of its last request.
void tst_ReadProperties::multiByteReadsAtOnce()
{
    const QString name = QStringLiteral("Test DMX Offset");
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    QList<quint32> firsts;
    for (int i = 0; i < 4; ++i) {
        const quint32 sequence = m_read->read(supplyAIp(), FIXTURE_1, name);
        QVERIFY(sequence != 0);
        firsts.append(sequence);
    }
    const auto reported = [&] {
        QList<QList<QVariant>> rows;
        for (const auto &row : replies)
            if (row.at(3).toString() == name)
                rows.append(row);
        return rows;
    };
    QVERIFY(QTest::qWaitFor([&] { return reported().size() >= 4; }, 5000));
    QCOMPARE(reported().size(), 4);
    QVERIFY(failed.isEmpty());

    QList<quint32> highBytes;
    QList<quint32> lowBytes;
    for (const auto &request : received(m_sim, m_since, MSG_EE_READ)) {
        QCOMPARE(request.dst, supplyAIp());
        const quint16 address = eeReadAddress(request);
        QVERIFY2(address == 64 || address == 65, qPrintable(QString::number(address)));
        (address == 64 ? highBytes : lowBytes).append(request.seq);
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(highBytes.begin(), highBytes.end());
    QCOMPARE(highBytes, firsts);
    QCOMPARE(lowBytes.size(), 4);
    for (const auto &row : reported()) {
        const quint32 last = row.at(0).toUInt();
        QVERIFY(lowBytes.contains(last));
        QVERIFY(!firsts.contains(last));
        QCOMPARE(row.at(4).toString(), QStringLiteral("64"));
        QCOMPARE(row.at(5).toString(), QStringLiteral("4660"));
    }
}

void tst_ReadProperties::userForms_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("fanOut"); // "name=value", in order

    QTest::newRow("startup colors fan out into four channels")
        << FIXTURE_1 << QStringLiteral("Startup Colors") << QStringLiteral("287454020")
        << QStringList{QStringLiteral("Startup Channel 1=17"), QStringLiteral("Startup Channel 2=34"),
                       QStringLiteral("Startup Channel 3=51"), QStringLiteral("Startup Channel 4=68")};
    QTest::newRow("16-bit startup channel on the 0 to 255 scale")
        << FIXTURE_1 << QStringLiteral("Startup Channel 1") << QStringLiteral("127") << QStringList();
    QTest::newRow("8-bit startup channel unchanged")
        << FIXTURE_1 << QStringLiteral("Startup Channel 2") << QStringLiteral("200") << QStringList();
    QTest::newRow("fixture firmware version with file number")
        << FIXTURE_1 << QStringLiteral("Firmware Version") << QStringLiteral("SFT-000242-00 V31") << QStringList();
    QTest::newRow("device info of a Norro panel")
        << RDM_FIXTURE << QStringLiteral("Device Info") << QStringLiteral("D.0026-P.0101-F.0004")
        << QStringList{QStringLiteral("LED Chemistry=")
                           + m_mapper->toTokenUserFormat(QStringLiteral("RDM_DMX_FOOTPRINT"), QStringLiteral("4")),
                       QStringLiteral("Device Model Description=Norro Access Test Panel")};
}

void tst_ReadProperties::userForms()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QStringList, fanOut);

    QStringList order;
    QObject receiver;
    connect(m_read, &VexaReadInterface::signalReadReply, &receiver,
            [&](quint32, QString ip, QString s, QString name, QString, QString v) {
                if (ip == supplyAIp() && s.compare(serial, Qt::CaseInsensitive) == 0)
                    order << name + QLatin1Char('=') + v;
            });
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QVERIFY(m_read->read(supplyAIp(), serial, property) != 0);
    QVERIFY(QTest::qWaitFor([&] { return order.contains(property + QLatin1Char('=') + value); }, 5000));
    // Fanned-out replies first (sequence number 0), the property last.
    QCOMPARE(order, fanOut + QStringList{property + QLatin1Char('=') + value});
    for (const QString &entry : fanOut)
        QCOMPARE(fannedOut(replies, supplyAIp(), entry.section(QLatin1Char('='), 0, 0)).size(), 1);
}

void tst_ReadProperties::rdmPropertyOfFixtureBehindSupply()
{
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    const quint32 sequence = m_read->read(supplyAIp(), RDM_FIXTURE, QStringLiteral("Test RDM Address"));
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(replies, sequence));

    const auto requests = received(m_sim, m_since, MSG_RDM_GET, supplyAIp());
    QCOMPARE(requests.size(), 1);
    const QByteArray rdm = requests.first().data.mid(12);
    QCOMPARE(requests.first().data.mid(4, 4), QByteArray::fromHex("03000303")); // version 3, type 0x0303
    // Destination 7E51:00000001, source 5A51:00005357, GET of 0x00F0, no data.
    QCOMPARE(rdm.mid(3, 12),
             QByteArray::fromHex("7e5100000001"
                                 "5a5100005357"));
    QCOMPARE(quint8(rdm.at(20)), quint8(0x20));
    QCOMPARE(rdm.mid(21, 3), QByteArray::fromHex("00f000"));

    const auto row = rowsFor(replies, sequence).first();
    QCOMPARE(row.at(2).toString(), RDM_FIXTURE); // the reply's source UID
    QCOMPARE(row.at(3).toString(), QStringLiteral("Test RDM Address"));
    QCOMPARE(row.at(4).toString(), QStringLiteral("240"));
    QCOMPARE(row.at(5).toString(), QStringLiteral("1"));
}

// The GET of PARAMETER_DESCRIPTION names the parameter it asks about: the
// model's own manufacturer-specific one (the node's SKU, 0x8072).
void tst_ReadProperties::parameterDescriptionNamesTheModelsParameter()
{
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    const quint32 sequence = m_read->read(supplyAIp(), RVR_NODE, QStringLiteral("Test Parameter Description"));
    QVERIFY(sequence != 0);
    QVERIFY(QTest::qWaitFor(
        [&] { return !rowsFor(replies, sequence).isEmpty() || !rowsFor(failed, sequence).isEmpty(); }, 5000));
    const auto requests = received(m_sim, m_since, MSG_RDM_GET, supplyAIp());
    QCOMPARE(requests.size(), 1);
    const QByteArray rdm = requests.first().data.mid(12);
    QCOMPARE(rdm.mid(21, 5), QByteArray::fromHex("0051028072"));
    QCOMPARE(rowsFor(failed, sequence).size(), 0);
    QCOMPARE(rowsFor(replies, sequence).size(), 1);
}

void tst_ReadProperties::answersWithoutDeviceRequest_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("warningToken");
    QTest::addColumn<bool>("replied");
    QTest::addColumn<QString>("value");

    QTest::newRow("static value") << QStringLiteral("Test Static Location") << QStringLiteral("TEST_SUPPLY_STATIC")
                                  << true << QStringLiteral("258");
    QTest::newRow("property the device lacks")
        << QStringLiteral("No Such Property") << QStringLiteral("Unsupported Property: No Such Property") << false
        << QString();
    // A supply token without read address can get no answer: it fails at once.
    QTest::newRow("supply token without read address")
        << QStringLiteral("Test Uptime") << QStringLiteral("TEST_SUPPLY_UPTIME") << false << QString();
}

void tst_ReadProperties::answersWithoutDeviceRequest()
{
    QFETCH(QString, property);
    QFETCH(QString, warningToken);
    QFETCH(bool, replied);
    QFETCH(QString, value);

    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    // A static value is an answer: no error line for it.
    const QString noMetaData =
        QStringLiteral("[ERROR][INTERNAL] %1, No meta data is available about this property").arg(warningToken);
    if (replied)
        QTest::failOnWarning(QRegularExpression(QRegularExpression::escape(noMetaData)));
    else
        QTest::ignoreMessage(QtWarningMsg, qPrintable(noMetaData));
    const quint32 sequence = m_read->read(supplyAIp(), SUPPLY_A, property);
    QVERIFY(sequence != 0);
    // Emitted before read returns.
    QSignalSpy &spy = replied ? replies : failed;
    QCOMPARE(rowsFor(spy, sequence).size(), 1);
    const auto row = rowsFor(spy, sequence).first();
    QCOMPARE(row.at(1).toString(), supplyAIp());
    QCOMPARE(row.at(2).toString(), SUPPLY_A);
    QCOMPARE(row.at(3).toString(), property);
    QCOMPARE(row.at(4).toString(), QString());
    QCOMPARE(row.at(5).toString(), value);
    QCOMPARE(rowsFor(replied ? failed : replies, sequence).size(), 0);

    QTest::qWait(300);
    QVERIFY(m_sim.log({{QStringLiteral("since"), m_since}, {QStringLiteral("port"), 6038}}).isEmpty());
}

void tst_ReadProperties::nameAndAddressThroughDiscovery_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("value");

    QTest::newRow("supply name") << supplyAIp() << SUPPLY_A << QStringLiteral("DEVICE_NAME")
                                 << QStringLiteral("Supply A");
    QTest::newRow("supply address") << supplyBIp() << SUPPLY_B << QStringLiteral("IPV4_IP_ADDRESS") << supplyBIp();
    QTest::newRow("controller name") << controllerIp() << CONTROLLER << QStringLiteral("DEVICE_NAME")
                                     << QStringLiteral("Controller A");
}

void tst_ReadProperties::nameAndAddressThroughDiscovery()
{
    QFETCH(QString, address);
    QFETCH(QString, serial);
    QFETCH(QString, token);
    QFETCH(QString, value);

    const QString name = m_mapper->getPropertyName(token);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    const quint32 sequence = m_read->read(address, serial, name);
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(replies, sequence));
    const auto row = rowsFor(replies, sequence).first();
    QCOMPARE(row.at(1).toString(), address);
    QCOMPARE(row.at(2).toString(), serial);
    QCOMPARE(row.at(3).toString(), name);
    QCOMPARE(row.at(4).toString(), QString());
    QCOMPARE(row.at(5).toString(), value);

    const auto discovery = received(m_sim, m_since, MSG_DISCOVERY, address);
    QCOMPARE(discovery.size(), 1);
    QCOMPARE(discovery.first().seq, sequence);
    // The pending timer ends without a failure.
    QTest::qWait(1300);
    QVERIFY(rowsFor(failed, sequence).isEmpty());
    QCOMPARE(rowsFor(replies, sequence).size(), 1);
}

void tst_ReadProperties::readFromAddress_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rawValue");

    QTest::newRow("fixture memory") << FIXTURE_1 << 42 << MSG_EE_READ << QStringLiteral("Startup Channel 2")
                                    << QStringLiteral("200");
    QTest::newRow("supply token") << SUPPLY_A << 18 << MSG_GET << QStringLiteral("Test Supply Mode")
                                  << QStringLiteral("9");
    QTest::newRow("RDM parameter") << RDM_FIXTURE << 0x00F0 << MSG_RDM_GET << QStringLiteral("Test RDM Address")
                                   << QStringLiteral("1");
}

void tst_ReadProperties::readFromAddress()
{
    QFETCH(QString, serial);
    QFETCH(int, address);
    QFETCH(int, requestType);
    QFETCH(QString, name);
    QFETCH(QString, rawValue);

    QSignalSpy raw(m_read, &VexaReadInterface::signalRawReadReply);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    const quint32 sequence = m_read->readFromAddress(supplyAIp(), serial, quint16(address), QByteArray());
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(replies, sequence));
    QCOMPARE(received(m_sim, m_since, requestType, supplyAIp()).size(), 1);
    const auto rawRow = rowsFor(raw, sequence).first();
    QCOMPARE(rawRow.at(3).toString(), QString::number(address));
    QCOMPARE(rawRow.at(4).toString(), rawValue);
    QCOMPARE(rowsFor(replies, sequence).first().at(3).toString(), name);
}

void tst_ReadProperties::readFromAddressWithUnreadableSerial()
{
    ZQUtilities *utilities = ZQUtilities::getInstance();
    const quint32 before = utilities->getSequenceNumber();
    QCOMPARE(m_read->readFromAddress(supplyAIp(), QStringLiteral("zz"), 6, QByteArray()), 0u);
    // The number was taken before the serial was checked.
    QCOMPARE(utilities->getSequenceNumber(), before + 2);
    QCOMPARE(m_read->read(supplyAIp(), QStringLiteral("zz"), QStringLiteral("Test DMX Offset")), 0u);
    QTest::qWait(200);
    QVERIFY(m_sim.log({{QStringLiteral("since"), m_since}, {QStringLiteral("port"), 6038}}).isEmpty());
}

void tst_ReadProperties::propertyLists()
{
    const QString deviceName = m_mapper->getPropertyName(QStringLiteral("DEVICE_NAME"));
    const QList<QString> all = m_read->getDevicePropertyList(SUPPLY_A, 1001);
    QVERIFY(all.contains(QStringLiteral("Test Supply Mode")));
    QVERIFY(all.contains(QStringLiteral("Test Static Location"))); // static values too
    QVERIFY(all.contains(deviceName));

    // A stored list filters and keeps the device's order.
    m_read->setPropertyList(7, {QStringLiteral("Test Port Count"), deviceName});
    QList<QString> expected;
    for (const QString &name : all)
        if (name == deviceName || name == QLatin1String("Test Port Count"))
            expected << name;
    QCOMPARE(m_read->getDevicePropertyList(SUPPLY_A, 7), expected);
    m_read->setPropertyList(7, {QStringLiteral("Test Uptime")});
    QCOMPARE(m_read->getDevicePropertyList(SUPPLY_A, 7), QList<QString>{QStringLiteral("Test Uptime")});

    QCOMPARE(m_read->getDevicePropertyListByCategory(SUPPLY_A, QStringLiteral("settings"), 1001),
             QList<QString>{QStringLiteral("Test Supply Mode")});
    QCOMPARE(m_read->getDevicePropertyListByCategory(SUPPLY_A, QStringLiteral("statistics"), 1001),
             QList<QString>{QStringLiteral("Test Uptime")});
    // The description's categories first; a static value takes the catalogue's.
    const QList<QString> information =
        m_read->getDevicePropertyListByCategory(SUPPLY_A, QStringLiteral("information"), 1001);
    QCOMPARE(QSet<QString>(information.begin(), information.end()),
             QSet<QString>({QStringLiteral("Test Port Count"), QStringLiteral("Test Static Location")}));
    m_read->setPropertyList(8, {QStringLiteral("Test Static Location")});
    QCOMPARE(m_read->getDevicePropertyListByCategory(SUPPLY_A, QStringLiteral("information"), 8),
             QList<QString>{QStringLiteral("Test Static Location")});
    const QList<QString> everything = m_read->getDevicePropertyListByCategory(SUPPLY_A, QString(), 1001);
    QCOMPARE(QSet<QString>(everything.begin(), everything.end()).size(), everything.size());
    QCOMPARE(QSet<QString>(everything.begin(), everything.end()), QSet<QString>(all.begin(), all.end()));

    const QHash<QString, QString> options =
        m_read->getDevicePropertyOptions(SUPPLY_A, QStringLiteral("Test Supply Mode"));
    const QHash<QString, QString> expectedOptions{{QStringLiteral("Off"), QStringLiteral("0")},
                                                  {QStringLiteral("On"), QStringLiteral("4660")}};
    QCOMPARE(options, expectedOptions);

    // Secondary descriptions chosen by product code.
    QCOMPARE(m_read->getDevicePropertyList(RDM_FIXTURE, QStringLiteral("D.0026-P.0101-F.0004"), 1001),
             QList<QString>{QStringLiteral("Device Info")});
    QVERIFY(m_read->getDevicePropertyList(QStringLiteral("0"), 1001).isEmpty());
}

void tst_ReadProperties::refusedReadLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::newRow("multi-byte fixture property") << FIXTURE_1 << QStringLiteral("Test DMX Offset");
    QTest::newRow("supply property") << SUPPLY_A << QStringLiteral("Test Port Count");
    QTest::newRow("RDM property") << RDM_FIXTURE << QStringLiteral("Test RDM Address");
}

void tst_ReadProperties::refusedReadLeavesNothingBehind()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    const QString outside = QStringLiteral("10.0.0.5"); // not in the interface's subnet
    QSignalSpy errors(m_read, &VexaReadInterface::signalErrorNetwork);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    QCOMPARE(m_read->read(outside, serial, property), 0u);
    QCOMPARE(m_read->readFromAddress(outside, serial, 80, QByteArray()), 0u);
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.first().at(0).toString(), outside);
    QTest::qWait(1300);
    QVERIFY(failed.isEmpty());
}

QTEST_GUILESS_MAIN(tst_ReadProperties)
#include "tst_readproperties.moc"
