/*
 * Keeps one process-wide pointer to the installed backend and, while it is null, hands out a
 * library-backed one that is made once and not deleted here.
 */
#include "DeviceControlBackend.h"

#include "VexaDeviceControlBackend.h"

#include <QAtomicPointer>

namespace {
QAtomicPointer<DeviceControlBackend> s_installed;
} // namespace

DeviceControlBackend::DeviceControlBackend(QObject *parent)
    : QObject(parent)
{
}

DeviceControlBackend *DeviceControlBackend::instance()
{
    if (DeviceControlBackend *installed = s_installed.loadAcquire())
        return installed;
    static VexaDeviceControlBackend *library = new VexaDeviceControlBackend;
    return library;
}

void DeviceControlBackend::setInstance(DeviceControlBackend *backend)
{
    // Pairs with the acquire in instance(), so another thread sees the backend fully built.
    s_installed.storeRelease(backend);
}
