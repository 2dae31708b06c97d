// Colour-picker canvas costs on one core, offscreen: the black-body canvas at
// 800 x 600 and 1600 x 1206. Each figure is the median of 5 runs, printed in
// milliseconds beside its goal with the ratio goal / time (above 1 meets it).
//   move:   one left-button drag move across and out of the valid area (hit
//           test, snap to the nearest of the area's vertices, repaint request)
//   paint:  one full paint of the canvas into an image
//   resize: one resize (the picture smooth-scaled to the new size)
// and the HSB spectrum (with its zoom area) and tints and shades at the same
// sizes: one paint, and one resize (image area and transform) followed by
// its repaint, against the same paint and resize goals.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_colorpicker

#include "BlackBodyCurveWidget.h"
#include "HsbSpectrumWidget.h"
#include "HsbTintsAndShadesWidget.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using ZQColorPickerLib::BlackBodyCurveWidget;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds per call of op(i), median of 5 runs of `count` calls each.
double msPerCall(int count, const std::function<void(int)> &op)
{
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            op(i);
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count);
    }
    std::sort(runs.begin(), runs.end());
    return runs[2];
}

void print(const char *what, QSize size, double ms, double goal)
{
    std::printf("%-28s %4d x %-4d %9.3f ms   goal %6.1f ms   ratio %7.2f %s\n", what, size.width(), size.height(), ms,
                goal, goal / ms, ms <= goal ? "" : "(over goal)");
}

void resizeTo(QWidget &widget, QSize size)
{
    const QSize old = widget.size();
    widget.resize(size);
    QResizeEvent event(size, old);
    QCoreApplication::sendEvent(&widget, &event);
}

void sendMouse(QWidget &widget, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, p, widget.mapToGlobal(p), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

void benchCanvas(QSize size)
{
    BlackBodyCurveWidget canvas;
    resizeTo(canvas, size);
    canvas.setEditingEnabled(true);
    const int ox = canvas.getScreenImageXPosition();
    const int oy = canvas.getScreenImageYPosition();
    const QSize picture = canvas.scaledImage().size();

    // A drag from the cool end on the lower left through the area and out
    // past its warm top edge into the top-right corner.
    constexpr int kSteps = 400;
    std::vector<QPointF> path;
    for (int i = 0; i < kSteps; ++i) {
        const double t = double(i) / (kSteps - 1);
        path.emplace_back(ox + picture.width() * (0.08 + 0.9 * t), oy + picture.height() * (0.85 - 0.83 * t));
    }
    int outside = 0;
    for (const QPointF &p : path)
        outside += !canvas.isPointWithinValidxyBorder(p.toPoint());
    sendMouse(canvas, QEvent::MouseButtonPress, path.front(), Qt::LeftButton, Qt::LeftButton);
    const double move =
        msPerCall(kSteps, [&](int i) { sendMouse(canvas, QEvent::MouseMove, path[i], Qt::NoButton, Qt::LeftButton); });
    sendMouse(canvas, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
    print("drag move (across and out)", size, move, 0.5);
    std::printf("  (%d of the %d moves fall outside the valid area and snap)\n", outside, kSteps);

    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    canvas.setColor(ZQColor(0.33, 0.56), false); // warning and marker shown
    canvas.setIntensity(0.6);
    const double paint = msPerCall(20, [&](int) { canvas.render(&target); });
    print("paint", size, paint, 8.0);

    const QSize other = size - QSize(3, 3);
    const double resize = msPerCall(10, [&](int i) { resizeTo(canvas, i % 2 ? size : other); });
    print("resize", size, resize, 30.0);
}

void benchGradientSelector(ZQColorPickerLib::GradientColorSelectorWidget &selector, const char *name, QSize size)
{
    selector.setStepSize(14);
    resizeTo(selector, size);
    selector.setColor(ZQColor::fromHsvF(0.58, 0.7, 0.9));
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    const double paint = msPerCall(20, [&](int) { selector.render(&target); });
    char what[64];
    std::snprintf(what, sizeof what, "%s paint", name);
    print(what, size, paint, 8.0);
    const QSize other = size - QSize(3, 3);
    const double resize = msPerCall(20, [&](int i) {
        resizeTo(selector, i % 2 ? size : other);
        selector.render(&target);
    });
    std::snprintf(what, sizeof what, "%s resize+paint", name);
    print(what, size, resize, 30.0);
}

void benchHsbSelectors(QSize size)
{
    ZQColorPickerLib::HsbSpectrumWidget spectrum;
    spectrum.setZoomArea(QRectF(0.5, 0.15, 0.2, 0.3));
    spectrum.setZoomAreaIndicationEnabled(true);
    benchGradientSelector(spectrum, "spectrum", size);
    ZQColorPickerLib::HsbTintsAndShadesWidget tints;
    benchGradientSelector(tints, "tints+shades", size);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::printf("black-body canvas (median of 5 runs)\n");
    benchCanvas(QSize(800, 600));
    benchCanvas(QSize(1600, 1206));
    std::printf("HSB selectors (median of 5 runs)\n");
    benchHsbSelectors(QSize(800, 600));
    benchHsbSelectors(QSize(1600, 1206));
    return 0;
}
