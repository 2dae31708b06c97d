// Renders the white page's canvas, the CCT strip, the RGB page and the white
// page to PNG for review.
//   colorpicker_render <output dir>
#include "BlackBodyCurveWidget.h"
#include "CCTPickerWidget.h"
#include "CCTUtils.h"
#include "ColorScreenRepresentation.h"
#include "HsbSpectrumZoomWidget.h"
#include "RenderSave.h"
#include "RgbPickerWidget.h"
#include "WhitePickerWidget.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

using ZQColorPickerLib::BlackBodyCurveWidget;
using ZQColorPickerLib::CCTPickerWidget;
using ZQColorPickerLib::RgbPickerWidget;
using ZQColorPickerLib::WhitePickerWidget;

namespace {

bool save(QWidget &widget, const QString &path)
{
    const bool ok = RenderSave::save(widget, path);
    widget.hide();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: colorpicker_render <output dir>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;

    BlackBodyCurveWidget canvas;
    canvas.resize(800, 600);
    canvas.setCCTAndTint(3200, 6000);
    ok &= save(canvas, out.filePath("blackbody_canvas.png"));

    // A colour outside the white range: the marker snaps to the area's edge
    // and the warning shows until the next user change; half intensity.
    ZQColor green;
    green.setYxyF(1.0, 0.33, 0.56);
    canvas.setColor(green, false);
    canvas.setIntensity(0.5);
    ok &= save(canvas, out.filePath("blackbody_canvas_out_of_range.png"));

    canvas.resize(1600, 1206);
    canvas.setIntensity(1.0);
    canvas.setCCTAndTint(5600, -8000);
    ok &= save(canvas, out.filePath("blackbody_canvas_full.png"));

    canvas.setEnabled(false);
    canvas.resize(800, 600);
    ok &= save(canvas, out.filePath("blackbody_canvas_disabled.png"));

    CCTPickerWidget strip;
    strip.resize(422, 40);
    strip.setRange(2000, 10000);
    strip.setStep(10);
    QLinearGradient gradient = ColorScreenRepresentation::instance()->getBBCGradient();
    strip.setGradient(gradient);
    strip.setIntensity(1.0);
    strip.setCCT(4500);
    ok &= save(strip, out.filePath("cct_strip.png"));
    strip.setIntensity(0.3);
    strip.setCCT(2700);
    ok &= save(strip, out.filePath("cct_strip_dim.png"));

    // The RGB page at zoom level 3 with a cell right of the centre picked
    // and the grid focused, then near the hue's upper end (invalid cells).
    RgbPickerWidget rgbPage;
    rgbPage.resize(1055, 381);
    rgbPage.reset();
    rgbPage.zoomIn();
    rgbPage.zoomIn();
    rgbPage.setColor(ZQColor::fromHsv8(200, 170, 230));
    rgbPage.show();
    QCoreApplication::processEvents();
    rgbPage.activateWindow();
    rgbPage.spectrumZoom()->setFocus();
    rgbPage.spectrumZoom()->moveRight();
    rgbPage.spectrumZoom()->moveUp();
    ok &= save(rgbPage, out.filePath("rgb_page.png"));
    rgbPage.setColor(ZQColor::fromHsv8(352, 245, 200));
    ok &= save(rgbPage, out.filePath("rgb_page_hue_end.png"));
    rgbPage.setSpectrumEnabled(false);
    rgbPage.setTintsAndShadesEnabled(false);
    ok &= save(rgbPage, out.filePath("rgb_page_grid_only.png"));

    // The white page at 3200 K slightly green, then at half intensity with a
    // colour outside the white range.
    WhitePickerWidget whitePage;
    whitePage.resize(700, 420);
    double x = 0.0, y = 0.0;
    CCTUtils::getxyFromCCTAndTint(3200, 5000, x, y);
    ZQColor warm;
    warm.setYxyF(1.0, x, y);
    whitePage.setColor(warm, true);
    ok &= save(whitePage, out.filePath("white_page.png"));
    whitePage.setColor(green, false);
    whitePage.onIntensityChanged(0.5);
    ok &= save(whitePage, out.filePath("white_page_out_of_range.png"));
    return ok ? 0 : 1;
}
