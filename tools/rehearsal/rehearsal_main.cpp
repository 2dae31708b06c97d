// The desktop program started through its own start-up, with a scripted
// commissioning run on the live window.
//
//   LumasetRehearsal [--phase commission|reload] [--shots DIR] [--work DIR]
//
// DIR defaults: $VEXA_REHEARSAL_SHOTS, else shots/ under the work folder;
// the work folder ($VEXA_REHEARSAL_WORK, else the test network's scratch
// folder) holds the settings, the saved map and the facts the reload phase
// compares. Exit status 0 only when every step passed.
#include "AppVersion.h"
#include "CommissioningRun.h"
#include "Lumaset.h"
#include "LumasetProgram.h"
#include "ScratchProgramSettings.h"
#include "SplashScreen.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>
#include <cstring>

namespace {
QString argument(int argc, char *argv[], const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return QString();
}

QString firstOf(const QString &a, const QString &b)
{
    return a.isEmpty() ? b : a;
}

// The terminal shows the run's steps: the program's own messages go only to
// its log file, whose handler passes them on to this one.
void keepOffTheTerminal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariable("VEXA_TESTNET") != QLatin1String("1")) {
        std::fprintf(stderr, "LumasetRehearsal runs only inside the test network (tests/testnet/run-in-testnet.sh)\n");
        return 2;
    }
    CommissioningRun::Options options;
    const QString phase = argument(argc, argv, "--phase");
    if (!phase.isEmpty() && phase != QLatin1String("commission") && phase != QLatin1String("reload")) {
        std::fprintf(stderr, "unknown phase %s\n", qPrintable(phase));
        return 2;
    }
    options.phase = phase == QLatin1String("reload") ? CommissioningRun::Reload : CommissioningRun::Commission;
    options.workDir = firstOf(
        argument(argc, argv, "--work"),
        firstOf(
            qEnvironmentVariable("VEXA_REHEARSAL_WORK"),
            QDir(qEnvironmentVariable("VEXA_TESTNET_DIR", QDir::tempPath())).filePath(QStringLiteral("rehearsal"))));
    options.shotsDir =
        firstOf(argument(argc, argv, "--shots"),
                firstOf(qEnvironmentVariable("VEXA_REHEARSAL_SHOTS"), QDir(options.workDir).filePath("shots")));
    QDir().mkpath(options.workDir);
    QDir().mkpath(options.shotsDir);

    // The program's settings live in the work folder: no start-up question,
    // no discovery of its own, logs and file dialogs there.
    const QString config = QDir(options.workDir).filePath(QStringLiteral("config"));
    ScratchProgramSettings::apply(config, options.workDir, false, options.workDir);

    qInstallMessageHandler(keepOffTheTerminal);
    bool passed = false;
    bool ran = false;
    const int status = LumasetProgram::run(argc, argv, [&](Lumaset &window) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *splash = qobject_cast<SplashScreen *>(widget); splash && splash->isVisible()) {
                options.splashShown = true;
                splash->grab().save(QDir(options.shotsDir)
                                        .filePath(options.phase == CommissioningRun::Commission
                                                      ? QStringLiteral("01-splash.png")
                                                      : QStringLiteral("09-splash.png")));
            }
        }
        auto *run = new CommissioningRun(window, options, &window);
        QObject::connect(run, &CommissioningRun::finished, [&](bool ok) {
            ran = true;
            passed = ok;
        });
        run->start();
    });
    if (!ran)
        std::printf("the run did not finish (program status %d)\n", status);
    return ran && passed && status == 0 ? 0 : 1;
}
