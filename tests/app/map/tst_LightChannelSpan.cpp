// LightChannelSpan: the DMX channels a fixture covers, pixel cells included.
#include "Light.h"
#include "LightChannelSpan.h"

#include <QTest>

// Checks how many DMX channels a light covers once its pixel cells are counted. span() takes rows
// of property text from span_data(), puts them on a fresh light and compares the factor and the
// resulting channel count. The factor is physical pixels divided by cells, and it multiplies the
// light's own channels; input that cannot be used leaves it at 1. The remaining tests cover a
// light with a node ID and a null pointer.
class tst_LightChannelSpan : public QObject
{
    Q_OBJECT

private slots:
    void span_data();
    void span();
    void nodeLightSpansItsOwnChannels();
    void nullLight();
};

void tst_LightChannelSpan::span_data()
{
    QTest::addColumn<QString>("cells"); // empty: property absent
    QTest::addColumn<QString>("physical"); // empty: property absent
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("count");

    QTest::newRow("4 cells of 12 pixels") << "4"
                                          << "12" << 3 << 9;
    QTest::newRow("no pixel properties") << ""
                                         << "" << 1 << 3;
    QTest::newRow("physical count alone") << ""
                                          << "12" << 1 << 3;
    QTest::newRow("cell count 0") << "0"
                                  << "12" << 1 << 3;
    QTest::newRow("negative cell count") << "-2"
                                         << "12" << 1 << 3;
    QTest::newRow("2 cells, no physical count") << "2"
                                                << "" << 1 << 3;
    // 4 / 5 truncates to 0, which would leave the light no channels at all, so the factor stays at
    // 1.
    QTest::newRow("more cells than pixels") << "5"
                                            << "4" << 1 << 3;
    // 10 / 4 truncates to 2, and 2 times the default 3 channels gives 6.
    QTest::newRow("truncating division") << "4"
                                         << "10" << 2 << 6;
    // Read with its base prefix this would be 4 cells and a factor of 3; only decimal text counts.
    QTest::newRow("cell text not decimal") << "0x4"
                                           << "12" << 1 << 3;
    QTest::newRow("physical text not decimal") << "4"
                                               << "twelve" << 1 << 3;
    QTest::newRow("physical beyond int range") << "1"
                                               << "99999999999" << 1 << 3;
}

void tst_LightChannelSpan::span()
{
    QFETCH(QString, cells);
    QFETCH(QString, physical);

    Light light;
    // The count column is the factor times this 3, so the rows hold only while a new light has
    // three channels.
    QCOMPARE(light.getChannelCount(), 3);
    if (!cells.isEmpty())
        light.setProperty("Pixel Cell Count", cells);
    if (!physical.isEmpty())
        light.setProperty("Physical Pixel Count", physical);
    QVERIFY(light.isPrimaryLight());
    QTEST(LightChannelSpan::spanFactor(&light), "factor");
    QTEST(LightChannelSpan::channelCount(&light), "count");
}

void tst_LightChannelSpan::nodeLightSpansItsOwnChannels()
{
    Light light;
    light.setLedChemistry(2); // four channels
    light.setProperty("Pixel Cell Count", "4");
    light.setProperty("Physical Pixel Count", "12");
    QCOMPARE(LightChannelSpan::channelCount(&light), 12);
    // Both pixel properties stay set; the node ID alone takes the light out of the primary role
    // and drops the factor from 3 to 1.
    light.createNodeID();
    QCOMPARE(LightChannelSpan::spanFactor(&light), 1);
    QCOMPARE(LightChannelSpan::channelCount(&light), 4);
}

void tst_LightChannelSpan::nullLight()
{
    QCOMPARE(LightChannelSpan::spanFactor(nullptr), 1);
    // The factor stays a usable multiplier for null, while the count says that no channel is
    // covered.
    QCOMPARE(LightChannelSpan::channelCount(nullptr), 0);
}

QTEST_GUILESS_MAIN(tst_LightChannelSpan)
#include "tst_LightChannelSpan.moc"
