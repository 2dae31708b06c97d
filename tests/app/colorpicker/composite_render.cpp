// Renders the composite colour picker with its buttons to PNG for review:
// the RGB page, the white page, and both with their channel pages shown.
//   composite_render <output dir>
#include "ColorViewWidget.h"
#include "RenderSave.h"
#include "ZQColorLibrary.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"
#include "ZQColorPickerWidget.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

using namespace ZQColorPickerLib;

namespace {

// Five rounds of the event loop let layout and repaint requests that are posted while earlier ones
// are handled take effect before the grab. The widget stays visible, so the next picture starts
// from the same window.
bool save(QWidget &widget, const QString &path)
{
    return RenderSave::save(widget, path, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: composite_render <output dir>\n";
        return 2;
    }
    // Keep the renders away from the user's settings and colour file.
    QTemporaryDir scratch;
    // Must come before the first QSettings is made, since the settings path is fixed from then on.
    // The folder is declared ahead of the window, so it is removed only after the window is
    // destroyed.
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumaset-render"));
    ZQColorLibrary::setApplicationSupportRoot(scratch.path());

    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Combined with &= below, which does not short-circuit: after a failed picture the rest are
    // still rendered, and the exit code becomes 1.
    bool ok = true;

    QWidget window;
    window.resize(849, 560);
    auto *layout = new QVBoxLayout(&window);
    auto *buttons = new ZQColorPickerButtonsWidget(&window);
    auto *picker = new ZQColorPicker(&window);
    layout->addWidget(buttons);
    // The stretch factor gives all spare height to the picker, while the buttons keep their own.
    layout->addWidget(picker, 1);
    buttons->setColorPicker(picker);
    picker->setSelectedProfile(ColorUtils::ProfileGenericRGBW, true);

    ZQColorPickerWidget *composite = picker->pickerWidget();
    composite->swatch(1)->setColor(ZQColor::fromRgb8(40, 90, 230), QString());
    composite->swatch(2)->setColor(ZQColor::fromRgb8(250, 200, 20, 140), QString());
    picker->setColor(ZQColor::fromRgb8(230, 60, 40), QString());
    ok &= save(window, out.filePath(QStringLiteral("composite_rgb.png")));

    picker->setNChannnelPickerDisplayed(true);
    ok &= save(window, out.filePath(QStringLiteral("composite_rgb_nchannel.png")));
    // The pictures share one window and build on each other, so the channel page must be hidden
    // again before the white page is taken alone.
    picker->setNChannnelPickerDisplayed(false);

    ZQColor white;
    // Luminance 0.8 at x 0.41, y 0.39, a warm white of roughly 3400 K.
    white.setYxyF(0.8, 0.41, 0.39);
    picker->setColor(white, QString());
    ok &= save(window, out.filePath(QStringLiteral("composite_white.png")));

    picker->setNChannnelPickerDisplayed(true);
    ok &= save(window, out.filePath(QStringLiteral("composite_white_nchannel.png")));

    // The channel page is still shown from the previous step, so this picture has the disabled
    // look of both pages. The call addresses the composite, not the row of buttons beside it.
    composite->setEnabled(false);
    ok &= save(window, out.filePath(QStringLiteral("composite_disabled.png")));
    return ok ? 0 : 1;
}
