// The map file's supply element "c": what a supply writes, how the reader
// takes each field (with its fall-backs), the port list and the properties.
#include "DataSupply.h"
#include "MapModel.h"

#include <QSignalSpy>
#include <QTest>

// Documents are made with a name: a default QDomDocument is null, and an
// element made through a copy of it dies with that copy.
namespace {

constexpr quint64 kSupplySerial = 0x00150001; // PDS-150e

QDomElement parse(QDomDocument &doc, const QString &body)
{
    const QString text = QStringLiteral("<c>%1</c>").arg(body);
    if (!doc.setContent(text))
        qFatal("bad test XML");
    return doc.documentElement();
}

QString childText(const QDomElement &element, const QString &tag)
{
    return element.firstChildElement(tag).text();
}

QString portsXml(const QStringList &ports)
{
    QString xml;
    for (const QString &port : ports)
        xml += QStringLiteral("<p>%1</p>").arg(port);
    return QStringLiteral("<pl>%1</pl>").arg(xml);
}

} // namespace

class tst_SupplyElement : public QObject
{
    Q_OBJECT

private slots:
    void writtenChildren();
    void portFlagsWrittenDecimal_data();
    void portFlagsWrittenDecimal();
    void portFlagsRead_data();
    void portFlagsRead();
    void portNumberAndType_data();
    void portNumberAndType();
    void portListWithComment();
    void sharedPortNumber();
    void emptyPortList();
    void longPortListCut();
    void macAndIp_data();
    void macAndIp();
    void missingFlag_data();
    void missingFlag();
    void dmxBufferSize_data();
    void dmxBufferSize();
    void malformedNumbers();
    void properties();
    void roundTrip();
};

void tst_SupplyElement::writtenChildren()
{
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    supply.setUID(0xABCDEF0123ull);
    supply.setSerialNumber(kSupplySerial);
    supply.setName("Roof <A&B>");
    supply.setMacAddress(QStringLiteral("aa:bb:cc:dd:ee:0f"));
    supply.addLight(0x1F);
    QDomDocument doc(QStringLiteral("map"));
    const QDomElement c = supply.getDomElement(doc);
    QStringList tags;
    for (QDomElement e = c.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.append(e.tagName());
    QCOMPARE(tags,
             QStringList({"t", "s", "n", "sn", "ip", "mac", "u", "d", "v", "vs", "family", "pl", "l", "properties"}));
    QCOMPARE(childText(c, "t"), QStringLiteral("2"));
    QCOMPARE(childText(c, "s"), QStringLiteral("ABCDEF0123"));
    QCOMPARE(childText(c, "n"), QStringLiteral("Roof <A&B>"));
    QCOMPARE(childText(c, "sn"), QStringLiteral("150001"));
    QCOMPARE(childText(c, "mac"), QStringLiteral("AA:BB:CC:DD:EE:0F"));
    QCOMPARE(childText(c, "d"), QStringLiteral("12"));
    QCOMPARE(childText(c, "l"), QStringLiteral("1F"));
    QVERIFY(c.firstChildElement("m").isNull()); // the missing flag is never written
}

void tst_SupplyElement::portFlagsWrittenDecimal_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("text");
    QTest::newRow("post-sync cleared") << 5u << "1";
    QTest::newRow("10") << 10u << "10";
    QTest::newRow("0x1F") << 0x1Fu << "27";
    QTest::newRow("upper bits dropped") << 0x10003u << "3";
}

void tst_SupplyElement::portFlagsWrittenDecimal()
{
    QFETCH(quint32, flags);
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    supply.setPortFlags(0, flags);
    QDomDocument doc(QStringLiteral("map"));
    const QDomElement c = supply.getDomElement(doc);
    QTEST(c.firstChildElement("pl").firstChildElement("p").firstChildElement("pf").text(), "text");
}

void tst_SupplyElement::portFlagsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("flags");
    QTest::newRow("decimal 10") << "10" << 10u;
    QTest::newRow("decimal 27") << "27" << 27u;
    QTest::newRow("older hexadecimal a") << "a" << 10u;
    QTest::newRow("older hexadecimal 1f") << "1f" << 31u;
    QTest::newRow("digits 0 to 9 as they are") << "9" << 9u;
    QTest::newRow("not a number") << "zz" << 0u;
    QTest::newRow("beyond 32 bits") << "4294967296" << 0u;
    QTest::newRow("empty") << "" << 0u;
}

void tst_SupplyElement::portFlagsRead()
{
    QFETCH(QString, text);
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, portsXml({QStringLiteral("<pn>1</pn><pf>%1</pf>").arg(text)}));
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QTEST(supply.getPortFlags(0), "flags");
}

void tst_SupplyElement::portNumberAndType_data()
{
    QTest::addColumn<QString>("pn");
    QTest::addColumn<QString>("pt");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("startCode");
    QTest::newRow("pn 0") << "0"
                          << "1" << 1 << 1 << 0;
    QTest::newRow("pn 256") << "256"
                            << "1" << 1 << 1 << 0;
    QTest::newRow("pn 300") << "300"
                            << "1" << 44 << 1 << 0;
    QTest::newRow("pn word") << "x"
                             << "1" << 1 << 1 << 0;
    QTest::newRow("pt 3") << "1"
                          << "3" << 1 << 3 << 0xFFF0;
    QTest::newRow("pt 5 kept") << "1"
                               << "5" << 1 << 5 << 0;
    QTest::newRow("pt 0") << "1"
                          << "0" << 1 << 1 << 0;
    QTest::newRow("pt 259") << "1"
                            << "259" << 1 << 3 << 0xFFF0;
}

void tst_SupplyElement::portNumberAndType()
{
    QFETCH(QString, pn);
    QFETCH(QString, pt);
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, portsXml({QStringLiteral("<pn>%1</pn><pt>%2</pt>").arg(pn, pt)}));
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QTEST(int(supply.getPortNumber(0)), "number");
    QTEST(int(supply.getPortType(0)), "type");
    QTEST(int(supply.getPortStartCode(0)), "startCode");
}

void tst_SupplyElement::portListWithComment()
{
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, "<pl><p><pn>5</pn></p><!-- note --><p><pn>6</pn><pt>3</pt></p><p><pn>7</pn></p></pl>");
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QCOMPARE(supply.getPortCount(), quint8(4));
    QCOMPARE(supply.getPortNumber(0), quint8(5));
    QCOMPARE(supply.getPortNumber(1), quint8(2)); // the comment's index keeps its defaults
    QCOMPARE(supply.getPortType(1), quint8(1));
    QCOMPARE(supply.getPortNumber(2), quint8(6));
    QCOMPARE(supply.getPortNumber(3), quint8(7));
    QCOMPARE(supply.getPortRedirectSize(), 7);
    QCOMPARE(supply.redirectedPortIndex(6), 3);
}

void tst_SupplyElement::sharedPortNumber()
{
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, portsXml({"<pn>2</pn>", "<pn>2</pn>"}));
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QCOMPARE(supply.getPortRedirectSize(), 2);
    QCOMPARE(supply.redirectedPortIndex(1), 1);
    QCOMPARE(supply.redirectedPortIndex(0), -1); // no port numbered 1
}

void tst_SupplyElement::emptyPortList()
{
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, "<pl/>");
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QCOMPARE(supply.getPortCount(), quint8(0));
    QCOMPARE(supply.getPortRedirectSize(), 0);
}

void tst_SupplyElement::longPortListCut()
{
    QStringList ports;
    for (int i = 0; i < 300; ++i)
        ports.append(QStringLiteral("<pn>%1</pn>").arg(i % 255 + 1));
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, portsXml(ports));
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    QSignalSpy messages(&supply, &DataSupply::msg);
    supply.load(&c);
    QCOMPARE(supply.getPortCount(), quint8(255));
    QCOMPARE(supply.getPortNumber(254), quint8(255));
    QCOMPARE(messages.count(), 1);

    // Read in the constructor, the message reaches the model that takes the supply.
    MapModel model;
    QSignalSpy modelMessages(&model, &MapModel::msg);
    auto *read = new DataSupply(DATASUPPLY_VEXA_IP, &c);
    read->setUID(0x77);
    QVERIFY(model.addDataSupply(read));
    QCOMPARE(modelMessages.count(), 1);
    QVERIFY(modelMessages.first().at(0).toString().contains(QStringLiteral("255")));
}

void tst_SupplyElement::macAndIp_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::newRow("lower-case mac kept") << "<mac>aa:bb:cc:dd:ee:ff</mac>"
                                         << "aa:bb:cc:dd:ee:ff"
                                         << "0.0.0.0";
    QTest::newRow("dashes") << "<mac>aa-bb-cc-dd-ee-ff</mac>"
                            << "00:00:00:00:00:00"
                            << "0.0.0.0";
    QTest::newRow("empty parts count") << "<mac>:::::</mac>"
                                       << ":::::"
                                       << "0.0.0.0";
    QTest::newRow("ip out of range") << "<ip>300.1.1.1</ip>"
                                     << "FF:FF:FF:FF:FF:FF"
                                     << "10.0.0.0";
    QTest::newRow("ip word") << "<ip>roof</ip>"
                             << "FF:FF:FF:FF:FF:FF"
                             << "10.0.0.0";
    // Invisible characters are no address either.
    QTest::newRow("ip a byte-order mark") << QStringLiteral("<ip>\ufeff</ip>") << "FF:FF:FF:FF:FF:FF"
                                          << "10.0.0.0";
    QTest::newRow("ip behind a zero-width space")
        << QStringLiteral("<ip>\u200b192.168.1.20</ip>") << "FF:FF:FF:FF:FF:FF" << "10.0.0.0";
    QTest::newRow("ipv6") << "<ip>fe80::1</ip>"
                          << "FF:FF:FF:FF:FF:FF"
                          << "fe80::1";
    QTest::newRow("ipv4") << "<ip>192.168.1.20</ip>"
                          << "FF:FF:FF:FF:FF:FF"
                          << "192.168.1.20";
}

void tst_SupplyElement::macAndIp()
{
    QFETCH(QString, body);
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, body);
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QTEST(supply.getMacString(), "mac");
    QTEST(supply.getIPAddress(), "ip");
    QDomDocument out(QStringLiteral("map"));
    QCOMPARE(childText(supply.getDomElement(out), "mac"), supply.getMacString().toUpper());
}

void tst_SupplyElement::missingFlag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("missing");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("word") << "yes" << true;
    QTest::newRow("0") << "0" << false;
}

void tst_SupplyElement::missingFlag()
{
    QFETCH(QString, text);
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, QStringLiteral("<m>%1</m>").arg(text));
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QTEST(supply.missing(), "missing");
}

void tst_SupplyElement::dmxBufferSize_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("size");
    QTest::newRow("absent") << "" << 12;
    QTest::newRow("word") << "<d>x</d>" << 512;
    QTest::newRow("40") << "<d>40</d>" << 40;
    QTest::newRow("zero clamped") << "<d>0</d>" << 1;
    QTest::newRow("negative clamped") << "<d>-5</d>" << 1;
    QTest::newRow("grown past one frame") << "<d>1536</d>" << 1536;
    QTest::newRow("largest int") << "<d>2147483647</d>" << 2147483647;
    QTest::newRow("beyond int") << "<d>2147483648</d>" << 512;
}

void tst_SupplyElement::dmxBufferSize()
{
    QFETCH(QString, body);
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, body);
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QTEST(supply.getDMXBufSize(), "size");
}

void tst_SupplyElement::malformedNumbers()
{
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc, "<t>x</t><s>zz</s><sn>-</sn><u>u</u><v>v</v><l>q</l><l>1a</l><unknown>1</unknown>");
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QCOMPARE(int(supply.type()), 0);
    QCOMPARE(supply.uid(), quint64(0xFFFFFFFF));
    QCOMPARE(supply.getSerialNumber(), quint64(0xFFFFFFFF));
    QCOMPARE(supply.getUniverseNumber(), 0u);
    QCOMPARE(supply.getVersion(), quint16(1));
    QCOMPARE(supply.getLights(), QList<quint64>({0x1A}));
}

void tst_SupplyElement::properties()
{
    QDomDocument doc(QStringLiteral("map"));
    QDomElement c = parse(doc,
                          QStringLiteral("<sn>150001</sn><properties>"
                                         "<DMX_ADDRESS>7</DMX_ADDRESS><DMX_ADDRESS>9</DMX_ADDRESS>"
                                         "<NOT_A_TOKEN>3</NOT_A_TOKEN><DMX_OFFSET>4</DMX_OFFSET>"
                                         "<DEVICE_NAME>Roof</DEVICE_NAME></properties>"));
    DataSupply supply(DATASUPPLY_VEXA_IP, &c);
    QCOMPARE(supply.getSerialNumber(), kSupplySerial);
    QCOMPARE(supply.getProperty("DMX Address"), QStringLiteral("7")); // the first wins
    QCOMPARE(supply.getProperty("Device Name"), QStringLiteral("Roof"));
    QCOMPARE(supply.getProperty("Unsupported Token: NOT_A_TOKEN"), QStringLiteral("3"));

    QDomDocument out(QStringLiteral("map"));
    const QDomElement written = supply.getDomElement(out).firstChildElement("properties");
    QCOMPARE(written.firstChildElement("DMX_ADDRESS").text(), QStringLiteral("7"));
    QCOMPARE(written.firstChildElement("DEVICE_NAME").text(), QStringLiteral("Roof"));
    QVERIFY(written.firstChildElement("NOT_A_TOKEN").isNull());
    QCOMPARE(written.childNodes().count(), 2);

    DataSupply unknown(DATASUPPLY_VEXA_IP, nullptr);
    unknown.setProperty("Device Name", "x");
    QCOMPARE(unknown.getDomElement(out).firstChildElement("properties").childNodes().count(), 0);
}

void tst_SupplyElement::roundTrip()
{
    DataSupply supply(DATASUPPLY_SACN, nullptr);
    supply.setUID(0x1122334455ull);
    supply.setName("Stage left");
    supply.setSerialNumber(kSupplySerial);
    supply.setIPAddress(QHostAddress("10.1.2.3"));
    supply.setUniverseNumber(4000000000u);
    supply.setDMXBufSize(300);
    supply.setVersion(3);
    supply.setVersionString("Orvane: PDS: 2.3.1: 77");
    supply.setDeviceFamily("PDS");
    supply.setPortCount(3);
    supply.setPortNumber(2, 9);
    supply.setPortType(1, 3);
    supply.setPortType(2, 7);
    supply.setPortFlags(0, 10);
    supply.setPortFlags(1, 0x1F);
    supply.addLight(0x30);
    supply.addLight(0x20);
    supply.setProperty("Device Name", "Stage left");

    QDomDocument doc(QStringLiteral("map"));
    QDomElement root = doc.createElement("map");
    doc.appendChild(root);
    root.appendChild(supply.getDomElement(doc));
    QDomDocument reread(QStringLiteral("map"));
    QVERIFY(reread.setContent(doc.toString(1)));
    QDomElement c = reread.documentElement().firstChildElement();
    DataSupply back(DATASUPPLY_VEXA_IP, &c);
    QCOMPARE(back.type(), DATASUPPLY_SACN);
    QCOMPARE(back.uid(), supply.uid());
    QCOMPARE(back.name(), supply.name());
    QCOMPARE(back.getSerialNumber(), kSupplySerial);
    QCOMPARE(back.getIPAddress(), QStringLiteral("10.1.2.3"));
    QCOMPARE(back.getUniverseNumber(), 4000000000u);
    QCOMPARE(back.getDMXBufSize(), 300);
    QCOMPARE(back.getVersion(), quint16(3));
    QCOMPARE(back.getRawVersionString(), supply.getRawVersionString());
    QCOMPARE(back.getDeviceFamily(), QStringLiteral("PDS"));
    QCOMPARE(back.getPortCount(), quint8(3));
    QCOMPARE(back.getPortNumber(2), quint8(9));
    QCOMPARE(back.getPortStartCode(1), quint16(0xFFF0));
    QCOMPARE(back.getPortType(2), quint8(7));
    QCOMPARE(back.getPortFlags(0), 10u);
    QCOMPARE(back.getPortFlags(1), 0x1Bu); // the post-sync value 4 is never saved
    QCOMPARE(back.getLights(), QList<quint64>({0x30, 0x20}));
    QCOMPARE(back.getProperty("Device Name"), QStringLiteral("Stage left"));
    QVERIFY(!back.missing());
}

QTEST_MAIN(tst_SupplyElement)
#include "tst_SupplyElement.moc"
