/*
 * Checks a settings row with a text field that may be limited by a pattern. Each character the
 * field accepts is reported at once through valueModified, even while the text is incomplete, and
 * a character the pattern refuses changes and reports nothing. Loading, undo and reset set the
 * text silently, and the modified border and the undo button can disagree after a load.
 */
#include "PropertyLineEdit.h"
#include "PropertyRowFixture.h"
#include "dictionary/UtilitiesConstants.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace PropertyRowFixture;

class tst_PropertyLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void newRow();
    void typingUnderPattern_data();
    void typingUnderPattern();
    void loadingAModifiedRowKeepsTheBorder();
    void undoThenPageReset();
    void toolTipAndReadOnly();
};

void tst_PropertyLineEdit::newRow()
{
    PropertyLineEdit row;
    QCOMPARE(row.objectName(), QStringLiteral("PropertyLineEdit"));
    QCOMPARE(row.size(), QSize(844, 42));
    auto *edit = part<QLineEdit>(&row, "lineEditProperty");
    QVERIFY(edit);
    // Applies to a row without a pattern too, so it is the outer limit for free text.
    QCOMPARE(edit->maxLength(), 256);
    QCOMPARE(edit->property("modified").toBool(), false);
    // The placeholder caption stays until setLabel() replaces it.
    QCOMPARE(part<QLabel>(&row, "labelProperty")->text(), QStringLiteral("Property Label"));
    row.setLabel(QStringLiteral("Name"));
    QCOMPARE(part<QLabel>(&row, "labelProperty")->text(), QStringLiteral("Name"));
    QVERIFY(row.findChild<QLayout *>(QStringLiteral("horizontalLayout_2")));
}

void tst_PropertyLineEdit::typingUnderPattern_data()
{
    QTest::addColumn<QRegularExpression>("pattern");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    // The expected number of valueModified signals, which equals the number of characters
    // accepted.
    QTest::addColumn<int>("reports");
    QTest::addColumn<QString>("lastReport");

    const QString name32(32, QLatin1Char('n'));
    QTest::newRow("name refuses a 33rd character")
        << NAME_REGEX << QString() << name32 + QStringLiteral("x") << name32 << 32 << name32;
    // The first five keys give "10.25"; the 6 would make the part 256, above the limit of 255, and
    // is refused.
    QTest::newRow("address refuses 256") << IP_ADDRESS_REGEX << QString() << QStringLiteral("10.256")
                                         << QStringLiteral("10.25") << 5 << QStringLiteral("10.25");
    // The text ends in a dot and is no full address, yet all eight keys are reported; the row does
    // not hold reports back until the text is complete.
    QTest::newRow("address reports an incomplete text")
        << IP_ADDRESS_REGEX << QString() << QStringLiteral("192.168.") << QStringLiteral("192.168.") << 8
        << QStringLiteral("192.168.");
    QTest::newRow("address refuses a fifth part") << IP_ADDRESS_REGEX << QString() << QStringLiteral("1.2.3.4.5")
                                                  << QStringLiteral("1.2.3.45") << 8 << QStringLiteral("1.2.3.45");
    QTest::newRow("no pattern takes anything") << QRegularExpression() << QStringLiteral("a") << QStringLiteral("#1 ?")
                                               << QStringLiteral("a#1 ?") << 4 << QStringLiteral("a#1 ?");
}

void tst_PropertyLineEdit::typingUnderPattern()
{
    QFETCH(QRegularExpression, pattern);
    QFETCH(QString, loaded);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, reports);
    QFETCH(QString, lastReport);
    PropertyLineEdit row;
    row.setLabel(QStringLiteral("Name"));
    // An empty pattern stands for a row on which addValidator() is not called at all.
    if (!pattern.pattern().isEmpty())
        row.addValidator(pattern);
    row.setValue(loaded);
    row.show();
    // Created after the load, so it counts nothing but the typed characters.
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    auto *edit = part<QLineEdit>(&row, "lineEditProperty");
    // With the cursor at the end the keys extend the loaded text, as in "a" followed by "#1 ?".
    edit->setCursorPosition(edit->text().size());
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), text);
    QCOMPARE(modified.count(), reports);
    QCOMPARE(modified.last().at(1).toString(), lastReport);
    QVERIFY(row.isModified());
}

void tst_PropertyLineEdit::loadingAModifiedRowKeepsTheBorder()
{
    PropertyLineEdit row;
    row.setLabel(QStringLiteral("Name"));
    row.addValidator(NAME_REGEX);
    row.setValue(QStringLiteral("hall"));
    row.show();
    auto *edit = part<QLineEdit>(&row, "lineEditProperty");
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    // Clearing is accepted and reports the empty text; the page checks it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(modified.count(), 1);
    QCOMPARE(modified.at(0).at(1).toString(), QString());
    QVERIFY(edit->property("modified").toBool());

    // The load replaces the stored value and hides the undo button silently, but the border stays
    // on.
    row.setValue(QStringLiteral("porch"));
    QCOMPARE(edit->text(), QStringLiteral("porch"));
    QVERIFY(!row.isModified());
    QVERIFY(edit->property("modified").toBool()); // until undo, reset or apply
    QCOMPARE(modified.count(), 1);
    row.onReset();
    QVERIFY(!edit->property("modified").toBool());
    // Reset goes to "porch", the value loaded last, and not to "hall".
    QCOMPARE(edit->text(), QStringLiteral("porch"));
}

void tst_PropertyLineEdit::undoThenPageReset()
{
    PropertyLineEdit row;
    row.setLabel(QStringLiteral("Name"));
    row.setValue(QStringLiteral("hall"));
    row.show();
    auto *edit = part<QLineEdit>(&row, "lineEditProperty");
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QSignalSpy reset(&row, &PropertyWidget::valueReset);
    // The keys are added after the loaded text, giving "hallway" and three reports.
    QTest::keyClicks(edit, QStringLiteral("way"));
    part<QToolButton>(&row, "toolButtonUndo")->click();
    QCOMPARE(edit->text(), QStringLiteral("hall"));
    QCOMPARE(reset.count(), 1);
    // The row is already clean here, and a reset from the page emits no valueReset in any case.
    row.onReset();
    QCOMPARE(reset.count(), 1);
    // The three reports are the three typed letters; undo and reset add none.
    QCOMPARE(modified.count(), 3);
    QVERIFY(!row.isModified());
}

void tst_PropertyLineEdit::toolTipAndReadOnly()
{
    PropertyLineEdit row;
    PropertyWidget *asBase = &row;
    asBase->setToolTip(QStringLiteral("The device's name"));
    asBase->setReadOnly(true);
    auto *edit = part<QLineEdit>(&row, "lineEditProperty");
    QCOMPARE(edit->toolTip(), QStringLiteral("The device's name"));
    // The tip belongs to the text field alone and must not appear on the label.
    QVERIFY(part<QLabel>(&row, "labelProperty")->toolTip().isEmpty());
    QVERIFY(!edit->isEnabled());
    // Read-only is done by disabling the field; QLineEdit's own read-only flag stays off.
    QVERIFY(!edit->isReadOnly());
    asBase->setReadOnly(false);
    QVERIFY(edit->isEnabled());
}

QTEST_MAIN(tst_PropertyLineEdit)
#include "tst_propertylineedit.moc"
