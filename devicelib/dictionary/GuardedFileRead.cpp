#include "GuardedFileRead.h"

#include <QFile>
#include <QFileInfo>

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

    // O_NONBLOCK keeps a pipe swapped in after the check from blocking the
    // open; fstat then checks what was really opened.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(reason, QStringLiteral("it cannot be read (%1)").arg(QString::fromLocal8Bit(strerror(errno))));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(reason, QStringLiteral("it is not a regular file"));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return refuse(reason, QStringLiteral("it is larger than %1").arg(sizeText(maxBytes)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(reason, QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
    }
    // A file that grows while it is read is still cut at the bound.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(reason, QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
    if (bytes.size() > maxBytes)
        return refuse(reason, QStringLiteral("it is larger than %1").arg(sizeText(maxBytes)));
    if (data)
        *data = bytes;
    return true;
}
