// Starts the log as the program does, from the settings given on the command
// line and a fixed start time, then logs one message of each kind.
//   logfile_probe <start yyyy-MM-ddTHH:mm:ss> <log directory> <maximum> <keep all 0|1> [move directory]
// Runs in the XDG_CONFIG_HOME it is given; prints the log's path.
#include "AppVersion.h"
#include "LogFile.h"
#include "UserSettings.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppVersion::applyApplicationIdentity();
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    const QDateTime start = QDateTime::fromString(args.at(1), Qt::ISODate);
    {
        UserSettings settings;
        settings.setLogFileDirectory(args.at(2));
        settings.setLogFileCountMaximum(args.at(3).toInt());
        settings.setKeepAllLogFiles(args.at(4) == QLatin1String("1"));
    }
    LogFile::setClock([start] { return start; });
    LogFile::open(UserSettings());
    qDebug("debug line");
    qInfo("info \"quoted\" text");
    qWarning("warning line");
    qCritical("critical line");
    if (args.size() > 5) {
        LogFile::moveTo(args.at(5));
        qWarning("after move");
    }
    std::printf("%s\n", qPrintable(LogFile::filePath()));
    return 0;
}
