// Duration editor: both text forms, the colon display, the validator and
// the value the embedders read back.

#include "EffectTimeEditWidget.h"

#include <QRegularExpressionValidator>
#include <QTest>

#include <climits>

// QTest runs each slot ending in _data before the slot of the same name and calls that slot once
// per row. The parser, the formatter and the validator are checked apart, then together through a
// widget, because the validator accepts texts that the parser refuses.
class tst_EffectTimeEditWidget : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void readSecondCount();
    void roundTripsLongDurations_data();
    void roundTripsLongDurations();
    void validator_data();
    void validator();
};

void tst_EffectTimeEditWidget::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("seconds");

    QTest::newRow("empty") << "" << true << 0;
    QTest::newRow("spaces") << "   " << true << 0;
    QTest::newRow("bare number") << "90" << true << 90;
    QTest::newRow("m:ss") << "1:30" << true << 90;
    QTest::newRow("h:mm:ss") << "1:02:03" << true << 3723;
    QTest::newRow("no minutes") << ":30" << true << 30;
    // Missing fields count as zero but keep their place, so "1:" is one minute and "1::3" is 3600
    // + 0 + 3 = 3603.
    QTest::newRow("trailing colon") << "1:" << true << 60;
    QTest::newRow("empty middle") << "1::3" << true << 3603;
    QTest::newRow("spaced colons") << " 1 : 02 : 03 " << true << 3723;
    QTest::newRow("h m") << "1h 30m" << true << 5400;
    QTest::newRow("upper case") << "2H" << true << 7200;
    // The fraction is scaled by its unit before the sum is cut to whole seconds: 1.9 x 60 = 114,
    // where cutting first would give 60.
    QTest::newRow("fraction counts") << "1.9m" << true << 114;
    QTest::newRow("fractional hours") << "0.5h 0.5m" << true << 1830;
    QTest::newRow("fraction truncated") << "1.5s" << true << 1;
    QTest::newRow("secs") << "10secs" << true << 10;
    QTest::newRow("hours whole word") << "1hours" << true << 3600;
    QTest::newRow("minutes whole word") << "5minutes" << true << 300;
    QTest::newRow("mins") << "5mins" << true << 300;
    QTest::newRow("all units") << "1 hour 2 min 3 sec" << true << 3723;
    QTest::newRow("fractional colon field") << "1.5:00" << true << 90;
    QTest::newRow("a day") << "24:00:00" << true << 86400;
    QTest::newRow("more than a day") << "27:46:40" << true << 100000;
    QTest::newRow("int max") << "2147483647" << true << INT_MAX;

    // Units must run from large to small, and a number after a unit needs its own unit. Each
    // refused row also expects 0 seconds.
    QTest::newRow("out of order") << "30s 1m" << false << 0;
    QTest::newRow("unit then bare") << "1h 30" << false << 0;
    QTest::newRow("unit without number") << "h" << false << 0;
    QTest::newRow("decimal comma") << "1,5" << false << 0;
    QTest::newRow("lone point") << "." << false << 0;
    QTest::newRow("four fields") << "1:2:3:4" << false << 0;
    QTest::newRow("beyond int") << "2147483648" << false << 0;
    // The limit applies after scaling: 600000 fits an int, but 600000 x 3600 = 2160000000 is above
    // 2147483647.
    QTest::newRow("beyond int by hours") << "600000h" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
}

void tst_EffectTimeEditWidget::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, seconds);
    // Starting from the opposite of the expected flag makes the test fail if the parser leaves the
    // flag unwritten.
    bool parsed = !ok;
    QCOMPARE(EffectTimeEditWidget::parseTimeString(text, parsed), seconds);
    QCOMPARE(parsed, ok);
}

void tst_EffectTimeEditWidget::format_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0:00";
    QTest::newRow("59") << 59 << "0:59";
    QTest::newRow("60") << 60 << "1:00";
    QTest::newRow("3599") << 3599 << "59:59";
    QTest::newRow("3600") << 3600 << "1:00:00";
    QTest::newRow("3601") << 3601 << "1:00:01";
    QTest::newRow("86399") << 86399 << "23:59:59";
    QTest::newRow("a day") << 86400 << "24:00:00";
    QTest::newRow("100000") << 100000 << "27:46:40";
    // Hours grow without wrapping into days: 596523 x 3600 = 2147482800, and the remaining 847
    // seconds are 14:07.
    QTest::newRow("int max") << INT_MAX << "596523:14:07";
    // Negative counts are shown as zero, down to INT_MIN, which has no positive int counterpart.
    QTest::newRow("-1") << -1 << "0:00";
    QTest::newRow("int min") << INT_MIN << "0:00";
}

void tst_EffectTimeEditWidget::format()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(EffectTimeEditWidget::secondsToString(seconds), text);
}

void tst_EffectTimeEditWidget::readSecondCount()
{
    // The second argument is the minimum and also the value held before anything is set.
    EffectTimeEditWidget edit(nullptr, 1);
    // Nothing set yet: an unreadable text gives the initial 1.
    edit.setText(QStringLiteral("1,5"));
    QCOMPARE(edit.readSecondCount(), 1);
    // An empty field parses as 0 and is raised to the minimum.
    edit.setText(QString());
    QCOMPARE(edit.readSecondCount(), 1);

    edit.setSecondCount(75);
    QCOMPARE(edit.text(), QStringLiteral("1:15"));
    QCOMPARE(edit.readSecondCount(), 75);
    // The units are out of order, so the parse fails and the read falls back to the 75 set before.
    edit.setText(QStringLiteral("30s 1m"));
    QCOMPARE(edit.readSecondCount(), 75);
    edit.setText(QStringLiteral("2m"));
    QCOMPARE(edit.readSecondCount(), 120);

    EffectTimeEditWidget atLeastTen(nullptr, 10);
    // This text parses well as 3; it is the minimum of 10 that raises the result.
    atLeastTen.setText(QStringLiteral("3"));
    QCOMPARE(atLeastTen.readSecondCount(), 10);
}

void tst_EffectTimeEditWidget::roundTripsLongDurations_data()
{
    QTest::addColumn<int>("seconds");
    // From a day upwards the hours field passes 23, so display and parser must agree on it: 100000
    // is written as 27:46:40 and read back as 97200 + 2760 + 40.
    QTest::newRow("a day") << 86400;
    QTest::newRow("100000") << 100000;
    QTest::newRow("a week") << 604800;
}

void tst_EffectTimeEditWidget::roundTripsLongDurations()
{
    QFETCH(int, seconds);
    EffectTimeEditWidget edit(nullptr, 1);
    edit.setSecondCount(seconds);
    QCOMPARE(edit.readSecondCount(), seconds);
}

void tst_EffectTimeEditWidget::validator_data()
{
    QTest::addColumn<QString>("text");
    // The state is held as an int, and the validator's result is cast the same way before the
    // comparison.
    QTest::addColumn<int>("state");
    const int acceptable = QValidator::Acceptable;
    const int invalid = QValidator::Invalid;
    QTest::newRow("colon form") << "1:02:03" << acceptable;
    QTest::newRow("unit form") << "1h 2m 3s" << acceptable;
    QTest::newRow("unit words") << "2 Hours 5 MINUTES" << acceptable;
    // This row and the decimal comma are refused by parse() yet acceptable here, so a finished
    // entry can still be unreadable; readSecondCount() then has to fall back.
    QTest::newRow("four fields") << "1:2:3:4" << acceptable;
    QTest::newRow("decimal comma") << "1,5" << acceptable;
    QTest::newRow("letters") << "abc" << invalid;
    QTest::newRow("five fields") << "1:2:3:4:5" << invalid;
    QTest::newRow("minus") << "-5" << invalid;
}

void tst_EffectTimeEditWidget::validator()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    EffectTimeEditWidget edit(nullptr, 1);
    const QValidator *validator = edit.validator();
    // The cast yields null for a missing validator as well as for another type, so this check also
    // guards the call below.
    QVERIFY(qobject_cast<const QRegularExpressionValidator *>(validator));
    // validate() takes the text and the position by non-const reference, so both must be
    // variables.
    int pos = 0;
    QCOMPARE(int(validator->validate(text, pos)), state);
}

QTEST_MAIN(tst_EffectTimeEditWidget)
#include "tst_effecttimeeditwidget.moc"
