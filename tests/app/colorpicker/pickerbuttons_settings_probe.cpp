// Writes and reads the picker buttons' settings for check_picker_settings.py.
//   pickerbuttons_settings_probe fresh|choose-white|read
// fresh: a new widget's states, then saved; choose-white: clicks the white
// and channel buttons beside a picker and saves; read: a new widget's states.
// Prints the three checked states as JSON.
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

using namespace ZQColorPickerLib;

namespace {

QJsonObject states(ZQColorPickerButtonsWidget &buttons)
{
    const auto checked = [&](const char *name) {
        return buttons.findChild<QToolButton *>(QString::fromLatin1(name))->isChecked();
    };
    return {{"rgb", checked("showRgbPickerButton")},
            {"white", checked("showWhitePickerButton")},
            {"nchannel", checked("showNChannelPickerButton")}};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumaset"));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    ZQColorPickerButtonsWidget buttons;
    QJsonObject out;
    if (mode == QLatin1String("fresh")) {
        out = states(buttons);
        buttons.saveSettings();
    } else if (mode == QLatin1String("choose-white")) {
        ZQColorPicker picker;
        buttons.setColorPicker(&picker);
        QTest::mouseClick(buttons.findChild<QToolButton *>("showWhitePickerButton"), Qt::LeftButton);
        QTest::mouseClick(buttons.findChild<QToolButton *>("showNChannelPickerButton"), Qt::LeftButton);
        out = states(buttons);
        buttons.saveSettings();
    } else if (mode == QLatin1String("read")) {
        out = states(buttons);
    } else {
        QTextStream(stderr) << "usage: pickerbuttons_settings_probe fresh|choose-white|read\n";
        return 2;
    }
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Compact) << '\n';
    return 0;
}
