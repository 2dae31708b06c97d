/*
 * Checks that the RGB picker page keeps its spectrum, zoom grid, tints, sliders and zoom control
 * in step. A colour arrives through setColor(), which is silent, or through a pick in one of the
 * panels, which emits colorChanged once and updates the others. Zoom changes come from the wheel,
 * shortcuts or stored settings and must reach both the control and the grid. Settings are shared
 * state between the tests, so they are redirected to a temporary directory once and cleared before
 * each test. The reset() call is what loads them into a page.
 */
#include "HsbSlidersWidget.h"
#include "HsbSpectrumWidget.h"
#include "HsbSpectrumZoomWidget.h"
#include "HsbTintsAndShadesWidget.h"
#include "RgbPickerWidget.h"
#include "RgbSlidersWidget.h"
#include "ZoomControlWidget.h"

#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

using namespace ZQColorPickerLib;

namespace {

// The delta is in eighths of a degree, so 120 is one notch of a common wheel. The pixel delta
// stays empty, which leaves the angle as the only input.
void sendWheel(QWidget *w, int delta)
{
    const QPointF p(5, 5);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// Looks the slider up by object name and returns null if no child has it, so the names used in the
// tests must match those set in the panels.
QSlider *slider(QWidget *panel, const char *name)
{
    return panel->findChild<QSlider *>(QString::fromLatin1(name));
}

// A shown page with the zoom set up as the composite does (reset()).
struct Page
{
    // The stored zoom level and splitter state are read by reset(), so whatever is in QSettings
    // when a Page is built decides how it starts. Processing events lets the show and layout work
    // finish before a test uses sizes or positions.
    Page()
    {
        page.resize(1055, 381);
        page.reset();
        page.show();
        QCoreApplication::processEvents();
    }
    RgbPickerWidget page;
};

} // namespace

class tst_RgbPickerWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void formAndStart();
    void setColorHsvAlpha();
    void spectrumClick();
    void pickKeepsChooserSpec_data();
    void pickKeepsChooserSpec();
    void gridPickFollows();
    void wheel_data();
    void wheel();
    void shortcuts_data();
    void shortcuts();
    void showAndHide();
    void settingsRoundTrip();
    void freshSettings();

private:
    // Lives as long as the test object, so the settings directory exists for all tests and is
    // removed with the object.
    QTemporaryDir m_config;
};

void tst_RgbPickerWidget::initTestCase()
{
    QVERIFY(m_config.isValid());
    // On Unix systems QSettings takes its user directory from this variable. It has to be set
    // before the first QSettings object is created, or the tests would clear the user's own
    // configuration directory entries for this name.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // A default-constructed QSettings, as in init(), finds its file through these two names.
    QCoreApplication::setOrganizationName(QStringLiteral("VexaTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_rgbpickerwidget"));
}

void tst_RgbPickerWidget::init()
{
    // Runs before each test and each data row, so a level saved by one test cannot become the
    // start level of the next.
    QSettings().clear();
}

void tst_RgbPickerWidget::formAndStart()
{
    // Built without reset(), so the checks see the state left by the constructor alone.
    RgbPickerWidget page;
    QCOMPARE(page.objectName(), QStringLiteral("RgbPickerWidget"));
    for (const char *name : {"zoomControlWidget", "splitter", "hsbSpectrumWidget", "hsbSpectrumZoomWidget",
                             "hsbTintsAndShadesWidget", "rgbControlsFrame", "rgbSlidersWidget", "hsbSlidersWidget"})
        QVERIFY2(page.findChild<QWidget *>(QString::fromLatin1(name)), name);
    QCOMPARE(page.splitter()->count(), 3);
    QCOMPARE(page.splitter()->widget(1), page.spectrumZoom());
    QCOMPARE(page.splitter()->handleWidth(), 5);
    QVERIFY(!page.splitter()->childrenCollapsible());
    QCOMPARE(page.zoomControl()->width(), 30);
    QCOMPARE(page.spectrumZoom()->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(page.rgbSliders()->focusPolicy(), Qt::NoFocus);
    QVERIFY(page.acceptDrops());
    QCOMPARE(page.getColor(), ZQColor(QColor(Qt::red)));
    QCOMPARE(page.spectrum()->getStepSize(), 14);
    QVERIFY(page.spectrum()->getZoomAreaIndicationEnabled());
    QVERIFY(page.spectrum()->getHighlightEnabled());
}

// Setting a colour from outside emits neither the page's nor the grid's signal. The page forces
// alpha 128 to 255 but keeps the Hsv form, while the display colour is the Rgb form used by the
// grid centre and the sliders.
void tst_RgbPickerWidget::setColorHsvAlpha()
{
    Page p;
    QSignalSpy spy(&p.page, &RgbPickerWidget::colorChanged);
    QSignalSpy grid(p.page.spectrumZoom(), &HsbSpectrumZoomWidget::colorChanged);
    const ZQColor hsv = ZQColor::fromHsv8(200, 180, 160, 128);
    p.page.setColor(hsv);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(grid.count(), 0);
    ZQColor want = hsv;
    want.setAlpha8(255);
    QCOMPARE(p.page.getColor(), want);
    QCOMPARE(p.page.getColor().spec(), ZQColor::Hsv);
    const ZQColor display = p.page.getDisplayColor();
    QCOMPARE(display.spec(), ZQColor::Rgb);
    QCOMPARE(display.alpha8(), 255);
    QCOMPARE(p.page.spectrumZoom()->getCenterColor(), display);
    QCOMPARE(slider(p.page.rgbSliders(), "redSlider")->value(), display.red8());
    // The area marked in the spectrum has to be the area that the grid shows, after a new colour
    // as well as after a zoom.
    QCOMPARE(p.page.spectrum()->getZoomArea(), p.page.spectrumZoom()->getZoomArea());
}

void tst_RgbPickerWidget::spectrumClick()
{
    Page p;
    HsbSpectrumWidget *spectrum = p.page.spectrum();
    spectrum->setEditingEnabled(true);
    QSignalSpy spy(&p.page, &RgbPickerWidget::colorChanged);
    // Away from the middle, so the click picks at a point of its own in both directions.
    const QPoint at = spectrum->getImageBorder().center() + QPoint(17, -9);
    QTest::mouseClick(spectrum, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toString(), QString());
    const ZQColor picked = spy.at(0).at(0).value<ZQColor>();
    QCOMPARE(p.page.getColor(), picked);
    QCOMPARE(p.page.getColor().spec(), ZQColor::Hsv);
    QCOMPARE(p.page.spectrumZoom()->getCenterColor().hue8(), picked.hue8());
    // The two hues are floating-point values held by different widgets, so a small tolerance
    // replaces exact comparison.
    QVERIFY(qAbs(p.page.tintsAndShades()->getHue() - spectrum->getHue()) < 1e-4);
    QCOMPARE(slider(p.page.rgbSliders(), "redSlider")->value(), qRound(picked.redF() * 255));
    QCOMPARE(slider(p.page.hsbSliders(), "hueSlider")->value(), picked.hue8());
    QCOMPARE(p.page.spectrum()->getZoomArea(), p.page.spectrumZoom()->getZoomArea());
}

void tst_RgbPickerWidget::pickKeepsChooserSpec_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("spec");
    QTest::newRow("rgb panel") << "rgb" << int(ZQColor::Rgb);
    QTest::newRow("hsb panel") << "hsb" << int(ZQColor::Hsv);
}

// The stored colour takes the form of the panel used last. The start colour is Rgb, so a move of
// the hue slider must turn it into Hsv, while the green slider leaves it Rgb.
void tst_RgbPickerWidget::pickKeepsChooserSpec()
{
    QFETCH(QString, panel);
    QFETCH(int, spec);
    Page p;
    p.page.setColor(ZQColor::fromRgb8(10, 120, 200));
    QSignalSpy spy(&p.page, &RgbPickerWidget::colorChanged);
    QSlider *s = panel == "rgb" ? slider(p.page.rgbSliders(), "greenSlider") : slider(p.page.hsbSliders(), "hueSlider");
    // QSlider signals only a real change, so the value has to move; green, for example, goes from
    // 120 to 127.
    s->setValue(s->value() + 7);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(p.page.getColor().spec()), spec);
    QCOMPARE(p.page.getColor(), spy.at(0).at(0).value<ZQColor>());
    QCOMPARE(p.page.spectrumZoom()->getCenterColor().hue8(), p.page.getColor().hue8());
}

// One column to the right of hue 120 gives 133 at zoom level 1. Unlike a click in the spectrum, a
// pick in the grid must not recentre it, so its centre stays at 120 while the hue slider moves to
// 133.
void tst_RgbPickerWidget::gridPickFollows()
{
    Page p;
    p.page.setColor(ZQColor::fromHsv8(120, 128, 200));
    HsbSpectrumZoomWidget *grid = p.page.spectrumZoom();
    grid->setEditingEnabled(true);
    QSignalSpy spy(&p.page, &RgbPickerWidget::colorChanged);
    const QPoint at = grid->getSquareCenter(1, 0);
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ZQColor>().hue8(), 133);
    // The grid keeps its selection; the others follow.
    QCOMPARE(grid->getSelectedSquareXOffset(), 1);
    QCOMPARE(grid->getCenterColor().hue8(), 120);
    QCOMPARE(slider(p.page.hsbSliders(), "hueSlider")->value(), 133);
}

// The level changes by delta / 120 with the fraction dropped, then is held within 1 to 9. So 250
// adds 2 and gives 4 + 2 = 6, and -360 from level 2 would give -1 and stops at 1.
void tst_RgbPickerWidget::wheel_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("level");
    QTest::newRow("120") << 4 << 120 << 5;
    QTest::newRow("-360") << 5 << -360 << 2;
    QTest::newRow("-360 stops at 1") << 2 << -360 << 1;
    QTest::newRow("60") << 4 << 60 << 4;
    // Tells rounding toward zero from rounding down: -119 / 120 must count as 0 steps, not -1,
    // which would give level 3.
    QTest::newRow("-119") << 4 << -119 << 4;
    QTest::newRow("250") << 4 << 250 << 6;
    QTest::newRow("at maximum") << 9 << 120 << 9;
}

void tst_RgbPickerWidget::wheel()
{
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(int, level);
    Page p;
    p.page.zoomControl()->setZoomLevel(start);
    // Calls the slot directly as well, so that control and grid both stand at the start level
    // before the wheel event.
    p.page.onSpectrumZoomLevelChanged(start);
    QSignalSpy colours(&p.page, &RgbPickerWidget::colorChanged);
    sendWheel(&p.page, delta);
    QCOMPARE(p.page.zoomControl()->getZoomLevel(), level);
    QCOMPARE(p.page.spectrumZoom()->getZoomLevel(), level);
    QCOMPARE(p.page.spectrum()->getZoomArea(), p.page.spectrumZoom()->getZoomArea());
    QCOMPARE(colours.count(), 0);
}

void tst_RgbPickerWidget::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("level");
    // On many keyboards plus shares a key with the equals sign, so both combinations have to zoom
    // in. All rows start from level 3.
    QTest::newRow("CTRL+=") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << 4;
    QTest::newRow("CTRL++") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << 4;
    QTest::newRow("CTRL+-") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << 2;
    QTest::newRow("plain =") << int(Qt::Key_Equal) << 0 << 3;
}

void tst_RgbPickerWidget::shortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, level);
    QWidget window;
    // Owned by the window through its parent, so it needs no delete.
    auto *page = new RgbPickerWidget(&window);
    page->reset();
    page->zoomControl()->setZoomLevel(3);
    page->spectrumZoom()->setZoomLevel(3);
    window.resize(900, 360);
    page->resize(900, 360);
    window.show();
    window.activateWindow();
    // Window shortcuts work only in the active window, so the key must not be sent earlier.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The key goes to the window rather than to the page, so the shortcut has to work without the
    // page receiving the key itself.
    QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(page->spectrumZoom()->getZoomLevel(), level);
}

// One sequence in which each step builds on the one before, so its order matters. Highlights are
// shown while at least two of spectrum, grid and tints are enabled; with a single one left there
// is nothing to tell apart, and they go off.
void tst_RgbPickerWidget::showAndHide()
{
    Page p;
    RgbPickerWidget &page = p.page;
    page.setSpectrumEnabled(false);
    QVERIFY(page.spectrumZoom()->getHighlightEnabled());
    page.setTintsAndShadesEnabled(false);
    QVERIFY(!page.spectrum()->getHighlightEnabled());
    QVERIFY(!page.spectrumZoom()->getHighlightEnabled());
    QVERIFY(!page.tintsAndShades()->getHighlightEnabled());
    QVERIFY(page.spectrumZoom()->getEditingEnabled());
    QVERIFY(page.splitter()->isVisible());
    // Now all three panes are off, so the splitter hides too. The zoom control goes with the grid,
    // and the spectrum drops from step size 14 to 1 and stops marking a zoom area.
    page.setSpectrumZoomEnabled(false);
    QVERIFY(!page.splitter()->isVisible());
    QVERIFY(!page.zoomControl()->isVisible());
    QCOMPARE(page.spectrum()->getStepSize(), 1);
    QVERIFY(!page.spectrum()->getZoomAreaIndicationEnabled());
    page.setSpectrumEnabled(true);
    QVERIFY(page.splitter()->isVisible());
    QVERIFY(!page.spectrum()->getHighlightEnabled());
    // Spectrum and grid are now both enabled, which brings back the highlight and the step size of
    // 14.
    page.setSpectrumZoomEnabled(true);
    QVERIFY(page.spectrum()->getHighlightEnabled());
    QCOMPARE(page.spectrum()->getStepSize(), 14);
    page.setRgbSlidersEnabled(false);
    QVERIFY(!page.rgbSliders()->isVisible());
    QVERIFY(page.hsbSliders()->isVisible());
    page.setColorSelectorHighlightEnabled(false);
    QVERIFY(!page.tintsAndShades()->getHighlightEnabled());
}

void tst_RgbPickerWidget::settingsRoundTrip()
{
    QByteArray state;
    {
        // The inner scope destroys this page before a second one is built, so the values can pass
        // between them only through QSettings. Three calls of zoomIn() take the level from 1 to 4.
        Page p;
        p.page.zoomIn();
        p.page.zoomIn();
        p.page.zoomIn();
        QList<int> sizes = p.page.splitter()->sizes();
        // What the first pane gains the third one loses, so the total width stays the same and the
        // splitter has no need to rescale.
        sizes[0] += 60;
        sizes[2] -= 60;
        p.page.splitter()->setSizes(sizes);
        // Read back after setSizes(), because the splitter may adjust the requested sizes to the
        // limits of its panes.
        state = p.page.splitter()->saveState();
        p.page.saveSettings();
    }
    QSettings settings;
    QCOMPARE(settings.value(QLatin1String(RgbPickerWidget::ZoomLevelKey)).toInt(), 4);
    QCOMPARE(settings.value(QLatin1String(RgbPickerWidget::SplitterStateKey)).toByteArray(), state);
    // Its constructor calls reset(), which loads the saved values. It also uses the same page
    // size, so the splitter states can be compared byte for byte.
    Page again;
    QCOMPARE(again.page.spectrumZoom()->getZoomLevel(), 4);
    QCOMPARE(again.page.zoomControl()->getZoomLevel(), 4);
    QCOMPARE(again.page.splitter()->saveState(), state);
}

void tst_RgbPickerWidget::freshSettings()
{
    // Set up by hand instead of through Page, because the splitter sizes have to be read before
    // reset() runs.
    RgbPickerWidget page;
    page.resize(1055, 381);
    page.show();
    QCoreApplication::processEvents();
    const QList<int> sizes = page.splitter()->sizes();
    QSignalSpy levels(page.zoomControl(), &ZoomControlWidget::zoomLevelChanged);
    page.reset();
    QCOMPARE(page.splitter()->sizes(), sizes);
    QCOMPARE(page.spectrumZoom()->getZoomLevel(), 1);
    QCOMPARE(page.zoomControl()->getZoomLevel(), 1);
    // With nothing stored, reset() settles on level 1 without emitting a level change and leaves
    // the splitter alone.
    QCOMPARE(levels.count(), 0);
    QCOMPARE(page.tintsAndShades()->getStepSize(), 14);
    // A stored level outside 1..9 goes to the grid unchanged.
    QSettings().setValue(QLatin1String(RgbPickerWidget::ZoomLevelKey), 12);
    page.reset();
    QCOMPARE(page.spectrumZoom()->getZoomLevel(), 12);
    QCOMPARE(page.spectrumZoom()->getHueStep(), 2);
    // The control limits 12 to its maximum of 9, so after such a value control and grid hold
    // different levels.
    QCOMPARE(page.zoomControl()->getZoomLevel(), 9);
}

QTEST_MAIN(tst_RgbPickerWidget)
#include "tst_rgbpickerwidget.moc"
