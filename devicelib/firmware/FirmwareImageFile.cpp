#include "firmware/FirmwareImageFile.h"

#include "dictionary/GuardedFileRead.h"

bool FirmwareImageFile::read(const QString &path, QByteArray *data, QString *reason)
{
    return GuardedFileRead::read(path, MAX_BYTES, data, reason);
}
