#pragma once
// Shared start of the firmware tests that run inside the test network: the
// test interface selected, the read interface up, the simulator's control
// socket connected and the test images written to a folder.
#include "access/VexaReadInterface.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace FirmwareTestNetwork {

// Empty when ready, else what failed.
inline QString prepare(testnet::SimulatorClient &sim, const QString &imageFolder)
{
    TimeScale::setFactor(0.2);
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    if (manager->getSelectedNicIp() != testnet::localIp())
        return QStringLiteral("test interface not selected");
    VexaReadInterface::getInstance();
    if (!sim.connectToSim())
        return sim.lastError();
    const QString script =
        qEnvironmentVariable("VEXA_SOURCE_DIR") + QStringLiteral("/tests/app/settings/make_firmware_images.py");
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {script, imageFolder}) != 0)
        return QStringLiteral("test images not written");
    return QString();
}

} // namespace FirmwareTestNetwork
