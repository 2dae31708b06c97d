/*
 * Checks a settings row that offers a list of texts in a combo box, where an extra marker item
 * stands for a value that is not one of the choices. The cases find the child widgets by name,
 * change the selection by key press, index or undo button, and read the outcome from the combo box
 * and from spies on the row's signals. Loading with setValue() has to move the selection silently,
 * while a change made on the combo box is reported and can be undone. Items have to be set before
 * the marker is added, because a new list replaces the marker too.
 */
#include "PropertyComboBox.h"
#include "PropertyRowFixture.h"

#include <QComboBox>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

using namespace PropertyRowFixture;

namespace {
QComboBox *comboOf(PropertyComboBox &row)
{
    return part<QComboBox>(&row, "comboBoxProperty");
}

QStringList itemsOf(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Off and On with the differ marker, as the page builds a list row.
void fill(PropertyComboBox &row)
{
    // The label is also the name that valueModified carries as its first argument, as
    // fromMarkerToAChoiceAndBack() checks.
    row.setLabel(QStringLiteral("Power Mode"));
    row.setItemList({QStringLiteral("Off"), QStringLiteral("On")});
    // The marker goes in front, so after this call the rows are 0 "--", 1 "Off" and 2 "On"; later
    // cases use these numbers.
    row.addInvalidSelection(QStringLiteral("--"));
}
} // namespace

class tst_PropertyComboBox : public QObject
{
    Q_OBJECT

private slots:
    void newRow();
    void markerItemIsFirstAndNotSelectable();
    void markerIsAddedOnceAndComparedExactly();
    void loading_data();
    void loading();
    void fromMarkerToAChoiceAndBack();
    void itemListHidesTheUndoButton();
};

void tst_PropertyComboBox::newRow()
{
    PropertyComboBox row;
    QCOMPARE(row.objectName(), QStringLiteral("PropertyComboBox"));
    QComboBox *combo = comboOf(row);
    QVERIFY(combo);
    // Strong focus takes Tab and click but leaves out the wheel.
    QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
    QVERIFY(qobject_cast<QListView *>(combo->view()));
    // The window of the view is the popup that holds the list, not the row, so these are the flags
    // of the drop-down.
    const Qt::WindowFlags flags = combo->view()->window()->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::NoDropShadowWindowHint));
    QCOMPARE(combo->property("modified").toBool(), false);
}

void tst_PropertyComboBox::markerItemIsFirstAndNotSelectable()
{
    PropertyComboBox row;
    row.setLabel(QStringLiteral("Power Mode"));
    row.setItemList({QStringLiteral("Off"), QStringLiteral("On")});
    QComboBox *combo = comboOf(row);
    QCOMPARE(combo->currentIndex(), 0);
    // Inserting at row 0 pushes Off from index 0 to 1, and the selection has to follow the item,
    // not the number.
    row.addInvalidSelection(QStringLiteral("--"));
    QCOMPARE(itemsOf(combo), QStringList({"--", "Off", "On"}));
    QCOMPARE(combo->currentText(), QStringLiteral("Off"));
    QCOMPARE(combo->currentIndex(), 1);
    const Qt::ItemFlags flags = combo->model()->flags(combo->model()->index(0, 0));
    QVERIFY(!flags.testFlag(Qt::ItemIsSelectable));
    QVERIFY(!flags.testFlag(Qt::ItemIsEnabled));

    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    // Up skips disabled items, and the marker is the sole item above Off, so the key finds nowhere
    // to go.
    QTest::keyClick(combo, Qt::Key_Up); // the user cannot move onto the marker
    QCOMPARE(combo->currentText(), QStringLiteral("Off"));
    QCOMPARE(modified.count(), 0);
    // The loaded index is a plain number: reset selects row 0, the marker.
    row.onReset();
    // The stored 0 meant Off before the marker was inserted; Off then moved to 1 while the number
    // stayed.
    QCOMPARE(combo->currentText(), QStringLiteral("--"));
}

void tst_PropertyComboBox::markerIsAddedOnceAndComparedExactly()
{
    PropertyComboBox row;
    fill(row);
    // The second "--" equals an existing item and adds nothing, but "off" differs from "Off" in
    // case and so becomes a new item, again at row 0.
    row.addInvalidSelection(QStringLiteral("--"));
    row.addInvalidSelection(QStringLiteral("off"));
    QCOMPARE(itemsOf(comboOf(row)), QStringList({"off", "--", "Off", "On"}));
}

void tst_PropertyComboBox::loading_data()
{
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("exact") << true << "On"
                           << "On";
    QTest::newRow("letter case ignored") << true << "off"
                                         << "Off";
    QTest::newRow("marker") << true << "--"
                            << "--";
    QTest::newRow("unknown value shows the marker") << true << "Dim"
                                                    << "--";
    // With no marker to fall back on, the selection stays on the On that loading() put there
    // first.
    QTest::newRow("unknown value without a marker") << false << "Dim"
                                                    << "On";
    QTest::newRow("empty value without a marker") << false << ""
                                                  << "On";
}

void tst_PropertyComboBox::loading()
{
    QFETCH(bool, marker);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    PropertyComboBox row;
    row.setLabel(QStringLiteral("Power Mode"));
    row.setItemList({QStringLiteral("Off"), QStringLiteral("On")});
    if (marker)
        row.addInvalidSelection(QStringLiteral("--"));
    // Starting from On, not from the first item, tells a load that keeps the selection apart from
    // one that falls back to index 0.
    row.setValue(QStringLiteral("On"));
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    row.setValue(value);
    QCOMPARE(comboOf(row)->currentText(), shown);
    QCOMPARE(modified.count(), 0);
    QVERIFY(!row.isModified());
    // Undo and reset return to what the load showed.
    QTest::keyClick(comboOf(row), shown == QLatin1String("On") ? Qt::Key_Up : Qt::Key_Down);
    // The key had to land on a selectable item: Up from On gives Off, Down from Off gives On, and
    // Down from the marker gives Off.
    QVERIFY(row.isModified());
    row.onReset();
    QCOMPARE(comboOf(row)->currentText(), shown);
}

void tst_PropertyComboBox::fromMarkerToAChoiceAndBack()
{
    PropertyComboBox row;
    fill(row);
    row.setValue(QStringLiteral("--"));
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QSignalSpy reset(&row, &PropertyWidget::valueReset);
    // Index 2 is On. The row reports this change although it comes from code, so it must not
    // depend on user activation of the combo box.
    comboOf(row)->setCurrentIndex(2);
    QCOMPARE(modified.count(), 1);
    QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("Power Mode"));
    QCOMPARE(modified.at(0).at(1).toString(), QStringLiteral("On"));
    part<QToolButton>(&row, "toolButtonUndo")->click();
    QCOMPARE(comboOf(row)->currentText(), QStringLiteral("--"));
    QCOMPARE(reset.count(), 1);
    // Still one report: undo moves the selection back and emits valueReset, not valueModified.
    QCOMPARE(modified.count(), 1);
}

void tst_PropertyComboBox::itemListHidesTheUndoButton()
{
    PropertyComboBox row;
    fill(row);
    row.show();
    comboOf(row)->setCurrentIndex(2);
    QVERIFY(row.isModified());
    // The new list drops the marker along with the old choices and takes the undo button away,
    // since the earlier change has no meaning among the new items.
    row.setItemList({QStringLiteral("Low"), QStringLiteral("High")});
    QVERIFY(!row.isModified());
    QVERIFY(comboOf(row)->property("modified").toBool()); // the border stays
    QCOMPARE(itemsOf(comboOf(row)), QStringList({"Low", "High"}));
    // An empty list leaves nothing to select, which Qt expresses as index -1.
    row.setItemList({});
    QCOMPARE(comboOf(row)->currentIndex(), -1);
    // The calls go through the base class, so the checks below prove that they reach the row's
    // combo box from there.
    PropertyWidget *asBase = &row;
    asBase->setToolTip(QStringLiteral("tip"));
    asBase->setReadOnly(true);
    QCOMPARE(comboOf(row)->toolTip(), QStringLiteral("tip"));
    QVERIFY(!comboOf(row)->isEnabled());
}

QTEST_MAIN(tst_PropertyComboBox)
#include "tst_propertycombobox.moc"
