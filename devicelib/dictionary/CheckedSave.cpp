#include "CheckedSave.h"

#include <QSaveFile>

namespace {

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
    if (file.write(content) != content.size())
        return cancel(file, file.errorString(), error);
    return commit(file, error);
}

bool CheckedSave::commit(QSaveFile &file, QString *error)
{
    if (file.error() != QFileDevice::NoError)
        return cancel(file, file.errorString(), error);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return cancel(file, file.errorString(), error);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
