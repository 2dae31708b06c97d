// Runs the desktop program as its entry point does, inside the test network:
// once the window and its interface list are up it discovers the simulator's
// supplies, shows the Effects page (or not, see drive()), closes the window as
// its close button does (answering "Light are 'On'" with Yes) and reports on
// standard output:
//   threads-running <n> <names...>   before the close
//   asked <title>                    each message box shown
//   closed <monotonic ms>            the moment of the close
//   run-returned <status>
//   threads-left <n> <names...>      after the program's run has returned
// A line "failed <why>" and a non-zero status when a step does not happen.
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DialogSeam.h"
#include "EffectsPage.h"
#include "Lumaset.h"
#include "LumasetProgram.h"
#include "MapModel.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSplashScreen>
#include <QStackedWidget>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr int kStepTimeoutMs = 120000;

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The process's threads other than the calling one, by their names.
QStringList otherThreads()
{
    QStringList names;
    const QString self = QString::number(gettid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self)
            continue;
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QStringLiteral("?");
        names << name;
    }
    return names;
}

QString threadLine(const char *tag, const QStringList &names)
{
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(tag)).arg(names.size()).arg(names.join(QLatin1Char(' ')));
}

bool failed(const QString &why)
{
    say(QStringLiteral("failed ") + why);
    QCoreApplication::exit(3);
    return false;
}

bool showPage(Lumaset &window, const char *action, int index)
{
    window.findChild<QAction *>(QString::fromLatin1(action))->trigger();
    return window.findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex() == index;
}

bool splashClosed()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QSplashScreen *>(top) && top->isVisible())
            return false;
    }
    return true;
}

// The steps after the event loop has started; false after a failed one.
// SHUTDOWN_WHEN=reading closes while the discovery still reads the supplies
// (on the Settings page, no question), else the close comes after the
// discovery has ended, on the Effects page.
bool drive(Lumaset &window)
{
    const QString localIp = qEnvironmentVariable("VEXA_TESTNET_LOCAL_IP");
    const bool whileReading = qEnvironmentVariable("SHUTDOWN_WHEN") == QLatin1String("reading");
    DeviceModel *model = window.deviceTree()->getModel();
    QModelIndex network;
    const bool listed = QTest::qWaitFor(
        [&] {
            const QModelIndexList rows =
                model->match(model->index(0, 0), DeviceItem::IPAddressRole, localIp, 1, Qt::MatchExactly);
            if (!rows.isEmpty())
                network = rows.first();
            return window.isVisible() && network.isValid();
        },
        kStepTimeoutMs);
    if (!listed)
        return failed(QStringLiteral("interface list without ") + localIp);
    // The splash screen closes itself; the window is then the last one open.
    if (!QTest::qWaitFor(splashClosed, kStepTimeoutMs))
        return failed(QStringLiteral("splash screen still open"));

    // The keypad effects page (and its HTTP thread) is built when a keypad is
    // first chosen: built here as that choice does, so its thread runs too.
    if (auto *effects = window.findChild<EffectsPage *>())
        effects->keypadEffectsPage();

    QTreeView *view = window.deviceTree()->getDeviceTree();
    view->selectionModel()->clearSelection();
    view->selectionModel()->setCurrentIndex(window.deviceTree()->getProxyModel()->mapFromSource(network),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window.handleScanNetworkForAllDevices(false);

    QWidget *settingsPage = window.findChild<QWidget *>(QStringLiteral("settingsPage"));
    const int wanted = qEnvironmentVariableIntValue("SHUTDOWN_SUPPLIES");
    if (whileReading) {
        const bool found = QTest::qWaitFor(
            [&] { return !window.mapModel()->getDataSupplys().isEmpty() && !settingsPage->isEnabled(); },
            kStepTimeoutMs);
        if (!found)
            return failed(QStringLiteral("no supply found while the discovery ran"));
    } else {
        // Discovered and read: the supplies in the map and the pages unlocked.
        const bool discovered = QTest::qWaitFor(
            [&] { return window.mapModel()->getDataSupplys().size() >= wanted && settingsPage->isEnabled(); },
            kStepTimeoutMs);
        if (!discovered)
            return failed(QStringLiteral("discovery found %1 of %2 supplies")
                              .arg(window.mapModel()->getDataSupplys().size())
                              .arg(wanted));
        if (!showPage(window, "actionEffects", 3))
            return failed(QStringLiteral("Effects page not shown"));
    }

    // The store's broadcast mode is taken away: only the save at quit writes it again.
    {
        QSettings settings;
        settings.remove(QStringLiteral("network/limited_broadcast_mode"));
        settings.sync();
    }
    say(threadLine("threads-running", otherThreads()));
    say(QStringLiteral("closed %1").arg(monotonicMs()));
    window.close();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    DialogSeam::setMessageAnswerer([](const DialogSeam::MessageBox &box) {
        say(QStringLiteral("asked ") + box.title);
        return box.title == QLatin1String("Light are 'On'") ? QMessageBox::Yes : box.defaultButton;
    });
    DialogSeam::setDialogAnswerer([](QDialog *) { return int(QDialog::Rejected); });

    const int status = LumasetProgram::run(
        argc, argv, [](Lumaset &window) { QTimer::singleShot(0, &window, [&window] { drive(window); }); });
    say(QStringLiteral("run-returned %1").arg(status));
    DialogSeam::clearAnswerers();

    // A thread that has finished may still be leaving the system's table.
    QStringList left = otherThreads();
    for (QDeadlineTimer deadline(500); !left.isEmpty() && !deadline.hasExpired(); left = otherThreads())
        QTest::qSleep(10);
    say(threadLine("threads-left", left));
    return status;
}
