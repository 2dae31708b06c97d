#include "GuardedFileRead.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool refuse(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

QString GuardedFileRead::sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 kB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

GuardedFileRead::Opened GuardedFileRead::open(const QString &path, QFile *file, QString *reason)
{
    // O_NONBLOCK keeps a pipe from blocking the open; fstat then checks what
    // was really opened.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        refuse(reason, QString::fromLocal8Bit(strerror(errno)));
        return Opened::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse(reason, QStringLiteral("it is not a regular file"));
        return Opened::NotRegular;
    }
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        refuse(reason, file->errorString());
        return Opened::Failed;
    }
    return Opened::Yes;
}

bool GuardedFileRead::read(const QString &path, qint64 maxBytes, QByteArray *data, QString *reason)
{
    if (data)
        data->clear();
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(reason, QStringLiteral("it does not exist"));
    if (info.isDir())
        return refuse(reason, QStringLiteral("it is a folder"));
    if (!info.isFile())
        return refuse(reason, QStringLiteral("it is not a regular file"));

    QFile file;
    QString why;
    switch (open(path, &file, &why)) {
    case Opened::Yes:
        break;
    case Opened::Failed:
        return refuse(reason, QStringLiteral("it cannot be read (%1)").arg(why));
    case Opened::NotRegular:
        return refuse(reason, why);
    }
    if (file.size() > maxBytes)
        return refuse(reason, QStringLiteral("it is larger than %1").arg(sizeText(maxBytes)));
    // What the file holds and one byte more, not the bound's worth up front;
    // only a file that grew while it is read is read on, in one read to just
    // past the bound, so no more than that is taken from it.
    const qint64 expected = file.size();
    QByteArray bytes = file.read(expected + 1);
    if (bytes.size() > expected && bytes.size() <= maxBytes && file.error() == QFileDevice::NoError)
        bytes += file.read(maxBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return refuse(reason, QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
    if (bytes.size() > maxBytes)
        return refuse(reason, QStringLiteral("it is larger than %1").arg(sizeText(maxBytes)));
    if (data)
        *data = bytes;
    return true;
}
