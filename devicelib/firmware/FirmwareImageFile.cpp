/*
 * Passes image reads to GuardedFileRead under the class's size bound and keeps one process-wide
 * stop check in an atomic pointer, where null means that no stop is requested.
 */
#include "firmware/FirmwareImageFile.h"

#include "dictionary/GuardedFileRead.h"

#include <atomic>

namespace {

std::atomic<FirmwareImageFile::StopCheck> g_stopCheck{nullptr};

} // namespace

bool FirmwareImageFile::read(const QString &path, QByteArray *data, QString *reason)
{
    return GuardedFileRead::read(path, MAX_BYTES, data, reason);
}

void FirmwareImageFile::setStopCheck(StopCheck check)
{
    g_stopCheck.store(check);
}

bool FirmwareImageFile::stopRequested()
{
    const StopCheck check = g_stopCheck.load();
    return check && check();
}
