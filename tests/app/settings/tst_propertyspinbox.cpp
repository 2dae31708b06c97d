#include "PropertyRowFixture.h"
#include "PropertySpinBox.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace PropertyRowFixture;

namespace {
QSpinBox *spinOf(PropertySpinBox &row)
{
    return part<QSpinBox>(&row, "spinBoxProperty");
}
} // namespace

class tst_PropertySpinBox : public QObject
{
    Q_OBJECT

private slots:
    void newRow();
    void loading_data();
    void loading();
    void markerThenStepUpAndApply();
    void markerStaysUntilAValueIsApplied();
    void percentConversionsTruncate();
    void percentMarkerPosition();
    void secondMarkerTextKeepsTheFirst();
    void propertyNameLeavesTheCaption();
};

void tst_PropertySpinBox::newRow()
{
    PropertySpinBox row;
    QCOMPARE(row.objectName(), QStringLiteral("PropertySpinBox"));
    QCOMPARE(row.maximumHeight(), 42);
    QSpinBox *spin = spinOf(row);
    QVERIFY(spin);
    QVERIFY(!spin->hasFrame());
    QCOMPARE(spin->minimumSize(), QSize(376, 36));
    QCOMPARE(spin->property("modified").toBool(), false);
    QVERIFY(!part<QToolButton>(&row, "toolButtonUndo")->isVisibleTo(&row));
}

void tst_PropertySpinBox::loading_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("in range") << 1 << 512 << false << "17"
                              << "17";
    QTest::newRow("above the range") << 1 << 512 << false << "600"
                                     << "512";
    QTest::newRow("negative number is clamped") << 1 << 512 << false << "-3"
                                                << "1";
    QTest::newRow("marker") << 1 << 512 << false << "--"
                            << "--";
    QTest::newRow("number with letters") << 1 << 512 << false << "12abc"
                                         << "--";
    QTest::newRow("empty") << 1 << 512 << false << ""
                           << "--";
    QTest::newRow("beyond 32 bits") << 1 << 512 << false << "4294967296"
                                    << "--";
    QTest::newRow("percent of the maximum") << 1 << 255 << true << "255"
                                            << "100 %";
    QTest::newRow("percent truncates") << 1 << 255 << true << "128"
                                       << "50 %";
    QTest::newRow("percent marker") << 1 << 255 << true << "--"
                                    << "--";
    QTest::newRow("percent marker at minimum 0") << 0 << 255 << true << "--"
                                                 << "--";
    // No per cent of a maximum of 0 or less: the row counts plainly.
    QTest::newRow("percent, maximum 0") << 0 << 0 << true << "5"
                                        << "0";
    QTest::newRow("percent, negative maximum") << -10 << -2 << true << "-5"
                                               << "-5";
}

// Loading never reports and always leaves the row clean.
void tst_PropertySpinBox::loading()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, percent);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    PropertySpinBox row;
    row.setLabel(QStringLiteral("Level"));
    row.setRange(min, max, percent);
    row.show();
    spinOf(row)->setValue(spinOf(row)->maximum() - 1); // a change before the load
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    row.setValue(value);
    QCOMPARE(spinOf(row)->text(), shown);
    QVERIFY(!row.isModified());
    QCOMPARE(spinOf(row)->property("modified").toBool(), false);
    QCOMPARE(modified.count(), 0);
}

void tst_PropertySpinBox::markerThenStepUpAndApply()
{
    PropertySpinBox row;
    row.setLabel(QStringLiteral("DMX Address"));
    row.setRange(1, 512, false);
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    row.setValue(QStringLiteral("--"));
    QSpinBox *spin = spinOf(row);
    QCOMPARE(spin->text(), QStringLiteral("--"));
    QCOMPARE(spin->value(), 0);
    QCOMPARE(modified.count(), 0);

    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->text(), QStringLiteral("1"));
    QCOMPARE(modified.count(), 1);
    QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("DMX Address"));
    QCOMPARE(modified.at(0).at(1).toString(), QStringLiteral("1"));

    row.onApply();
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 512);
    QVERIFY(spin->specialValueText().isEmpty());
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(spin->text(), QStringLiteral("1"));
}

void tst_PropertySpinBox::markerStaysUntilAValueIsApplied()
{
    PropertySpinBox row;
    row.setLabel(QStringLiteral("DMX Address"));
    row.setRange(1, 512, false);
    row.show();
    row.setValue(QStringLiteral("--"));
    row.setValue(QStringLiteral("17"));
    QSpinBox *spin = spinOf(row);
    QCOMPARE(spin->text(), QStringLiteral("17"));
    spin->setValue(1);
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(spin->text(), QStringLiteral("--"));
    QCOMPARE(modified.last().at(1).toString(), QStringLiteral("--"));
    // Undo and reset keep the marker position; applying the marker too.
    row.onReset();
    QCOMPARE(spin->text(), QStringLiteral("17"));
    QCOMPARE(spin->minimum(), 0);
    spin->setValue(0);
    row.onApply();
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->text(), QStringLiteral("--"));
}

void tst_PropertySpinBox::percentConversionsTruncate()
{
    PropertySpinBox row;
    row.setLabel(QStringLiteral("Intensity"));
    row.setRange(1, 255, true);
    row.show();
    QSpinBox *spin = spinOf(row);
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 100);
    row.setValue(255);
    QCOMPARE(spin->text(), QStringLiteral("100 %"));
    row.setValue(128); // shows 50 %, stores 127
    QCOMPARE(spin->text(), QStringLiteral("50 %"));
    QTest::keyClick(spin, Qt::Key_Up);
    row.onReset();
    QCOMPARE(spin->text(), QStringLiteral("49 %")); // 127 * 100 / 255

    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("75"));
    QCOMPARE(modified.last().at(1).toString(), QStringLiteral("75 %"));
    row.onApply(); // 75 * 255 / 100 = 191
    QTest::keyClick(spin, Qt::Key_Up);
    row.onReset();
    QCOMPARE(spin->text(), QStringLiteral("74 %")); // 191 * 100 / 255

    row.setValue(128);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Down);
    row.onApply(); // 50 % is 127
    row.onReset();
    QCOMPARE(spin->text(), QStringLiteral("49 %"));
}

void tst_PropertySpinBox::percentMarkerPosition()
{
    PropertySpinBox row;
    row.setRange(1, 255, true);
    row.setSpecialValue(QStringLiteral("--"));
    QSpinBox *spin = spinOf(row);
    QCOMPARE(spin->minimum(), 0);
    spin->setValue(0);
    QCOMPARE(spin->text(), QStringLiteral("--"));
    row.removeSpecialValue();
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 100);
    QCOMPARE(spin->text(), QStringLiteral("1 %"));
}

void tst_PropertySpinBox::secondMarkerTextKeepsTheFirst()
{
    PropertySpinBox row;
    row.setRange(1, 512, false);
    row.setSpecialValue(QStringLiteral("--"));
    row.setSpecialValue(QStringLiteral("n/a"));
    QCOMPARE(spinOf(row)->specialValueText(), QStringLiteral("--"));
    // A later range keeps the marker position below the new minimum.
    row.setRange(10, 20, false);
    QCOMPARE(spinOf(row)->minimum(), 9);
}

void tst_PropertySpinBox::propertyNameLeavesTheCaption()
{
    PropertySpinBox row;
    row.setPropertyName(QStringLiteral("Start Up Red"));
    row.setRange(0, 255, false);
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QTest::keyClick(spinOf(row), Qt::Key_Up);
    QCOMPARE(part<QLabel>(&row, "labelProperty")->text(), QStringLiteral("Property Label"));
    QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("Start Up Red"));
    PropertyWidget *asBase = &row;
    asBase->setToolTip(QStringLiteral("Red at power up"));
    asBase->setReadOnly(true);
    QCOMPARE(spinOf(row)->toolTip(), QStringLiteral("Red at power up"));
    QVERIFY(!spinOf(row)->isEnabled());
}

QTEST_MAIN(tst_PropertySpinBox)
#include "tst_propertyspinbox.moc"
