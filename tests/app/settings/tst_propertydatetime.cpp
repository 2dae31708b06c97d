/*
 * Checks a settings row that shows a stored time stamp in a date and time editor and exchanges it
 * as text in Qt's TextDate form. Values enter through setValue(), changes leave through
 * valueModified, and undo, reset and apply decide which stored value the editor returns to. Text
 * that cannot be read in that form gives a blank field, and the blank is a state of its own that
 * undo, reset and apply have to preserve.
 */
#include "PropertyDateTime.h"
#include "PropertyRowFixture.h"

#include <QDateTimeEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace PropertyRowFixture;

namespace {
// Written exactly as Qt::TextDate prints it, so the editor's date can be turned back into text and
// compared with this string directly.
const QString LOADED = QStringLiteral("Wed May 20 03:40:13 1998");

QDateTimeEdit *editOf(PropertyDateTime &row)
{
    return part<QDateTimeEdit>(&row, "dateTimeProperty");
}
} // namespace

class tst_PropertyDateTime : public QObject
{
    Q_OBJECT

private slots:
    void loadAndChange();
    void loadingKeepsTheLook();
    void unreadableShowsNoDate_data();
    void unreadableShowsNoDate();
    void readOnlyAndNoToolTip();
};

void tst_PropertyDateTime::loadAndChange()
{
    PropertyDateTime row;
    row.setLabel(QStringLiteral("Production Date"));
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QSignalSpy reset(&row, &PropertyWidget::valueReset);
    row.setValue(LOADED);
    QCOMPARE(editOf(row)->dateTime(), QDateTime(QDate(1998, 5, 20), QTime(3, 40, 13)));
    QCOMPARE(modified.count(), 0);

    editOf(row)->setTime(QTime(4, 0, 0));
    QCOMPARE(modified.count(), 1);
    // The report holds the full date and time, weekday included, although just the time was
    // changed.
    QCOMPARE(modified.at(0).at(1).toString(), QStringLiteral("Wed May 20 04:00:00 1998"));
    part<QToolButton>(&row, "toolButtonUndo")->click();
    QCOMPARE(editOf(row)->dateTime().toString(Qt::TextDate), LOADED);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(modified.count(), 1);
    editOf(row)->setTime(QTime(5, 0, 0));
    row.onReset();
    QCOMPARE(editOf(row)->dateTime().toString(Qt::TextDate), LOADED);
    // The count stays at 1 because onReset() restores the value without emitting valueReset; the
    // undo button does emit it.
    QCOMPARE(reset.count(), 1);
    // The two reports come from setting 04:00 and 05:00; neither undo nor reset adds one.
    QCOMPARE(modified.count(), 2);
}

void tst_PropertyDateTime::loadingKeepsTheLook()
{
    PropertyDateTime row;
    row.setLabel(QStringLiteral("Production Date"));
    row.setValue(LOADED);
    row.show();
    editOf(row)->setTime(QTime(4, 0, 0));
    // Loading over an unapplied change replaces the value but leaves both signs of modification,
    // the undo button and the border.
    row.setValue(QStringLiteral("Thu May 21 03:40:13 1998"));
    QVERIFY(row.isModified()); // the undo button stays
    QVERIFY(editOf(row)->property("modified").toBool());
    // Apply clears the modified state, and the reset after it has to give 21 May, not the 20 May
    // loaded first.
    row.onApply();
    QVERIFY(!row.isModified());
    row.onReset();
    QCOMPARE(editOf(row)->date(), QDate(1998, 5, 21));
}

void tst_PropertyDateTime::unreadableShowsNoDate_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("marker") << "--";
    QTest::newRow("empty") << "";
    // A well-formed date still counts as unreadable here, because the row reads TextDate and no
    // other form.
    QTest::newRow("ISO form") << "1998-05-20T03:40:13";
}

// A text in no date form shows a blank field; undo and reset return to it.
void tst_PropertyDateTime::unreadableShowsNoDate()
{
    QFETCH(QString, value);
    PropertyDateTime row;
    row.setLabel(QStringLiteral("Production Date"));
    // A readable date is loaded first, so a blank field afterwards proves that the old date was
    // cleared and not simply kept.
    row.setValue(LOADED);
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    row.setValue(value);
    QDateTimeEdit *edit = editOf(row);
    // Trimming lets a field that shows nothing but spaces pass as blank.
    QVERIFY(edit->text().trimmed().isEmpty());
    QCOMPARE(modified.count(), 0);
    QVERIFY(!row.isModified());

    // Stepping up from the blank must produce a real date, shown and reported.
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(modified.count(), 1);
    // The test checks that the reported text can be read back, without fixing which date the step
    // starts from.
    QVERIFY(QDateTime::fromString(modified.at(0).at(1).toString(), Qt::TextDate).isValid());
    QVERIFY(!edit->text().trimmed().isEmpty());
    part<QToolButton>(&row, "toolButtonUndo")->click();
    QVERIFY(edit->text().trimmed().isEmpty());
    QTest::keyClick(edit, Qt::Key_Up);
    row.onReset();
    QVERIFY(edit->text().trimmed().isEmpty());
    // Applying the blank keeps it blank; a readable value shows again.
    row.onApply();
    row.onReset();
    QVERIFY(edit->text().trimmed().isEmpty());
    // The blank must not stick: a readable value loaded after it is shown in full again.
    row.setValue(LOADED);
    QCOMPARE(edit->dateTime().toString(Qt::TextDate), LOADED);
    QVERIFY(!edit->text().trimmed().isEmpty());
}

void tst_PropertyDateTime::readOnlyAndNoToolTip()
{
    PropertyDateTime row;
    PropertyWidget *asBase = &row;
    asBase->setReadOnly(true);
    // This row drops the tool tip: neither the editor nor the row itself may carry it afterwards,
    // even though the call goes through the base class.
    asBase->setToolTip(QStringLiteral("tip"));
    QVERIFY(!editOf(row)->isEnabled());
    QVERIFY(editOf(row)->toolTip().isEmpty());
    QVERIFY(row.toolTip().isEmpty());
    asBase->setReadOnly(false);
    QVERIFY(editOf(row)->isEnabled());
}

QTEST_MAIN(tst_PropertyDateTime)
#include "tst_propertydatetime.moc"
