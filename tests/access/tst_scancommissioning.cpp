// A whole scan of the bundled commissioning installation with the shipped
// models and catalogue: every property a model lists is answered, so no read
// fails, and a property that is only written (a counter reset) is not asked.
#include "ScanTestSupport.h"

#include "access/ScanEngineV2.h"
#include "network/NetworkManager.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace scantest;

class tst_ScanCommissioning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyReadIsAnswered();
};

void tst_ScanCommissioning::initTestCase()
{
    if (!testnet::available())
        QSKIP("not inside the test network");
    TimeScale::setFactor(TIME_SCALE);
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
}

void tst_ScanCommissioning::everyReadIsAnswered()
{
    // A fixed value of a model (a fixture's LED chemistry) is an answer, not
    // a property without meta data.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No meta data")));
    ScanRecorder recorder;
    auto engine = std::make_unique<ScanEngineV2>(true);
    engine->setScanId(QStringLiteral("commissioning"));
    recorder.attach(engine.get());
    engine->scan();
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed, QStringList{QStringLiteral("commissioning")});

    QStringList failures;
    for (const QString &line : std::as_const(recorder.logs)) {
        if (line.startsWith(QLatin1String("[ERROR]")))
            failures << line;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));

    const auto values = recorder.values();
    // Stage Left's counters are read; its counter reset is not asked for.
    bool stageLeftRead = false;
    for (auto it = values.keyBegin(); it != values.keyEnd(); ++it) {
        stageLeftRead = stageLeftRead || it->first.contains(QLatin1String("150101"));
        QVERIFY2(it->second != QLatin1String("Reset Data Packet Counter"), qPrintable(it->first));
    }
    QVERIFY(stageLeftRead);
}

QTEST_MAIN(tst_ScanCommissioning)
#include "tst_scancommissioning.moc"
