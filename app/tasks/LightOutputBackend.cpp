/*
 * Gives the light-output task the object it sends through: an installed backend if there is one,
 * otherwise a shared library-backed one, with a frame-by-frame default for batches.
 */
#include "LightOutputBackend.h"

#include "VexaLightOutputBackend.h"

#include <QAtomicPointer>

namespace {
QAtomicPointer<LightOutputBackend> s_installed;
} // namespace

LightOutputBackend::~LightOutputBackend() = default;

LightOutputBackend *LightOutputBackend::instance()
{
    if (LightOutputBackend *installed = s_installed.loadAcquire())
        return installed;
    static VexaLightOutputBackend library;
    return &library;
}

void LightOutputBackend::setInstance(LightOutputBackend *backend)
{
    // The release pairs with the acquire in instance(), so a thread that reads the new pointer
    // also sees the backend's earlier setup.
    s_installed.storeRelease(backend);
}

QList<bool> LightOutputBackend::sendPortOutFrames(const QList<VexaLightDataInterface::PortOutFrame> &frames)
{
    QList<bool> results;
    results.reserve(frames.size());
    for (const VexaLightDataInterface::PortOutFrame &frame : frames)
        results.append(sendPortOutLightData(frame.destination, frame.universe, frame.port, frame.flags,
                                            frame.startCode, frame.data));
    return results;
}
