#pragma once

#include <QByteArray>
#include <QString>

// The bound on a firmware image file, for every reader and every caller
// that checks a file before an update starts. The largest image a device
// takes is 1 MB (the RVR method's image of 0x100000 one-byte words; the
// device description files give at most 0x10000 four-byte words); written
// as Intel HEX with one data byte per record, 15 characters a byte with
// CR LF, that is 15 MB. A larger file is no image of any device and is
// refused before it is read.
class FirmwareImageFile
{
public:
    static constexpr qint64 MAX_BYTES = qint64(16) * 1024 * 1024;

    // Reads a whole image file of at most MAX_BYTES; else false and why
    // (GuardedFileRead's phrases, e.g. "it is larger than 16 MB").
    static bool read(const QString &path, QByteArray *data, QString *reason);

    // A program's way to end image reads and update waits it no longer
    // wants (an interrupt while an update reads its image or waits for a
    // device's restart): readers that parse poll the check and fail once it
    // answers true, and the restart wait ends. Thread-safe; none by default.
    using StopCheck = bool (*)();
    static void setStopCheck(StopCheck check);
    static bool stopRequested();

private:
    FirmwareImageFile() = delete;
};
