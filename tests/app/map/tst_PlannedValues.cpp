// The planned values a discovery's replies replaced: a supply's name,
// universe, address and properties are named when the device's reply gives
// another value, and not when the two texts stand for one value of the
// property's type.

#include "DataSupply.h"
#include "DeviceReply.h"
#include "MapModel.h"
#include "PlannedValues.h"

#include <QHostAddress>
#include <QTest>

namespace {
constexpr quint64 SUPPLY = 0x00150101;
constexpr quint64 KEYPAD = 0xFDB60001;
const QString NAME_KEY = QStringLiteral("@name");
const QString UNIVERSE_KEY = QStringLiteral("@universe");
const QString ADDRESS_KEY = QStringLiteral("@ip");
} // namespace

class tst_PlannedValues : public QObject
{
    Q_OBJECT

private slots:
    void replacedValues_data();
    void replacedValues();
};

void tst_PlannedValues::replacedValues_data()
{
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("planned");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("line"); // empty: nothing named

    // 198.51.100.1 in the device's form: its first part in the lowest byte.
    const QString gateway = QString::number(198u + (51u << 8) + (100u << 16) + (1u << 24));
    QTest::newRow("unicast address dotted, read as a number") << KEYPAD << "Unicast IP Address"
                                                              << "0.0.0.0"
                                                              << "0" << QString();
    QTest::newRow("gateway dotted, read as a number") << SUPPLY << "Default Gateway"
                                                      << "198.51.100.1" << gateway << QString();
    QTest::newRow("gateway another address")
        << SUPPLY << "Default Gateway"
        << "198.51.100.2" << gateway << QStringLiteral("Default Gateway 198.51.100.2 (device: %1)").arg(gateway);
    QTest::newRow("listed value in another case") << KEYPAD << "Protocol Version"
                                                  << "vexa v2"
                                                  << "Vexa V2" << QString();
    QTest::newRow("listed value another") << KEYPAD << "Protocol Version"
                                          << "Vexa V1"
                                          << "Vexa V2"
                                          << "Protocol Version Vexa V1 (device: Vexa V2)";
    QTest::newRow("name") << SUPPLY << NAME_KEY << "Stage Left Truss"
                          << "Stage Left"
                          << "Name Stage Left Truss (device: Stage Left)";
    QTest::newRow("name in another case") << SUPPLY << NAME_KEY << "stage left"
                                          << "Stage Left"
                                          << "Name stage left (device: Stage Left)";
    QTest::newRow("universe") << SUPPLY << UNIVERSE_KEY << "7"
                              << "4"
                              << "Vexa Universe 7 (device: 4)";
    QTest::newRow("universe the same") << SUPPLY << UNIVERSE_KEY << "4"
                                       << "4" << QString();
    QTest::newRow("address") << SUPPLY << ADDRESS_KEY << "198.51.100.77"
                             << "198.51.100.3"
                             << "IP Address 198.51.100.77 (device: 198.51.100.3)";
    QTest::newRow("address the same") << SUPPLY << ADDRESS_KEY << "198.51.100.3"
                                      << "198.51.100.3" << QString();
}

void tst_PlannedValues::replacedValues()
{
    QFETCH(quint64, serial);
    QFETCH(QString, key);
    QFETCH(QString, planned);
    QFETCH(QString, device);
    QFETCH(QString, line);

    MapModel model;
    auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    supply->setUID(serial);
    supply->setSerialNumber(serial);
    supply->setName(QStringLiteral("Supply"));
    supply->setIPAddress(QHostAddress(QStringLiteral("198.51.100.3")));
    supply->setUniverseNumber(4);
    // The plan's value, as a file or the user sets it.
    if (key == NAME_KEY)
        supply->setName(planned);
    else if (key == UNIVERSE_KEY)
        supply->setUniverseNumber(planned.toUInt());
    else if (key == ADDRESS_KEY)
        supply->setIPAddress(QHostAddress(planned));
    else
        supply->setProperty(key, planned);
    QVERIFY(model.addDataSupply(supply));
    const QString plannedName = supply->name();

    PlannedValues values;
    values.take(model);
    // The reply: the device's values of every key the plan held.
    DeviceReply::storeName(supply, key == NAME_KEY ? device : supply->name());
    DeviceReply::storeUniverse(supply, key == UNIVERSE_KEY ? device.toUInt() : 4u);
    DeviceReply::storeAddress(supply, key == ADDRESS_KEY ? device : QStringLiteral("198.51.100.3"));
    if (!key.startsWith(QLatin1Char('@')))
        DeviceReply::storeProperty(supply, key, device);

    const QStringList lines = values.replaced(model);
    if (line.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
    } else {
        QCOMPARE(lines,
                 QStringList{QStringLiteral("%1, %2: %3").arg(plannedName, supply->getSerialNumberString(), line)});
    }
    // Named once: a later look finds nothing more.
    QVERIFY(values.replaced(model).isEmpty());
}

QTEST_MAIN(tst_PlannedValues)
#include "tst_PlannedValues.moc"
