#pragma once

#include <QByteArray>
#include <QString>

// Reads a whole file that a user chose, refusing what is not an ordinary
// file of a bounded size: a folder, a device such as /dev/zero (also behind
// a link), a named pipe (opened without blocking) or a file larger than the
// caller's bound. The reason comes back as a short phrase such as
// "it is a folder", to follow "The file cannot be loaded: ".
class GuardedFileRead
{
public:
    static bool read(const QString &path, qint64 maxBytes, QByteArray *data, QString *reason);

    // "12 MB", "512 kB": a bound as the reasons name it.
    static QString sizeText(qint64 bytes);

private:
    GuardedFileRead() = delete;
};
