// Drives the HSB selectors for the Python checker and renders them for review.
//
//   hsbselector_probe            one JSON object per line on standard output:
//     {"kind", "border": [x1, y1, x2, y2], "point": [x, y], "picked": [h, s, b],
//      "rgb": [r, g, b], "hsv": [h, s, v]}  a pick (press inside, drag outside)
//     {"kind": "pixels", "border", "brightness", "overlay", "samples": [[x, y, r, g, b], ...]}
//   hsbselector_probe --render DIR   writes the spectrum with a zoom area, the
//     tints and shades, and both side by side in one focused window as PNG.

#include "HsbSpectrumWidget.h"
#include "HsbTintsAndShadesWidget.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

using namespace ZQColorPickerLib;

namespace {

void out(const QJsonObject &o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
}

QJsonArray borderArray(const QRect &r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

void pickAll(GradientColorSelectorWidget &w, const char *kind)
{
    w.resize(300, 200);
    w.setStepSize(14);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
    w.setColor(ZQColor::fromHsvF(0.7, 0.5, 0.8));
    w.setEditingEnabled(true);
    const QRect border = w.getImageBorder();
    ZQColor last;
    QObject::connect(&w, &GradientColorSelectorWidget::colorChanged, [&last](ZQColor c) { last = c; });
    for (int y = border.top() - 6; y <= border.bottom() + 6; y += 5) {
        for (int x = border.left() - 6; x <= border.right() + 6; x += 7) {
            const QPoint p(x, y);
            const bool inside = border.contains(p);
            QMouseEvent e(inside ? QEvent::MouseButtonPress : QEvent::MouseMove, QPointF(p), w.mapToGlobal(QPointF(p)),
                          inside ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            last = ZQColor();
            QApplication::sendEvent(&w, &e);
            if (!last.isValid())
                continue;
            out({{"kind", kind},
                 {"border", borderArray(border)},
                 {"point", QJsonArray{x, y}},
                 {"picked", QJsonArray{w.getHue(), w.getSaturation(), w.getBrightness()}},
                 {"rgb", QJsonArray{last.redF(), last.greenF(), last.blueF()}},
                 {"hsv", QJsonArray{last.hueF(), last.saturationF(), last.valueF()}}});
        }
    }
}

void spectrumPixels(double brightness)
{
    HsbSpectrumWidget w;
    w.resize(300, 200);
    w.setStepSize(14);
    w.setColor(ZQColor::fromHsvF(0.0, 0.0, brightness)); // indicator at the bottom-left corner
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect border = w.getImageBorder();
    QJsonArray samples;
    for (int y = border.top() + 1; y < border.bottom(); y += 4) {
        for (int x = border.left() + 1; x < border.right(); x += 3) {
            if (x < border.left() + 8 && y > border.bottom() - 8)
                continue;
            const QRgb p = image.pixel(x, y);
            samples.append(QJsonArray{x, y, qRed(p), qGreen(p), qBlue(p)});
        }
    }
    out({{"kind", "pixels"},
         {"border", borderArray(border)},
         {"brightness", brightness},
         {"overlay", w.getOverlayBrightness()},
         {"samples", samples}});
}

int render(const QString &dir)
{
    QDir().mkpath(dir);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *spectrum = new HsbSpectrumWidget(&window);
    auto *tints = new HsbTintsAndShadesWidget(&window);
    for (GradientColorSelectorWidget *w :
         {static_cast<GradientColorSelectorWidget *>(spectrum), static_cast<GradientColorSelectorWidget *>(tints)}) {
        w->setFixedSize(400, 260);
        w->setStepSize(14);
        layout->addWidget(w);
    }
    const ZQColor colour = ZQColor::fromHsvF(0.58, 0.7, 0.9);
    spectrum->setColor(colour);
    tints->setColor(colour);
    spectrum->setZoomArea(QRectF(0.5, 0.15, 0.2, 0.3));
    spectrum->setZoomAreaIndicationEnabled(true);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        std::fputs("window not active; rendering without focus\n", stderr);
    spectrum->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);

    bool ok = spectrum->grab().save(dir + "/hsb-spectrum-zoom.png");
    ok = tints->grab().save(dir + "/hsb-tints-and-shades.png") && ok;
    ok = window.grab().save(dir + "/hsb-selectors.png") && ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == "--render")
        return render(args.at(2));

    HsbSpectrumWidget spectrum;
    pickAll(spectrum, "spectrum");
    HsbTintsAndShadesWidget tints;
    pickAll(tints, "tints");
    for (double b : {1.0, 0.6, 0.25})
        spectrumPixels(b);
    return 0;
}
