// Picker buttons: visibility rules, what a click does to the picker, how the
// buttons follow the page the picker picks, and the saved states.

#include "NChannelPickerWidget.h"
#include "ZQColorLibrary.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"
#include "ZQColorPickerWidget.h"

#include <QFrame>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace ZQColorPickerLib;

// Checks the button row both alone and joined to a picker. Control runs two ways: a click changes
// the picker's page, and a colour set on the picker comes back as pickerSetOnSetColor and changes
// which buttons are checked. Each test builds its own widget and, where needed, its own picker,
// while init empties the settings store so that checked states do not carry over. initTestCase has
// to redirect the store and the library folder before either is used.
class tst_ZQColorPickerButtonsWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void form();
    void freshStore();
    void visibility_data();
    void visibility();
    void clickWithoutPicker();
    void pageButtonsDrivePicker();
    void nChannelButtonTogglesPages();
    void addButtonAddsFavorite();
    void buttonsFollowPicker_data();
    void buttonsFollowPicker();
    void otherIndexChecksNeither();
    void setButtonsForColor();
    void settingsRoundTrip();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_support;
};

namespace {

// Looks the button up by object name and returns null when there is none. form checks the four
// names for null; the other tests use the result directly.
QToolButton *button(ZQColorPickerButtonsWidget &w, const char *name)
{
    return w.findChild<QToolButton *>(QString::fromLatin1(name));
}

// The luminance comes first, so yxy(0.8, 0.38, 0.38) has Y = 0.8 and the chromaticity x = y =
// 0.38.
ZQColor yxy(double Y, double x, double y)
{
    ZQColor c;
    c.setYxyF(Y, x, y);
    return c;
}

} // namespace

void tst_ZQColorPickerButtonsWidget::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_support.isValid());
    // QSettings on Unix takes its folder from this variable and its file name from the
    // organisation and application names. All three are set before the first QSettings object, so
    // init clears a temporary store and not a real one.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumaset-buttons-test"));
    ZQColorLibrary::setApplicationSupportRoot(m_support.path());
}

// Qt Test calls this before each test function and again before each data row. The widgets read
// their checked state from the store, so without the clearing a state left by settingsRoundTrip
// could change where another test begins.
void tst_ZQColorPickerButtonsWidget::init()
{
    QSettings().clear();
}

void tst_ZQColorPickerButtonsWidget::form()
{
    ZQColorPickerButtonsWidget w;
    QCOMPARE(w.objectName(), QStringLiteral("ZQColorPickerButtonsWidget"));
    // The two lists are parallel: the tooltip at position i belongs to the button name at position
    // i.
    const QStringList names{"showRgbPickerButton", "showWhitePickerButton", "showNChannelPickerButton",
                            "addToFavoritesButton"};
    const QStringList tips{"Display RGB Range", "Display White Range", "Display Channel Control",
                           "Add to Project Swatches"};
    for (int i = 0; i < 4; ++i) {
        QToolButton *b = button(w, qPrintable(names.at(i)));
        QVERIFY(b);
        QCOMPARE(b->toolTip(), tips.at(i));
        QCOMPARE(b->minimumSize(), QSize(33, 32));
        QVERIFY(b->autoRaise());
        QCOMPARE(b->layoutDirection(), Qt::RightToLeft);
        // The three page buttons, at positions 0 to 2, keep a checked state; the add button at
        // position 3 is a plain push button.
        QCOMPARE(b->isCheckable(), i < 3);
        QVERIFY(!b->icon().isNull());
    }
    // U+2665 is the heart character; the add button has both this text and an icon, while the RGB
    // button has no text.
    QCOMPARE(button(w, "addToFavoritesButton")->text(), QString(QChar(0x2665)));
    QCOMPARE(button(w, "addToFavoritesButton")->iconSize(), QSize(17, 15));
    QVERIFY(button(w, "showRgbPickerButton")->text().isEmpty());
    // The RGB button sits in an inner frame, but the channel button is a direct child of the
    // widget, so code that walks the frame does not meet it.
    QCOMPARE(button(w, "showRgbPickerButton")->parentWidget()->objectName(), QStringLiteral("buttonsFrame"));
    QCOMPARE(button(w, "showNChannelPickerButton")->parentWidget(), &w);
    // A pixmap is null when its resource was not built in or cannot be decoded, so this catches a
    // missing resource entry that the button checks might not explain.
    for (const char *icon : {":/images/SpectrumThumbnail.png", ":/images/BlackBodyCurveThumbnail.png",
                             ":/images/NChannelPickerThumbnail.png", ":/images/AddToFavorites.png"})
        QVERIFY2(!QPixmap(QString::fromLatin1(icon)).isNull(), icon);
}

// With the store emptied by init, what shows here are the widget's defaults: RGB checked, white
// and channels off.
void tst_ZQColorPickerButtonsWidget::freshStore()
{
    ZQColorPickerButtonsWidget w;
    QVERIFY(button(w, "showRgbPickerButton")->isChecked());
    QVERIFY(!button(w, "showWhitePickerButton")->isChecked());
    QVERIFY(!button(w, "showNChannelPickerButton")->isChecked());
}

// The shown column adds up button bits: RGB 1, white 2, channels 4, add 8. The divider is expected
// when the add button and at least two page buttons are shown, so 14 (white, channels, add) has
// it, while 12, 10 and 9, with one page button each, and 7, without the add button, do not.
void tst_ZQColorPickerButtonsWidget::visibility_data()
{
    QTest::addColumn<QList<int>>("disabled");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("divider");
    // mask -1: disable the listed buttons one by one; shown: bits of the shown buttons.
    QTest::newRow("all") << QList<int>{} << -1 << 15 << true;
    // Taking the channel bit from the full set gives 15 - 4 = 11.
    QTest::newRow("channel off: two page buttons remain") << QList<int>{NCHANNEL_PICKER_BUTTON} << -1 << 11 << true;
    QTest::newRow("add off") << QList<int>{ADD_TO_FAVORITES_BUTTON} << -1 << 7 << false;
    QTest::newRow("only rgb and add") << QList<int>{WHITE_PICKER_BUTTON, NCHANNEL_PICKER_BUTTON} << -1 << 9 << false;
    // 16 lies outside the four button bits, so switching it off must leave all four shown.
    QTest::newRow("unknown value sets none") << QList<int>{16} << -1 << 15 << true;
    QTest::newRow("mask 15") << QList<int>{} << 15 << 15 << true;
    QTest::newRow("mask 0") << QList<int>{} << 0 << 0 << false;
    QTest::newRow("mask 12") << QList<int>{} << 12 << 12 << false;
    QTest::newRow("mask 10") << QList<int>{} << 10 << 10 << false;
    QTest::newRow("mask 14") << QList<int>{} << 14 << 14 << true;
}

void tst_ZQColorPickerButtonsWidget::visibility()
{
    QFETCH(QList<int>, disabled);
    QFETCH(int, mask);
    QFETCH(int, shown);
    QFETCH(bool, divider);
    ZQColorPickerButtonsWidget w;
    // The rows with -1 skip the mask call and start from the state the widget gives itself, where
    // all four buttons are shown.
    if (mask >= 0)
        w.setEnabledButtons(mask);
    for (int b : disabled)
        w.setButtonEnabled(ColorPickerButton(b), false);
    const QList<QPair<int, const char *>> buttons{{RGB_PICKER_BUTTON, "showRgbPickerButton"},
                                                  {WHITE_PICKER_BUTTON, "showWhitePickerButton"},
                                                  {NCHANNEL_PICKER_BUTTON, "showNChannelPickerButton"},
                                                  {ADD_TO_FAVORITES_BUTTON, "addToFavoritesButton"}};
    // The widget is never shown here, so isVisible would be false throughout; isVisibleTo tells
    // whether a child would appear once its parent does. With shown = 11, the channel button gives
    // 11 & 4 = 0 and must be hidden.
    for (const auto &[bit, name] : buttons)
        QVERIFY2(button(w, name)->isVisibleTo(&w) == bool(shown & bit), name);
    QCOMPARE(w.findChild<QFrame *>("buttonDivider")->isVisibleTo(&w), divider);
}

// Without a picker the clicks must neither fail nor send clearPreviousSelection, as there is no
// page change to announce.
void tst_ZQColorPickerButtonsWidget::clickWithoutPicker()
{
    ZQColorPickerButtonsWidget w;
    QSignalSpy spy(&w, &ZQColorPickerButtonsWidget::clearPreviousSelection);
    QTest::mouseClick(button(w, "showRgbPickerButton"), Qt::LeftButton);
    QTest::mouseClick(button(w, "showWhitePickerButton"), Qt::LeftButton);
    QTest::mouseClick(button(w, "showNChannelPickerButton"), Qt::LeftButton);
    QTest::mouseClick(button(w, "addToFavoritesButton"), Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
}

void tst_ZQColorPickerButtonsWidget::pageButtonsDrivePicker()
{
    // The picker is declared first and so destroyed last; the widget is given its address and must
    // not outlive it.
    ZQColorPicker picker;
    ZQColorPickerButtonsWidget w;
    QSignalSpy cleared(&w, &ZQColorPickerButtonsWidget::clearPreviousSelection);
    w.setColorPicker(&picker);
    // Joining a picker already sends the signal once, which is why the two clicks below are
    // counted as 2 and 3.
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(picker.pickerWidget()->getPickerIndex(), 0);
    // The saved channel state (off) reached the picker.
    QVERIFY(!picker.pickerWidget()
                 ->findChild<NChannelPickerWidget *>("rgbNChannelPickerWidget")
                 ->isVisibleTo(picker.pickerWidget()));

    // Connected after the picker was joined, so the single change counted below comes from the
    // click.
    QSignalSpy main(&picker, &ZQColorPicker::mainColorChanged);
    QTest::mouseClick(button(w, "showWhitePickerButton"), Qt::LeftButton);
    QCOMPARE(cleared.count(), 2);
    QCOMPARE(picker.pickerWidget()->getPickerIndex(), 1);
    QCOMPARE(main.count(), 1);
    QVERIFY(button(w, "showWhitePickerButton")->isChecked());
    QVERIFY(!button(w, "showRgbPickerButton")->isChecked());

    QTest::mouseClick(button(w, "showRgbPickerButton"), Qt::LeftButton);
    QCOMPARE(cleared.count(), 3);
    QCOMPARE(picker.pickerWidget()->getPickerIndex(), 0);
}

// Clicking the channel button shows and hides the channel page beside the current colour page.
// Unlike the RGB and white buttons, it must not clear the selection.
void tst_ZQColorPickerButtonsWidget::nChannelButtonTogglesPages()
{
    ZQColorPicker picker;
    ZQColorPickerButtonsWidget w;
    w.setColorPicker(&picker);
    auto *page = picker.pickerWidget()->findChild<NChannelPickerWidget *>("rgbNChannelPickerWidget");
    // Created after setColorPicker, which sends the signal itself and would make the final count
    // 1.
    QSignalSpy cleared(&w, &ZQColorPickerButtonsWidget::clearPreviousSelection);
    QTest::mouseClick(button(w, "showNChannelPickerButton"), Qt::LeftButton);
    QVERIFY(button(w, "showNChannelPickerButton")->isChecked());
    QVERIFY(page->isVisibleTo(picker.pickerWidget()));
    QTest::mouseClick(button(w, "showNChannelPickerButton"), Qt::LeftButton);
    QVERIFY(!button(w, "showNChannelPickerButton")->isChecked());
    QVERIFY(!page->isVisibleTo(picker.pickerWidget()));
    QCOMPARE(cleared.count(), 0);
}

// The add button carries no colour of its own: the click asks the picker, and the signal brings
// back the colour set just before.
void tst_ZQColorPickerButtonsWidget::addButtonAddsFavorite()
{
    ZQColorPicker picker;
    ZQColorPickerButtonsWidget w;
    w.setColorPicker(&picker);
    const ZQColor c = ZQColor::fromRgb8(44, 88, 132);
    picker.setColor(c, QString());
    QSignalSpy spy(&picker, &ZQColorPicker::colorAddedToFavorites);
    QTest::mouseClick(button(w, "addToFavoritesButton"), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ZQColor>(), c);
}

void tst_ZQColorPickerButtonsWidget::buttonsFollowPicker_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<bool>("white");
    QTest::addColumn<bool>("nchannel");
    // The conversion turns a white into channel values, yet the row expects the white page, so the
    // result must still be recognised as coming from a white.
    ZQColor fromWhite =
        yxy(0.8, 0.38, 0.38).convertTo(ZQColor::NChannel, ColorUtils::RGB, ColorUtils::ProfileGenericRGB, 1);
    QTest::newRow("yxy") << yxy(0.8, 0.38, 0.38) << true << false;
    QTest::newRow("rgb") << ZQColor::fromRgb8(1, 2, 3) << false << false;
    QTest::newRow("n-channel from a white") << fromWhite << true << true;
}

void tst_ZQColorPickerButtonsWidget::buttonsFollowPicker()
{
    QFETCH(ZQColor, color);
    QFETCH(bool, white);
    QFETCH(bool, nchannel);
    ZQColorPicker picker;
    ZQColorPickerButtonsWidget w;
    w.setColorPicker(&picker);
    // Each row begins on the opposite side, so that the colour has to move the buttons. The white
    // rows need no click, since an empty store already starts with RGB.
    if (!white)
        QTest::mouseClick(button(w, "showWhitePickerButton"), Qt::LeftButton);
    QSignalSpy cleared(&w, &ZQColorPickerButtonsWidget::clearPreviousSelection);
    picker.setColor(color, QString());
    QCOMPARE(button(w, "showWhitePickerButton")->isChecked(), white);
    QCOMPARE(button(w, "showRgbPickerButton")->isChecked(), !white);
    QCOMPARE(button(w, "showNChannelPickerButton")->isChecked(), nchannel);
    QCOMPARE(picker.pickerWidget()->getPickerIndex(), white ? 1 : 0);
    // Each colour page has its own channel page, so the one to look for depends on the side the
    // colour went to.
    const char *side = white ? "whiteNChannelPickerWidget" : "rgbNChannelPickerWidget";
    QCOMPARE(picker.pickerWidget()->findChild<NChannelPickerWidget *>(side)->isVisibleTo(picker.pickerWidget()),
             nchannel);
    // Following the picker sends no clearPreviousSelection, in contrast to a click on the same
    // button.
    QCOMPARE(cleared.count(), 0);
}

// Sends the picker's signal by hand with 7, which is neither page 0 nor page 1. Both colour
// buttons must come off, while the second argument still switches the channel button on.
void tst_ZQColorPickerButtonsWidget::otherIndexChecksNeither()
{
    ZQColorPicker picker;
    ZQColorPickerButtonsWidget w;
    w.setColorPicker(&picker);
    emit picker.pickerSetOnSetColor(7, true);
    QVERIFY(!button(w, "showRgbPickerButton")->isChecked());
    QVERIFY(!button(w, "showWhitePickerButton")->isChecked());
    QVERIFY(button(w, "showNChannelPickerButton")->isChecked());
    // The pair stays exclusive afterwards.
    QTest::mouseClick(button(w, "showWhitePickerButton"), Qt::LeftButton);
    QTest::mouseClick(button(w, "showRgbPickerButton"), Qt::LeftButton);
    QVERIFY(button(w, "showRgbPickerButton")->isChecked());
    QVERIFY(!button(w, "showWhitePickerButton")->isChecked());
}

// The same call is made with the picker's signals flowing and then blocked. In the first case the
// buttons leave the change to the picker's signal, and just the blocked case updates them here.
void tst_ZQColorPickerButtonsWidget::setButtonsForColor()
{
    ZQColorPicker picker;
    ZQColorPickerButtonsWidget w;
    w.setColorPicker(&picker);
    const ZQColor white = yxy(0.5, 0.4, 0.39);
    // While the picker's signals flow nothing changes here.
    w.setButtonsForColor(white);
    QVERIFY(button(w, "showRgbPickerButton")->isChecked());
    // With them blocked the buttons follow the colour themselves.
    picker.blockSignals(true);
    w.setButtonsForColor(white);
    QVERIFY(button(w, "showWhitePickerButton")->isChecked());
    QVERIFY(!button(w, "showNChannelPickerButton")->isChecked());
    // Made from channel values and not converted from a white, this colour belongs to the RGB
    // side; being N-channel, it also turns the channel button on.
    w.setButtonsForColor(ZQColor::fromNChannel8({255, 1, 2, 3}, ColorUtils::RGB, ColorUtils::ProfileGenericRGB, false));
    QVERIFY(button(w, "showRgbPickerButton")->isChecked());
    QVERIFY(button(w, "showNChannelPickerButton")->isChecked());
    picker.blockSignals(false);
}

void tst_ZQColorPickerButtonsWidget::settingsRoundTrip()
{
    {
        // The inner scope destroys the first widget, so the one built later can know the states
        // through the store alone.
        ZQColorPickerButtonsWidget w;
        QTest::mouseClick(button(w, "showWhitePickerButton"), Qt::LeftButton);
        QTest::mouseClick(button(w, "showNChannelPickerButton"), Qt::LeftButton);
        // Not written before saveSettings.
        QVERIFY(!QSettings().contains(QLatin1String(ZQColorPickerButtonsWidget::WhiteDisplayedKey)));
        w.saveSettings();
    }
    QSettings settings;
    QCOMPARE(settings.value(QLatin1String(ZQColorPickerButtonsWidget::RgbDisplayedKey)).toBool(), false);
    QCOMPARE(settings.value(QLatin1String(ZQColorPickerButtonsWidget::WhiteDisplayedKey)).toBool(), true);
    QCOMPARE(settings.value(QLatin1String(ZQColorPickerButtonsWidget::NChannelDisplayedKey)).toBool(), true);

    ZQColorPicker picker;
    ZQColorPickerButtonsWidget w;
    // Checked before a picker is joined: the constructor has already read the store.
    // setColorPicker then carries that state over and moves the picker to page 1.
    QVERIFY(button(w, "showWhitePickerButton")->isChecked());
    w.setColorPicker(&picker);
    QCOMPARE(picker.pickerWidget()->getPickerIndex(), 1);
    // reset reads the store again.
    QTest::mouseClick(button(w, "showRgbPickerButton"), Qt::LeftButton);
    // The click before this moved the picker to RGB without saving, so the stored state is still
    // white and reset has to bring back both the button and the page.
    w.reset();
    QVERIFY(button(w, "showWhitePickerButton")->isChecked());
    QCOMPARE(picker.pickerWidget()->getPickerIndex(), 1);
}

// These tests build widgets, so the generated main must create a full QApplication, as QTEST_MAIN
// does when the widgets module is in use.
QTEST_MAIN(tst_ZQColorPickerButtonsWidget)
#include "tst_zqcolorpickerbuttonswidget.moc"
