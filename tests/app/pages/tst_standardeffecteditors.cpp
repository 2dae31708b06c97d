// The four standard effect editors offscreen, driven as a user does: start
// values, the intensity pair, the duration box, the swatches and where
// picked colours go, Restore, and the favourites list.
#include "ColorListPicker.h"
#include "ColorSwatchWidget.h"
#include "CustomRainbowWidget.h"
#include "EffectTimeEditWidget.h"
#include "FixedColorWidget.h"
#include "StreakWidget.h"
#include "SweepWidget.h"
#include "ZQColorLibrary.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerUtils.h"
#include "ZQColorPickerWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using ZQColorPickerLib::ZQColorPickerUtils;

namespace {
// Goes through the picker library's own conversion, so swatch checks compare with the on-screen
// form of a colour and not with its stored value.
QColor screen(const ZQColor &color)
{
    return ZQColorPickerUtils::getScreenRepresentationColor(color);
}

// Types a duration as a user does: the whole text replaced, then left.
void typeDuration(EffectTimeEditWidget *box, const QString &text, bool leave)
{
    // With the old text selected, the first key replaces it; otherwise the keys would be mixed
    // into the starting 0:10.
    box->selectAll();
    QTest::keyClicks(box, text);
    // The signal is emitted by hand, so no focus change is needed. Without it the box stays in its
    // half-typed state, which the "zero while typing" rows check.
    if (leave)
        emit box->editingFinished();
}

// The slot is looked up by name at run time, so renaming it still compiles and shows up here as a
// failed QVERIFY. That QVERIFY returns from this helper alone; the calling test is marked failed
// but runs on.
void selectComparison(ZQColorPickerLib::ZQColorPicker *picker)
{
    QVERIFY(QMetaObject::invokeMethod(picker->pickerWidget(), "onComparisonSwatch1Selected"));
}

// Sweep and streak alike: two swatches, Restore buttons, a duration box.
struct TwoSwatches
{
    // None of these pointers own anything. They, and the getters below, are valid for as long as
    // the unique_ptr returned by makeTwoSwatches lives.
    QWidget *editor;
    ColorSwatchWidget *first; // selected at start (foreground, pulse)
    ColorSwatchWidget *second; // background
    QPushButton *restoreFirst;
    EffectTimeEditWidget *duration;
    QSpinBox *intensity;
    ZQColorPickerLib::ZQColorPicker *picker;
    // The getters read the colour the editor holds, which can differ from what the swatch shows;
    // swatchSetterShowsOnly depends on telling the two apart.
    std::function<ZQColor()> firstColor;
    std::function<ZQColor()> secondColor;
    std::function<int()> getDuration;
};

// Builds the wanted editor and maps its form onto the common names, so one test body can serve
// both. The caller must keep the returned pointer: dropping it deletes the editor and leaves out
// dangling.
std::unique_ptr<QWidget> makeTwoSwatches(bool streak, TwoSwatches &out)
{
    if (streak) {
        auto *editor = new StreakWidget;
        const StreakWidget::Form *ui = editor->form();
        // The values are matched to the struct's members by position. Swapping two of the same
        // type, such as the two swatches, would compile and make the tests check the wrong widget.
        out = {editor,
               ui->m_pulseSwatch,
               ui->m_backgroundSwatch,
               ui->m_pushButtonRestorePulse,
               ui->m_timeEditDuration,
               ui->m_spinBoxIntensity,
               ui->m_colorPicker,
               [editor] { return editor->getPulseColor(); },
               [editor] { return editor->getBackgroundColor(); },
               [editor] { return editor->getDuration(); }};
        return std::unique_ptr<QWidget>(editor);
    }
    auto *editor = new SweepWidget;
    const SweepWidget::Form *ui = editor->form();
    // Same member order as in the streak branch, with the foreground taking the place of the pulse
    // as the first swatch.
    out = {editor,
           ui->m_foregroundSwatch,
           ui->m_backgroundSwatch,
           ui->m_pushButtonRestoreForeground,
           ui->m_timeEditDuration,
           ui->m_spinBoxIntensity,
           ui->m_colorPicker,
           [editor] { return editor->getForegroundColor(); },
           [editor] { return editor->getBackgroundColor(); },
           [editor] { return editor->getDuration(); }};
    return std::unique_ptr<QWidget>(editor);
}
} // namespace

// Qt Test runs initTestCase first and then the other slots in declaration order, calling a slot
// named with _data to supply the rows of its namesake. Each test builds its own editor, so widget
// state does not carry over; the colour library is the state they share.
class tst_StandardEffectEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixedColorStart();
    void intensityPair_data();
    void intensityPair();
    void fixedColorRestore();
    void fixedColorComparisonPreview();
    void favourites();
    void rainbowStart();
    void rainbowColourLimits();
    void rainbowRestore();
    void rainbowComparisonPreview();
    void duration_data();
    void duration();
    void twoSwatchStart_data();
    void twoSwatchStart();
    void pickedColourGoesToSelectedSwatch_data();
    void pickedColourGoesToSelectedSwatch();
    void restoreMovesSelection_data();
    void restoreMovesSelection();
    void swatchSetterShowsOnly_data();
    void swatchSetterShowsOnly();
    void sweepDirection();
    void streakControls();

private:
    // The directory is deleted with the test object, so it outlasts every test that uses the
    // library.
    QTemporaryDir m_library;
};

void tst_StandardEffectEditors::initTestCase()
{
    // This has to happen before the first editor or library access, so that the library works
    // under the temporary directory from the start.
    ZQColorLibrary::setApplicationSupportRoot(m_library.path());
}

void tst_StandardEffectEditors::fixedColorStart()
{
    FixedColorWidget editor;
    const FixedColorWidget::Form *ui = editor.form();
    const ZQColor red(QStringLiteral("#ff0000"));
    // The held colour, the swatch and the picker are checked separately, because an editor could
    // start with the three out of step.
    QCOMPARE(editor.getColor(), red);
    QCOMPARE(ui->m_colorSwatch->color(), screen(red));
    QVERIFY(ui->m_colorSwatch->isSelected());
    QCOMPARE(ui->m_colorPicker->getColor().red8(), 255);
    QCOMPARE(ui->m_colorPicker->getColor().green8(), 0);
    QCOMPARE(ui->m_spinBoxIntensity->value(), 100);
    QCOMPARE(ui->m_sliderIntensity->value(), 100);
    QCOMPARE(ui->m_spinBoxIntensity->suffix(), QStringLiteral("%"));
    QCOMPARE(ui->m_spinBoxIntensity->toolTip(), QStringLiteral("0% - 100%"));
    QCOMPARE(ui->m_labelIntensity->text(), QStringLiteral("Intensity"));
    QCOMPARE(ui->m_labelColor->text(), QStringLiteral("Color"));
    QCOMPARE(ui->m_pushButtonRestore->text(), QStringLiteral("Restore"));
    QCOMPARE(ui->m_pushButtonRestore->toolTip(), QStringLiteral("Restore default color"));
}

void tst_StandardEffectEditors::intensityPair_data()
{
    // The kind is the number the switch in intensityPair turns into an editor; dragSlider picks
    // which of the two controls is moved. Four kinds times two controls give eight rows.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("dragSlider");
    const char *names[] = {"fixed colour", "custom rainbow", "sweep", "streak"};
    for (int kind = 0; kind < 4; ++kind) {
        QTest::addRow("%s spin box", names[kind]) << kind << false;
        QTest::addRow("%s slider", names[kind]) << kind << true;
    }
}

void tst_StandardEffectEditors::intensityPair()
{
    QFETCH(int, kind);
    QFETCH(bool, dragSlider);
    std::unique_ptr<StandardEffectWidget> editor;
    switch (kind) {
    case 0:
        editor = std::make_unique<FixedColorWidget>();
        break;
    case 1:
        editor = std::make_unique<CustomRainbowWidget>();
        break;
    case 2:
        editor = std::make_unique<SweepWidget>();
        break;
    default:
        editor = std::make_unique<StreakWidget>();
        break;
    }
    // The controls are found by object name because the four editors are handled through their
    // base class here. A renamed object gives a null pointer, which the lines below would
    // dereference.
    auto *box = editor->findChild<QSpinBox *>(QStringLiteral("m_spinBoxIntensity"));
    auto *slider = editor->findChild<QSlider *>(QStringLiteral("m_sliderIntensity"));
    // Attached after construction, so signals sent while the editor sets itself up are not
    // counted.
    QSignalSpy changes(editor.get(), &StandardEffectWidget::signalEffectChanged);
    // Both targets differ from the starting 100; setting a spin box or slider to the value it
    // already has emits no change.
    if (dragSlider)
        slider->setValue(30);
    else
        box->setValue(50);
    const int expected = dragSlider ? 30 : 50;
    // Two controls move but one report is expected: the control that follows the other must not
    // report the change a second time.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(box->value(), expected);
    QCOMPARE(slider->value(), expected);
    QCOMPARE(editor->getIntensity(), expected);
    // A spin box clamps to its range, so 150 becomes 100, the upper end shown in the tooltip.
    box->setValue(150);
    QCOMPARE(editor->getIntensity(), 100);
}

void tst_StandardEffectEditors::fixedColorRestore()
{
    FixedColorWidget editor;
    const FixedColorWidget::Form *ui = editor.form();
    // An intensity other than the default is set first, so the check after Restore can tell "left
    // alone" from "reset to 100".
    ui->m_spinBoxIntensity->setValue(40);
    editor.setColorItemClicked(ZQColor(QStringLiteral("#00ff00")), QStringLiteral("uid"));
    QCOMPARE(editor.getColor(), ZQColor(QStringLiteral("#00ff00")));
    // Both spies start after the green colour went in, so they count what Restore causes and
    // nothing earlier.
    QSignalSpy cleared(&editor, &FixedColorWidget::clearPreviousColorSelection);
    QSignalSpy changes(&editor, &StandardEffectWidget::signalEffectChanged);
    QTest::mouseClick(ui->m_pushButtonRestore, Qt::LeftButton);
    QCOMPARE(editor.getColor(), ZQColor(QStringLiteral("#ff0000")));
    QCOMPARE(ui->m_colorPicker->getColor().red8(), 255);
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(changes.count(), 2); // the picker's report and the editor's own
    QCOMPARE(editor.getIntensity(), 40);
    QCOMPARE(ui->m_colorSwatch->color(), screen(ZQColor(QStringLiteral("#ff0000"))));
}

void tst_StandardEffectEditors::fixedColorComparisonPreview()
{
    FixedColorWidget editor;
    // The comparison swatch is chosen before the colour arrives, and the colour must still reach
    // the editor.
    selectComparison(editor.form()->m_colorPicker);
    QSignalSpy changes(&editor, &StandardEffectWidget::signalEffectChanged);
    const ZQColor blue(QStringLiteral("#0000ff"));
    editor.setColorItemClicked(blue, QStringLiteral("uid"));
    QCOMPARE(editor.getColor(), blue);
    // One report here, against the two that fixedColorRestore expects when the default colour is
    // put back.
    QCOMPARE(changes.count(), 1);
}

void tst_StandardEffectEditors::favourites()
{
    const QString list = QStringLiteral("Project Swatches");
    ZQColorLibrary::cleanup();
    ZQColorLibrary *library = ZQColorLibrary::Instance();
    // The count is taken relative to what the list already holds, so the test does not need an
    // empty list.
    const int before = int(library->getColorUids(list).size());
    SweepWidget editor;
    const ZQColor colour(QStringLiteral("#123456"));
    // The picker's signal is emitted directly, twice with the same colour, in place of working its
    // favourites control.
    emit editor.form()->m_colorPicker->colorAddedToFavorites(colour);
    emit editor.form()->m_colorPicker->colorAddedToFavorites(colour);
    const QStringList uids = library->getColorUids(list);
    // Equal colours are not merged: a list of 0 entries must grow to 2, and the last two must
    // carry different uids.
    QCOMPARE(uids.size(), before + 2);
    QVERIFY(uids.at(uids.size() - 1) != uids.at(uids.size() - 2));
}

void tst_StandardEffectEditors::rainbowStart()
{
    CustomRainbowWidget editor;
    const CustomRainbowWidget::Form *ui = editor.form();
    // The palette is one text, eight colours joined by bars; its first entry is the one being
    // edited at start, which is why the picker is expected to show red.
    QCOMPARE(editor.getPalette(),
             QStringLiteral("#ff0000|#ffa500|#ffff00|#00ff00|#00ffff|#0000ff|#a020f0|#ff00ff"));
    QCOMPARE(editor.getSpeed(), 10);
    QCOMPARE(editor.getWidth(), 0);
    QCOMPARE(editor.getIntensity(), 100);
    QCOMPARE(ui->m_colorList->editSwatchIndex(), 0);
    QCOMPARE(ui->m_colorPicker->getColor().red8(), 255);
    QCOMPARE(ui->m_customWashTimeEditBox->toolTip(), QStringLiteral("0:01 - 23:59:59"));
    QCOMPARE(ui->m_spinBoxWidth->toolTip(), QStringLiteral("0 - 100"));
    QCOMPARE(ui->m_labelSpeed->text(), QStringLiteral("Speed"));
    QCOMPARE(ui->m_pushButtonRestore->toolTip(), QStringLiteral("Restore default colors"));
    // Created after the start checks, so the count covers the width edit alone. The slider follows
    // the box from 0 to 40 without a second report.
    QSignalSpy changes(&editor, &StandardEffectWidget::signalEffectChanged);
    ui->m_spinBoxWidth->setValue(40);
    QCOMPARE(editor.getWidth(), 40);
    QCOMPARE(ui->m_sliderWidth->value(), 40);
    QCOMPARE(changes.count(), 1);
}

void tst_StandardEffectEditors::rainbowColourLimits()
{
    CustomRainbowWidget editor;
    ColorListPicker *list = editor.form()->m_colorList;
    // The default palette of eight colours already sits at the upper limit.
    QCOMPARE(list->m_minColorCount, 2);
    QCOMPARE(list->m_maxColorCount, 8);
}

void tst_StandardEffectEditors::rainbowRestore()
{
    CustomRainbowWidget editor;
    const CustomRainbowWidget::Form *ui = editor.form();
    // Entry 3 is the fourth colour, #00ff00 by default. Moving off entry 0 also gives Restore a
    // selection to put back.
    ui->m_colorList->setEditSwatchIndex(3);
    editor.setColorItemClicked(ZQColor(QStringLiteral("#101010")), QString());
    QVERIFY(editor.getPalette().split('|').at(3) != QStringLiteral("#00ff00"));
    ui->m_spinBoxIntensity->setValue(20);
    QSignalSpy changes(&editor, &StandardEffectWidget::signalEffectChanged);
    QTest::mouseClick(ui->m_pushButtonRestore, Qt::LeftButton);
    // Checks that Restore reports at all; the number of reports is left open here.
    QVERIFY(changes.count() >= 1);
    QCOMPARE(ui->m_colorList->editSwatchIndex(), 0);
    QCOMPARE(ui->m_colorPicker->getColor().red8(), 255);
    QStringList expected = CustomRainbowWidget::DefaultPalette.split('|');
    // After Restore the first entry is expected in the text form aName gives, while the other
    // seven must match the default text exactly. Comparing with DefaultPalette unchanged would not
    // allow for that difference.
    expected[0] = ZQColor(QStringLiteral("#ff0000")).aName();
    QCOMPARE(editor.getPalette().split('|'), expected);
    QCOMPARE(editor.getIntensity(), 20);
}

void tst_StandardEffectEditors::rainbowComparisonPreview()
{
    CustomRainbowWidget editor;
    // No swatch of the list is chosen, so the edit index is still 0 and teal must land in the
    // first palette entry.
    selectComparison(editor.form()->m_colorPicker);
    const ZQColor teal(QStringLiteral("#008080"));
    editor.setColorItemClicked(teal, QStringLiteral("uid"));
    QCOMPARE(editor.getPalette().split('|').first(), teal.aName());
}

void tst_StandardEffectEditors::duration_data()
{
    QTest::addColumn<int>("kind"); // 1 rainbow, 2 sweep, 3 streak
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("leave");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    // Kinds start at 1, so the loop never reads entry 0; it keeps the names in line with the kind
    // numbers.
    const char *names[] = {"", "rainbow", "sweep", "streak"};
    for (int kind = 1; kind <= 3; ++kind) {
        // 25:00:00 is cut to the maximum while still being typed: 23 * 3600 + 59 * 60 + 59 = 86399
        // seconds.
        QTest::addRow("%s above a day", names[kind]) << kind << "25:00:00" << false << "23:59:59" << 86399;
        // A lone 0 must stay in the box, since more digits may follow, yet the editor already
        // reads it as the minimum of 1 second.
        QTest::addRow("%s zero while typing", names[kind]) << kind << "0" << false << "0" << 1;
        // Leaving the box rewrites that same 0 as 0:01, so text and value agree again.
        QTest::addRow("%s zero left", names[kind]) << kind << "0" << true << "0:01" << 1;
        // A number with a unit is accepted and normalised on leaving: 90s becomes 1:30 and reads
        // 90.
        QTest::addRow("%s 90 s left", names[kind]) << kind << "90s" << true << "1:30" << 90;
    }
}

void tst_StandardEffectEditors::duration()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(bool, leave);
    std::unique_ptr<StandardEffectWidget> editor;
    EffectTimeEditWidget *box = nullptr;
    // The three editors have no common duration getter, so each branch stores its own. The lambdas
    // capture raw pointers and must not be called after editor is gone.
    std::function<int()> read;
    if (kind == 1) {
        auto *rainbow = new CustomRainbowWidget;
        box = rainbow->form()->m_customWashTimeEditBox;
        read = [rainbow] { return rainbow->getSpeed(); };
        editor.reset(rainbow);
    } else if (kind == 2) {
        auto *sweep = new SweepWidget;
        box = sweep->form()->m_timeEditDuration;
        read = [sweep] { return sweep->getDuration(); };
        editor.reset(sweep);
    } else {
        auto *streak = new StreakWidget;
        box = streak->form()->m_timeEditDuration;
        read = [streak] { return streak->getDuration(); };
        editor.reset(streak);
    }
    // The common start of 10 seconds; each row types something else, so a report has to follow.
    QCOMPARE(box->text(), QStringLiteral("0:10"));
    QSignalSpy changes(editor.get(), &StandardEffectWidget::signalEffectChanged);
    typeDuration(box, typed, leave);
    QTEST(box->text(), "text");
    QTEST(read(), "seconds");
    // Keys arrive one at a time, eight of them for 25:00:00, so no exact number of reports is
    // demanded.
    QVERIFY(changes.count() >= 1);
}

// restoreMovesSelection_data and swatchSetterShowsOnly_data call this function too, so a row added
// here runs in three tests.
void tst_StandardEffectEditors::twoSwatchStart_data()
{
    QTest::addColumn<bool>("streak");
    QTest::newRow("sweep") << false;
    QTest::newRow("streak") << true;
}

void tst_StandardEffectEditors::twoSwatchStart()
{
    QFETCH(bool, streak);
    TwoSwatches e{};
    // The owner must stay a named variable, since e holds bare pointers into the editor it keeps
    // alive.
    const std::unique_ptr<QWidget> owner = makeTwoSwatches(streak, e);
    QCOMPARE(e.first->color(), QColor(Qt::green));
    QCOMPARE(e.second->color(), QColor(Qt::black));
    QVERIFY(e.first->isSelected());
    QVERIFY(!e.second->isSelected());
    QCOMPARE(e.firstColor(), ZQColor(QColor(Qt::green)));
    QCOMPARE(e.secondColor(), ZQColor(QColor(Qt::black)));
    QCOMPARE(e.picker->getColor().green8(), 255);
    QCOMPARE(e.intensity->value(), 100);
    QCOMPARE(e.duration->text(), QStringLiteral("0:10"));
    QCOMPARE(e.duration->toolTip(), QStringLiteral("0:01 - 23:59:59"));
    QCOMPARE(e.restoreFirst->toolTip(), QStringLiteral("Restore default color"));
    // Looked up by object name because TwoSwatches has no member for it; both editors must use the
    // same name for this button.
    auto *forward = e.editor->findChild<QRadioButton *>(QStringLiteral("m_radioButtonForward"));
    QVERIFY(forward->isChecked());
    QCOMPARE(forward->text(), QStringLiteral("Forward"));
}

void tst_StandardEffectEditors::pickedColourGoesToSelectedSwatch_data()
{
    QTest::addColumn<bool>("streak");
    QTest::addColumn<bool>("comparison");
    QTest::newRow("sweep") << false << false;
    QTest::newRow("sweep, comparison preview") << false << true;
    QTest::newRow("streak") << true << false;
    QTest::newRow("streak, comparison preview") << true << true;
}

void tst_StandardEffectEditors::pickedColourGoesToSelectedSwatch()
{
    QFETCH(bool, streak);
    QFETCH(bool, comparison);
    TwoSwatches e{};
    const std::unique_ptr<QWidget> owner = makeTwoSwatches(streak, e);
    // Showing the editor lays out its children, so the click, which goes to a widget's centre,
    // meets a swatch with its real geometry.
    e.editor->show();
    QTest::mouseClick(e.second, Qt::LeftButton);
    QVERIFY(e.second->isSelected());
    QVERIFY(!e.first->isSelected());
    // Two selections are in play: the swatch in the editor decides which colour is edited, the one
    // in the picker which preview is active. The second must not change where the colour goes.
    if (comparison)
        selectComparison(e.picker);
    const ZQColor blue(QStringLiteral("#0000ff"));
    // Set before the colour arrives, to show that the editor holds plain colours: blue must stay
    // #0000ff and not be dimmed to 30 percent.
    e.intensity->setValue(30);
    // The cast holds because both editors that makeTwoSwatches creates derive from
    // StandardEffectWidget.
    static_cast<StandardEffectWidget *>(e.editor)->setColorItemClicked(blue, QStringLiteral("uid"));
    QCOMPARE(e.secondColor(), blue);
    QCOMPARE(e.second->color(), screen(blue));
    QCOMPARE(e.firstColor(), ZQColor(QColor(Qt::green))); // untouched, and without the intensity
}

void tst_StandardEffectEditors::restoreMovesSelection_data()
{
    twoSwatchStart_data();
}

void tst_StandardEffectEditors::restoreMovesSelection()
{
    QFETCH(bool, streak);
    TwoSwatches e{};
    const std::unique_ptr<QWidget> owner = makeTwoSwatches(streak, e);
    e.editor->show();
    auto *editor = static_cast<StandardEffectWidget *>(e.editor);
    // The first swatch has to leave its default here, or the later check for green would pass even
    // if Restore did nothing.
    editor->setColorItemClicked(ZQColor(QStringLiteral("#ffffff")), QString()); // first becomes white
    // Moves the selection away from the first swatch, so that Restore has to bring it back.
    QTest::mouseClick(e.second, Qt::LeftButton);
    editor->setColorItemClicked(ZQColor(QStringLiteral("#202020")), QString());
    e.intensity->setValue(60);
    // Taken before Restore, to prove that resetting one swatch leaves the other colour as it was.
    const ZQColor background = e.secondColor();
    QSignalSpy changes(editor, &StandardEffectWidget::signalEffectChanged);
    QTest::mouseClick(e.restoreFirst, Qt::LeftButton);
    QCOMPARE(e.firstColor(), ZQColor(QColor(Qt::green)));
    QVERIFY(e.first->isSelected());
    QVERIFY(!e.second->isSelected());
    QCOMPARE(e.secondColor(), background);
    QCOMPARE(editor->getIntensity(), 60);
    // The same two reports as in fixedColorRestore.
    QCOMPARE(changes.count(), 2);
}

void tst_StandardEffectEditors::swatchSetterShowsOnly_data()
{
    twoSwatchStart_data();
}

// The setter repaints the swatch and leaves the held colour green. To change the held colour, the
// other tests go through setColorItemClicked.
void tst_StandardEffectEditors::swatchSetterShowsOnly()
{
    QFETCH(bool, streak);
    TwoSwatches e{};
    const std::unique_ptr<QWidget> owner = makeTwoSwatches(streak, e);
    const ZQColor red(QStringLiteral("#ff0000"));
    if (streak)
        static_cast<StreakWidget *>(e.editor)->setPulseColor(red);
    else
        static_cast<SweepWidget *>(e.editor)->setForegroundColor(red);
    QCOMPARE(e.first->color(), screen(red));
    QCOMPARE(e.firstColor(), ZQColor(QColor(Qt::green)));
}

void tst_StandardEffectEditors::sweepDirection()
{
    SweepWidget editor;
    editor.show();
    QSignalSpy changes(&editor, &StandardEffectWidget::signalEffectChanged);
    // Forward is checked at start, so this click switches one button off and the other on, and
    // each of them reports.
    QTest::mouseClick(editor.form()->m_radioButtonReverse, Qt::LeftButton);
    QCOMPARE(changes.count(), 2); // one per radio button
    QVERIFY(editor.getReverse());
    QCOMPARE(editor.form()->m_labelDuration->text(), QStringLiteral("Duration, sec"));
}

void tst_StandardEffectEditors::streakControls()
{
    StreakWidget editor;
    editor.show();
    const StreakWidget::Form *ui = editor.form();
    // The start values come first, as the edits below are judged against them.
    QCOMPARE(editor.getPulseWidth(), 1);
    QCOMPARE(editor.getForwardTailWidth(), 0);
    QCOMPARE(editor.getReverseTailWidth(), 0);
    QVERIFY(!editor.getWrap());
    QVERIFY(!editor.getReverse());
    QCOMPARE(ui->m_spinBoxPulseWidth->toolTip(), QStringLiteral("0 - 1000"));
    QCOMPARE(ui->m_labelWrap->text(), QStringLiteral("Wrap"));
    // The caption sits in a separate label, so the check box itself must carry no text.
    QVERIFY(ui->m_checkBoxWrap->text().isEmpty());
    QSignalSpy changes(&editor, &StandardEffectWidget::signalEffectChanged);
    ui->m_spinBoxPulseWidth->setValue(5);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(editor.getPulseWidth(), 5);
    // Clamped by the spin box to 1000, the upper end named in the tooltip.
    ui->m_spinBoxPulseWidth->setValue(2000);
    QCOMPARE(editor.getPulseWidth(), 1000);
    ui->m_spinBoxForwardTailWidth->setValue(3);
    ui->m_spinBoxReverseTailWidth->setValue(4);
    QCOMPARE(editor.getForwardTailWidth(), 3);
    QCOMPARE(editor.getReverseTailWidth(), 4);
    // Drops the reports of the width edits, so the next count belongs to the click alone.
    changes.clear();
    QTest::mouseClick(ui->m_radioButtonReverse, Qt::LeftButton);
    // One report for a change of direction, unlike the sweep editor, which sends two.
    QCOMPARE(changes.count(), 1);
    QVERIFY(editor.getReverse());
    // The button is already checked and stays so, yet a second report is expected: streak reports
    // follow clicks, not changes of state.
    QTest::mouseClick(ui->m_radioButtonReverse, Qt::LeftButton);
    QCOMPARE(changes.count(), 2);
    QVERIFY(editor.getReverse());
    changes.clear();
    QTest::mouseClick(ui->m_checkBoxWrap, Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QVERIFY(editor.getWrap());
}

// Supplies main with an application object and runs the class. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_StandardEffectEditors)
#include "tst_standardeffecteditors.moc"
