#include "PropertyCheckBox.h"
#include "PropertyRowFixture.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace PropertyRowFixture;

class tst_PropertyCheckBox : public QObject
{
    Q_OBJECT

private slots:
    void loading_data();
    void loading();
    void clicksReportOneAndZero();
    void differingValueUndoAndReset();
    void propertyNameAndToolTip();
};

void tst_PropertyCheckBox::loading_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("state");
    QTest::newRow("1") << false << "1" << int(Qt::Checked);
    QTest::newRow("2") << false << "2" << int(Qt::Checked);
    QTest::newRow("0") << true << "0" << int(Qt::Unchecked);
    QTest::newRow("-1") << true << "-1" << int(Qt::Unchecked);
    QTest::newRow("marker on a checked box") << true << "--" << int(Qt::PartiallyChecked);
    QTest::newRow("marker on a clear box") << false << "--" << int(Qt::PartiallyChecked);
    QTest::newRow("empty") << true << "" << int(Qt::PartiallyChecked);
    QTest::newRow("word") << true << "on" << int(Qt::PartiallyChecked);
}

// Loading leaves the row clean, even a modified one.
void tst_PropertyCheckBox::loading()
{
    QFETCH(bool, before);
    QFETCH(QString, value);
    QFETCH(int, state);
    PropertyCheckBox row;
    row.setLabel(QStringLiteral("Powerup Blinkscan"));
    row.setValue(before ? QStringLiteral("1") : QStringLiteral("0"));
    row.show();
    auto *box = part<QCheckBox>(&row, "checkBoxProperty");
    box->click();
    QVERIFY(row.isModified());
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    row.setValue(value);
    QCOMPARE(int(box->checkState()), state);
    QVERIFY(!row.isModified());
    QCOMPARE(box->property("modified").toBool(), false);
    QCOMPARE(modified.count(), 0);
}

void tst_PropertyCheckBox::clicksReportOneAndZero()
{
    PropertyCheckBox row;
    row.setLabel(QStringLiteral("Powerup Blinkscan"));
    row.setValue(QStringLiteral("0"));
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    auto *box = part<QCheckBox>(&row, "checkBoxProperty");
    QTest::mouseClick(box, Qt::LeftButton);
    box->click();
    QCOMPARE(modified.count(), 2);
    QCOMPARE(modified.at(0), QVariantList({"Powerup Blinkscan", "1"}));
    QCOMPARE(modified.at(1), QVariantList({"Powerup Blinkscan", "0"}));
}

void tst_PropertyCheckBox::differingValueUndoAndReset()
{
    PropertyCheckBox row;
    row.setLabel(QStringLiteral("Night Mode"));
    row.setValue(QStringLiteral("1"));
    row.setValue(QStringLiteral("--"));
    row.show();
    auto *box = part<QCheckBox>(&row, "checkBoxProperty");
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QSignalSpy reset(&row, &PropertyWidget::valueReset);
    // From partly checked the user picks on, then off, then on: never partly again.
    for (const char *expected : {"1", "0", "1"}) {
        box->click();
        QCOMPARE(modified.last().at(1).toString(), QString::fromLatin1(expected));
        QVERIFY(box->checkState() != Qt::PartiallyChecked);
    }
    part<QToolButton>(&row, "toolButtonUndo")->click();
    QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    QCOMPARE(reset.count(), 1);
    box->click();
    row.onReset();
    QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    QVERIFY(!row.isModified());
    // Applying a chosen state makes it the loaded one.
    box->click();
    row.onApply();
    box->click();
    row.onReset();
    QCOMPARE(box->checkState(), Qt::Checked);
    QCOMPARE(reset.count(), 1);
}

void tst_PropertyCheckBox::propertyNameAndToolTip()
{
    PropertyCheckBox row;
    row.setPropertyName(QStringLiteral("Sound on Keypress"));
    row.show();
    PropertyWidget *asBase = &row;
    asBase->setToolTip(QStringLiteral("Beep"));
    asBase->setReadOnly(true); // every on/off property is writable
    auto *box = part<QCheckBox>(&row, "checkBoxProperty");
    QCOMPARE(box->toolTip(), QStringLiteral("Beep"));
    QVERIFY(box->isEnabled());
    QCOMPARE(box->iconSize(), QSize(24, 24));
    QCOMPARE(row.maximumSize(), QSize(648, 42));
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    box->click();
    QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("Sound on Keypress"));
}

QTEST_MAIN(tst_PropertyCheckBox)
#include "tst_propertycheckbox.moc"
