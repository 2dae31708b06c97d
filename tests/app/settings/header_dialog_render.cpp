// Renders the network header (an Ethernet network, the USB group, the
// offline group) and the firmware dialog in the middle of an update (one
// device done, one failed, one still busy) to PNG files in the folder given,
// with the program's fonts and style sheet. The header relays the read
// interface, whose sockets open on every interface: run it inside the test
// network (tools/settingsrender/render-header-and-dialog.sh).
//   header_dialog_render <output folder>
#include "DataSupply.h"
#include "FirmwareUpdateDialog.h"
#include "MapModel.h"
#include "NetworkInterfaceWidget.h"
#include "ScriptedTaskLayer.h"
#include "StartupResources.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QTest>

#include <cstdio>

namespace {
bool save(QWidget *widget, const QDir &out, const QString &name)
{
    widget->show();
    QTest::qWait(200); // the busy bars move; one look at them is enough
    const bool ok = widget->grab().save(out.filePath(name));
    std::printf("%s %s\n", qPrintable(name), ok ? "written" : "FAILED");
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
    if (!QDir().mkpath(out.path()))
        return 1;
    bool ok = true;

    const QList<QPair<QString, NetworkInfo>> networks{
        {QStringLiteral("header-network.png"),
         {QStringLiteral("enp3s0"), QStringLiteral("255.255.255.0"), QStringLiteral("10.20.0.7")}},
        {QStringLiteral("header-usb.png"), {QStringLiteral("USB Devices"), QString(), QString()}},
        {QStringLiteral("header-offline.png"), {QStringLiteral("Offline mapping"), QString(), QString()}}};
    for (const auto &[name, network] : networks) {
        QWidget page;
        page.setObjectName(QStringLiteral("settingsPage"));
        page.setAttribute(Qt::WA_StyledBackground);
        page.setStyleSheet(QStringLiteral("QWidget#settingsPage { background-color: #FFFFFF; }"));
        page.resize(720, 480);
        auto *header = new NetworkInterfaceWidget(&page);
        header->setNetworkInformation(network);
        header->adjustSize();
        header->move((page.width() - header->width()) / 2, 20);
        ok = save(&page, out, name) && ok;
    }

    ScriptedTaskLayer layer;
    FirmwareTaskLayer::setInstance(&layer);
    DeviceTaskLayer::setInstance(&layer);
    MapModel model;
    QList<DataSupply *> supplies;
    for (int i = 0; i < 3; ++i) {
        DataSupply *supply = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
        supply->setUID(model.getUniqueID());
        supply->setSerialNumber(0x5A5103000001ULL + quint64(i));
        supply->setIPAddress(QHostAddress(QStringLiteral("10.20.0.%1").arg(21 + i)));
        model.addDataSupply(supply);
        supplies.append(supply);
    }
    QWidget owner;
    auto *dialog = new FirmwareUpdateDialog(supplies, QStringLiteral("/srv/images/node.hex"), &owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    for (int i = 0; i < 3; ++i) {
        const QString serial = supplies.at(i)->getSerialNumberString();
        layer.status(41 + i, QStringLiteral("Status: Start, State: Input sanitization, Details - Starting input "
                                            "sanitization for IP:%1 Serial:%2")
                                 .arg(supplies.at(i)->getIPAddress(), serial));
        layer.start(41 + i, {serial});
    }
    layer.status(41, QStringLiteral("Status: Success, State: Send Data, Details - Packet 6 of 6 sent to 5A51:03000001"));
    layer.finish(41, {QStringLiteral("5A5103000001")});
    layer.end(41, true);
    layer.status(42, QStringLiteral("Status: Failed, State: Discover device, Details: Version checked fail for "
                                    "Serial:5A51:03000002"));
    layer.end(42, false);
    ok = save(dialog, out, QStringLiteral("firmware-dialog-mid-update.png")) && ok;
    delete dialog;
    FirmwareTaskLayer::setInstance(nullptr);
    DeviceTaskLayer::setInstance(nullptr);
    return ok ? 0 : 1;
}
