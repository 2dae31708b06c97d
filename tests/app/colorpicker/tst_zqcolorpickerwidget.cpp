// Composite picker: page choice for each kind of colour, opacity rules,
// the swatch sets of the two pages and of the next picker, the comparison
// shortcuts, the common sliders and the N-channel pages.

#include "BlackBodyCurveWidget.h"
#include "ColorScreenRepresentation.h"
#include "ColorViewWidget.h"
#include "IntensitySliderWidget.h"
#include "NChannelPickerWidget.h"
#include "OpacitySliderWidget.h"
#include "RgbPickerWidget.h"
#include "WhitePickerWidget.h"
#include "ZQColorLibrary.h"
#include "ZQColorPickerWidget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFrame>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ZQColorPickerLib;

// Drives the composite picker through its public calls, its child widgets' signals and simulated
// keys, then compares the pages, sliders and swatches with one another. A colour set from outside
// picks the page and moves the opacity slider, whereas a colour from a page takes the slider's
// opacity and clears the selection. Swatch 0 is the main colour, 1 to 3 are comparisons, and each
// page has its own set of four. The tests find the inner widgets by object name, so renaming one
// breaks them. The library and the settings are shared by the whole process, hence the temporary
// folders set first.
class tst_ZQColorPickerWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void pageChoice_data();
    void pageChoice();
    void whiteNChannelColourGoesToWhitePage_data();
    void whiteNChannelColourGoesToWhitePage();
    void unshowableColourKeepsPage_data();
    void unshowableColourKeepsPage();
    void fullOpacity();
    void localColourTakesSliderOpacity();
    void libraryColourMovesSlider();
    void pageColoursReachNChannelPages();
    void nChannelPageColour();
    void opacitySliderChangesSelectedSwatch();
    void intensitySlider();
    void comparisonShortcuts_data();
    void comparisonShortcuts();
    void pageSwitchKeepsSwatchSets();
    void savedSwatchesOpenNextPicker();
    void comparisonsDisabled();
    void copyToMainSwatch();
    void favorites();
    void swatchDropsFollowPage_data();
    void swatchDropsFollowPage();

private:
    QTemporaryDir m_support;
    QTemporaryDir m_config;
};

namespace {

// Y comes first and runs up to 1.0, which the intensity slider shows as 255.
ZQColor yxy(double Y, double x, double y)
{
    ZQColor c;
    c.setYxyF(Y, x, y);
    return c;
}

// An N-channel colour of the RGB profile with the given render type.
ZQColor nchannel(const ZQColor &from, unsigned renderType)
{
    // The conversion always targets the RGB configuration and profile, whatever kind of colour
    // comes in.
    ZQColor c = from.convertTo(ZQColor::NChannel, ColorUtils::RGB, ColorUtils::ProfileGenericRGB, 1);
    // Overrides the type the conversion chose, so a test can pair any colour with any type, such
    // as pure green with type 1, which stands for a white here.
    c.setRenderType(renderType);
    return c;
}

// In this stack, page 0 is the RGB picker and page 1 the white picker.
QStackedWidget *pages(ZQColorPickerWidget &w)
{
    return w.findChild<QStackedWidget *>("stackedWidget");
}

NChannelPickerWidget *nchannelPage(ZQColorPickerWidget &w, const char *name)
{
    return w.findChild<NChannelPickerWidget *>(name);
}

IntensitySliderWidget *intensity(ZQColorPickerWidget &w)
{
    return w.findChild<IntensitySliderWidget *>("intensitySliderWidget");
}

OpacitySliderWidget *opacity(ZQColorPickerWidget &w)
{
    return w.findChild<OpacitySliderWidget *>("opacitySliderWidget");
}

// Needs at least four colours, main colour first. The uids are left empty, so a test that wants a
// library colour in a swatch must set that one again afterwards.
void setSwatches(ZQColorPickerWidget &w, const QList<ZQColor> &colors)
{
    for (int i = 0; i < 4; ++i)
        w.swatch(i)->setColor(colors.at(i), QString());
}

// Reads the four swatches in the order setSwatches writes them, so the two lists can be compared
// directly.
QList<ZQColor> swatchColors(ZQColorPickerWidget &w)
{
    QList<ZQColor> colors;
    for (int i = 0; i < 4; ++i)
        colors.append(w.swatch(i)->getColor());
    return colors;
}

} // namespace

// Runs before the first picker or library call. Both the settings store and the library folder
// have to point to temporary places by then, or the tests would touch real user data.
void tst_ZQColorPickerWidget::initTestCase()
{
    QVERIFY(m_support.isValid());
    QVERIFY(m_config.isValid());
    // saveSettings writes the RGB page's settings: keep them in a store of our own.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumaset-composite-test"));
    ZQColorLibrary::setApplicationSupportRoot(m_support.path());
}

// Pins down the freshly built picker: object names, sizes and starting page. The other tests rely
// on these names through findChild, which returns null for a wrong one.
void tst_ZQColorPickerWidget::form()
{
    ZQColorPickerWidget w;
    QCOMPARE(w.objectName(), QStringLiteral("ZQColorPickerWidget"));
    QCOMPARE(w.minimumSize(), QSize(600, 290));
    QVERIFY(!w.acceptDrops());
    QVERIFY(w.hasMouseTracking());
    QCOMPARE(pages(w)->currentIndex(), 0);
    QCOMPARE(w.findChild<QStackedWidget *>("nChannelPickerStackedWidget")->currentIndex(), 0);
    QCOMPARE(w.findChild<RgbPickerWidget *>("rgbPickerWidget")->minimumHeight(), 229);
    QVERIFY(w.findChild<WhitePickerWidget *>("whitePickerWidget"));
    // Each channel page shows colours in the terms of its side: RGB for the first, Yxy for the
    // second.
    QCOMPARE(nchannelPage(w, "rgbNChannelPickerWidget")->displayedColorSpec(), ZQColor::Rgb);
    QCOMPARE(nchannelPage(w, "whiteNChannelPickerWidget")->displayedColorSpec(), ZQColor::Yxy);
    QCOMPARE(nchannelPage(w, "rgbNChannelPickerWidget")->height(), 150);
    QCOMPARE(intensity(w)->minimum(), 0);
    QCOMPARE(intensity(w)->maximum(), 255);
    QCOMPARE(w.findChild<QFrame *>("commonSlidersFrame")->maximumHeight(), 34);
    QCOMPARE(opacity(w)->focusPolicy(), Qt::NoFocus);
    const QStringList swatchNames{"mainColorView", "colorComparison1", "colorComparison2", "colorComparison3"};
    for (int i = 0; i < 4; ++i) {
        ColorViewWidget *view = w.swatch(i);
        QCOMPARE(view->objectName(), swatchNames.at(i));
        QVERIFY(view->acceptDrops());
        // Swatch 0 is both the main colour and the selected one at the start, while all four are
        // able to show a selection.
        QCOMPARE(view->isMainColor(), i == 0);
        QCOMPARE(view->isSelected(), i == 0);
        QVERIFY(view->selectionIndicationDisplayed());
        QCOMPARE(view->displayedColorSpec(), ZQColor::Rgb);
    }
    QCOMPARE(w.swatch(0)->maximumHeight(), 64);
    QCOMPARE(w.swatch(2)->maximumHeight(), 40);
    // The intensity slider belongs to the white page.
    QVERIFY(!intensity(w)->isVisibleTo(&w));
}

// The last column is true when the channel page is shown or the colour itself is N-channel. So an
// HSV colour gives false or true depending on the display, while a channel colour gives true even
// with the page hidden.
void tst_ZQColorPickerWidget::pageChoice_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<bool>("nchannelShown");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("isNChannel");
    const ZQColor hsv = ZQColor::fromHsv8(30, 200, 250);
    const ZQColor white = yxy(0.9, 0.40, 0.39);
    QTest::newRow("hsv, channels hidden") << hsv << false << 0 << false;
    QTest::newRow("hsv, channels shown") << hsv << true << 0 << true;
    QTest::newRow("rgb, channels hidden") << ZQColor::fromRgb8(1, 2, 3) << false << 0 << false;
    QTest::newRow("n-channel from rgb, hidden") << nchannel(hsv, 0) << false << 0 << true;
    QTest::newRow("yxy, channels hidden") << white << false << 1 << false;
    QTest::newRow("yxy, channels shown") << white << true << 1 << true;
}

void tst_ZQColorPickerWidget::pageChoice()
{
    QFETCH(ZQColor, color);
    QFETCH(bool, nchannelShown);
    QFETCH(int, page);
    QFETCH(bool, isNChannel);
    ZQColorPickerWidget w;
    // Set before the colour, because the second argument of pickerSetOnSetColor depends on it.
    w.setNChannnelPickerDisplayed(nchannelShown);
    // Start from the other page so the choice shows.
    if (page == 0)
        w.activateWhitePicker();
    // Both spies are created after the switch to the white page, so they count what setColor sends
    // and nothing from the preparation.
    QSignalSpy spy(&w, &ZQColorPickerWidget::pickerSetOnSetColor);
    QSignalSpy cleared(&w, &ZQColorPickerWidget::clearPreviousSelection);
    w.setColor(color, QString());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), page);
    QCOMPARE(spy.at(0).at(1).toBool(), isNChannel);
    QCOMPARE(w.getPickerIndex(), page);
    // A colour from outside does not clear the selection; localColourTakesSliderOpacity shows the
    // opposite for a colour picked on a page.
    QCOMPARE(cleared.count(), 0);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(w.swatch(i)->displayedColorSpec(), page == 0 ? ZQColor::Rgb : ZQColor::Yxy);
    QCOMPARE(intensity(w)->isVisibleTo(&w), page == 1);
    // Compared as 16-bit RGB, since an HSV colour and its RGB form are the same colour in
    // different descriptions. N-channel colours are left out of this check.
    if (page == 0 && color.spec() != ZQColor::NChannel)
        QCOMPARE(w.rgbPicker()->getColor().toRgb16(), color.toRgb16());
}

// Both rows have render type 1, so both must open the white page; they differ in whether the point
// lies inside the area that page can show.
void tst_ZQColorPickerWidget::whiteNChannelColourGoesToWhitePage_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<bool>("inWhiteRange");
    QTest::newRow("inside the white area") << nchannel(yxy(0.7, 0.40, 0.39), 1) << true;
    QTest::newRow("outside the white area") << nchannel(ZQColor::fromRgb8(0, 255, 0), 1) << false;
}

void tst_ZQColorPickerWidget::whiteNChannelColourGoesToWhitePage()
{
    QFETCH(ZQColor, color);
    QFETCH(bool, inWhiteRange);
    // Checks the test data itself first: if the valid area changed, this line would fail rather
    // than the page checks below.
    QCOMPARE(ColorScreenRepresentation::instance()->isNChannelColorWithinValidxyArea(color), inWhiteRange);
    ZQColorPickerWidget w;
    w.setNChannnelPickerDisplayed(false);
    QSignalSpy spy(&w, &ZQColorPickerWidget::pickerSetOnSetColor);
    w.setColor(color, QString());
    QCOMPARE(w.getPickerIndex(), 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(spy.at(0).at(1).toBool(), true);
    // The expected value uses the same conversion the page needs, so the check is about which
    // colour arrives there and not about the colour arithmetic.
    const ZQColor expected = color.toYxy(ColorUtils::ChannelConfiguration(0), ColorUtils::TintlockProfileID(-1));
    QCOMPARE(w.whitePicker()->getColor(), expected);
    QCOMPARE(w.whitePicker()->findChild<BlackBodyCurveWidget *>()->isInRange(), inWhiteRange);
    // Y is scaled to 0 to 255 and rounded to the nearest step: Y = 0.5 gives 127.5 + 0.5 = 128.
    QCOMPARE(intensity(w)->getIntensity(), int(std::floor(expected.getY() * 255 + 0.5)));
    // The white N-channel page got the colour as passed in.
    QCOMPARE(nchannelPage(w, "whiteNChannelPickerWidget")->getColor().getRenderType(), 1u);
}

// Neither colour has a page: a default-built one is invalid, and render type 2 is neither 0, used
// for RGB colours, nor 1, used for whites.
void tst_ZQColorPickerWidget::unshowableColourKeepsPage_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::newRow("invalid") << ZQColor();
    ZQColor odd = ZQColor::fromNChannel8({255, 1, 2, 3}, ColorUtils::RGB, ColorUtils::ProfileGenericRGB, false);
    odd.setRenderType(2);
    QTest::newRow("n-channel of render type 2") << odd;
}

void tst_ZQColorPickerWidget::unshowableColourKeepsPage()
{
    QFETCH(ZQColor, color);
    ZQColorPickerWidget w;
    // Starts from page 1, because staying on page 0 could not be told apart from falling back to
    // the default page.
    w.activateWhitePicker();
    QSignalSpy spy(&w, &ZQColorPickerWidget::pickerSetOnSetColor);
    QSignalSpy preview(&w, &ZQColorPickerWidget::mainColorChanged);
    w.setColor(color, QString());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(w.getPickerIndex(), 1);
    // The main colour still changes and is announced once, even though no page takes it and
    // pickerSetOnSetColor stays silent.
    QCOMPARE(preview.count(), 1);
    QCOMPARE(w.getColor().spec(), color.spec());
}

// Full opacity wins over both other sources of alpha: the slider at 40 and the incoming colour's
// 77 must each end as 255.
void tst_ZQColorPickerWidget::fullOpacity()
{
    ZQColorPickerWidget w;
    w.setFullOpacity(true);
    w.setOpacitySliderWidgetOpacity(40);
    w.setColor(ZQColor::fromRgb8(10, 20, 30, 77), QString());
    QCOMPARE(w.getColor().alpha8(), 255);
    QCOMPARE(w.swatch(0)->getColor().alpha8(), 255);
    // Emitting the page's signal by hand acts like a pick on that page, the route on which the
    // slider's opacity would otherwise be applied.
    emit w.rgbPicker()->colorChanged(ZQColor::fromRgb8(10, 20, 31, 255), QString());
    QCOMPARE(w.getColor().alpha8(), 255);
    for (int i = 0; i < 4; ++i)
        QVERIFY(w.swatch(i)->fullOpacity());
}

// A colour picked on a page has no opacity of its own to keep, so it takes the slider's: with the
// slider at 100, the pick arrives as the main colour with alpha 100 and its red still 200.
void tst_ZQColorPickerWidget::localColourTakesSliderOpacity()
{
    ZQColorPickerWidget w;
    w.setOpacitySliderWidgetOpacity(100);
    QSignalSpy main(&w, &ZQColorPickerWidget::mainColorChanged);
    QSignalSpy cleared(&w, &ZQColorPickerWidget::clearPreviousSelection);
    QSignalSpy picker(&w, &ZQColorPickerWidget::pickerSetOnSetColor);
    const ZQColor picked = ZQColor::fromRgb8(200, 100, 0);
    // The signal is emitted by hand, so the page still holds its earlier colour. If the composite
    // wrote the pick back into the page, this value would change.
    const ZQColor before = w.rgbPicker()->getColor();
    emit w.rgbPicker()->colorChanged(picked, QString());
    QCOMPARE(w.getColor().alpha8(), 100);
    QCOMPARE(opacity(w)->getOpacity(), 100);
    QCOMPARE(main.count(), 1);
    QCOMPARE(main.at(0).at(0).value<ZQColor>().alpha8(), 100);
    QCOMPARE(main.at(0).at(0).value<ZQColor>().red8(), 200);
    // Unlike a colour set from outside, a local pick clears the selection, and does so exactly
    // once.
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(picker.count(), 1);
    // A page's own colour is not written back into it.
    QCOMPARE(w.rgbPicker()->getColor(), before);
}

// The uid decides which alpha counts. With a library uid, the colour's own 50 replaces the
// slider's 200; the same signal with an empty uid would take the slider's value.
void tst_ZQColorPickerWidget::libraryColourMovesSlider()
{
    const ZQColor c = ZQColor::fromRgb8(30, 60, 90, 50);
    const QString uid = ZQColorLibrary::Instance()->createColor(c, QString(), QStringLiteral("Picker Tests"));
    ZQColorPickerWidget w;
    w.setOpacitySliderWidgetOpacity(200);
    QSignalSpy main(&w, &ZQColorPickerWidget::mainColorChanged);
    emit w.rgbPicker()->colorChanged(c, uid); // a dropped library colour
    QCOMPARE(opacity(w)->getOpacity(), 50);
    QCOMPARE(w.getColor().alpha8(), 50);
    QCOMPARE(main.count(), 1);
    QCOMPARE(main.at(0).at(1).toString(), uid);
    // From outside, also without uid, the colour keeps its alpha.
    w.setColor(ZQColor::fromRgb8(1, 1, 1, 33), QString());
    QCOMPARE(opacity(w)->getOpacity(), 33);
}

// Every colour set on a page is also converted to the selected channel profile and handed to that
// page's channel widget. RGBW is selected first so that the conversion must follow the choice.
void tst_ZQColorPickerWidget::pageColoursReachNChannelPages()
{
    ZQColorPickerWidget w;
    w.setSelectedProfile(ColorUtils::ProfileGenericRGBW, false);
    const ZQColor rgb = ZQColor::fromRgb8(255, 128, 0);
    w.setColor(rgb, QString());
    QCOMPARE(nchannelPage(w, "rgbNChannelPickerWidget")->getColor(),
             rgb.convertTo(ZQColor::NChannel, ColorUtils::RGBW, ColorUtils::ProfileGenericRGBW, 1));
    const ZQColor white = yxy(0.5, 0.35, 0.36);
    w.setColor(white, QString());
    QCOMPARE(nchannelPage(w, "whiteNChannelPickerWidget")->getColor(),
             white.convertTo(ZQColor::NChannel, ColorUtils::RGBW, ColorUtils::ProfileGenericRGBW, 1));
}

void tst_ZQColorPickerWidget::nChannelPageColour()
{
    ZQColorPickerWidget w;
    w.setNChannnelPickerDisplayed(true);
    w.setOpacitySliderWidgetOpacity(150);
    QSignalSpy main(&w, &ZQColorPickerWidget::mainColorChanged);
    QSignalSpy cleared(&w, &ZQColorPickerWidget::clearPreviousSelection);
    NChannelPickerWidget *page = nchannelPage(w, "rgbNChannelPickerWidget");
    // The key press goes through a real slider of the channel page, so the colour makes the whole
    // way from the channel value to the main swatch.
    auto *slider = page->findChild<QSlider *>("dmxSlider");
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(main.count(), 1);
    const ZQColor c = main.at(0).at(0).value<ZQColor>();
    QCOMPARE(c.spec(), ZQColor::NChannel);
    // A channel edit counts as a local pick: it takes the opacity slider's 150 and clears the
    // selection once.
    QCOMPARE(c.alpha8(), 150);
    QCOMPARE(w.getColor(), c);
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(w.swatch(0)->getColor(), c);
}

void tst_ZQColorPickerWidget::opacitySliderChangesSelectedSwatch()
{
    ZQColorPickerWidget w;
    w.setColor(ZQColor::fromRgb8(9, 99, 199), QString());
    QSignalSpy main(&w, &ZQColorPickerWidget::mainColorChanged);
    auto *slider = opacity(w)->findChild<QSlider *>("opacitySlider");
    // Home moves a QSlider to its minimum, here fully transparent, in a single step, so one change
    // signal is expected.
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(main.count(), 1);
    QCOMPARE(main.at(0).at(0).value<ZQColor>().alpha8(), 0);
    QCOMPARE(w.swatch(0)->getColor().alpha8(), 0);
    // A colour outside the library uses its own text form as uid. That text includes the alpha, so
    // the uid has to be renewed with the opacity or it would name the previous colour.
    QCOMPARE(w.swatch(0)->uid(), w.swatch(0)->getColor().aName());
}

void tst_ZQColorPickerWidget::intensitySlider()
{
    ZQColorPickerWidget w;
    w.setColor(yxy(1.0, 0.40, 0.39), QString());
    QCOMPARE(intensity(w)->getIntensity(), 255);
    QSignalSpy main(&w, &ZQColorPickerWidget::mainColorChanged);
    auto *slider = intensity(w)->findChild<QSlider *>("intensitySlider");
    QTest::keyClick(slider, Qt::Key_PageDown);
    // Reads the value back instead of assuming a step size, so the test holds for any page step.
    const int value = intensity(w)->getIntensity();
    QVERIFY(value < 255);
    QVERIFY(main.count() >= 1);
    // The slider value divided by 255 is the luminance: 204, for example, gives Y = 0.8. The
    // tolerance allows for floating point rounding.
    QVERIFY(qAbs(w.getColor().getY() - value / 255.0) < 1e-6);
    // On the RGB page the slider does not reach the white page.
    w.setColor(ZQColor::fromRgb8(1, 2, 3), QString());
    const ZQColor white = w.whitePicker()->getColor();
    // Sent by hand while the RGB page is open, where the slider is hidden; the white page must
    // keep its colour.
    emit intensity(w)->intensityChanged(10);
    QCOMPARE(w.whitePicker()->getColor(), white);
}

void tst_ZQColorPickerWidget::comparisonShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("swatch");
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << 1;
    QTest::newRow("Ctrl+2") << int(Qt::Key_2) << 2;
    QTest::newRow("Ctrl+3") << int(Qt::Key_3) << 3;
}

void tst_ZQColorPickerWidget::comparisonShortcuts()
{
    QFETCH(int, key);
    QFETCH(int, swatch);
    ZQColorPickerWidget w;
    // Four different colours, so that a shortcut taking the wrong swatch cannot pass by chance.
    const QList<ZQColor> colors{ZQColor::fromRgb8(1, 1, 1), ZQColor::fromRgb8(200, 0, 0), ZQColor::fromRgb8(0, 200, 0),
                                ZQColor::fromRgb8(0, 0, 200)};
    setSwatches(w, colors);
    // Shortcuts are delivered just to an active window, so this test has to show the picker and
    // wait for it, which the slider key tests do not need.
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy main(&w, &ZQColorPickerWidget::mainColorChanged);
    QTest::keyClick(&w, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(main.count(), 1);
    QCOMPARE(main.at(0).at(0).value<ZQColor>(), colors.at(swatch));
    QCOMPARE(w.swatch(0)->getColor(), colors.at(swatch));
    QCOMPARE(w.rgbPicker()->getColor(), colors.at(swatch));
    // The comparison swatch keeps its colour: the shortcut copies it to the main swatch and does
    // not swap the two.
    QCOMPARE(w.swatch(swatch)->getColor(), colors.at(swatch));
}

void tst_ZQColorPickerWidget::pageSwitchKeepsSwatchSets()
{
    const ZQColor lib = ZQColor::fromRgb8(77, 66, 55);
    const QString uid = ZQColorLibrary::Instance()->createColor(lib, QString(), QStringLiteral("Picker Tests"));
    ZQColorPickerWidget w;
    // The set mixes an alpha of 120 in the main swatch with a library colour in swatch 2, so that
    // both opacity and uid have to survive the page switch.
    const QList<ZQColor> rgb{ZQColor::fromRgb8(10, 20, 30, 120), ZQColor::fromRgb8(40, 50, 60), lib,
                             ZQColor::fromRgb8(70, 80, 90)};
    setSwatches(w, rgb);
    // setSwatches gave this swatch an empty uid; setting it again ties it to the library entry.
    w.swatch(2)->setColor(lib, uid);
    QStringList uids;
    for (int i = 0; i < 4; ++i)
        uids.append(w.swatch(i)->uid());

    // Leaving the RGB page puts its four swatches aside, and the white set written below must not
    // overwrite them.
    w.activateWhitePicker();
    QCOMPARE(w.getPickerIndex(), 1);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(w.swatch(i)->displayedColorSpec(), ZQColor::Yxy);
    const QList<ZQColor> white{yxy(0.3, 0.33, 0.34), yxy(0.4, 0.35, 0.36), yxy(0.5, 0.37, 0.38), yxy(0.6, 0.39, 0.39)};
    setSwatches(w, white);

    w.activateRgbPicker();
    QCOMPARE(swatchColors(w), rgb);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(w.swatch(i)->uid(), uids.at(i));
    // The slider follows the restored main swatch, whose alpha is 120.
    QCOMPARE(opacity(w)->getOpacity(), 120);
    w.activateWhitePicker();
    QCOMPARE(swatchColors(w), white);
}

// saveSettings has to hand on both sets, although the white one is not on screen when it is
// called. The next picker opens on the RGB page, finds its set there and the white set after a
// switch.
void tst_ZQColorPickerWidget::savedSwatchesOpenNextPicker()
{
    const QList<ZQColor> rgb{ZQColor::fromRgb8(1, 2, 3), ZQColor::fromRgb8(4, 5, 6), ZQColor::fromRgb8(7, 8, 9),
                             ZQColor::fromRgb8(10, 11, 12)};
    const QList<ZQColor> white{yxy(0.2, 0.33, 0.34), yxy(0.3, 0.35, 0.36), yxy(0.4, 0.37, 0.38), yxy(0.5, 0.39, 0.39)};
    {
        ZQColorPickerWidget first;
        first.activateWhitePicker();
        setSwatches(first, white);
        first.activateRgbPicker();
        setSwatches(first, rgb);
        first.saveSettings();
        // Changes after the save stay with this picker.
        first.swatch(1)->setColor(ZQColor::fromRgb8(99, 99, 99), QString());
    }
    ZQColorPickerWidget next;
    QCOMPARE(next.getPickerIndex(), 0);
    QCOMPARE(swatchColors(next), rgb);
    // Both pages start from the main swatch of their own set, including the white page that is not
    // yet open.
    QCOMPARE(next.rgbPicker()->getColor(), rgb.first());
    QCOMPARE(next.whitePicker()->getColor(), white.first());
    next.activateWhitePicker();
    QCOMPARE(swatchColors(next), white);
}

void tst_ZQColorPickerWidget::comparisonsDisabled()
{
    ZQColorPickerWidget w;
    const ZQColor mainColor = ZQColor::fromRgb8(120, 10, 220);
    // Writing to the swatch directly leaves the page behind. Switching the comparisons off then
    // brings the main swatch's colour into the page and announces it once.
    w.swatch(0)->setColor(mainColor, QString());
    QSignalSpy main(&w, &ZQColorPickerWidget::mainColorChanged);
    w.setColorComparisonsEnabled(false);
    QVERIFY(!w.findChild<QFrame *>("colorComparisonFrame")->isVisibleTo(&w));
    QCOMPARE(w.getColor(), mainColor);
    QCOMPARE(w.rgbPicker()->getColor(), mainColor);
    QCOMPARE(main.count(), 1);
    // With no comparisons there is nothing to choose between, so the main swatch loses its
    // selection mark as well.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!w.swatch(i)->selectionIndicationDisplayed());
    w.setColorComparisonsEnabled(true);
    QVERIFY(w.findChild<QFrame *>("colorComparisonFrame")->isVisibleTo(&w));
}

void tst_ZQColorPickerWidget::copyToMainSwatch()
{
    ZQColorPickerWidget w;
    const ZQColor c = ZQColor::fromRgb8(33, 44, 55, 66);
    QSignalSpy main(&w, &ZQColorPickerWidget::mainColorChanged);
    w.swatch(2)->setColor(c, QString());
    // Copying takes the alpha of 66 along and makes the colour current, not just visible in the
    // main swatch.
    w.swatch(2)->onCopyToMainColor();
    QCOMPARE(w.swatch(0)->getColor(), c);
    QCOMPARE(w.getColor(), c);
    // Looks at the last signal rather than the count, so further announcements before it do not
    // matter.
    QCOMPARE(main.last().at(0).value<ZQColor>(), c);
}

// Two routes lead to the same signal: the picker adds its current colour, while a swatch adds the
// colour it holds itself, which need not be the current one.
void tst_ZQColorPickerWidget::favorites()
{
    ZQColorPickerWidget w;
    QSignalSpy spy(&w, &ZQColorPickerWidget::colorAddedToFavorites);
    const ZQColor c = ZQColor::fromRgb8(5, 50, 150);
    w.setColor(c, QString());
    w.addCurrentColorToFavorites();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ZQColor>(), c);
    w.swatch(3)->onAddToFavorites();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<ZQColor>(), w.swatch(3)->getColor());
}

void tst_ZQColorPickerWidget::swatchDropsFollowPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("swatch");
    QTest::addColumn<ZQColor>("carried");
    QTest::addColumn<bool>("accepted");
    const ZQColor rgb = ZQColor::fromRgb8(10, 240, 10);
    const ZQColor white = yxy(1.0, 0.38, 0.38);
    // For each colour, the first flag says whether the RGB page accepts it and the second whether
    // the white page does. Channel colours go by their render type: 0 counts as RGB, 1 as white.
    const QList<std::tuple<const char *, ZQColor, bool, bool>> colours{
        {"rgb", rgb, true, false},
        {"yxy", white, false, true},
        {"channels of an rgb", nchannel(rgb, 0), true, false},
        {"channels of a white", nchannel(white, 1), false, true}};
    // Four swatches, four colours and two pages give 32 rows, since the comparison swatches must
    // follow the page just as the main one does.
    for (int swatch = 0; swatch < 4; ++swatch) {
        for (const auto &[name, colour, onRgb, onWhite] : colours) {
            QTest::addRow("rgb page, swatch %d, %s", swatch, name) << 0 << swatch << colour << onRgb;
            QTest::addRow("white page, swatch %d, %s", swatch, name) << 1 << swatch << colour << onWhite;
        }
    }
}

void tst_ZQColorPickerWidget::swatchDropsFollowPage()
{
    QFETCH(int, page);
    QFETCH(int, swatch);
    QFETCH(ZQColor, carried);
    QFETCH(bool, accepted);
    ZQColorPickerWidget w;
    if (page == 1)
        w.activateWhitePicker();
    // The event keeps a pointer to this data without owning it, so the data must be declared
    // before the event and outlive it.
    QMimeData mime;
    // A dragged colour travels as its text form under this type, which includes what the swatch
    // needs to tell its kind.
    mime.setData(QStringLiteral("data/x-zqcolor"), carried.aName().toLatin1());
    QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.swatch(swatch), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // Ends the drag that the enter event began, so each row closes the sequence before its picker
    // is destroyed.
    QDragLeaveEvent leave;
    QApplication::sendEvent(w.swatch(swatch), &leave);
}

QTEST_MAIN(tst_ZQColorPickerWidget)
#include "tst_zqcolorpickerwidget.moc"
