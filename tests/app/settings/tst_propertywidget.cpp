// The editing protocol shared by the general editors, the base's empty
// operations and the wheel guard.
#include "PropertyCheckBox.h"
#include "PropertyComboBox.h"
#include "PropertyDateTime.h"
#include "PropertyFixtureType.h"
#include "PropertyLineEdit.h"
#include "PropertyRowFixture.h"
#include "PropertySpinBox.h"
#include "PropertyWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace PropertyRowFixture;

namespace {

// The values count up from 0 without gaps: they index KIND_NAMES, and the _data functions loop
// from LineEdit to DateTime. A new kind therefore goes between these two or moves the loop's end,
// and needs its name and its case in make().
enum Kind {
    LineEdit,
    SpinBox,
    ComboBox,
    CheckBox,
    DateTime
};
// Read with a Kind as index, so the order must follow the enum: ComboBox is 2 and gives "combo
// box". The names become the data row names, as in "combo box, undo".
const char *const KIND_NAMES[] = {"line edit", "spin box", "combo box", "check box", "date time"};

// One general editor with a loaded value, a user change and its shown text.
struct Subject
{
    // Owned here although the row also has the page as its parent. The tests declare the Subject
    // after the page, so the row dies first and takes itself out of the parent's child list. In
    // the other order the page would delete the row and this pointer would delete it again.
    std::unique_ptr<PropertyWidget> row;
    // Both functions hold a bare pointer to a widget inside the row, so they may be called only
    // while the row lives.
    std::function<void()> change;
    std::function<QString()> shown;
};

// Loads the value before the caller can attach a spy, so the counts in the tests hold nothing from
// the loading.
Subject make(Kind kind, QWidget *parent)
{
    Subject s;
    switch (kind) {
    case LineEdit: {
        auto *row = new PropertyLineEdit(parent);
        row->setLabel(QStringLiteral("Prop"));
        row->setValue(QStringLiteral("alpha"));
        auto *edit = part<QLineEdit>(row, "lineEditProperty");
        // One key, so one report: protocol() expects valueModified exactly once after the change,
        // and a second key would report again.
        s.change = [edit] { QTest::keyClicks(edit, QStringLiteral("Z")); };
        s.shown = [edit] { return edit->text(); };
        s.row.reset(row);
        break;
    }
    case SpinBox: {
        auto *row = new PropertySpinBox(parent);
        row->setLabel(QStringLiteral("Prop"));
        row->setRange(1, 512, false);
        // Away from both ends of the range, so that Key_Up has room to reach 18 and Key_Down comes
        // back to 17.
        row->setValue(17);
        auto *spin = part<QSpinBox>(row, "spinBoxProperty");
        s.change = [spin] { QTest::keyClick(spin, Qt::Key_Up); };
        s.shown = [spin] { return spin->text(); };
        s.row.reset(row);
        break;
    }
    case ComboBox: {
        auto *row = new PropertyComboBox(parent);
        row->setLabel(QStringLiteral("Prop"));
        row->setItemList({QStringLiteral("Off"), QStringLiteral("On")});
        row->addInvalidSelection(QStringLiteral("--"));
        row->setValue(QStringLiteral("Off"));
        auto *combo = part<QComboBox>(row, "comboBoxProperty");
        s.change = [combo] { QTest::keyClick(combo, Qt::Key_Down); };
        s.shown = [combo] { return combo->currentText(); };
        s.row.reset(row);
        break;
    }
    case CheckBox: {
        auto *row = new PropertyCheckBox(parent);
        row->setLabel(QStringLiteral("Prop"));
        row->setValue(QStringLiteral("0"));
        auto *box = part<QCheckBox>(row, "checkBoxProperty");
        s.change = [box] { box->click(); };
        // The state as a number, since a check box has no text of its value: Qt::Unchecked is 0
        // and Qt::Checked is 2, so a click changes what is shown.
        s.shown = [box] { return QString::number(int(box->checkState())); };
        s.row.reset(row);
        break;
    }
    case DateTime: {
        auto *row = new PropertyDateTime(parent);
        row->setLabel(QStringLiteral("Prop"));
        row->setValue(QStringLiteral("Wed May 20 03:40:13 1998"));
        auto *edit = part<QDateTimeEdit>(row, "dateTimeProperty");
        s.change = [edit] { QTest::keyClick(edit, Qt::Key_Up); };
        s.shown = [edit] { return edit->dateTime().toString(Qt::TextDate); };
        s.row.reset(row);
        break;
    }
    }
    return s;
}

} // namespace

class tst_PropertyWidget : public QObject
{
    Q_OBJECT

private slots:
    void baseDoesNothing();
    void metaObjectOrder();
    void protocol_data();
    void protocol();
    void secondChangeReportsAgain_data();
    void secondChangeReportsAgain();
    void hiddenPageHasNoModifiedRow_data();
    void hiddenPageHasNoModifiedRow();
    void wheelGoesToTheParent_data();
    void wheelGoesToTheParent();
    void lineEditIgnoresListAndRangeCalls();
};

void tst_PropertyWidget::baseDoesNothing()
{
    PropertyWidget row;
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QSignalSpy reset(&row, &PropertyWidget::valueReset);
    // The calls go through the base's interface, where both setValue overloads, for a number and
    // for a text, can be picked by the argument alone.
    PropertyWidget *asBase = &row;
    asBase->setRange(1, 10, true);
    asBase->setItemList({QStringLiteral("a")});
    asBase->setValue(3);
    asBase->setValue(QStringLiteral("x"));
    asBase->setToolTip(QStringLiteral("tip"));
    asBase->addInvalidSelection(QStringLiteral("--"));
    asBase->setReadOnly(true);
    asBase->setPlaceholder(true);
    asBase->onReset();
    asBase->onApply();
    QVERIFY(!asBase->isModified());
    QVERIFY(row.toolTip().isEmpty()); // the QWidget tool tip is hidden, not reached
    QVERIFY(row.isEnabled());
    QCOMPARE(modified.count() + reset.count(), 0);
}

void tst_PropertyWidget::metaObjectOrder()
{
    // Starting at methodOffset() leaves out what QWidget and QObject declare. The meta-object
    // lists signals before slots, both in the order of their declaration, so a signal or slot that
    // is added, renamed or moved fails this comparison.
    const QMetaObject &meta = PropertyWidget::staticMetaObject;
    QStringList names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        names << QString::fromLatin1(meta.method(i).name());
    QCOMPARE(names,
             QStringList({QStringLiteral("valueModified"), QStringLiteral("valueReset"), QStringLiteral("onReset"),
                          QStringLiteral("onApply")}));
}

void tst_PropertyWidget::protocol_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("action");
    // Five kinds times three actions make fifteen rows.
    for (int kind = LineEdit; kind <= DateTime; ++kind) {
        for (const char *action : {"undo", "reset", "apply"})
            QTest::addRow("%s, %s", KIND_NAMES[kind], action) << kind << QString::fromLatin1(action);
    }
}

// Loading is no change; a user change marks the row and reports its text;
// undo, reset and apply each end clean, as their protocol says.
void tst_PropertyWidget::protocol()
{
    QFETCH(int, kind);
    QFETCH(QString, action);
    QWidget page;
    Subject s = make(Kind(kind), &page);
    page.show();
    // undo->isVisible() below is true only if the page itself is shown, so the window has to be up
    // before the change.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    PropertyWidget *row = s.row.get();
    auto *undo = part<QToolButton>(row, "toolButtonUndo");
    QSignalSpy modified(row, &PropertyWidget::valueModified);
    QSignalSpy reset(row, &PropertyWidget::valueReset);
    QVERIFY(!row->isModified());
    const QString loaded = s.shown();

    s.change();
    const QString changed = s.shown();
    QVERIFY(changed != loaded);
    QVERIFY(row->isModified());
    QVERIFY(undo->isVisible());
    QCOMPARE(modified.count(), 1);
    QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("Prop"));

    // Three ways to a clean row. The undo button restores the loaded value and reports it with the
    // row's label; onReset() restores it without a report; onApply() keeps the changed value and
    // makes it the one that a later onReset() returns to.
    if (action == QLatin1String("undo")) {
        undo->click();
        QCOMPARE(s.shown(), loaded);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(reset.at(0).at(0).toString(), QStringLiteral("Prop"));
    } else if (action == QLatin1String("reset")) {
        row->onReset();
        QCOMPARE(s.shown(), loaded);
        QCOMPARE(reset.count(), 0);
    } else {
        row->onApply();
        QCOMPARE(s.shown(), changed);
        row->onReset(); // the applied value is the loaded one now
        QCOMPARE(s.shown(), changed);
        QCOMPARE(reset.count(), 0);
    }
    QVERIFY(!row->isModified());
    QVERIFY(!undo->isVisibleTo(row));
    // Putting the old value back by undo or reset must not count as a further change, so the
    // single report of the user's edit is still the only one.
    QCOMPARE(modified.count(), 1);
}

void tst_PropertyWidget::secondChangeReportsAgain_data()
{
    QTest::addColumn<int>("kind");
    for (int kind = LineEdit; kind <= DateTime; ++kind)
        QTest::newRow(KIND_NAMES[kind]) << kind;
}

// A change back to the loaded value by hand still counts as a change.
void tst_PropertyWidget::secondChangeReportsAgain()
{
    QFETCH(int, kind);
    QWidget page;
    Subject s = make(Kind(kind), &page);
    page.show();
    PropertyWidget *row = s.row.get();
    QSignalSpy modified(row, &PropertyWidget::valueModified);
    const QString loaded = s.shown();
    s.change();
    // Takes back the step that make() gave this kind: Backspace removes the typed "Z", the
    // opposite arrow key undoes an arrow step, and a second click unchecks the box. QSpinBox and
    // QDateTimeEdit share the base QAbstractSpinBox, so one lookup serves both.
    if (kind == LineEdit)
        QTest::keyClick(part<QLineEdit>(row, "lineEditProperty"), Qt::Key_Backspace);
    else if (kind == SpinBox || kind == DateTime)
        QTest::keyClick(row->findChild<QAbstractSpinBox *>(), Qt::Key_Down);
    else if (kind == ComboBox)
        QTest::keyClick(part<QComboBox>(row, "comboBoxProperty"), Qt::Key_Up);
    else
        s.change();
    QCOMPARE(s.shown(), loaded);
    QCOMPARE(modified.count(), 2);
    // The mark means that the user touched the row; it is not a comparison with the loaded value,
    // which is shown again here.
    QVERIFY(row->isModified());
}

void tst_PropertyWidget::hiddenPageHasNoModifiedRow_data()
{
    secondChangeReportsAgain_data();
}

void tst_PropertyWidget::hiddenPageHasNoModifiedRow()
{
    QFETCH(int, kind);
    QWidget page;
    Subject s = make(Kind(kind), &page);
    page.show();
    s.change();
    QVERIFY(s.row->isModified());
    // isModified() depends on the row being visible, but hiding does not drop the edit: once the
    // page is shown again the row counts as modified as before.
    page.hide();
    QVERIFY(!s.row->isModified());
    page.show();
    QVERIFY(s.row->isModified());
}

void tst_PropertyWidget::wheelGoesToTheParent_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("spin box") << int(SpinBox);
    QTest::newRow("combo box") << int(ComboBox);
    // No Kind has the value -1; it picks the row that make() does not build.
    QTest::newRow("fixture type") << -1;
}

// Focused or not, a wheel turn changes nothing and scrolls the parent instead.
void tst_PropertyWidget::wheelGoesToTheParent()
{
    QFETCH(int, kind);
    WheelCatcher page;
    page.resize(900, 100);
    Subject s;
    if (kind < 0) {
        auto *row = new PropertyFixtureType(&page);
        row->setValue(QStringLiteral("7"));
        auto *combo = part<QComboBox>(row, "comboBoxProperty");
        s.shown = [combo] { return combo->currentText(); };
        s.row.reset(row);
    } else {
        s = make(Kind(kind), &page);
    }
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWidget *editor = kind == SpinBox ? static_cast<QWidget *>(s.row->findChild<QSpinBox *>())
                                      : static_cast<QWidget *>(s.row->findChild<QComboBox *>());
    QSignalSpy modified(s.row.get(), &PropertyWidget::valueModified);
    const QString before = s.shown();
    // The two turns go in opposite directions, so a spin box that took both would go from 17 to 18
    // and back and show the same text. The report count and the page's own wheel count are what
    // tell that apart from turns passed on.
    turnWheel(editor, 120);
    editor->setFocus();
    turnWheel(editor, -120);
    QCOMPARE(s.shown(), before);
    QCOMPARE(modified.count(), 0);
    QCOMPARE(page.wheels, 2);
}

void tst_PropertyWidget::lineEditIgnoresListAndRangeCalls()
{
    PropertyLineEdit row;
    row.setLabel(QStringLiteral("Name"));
    row.setValue(QStringLiteral("kitchen"));
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QSignalSpy reset(&row, &PropertyWidget::valueReset);
    PropertyWidget *asBase = &row;
    asBase->setRange(0, 5, false);
    asBase->setItemList({QStringLiteral("a"), QStringLiteral("b")});
    asBase->addInvalidSelection(QStringLiteral("--"));
    // A number picks the int overload of setValue, which this row leaves without effect, unlike
    // the text overload that loaded "kitchen" above.
    asBase->setValue(9);
    QCOMPARE(part<QLineEdit>(&row, "lineEditProperty")->text(), QStringLiteral("kitchen"));
    QVERIFY(!row.isModified());
    QCOMPARE(modified.count() + reset.count(), 0);
}

QTEST_MAIN(tst_PropertyWidget)
#include "tst_propertywidget.moc"
