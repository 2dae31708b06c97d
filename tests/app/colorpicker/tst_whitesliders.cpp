/*
 * Checks the CCT and tint sliders and the bare tint strip inside the latter, mostly by sending
 * synthetic mouse, key and wheel events to widgets that are never shown. Pixel positions are
 * chosen so that one pixel equals one unit, which lets the expected values be worked out by hand.
 * Strip tests read the tint, the signals and the rendered image; slider tests check that the
 * stored value, the hidden spin box and the strip agree after a change from either side. Setters
 * are expected to stay silent, and user input to emit.
 */
#include "CCTPickerWidget.h"
#include "ColorScreenRepresentation.h"
#include "ColorTempSliderWidget.h"
#include "ColorTintSliderWidget.h"
#include "TintPickerWidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest>

using namespace ZQColorPickerLib;

namespace {

// Differs from both white and dark grey, so a sampled pixel tells background, marker and lines
// apart. Its HSV value is 160, the largest channel.
const QColor kBackground(40, 90, 160);

// button is the one that caused the event, buttons the set held down afterwards. A drag is
// therefore a MouseMove with NoButton and LeftButton, and a release has NoButton as its last
// argument. sendEvent delivers at once, so results can be checked on the next line.
void sendMouse(QWidget *w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Only the vertical angle delta is filled in; 120 is one notch of an ordinary wheel. The pixel
// delta stays null.
void sendWheel(QWidget *w, int delta)
{
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// A 35 x h strip at -50..50 over a flat background, editing on.
struct Strip
{
    // The default height leaves 100 usable pixels after 11 at each end, one for each tint step.
    // Both gradient stops have the same colour, so no sampled pixel depends on its height.
    explicit Strip(int h = 122)
    {
        strip.resize(35, h);
        strip.setRange(-50, 50);
        QLinearGradient g(0, 0, 0, 1);
        g.setCoordinateMode(QGradient::StretchToDeviceMode);
        g.setColorAt(0, kBackground);
        g.setColorAt(1, kBackground);
        strip.setGradient(g);
        strip.setEditingEnabled(true);
    }
    // grab() paints the widget without showing it. The tests index the image by widget
    // coordinates, which relies on a device pixel ratio of 1.
    QImage render() { return strip.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The y of the marker's centre: the white row of the circle's middle column.
    int markerY()
    {
        // Column 19 on a 35-pixel strip lies beside the dark grey centre line at 17. Only pure
        // white counts, so blended edge pixels are skipped, and the midpoint of the first and last
        // white rows is the centre: rows 33 and 39 would give 36. Without a white row the result
        // is -1.
        const QImage img = render();
        const int x = strip.width() / 2 + 2;
        int first = -1, last = -1;
        for (int y = 0; y < img.height(); ++y) {
            if (img.pixelColor(x, y) == QColor(Qt::white)) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return first < 0 ? -1 : (first + last) / 2;
    }
    TintPickerWidget strip;
};

} // namespace

class tst_WhiteSliders : public QObject
{
    Q_OBJECT

private slots:
    void tintStripPress_data();
    void tintStripPress();
    void tintStripSetTintClampsSilently();
    void tintStripKeysAndWheel_data();
    void tintStripKeysAndWheel();
    void tintStripPressNeedsEditing();
    void tintStripDegenerate_data();
    void tintStripDegenerate();
    void tintStripPaint();

    void cctDragSnapsToStep();
    void cctSettersAndSpinBox();
    void cctClampsShownKeepsMember();
    void cctGradientStops_data();
    void cctGradientStops();

    void tintShown_data();
    void tintShown();
    void tintUserToModel_data();
    void tintUserToModel();
    void tintRangeRefused_data();
    void tintRangeRefused();
    void tintGradientUsesStoredIntensity();
    void tintGradientStops();
    void labelsUseLiberationSans();
};

void tst_WhiteSliders::tintStripPress_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("expected");
    // h 122: usable 100 pixels for 100 tints, maximum at 11, minimum at 111.
    QTest::newRow("top edge") << 11.0 << 50;
    // Positions beyond the scale are clamped: y 2 would work out as 50 - (2 - 11) = 59 and y 121
    // as -60.
    QTest::newRow("above scale") << 2.0 << 50;
    QTest::newRow("middle") << 61.0 << 0;
    QTest::newRow("quarter") << 36.0 << 25;
    QTest::newRow("bottom edge") << 111.0 << -50;
    QTest::newRow("below scale") << 121.0 << -50;
    // The pixel is rounded, not the tint: 35.5 becomes 36 and 50 - (36 - 11) is 25, whereas
    // rounding 25.5 would give 26. 35.4 becomes 35 and gives 26.
    QTest::newRow("half pixel rounds away") << 35.5 << 25;
    QTest::newRow("just below half") << 35.4 << 26;
}

void tst_WhiteSliders::tintStripPress()
{
    QFETCH(double, y);
    QFETCH(int, expected);
    Strip s;
    QSignalSpy spy(&s.strip, &TintPickerWidget::tintChanged);
    sendMouse(&s.strip, QEvent::MouseButtonPress, QPointF(17, y), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), expected);
    QCOMPARE(s.strip.getTint(), expected);
}

void tst_WhiteSliders::tintStripSetTintClampsSilently()
{
    Strip s;
    QSignalSpy spy(&s.strip, &TintPickerWidget::tintChanged);
    // The strip itself enforces its range on values set from code, and the empty spy at the end
    // shows that none of these calls emits.
    s.strip.setTint(70);
    QCOMPARE(s.strip.getTint(), 50);
    s.strip.setTint(-900);
    QCOMPARE(s.strip.getTint(), -50);
    s.strip.setTint(12);
    // setRange does not re-clamp the tint.
    s.strip.setRange(-5, 5);
    QCOMPARE(s.strip.getTint(), 12);
    QCOMPARE(spy.count(), 0);
}

void tst_WhiteSliders::tintStripKeysAndWheel_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("wheel");
    QTest::addColumn<QList<int>>("emitted");
    QTest::newRow("up") << 0 << int(Qt::Key_Up) << 0 << QList<int>{1};
    QTest::newRow("right") << 0 << int(Qt::Key_Right) << 0 << QList<int>{1};
    QTest::newRow("down") << 0 << int(Qt::Key_Down) << 0 << QList<int>{-1};
    // A key press at the limit still emits, repeating the unchanged value.
    QTest::newRow("left at minimum") << -50 << int(Qt::Key_Left) << 0 << QList<int>{-50};
    QTest::newRow("other key") << 0 << int(Qt::Key_A) << 0 << QList<int>{};
    // Less than a full notch does nothing in either direction.
    QTest::newRow("wheel 119") << 0 << 0 << 119 << QList<int>{};
    QTest::newRow("wheel -119") << 0 << 0 << -119 << QList<int>{};
    QTest::newRow("wheel 120") << 0 << 0 << 120 << QList<int>{5};
    // Each notch is a step of 5 with a signal of its own, so 240 emits twice.
    QTest::newRow("wheel 240") << 0 << 0 << 240 << QList<int>{5, 10};
    // Three notches from -42: -47, then -52 clamped to -50, then -50 again. Clamped steps are
    // reported too.
    QTest::newRow("wheel -360 near minimum") << -42 << 0 << -360 << QList<int>{-47, -50, -50};
}

void tst_WhiteSliders::tintStripKeysAndWheel()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, wheel);
    QFETCH(QList<int>, emitted);
    Strip s;
    s.strip.setTint(start);
    QSignalSpy spy(&s.strip, &TintPickerWidget::tintChanged);
    // A key of 0 marks the wheel rows.
    if (key)
        QTest::keyClick(&s.strip, Qt::Key(key));
    else
        sendWheel(&s.strip, wheel);
    QList<int> got;
    for (const auto &args : spy)
        got << args.at(0).toInt();
    QCOMPARE(got, emitted);
}

void tst_WhiteSliders::tintStripPressNeedsEditing()
{
    Strip s;
    s.strip.setEditingEnabled(false);
    QSignalSpy spy(&s.strip, &TintPickerWidget::tintChanged);
    // With editing off the press is ignored, although y 11 would mean 50.
    sendMouse(&s.strip, QEvent::MouseButtonPress, QPointF(17, 11), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    // A drag with the left button changes it without the editing check.
    sendMouse(&s.strip, QEvent::MouseMove, QPointF(17, 111), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(s.strip.getTint(), -50);
    sendMouse(&s.strip, QEvent::MouseButtonRelease, QPointF(17, 111), Qt::LeftButton, Qt::NoButton);
    // After the drag and release a press is accepted, although the test never switches editing
    // back on.
    sendMouse(&s.strip, QEvent::MouseButtonPress, QPointF(17, 11), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(s.strip.getTint(), 50);
}

void tst_WhiteSliders::tintStripDegenerate_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    // An empty range leaves no tints to spread over the pixels.
    QTest::newRow("empty range") << 122 << 7 << 7;
    // 11 pixels at each end use up the whole height of 22, and at 16 the usable length would be
    // negative. In both cases no scale is left to divide by.
    QTest::newRow("22 pixels high") << 22 << -50 << 50;
    QTest::newRow("16 pixels high") << 16 << -50 << 50;
}

void tst_WhiteSliders::tintStripDegenerate()
{
    QFETCH(int, height);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    Strip s(height);
    s.strip.setRange(minimum, maximum);
    s.strip.setTint(maximum);
    // Without a usable scale every tint sits at mid-height: 61, 11 and 8 for the three rows.
    QCOMPARE(s.strip.getPointFromTint(maximum), QPoint(17, height / 2));
    QCOMPARE(s.strip.getPointFromTint(minimum), QPoint(17, height / 2));
    QCOMPARE(s.markerY(), height / 2);
    QSignalSpy spy(&s.strip, &TintPickerWidget::tintChanged);
    // Presses and drags from the first pixel row to the last must neither change the tint nor
    // emit, as no position can be turned into a tint.
    for (double y : {0.0, 5.0, 11.0, double(height - 1)}) {
        sendMouse(&s.strip, QEvent::MouseButtonPress, QPointF(17, y), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&s.strip, QEvent::MouseMove, QPointF(17, y), Qt::NoButton, Qt::LeftButton);
    }
    QCOMPARE(spy.count(), 0);
    QCOMPARE(s.strip.getTint(), maximum);
}

void tst_WhiteSliders::tintStripPaint()
{
    Strip s;
    // Tint 25 puts the marker at 11 + (50 - 25) = 36, clear of the samples taken at rows 20, 50
    // and 61.
    s.strip.setTint(25);
    const QImage img = s.render();
    const int w = 35, h = 122;
    // Centre line and ticks in dark grey, background elsewhere.
    QCOMPARE(img.pixelColor(w / 2, 20), QColor(Qt::darkGray));
    QCOMPARE(img.pixelColor(w / 2, h - 12), QColor(Qt::darkGray));
    // The middle tick shows near both sides, at x 5 and x 29, with background between it and the
    // centre line, sampled at x 10.
    QCOMPARE(img.pixelColor(5, h / 2), QColor(Qt::darkGray));
    QCOMPARE(img.pixelColor(w - 6, h / 2), QColor(Qt::darkGray));
    QCOMPARE(img.pixelColor(10, h / 2), kBackground);
    // Marker centred on the tint's point, outline 1 px dark grey.
    QCOMPARE(s.markerY(), 36);
    QCOMPARE(img.pixelColor(0, 50), QColor(Qt::darkGray));
    QCOMPARE(img.pixelColor(w - 1, 50), QColor(Qt::darkGray));
    QCOMPARE(img.pixelColor(w / 2, h - 1), QColor(Qt::darkGray));
    s.strip.setEnabled(false);
    const QImage dim = s.render();
    // A disabled strip is drawn darker; the comparison fixes the direction, not the amount.
    QVERIFY(dim.pixelColor(10, h / 2).value() < kBackground.value());
}

void tst_WhiteSliders::cctDragSnapsToStep()
{
    ColorTempSliderWidget slider;
    CCTPickerWidget *strip = slider.cctPicker();
    // 8022 pixels: one kelvin per pixel from 10000 K at x 11.
    strip->resize(8022, 45);
    QSignalSpy spy(&slider, &ColorTempSliderWidget::colorTempChanged);
    // x is 5774, which is 5763 pixels past the 10000 K end and so 4237 K. The slider snaps down to
    // 4230, where rounding to the nearest step would give 4240. Strip, spin box and stored value
    // must all end on the snapped number.
    sendMouse(strip, QEvent::MouseMove, QPointF(11 + 10000 - 4237, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 4230);
    QCOMPARE(slider.getColorTemp(), 4230);
    QCOMPARE(slider.spinBox()->value(), 4230);
    QCOMPARE(strip->getCCT(), 4230);
}

void tst_WhiteSliders::cctSettersAndSpinBox()
{
    ColorTempSliderWidget slider;
    QCOMPARE(slider.getColorTemp(), 4000);
    QCOMPARE(slider.spinBox()->minimum(), 2000);
    QCOMPARE(slider.spinBox()->maximum(), 10000);
    QCOMPARE(slider.spinBox()->singleStep(), 10);
    // isVisibleTo asks whether the box would appear if the slider were shown. Plain isVisible
    // would be false here in any case, since the slider is not shown.
    QVERIFY(!slider.spinBox()->isVisibleTo(&slider));
    QSignalSpy spy(&slider, &ColorTempSliderWidget::colorTempChanged);
    slider.setColorTemp(6500);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(slider.cctPicker()->getCCT(), 6500);
    // Unlike setColorTemp, this setter announces the change.
    slider.setColorTempInternal(3000);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 3000);
    slider.setColorTempInternal(3000); // same value: the spin box does not change
    QCOMPARE(spy.count(), 1);
    // The spin box's value is not snapped to the step.
    slider.spinBox()->setValue(3333);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 3333);
    QCOMPARE(slider.cctPicker()->getCCT(), 3333);
}

void tst_WhiteSliders::cctClampsShownKeepsMember()
{
    ColorTempSliderWidget slider;
    // The slider keeps 1500 as its own value while the spin box and strip stop at their minimum of
    // 2000, so the stored and the shown CCT may differ.
    slider.setColorTemp(1500);
    QCOMPARE(slider.getColorTemp(), 1500);
    QCOMPARE(slider.spinBox()->value(), 2000);
    QCOMPARE(slider.cctPicker()->getCCT(), 2000);
}

void tst_WhiteSliders::cctGradientStops_data()
{
    QTest::addColumn<double>("intensity");
    QTest::newRow("0") << 0.0;
    QTest::newRow("0.5") << 0.5;
    QTest::newRow("1") << 1.0;
}

void tst_WhiteSliders::cctGradientStops()
{
    QFETCH(double, intensity);
    ColorTempSliderWidget slider;
    // The black body gradient sets the number and positions of the stops; intensity may change
    // only their colours.
    const QGradientStops base = ColorScreenRepresentation::instance()->getBBCGradient().stops();
    const QGradientStops stops = slider.getGradientStops(intensity);
    QCOMPARE(stops.size(), base.size());
    for (int i = 0; i < stops.size(); ++i) {
        QCOMPARE(stops[i].first, base[i].first);
        const QColor c = stops[i].second;
        QCOMPARE(c.alpha(), 255);
        // QColor equality also compares the colour model, hence toRgb. At full intensity the base
        // colour takes the same trip through whole-number HSV as the slider's stops, so rounding
        // cannot cause a mismatch. In between, the scaled value is truncated: 255 * 0.5 gives 127.
        if (intensity == 0.0)
            QCOMPARE(c, QColor(Qt::black));
        else if (intensity == 1.0)
            QCOMPARE(c,
                     QColor::fromHsv(base[i].second.hsvHue(), base[i].second.hsvSaturation(), base[i].second.value())
                         .toRgb());
        else
            QCOMPARE(c.value(), int(base[i].second.value() * 0.5));
    }
}

void tst_WhiteSliders::tintShown_data()
{
    QTest::addColumn<int>("tint");
    QTest::addColumn<int>("shown");
    QTest::newRow("max") << 32767 << 50;
    // -16384 * 50 / 32767 is about -25.0, shown as -25.
    QTest::newRow("-16384") << -16384 << -25;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("min") << -32767 << -50;
    // 40000 would show as 61, so strip and spin box stop at 50, while getColorTint still returns
    // 40000.
    QTest::newRow("beyond max clamps on strip") << 40000 << 50;
}

void tst_WhiteSliders::tintShown()
{
    QFETCH(int, tint);
    QFETCH(int, shown);
    ColorTintSliderWidget slider;
    slider.setTintRange(-50, 50);
    QSignalSpy spy(&slider, &ColorTintSliderWidget::colorTintChanged);
    slider.setColorTint(tint);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(slider.getColorTint(), tint);
    QCOMPARE(slider.tintPicker()->getTint(), shown);
    QCOMPARE(slider.spinBox()->value(), shown);
}

void tst_WhiteSliders::tintUserToModel_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("tint");
    // 25 * 32767 / 50 is 16383.5, which rounds up to 16384.
    QTest::newRow("25") << 36.0 << 25 << 16384;
    QTest::newRow("-50") << 111.0 << -50 << -32767;
    QTest::newRow("50") << 11.0 << 50 << 32767;
    QTest::newRow("0") << 61.0 << 0 << 0;
    // -655.34 rounds to -655. One pixel on the strip is thus a jump of about 655 on the wide
    // scale.
    QTest::newRow("-1") << 62.0 << -1 << -655;
}

void tst_WhiteSliders::tintUserToModel()
{
    QFETCH(double, y);
    QFETCH(int, shown);
    QFETCH(int, tint);
    ColorTintSliderWidget slider;
    slider.setTintRange(-50, 50);
    // 9000 shows as about 14, a value none of the rows picks, so each press is a real change,
    // including the one to 0.
    slider.setColorTint(9000);
    TintPickerWidget *strip = slider.tintPicker();
    strip->resize(35, 122);
    strip->setEditingEnabled(true);
    QSignalSpy spy(&slider, &ColorTintSliderWidget::colorTintChanged);
    sendMouse(strip, QEvent::MouseButtonPress, QPointF(17, y), Qt::LeftButton, Qt::LeftButton);
    // The press updates strip, spin box and stored tint, yet listeners must hear of it once.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), tint);
    QCOMPARE(slider.getColorTint(), tint);
    QCOMPARE(slider.spinBox()->value(), shown);
    QCOMPARE(strip->getTint(), shown);
}

void tst_WhiteSliders::tintRangeRefused_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("-1..1") << -1 << 1 << true;
    // Each sign is scaled by its own end of the range, so lopsided limits work: -200 maps to
    // -32767 and 30 to 32767.
    QTest::newRow("-200..30") << -200 << 30 << true;
    // Zero must lie strictly inside the range. As an end it would leave one sign with nothing to
    // divide by.
    QTest::newRow("0..50") << 0 << 50 << false;
    QTest::newRow("-50..0") << -50 << 0 << false;
    QTest::newRow("5..5") << 5 << 5 << false;
    QTest::newRow("10..50") << 10 << 50 << false;
    QTest::newRow("-50..-10") << -50 << -10 << false;
    QTest::newRow("reversed") << 50 << -50 << false;
}

void tst_WhiteSliders::tintRangeRefused()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(bool, accepted);
    ColorTintSliderWidget slider;
    slider.setTintRange(-50, 50);
    QSignalSpy spy(&slider, &ColorTintSliderWidget::colorTintChanged);
    // ignoreMessage also fails the test if the warning never arrives, so a refusal has to be
    // announced.
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("setTintRange"));
    slider.setTintRange(minimum, maximum);
    QCOMPARE(spy.count(), 0);
    // A refused range leaves the earlier -50..50 in force in the slider, strip and spin box alike.
    const int wantMin = accepted ? minimum : -50;
    const int wantMax = accepted ? maximum : 50;
    QCOMPARE(slider.minimumTint(), wantMin);
    QCOMPARE(slider.maximumTint(), wantMax);
    QCOMPARE(slider.tintPicker()->minimum(), wantMin);
    QCOMPARE(slider.tintPicker()->maximum(), wantMax);
    QCOMPARE(slider.spinBox()->minimum(), wantMin);
    // The conversion still divides by a non-zero end of the kept range.
    QCOMPARE(slider.toModelTint(wantMin), -32767);
    QCOMPARE(slider.toModelTint(wantMax), 32767);
}

void tst_WhiteSliders::tintGradientUsesStoredIntensity()
{
    ColorTintSliderWidget slider;
    auto *rep = ColorScreenRepresentation::instance();
    // The strip has its maximum at the top, so the first stop is the highest valid tint at 3000 K
    // and the last is the lowest tint.
    const QColor top = rep->getColorForCCTTint(3000, rep->getMaxValidTintForCCT(3000));
    const QColor bottom = rep->getColorForCCTTint(3000, ColorScreenRepresentation::getMinTint());
    slider.setColorTempAndIntensity(3000, 0.5);
    QGradientStops stops = slider.tintPicker()->gradient().stops();
    QCOMPARE(stops.size(), 3);
    QCOMPARE(stops[0].second.value(), int(top.value() * 0.5));
    // White at half intensity is 255 * 0.5, truncated to 127.
    QCOMPARE(stops[1].second, QColor(127, 127, 127));
    slider.setColorTemp(3000);
    stops = slider.tintPicker()->gradient().stops();
    // After setColorTemp the stops are back at full value: the 0.5 given to the earlier call does
    // not carry over.
    QCOMPARE(stops[0].second.value(), top.value());
    QCOMPARE(stops[1].second, QColor(Qt::white));
    QCOMPARE(stops[2].second.value(), bottom.value());
    QCOMPARE(stops[2].second.hsvHue(), bottom.hsvHue());
    // The gradient runs straight down, from 0 at the top to 1 at the bottom.
    QCOMPARE(slider.tintPicker()->gradient().finalStop(), QPointF(0, 1));
}

void tst_WhiteSliders::tintGradientStops()
{
    ColorTintSliderWidget slider;
    const QGradientStops dark = slider.getGradientStops(Qt::red, Qt::white, QColor(10, 200, 30), 0.0);
    QCOMPARE(dark.size(), 3);
    QCOMPARE(dark[0].first, 0.0);
    QCOMPARE(dark[1].first, 0.5);
    QCOMPARE(dark[2].first, 1.0);
    // At zero intensity the hue no longer matters and each stop is plain black.
    for (const auto &stop : dark)
        QCOMPARE(stop.second, QColor(Qt::black));
    const QGradientStops full = slider.getGradientStops(Qt::red, Qt::white, QColor(10, 200, 30), 1.0);
    QCOMPARE(full[0].second, QColor(Qt::red));
    // 200 is the HSV value of the input, its largest channel. Going through HSV on the expected
    // side too gives it the same rounding.
    QCOMPARE(full[2].second,
             QColor::fromHsv(QColor(10, 200, 30).hsvHue(), QColor(10, 200, 30).hsvSaturation(), 200).toRgb());
    // The input's alpha of 20 is dropped; stops are opaque.
    QCOMPARE(slider.getGradientStop(0.25, QColor(200, 100, 50, 20), 0.5).second.alpha(), 255);
}

void tst_WhiteSliders::labelsUseLiberationSans()
{
    ColorTintSliderWidget tint;
    auto *label = tint.findChild<QLabel *>(QStringLiteral("tintLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Tint"));
    // QFontInfo reports the font actually matched, not the one requested, so this fails when
    // Liberation Sans is unavailable and a fallback is used.
    QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(label->font().weight(), QFont::Bold);
    ColorTempSliderWidget cct;
    auto *cctLabel = cct.findChild<QLabel *>(QStringLiteral("cctLabel"));
    QVERIFY(cctLabel);
    QCOMPARE(cctLabel->text(), QStringLiteral("CCT"));
    QCOMPARE(QFontInfo(cctLabel->font()).family(), QStringLiteral("Liberation Sans"));
}

QTEST_MAIN(tst_WhiteSliders)
#include "tst_whitesliders.moc"
