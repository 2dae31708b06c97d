// Review renders of the Settings page with the program's look: one supply,
// and two lights that differ in one property and carry one modified row.
//   settingspage_render <output dir>
#include "PropertyWidget.h"
#include "SettingsPageTestKit.h"
#include "StartupResources.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QTest>

using namespace SettingsPageTestKit;

namespace {
bool save(QWidget *widget, const QDir &out, const QString &name)
{
    QCoreApplication::processEvents();
    const bool ok = widget->grab().save(out.filePath(name));
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(out.filePath(name)));
    return ok;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    StartupResources::loadFonts();
    StartupResources::applyStyleSheet(app);
    app.setFont(QFont(QStringLiteral("Open Sans"), 10));
    const QDir out(app.arguments().value(1, QStringLiteral(".")));
    if (!QDir().mkpath(out.path()) || !loadCatalogue())
        return 1;
    bool ok = true;

    Installation net;
    DataSupply *supply = net.supply(0x150001, QStringLiteral("10.0.0.20"), QStringLiteral("Lobby PDS"),
                                    {{"DMX Mode", "8 bit"}, {"Power Time", "1 hour"}, {"Subnet Mask", "255.255.255.0"},
                                     {"Default Gateway", "16820416"}, {"Fan Speed", "120"}});
    supply->setDeviceFamily(QStringLiteral("PDS"));
    supply->setProperty(QStringLiteral("SFT Version"), QStringLiteral("3.4.1"));
    supply->setMacAddress(QStringLiteral("00:1A:2B:3C:4D:5E"));
    supply->setProperty(QStringLiteral("Bootloader Version"), QStringLiteral("1.07"));
    supply->setUniverseNumber(3);
    Light *a = net.light(0x1001, supply, {{"Dimming Curve", "Linear"}, {"DMX Address", "1"}, {"Scale Factor", "255"},
                                          {"Startup Channel 1", "0"}, {"Startup Channel 2", "0"},
                                          {"Startup Channel 3", "0"}, {"Firmware Version", "2.1"}},
                         0);
    Light *b = net.light(0x1002, supply, {{"Dimming Curve", "Square"}, {"DMX Address", "4"}, {"Scale Factor", "255"},
                                          {"Startup Channel 1", "0"}, {"Startup Channel 2", "0"},
                                          {"Startup Channel 3", "0"}, {"Firmware Version", "2.1"}},
                         3);

    SettingsPage page;
    page.setMapModel(&net.model);
    page.resize(720, 980);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return 1;
    page.setActive(true);

    page.handleSelectedDevicesChanged({}, {qMakePair(supply->uid(), 0)}, {});
    ok = save(&page, out, QStringLiteral("settings-page-supply.png")) && ok;

    page.handleSelectedDevicesChanged({a->uid(), b->uid()}, {}, {});
    // "Dimming Curve" and the DMX address differ; the scale factor is edited.
    page.lightPropertyEditors().value(QStringLiteral("Scale Factor"))->findChild<QSpinBox *>()->setValue(200);
    ok = save(&page, out, QStringLiteral("settings-page-two-lights.png")) && ok;
    return ok ? 0 : 1;
}

