#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Writes a file through QSaveFile so that a failed save keeps the earlier
// file: every write and the flush are checked before the commit (a buffered
// write that fails on a full disk is otherwise only seen by flush(), and
// commit() would still rename an empty file over the target).
class CheckedSave
{
public:
    // Opens, writes and commits in one go.
    static bool write(const QString &path, const QByteArray &content, QString *error = nullptr);

    // Writes `content` into an open QSaveFile and commits it, or cancels it.
    static bool finish(QSaveFile &file, const QByteArray &content, QString *error = nullptr);

    // Commits what was already written into an open QSaveFile, or cancels it.
    static bool commit(QSaveFile &file, QString *error = nullptr);

private:
    CheckedSave() = delete;
};
