// A CSV import while discoveries churn the model: at every pause of the
// import (its waits, its writes, its read-backs, the question box) the map
// builder's discovery roads (as the task layer relays them) delete supplies with or without their fixtures,
// make them anew under the same uid, list fixtures behind another supply and
// drop fixtures. Under the address sanitizer nothing held from before a pause
// may be used after it; after every import and discovery each uid a supply
// lists is a light of the model, and a light stands behind the one supply
// that lists it.
#include "AddressingTestKit.h"
#include "CsvHandler.h"
#include "CsvTestKit.h"
#include "DataSupply.h"
#include "Light.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"

#include "app/tasks/FakeTaskBackend.h"
#include "app/tasks/RecordingTaskLayer.h"
#include "dictionary/TimeScale.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace CsvTestKit;

namespace {
const QString HEADER = QStringLiteral("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address");
const QString ADAPTER = QStringLiteral("vexa0");
struct SupplyFact
{
    quint64 uid;
    QString ip;
    quint64 serial;
};
const SupplyFact SUPPLIES[] = {{0x5001, "10.0.0.5", 0x00150001}, {0x5002, "10.0.0.6", 0x00150002}};
constexpr quint64 FIRST_FIXTURE = 0x00120001;
constexpr int HELD_FIXTURES = 4;
constexpr int ROW_FIXTURES = 8; // the rows name the held ones and four new ones

// A writer whose every request, like the program's, lets events run.
struct ChurningWriter : HookedWriter
{
    QList<QString> unconfirmedAddresses(const QString &ip, const QHash<QString, QString> &addresses,
                                        QHash<QString, QString> *held) override
    {
        before();
        const QList<QString> out = HookedWriter::unconfirmedAddresses(ip, addresses, held);
        before();
        return out;
    }
};
} // namespace

class tst_CsvImportChurn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void churnAtEveryPause();

private:
    void churn(QRandomGenerator &random);
    void discoverSupply(const SupplyFact &fact);
    void discoverFixtures(const QString &ip, const QList<quint64> &serials);
    // Every uid a supply lists is a light of the model, whose supply it is;
    // empty when so.
    QString listingFault() const;

    FakeDeviceBackend m_backend;
    RecordingTaskLayer m_taskCalls;
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<MapBuilder> m_builder;
};

void tst_CsvImportChurn::initTestCase()
{
    DeviceControlBackend::setInstance(&m_backend);
    TimeScale::setFactor(0.02);
    NetworkActivity::getInstance();
    DeviceTaskLayer::setInstance(&m_taskCalls);
}

void tst_CsvImportChurn::cleanupTestCase()
{
    m_builder.reset();
    m_model.reset();
    DeviceTaskLayer::setInstance(nullptr);
    DeviceControlBackend::setInstance(nullptr);
}

void tst_CsvImportChurn::discoverSupply(const SupplyFact &fact)
{
    auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    supply->setUID(fact.uid);
    supply->setSerialNumber(fact.serial);
    supply->setIPAddress(QHostAddress(fact.ip));
    supply->setName(QStringLiteral("Supply %1").arg(fact.uid, 0, 16));
    supply->setNetworkAdapterName(ADAPTER);
    supply->setPortCount(1);
    emit NetworkActivity::getInstance()->signalDiscoveredHXU(supply);
}

void tst_CsvImportChurn::discoverFixtures(const QString &ip, const QList<quint64> &serials)
{
    QList<Light *> lights;
    for (quint64 serial : serials) {
        auto *light = new Light(nullptr);
        light->setUID(serial);
        light->setSerialNumber(serial);
        light->setName(QStringLiteral("Found %1").arg(serial, 0, 16));
        lights.append(light);
    }
    emit NetworkActivity::getInstance()->signalDiscoveredFixtures(ip, lights);
}

void tst_CsvImportChurn::churn(QRandomGenerator &random)
{
    const SupplyFact &fact = SUPPLIES[random.bounded(2)];
    const quint64 serial = FIRST_FIXTURE + random.bounded(ROW_FIXTURES);
    switch (random.bounded(5)) {
    case 0: {
        // The supply goes, with or without its fixtures, and answers anew.
        DataSupply *supply = m_model->getDataSupply(fact.uid);
        const QList<quint64> listed = supply ? supply->getLights() : QList<quint64>();
        if (supply)
            m_model->deleteDataSupply(fact.uid, random.bounded(2) == 0);
        discoverSupply(fact);
        discoverFixtures(fact.ip, listed);
        break;
    }
    case 1:
        // The fixture is found behind a supply, maybe another one.
        if (!m_model->getDataSupply(fact.uid))
            discoverSupply(fact);
        discoverFixtures(fact.ip, {serial});
        break;
    case 2:
        m_model->deleteLight(serial);
        break;
    case 3:
        m_model->deleteLight(serial);
        discoverFixtures(fact.ip, {serial});
        break;
    default:
        break; // a pause in which nothing changes
    }
    const QString fault = listingFault();
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("after a discovery: ") + fault));
}

QString tst_CsvImportChurn::listingFault() const
{
    QHash<quint64, quint64> listedBy;
    const QHash<quint64, DataSupply *> supplies = m_model->getDataSupplys();
    for (DataSupply *supply : supplies) {
        for (quint64 uid : supply->getLights()) {
            const Light *light = m_model->getLight(uid);
            if (!light)
                return QStringLiteral("supply %1 lists missing light %2").arg(supply->uid()).arg(uid);
            if (listedBy.contains(uid))
                return QStringLiteral("light %1 listed by supplies %2 and %3")
                    .arg(uid)
                    .arg(listedBy.value(uid))
                    .arg(supply->uid());
            listedBy.insert(uid, supply->uid());
            if (light->DataSupplyUID() != supply->uid())
                return QStringLiteral("supply %1 lists light %2 of supply %3")
                    .arg(supply->uid())
                    .arg(uid)
                    .arg(light->DataSupplyUID());
        }
    }
    return QString();
}

void tst_CsvImportChurn::churnAtEveryPause()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The held fixtures get new addresses, two new ones get one, two come
    // without one; both supplies are renamed and one moves.
    QStringList lines{HEADER};
    for (int i = 0; i < ROW_FIXTURES; ++i) {
        const QString ip = SUPPLIES[i % 2].ip;
        const QString address = i >= HELD_FIXTURES + 2 ? QString() : QString::number(10 * i + 21);
        lines << QStringLiteral("%1,,Row %2,%3,%4").arg(ip).arg(i).arg(FIRST_FIXTURE + i, 8, 16, QLatin1Char('0')).arg(address);
    }
    lines << QStringLiteral("10.0.0.5,,Renamed A,00150001,") << QStringLiteral("10.0.0.6,10.0.0.26,Renamed B,00150002,");
    lines << QStringLiteral("bad,,x,00120001,1"); // asks the question
    const QString path = dir.filePath(QStringLiteral("churn.csv"));
    QVERIFY(writeAll(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()));

    for (int run = 0; run < 120; ++run) {
        QRandomGenerator random{quint32(run)};
        m_builder.reset();
        m_model = std::make_unique<MapModel>();
        m_builder = std::make_unique<MapBuilder>();
        m_builder->setMapModel(m_model.get());
        for (const SupplyFact &fact : SUPPLIES)
            discoverSupply(fact);
        QList<quint64> held;
        for (int i = 0; i < HELD_FIXTURES; ++i)
            held << FIRST_FIXTURE + i;
        discoverFixtures(SUPPLIES[0].ip, held);

        ChurningWriter writer;
        writer.before = [&] { churn(random); };
        // Some writes are dropped, some devices answer with another address.
        for (int i = 0; i < ROW_FIXTURES; ++i) {
            const QString serial = QStringLiteral("%1").arg(FIRST_FIXTURE + i, 8, 16, QLatin1Char('0'));
            if (random.bounded(3) == 0)
                writer.dropped << serial;
            if (random.bounded(4) == 0)
                writer.holds.insert(serial, QStringLiteral("99"));
        }
        CsvHandler handler(m_model.get());
        handler.setWriter(&writer);
        handler.setSleeper([&](int) { churn(random); });
        AddressingTestKit::MessageLog boxes;
        boxes.onMessage = [&](const DialogSeam::MessageBox &box) {
            if (box.title == QLatin1String("Import Errors"))
                churn(random);
            return QMessageBox::Yes;
        };
        QVERIFY(handler.importFromCsv(path));
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("run %1").arg(run)));
        const QString fault = listingFault();
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("run %1 after the import: %2").arg(run).arg(fault)));
        QCOMPARE(boxes.boxes.last().title, QStringLiteral("Import Complete"));
    }
}

QTEST_MAIN(tst_CsvImportChurn)
#include "tst_csvimportchurn.moc"
