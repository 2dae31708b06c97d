#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Opens and reads the files a user chose, refusing what is not an ordinary
// file of a bounded size: a folder, a device such as /dev/zero (also behind
// a link), a named pipe (opened without blocking) or a file larger than the
// caller's bound. The reason comes back as a short phrase such as
// "it is a folder", to follow "The file cannot be loaded: ".
class GuardedFileRead
{
public:
    enum class Opened {
        Yes,
        Failed,     // the system refused the open; the reason is its error text
        NotRegular, // "it is not a regular file"
    };

    static bool read(const QString &path, qint64 maxBytes, QByteArray *data, QString *reason);

    // Opens a chosen file for reading the one way that never waits: a pipe
    // or device swapped in after any earlier check is opened without
    // blocking and refused on what the descriptor shows.
    static Opened open(const QString &path, QFile *file, QString *reason);

    // "12 MB", "512 kB": a bound as the reasons name it.
    static QString sizeText(qint64 bytes);

private:
    GuardedFileRead() = delete;
};
