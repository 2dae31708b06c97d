/*
 * Writes the program's messages to one text file per run. open() picks a folder, trims old logs,
 * writes the header and then installs printLogsToFile() as Qt's message handler, which opens the
 * current path anew for each message it writes. moveTo() can therefore redirect the log by
 * changing the path under the mutex. File name, path, clock and previous handler are process-wide
 * state in this file.
 */
#include "LogFile.h"

#include "AppVersion.h"
#include "UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <cstdlib>

const QString LogFile::FOLDER_NAME = QStringLiteral("Lumaset_logs");
const QString LogFile::SUFFIX = QStringLiteral("_log.txt");

namespace {
// g_logFilePath is written on the GUI thread and read by the handler on any
// thread: always under g_logMutex, which also keeps each line whole.
QMutex g_logMutex;
QString g_logFileName;
QString g_logFilePath;
QtMessageHandler g_originalMessageHandler = nullptr;
LogFile::Clock g_clock;

// The injected clock wins when one is set, so a fixed start time gives a predictable file name and
// header.
QDateTime now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}
} // namespace

void LogFile::setClock(Clock clock)
{
    g_clock = std::move(clock);
}

QString LogFile::fileNameFor(const QDateTime &start)
{
    return QStringLiteral("%1_%2%3").arg(start.date().toString(QStringLiteral("yyyyMMdd")),
                                         start.time().toString(QStringLiteral("HHmmss")), SUFFIX);
}

QString LogFile::headerFor(const QDateTime &start)
{
    const QString version = QStringLiteral("v.%1.%2.%3 %4-%5")
                                .arg(AppVersion::MAJOR)
                                .arg(AppVersion::MINOR)
                                .arg(AppVersion::PATCH)
                                .arg(AppVersion::buildNumber())
                                .arg(AppVersion::commitId());
    return QStringLiteral("%1 %2 \nStarted: %3")
        .arg(AppVersion::APPLICATION_NAME, version, start.toString(Qt::TextDate));
}

// mkpath() also succeeds when the folder is already there. An empty result tells the callers to
// fall back to the directory itself.
QString LogFile::makeLogFolder(const QString &directory)
{
    QDir base(directory);
    if (!base.mkpath(FOLDER_NAME))
        return QString();
    const QString folder = base.absoluteFilePath(FOLDER_NAME);
    return QFileInfo(folder).isDir() ? folder : QString();
}

bool LogFile::open(const UserSettings &settings)
{
    {
        // A path that is already set means the log was opened before. The lock is released again
        // at the end of this block, because the steps below may log and the handler takes the same
        // mutex.
        QMutexLocker lock(&g_logMutex);
        if (!g_logFilePath.isEmpty())
            return true;
    }
    const QString directory = settings.getLogFileDirectory();
    QString folder = makeLogFolder(directory);
    // Without our own log folder the log goes into the configured directory
    // itself; other programs' "*_log.txt" files may live there, so nothing
    // is purged in it.
    const bool ownFolder = !folder.isEmpty();
    if (!ownFolder)
        folder = QDir(directory).absolutePath();
    // Runs before the new file exists, so the new file fits within the maximum. With a maximum of
    // 5 and 7 old logs, three are deleted, four remain and the new one makes five.
    if (ownFolder && !settings.getKeepAllLogFiles())
        purgeLogFiles(folder, settings.getLogFileCountMaximum());

    const QDateTime start = now();
    const QString name = fileNameFor(start);
    const QString path = QDir(folder).absoluteFilePath(name);

    // The header reaches its final name only on commit(); a failed write leaves no half-written
    // file under that name.
    QSaveFile file(path);
    bool written = false;
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        const QByteArray header = (headerFor(start) + QLatin1Char('\n')).toUtf8();
        written = file.write(header) == header.size() && file.commit();
    }
    {
        QMutexLocker lock(&g_logMutex);
        g_logFileName = name;
        g_logFilePath = path;
    }
    // Installed after the path is set, since the handler needs it. This happens even when the
    // header could not be written, so later messages still try to append to the path.
    g_originalMessageHandler = qInstallMessageHandler(&LogFile::printLogsToFile);
    return written;
}

void LogFile::purgeLogFiles(const QString &folder, int maximum)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    const int keep = qMax(1, maximum);
    // Names begin with yyyyMMdd_HHmmss, so sorting by name is also sorting by age, and the first
    // name is the oldest.
    QStringList names = dir.entryList({QStringLiteral("*") + SUFFIX}, QDir::Files, QDir::Name);
    while (names.size() >= keep) {
        dir.remove(names.takeFirst());
    }
}

void LogFile::moveTo(const QString &directory)
{
    QString folder = makeLogFolder(directory);
    if (folder.isEmpty())
        folder = QDir(directory).absolutePath();
    // Held during the copy as well, so no line can be added to the old file after it was copied
    // and before the path changes.
    QMutexLocker lock(&g_logMutex);
    const QString newPath = QDir(folder).absoluteFilePath(g_logFileName);
    if (newPath == g_logFilePath)
        return;
    QFile::copy(g_logFilePath, newPath);
    g_logFilePath = newPath;
}

void LogFile::printLogsToFile(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg) {
        QString line = message;
        line.remove(QLatin1Char('"'));
        line.append(QLatin1Char('\n'));
        const QByteArray bytes = line.toUtf8();
        QMutexLocker lock(&g_logMutex);
        // The handler must not log while it holds the mutex: the mutex is not recursive and a
        // nested message would wait for itself.
        QFile file(g_logFilePath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            file.write(bytes);
    }
    if (type == QtFatalMsg)
        std::abort();
    if (g_originalMessageHandler)
        g_originalMessageHandler(type, context, message);
}

QString LogFile::fileName()
{
    QMutexLocker lock(&g_logMutex);
    return g_logFileName;
}

QString LogFile::filePath()
{
    QMutexLocker lock(&g_logMutex);
    return g_logFilePath;
}
