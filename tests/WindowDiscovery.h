#pragma once

#include "Lumaset.h"
#include "MapBuilder.h"
#include "NetworkActivity.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QSignalSpy>
#include <QStringList>

// Selects the test network in a main window and runs one discover-and-read
// of it to its end: false when the network was not selected or the job did
// not end in time.
inline bool discoverTestNetwork(Lumaset &window, const QStringList &categories, int timeoutMs)
{
    NetworkManager *manager = NetworkManager::getInstance();
    manager->selectNic(testnet::localIp());
    if (manager->getSelectedNicIp() != testnet::localIp())
        return false;
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    window.mapBuilder()->discoverAndRead(categories, 1);
    return ended.wait(timeoutMs) || !ended.isEmpty();
}
