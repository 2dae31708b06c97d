#pragma once

#include "DialogAnswers.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "NetworkActivity.h"
#include "ScratchProgramSettings.h"
#include "app/keypad/KeypadDouble.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QtDebug>

#include <memory>

// The base of a test of the real main window over the test network: the
// program's settings in a scratch folder, the simulator's control link, the
// window's dialogs answered on the seams given, and the window.
class WindowTestCase : public QObject
{
protected:
    explicit WindowTestCase(int seams = DialogAnswers::AllSeams)
        : m_dialogs(seams)
    {
    }

    // Writes the scratch settings, links the simulator, starts the keypad
    // double when one is given, sets the clock at a first discovery's pace and
    // opens the window; with categories, also selects the test network in it
    // and runs one discover-and-read of it to its end. False, with a warning
    // naming the step, when a step failed.
    bool openWindow(const QStringList &categories = {}, int timeoutMs = 0, KeypadDouble *keypad = nullptr)
    {
        if (!m_config.isValid()) {
            qWarning("no scratch folder for the settings");
            return false;
        }
        ScratchProgramSettings::apply(m_config.path(), m_config.path());
        TimeScale::setFactor(0.05);
        if (!m_sim.connectToSim()) {
            qWarning("no link to the simulator");
            return false;
        }
        if (keypad && !keypad->start()) {
            qWarning("the keypad double did not start");
            return false;
        }
        m_window = std::make_unique<Lumaset>();
        if (categories.isEmpty())
            return true;
        NetworkManager *manager = NetworkManager::getInstance();
        manager->selectNic(testnet::localIp());
        if (manager->getSelectedNicIp() != testnet::localIp()) {
            qWarning("the test network could not be selected");
            return false;
        }
        QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
        m_window->mapBuilder()->discoverAndRead(categories, 1);
        if (!ended.wait(timeoutMs) && ended.isEmpty()) {
            qWarning("the first discovery did not end in time");
            return false;
        }
        return true;
    }

    QTemporaryDir m_config;
    testnet::SimulatorClient m_sim;
    DialogAnswers m_dialogs;
    std::unique_ptr<Lumaset> m_window;
};
