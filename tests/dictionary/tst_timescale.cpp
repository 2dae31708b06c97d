/*
 * Checks the wait in whole milliseconds that TimeScale::scaled gives for a factor, a wait and a
 * floor. Each row stores its own factor through the static setFactor before it scales, so no row
 * depends on the factor that an earlier one left behind.
 */
#include "dictionary/TimeScale.h"

#include <QTest>

#include <limits>

class tst_TimeScale : public QObject
{
    Q_OBJECT

private slots:
    void scaledWaits_data();
    void scaledWaits();
};

void tst_TimeScale::scaledWaits_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("floorMs");
    QTest::addColumn<int>("expected");
    QTest::newRow("one") << 1.0 << 2000 << 500 << 2000;
    // 2000 * 0.05 is 100, above the floor of 1; the next row lifts the same 100 to its floor of
    // 500.
    QTest::newRow("a twentieth") << 0.05 << 2000 << 1 << 100;
    QTest::newRow("a twentieth, floor") << 0.05 << 2000 << 500 << 500;
    // 0 is no wait at all, or the floor.
    QTest::newRow("zero") << 0.0 << 100 << 0 << 0;
    QTest::newRow("zero, floor") << 0.0 << 100 << 1 << 1;
    QTest::newRow("negative counts as one") << -0.5 << 100 << 0 << 100;
    QTest::newRow("not a number counts as one") << std::numeric_limits<double>::quiet_NaN() << 100 << 0 << 100;
    // 1e9 * 100000 is 1e14, far more than an int can hold.
    QTest::newRow("huge stops at the int range") << 1e9 << 100000 << 0 << 0x7fffffff;
}

void tst_TimeScale::scaledWaits()
{
    QFETCH(double, factor);
    QFETCH(int, ms);
    QFETCH(int, floorMs);
    QFETCH(int, expected);
    TimeScale::setFactor(factor);
    QCOMPARE(TimeScale::scaled(ms, floorMs), expected);
}

QTEST_GUILESS_MAIN(tst_TimeScale)
#include "tst_timescale.moc"
