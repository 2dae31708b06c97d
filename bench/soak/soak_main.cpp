// Light-output soak of the desktop program: the real start-up with a driver
// hook (SoakRun). Runs inside the test network under a virtual X server;
// bench/run-bench-soak.sh starts it.
//
//   LumasetSoak [--seconds N] [--warmup N] [--supplies N] [--report FILE]
#include "DialogSeam.h"
#include "LumasetProgram.h"
#include "ScratchProgramSettings.h"
#include "SoakRun.h"

#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Takes the driver's own arguments out of argv; the rest goes to Qt.
SoakRun::Options takeOptions(int &argc, char **argv)
{
    SoakRun::Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (hasValue && std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = QByteArray(argv[++i]).toInt();
        else if (hasValue && std::strcmp(argv[i], "--warmup") == 0)
            options.warmupSeconds = QByteArray(argv[++i]).toInt();
        else if (hasValue && std::strcmp(argv[i], "--supplies") == 0)
            options.supplies = QByteArray(argv[++i]).toInt();
        else if (hasValue && std::strcmp(argv[i], "--report") == 0)
            options.reportPath = QString::fromLocal8Bit(argv[++i]);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return options;
}
} // namespace

int main(int argc, char *argv[])
{
    const SoakRun::Options options = takeOptions(argc, argv);
    if (qgetenv("VEXA_TESTNET") != "1") {
        std::fprintf(stderr, "LumasetSoak runs only inside the test network (bench/run-bench-soak.sh)\n");
        return 125;
    }

    // Settings and log of this run in a scratch folder: no start-up question,
    // no start-up discovery, the log file beside the settings.
    QTemporaryDir scratch;
    scratch.setAutoRemove(qgetenv("SOAK_KEEP") != "1");
    ScratchProgramSettings::apply(scratch.path(), scratch.path());
    // A question the run did not expect is answered by its default button and
    // reported, so it cannot stop the run.
    DialogSeam::setMessageAnswerer([](const DialogSeam::MessageBox &box) {
        std::printf("soak: message box \"%s\": %s\n", qPrintable(box.title), qPrintable(box.text.simplified()));
        std::fflush(stdout);
        return box.defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : box.defaultButton;
    });
    DialogSeam::setDialogAnswerer([](QDialog *dialog) {
        std::printf("soak: dialog \"%s\" rejected\n", qPrintable(dialog->windowTitle()));
        std::fflush(stdout);
        return int(QDialog::Rejected);
    });
    SoakRun::installMessageTap();

    SoakRun run(options);
    const int status = LumasetProgram::run(argc, argv, [&run](Lumaset &window) { run.start(window); });
    DialogSeam::clearAnswerers();
    return status != 0 ? status : run.exitCode();
}
