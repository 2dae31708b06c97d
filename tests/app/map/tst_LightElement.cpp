// The map file's light element "l": number forms, reader fall-backs,
// properties and additional data.
#include "Light.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Documents are made with a name: a default QDomDocument is null, and an
// element made through a copy of it dies with that copy.
namespace {

// QString::arg() writes this in decimal, 1179649, which is the form the reader takes for "sn".
constexpr quint64 kLightSerial = 0x00120001; // Lumatrace 12 RGB

// Wraps the body in one "l" root, so that several sibling elements still make a well-formed
// document. The nodes belong to doc, so the caller must keep doc alive for as long as it uses the
// returned element.
QDomElement parse(QDomDocument &doc, const QString &body)
{
    // Bodies with a %1 of their own must be filled in before the call, since text put in by arg()
    // is not searched again. qFatal stops the whole run here because QVERIFY returns without a
    // value and cannot be used in a function that returns an element.
    if (!doc.setContent(QStringLiteral("<l>%1</l>").arg(body)))
        qFatal("bad test XML");
    return doc.documentElement();
}

// Looks at direct children only. A missing tag gives a null element with empty text, so a
// comparison with a non-empty text fails instead of crashing.
QString childText(const QDomElement &element, const QString &tag)
{
    return element.firstChildElement(tag).text();
}

// Gives the element as the light makes it. It is not yet part of a tree that can be saved;
// roundTrip() has to append it to a root itself. As in parse(), doc must outlive the result.
QDomElement written(const Light &light, QDomDocument &doc)
{
    return light.getDomElement(doc);
}

} // namespace

// The class has no fields: the tests make their own lights and documents, so they can run in any
// order or alone. Qt Test runs a slot once for each row of the slot with the same name and "_data"
// at its end.
class tst_LightElement : public QObject
{
    Q_OBJECT

private slots:
    void writtenChildren();
    void numberForms_data();
    void numberForms();
    void geometryForms_data();
    void geometryForms();
    void readFallbacks_data();
    void readFallbacks();
    void channelSetsDmxAddress();
    void ignoredTags();
    void propertiesReadAndWritten();
    void additionalData();
    void prefixKeptWithoutSecondaryDevice();
    void roundTrip();
};

// Uses a light with nothing set, which shows that the tags are written even when they hold only
// defaults.
void tst_LightElement::writtenChildren()
{
    Light light;
    QDomDocument doc(QStringLiteral("map"));
    const QDomElement l = written(light, doc);
    QStringList tags;
    for (QDomElement e = l.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.append(e.tagName());
    // The lists are compared by position, so a missing, added or moved tag fails. The order
    // matters to the reader as well: "ch" must come before "properties", as
    // channelSetsDmxAddress() shows.
    QCOMPARE(tags,
             QStringList({"s",
                          "n",
                          "pn",
                          "ln",
                          "f",
                          "c",
                          "fc",
                          "x",
                          "y",
                          "z",
                          "q0",
                          "q1",
                          "q2",
                          "q3",
                          "ch",
                          "sn",
                          "tintlockprofileid",
                          "tintlockiomode",
                          "properties",
                          "additional_data"}));
    // A missing element would have no child nodes either; the comparison of tags above is what
    // proves that the element is there.
    QVERIFY(l.firstChildElement("additional_data").childNodes().isEmpty());
}

// The rows pin the number base of each tag: "s" and "fc" are upper-case hexadecimal without a
// prefix, "sn" and "ch" are decimal.
void tst_LightElement::numberForms_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("text");
    // 26 would be 1A in hexadecimal, so the wrong base cannot pass unseen. 511 below does the same
    // for the channel, as it would be 1FF.
    QTest::newRow("sn 26 decimal") << "sn"
                                   << "26";
    QTest::newRow("fc -1") << "fc"
                           << "-1";
    QTest::newRow("fc 255") << "fc"
                            << "FF";
    QTest::newRow("uid hexadecimal") << "s"
                                     << "ABC";
    QTest::newRow("channel") << "ch"
                             << "511";
}

// Sets the values for all rows on one light and then compares only the tag that the current row
// names.
void tst_LightElement::numberForms()
{
    QFETCH(QString, tag);
    QFETCH(QString, text);
    Light light;
    light.setSerialNumber(26);
    light.setUID(0xABC);
    light.setChannel(511);
    QDomDocument doc(QStringLiteral("map"));
    // The expected text also picks the input: only the row "fc -1" sets -1, the others set 255,
    // which must come out as FF.
    if (text == QLatin1String("-1"))
        light.setFixtureCode(-1);
    else
        light.setFixtureCode(255);
    QCOMPARE(childText(written(light, doc), tag), text);
}

// Geometry is written with exactly six decimals, rounded and padded with zeros: 1.23456789 becomes
// 1.234568 and 12.5 becomes 12.500000.
void tst_LightElement::geometryForms_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.23456789") << 1.23456789 << "1.234568";
    QTest::newRow("12.5") << 12.5 << "12.500000";
    QTest::newRow("negative") << -0.25 << "-0.250000";
    QTest::newRow("infinite upper-cased") << qInf() << "INF";
}

// Puts the row's value into one position and one rotation field, to show that both kinds share the
// same text form.
void tst_LightElement::geometryForms()
{
    QFETCH(double, value);
    Light light;
    Geometry g;
    g.x = value;
    g.q2 = value;
    light.setGeometry(g);
    QDomDocument doc(QStringLiteral("map"));
    const QDomElement l = written(light, doc);
    QTEST(childText(l, "x"), "text");
    QTEST(childText(l, "q2"), "text");
    // q3 is not set here, so this is the value of a fresh Geometry, 1, in the same six-decimal
    // form.
    QCOMPARE(childText(l, "q3"), QStringLiteral("1.000000"));
}

// The "value" column is the field after reading, in decimal. Text that is no number gives 0 for
// "x", "pn" and the profile, -1 for "fc", and 4294967295 for "s", "f" and "sn".
void tst_LightElement::readFallbacks_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // A comma is not taken as a decimal point. The whole text is refused, so the result is 0 and
    // not the 1 in front of the comma.
    QTest::newRow("x with comma") << "<x>1,5</x>"
                                  << "x"
                                  << "0";
    QTest::newRow("x") << "<x>2.25</x>"
                       << "x"
                       << "2.25";
    QTest::newRow("x as written, negative") << "<x>-12.500000</x>"
                                            << "x"
                                            << "-12.5";
    QTest::newRow("x without leading digit") << "<x>.5</x>"
                                             << "x"
                                             << "0.5";
    QTest::newRow("x without fraction digits") << "<x>-3.</x>"
                                               << "x"
                                               << "-3";
    QTest::newRow("x with exponent") << "<x>1e3</x>"
                                     << "x"
                                     << "1000";
    QTest::newRow("x with two points") << "<x>1.2.3</x>"
                                       << "x"
                                       << "0";
    QTest::newRow("x minus inside") << "<x>1.-5</x>"
                                    << "x"
                                    << "0";
    // The port number is kept in 8 bits, so the higher bits are lost: 258 - 256 = 2.
    QTest::newRow("pn 258") << "<pn>258</pn>"
                            << "pn"
                            << "2";
    QTest::newRow("pn word") << "<pn>a</pn>"
                             << "pn"
                             << "0";
    // The sign stands before hexadecimal digits: 1A is 26, so the code is -26.
    QTest::newRow("fc -1A") << "<fc>-1A</fc>"
                            << "fc"
                            << "-26";
    QTest::newRow("fc word") << "<fc>zz</fc>"
                             << "fc"
                             << "-1";
    QTest::newRow("fc lower-case") << "<fc>ff</fc>"
                                   << "fc"
                                   << "255";
    // The fall-back is the largest 32-bit number, although a UID can be longer: roundTrip() stores
    // 0xFEDCBA9876.
    QTest::newRow("uid word") << "<s>zz</s>"
                              << "s"
                              << "4294967295";
    // Lower-case digits are read too: 10 * 256 + 11 * 16 + 12 = 2748.
    QTest::newRow("supply lower-case") << "<c>abc</c>"
                                       << "c"
                                       << "2748";
    QTest::newRow("fixture word") << "<f>-</f>"
                                  << "f"
                                  << "4294967295";
    // 1A would be 26 in hexadecimal, but "sn" is decimal, so the text counts as unreadable.
    QTest::newRow("sn word") << "<sn>1A</sn>"
                             << "sn"
                             << "4294967295";
    // This is one more than the largest unsigned 32-bit number.
    QTest::newRow("ln beyond 32 bits") << "<ln>4294967296</ln>"
                                       << "ln"
                                       << "0";
    QTest::newRow("profile word") << "<tintlockprofileid>p</tintlockprofileid>"
                                  << "profile"
                                  << "0";
    // "self" is read like "s", in hexadecimal, so 10 gives 16.
    QTest::newRow("long tags") << "<self>10</self><fixturecode>10</fixturecode>"
                               << "s"
                               << "16";
}

// Turns the field into text, so that one string column can serve fields of different types. A
// field name without a branch below leaves the text empty, and the row fails.
void tst_LightElement::readFallbacks()
{
    QFETCH(QString, body);
    QFETCH(QString, field);
    QDomDocument doc(QStringLiteral("map"));
    QDomElement l = parse(doc, body);
    Light light(&l);
    QString value;
    // QString::number() gives a double its shortest plain form here, hence "-3" for "-3." and
    // "1000" for "1e3".
    if (field == "x")
        value = QString::number(light.geometry().x);
    else if (field == "pn")
        value = QString::number(light.portNumber());
    else if (field == "fc")
        value = QString::number(light.fixtureCode());
    else if (field == "s")
        value = QString::number(light.uid());
    else if (field == "c")
        value = QString::number(light.DataSupplyUID());
    else if (field == "f")
        value = QString::number(light.fixtureUID());
    else if (field == "sn")
        value = QString::number(light.serialNumber());
    else if (field == "ln")
        value = QString::number(light.lightNumber());
    else if (field == "profile")
        value = QString::number(light.getTintlockProfileId());
    QTEST(value, "value");
}

// The channel counts from 0 and the DMX address from 1, so reading "ch" sets the address to the
// channel plus one.
void tst_LightElement::channelSetsDmxAddress()
{
    // Text that is no number falls back to channel 0, so both inputs must end at address 1.
    for (const QString &text : {QStringLiteral("0"), QStringLiteral("x")}) {
        QDomDocument doc(QStringLiteral("map"));
        QDomElement l = parse(doc, QStringLiteral("<ch>%1</ch>").arg(text));
        Light light(&l);
        QCOMPARE(light.channel(), 0);
        QCOMPARE(light.getProperty("DMX Address"), QStringLiteral("1"));
    }
    // "ch" stands before "properties": the channel's address wins.
    QDomDocument doc(QStringLiteral("map"));
    QDomElement l = parse(doc,
                          QStringLiteral("<sn>%1</sn><ch>40</ch><properties><DMX_ADDRESS>7</DMX_ADDRESS>"
                                         "</properties>")
                              .arg(kLightSerial));
    Light light(&l);
    // Channel 40 gives address 41; the 7 read after it does not replace that.
    QCOMPARE(light.getProperty("DMX Address"), QStringLiteral("41"));

    // A light saved before its address was read loads without one; a file
    // that holds an address property for it keeps that as before.
    QDomDocument unread(QStringLiteral("map"));
    // Channel -1 marks a light without an address. Adding one as usual would give 0, but the
    // property must not be set at all.
    QDomElement u = parse(unread, QStringLiteral("<ch>-1</ch>"));
    Light notRead(&u);
    QCOMPARE(notRead.channel(), -1);
    QVERIFY(!notRead.hasProperty("DMX Address"));
    QDomDocument zero(QStringLiteral("map"));
    QDomElement z = parse(zero,
                          QStringLiteral("<sn>%1</sn><ch>-1</ch><properties><DMX_ADDRESS>0</DMX_ADDRESS>"
                                         "</properties>")
                              .arg(kLightSerial));
    Light addressZero(&z);
    QCOMPARE(addressZero.channel(), -1);
    // As the light above shows, channel -1 sets no address, so this 0 can only come from the
    // file's property.
    QCOMPARE(addressZero.getProperty("DMX Address"), QStringLiteral("0"));
}

// A "node_id" directly below "l" has no effect; additionalData() shows that it counts inside
// "additional_data".
void tst_LightElement::ignoredTags()
{
    QDomDocument doc(QStringLiteral("map"));
    QDomElement l = parse(doc, "<node_id>{00000000-0000-0000-0000-000000000001}</node_id><l>5</l><zz>1</zz>");
    Light light(&l);
    QVERIFY(light.isPrimaryLight());
    // An absent "s" leaves the UID at its default 0, unlike an unreadable one, which gives
    // 4294967295.
    QCOMPARE(light.uid(), quint64(0));
    QCOMPARE(light.name(), QStringLiteral("Default Light"));
}

// Reads properties by their upper-case tags, checks them under their display names, and then
// writes them back.
void tst_LightElement::propertiesReadAndWritten()
{
    QDomDocument doc(QStringLiteral("map"));
    QDomElement l = parse(doc,
                          QStringLiteral("<sn>%1</sn><properties>"
                                         "<DIMMING_CURVE>1</DIMMING_CURVE><RDM_DIMMING_CURVE>3</RDM_DIMMING_CURVE>"
                                         "<DMX_OFFSET>9</DMX_OFFSET><FIRMWARE_VERSION>1.2.3</FIRMWARE_VERSION>"
                                         "<NOT_A_TOKEN>x</NOT_A_TOKEN><LED_CHEMISTRY>3</LED_CHEMISTRY>"
                                         "</properties>")
                              .arg(kLightSerial));
    Light light(&l);
    QVERIFY(light.hasProperty("Dimming Curve")); // the first of two elements wins
    // DIMMING_CURVE and RDM_DIMMING_CURVE set the same property. The later 3 does not replace the
    // 1.
    QCOMPARE(light.getDimmingCurve(), 1u);
    QVERIFY(!light.hasProperty("DMX Address")); // DMX_OFFSET is neither read
    QCOMPARE(light.getProperty("Firmware Version"), QStringLiteral("1.2.3"));
    // The file holds the code 3, the property shows its name, and the writer must turn it back
    // into the code, as checked below.
    QCOMPARE(light.getProperty("LED Chemistry"), QStringLiteral("RGBAW"));
    QCOMPARE(light.getLedChemistry(), 3u);
    QCOMPARE(light.getRawChannelCount(), 5);
    // An unknown tag is not dropped on reading: it stays visible under this marked name, but it is
    // not written out again.
    QVERIFY(light.hasProperty("Unsupported Token: NOT_A_TOKEN"));

    // The light now has an address, so the missing DMX_OFFSET below cannot be explained by there
    // being no address to write.
    light.setProperty("DMX Address", "5");
    QDomDocument out(QStringLiteral("map"));
    const QDomElement properties = written(light, out).firstChildElement("properties");
    QVERIFY(properties.firstChildElement("DMX_OFFSET").isNull()); // ... nor written
    QVERIFY(properties.firstChildElement("NOT_A_TOKEN").isNull());
    QCOMPARE(properties.firstChildElement("DIMMING_CURVE").text(), QStringLiteral("1"));
    QCOMPARE(properties.firstChildElement("LED_CHEMISTRY").text(), QStringLiteral("3"));
    QCOMPARE(properties.firstChildElement("FIRMWARE_VERSION").text(), QStringLiteral("1.2.3"));
}

// "node_id" has a meaning of its own among the additional data: it sets the node ID and makes the
// light a non-primary one.
void tst_LightElement::additionalData()
{
    QDomDocument doc(QStringLiteral("map"));
    QDomElement l = parse(doc,
                          "<additional_data><node_id>{6f1c6b0e-9a43-4d7e-8a31-2b1e0f0d9c11}</node_id>"
                          "<k>1</k><k>2</k></additional_data>");
    Light light(&l);
    QCOMPARE(light.getAdditionalDataValue("k"), QStringLiteral("2")); // the last wins
    QVERIFY(!light.isPrimaryLight());
    QCOMPARE(light.getNodeID(), QUuid::fromString(QStringLiteral("{6f1c6b0e-9a43-4d7e-8a31-2b1e0f0d9c11}")));
    QDomDocument out(QStringLiteral("map"));
    const QDomElement data = written(light, out).firstChildElement("additional_data");
    // Three elements were read and two are written, because the repeated "k" has become one entry.
    QCOMPARE(data.childNodes().count(), 2);
    QCOMPARE(data.firstChildElement("k").text(), QStringLiteral("2"));
}

// Loads into a light that already holds values. Without a secondary device in the element, the
// earlier prefix must survive while the name is replaced.
void tst_LightElement::prefixKeptWithoutSecondaryDevice()
{
    Light light;
    light.setLightNamePrefix("Before");
    // The spy starts after the prefix is set, so that only signals from load() are counted. One
    // load must give exactly one signal.
    QSignalSpy updated(&light, &Light::updatedLight);
    QDomDocument doc(QStringLiteral("map"));
    QDomElement l = parse(doc, "<n>Node</n>");
    light.load(&l);
    QCOMPARE(light.getLightNamePrefix(), QStringLiteral("Before"));
    QCOMPARE(light.name(), QStringLiteral("Node"));
    QCOMPARE(updated.count(), 1);
}

// Goes through the saved text, so escaping and rounding are part of the test. The values are
// chosen for their edges: a UID beyond 32 bits, a negative fixture code, and "&" and "<", which
// XML must escape.
void tst_LightElement::roundTrip()
{
    Light light;
    light.setUID(0xFEDCBA9876ull);
    light.setName("Cove & 1");
    light.setSerialNumber(kLightSerial);
    light.setDataSupplyUID(0x150001);
    light.setPortNumber(3);
    light.setLightNumber(77);
    light.setFixtureUID(0x44);
    light.setFixtureCode(-300);
    light.setChannel(123);
    Geometry g;
    g.x = 10.1234567;
    g.y = -3.5;
    g.setRotationZAxis(30);
    light.setGeometry(g);
    light.setTintlockProfileId(5);
    light.setTintlockIoMode(3);
    light.setAdditionalDataValue("note", "a<b");
    light.setProperty("Dimming Curve", "Square Law");

    QDomDocument doc(QStringLiteral("map"));
    QDomElement root = doc.createElement("map");
    doc.appendChild(root);
    root.appendChild(light.getDomElement(doc));
    const QString text = doc.toString(1);
    QVERIFY(QRegularExpression("<x>10\\.123457</x>").match(text).hasMatch());
    QDomDocument reread(QStringLiteral("map"));
    QVERIFY(reread.setContent(text));
    // The light is the first child of the "map" root here, not the root itself as in parse().
    QDomElement l = reread.documentElement().firstChildElement();
    Light back(&l);
    QCOMPARE(back.uid(), light.uid());
    QCOMPARE(back.name(), light.name());
    QCOMPARE(back.serialNumber(), kLightSerial);
    QCOMPARE(back.DataSupplyUID(), quint64(0x150001));
    QCOMPARE(back.portNumber(), quint8(3));
    QCOMPARE(back.lightNumber(), 77u);
    QCOMPARE(back.fixtureUID(), quint64(0x44));
    QCOMPARE(back.fixtureCode(), -300);
    QCOMPARE(back.channel(), 123);
    QCOMPARE(back.getProperty("DMX Address"), QStringLiteral("124"));
    // Six decimals are all that the file keeps, so this is compared with the rounded 10.123457 and
    // not with the 10.1234567 that was set.
    QCOMPARE(back.geometry().x, 10.123457);
    QCOMPARE(back.geometry().y, -3.5);
    // The rotation is rounded to six decimals as well, so it can only match within that step.
    QVERIFY(qAbs(back.geometry().q2 - g.q2) < 1e-6);
    QCOMPARE(back.getTintlockIoMode(), 3);
    QCOMPARE(back.getAdditionalDataValue("note"), QStringLiteral("a<b"));
    QCOMPARE(back.getProperty("Dimming Curve"), QStringLiteral("Square Law"));
    // The name "Square Law" and the code 1 are two views of the same property, and both must
    // survive.
    QCOMPARE(back.getDimmingCurve(), 1u);
}

QTEST_MAIN(tst_LightElement)
#include "tst_LightElement.moc"
