// N-channel picker page: profile box, Tintlock check box and channel
// sliders; conversions into the chosen profile, the signals of user changes,
// the information box (through its seam) and the slider row.

#include "DmxSliderWidget.h"
#include "DmxSlidersWidget.h"
#include "NChannelPickerWidget.h"
#include "ProfileSelector.h"

#include "ZQColorLibrary.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace ZQColorPickerLib;

// The page keeps one colour in the channels of the chosen profile, and the tests look at it from
// three sides: the stored colour, the levels on the sliders and the colorChanged signal. They
// attach their spy after the setup where setup calls might emit.
class tst_NChannelPickerWidget : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void sliderMoveEmitsProfileColour_data();
    void sliderMoveEmitsProfileColour();
    void spinBoxMoveEmitsOnce();
    void renderTypeFollowsDisplayedSpec_data();
    void renderTypeFollowsDisplayedSpec();
    void tintlockDisabledProfileUnchecksBox();
    void otherProfileChecksBox();
    void sameProfileDoesNothing();
    void selectedProfileByCode_data();
    void selectedProfileByCode();
    void setColorConvertsIntoProfile();
    void sliderValuesRoundTrip();
    void profilesInNameOrder();
    void fixtureDataList();
    void emptyFixtureDataList();
    void tintlockRules_data();
    void tintlockRules();
    void slidersRowShowsNames_data();
    void slidersRowShowsNames();
    void infoBoxThroughSeam();
    void drops_data();
    void drops();
    void dropOfLibraryColour();
};

namespace {

ProfileSelector *profileBox(NChannelPickerWidget &page)
{
    return page.findChild<ProfileSelector *>("tintlockProfileComboBox");
}

QCheckBox *tintlockBox(NChannelPickerWidget &page)
{
    return page.findChild<QCheckBox *>("tintlockCheckBox");
}

// Returns the row's sliders with the hidden ones included; the row is expected to exist, as the
// result of the search is used at once.
QList<DmxSliderWidget *> channelSliders(NChannelPickerWidget &page)
{
    return page.findChild<DmxSlidersWidget *>("dmxSlidersWidget")->sliders();
}

// Tests isHidden() and not isVisible(): the page is never shown here, so isVisible() would be
// false for every slider, while isHidden() tells which ones the page has hidden explicitly.
QList<DmxSliderWidget *> shownSliders(NChannelPickerWidget &page)
{
    QList<DmxSliderWidget *> shown;
    for (DmxSliderWidget *s : channelSliders(page)) {
        if (!s->isHidden())
            shown.append(s);
    }
    return shown;
}

// What a user's choice in the box does: the item becomes current and the
// box reports the activation.
void chooseProfile(NChannelPickerWidget &page, int id)
{
    ProfileSelector *box = profileBox(page);
    const int index = box->findData(id);
    // A failed check returns from this helper only; the calling test runs on and is reported as
    // failed.
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    // Changing the index by code does not make a combo box emit activated(), so the signal is sent
    // by hand after the index is set.
    emit box->activated(index);
}

// colorChanged passes references, which QSignalSpy cannot hold.
struct ColorSpy
{
    // The connection lasts as long as the page, and the lambda holds this object's address. The
    // spy must therefore not be copied, and the page must not emit once the spy is gone. The tests
    // declare the page first and the spy after it.
    explicit ColorSpy(NChannelPickerWidget *page)
    {
        QObject::connect(page, &NChannelPickerWidget::colorChanged, page, [this](ZQColor &c, QString &uid) {
            // Keeps copies, since the references are only good during the emission. A colour and
            // its uid share the same index in the two lists.
            colors.append(c);
            uids.append(uid);
        });
    }
    int count() const { return int(colors.size()); }
    void clear()
    {
        colors.clear();
        uids.clear();
    }
    QList<ZQColor> colors;
    QStringList uids;
};

ZQColor colorAt(const ColorSpy &spy, int i)
{
    return spy.colors.at(i);
}

// A drop reaches the widget that accepted the drag's enter event.
bool dropOn(QWidget &target, const QString &reference, bool *entered)
{
    QMimeData mime;
    mime.setData(QStringLiteral("data/x-zqcolor"), reference.toLatin1());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    *entered = enter.isAccepted();
    // A refused enter event ends the drag, so no drop event is sent and the caller sees false for
    // both results.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

// The list starts with one entry that comes before the channel levels, 255 for the colours used
// here. Callers use mid(1) to compare it with getDmxFromColor(), which holds the levels only.
QList<int> nchannel8(const ZQColor &c)
{
    QList<int> values;
    c.getNChannel8(&values);
    return values;
}

} // namespace

void tst_NChannelPickerWidget::construction()
{
    NChannelPickerWidget page;
    QCOMPARE(page.objectName(), QStringLiteral("NChannelPickerWidget"));
    QVERIFY(page.acceptDrops());
    QCOMPARE(page.minimumWidth(), 600);
    QCOMPARE(profileBox(page)->count(), 55);
    // A new page starts on profile 0, Generic RGB, although the box is sorted by name and has
    // another profile at the top. Its colour is still invalid, yet the three sliders are there and
    // read 0.
    QCOMPARE(profileBox(page)->currentProfileInt(), 0);
    QVERIFY(!tintlockBox(page)->isChecked());
    QCOMPARE(tintlockBox(page)->text(), QStringLiteral("+ Tintlock"));
    QCOMPARE(page.findChild<QLabel *>("colorModeLabel")->text(), QStringLiteral("Color Control Mode"));
    QVERIFY(!page.getColor().isValid());
    const QList<DmxSliderWidget *> shown = shownSliders(page);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(0)->sliderName(), QStringLiteral("Red"));
    QCOMPARE(shown.at(2)->sliderName(), QStringLiteral("Blue"));
    for (DmxSliderWidget *s : shown)
        QCOMPARE(s->getValue(), 0);
    auto *info = page.findChild<QToolButton *>("infoButton");
    QVERIFY(info->text().isEmpty());
    QCOMPARE(info->iconSize(), QSize(32, 32));
    QVERIFY(!info->icon().isNull());
    QCOMPARE(QPixmap(NChannelPickerWidget::InfoIcon).size(), QSize(32, 32));
}

void tst_NChannelPickerWidget::sliderMoveEmitsProfileColour_data()
{
    QTest::addColumn<bool>("tintlock");
    QTest::newRow("tintlock on") << true;
    QTest::newRow("tintlock off") << false;
}

void tst_NChannelPickerWidget::sliderMoveEmitsProfileColour()
{
    QFETCH(bool, tintlock);
    NChannelPickerWidget page;
    page.setSelectedProfile(ColorUtils::ProfileGenericRGBW, tintlock);
    page.setColor(ZQColor::fromRgb8(200, 40, 10));
    QCOMPARE(shownSliders(page).size(), 4);
    QCOMPARE(shownSliders(page).at(3)->sliderName(), QStringLiteral("White"));
    // Read before the key press, because the starting levels come from the conversion and are not
    // known in advance.
    const QList<int> before = page.getDmxFromColor();

    ColorSpy spy(&page);
    auto *slider = shownSliders(page).at(1)->findChild<QSlider *>("dmxSlider");
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(spy.count(), 1);
    const ZQColor c = colorAt(spy, 0);
    QCOMPARE(c.spec(), ZQColor::NChannel);
    QCOMPARE(c.getChannelCount(), 4);
    QCOMPARE(c.alphaF(), 1.0);
    QCOMPARE(c.getChannelConfiguration(), ColorUtils::RGBW);
    QCOMPARE(c.getTintlockProfileId(), ColorUtils::ProfileGenericRGBW);
    QCOMPARE(c.getTintlockEnabled(), tintlock);
    QCOMPARE(c.getRenderType(), 0u);
    QList<int> expected = before;
    // Page Up raises only the second channel, by one page step and at most to 255. The other
    // levels must come back unchanged, so the emitted colour is built from the sliders and not
    // converted again.
    expected[1] = qMin(255, before.at(1) + slider->pageStep());
    QCOMPARE(nchannel8(c).mid(1), expected);
    QVERIFY(spy.uids.at(0).isEmpty());
    // The spin box followed without a second signal.
    QCOMPARE(shownSliders(page).at(1)->findChild<QSpinBox *>("dmxSpinBox")->value(), expected.at(1));
    QCOMPARE(page.getColor(), c);
}

void tst_NChannelPickerWidget::spinBoxMoveEmitsOnce()
{
    NChannelPickerWidget page;
    page.setColor(ZQColor::fromRgb8(0, 0, 0));
    ColorSpy spy(&page);
    DmxSliderWidget *blue = shownSliders(page).at(2);
    QSpinBox *spin = blue->findChild<QSpinBox *>("dmxSpinBox");
    // Selects the old 0 so that the typed digits replace it.
    spin->selectAll();
    QTest::keyClicks(spin, "77");
    // "7" then "77": one signal per edit, each with the edited level.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(nchannel8(colorAt(spy, 1)), (QList<int>{255, 0, 0, 77}));
    QCOMPARE(blue->findChild<QSlider *>("dmxSlider")->value(), 77);
}

// The render type comes from the specification the page displays, not from the colour it was
// given: RGB gives 0, Yxy and HSV give 1. The next slider move passes it on in the emitted colour.
void tst_NChannelPickerWidget::renderTypeFollowsDisplayedSpec_data()
{
    QTest::addColumn<int>("spec");
    QTest::addColumn<unsigned>("renderType");
    QTest::newRow("rgb") << int(ZQColor::Rgb) << 0u;
    QTest::newRow("yxy") << int(ZQColor::Yxy) << 1u;
    QTest::newRow("hsv") << int(ZQColor::Hsv) << 1u;
}

void tst_NChannelPickerWidget::renderTypeFollowsDisplayedSpec()
{
    QFETCH(int, spec);
    QFETCH(unsigned, renderType);
    NChannelPickerWidget page;
    page.setDisplayedColorSpec(ZQColor::Spec(spec));
    QCOMPARE(page.getRenderType(), int(renderType));
    page.setColor(ZQColor::fromRgb8(10, 20, 30));
    ColorSpy spy(&page);
    QTest::keyClick(shownSliders(page).at(0)->findChild<QSlider *>("dmxSlider"), Qt::Key_Up);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(colorAt(spy, 0).getRenderType(), renderType);
}

void tst_NChannelPickerWidget::tintlockDisabledProfileUnchecksBox()
{
    NChannelPickerWidget page;
    page.setSelectedProfile(ColorUtils::ProfileGenericRGBW, true);
    page.setColor(ZQColor::fromRgb8(180, 90, 30));
    QVERIFY(tintlockBox(page)->isChecked());

    ColorSpy spy(&page);
    chooseProfile(page, ColorUtils::ProfileGenericRGB);
    // Profile 0 does not allow Tintlock, so choosing it unchecks the box, and that change emits by
    // itself. Only the second signal carries the final state, which is why index 1 is examined.
    QCOMPARE(spy.count(), 2); // the toggle, then the profile change
    QVERIFY(!tintlockBox(page)->isChecked());
    QVERIFY(!tintlockBox(page)->isEnabled());
    const ZQColor c = colorAt(spy, 1);
    QCOMPARE(c.spec(), ZQColor::NChannel);
    QCOMPARE(c.getTintlockProfileId(), ColorUtils::ProfileGenericRGB);
    QCOMPARE(c.getChannelConfiguration(), ColorUtils::RGB);
    QCOMPARE(c.getChannelCount(), 3);
    QVERIFY(!c.getTintlockEnabled());
    QCOMPARE(shownSliders(page).size(), 3);
    // The new levels have to match the colour that was sent out, so page and receiver agree after
    // the switch from four channels to three.
    QCOMPARE(page.getDmxFromColor(), nchannel8(c).mid(1));
}

void tst_NChannelPickerWidget::otherProfileChecksBox()
{
    NChannelPickerWidget page;
    page.setColor(ZQColor::fromRgb8(180, 90, 30)); // profile 0: box unchecked
    // Disabled by hand, so that the later isEnabled() check proves that the profile change turned
    // it on again.
    tintlockBox(page)->setEnabled(false);
    ColorSpy spy(&page);
    // A forced profile is treated like any other here: checked and enabled.
    chooseProfile(page, ColorUtils::ProfileYW3Channel);
    QCOMPARE(spy.count(), 2);
    QVERIFY(tintlockBox(page)->isChecked());
    QVERIFY(tintlockBox(page)->isEnabled());
    const ZQColor c = colorAt(spy, 1);
    QCOMPARE(c.getTintlockProfileId(), ColorUtils::ProfileYW3Channel);
    QCOMPARE(shownSliders(page).size(), 3);
    QCOMPARE(shownSliders(page).at(0)->sliderName(), QStringLiteral("Warm"));

    // Between two profiles that keep the box's state only the profile change emits.
    spy.clear();
    chooseProfile(page, ColorUtils::ProfileGenericRGBA);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(colorAt(spy, 0).getChannelCount(), 4);
}

// Choosing the current profile again is not a change. The unchecked box makes this visible: a real
// change to a profile that allows Tintlock would have checked it and emitted.
void tst_NChannelPickerWidget::sameProfileDoesNothing()
{
    NChannelPickerWidget page;
    page.setSelectedProfile(ColorUtils::ProfileGenericRGBA, false);
    page.setColor(ZQColor::fromRgb8(1, 2, 3));
    const ZQColor before = page.getColor();
    ColorSpy spy(&page);
    chooseProfile(page, ColorUtils::ProfileGenericRGBA);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!tintlockBox(page)->isChecked());
    QCOMPARE(page.getColor(), before);
}

// The profile is the same before and after, so the Tintlock box is the only thing that can change.
// A signal is due exactly when its state differs from the requested one.
void tst_NChannelPickerWidget::selectedProfileByCode_data()
{
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<int>("emitted");
    QTest::newRow("unchecked stays") << false << false << 0;
    QTest::newRow("checked stays") << true << true << 0;
    QTest::newRow("unchecked to checked") << false << true << 1;
    QTest::newRow("checked to unchecked") << true << false << 1;
}

void tst_NChannelPickerWidget::selectedProfileByCode()
{
    QFETCH(bool, initial);
    QFETCH(bool, requested);
    QFETCH(int, emitted);
    NChannelPickerWidget page;
    page.setSelectedProfile(ColorUtils::ProfileGenericRGBW, initial);
    page.setColor(ZQColor::fromRgb8(100, 150, 200));
    ColorSpy spy(&page);
    page.setSelectedProfile(ColorUtils::ProfileGenericRGBW, requested);
    QCOMPARE(spy.count(), emitted);
    QCOMPARE(tintlockBox(page)->isChecked(), requested);
    if (emitted)
        QCOMPARE(colorAt(spy, 0).getTintlockEnabled(), requested);
}

void tst_NChannelPickerWidget::setColorConvertsIntoProfile()
{
    NChannelPickerWidget page;
    ColorSpy spy(&page);
    // Silent although the spy is already attached: the page has no valid colour yet and the box
    // stays unchecked.
    page.setSelectedProfile(ColorUtils::ProfileGenericRGBAW, false);
    const ZQColor red = ZQColor::fromRgb8(255, 0, 0);
    page.setColor(red);
    QCOMPARE(spy.count(), 0);
    // The reference is the same conversion done directly on the colour. The last argument, 1, goes
    // with Tintlock being off.
    const ZQColor expected = red.convertTo(ZQColor::NChannel, ColorUtils::RGBAW, ColorUtils::ProfileGenericRGBAW, 1);
    QCOMPARE(page.getColor(), expected);
    QCOMPARE(page.getColor().getRenderType(), 0u);
    QCOMPARE(page.getDmxFromColor(), nchannel8(expected).mid(1));
    QCOMPARE(shownSliders(page).size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(shownSliders(page).at(i)->getValue(), page.getDmxFromColor().at(i));

    // A white keeps the render type of its conversion, whatever the page shows.
    ZQColor white;
    white.setYxyF(1.0, 0.38, 0.38);
    page.setColor(white);
    QCOMPARE(page.getColor().getRenderType(), 1u);

    // Profile 1 is converted without Tintlock whatever the box shows.
    page.setSelectedProfile(ColorUtils::TintlockProfileID(1), true);
    page.setColor(red);
    QCOMPARE(page.getColor(), red.convertTo(ZQColor::NChannel, ColorUtils::RGBAW, ColorUtils::TintlockProfileID(1), 1));
}

// Levels must survive the way into the page and back without rounding loss. A colour already in
// the page's profile keeps its exact levels in the stored colour, on the sliders and through
// getColorFromDmx().
void tst_NChannelPickerWidget::sliderValuesRoundTrip()
{
    NChannelPickerWidget page;
    page.setSelectedProfile(ColorUtils::ProfileGenericRGBW, false);
    for (int v = 0; v <= 255; ++v) {
        // 7 and 13 are odd, so modulo 256 each channel passes through all 256 levels once, in a
        // different order. For v = 100 the levels are 100, 155, 188 and 20.
        const QList<int> levels{v, 255 - v, (v * 7) % 256, (v * 13) % 256};
        // The leading 255 stands before the four channel levels, as fromNChannel8() expects them.
        QList<int> values{255};
        values += levels;
        const ZQColor c = ZQColor::fromNChannel8(values, ColorUtils::RGBW, ColorUtils::ProfileGenericRGBW, false);
        page.setColor(c);
        QCOMPARE(page.getDmxFromColor(), levels);
        QList<int> shown;
        for (DmxSliderWidget *s : shownSliders(page))
            shown.append(s->getValue());
        QCOMPARE(shown, levels);
        QCOMPARE(nchannel8(page.getColorFromDmx(levels)).mid(1), levels);
    }
}

void tst_NChannelPickerWidget::profilesInNameOrder()
{
    NChannelPickerWidget page;
    ProfileSelector *box = profileBox(page);
    QStringList names;
    for (int i = 0; i < box->count(); ++i) {
        names.append(box->itemText(i));
        // The item's data is the profile id and its position follows the name, so an index must
        // not be used as an id.
        QCOMPARE(box->itemText(i),
                 ColorUtils::tintlockProfileIDName(ColorUtils::TintlockProfileID(box->itemData(i).toInt())));
    }
    QStringList sorted = names;
    sorted.sort(Qt::CaseSensitive);
    QCOMPARE(names, sorted);
    // Lower-case names follow every upper-case one.
    QCOMPARE(names.mid(names.size() - 3), (QStringList{"xW 3 Channel", "yW 2 Channel", "yW 3 Channel"}));
    QCOMPARE(box->itemText(0), QStringLiteral("Aurel Flood RGBAW"));
}

void tst_NChannelPickerWidget::fixtureDataList()
{
    NChannelPickerWidget page;
    // Four fixtures give three items: the repeated RGBW is listed once, and the order is by name,
    // not by position in the list.
    page.setFixtureDataList({{ColorUtils::ProfileGenericRGBW},
                             {ColorUtils::ProfileGenericRGB},
                             {ColorUtils::ProfileGenericRGBW},
                             {ColorUtils::ProfileYW2Channel}});
    ProfileSelector *box = profileBox(page);
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral("Generic RGB"));
    QCOMPARE(box->itemData(0).toInt(), 0);
    QCOMPARE(box->itemText(1), QStringLiteral("Generic RGBW"));
    QCOMPARE(box->itemData(2).toInt(), int(ColorUtils::ProfileYW2Channel));
    // A profile not offered is ignored by code.
    box->setProfile(ColorUtils::ProfileYW2Channel);
    // RGBA is not among the offered profiles, so the selection made just before stays.
    box->setProfile(ColorUtils::ProfileGenericRGBA);
    QCOMPARE(box->currentProfile(), ColorUtils::ProfileYW2Channel);
    QCOMPARE(box->property("profile").toInt(), int(ColorUtils::ProfileYW2Channel));
}

// An empty list leaves nothing to select, and the page falls back to profile 0. The earlier RGBW
// choice is gone: the next colour is converted into three channels and three sliders are shown.
void tst_NChannelPickerWidget::emptyFixtureDataList()
{
    NChannelPickerWidget page;
    page.setSelectedProfile(ColorUtils::ProfileGenericRGBW, false);
    page.setFixtureDataList({});
    QCOMPARE(profileBox(page)->count(), 0);
    QCOMPARE(profileBox(page)->currentProfileInt(), 0);
    page.setColor(ZQColor::fromRgb8(0, 255, 0));
    QCOMPARE(page.getColor().getTintlockProfileId(), ColorUtils::ProfileGenericRGB);
    QCOMPARE(page.getColor().getChannelConfiguration(), ColorUtils::RGB);
    QCOMPARE(shownSliders(page).size(), 3);
}

void tst_NChannelPickerWidget::tintlockRules_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("forced");
    // Covers every id below ProfileCount, so a new profile gets its own row and counts as neither
    // disabled nor forced until it is added to a list here. The two lists have no id in common.
    for (int id = 0; id < ColorUtils::ProfileCount; ++id) {
        const bool disabled = QList<int>{0, 1, 21, 22, 25, 40}.contains(id);
        const bool forced = QList<int>{4, 26, 27, 28, 29, 30}.contains(id);
        QTest::addRow("profile %d", id) << id << disabled << forced;
    }
}

void tst_NChannelPickerWidget::tintlockRules()
{
    QFETCH(int, id);
    QFETCH(bool, disabled);
    QFETCH(bool, forced);
    QCOMPARE(NChannelPickerWidget::checkIsTintlockDisabled(ColorUtils::TintlockProfileID(id)), disabled);
    QCOMPARE(NChannelPickerWidget::checkIsTintlockForced(ColorUtils::TintlockProfileID(id)), forced);
}

void tst_NChannelPickerWidget::slidersRowShowsNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one") << QStringList{"White"};
    QTest::newRow("three") << QStringList{"Warm", "Neutral", "Cool"};
    QTest::newRow("five") << QStringList{"R", "G", "B", "A", "W"};
}

// The row owns five sliders from the start and only shows as many as there are names. Its minimum
// width follows the shown ones: three names give 3 * 82 = 246.
void tst_NChannelPickerWidget::slidersRowShowsNames()
{
    QFETCH(QStringList, names);
    DmxSlidersWidget row;
    QCOMPARE(row.sliders().size(), 5);
    // Before names are set, a slider is named after its index, so the fifth is "4".
    QCOMPARE(row.sliders().at(4)->sliderName(), QStringLiteral("4"));
    row.setSliderNames(names);
    int shown = 0;
    for (int i = 0; i < 5; ++i) {
        DmxSliderWidget *s = row.sliders().at(i);
        QCOMPARE(!s->isHidden(), i < names.size());
        if (i < names.size()) {
            QCOMPARE(s->sliderName(), names.at(i));
            ++shown;
        }
    }
    QCOMPARE(shown, int(names.size()));
    QCOMPARE(row.minimumWidth(), int(names.size()) * row.sliders().at(0)->minimumWidth());
    QCOMPARE(row.sliders().at(0)->minimumWidth(), 82);

    // A user change emits the levels of the shown sliders only.
    row.sliders().at(names.size() - 1)->setSliderValue(9);
    QSignalSpy spy(&row, &DmxSlidersWidget::dmxChanged);
    QTest::keyClick(row.sliders().at(0)->findChild<QSlider *>("dmxSlider"), Qt::Key_Up);
    QCOMPARE(spy.count(), 1);
    const QList<int> dmx = spy.at(0).at(0).value<QList<int>>();
    QCOMPARE(dmx.size(), names.size());
    QCOMPARE(dmx.first(), names.size() == 1 ? 10 : 1);
    QCOMPARE(dmx.last(), names.size() == 1 ? 10 : 9);
}

void tst_NChannelPickerWidget::infoBoxThroughSeam()
{
    int runs = 0;
    QString text, informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool parentless = false;
    // The runner is handed the prepared box in place of the user, so the test can read its texts
    // and buttons without a dialog waiting for input.
    NChannelPickerWidget::setMessageBoxRunner([&](QMessageBox &box) {
        ++runs;
        text = box.text();
        informative = box.informativeText();
        icon = box.icon();
        buttons = box.standardButtons();
        parentless = box.parent() == nullptr;
    });
    NChannelPickerWidget page;
    QTest::mouseClick(page.findChild<QToolButton *>("infoButton"), Qt::LeftButton);
    // The runner is static and the lambda refers to local variables. It is removed before the
    // first comparison, because a failing one returns at once and would leave the references
    // behind.
    NChannelPickerWidget::setMessageBoxRunner(nullptr);
    QCOMPARE(runs, 1);
    QCOMPARE(text, QStringLiteral("Target Fixture Settings"));
    QCOMPARE(informative,
             QStringLiteral("Select the fixture type and check the \"+ Tintlock\" box if it is enabled on your "
                            "target fixture.  Then select a color or adjust the sliders.\n\nThe channel sliders "
                            "represent the values sent to the fixture to achieve the desired color."));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Close));
    QVERIFY(parentless);
}

// A drop is taken if the colour's kind matches what the page displays: RGB on an RGB page, Yxy on
// a white page. A colour in channels does not show its origin by its specification, so its render
// type decides, 0 for one made from RGB and 1 for one made from a white.
void tst_NChannelPickerWidget::drops_data()
{
    QTest::addColumn<int>("displayed");
    QTest::addColumn<ZQColor>("carried");
    QTest::addColumn<bool>("accepted");
    ZQColor white;
    white.setYxyF(1.0, 0.40, 0.39);
    const ZQColor rgb = ZQColor::fromRgb8(250, 20, 120);
    ZQColor fromRgb = rgb.convertTo(ZQColor::NChannel, ColorUtils::RGBW, ColorUtils::ProfileGenericRGBW, 1);
    ZQColor fromWhite = white.convertTo(ZQColor::NChannel, ColorUtils::RGBW, ColorUtils::ProfileGenericRGBW, 1);
    // The rows below depend on these two render types, so they are checked first.
    QCOMPARE(fromRgb.getRenderType(), 0u);
    QCOMPARE(fromWhite.getRenderType(), 1u);
    QTest::newRow("rgb page, rgb") << int(ZQColor::Rgb) << rgb << true;
    QTest::newRow("rgb page, yxy") << int(ZQColor::Rgb) << white << false;
    QTest::newRow("rgb page, channels of an rgb") << int(ZQColor::Rgb) << fromRgb << true;
    QTest::newRow("rgb page, channels of a white") << int(ZQColor::Rgb) << fromWhite << false;
    QTest::newRow("white page, yxy") << int(ZQColor::Yxy) << white << true;
    QTest::newRow("white page, rgb") << int(ZQColor::Yxy) << rgb << false;
    QTest::newRow("white page, channels of a white") << int(ZQColor::Yxy) << fromWhite << true;
    QTest::newRow("white page, channels of an rgb") << int(ZQColor::Yxy) << fromRgb << false;
}

void tst_NChannelPickerWidget::drops()
{
    QFETCH(int, displayed);
    QFETCH(ZQColor, carried);
    QFETCH(bool, accepted);
    NChannelPickerWidget page;
    page.setDisplayedColorSpec(ZQColor::Spec(displayed));
    page.setSelectedProfile(ColorUtils::ProfileGenericRGBW, false);
    ColorSpy spy(&page);
    bool entered = false;
    // The colour travels as its text name without a uid in front. A mismatch is already refused
    // when the drag enters, so no drop follows and no signal is expected.
    QCOMPARE(dropOn(page, carried.aName(), &entered), accepted);
    QCOMPARE(entered, accepted);
    QCOMPARE(spy.count(), accepted ? 1 : 0);
    if (!accepted)
        return;
    // The signal carries the colour as dropped (read back from its 16-bit
    // text form); the page shows it in its channels.
    const ZQColor dropped(carried.aName());
    QCOMPARE(colorAt(spy, 0), dropped);
    QVERIFY(spy.uids.at(0).isEmpty());
    QCOMPARE(page.getColor(),
             dropped.convertTo(ZQColor::NChannel, ColorUtils::RGBW, ColorUtils::ProfileGenericRGBW, 1));
}

// A library colour is dragged as its uid followed by the colour's name. The page has to split the
// two, reporting the uid as the second signal argument and the colour as the first. The colour is
// created in the library first, so that the uid refers to an existing entry.
void tst_NChannelPickerWidget::dropOfLibraryColour()
{
    const ZQColor c = ZQColor::fromRgb8(10, 200, 90);
    const QString uid = ZQColorLibrary::Instance()->createColor(c, QString(), QStringLiteral("N-channel Tests"));
    NChannelPickerWidget page;
    ColorSpy spy(&page);
    bool entered = false;
    QVERIFY(dropOn(page, uid + c.aName(), &entered));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.uids.at(0), uid);
    QCOMPARE(colorAt(spy, 0), c);
}

QTEST_MAIN(tst_NChannelPickerWidget)
#include "tst_nchannelpickerwidget.moc"
