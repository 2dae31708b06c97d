/*
 * Shuts down the program's background work in a Qt post routine that install() registers.
 */
#include "ProgramEnd.h"

#include "ControlPanelSM.h"
#include "NetworkActivity.h"
#include "ZQNetworkAccessManager.h"
#include "network/NetworkManager.h"

#include <QCoreApplication>
#include <QDebug>

void ProgramEnd::install()
{
    // The initialiser of a static local runs once, so repeated calls add no second routine.
    static const bool installed = [] {
        qAddPostRoutine(&ProgramEnd::endThreads);
        return true;
    }();
    Q_UNUSED(installed)
}

void ProgramEnd::endThreads()
{
    // Jobs end first because they may still send through the network manager; if one outlasts the
    // wait, the manager is not deleted.
    const bool tasksEnded = NetworkActivity::getInstance()->endTasks(TaskEndWaitMs);
    ControlPanelSM::requestDelete();
    ZQNetworkAccessManager::requestDelete();
    if (!tasksEnded) {
        qWarning() << "A device job did not end in time; the socket threads end with the process.";
        return;
    }
    NetworkManager::requestDelete(NetworkManager::getInstance());
}
