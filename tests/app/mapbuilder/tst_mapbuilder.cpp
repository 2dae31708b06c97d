#include "MapBuilder.h"
#include "NetworkActivity.h"

#include <QTest>

class tst_MapBuilder : public QObject
{
    Q_OBJECT

private slots:
    void recordsRequestsInOrder();
};

void tst_MapBuilder::recordsRequestsInOrder()
{
    MapBuilder builder;
    const QList<QString> categories{QStringLiteral("address"), QStringLiteral("output")};
    builder.setMapModel(nullptr);
    QVERIFY(builder.getMapModel() == nullptr);
    builder.discoverAndRead(categories, 1);
    builder.discoverAndReadHXU({QStringLiteral("eth0")}, categories, HW_ETHERNET, 1);
    builder.discoverAndReadHXU({}, {}, HW_USB, 0);
    builder.readDevices({{QStringLiteral("10.0.0.5"), QStringLiteral("00001234")}}, categories, 0);

    const auto calls = builder.recordedCalls();
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls.at(0).first, QStringLiteral("discoverAndRead"));
    QCOMPARE(calls.at(0).second, (QVariantList{QVariant(categories), 1}));
    QCOMPARE(calls.at(1).second,
             (QVariantList{QVariant(QStringList{QStringLiteral("eth0")}), QVariant(categories), int(HW_ETHERNET), 1}));
    QCOMPARE(calls.at(2).second.at(2).toInt(), 0);
    QCOMPARE(calls.at(3).second.at(0).toList().at(0).toStringList(),
             (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("00001234")}));
    // Nothing reaches the task layer yet.
    QVERIFY(NetworkActivity::getInstance()->recordedCalls().isEmpty());
}

QTEST_GUILESS_MAIN(tst_MapBuilder)
#include "tst_mapbuilder.moc"
