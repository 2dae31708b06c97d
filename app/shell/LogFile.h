#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

class UserSettings;

// The run's log file and the message handler that appends every warning,
// critical, info and fatal message to it (double quotes removed, debug
// messages left out) and passes every message but a fatal one on to the
// handler installed before it.
//
// The file lives in "Lumaset_logs" under the configured log directory and is
// named from the run's start, e.g. 20260305_142501_log.txt; older files are
// purged at start-up down to the configured maximum.
class LogFile
{
public:
    static const QString FOLDER_NAME; // "Lumaset_logs"
    static const QString SUFFIX; // "_log.txt"

    using Clock = std::function<QDateTime()>;
    // The clock that gives the run's start (local time); null restores the
    // system clock.
    static void setClock(Clock clock);

    static QString fileNameFor(const QDateTime &start);
    // The two header lines (without the final line end).
    static QString headerFor(const QDateTime &start);

    // Creates the log once per process: chooses the folder, purges (unless
    // keep-all is set), writes the header and installs the handler. Later
    // calls change nothing. False when the log could not be written.
    static bool open(const UserSettings &settings);

    // Deletes the files matching "*_log.txt" in the folder, oldest name first,
    // until fewer than `maximum` remain (a maximum below 1 counts as 1).
    static void purgeLogFiles(const QString &folder, int maximum);

    // Copies the current log into the new directory's log folder and appends
    // there from now on. Runs no purge.
    static void moveTo(const QString &directory);

    static void printLogsToFile(QtMsgType type, const QMessageLogContext &context, const QString &message);

    static QString fileName();
    static QString filePath();

private:
    // The log folder under the directory, or null when it cannot be made.
    static QString makeLogFolder(const QString &directory);
};
