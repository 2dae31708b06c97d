// The standard effects page offscreen: the chooser, the stack of editors,
// the intensity applied to every emitted colour, the palette text, and where
// a library colour goes.
#include "ColorTreeAndFilterWidget.h"
#include "CustomRainbowWidget.h"
#include "FixedColorWidget.h"
#include "StandardEffectsPage.h"
#include "StreakWidget.h"
#include "SweepWidget.h"
#include "ZQColorLibrary.h"
#include "ZQColorLibraryTreeView.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QLabel>
#include <QListView>
#include <QSplitter>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Every signal of the page, counted by name.
struct PageSpies
{
    // Counting starts when this object is built, so its place in a test decides which signals are
    // seen; tests that switch pages first create it afterwards.
    explicit PageSpies(StandardEffectsPage *page)
        : index(page, &StandardEffectsPage::signalEffectIndexChanged)
        , fixed(page, &StandardEffectsPage::signalFixedColorChanged)
        , rainbow(page, &StandardEffectsPage::signalCustomRainbowChanged)
        , sweep(page, &StandardEffectsPage::signalSweepChanged)
        , streak(page, &StandardEffectsPage::signalStreakChanged)
    {
    }
    // The order is index, fixed, rainbow, sweep, streak. "1 0 0 0 0" thus means one index change
    // and silence from the other four, all in a single comparison.
    QString counts() const
    {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(index.count())
            .arg(fixed.count())
            .arg(rainbow.count())
            .arg(sweep.count())
            .arg(streak.count());
    }
    QSignalSpy index, fixed, rainbow, sweep, streak;
};

// Works for all four editors because they give the box the same object name; the result is null if
// that name is missing.
QSpinBox *intensityBox(QWidget *editor)
{
    return editor->findChild<QSpinBox *>(QStringLiteral("m_spinBoxIntensity"));
}

// Keeps the 8-bit red, green and blue and drops alpha, so an emitted colour can be compared with a
// plain QColor.
QColor rgb(const ZQColor &c)
{
    return QColor(c.red8(), c.green8(), c.blue8());
}

void hsv(const ZQColor &c, double &h, double &s, double &v, double &a)
{
    c.getHsvF(&h, &s, &v, &a);
}
} // namespace

// Each test builds its own page, while the colour library is shared through its single instance;
// colours added by one test remain for those that run later.
class tst_StandardEffectsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void construction();
    void chooserShowsThenEmits();
    void intensityScalesValueOnly_data();
    void intensityScalesValueOnly();
    void defaultPaletteText();
    void startEffectEmitsShowingEditor_data();
    void startEffectEmitsShowingEditor();
    void initializeEffects();
    void libraryColourGoesToShowingEditor();
    void setEffectPageIsSilent();
    void fixedColourClearsLibraryHighlight();

private:
    QTemporaryDir m_library;
};

void tst_StandardEffectsPage::initTestCase()
{
    // Must run before the first page is built, so that the library works under the temporary
    // directory.
    ZQColorLibrary::setApplicationSupportRoot(m_library.path());
}

void tst_StandardEffectsPage::construction()
{
    StandardEffectsPage page;
    const StandardEffectsPage::Form *ui = page.form();
    QCOMPARE(ui->m_standardEffectsComboBox->count(), 4);
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts << ui->m_standardEffectsComboBox->itemText(i);
    // The extra parentheses keep the commas inside the braces from being taken as further
    // arguments of the macro.
    QCOMPARE(texts, (QStringList{"Fixed Color", "Custom Rainbow", "Sweep", "Streak"}));
    QCOMPARE(ui->m_standardEffectsComboBox->currentText(), QStringLiteral("Fixed Color"));
    // The cast gives both sides the type QWidget pointer, as QCOMPARE expects operands of one
    // type.
    QCOMPARE(ui->m_standardEffectsStackedWidget->currentWidget(), static_cast<QWidget *>(ui->m_fixedColorWidget));
    // The stack order must match the chooser's texts, since a chooser index is used directly as a
    // stack index: 1 rainbow, 2 sweep, 3 streak.
    QCOMPARE(ui->m_standardEffectsStackedWidget->widget(1), static_cast<QWidget *>(ui->m_customRainbowWidget));
    QCOMPARE(ui->m_standardEffectsStackedWidget->widget(2), static_cast<QWidget *>(ui->m_sweepWidget));
    QCOMPARE(ui->m_standardEffectsStackedWidget->widget(3), static_cast<QWidget *>(ui->m_streakWidget));
    QCOMPARE(ui->m_standardEffectsLabel->text(), QStringLiteral("Effect Type"));
    QVERIFY(qobject_cast<QListView *>(ui->m_standardEffectsComboBox->view()));
    // The flags belong to the popup window that holds the list, hence the step from the view to
    // its window.
    const Qt::WindowFlags flags = ui->m_standardEffectsComboBox->view()->window()->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::NoDropShadowWindowHint));
    QVERIFY(ui->splitter->isCollapsible(1));
}

void tst_StandardEffectsPage::chooserShowsThenEmits()
{
    StandardEffectsPage page;
    PageSpies spies(&page);
    // Starts at -1, which is no page index, so a signal that never came cannot pass for a correct
    // one.
    int shownAtSignal = -1;
    // The lambda runs during the emission and records which editor is showing at that moment;
    // reading the stack afterwards could not reveal the order of the two steps.
    connect(&page, &StandardEffectsPage::signalEffectIndexChanged, this,
            [&] { shownAtSignal = page.form()->m_standardEffectsStackedWidget->currentIndex(); });
    page.form()->m_standardEffectsComboBox->setCurrentIndex(3);
    QCOMPARE(spies.counts(), QStringLiteral("1 0 0 0 0"));
    QCOMPARE(spies.index.first().first().toInt(), 3);
    // The editor is switched before the signal goes out, so a receiver that calls startEffect at
    // once gets the newly chosen effect.
    QCOMPARE(shownAtSignal, 3);
}

void tst_StandardEffectsPage::intensityScalesValueOnly_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("intensity");
    // Four pages times three intensities give twelve rows: 0 turns everything black, 37 needs a
    // fractional scale, and 100 must leave the colours as they are.
    for (int page = 0; page < 4; ++page) {
        for (int intensity : {0, 37, 100})
            QTest::addRow("%s at %d", qPrintable(StandardEffectsPage::EffectNames.at(page)), intensity)
                << page << intensity;
    }
}

void tst_StandardEffectsPage::intensityScalesValueOnly()
{
    QFETCH(int, page);
    QFETCH(int, intensity);
    StandardEffectsPage editors;
    const StandardEffectsPage::Form *ui = editors.form();
    editors.setEffectPage(page);
    QWidget *editor = ui->m_standardEffectsStackedWidget->currentWidget();
    // Created after the page switch but before the intensity edit, because the fixed colour case
    // counts that edit.
    PageSpies spies(&editors);
    intensityBox(editor)->setValue(intensity);

    // The colours the editor holds, and those the page emitted.
    QList<ZQColor> held;
    // Both lists must be filled in the same order in every case, as they are compared entry by
    // entry below.
    QList<ZQColor> emitted;
    switch (page) {
    case 0:
        held << ui->m_fixedColorWidget->getColor();
        // The box starts at 100, so setting 100 changes nothing and no signal comes; 0 and 37 each
        // cause one.
        QCOMPARE(spies.fixed.count(), intensity == 100 ? 0 : 1);
        editors.startEffect();
        // Takes the last emission, since the intensity edit may already have caused an earlier
        // one.
        emitted << spies.fixed.last().at(0).value<ZQColor>();
        break;
    case 1:
        for (const QString &part : ui->m_customRainbowWidget->getPalette().split('|'))
            held << ZQColor(part);
        editors.startEffect();
        for (const QString &part : spies.rainbow.last().at(0).toString().split('|'))
            emitted << ZQColor(part);
        break;
    case 2:
        // Sweep sends the foreground first and the background second.
        held << ui->m_sweepWidget->getForegroundColor() << ui->m_sweepWidget->getBackgroundColor();
        editors.startEffect();
        emitted << spies.sweep.last().at(0).value<ZQColor>() << spies.sweep.last().at(1).value<ZQColor>();
        break;
    default:
        // Streak sends the background first and the pulse second, the opposite way round from
        // sweep.
        held << ui->m_streakWidget->getBackgroundColor() << ui->m_streakWidget->getPulseColor();
        editors.startEffect();
        emitted << spies.streak.last().at(0).value<ZQColor>() << spies.streak.last().at(1).value<ZQColor>();
        break;
    }
    // Checked before the loop, which uses the same index in both lists.
    QCOMPARE(emitted.size(), held.size());
    const double factor = intensity / 100.0;
    for (int i = 0; i < held.size(); ++i) {
        double h0, s0, v0, a0, h1, s1, v1, a1;
        hsv(held.at(i), h0, s0, v0, a0);
        hsv(emitted.at(i), h1, s1, v1, a1);
        // At 37 percent, green with value 1.0 must come out at 0.37. Rounding to 8 bits would give
        // 94 / 255 = 0.3686, which is outside the tolerance, so emitted colours, the palette text
        // included, need finer precision than that.
        QVERIFY2(qAbs(v1 - v0 * factor) < 1e-4, qPrintable(QStringLiteral("%1 vs %2").arg(v1).arg(v0 * factor)));
        QCOMPARE(a1, a0);
        // Skips saturation and hue for the black backgrounds and for every colour at intensity 0;
        // value and alpha are still checked.
        if (v1 > 1e-3) { // a black colour carries no hue to compare
            QVERIFY(qAbs(s1 - s0) < 1e-4);
            // A negative hue on both sides stands for no hue and counts as equal.
            QVERIFY(qAbs(h1 - h0) < 1e-3 || (h0 < 0 && h1 < 0));
        }
    }
}

void tst_StandardEffectsPage::defaultPaletteText()
{
    StandardEffectsPage editors;
    editors.setEffectPage(1);
    PageSpies spies(&editors);
    editors.startEffect();
    QCOMPARE(spies.rainbow.count(), 1);
    const QString palette = spies.rainbow.first().at(0).toString();
    // Eight colours need seven separators; the next two checks rule out one at either end.
    QCOMPARE(palette.count(QLatin1Char('|')), 7);
    QVERIFY(!palette.startsWith(QLatin1Char('|')));
    QVERIFY(!palette.endsWith(QLatin1Char('|')));
    const QStringList parts = palette.split(QLatin1Char('|'));
    const QStringList defaults = CustomRainbowWidget::DefaultPalette.split(QLatin1Char('|'));
    QCOMPARE(parts.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // Each the default colour at full intensity, in the colour text form.
        const ZQColor emitted(parts.at(i));
        const ZQColor expected(defaults.at(i));
        // The text must parse to a valid colour before its channels mean anything. Channels are
        // compared, not texts, because the emitted form may be written differently from the
        // default one.
        QVERIFY(emitted.spec() != ZQColor::Invalid);
        QCOMPARE(emitted.red8(), expected.red8());
        QCOMPARE(emitted.green8(), expected.green8());
        QCOMPARE(emitted.blue8(), expected.blue8());
    }
    // After the palette come the speed and the width, here with the editor's start values 10 and
    // 0.
    QCOMPARE(spies.rainbow.first().at(1).toInt(), 10);
    QCOMPARE(spies.rainbow.first().at(2).toInt(), 0);
}

void tst_StandardEffectsPage::startEffectEmitsShowingEditor_data()
{
    QTest::addColumn<int>("page");
    // The expected text follows the order of PageSpies::counts, so each row has a single 1 in the
    // column of its own effect.
    QTest::addColumn<QString>("counts");
    QTest::newRow("fixed colour") << 0 << "0 1 0 0 0";
    QTest::newRow("custom rainbow") << 1 << "0 0 1 0 0";
    QTest::newRow("sweep") << 2 << "0 0 0 1 0";
    QTest::newRow("streak") << 3 << "0 0 0 0 1";
}

void tst_StandardEffectsPage::startEffectEmitsShowingEditor()
{
    QFETCH(int, page);
    StandardEffectsPage editors;
    editors.setEffectPage(page);
    // Built after the page switch, so the counts belong to startEffect alone.
    PageSpies spies(&editors);
    editors.startEffect();
    QTEST(spies.counts(), "counts");
    // Sweep's arguments are foreground, background, duration in seconds and the reverse flag.
    if (page == 2) {
        const QList<QVariant> args = spies.sweep.first();
        QCOMPARE(rgb(args.at(0).value<ZQColor>()), QColor(Qt::green));
        QCOMPARE(rgb(args.at(1).value<ZQColor>()), QColor(Qt::black));
        QCOMPARE(args.at(2).toInt(), 10);
        QCOMPARE(args.at(3).toBool(), false);
    }
    // Streak's are background, pulse, duration and pulse width, then the zeros of the two tail
    // widths and two flags, both off.
    if (page == 3) {
        const QList<QVariant> args = spies.streak.first();
        QCOMPARE(rgb(args.at(0).value<ZQColor>()), QColor(Qt::black));
        QCOMPARE(rgb(args.at(1).value<ZQColor>()), QColor(Qt::green));
        QCOMPARE(args.at(2).toInt(), 10);
        QCOMPARE(args.at(3).toInt(), 1);
        QCOMPARE(args.at(4).toInt(), 0);
        QCOMPARE(args.at(5).toInt(), 0);
        QCOMPARE(args.at(6).toBool(), false);
        QCOMPARE(args.at(7).toBool(), false);
    }
}

void tst_StandardEffectsPage::initializeEffects()
{
    StandardEffectsPage editors;
    PageSpies spies(&editors);
    editors.initializeEffects();
    QCOMPARE(spies.fixed.count(), 2); // the picker's report and the editor's own
    QCOMPARE(rgb(spies.fixed.last().at(0).value<ZQColor>()), QColor(Qt::red));
    // Counts cannot be negative, so a sum of zero proves all three silent.
    QCOMPARE(spies.rainbow.count() + spies.sweep.count() + spies.streak.count(), 0);
}

void tst_StandardEffectsPage::libraryColourGoesToShowingEditor()
{
    StandardEffectsPage editors;
    const StandardEffectsPage::Form *ui = editors.form();
    editors.setEffectPage(1);
    // The colours of the three hidden editors are noted first, to show that the library colour
    // reaches none of them.
    const QString fixedBefore = ui->m_fixedColorWidget->getColor().aName();
    const QString sweepBefore = ui->m_sweepWidget->getForegroundColor().aName();
    const QString streakBefore = ui->m_streakWidget->getPulseColor().aName();
    const ZQColor teal(QStringLiteral("#008080"));
    // Emits the tree's own signal, as a click on a library colour would, without needing a row in
    // the tree.
    emit ui->m_colorTreeAndFilter->getTreeView()->colorItemClicked(teal, QStringLiteral("uid-1"));
    // A new rainbow editor edits entry 0, so that is where teal must appear.
    QCOMPARE(ui->m_customRainbowWidget->getPalette().split('|').first(), teal.aName());
    QCOMPARE(ui->m_fixedColorWidget->getColor().aName(), fixedBefore);
    QCOMPARE(ui->m_sweepWidget->getForegroundColor().aName(), sweepBefore);
    QCOMPARE(ui->m_streakWidget->getPulseColor().aName(), streakBefore);
}

void tst_StandardEffectsPage::setEffectPageIsSilent()
{
    StandardEffectsPage editors;
    PageSpies spies(&editors);
    editors.setEffectPage(2);
    QCOMPARE(editors.form()->m_standardEffectsStackedWidget->currentWidget(),
             static_cast<QWidget *>(editors.form()->m_sweepWidget));
    // The chooser stays at 0 while the stack shows page 2: setEffectPage does not keep the two in
    // step. Setting the chooser's index moves the stack as well, but emits.
    QCOMPARE(editors.form()->m_standardEffectsComboBox->currentIndex(), 0);
    QCOMPARE(spies.counts(), QStringLiteral("0 0 0 0 0"));
}

void tst_StandardEffectsPage::fixedColourClearsLibraryHighlight()
{
    // The colour goes in before the page is built, so the tree has a row to highlight.
    ZQColorLibrary::Instance()->createColor(ZQColor(QStringLiteral("#336699")), QString(),
                                            QStringLiteral("Project Swatches"), QString(), QString());
    StandardEffectsPage editors;
    editors.show();
    const StandardEffectsPage::Form *ui = editors.form();
    ZQColorPickerLib::ZQColorLibraryTreeView *tree = ui->m_colorTreeAndFilter->getTreeView();
    // Without a row, index(0, 0) would be invalid and highlight would select nothing.
    QVERIFY(tree->model()->rowCount(tree->rootIndex()) > 0);
    auto highlight = [tree] {
        // ClearAndSelect leaves exactly this row selected, whatever was selected before.
        tree->selectionModel()->select(tree->model()->index(0, 0, tree->rootIndex()), QItemSelectionModel::ClearAndSelect);
    };
    // The sweep editor's own clearing leaves the library alone.
    highlight();
    editors.setEffectPage(2);
    // The signal is emitted by hand from the sweep editor; the same signal from the fixed colour
    // editor is what must clear the tree below.
    emit ui->m_sweepWidget->clearPreviousColorSelection();
    QVERIFY(tree->selectionModel()->hasSelection());
    // The fixed colour editor's Restore puts red in its main preview and
    // clears the library's highlight.
    editors.setEffectPage(0);
    // Relies on the highlight set above still being there, which the check after the sweep signal
    // has just confirmed.
    QTest::mouseClick(ui->m_fixedColorWidget->form()->m_pushButtonRestore, Qt::LeftButton);
    QVERIFY(!tree->selectionModel()->hasSelection());
}

// Supplies main and the application object the widgets need; the moc include below belongs to the
// Q_OBJECT class defined in this source file.
QTEST_MAIN(tst_StandardEffectsPage)
#include "tst_standardeffectspage.moc"
