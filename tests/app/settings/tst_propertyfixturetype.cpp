/*
 * Checks a settings row that lists profiles by name but loads and reports them as numeric ids in
 * text form. Since the items are sorted by name, an item's index says nothing about its id, so the
 * cases translate with findData() and currentData(). The first case checks the list against
 * ColorUtils, and the others drive the row through user changes, loads, undo, reset and apply. A
 * value that matches no listed id has to leave the row exactly as it was.
 */
#include "ColorUtils.h"
#include "PropertyFixtureType.h"
#include "PropertyRowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace PropertyRowFixture;

namespace {
QComboBox *comboOf(PropertyFixtureType &row)
{
    return part<QComboBox>(&row, "comboBoxProperty");
}
} // namespace

class tst_PropertyFixtureType : public QObject
{
    Q_OBJECT

private slots:
    void listsFortyFiveProfilesInCodePointOrder();
    void everyChoiceReportsItsId();
    void ignoredValues_data();
    void ignoredValues();
    void loadingAModifiedRow();
    void undoResetApply();
};

void tst_PropertyFixtureType::listsFortyFiveProfilesInCodePointOrder()
{
    PropertyFixtureType row;
    QCOMPARE(part<QLabel>(&row, "labelProperty")->text(), QStringLiteral("Fixture Type"));
    QComboBox *combo = comboOf(row);
    QCOMPARE(combo->count(), 45); // 55 ids minus 4, 48, 21, 22 and 25 to 30
    QStringList names;
    QList<int> ids;
    for (int i = 0; i < combo->count(); ++i) {
        names << combo->itemText(i);
        // The id is kept in the item's UserRole data, the role that findData() and currentData()
        // use by default.
        ids << combo->itemData(i, Qt::UserRole).toInt();
        QVERIFY(combo->itemIcon(i).isNull());
    }
    QStringList sorted = names;
    // QString's less-than compares character codes and ignores the locale, so an upper-case Z
    // sorts before a lower-case a.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    // The count of 45 would also hold if ten wrong ids were left out, so the hidden ones are
    // looked up one by one.
    for (int hidden : {4, 21, 22, 25, 26, 27, 28, 29, 30, 48})
        QVERIFY2(!ids.contains(hidden), qPrintable(QString::number(hidden)));
    // Name and id have to travel together through the sorting: the id stored in an item must give
    // back that item's own name.
    for (int i = 0; i < combo->count(); ++i)
        QCOMPARE(names.at(i), ColorUtils::tintlockProfileIDName(ColorUtils::TintlockProfileID(ids.at(i))));
    QCOMPARE(combo->currentIndex(), 0);
    // The row is not shown in this case, so isVisible() would be false in any event; isVisibleTo()
    // asks whether the button would appear with the row.
    QVERIFY(!part<QToolButton>(&row, "toolButtonUndo")->isVisibleTo(&row));
}

void tst_PropertyFixtureType::everyChoiceReportsItsId()
{
    PropertyFixtureType row;
    // Reports carry this property name, not the "Fixture Type" that the label shows.
    row.setPropertyName(QStringLiteral("Keystra Tintlock Profile"));
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QComboBox *combo = comboOf(row);
    // Counting down makes each step a real change: from 0 to 44, then 43 and so on to 0, which is
    // 45 reports. Counting up would begin with 0 to 0 and lose one.
    for (int i = combo->count() - 1; i >= 0; --i)
        combo->setCurrentIndex(i);
    QCOMPARE(modified.count(), combo->count()); // the last step goes back to index 0
    for (const QList<QVariant> &report : modified) {
        QCOMPARE(report.at(0).toString(), QStringLiteral("Keystra Tintlock Profile"));
        const QString id = report.at(1).toString();
        // Ids are reported as plain decimals, so a leading zero is accepted for "0" alone.
        QVERIFY(!id.startsWith(QLatin1Char('0')) || id == QLatin1String("0"));
        QVERIFY(combo->findData(id.toInt()) >= 0);
    }
    combo->setCurrentIndex(combo->findData(7));
    QCOMPARE(modified.last().at(1).toString(), QStringLiteral("7"));
}

void tst_PropertyFixtureType::ignoredValues_data()
{
    QTest::addColumn<QString>("value");
    // The list mixes hidden ids, numbers outside 0 to 54, and texts that are not plain integers.
    // "7.0" and "0x7" must not be taken for 7, which is a listed id.
    for (const char *value : {"4", "48", "21", "22", "25", "30", "55", "-1", "abc", "", "7.0", "0x7"})
        QTest::newRow(value[0] ? value : "empty") << QString::fromLatin1(value);
}

void tst_PropertyFixtureType::ignoredValues()
{
    QFETCH(QString, value);
    PropertyFixtureType row;
    row.setValue(QStringLiteral("7"));
    row.show();
    // The stored id is 7 and the shown one 3, so the checks can tell an ignored load from one that
    // altered either of them.
    comboOf(row)->setCurrentIndex(comboOf(row)->findData(3));
    QVERIFY(row.isModified());
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    row.setValue(value);
    QCOMPARE(comboOf(row)->currentData().toInt(), 3);
    QVERIFY(row.isModified()); // not even the undo button changes
    QCOMPARE(modified.count(), 0);
    // Reset still goes to 7, so the ignored text did not replace the stored value either.
    row.onReset();
    QCOMPARE(comboOf(row)->currentData().toInt(), 7);
}

void tst_PropertyFixtureType::loadingAModifiedRow()
{
    PropertyFixtureType row;
    row.setValue(QStringLiteral("7"));
    row.show();
    comboOf(row)->setCurrentIndex(comboOf(row)->findData(3));
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    // Unlike an ignored text, a listed id replaces the selection and hides the undo button,
    // without a report.
    row.setValue(QStringLiteral("0"));
    QCOMPARE(comboOf(row)->currentData().toInt(), 0);
    QVERIFY(!row.isModified());
    QVERIFY(comboOf(row)->property("modified").toBool()); // the border waits for undo, reset or apply
    QCOMPARE(modified.count(), 0);
    row.onApply(); // no user change: the loaded row stays the stored one
    QVERIFY(!comboOf(row)->property("modified").toBool());
    comboOf(row)->setCurrentIndex(comboOf(row)->findData(3));
    row.onReset();
    QCOMPARE(comboOf(row)->currentData().toInt(), 0);
}

void tst_PropertyFixtureType::undoResetApply()
{
    PropertyFixtureType row;
    row.setPropertyName(QStringLiteral("Keystra Tintlock Profile"));
    row.setValue(QStringLiteral("7"));
    row.show();
    QSignalSpy reset(&row, &PropertyWidget::valueReset);
    QComboBox *combo = comboOf(row);
    combo->setCurrentIndex(combo->findData(3));
    part<QToolButton>(&row, "toolButtonUndo")->click();
    QCOMPARE(combo->currentData().toInt(), 7);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(reset.at(0).at(0).toString(), QStringLiteral("Keystra Tintlock Profile"));
    combo->setCurrentIndex(combo->findData(3));
    // Apply makes 3 the stored id, so the reset below returns from 0 to 3 and no longer to 7.
    row.onApply();
    QVERIFY(!row.isModified());
    combo->setCurrentIndex(combo->findData(0));
    row.onReset();
    QCOMPARE(combo->currentData().toInt(), 3);
    // The one signal came from the undo button; two calls of onReset() and onApply() since then
    // have added none.
    QCOMPARE(reset.count(), 1);
    PropertyWidget *asBase = &row;
    asBase->setToolTip(QStringLiteral("Profile of the keypad's output"));
    asBase->setReadOnly(true);
    QCOMPARE(combo->toolTip(), QStringLiteral("Profile of the keypad's output"));
    // The tool tip reaches the combo box, but read-only has no effect on this row, which stays
    // enabled.
    QVERIFY(combo->isEnabled());
}

QTEST_MAIN(tst_PropertyFixtureType)
#include "tst_propertyfixturetype.moc"
