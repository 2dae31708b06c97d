// RGB and HSB slider panels: setColor shows without emitting, every user
// change on a slider or spin box moves its twin and emits exactly once.

#include "HsbSlidersWidget.h"
#include "RgbSlidersWidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using namespace ZQColorPickerLib;

// Controls are looked up by object names such as redSlider and hueSpinBox, so renaming one in a
// panel breaks these tests. Both panels are watched through the same
// ColorSlidersWidget::colorChanged signal.
class tst_ColorSliderPanels : public QObject
{
    Q_OBJECT

private slots:
    void rgbSetColorShowsWithoutSignal();
    void rgbUserChange_data();
    void rgbUserChange();
    void hsbGreyKeepsHueZero();
    void hsbSetColor_data();
    void hsbSetColor();
    void hsbUserChange_data();
    void hsbUserChange();
    void controlsLimitToTheirRanges_data();
    void controlsLimitToTheirRanges();
};

namespace {

// Ends the whole run when the child is missing. QVERIFY can't be used here, as it returns without
// a value and this function must return a pointer.
template <typename T>
T *child(QWidget &panel, const char *name)
{
    T *w = panel.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

QString labelText(QWidget &panel, const char *name)
{
    return child<QLabel>(panel, name)->text();
}

// The spy must hold at least one signal, since last() on an empty list is invalid. Callers compare
// the count first.
ZQColor emitted(const QSignalSpy &spy)
{
    return spy.last().at(0).value<ZQColor>();
}

} // namespace

void tst_ColorSliderPanels::rgbSetColorShowsWithoutSignal()
{
    RgbSlidersWidget panel;
    QSignalSpy spy(&panel, &ColorSlidersWidget::colorChanged);
    panel.setColor(ZQColor::fromRgbF(1.0, 0.5, 0.0));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(child<QSlider>(panel, "redSlider")->value(), 255);
    QCOMPARE(child<QSpinBox>(panel, "greenSpinBox")->value(), 128);
    QCOMPARE(child<QSlider>(panel, "greenSlider")->value(), 128);
    QCOMPARE(child<QSlider>(panel, "blueSlider")->value(), 0);
    QCOMPARE(labelText(panel, "redPercentLabel"), QStringLiteral("100.0%"));
    // The percentage comes from the shown 8-bit value, not from the colour passed in: 0.5 * 255 =
    // 127.5 rounds to 128, and 128 / 255 gives 50.2%, not 50.0%.
    QCOMPARE(labelText(panel, "greenPercentLabel"), QStringLiteral("50.2%"));
    QCOMPARE(labelText(panel, "bluePercentLabel"), QStringLiteral("0.0%"));
    QCOMPARE(labelText(panel, "redLabel"), QStringLiteral("R:"));
    QCOMPARE(child<QLabel>(panel, "blueLabel")->toolTip(), QStringLiteral("Blue"));
}

// Percentages are value / 255 with one decimal: 77 gives 30.2% and 1 gives 0.4%. A spin box row
// needs a value below 255, because the test reaches it by stepping down from value + 1.
void tst_ColorSliderPanels::rgbUserChange_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("viaSpinBox");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("percent");
    QTest::newRow("red slider 77") << "red" << false << 77 << "30.2%";
    QTest::newRow("green slider 0") << "green" << false << 0 << "0.0%";
    QTest::newRow("blue slider 255") << "blue" << false << 255 << "100.0%";
    QTest::newRow("red spin box 128") << "red" << true << 128 << "50.2%";
    QTest::newRow("blue spin box 1") << "blue" << true << 1 << "0.4%";
}

void tst_ColorSliderPanels::rgbUserChange()
{
    QFETCH(QString, row);
    QFETCH(bool, viaSpinBox);
    QFETCH(int, value);
    QFETCH(QString, percent);

    RgbSlidersWidget panel;
    // Three different start values make a swapped or overwritten channel show up in the emitted
    // colour.
    panel.setColor(ZQColor::fromRgb8(10, 20, 30));
    QSignalSpy spy(&panel, &ColorSlidersWidget::colorChanged);
    auto *slider = panel.findChild<QSlider *>(row + "Slider");
    auto *spinBox = panel.findChild<QSpinBox *>(row + "SpinBox");
    if (viaSpinBox) {
        // One step down from value + 1, as the user's arrow key does.
        spinBox->setValue(value + 1 > 255 ? 255 : value + 1);
        // The setValue above emits a signal of its own, so it is dropped here and only the key
        // press is counted.
        spy.clear();
        QTest::keyClick(spinBox, Qt::Key_Down);
    } else {
        // With tracking on, the QSlider default, a new position becomes the value at once. A
        // slider with tracking off would emit nothing here.
        slider->setSliderPosition(value);
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(slider->value(), value);
    QCOMPARE(spinBox->value(), value);
    QCOMPARE(panel.findChild<QLabel *>(row + "PercentLabel")->text(), percent);

    const ZQColor c = emitted(spy);
    QCOMPARE(c.spec(), ZQColor::Rgb);
    QCOMPARE(c.alpha8(), 255);
    QCOMPARE(c.getTintlockProfileId(), ColorUtils::TintlockProfileID(0));
    // Only the row under test takes the new value; the other two keep their start values of 10, 20
    // or 30.
    const int expected[3] = {row == "red" ? value : 10, row == "green" ? value : 20, row == "blue" ? value : 30};
    QCOMPARE(c.red8(), expected[0]);
    QCOMPARE(c.green8(), expected[1]);
    QCOMPARE(c.blue8(), expected[2]);
    // 8-bit precision on every component, the untouched ones included.
    QCOMPARE(c.red16(), unsigned(expected[0] * 257));
    // Multiplying by 257 repeats the byte in both halves of the 16-bit number: 20 becomes 5140 and
    // 255 becomes 65535.
    QCOMPARE(c.green16(), unsigned(expected[1] * 257));
    QCOMPARE(c.blue16(), unsigned(expected[2] * 257));
}

void tst_ColorSliderPanels::hsbGreyKeepsHueZero()
{
    HsbSlidersWidget panel;
    QSignalSpy spy(&panel, &ColorSlidersWidget::colorChanged);
    // Green first puts the hue at 120, so the 0 expected after the grey can't be just the start
    // value. Grey has no hue of its own, and the panel must not keep the old one.
    panel.setColor(ZQColor::fromRgb8(0, 255, 0));
    QCOMPARE(child<QSlider>(panel, "hueSlider")->value(), 120);
    panel.setColor(ZQColor::fromRgb8(100, 100, 100));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(child<QSlider>(panel, "hueSlider")->value(), 0);
    QCOMPARE(child<QSpinBox>(panel, "hueSpinBox")->value(), 0);
    QCOMPARE(child<QSpinBox>(panel, "saturationSpinBox")->value(), 0);
    QCOMPARE(child<QSpinBox>(panel, "brightnessSpinBox")->value(), 100);

    // Adding saturation to the grey emits hue 0 with the brightness still at 100; 200 / 255 shows
    // as 78.4%.
    child<QSlider>(panel, "saturationSlider")->setSliderPosition(200);
    QCOMPARE(spy.count(), 1);
    const ZQColor c = emitted(spy);
    QCOMPARE(c.spec(), ZQColor::Hsv);
    QCOMPARE(c, ZQColor::fromHsv8(0, 200, 100, 255));
    QCOMPARE(labelText(panel, "saturationPercentLabel"), QStringLiteral("78.4%"));
}

void tst_ColorSliderPanels::hsbSetColor_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("hueText");
    QTest::newRow("green") << ZQColor::fromRgb8(0, 255, 0) << 120 << 255 << 255 << QString::fromUtf8("120°");
    // The largest component is 128 and the smallest 64, so saturation is 64 / 128 = 0.5, shown as
    // 128, and brightness is 128.
    QTest::newRow("half-saturated blue") << ZQColor::fromRgb8(64, 64, 128) << 240 << 128 << 128
                                         << QString::fromUtf8("240°");
    // A hue of 1.0 is 360 degrees, one past the end of the control, so it shows as 359 and does
    // not wrap to 0.
    QTest::newRow("full turn shows 359") << ZQColor::fromHsvF(1.0, 1.0, 1.0) << 359 << 255 << 255
                                         << QString::fromUtf8("359°");
}

void tst_ColorSliderPanels::hsbSetColor()
{
    QFETCH(ZQColor, color);
    QFETCH(int, hue);
    QFETCH(int, saturation);
    QFETCH(int, value);
    QFETCH(QString, hueText);

    HsbSlidersWidget panel;
    QSignalSpy spy(&panel, &ColorSlidersWidget::colorChanged);
    panel.setColor(color);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(child<QSlider>(panel, "hueSlider")->value(), hue);
    QCOMPARE(child<QSpinBox>(panel, "hueSpinBox")->text(), hueText);
    QCOMPARE(child<QSlider>(panel, "saturationSlider")->value(), saturation);
    QCOMPARE(child<QSpinBox>(panel, "brightnessSpinBox")->value(), value);
    QCOMPARE(labelText(panel, "brightnessPercentLabel"), panel.getPercentString(value));
    // getColor is compared with a colour built from the shown whole numbers: the RGB input 64, 64,
    // 128 comes back as HSV 240, 128, 128.
    QCOMPARE(panel.getColor(), ZQColor::fromHsv8(hue, saturation, value, 255));
}

void tst_ColorSliderPanels::hsbUserChange_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("viaSpinBox");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<int>("brightness");
    QTest::newRow("hue slider") << "hue" << false << 200 << 200 << 255 << 255;
    QTest::newRow("hue spin box") << "hue" << true << 359 << 359 << 255 << 255;
    // Brightness 0 is black, yet the emitted colour must still carry saturation 255.
    QTest::newRow("value slider") << "brightness" << false << 0 << 0 << 255 << 0;
    QTest::newRow("saturation spin box") << "saturation" << true << 17 << 0 << 17 << 255;
}

void tst_ColorSliderPanels::hsbUserChange()
{
    QFETCH(QString, row);
    QFETCH(bool, viaSpinBox);
    QFETCH(int, value);
    QFETCH(int, hue);
    QFETCH(int, saturation);
    QFETCH(int, brightness);

    HsbSlidersWidget panel; // starts as red: 0, 255, 255
    QSignalSpy spy(&panel, &ColorSlidersWidget::colorChanged);
    auto *slider = panel.findChild<QSlider *>(row + "Slider");
    auto *spinBox = panel.findChild<QSpinBox *>(row + "SpinBox");
    if (viaSpinBox) {
        // With the old number selected, the first digit typed replaces it.
        spinBox->selectAll();
        QTest::keyClicks(spinBox, QString::number(value));
        QVERIFY(spy.count() >= 1);
        // Each typed digit changes the value and emits: 359 passes through 3 and 35, giving three
        // signals, and 17 gives two. A new row must change the value at every digit; typing 0 for
        // the hue, which starts at 0, would emit nothing.
        QCOMPARE(spy.count(), QString::number(value).size());
    } else {
        slider->setSliderPosition(value);
        QCOMPARE(spy.count(), 1);
    }
    QCOMPARE(slider->value(), value);
    QCOMPARE(spinBox->value(), value);
    QCOMPARE(emitted(spy), ZQColor::fromHsv8(hue, saturation, brightness, 255));
    QCOMPARE(labelText(panel, "hueSpacerLabel"), QString());
}

void tst_ColorSliderPanels::controlsLimitToTheirRanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maximum");
    QTest::newRow("red") << "red" << 255;
    QTest::newRow("hue") << "hue" << 359;
    QTest::newRow("value") << "brightness" << 255;
}

void tst_ColorSliderPanels::controlsLimitToTheirRanges()
{
    QFETCH(QString, name);
    QFETCH(int, maximum);
    RgbSlidersWidget rgb;
    HsbSlidersWidget hsb;
    // Any name other than red picks the HSB panel, so a green or blue row would need this
    // condition extended or the lookups below would return null.
    QWidget &panel = name == "red" ? static_cast<QWidget &>(rgb) : static_cast<QWidget &>(hsb);
    auto *slider = panel.findChild<QSlider *>(name + "Slider");
    auto *spinBox = panel.findChild<QSpinBox *>(name + "SpinBox");
    // The spin box is pushed past its top, 305 for red and 409 for hue, and must stop at the
    // maximum with the slider following. The slider is then pushed below zero to check the other
    // end and the opposite direction.
    spinBox->setValue(maximum + 50);
    QCOMPARE(spinBox->value(), maximum);
    QCOMPARE(slider->value(), maximum);
    slider->setValue(-4);
    QCOMPARE(slider->value(), 0);
    QCOMPARE(spinBox->value(), 0);
}

QTEST_MAIN(tst_ColorSliderPanels)
#include "tst_colorsliderpanels.moc"
