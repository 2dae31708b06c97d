/*
 * Turns a model name into a file name, finds the folder for edited models, compares paths and
 * writes a model's JSON in one atomic step. The methods keep no state; a caller joins folder and
 * name into the path it passes to write().
 */
#include "dictionary/DeviceModelFiles.h"

#include "dictionary/DeviceDictionaryConstants.h"
#include "dictionary/DeviceEntry.h"
#include "dictionary/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

QString DeviceModelFiles::fileNameForModel(const QString &name)
{
    QString base;
    for (const QChar c : name) {
        if (c == QLatin1Char(' '))
            continue;
        // Plain ASCII ranges, so accented letters and path separators become '_': "TN-410 KT gen2
        // / HXU-35 KT" gives "TN-410KTgen2_HXU-35KT.json". Different names can therefore share one
        // file name.
        const bool safe = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
        base += safe ? c : QLatin1Char('_');
    }
    // Leading dots would make a hidden file on Unix, and a name of dots alone ends up empty.
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral(".json");
}

QString DeviceModelFiles::defaultFolder()
{
    const QString fallback =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/DeviceConfigFiles");
    return SettingsStore::open()->value(DD_SETTING_EDITED_FILES_FOLDER, fallback).toString();
}

bool DeviceModelFiles::sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // For existing files QFileInfo can see through links; otherwise only the cleaned absolute
    // paths can be compared.
    if (fa.exists() && fb.exists())
        return fa == fb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

bool DeviceModelFiles::write(const DeviceEntry &model, const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QByteArray text = QJsonDocument(model.getJsonBlob()).toJson(QJsonDocument::Indented);
    // Leaves exactly one newline at the end, whatever toJson() appended.
    while (text.endsWith('\n'))
        text.chop(1);
    text.append('\n');

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    // Only the commit replaces the target, so an earlier failure leaves the old file as it was.
    return file.commit();
}
