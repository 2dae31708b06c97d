#include "CheckedSave.h"

#include <QSaveFile>

#include <cerrno>

namespace {

// A write cut short part way through a block (the disk filled up) leaves
// QFileDevice without a text of its own, only "Unknown error"; the system's
// reason is then still in errno, as nothing ran after the failed write.
QString reasonOf(const QFileDevice &file, int systemError)
{
    const QString own = file.errorString();
    if (own != QIODevice::tr("Unknown error"))
        return own;
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
        return qt_error_string(systemError);
    default:
        return QStringLiteral("Not all of the file could be written; the disk may be full.");
    }
}

bool cancel(QSaveFile &file, const QString &reason, QString *error)
{
    if (error)
        *error = reason;
    file.cancelWriting();
    file.commit(); // discards the temporary file
    return false;
}

} // namespace

bool CheckedSave::write(const QString &path, const QByteArray &content, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return finish(file, content, error);
}

bool CheckedSave::finish(QSaveFile &file, const QByteArray &content, QString *error)
{
    errno = 0;
    if (file.write(content) != content.size())
        return cancel(file, reasonOf(file, errno), error);
    return commit(file, error);
}

bool CheckedSave::commit(QSaveFile &file, QString *error)
{
    if (file.error() != QFileDevice::NoError)
        return cancel(file, reasonOf(file, errno), error);
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return cancel(file, reasonOf(file, errno), error);
    errno = 0;
    if (!file.commit()) {
        if (error)
            *error = reasonOf(file, errno);
        return false;
    }
    return true;
}
