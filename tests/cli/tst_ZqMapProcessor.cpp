#include "ZqDataParser.h"
#include "ZqMapProcessor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_ZqMapProcessor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void suppliesAndFixtures();
    void refusedFiles_data();
    void refusedFiles();
    void fixtureSerialForms_data();
    void fixtureSerialForms();
    void versionText_data();
    void versionText();

private:
    // Loads the text as a map file; returns the published records.
    QList<QJsonObject> load(const QString &text, bool *result = nullptr, bool *finishedStatus = nullptr);

    QTemporaryDir m_dir;
    int m_files = 0;
};

void tst_ZqMapProcessor::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QList<QJsonObject> tst_ZqMapProcessor::load(const QString &text, bool *result, bool *finishedStatus)
{
    const QString path = m_dir.filePath(QStringLiteral("map%1.xml").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return {};
    file.close();

    ZqMapProcessor processor;
    QSignalSpy published(&processor, &ZqMapProcessor::publish);
    QSignalSpy finished(&processor, &ZqMapProcessor::finished);
    const bool ok = processor.loadFile(path);
    if (result)
        *result = ok;
    if (finishedStatus)
        *finishedStatus = finished.size() == 1 && finished.first().first().toBool();
    QList<QJsonObject> records;
    for (const QList<QVariant> &arguments : published)
        records.append(QJsonDocument::fromJson(arguments.first().toString().toUtf8()).object());
    return records;
}

namespace {

QString propertyValue(const QJsonObject &record, const QString &name)
{
    const QJsonArray properties = record.value(QStringLiteral("properties")).toArray();
    for (const QJsonValue &value : properties) {
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            return value.toObject().value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("<missing>");
}

} // namespace

// One supply and its fixtures, with the parts the reader must skip: a group,
// a version element, comments, a fixture listed before its supply, a fixture
// whose supply reference differs in letter case and a supply without address.
void tst_ZqMapProcessor::suppliesAndFixtures()
{
    const QString map = QStringLiteral(
        "<map>"
        "<version>3</version>"
        "<l><n>Early</n><sn>100</sn><c>5a51000a0b0c</c></l>"
        "<c><n>Supply A</n><sn>5a51000a0b0c</sn><ip>10.0.0.5</ip><mac>00:11:22:33:44:55</mac><u>7</u>"
        "<name>long form is ignored</name><!-- note --></c>"
        "<g><n>Group</n></g>"
        "<l><n>Spot</n><sn>4294967295</sn><c>5a51000a0b0c</c>"
        "<properties><DMX_OFFSET>0</DMX_OFFSET><Other>x</Other></properties></l>"
        "<l><n>Wash</n><sn>4294967296</sn><c>5a51000a0b0c</c>"
        "<properties><DMX_OFFSET>-4</DMX_OFFSET></properties></l>"
        "<l><n>Wrong case</n><sn>200</sn><c>5A51000A0B0C</c></l>"
        "<c><n>No address</n><sn>5a51000a0b0d</sn></c>"
        "</map>");
    bool ok = false;
    bool finished = false;
    const QList<QJsonObject> records = load(map, &ok, &finished);
    QVERIFY(ok);
    QVERIFY(finished);
    QCOMPARE(records.size(), 3);

    const QJsonObject supply = records.at(0);
    QCOMPARE(supply.value(QStringLiteral("name")).toString(), QStringLiteral("Supply A"));
    QCOMPARE(supply.value(QStringLiteral("type")).toString(), QStringLiteral("supply"));
    QCOMPARE(supply.value(QStringLiteral("address")).toString(), QStringLiteral("10.0.0.5"));
    QCOMPARE(supply.value(QStringLiteral("serial")).toString(), QStringLiteral("5a51000a0b0c"));
    QCOMPARE(supply.value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(supply.value(QStringLiteral("statusDescription")).toString(), QStringLiteral("OFFLINE"));
    QCOMPARE(propertyValue(supply, QStringLiteral("mac")), QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(propertyValue(supply, QStringLiteral("universe")), QStringLiteral("7"));

    const QJsonObject spot = records.at(1);
    QCOMPARE(spot.value(QStringLiteral("name")).toString(), QStringLiteral("Spot"));
    QCOMPARE(spot.value(QStringLiteral("type")).toString(), QStringLiteral("fixture"));
    QCOMPARE(spot.value(QStringLiteral("address")).toString(), QStringLiteral("10.0.0.5"));
    QCOMPARE(spot.value(QStringLiteral("serial")).toString(), QStringLiteral("FFFFFFFF"));
    QCOMPARE(spot.value(QStringLiteral("statusDescription")).toString(), QStringLiteral("OFFLINE"));

    const QJsonObject wash = records.at(2);
    QCOMPARE(wash.value(QStringLiteral("serial")).toString(), QStringLiteral("000100000000"));
}

void tst_ZqMapProcessor::refusedFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("comment before root") << QStringLiteral("<!-- saved --><map><c><sn>1</sn><ip>10.0.0.5</ip></c></map>");
    QTest::newRow("other root") << QStringLiteral("<mapfile><c><sn>1</sn><ip>10.0.0.5</ip></c></mapfile>");
    QTest::newRow("root in capitals") << QStringLiteral("<MAP><c><sn>1</sn><ip>10.0.0.5</ip></c></MAP>");
    QTest::newRow("not well formed") << QStringLiteral("<map><c><sn>1</sn>");
    QTest::newRow("empty file") << QString();
}

void tst_ZqMapProcessor::refusedFiles()
{
    QFETCH(QString, text);
    bool ok = true;
    bool finished = true;
    QVERIFY(load(text, &ok, &finished).isEmpty());
    QVERIFY(!ok);
    QVERIFY(!finished);
}

void tst_ZqMapProcessor::fixtureSerialForms_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("dmxOffset");
    QTest::addColumn<QString>("printedOffset");
    QTest::newRow("largest 32-bit") << "4294967295" << "FFFFFFFF" << "0" << "1";
    QTest::newRow("above 32 bits") << "4294967296" << "000100000000" << "511" << "512";
    QTest::newRow("small") << "255" << "000000FF" << "-1" << "-1";
    QTest::newRow("not decimal") << "0x10" << "FFFFFFFF" << "abc" << "abc";
}

// A fixture serial is printed in its hexadecimal text form, colons removed;
// DMX_OFFSET counts from 0 in the file and from 1 in the output.
void tst_ZqMapProcessor::fixtureSerialForms()
{
    QFETCH(QString, sn);
    QFETCH(QString, serial);
    QFETCH(QString, dmxOffset);
    QFETCH(QString, printedOffset);
    const QString map = QStringLiteral("<map><c><sn>S</sn><ip>10.0.0.9</ip></c>"
                                       "<l><sn>%1</sn><c>S</c><properties><DMX_OFFSET>%2</DMX_OFFSET></properties></l>"
                                       "</map>")
                            .arg(sn, dmxOffset);
    const QList<QJsonObject> records = load(map);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).value(QStringLiteral("serial")).toString(), serial);
    const QJsonArray properties = records.at(1).value(QStringLiteral("properties")).toArray();
    QCOMPARE(properties.size(), 1);
    QCOMPARE(properties.at(0).toObject().value(QStringLiteral("value")).toString(), printedOffset);
}

void tst_ZqMapProcessor::versionText_data()
{
    QTest::addColumn<QString>("vs");
    QTest::addColumn<QStringList>("expected"); // name, value, ...
    // The character before each colon goes with it; the blank after stays.
    QTest::newRow("four parts") << "Orvane :HXU-4 :2.1 :7"
                                << QStringList{"manufacturer", "Orvane", "type", "HXU-4", "firmware-version", "2.1 V7"};
    QTest::newRow("blank after colon") << "Orvane : HXU"
                                       << QStringList{"manufacturer", "Orvane", "type", " HXU"};
    QTest::newRow("three parts") << "A :B :C" << QStringList{"manufacturer", "A", "type", "B", "firmware-version", "C"};
    QTest::newRow("five parts") << "A :B :C :D :E"
                                << QStringList{"manufacturer", "A", "type", "B", "firmware-version", "C VD"};
    QTest::newRow("one part") << "Orvane" << QStringList{"manufacturer", "Orvane"};
}

void tst_ZqMapProcessor::versionText()
{
    QFETCH(QString, vs);
    QFETCH(QStringList, expected);
    const QString map = QStringLiteral("<map><c><sn>S</sn><ip>10.0.0.9</ip><vs>%1</vs></c></map>").arg(vs);
    const QList<QJsonObject> records = load(map);
    QCOMPARE(records.size(), 1);
    const QJsonArray properties = records.first().value(QStringLiteral("properties")).toArray();
    QStringList actual;
    for (const QJsonValue &value : properties)
        actual << value.toObject().value(QStringLiteral("name")).toString()
               << value.toObject().value(QStringLiteral("value")).toString();
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(tst_ZqMapProcessor)
#include "tst_ZqMapProcessor.moc"
