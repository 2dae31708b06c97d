// Drives the RGB page and its zoomed grid for the Python checker.
//
//   rgbpage_probe grid        one JSON object per line: a centre colour, a zoom
//     level and every cell as [column, row, hue, saturation, value, valid, r, g, b]
//     (the cell's colour from the grid, its validity and a painted pixel)
//   rgbpage_probe save LEVEL  zooms the page to LEVEL, widens the spectrum,
//     saves the settings and prints {"level", "sizes"}
//   rgbpage_probe load        resets a new page from the settings and prints
//     {"level", "control", "sizes"}
// Settings go to the native store of organisation "VexaTest", application
// "rgbpage_probe" (under XDG_CONFIG_HOME).

#include "HsbSpectrumZoomWidget.h"
#include "RgbPickerWidget.h"
#include "ZoomControlWidget.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSplitter>

#include <cstdio>

using namespace ZQColorPickerLib;

namespace {

void out(const QJsonObject &o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
}

QJsonArray toJson(const QList<int> &values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

void grid()
{
    HsbSpectrumZoomWidget w;
    w.resize(200, 130); // 13 columns, 7 rows
    QList<ZQColor> centres{ZQColor::fromRgb8(90, 90, 90), ZQColor::fromRgb8(0, 0, 0)};
    for (int h : {0, 5, 13, 180, 346, 350, 359})
        for (int s : {0, 4, 128, 250, 255})
            for (int v : {40, 255})
                centres << ZQColor::fromHsv8(h, s, v);
    for (const ZQColor &centre : centres) {
        for (int level = 0; level <= 10; ++level) {
            w.setZoomLevel(level);
            w.setColor(centre);
            const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QJsonArray cells;
            for (int c = -w.maxGridXOffset(); c <= w.maxGridXOffset(); ++c) {
                for (int r = -w.maxGridYOffset(); r <= w.maxGridYOffset(); ++r) {
                    ZQColor colour = w.getColorInGrid(c, r);
                    const QPoint p = w.getSquareCenter(c, r) + QPoint(c < 0 ? -5 : 5, r < 0 ? -5 : 5);
                    const QColor px = img.pixelColor(p);
                    const bool nearSelection = qAbs(c) <= 0 && qAbs(r) <= 0;
                    cells.append(QJsonArray{c, r, colour.hue8(), colour.saturation8(), colour.value8(),
                                            w.isValidSquare(c, r), nearSelection ? -1 : px.red(), px.green(),
                                            px.blue()});
                }
            }
            ZQColor copy = centre;
            out({{"level", level},
                 {"centre", QJsonArray{copy.hue8(), copy.saturation8(), copy.value8()}},
                 {"cells", cells}});
        }
    }
}

int save(int level)
{
    RgbPickerWidget page;
    page.resize(1055, 381);
    page.reset();
    page.show();
    QCoreApplication::processEvents();
    while (page.spectrumZoom()->getZoomLevel() < level)
        page.zoomIn();
    QList<int> sizes = page.splitter()->sizes();
    sizes[0] += 80;
    sizes[1] -= 80;
    page.splitter()->setSizes(sizes);
    page.saveSettings();
    out({{"level", page.spectrumZoom()->getZoomLevel()}, {"sizes", toJson(page.splitter()->sizes())}});
    return 0;
}

int load()
{
    RgbPickerWidget page;
    page.resize(1055, 381);
    page.show();
    QCoreApplication::processEvents();
    page.reset();
    QCoreApplication::processEvents();
    out({{"level", page.spectrumZoom()->getZoomLevel()},
         {"control", page.zoomControl()->getZoomLevel()},
         {"sizes", toJson(page.splitter()->sizes())}});
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VexaTest"));
    QCoreApplication::setApplicationName(QStringLiteral("rgbpage_probe"));
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    if (mode == QLatin1String("grid")) {
        grid();
        return 0;
    }
    if (mode == QLatin1String("save") && argc > 2)
        return save(QString::fromLatin1(argv[2]).toInt());
    if (mode == QLatin1String("load"))
        return load();
    std::fputs("usage: rgbpage_probe grid | save LEVEL | load\n", stderr);
    return 2;
}
