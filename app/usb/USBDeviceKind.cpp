#include "USBDeviceKind.h"

#include "EnttecDevice.h"
#include "SB3Device.h"
#include "uTXDevice.h"
#include "uTXEngine.h"

namespace {
template <class Device>
std::unique_ptr<USBDevice> onHandle(FTDIEngine::Handle handle)
{
    return std::make_unique<Device>(handle);
}

std::unique_ptr<USBDevice> connectedPlayer(const QString &portName)
{
    auto player = std::make_unique<uTXDevice>(portName);
    if (!player->connected())
        return nullptr;
    return player;
}

QStringList playerPorts()
{
    return uTXEngine::getInstance()->discoverDevices();
}
} // namespace

const QList<USBDeviceKind> &USBDeviceKind::all()
{
    // The show controller comes before the widget: a description naming both
    // is a show controller.
    static const QList<USBDeviceKind> kinds = {
        {SHOWBOX_3,
         QStringLiteral("Showbox 3"),
         FTDIEngine::ShowController,
         {QStringLiteral("Showbox 3")},
         false,
         &onHandle<SB3Device>,
         nullptr,
         nullptr,
         2,
         false},
        {BRIDGELET_PRO,
         QStringLiteral("Bridgelet Pro"),
         FTDIEngine::Widget,
         {QStringLiteral("DMX USB PRO"), QStringLiteral("USB Serial Converter")},
         true,
         &onHandle<EnttecDevice>,
         nullptr,
         nullptr,
         1,
         true},
        {UTONE_PLAYER, QStringLiteral("uTone Player"), -1, {}, false, nullptr, &playerPorts, &connectedPlayer, 1, false},
    };
    return kinds;
}

const USBDeviceKind *USBDeviceKind::byType(int type)
{
    for (const USBDeviceKind &kind : all()) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

const USBDeviceKind *USBDeviceKind::byFtdiKind(int ftdiKind)
{
    for (const USBDeviceKind &kind : all()) {
        if (kind.ftdiKind != -1 && kind.ftdiKind == ftdiKind)
            return &kind;
    }
    return nullptr;
}

const USBDeviceKind *USBDeviceKind::byName(const QString &name)
{
    for (const USBDeviceKind &kind : all()) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

QStringList USBDeviceKind::ftdiDescriptions()
{
    QStringList parts;
    for (const USBDeviceKind &kind : all())
        parts += kind.descriptions;
    return parts;
}
