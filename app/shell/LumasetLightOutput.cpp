// The light-output road of the main window: the Test and Effects pages pause
// device jobs while they drive lights and mark the driven ports in the tree;
// the Network menu's output switch, the keypad's pause, the active page for
// the output task and the light simulation window.
#include "Lumaset.h"

#include "DeviceManagementWidget.h"
#include "DeviceTaskLayer.h"
#include "DialogSeam.h"
#include "EffectsPage.h"
#include "LightSim.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "TestPage.h"

#include <QAction>
#include <QStackedWidget>

namespace {
// These two texts are also the state: the output counts as paused exactly while the menu action
// reads "Resume Light Output". The action's text must therefore be set from these constants alone,
// as a translated or reworded text would read as not paused.
const QString PAUSE_LIGHT_OUTPUT = QStringLiteral("Pause Light Output");
const QString RESUME_LIGHT_OUTPUT = QStringLiteral("Resume Light Output");
} // namespace

void Lumaset::connectLightOutput()
{
    connect(m_testPage, &TestPage::signalAddressablePortChanged, this, &Lumaset::handleSetAddressableState);
    connect(m_testPage, &TestPage::signalClearAddressableState, this, &Lumaset::clearAddressableState);
    // A direct connection runs in the thread that emits, before the emit returns. The page can
    // thus count on the pause having been passed on when it takes its next step, whichever thread
    // the receiver belongs to.
    connect(m_testPage, &TestPage::signalPauseDeviceControl, m_networkActivity,
            &NetworkActivity::signalPauseDeviceControl, Qt::DirectConnection);
    // The network activity object serves here only as the context that ends the connection when it
    // is destroyed. The resume itself goes straight to the device task layer.
    connect(
        m_testPage, &TestPage::signalResumeDeviceControl, m_networkActivity,
        [](const QList<QString> &addresses) { DeviceTaskLayer::instance()->resumeDeviceControl(addresses); },
        Qt::DirectConnection);

    connect(m_effectsPage, &EffectsPage::signalAddressablePortChanged, this, &Lumaset::handleSetAddressableState);
    connect(m_effectsPage, &EffectsPage::signalClearAddressableState, this, &Lumaset::clearAddressableState);
    connect(m_effectsPage, &EffectsPage::signalPauseDeviceControl, m_networkActivity,
            &NetworkActivity::signalPauseDeviceControl, Qt::DirectConnection);
    connect(
        m_effectsPage, &EffectsPage::signalResumeDeviceControl, m_networkActivity,
        [](const QList<QString> &addresses) { DeviceTaskLayer::instance()->resumeDeviceControl(addresses); },
        Qt::DirectConnection);
    connect(m_effectsPage, &EffectsPage::signalPauseLightControl, m_networkActivity,
            &NetworkActivity::signalPauseLightControl, Qt::DirectConnection);
    connect(m_effectsPage, &EffectsPage::signalResumeLightControl, m_networkActivity,
            &NetworkActivity::signalResumeLightControl, Qt::DirectConnection);

    connect(this, &Lumaset::signalActivePageIndex, m_networkActivity, &NetworkActivity::forwardActivePageIndex,
            Qt::DirectConnection);
    connect(m_actionToggleLightOutput, &QAction::triggered, this, &Lumaset::handleToggleLightOutput);
    // A keypad added to the map pauses the output, then says so.
    connect(m_mapBuilder, &MapBuilder::signalToggleLightOutput, this, &Lumaset::handleToggleLightOutput);
    connect(m_actionShowLightSimulation, &QAction::triggered, this, &Lumaset::handleShowLightSimulation);
    // The starting text matters, because it sets the state to "not paused" before the first toggle
    // reads it.
    m_actionToggleLightOutput->setText(PAUSE_LIGHT_OUTPUT);
}

// Ports are marked only while the current page index lies from ADDRESS_PAGE to EFFECTS_PAGE, both
// included. The test relies on the numeric order of the page indexes, so a page moved into or out
// of that range changes who may mark ports.
void Lumaset::handleSetAddressableState(quint64 cid, const QList<quint8> &port)
{
    const int page = m_pages->currentIndex();
    if (page < ADDRESS_PAGE || page > EFFECTS_PAGE)
        return;
    m_deviceTree->setAddressableStates(cid, port);
}

// Which ports were marked is not remembered here, so the flags are cleared for every supply in the
// model. Clearing is not tied to the current page, unlike marking.
void Lumaset::clearAddressableState()
{
    const QHash<quint64, DataSupply *> supplies = m_mapModel->getDataSupplys();
    for (auto it = supplies.cbegin(); it != supplies.cend(); ++it)
        m_deviceTree->clearAddressableFlags(it.key());
}

// Fills in everything about a supply except the port, which the caller sets on its own copy. The
// supply must not be null.
LightControlTask::OutputInterface Lumaset::outputTarget(const DataSupply *supply) const
{
    LightControlTask::OutputInterface target;
    const bool usb = supply->isUsbType();
    // A USB supply is addressed by its uid written in decimal, so uid 42 gives "42"; others are
    // addressed by their IP address.
    target.address = usb ? QString::number(supply->uid()) : supply->getIPAddress();
    target.serialNumber = supply->getSerialNumber();
    target.universe = qint32(supply->getUniverseNumber());
    target.interfaceType = usb ? LightControlTask::USB : LightControlTask::ETHERNET;
    // Version 2 and everything above it use the second protocol, and lower versions use the first.
    target.protocol = supply->getVersion() >= 2 ? LightControlTask::Vexa_v2 : LightControlTask::Vexa_v1;
    target.model = modelName(supply).compare(QLatin1String("Feedwell Pro gen3"), Qt::CaseInsensitive) == 0;
    return target;
}

// Merges the selected networks, supplies and fixtures into one list without duplicates. A port
// reached by several roads, such as a selected network and a fixture on one of its supplies, is
// listed once, at the place where it was first met.
QList<LightControlTask::OutputInterface> Lumaset::compileOutputInterfaceListForLightOutput() const
{
    QList<LightControlTask::OutputInterface> targets;
    // This second check compares whole targets, so two different supply objects that yield equal
    // targets still give one entry. The pair check further down cannot see that, since it goes by
    // pointer.
    QSet<LightControlTask::OutputInterface> seen;
    // One base target per supply and call: the model name lookup is not free.
    QHash<const DataSupply *, LightControlTask::OutputInterface> bases;
    // A supply and port give the same target every time: look that pair up
    // before building the target.
    QSet<QPair<const DataSupply *, quint8>> added;
    auto add = [&](const DataSupply *supply, quint8 port) {
        const QPair<const DataSupply *, quint8> key(supply, port);
        if (added.contains(key))
            return;
        added.insert(key);
        auto base = bases.find(supply);
        if (base == bases.end())
            base = bases.insert(supply, outputTarget(supply));
        // A copy is taken so that setting the port does not alter the stored base, which serves
        // the supply's other ports as well.
        LightControlTask::OutputInterface target = base.value();
        target.port = port;
        if (seen.contains(target))
            return;
        seen.insert(target);
        targets.append(target);
    };

    for (auto network = m_selectedNetworks.cbegin(); network != m_selectedNetworks.cend(); ++network) {
        const QSet<DataSupply *> supplies = m_mapModel->getDataSupplyOnNIC(network.key());
        for (const DataSupply *supply : supplies) {
            for (int j = 0; j < supply->getPortCount(); ++j)
                add(supply, supply->getPortNumber(j));
        }
    }
    for (const QPair<quint64, int> &entry : m_selectedSupplies) {
        const DataSupply *supply = m_mapModel->getDataSupply(entry.first);
        if (!supply)
            continue;
        // A port of -1 stands for the whole supply. With four ports, the entry (7, -1) adds ports
        // 1, 2, 3 and 4, while the entry (7, 2) adds only port 3, because the selection counts
        // ports from 0 and the output from 1.
        if (entry.second == -1) {
            for (int i = 1; i <= supply->getPortCount(); ++i)
                add(supply, quint8(i));
        } else {
            add(supply, quint8(entry.second + 1));
        }
    }
    for (quint64 uid : m_selectedFixtures) {
        const Light *light = m_mapModel->getLight(uid);
        // A fixture whose light or supply is no longer in the model adds nothing, and the others
        // still go through.
        const DataSupply *supply = light ? m_mapModel->getDataSupply(light->DataSupplyUID()) : nullptr;
        if (supply)
            add(supply, quint8(light->portNumber() + 1));
    }
    return targets;
}

// The state is read from the action's text and not from the bool argument. The slot serves both
// the menu action and the map builder, and sender() tells them apart; a direct call has no sender
// and so counts as the menu.
void Lumaset::handleToggleLightOutput(bool)
{
    const bool paused = m_actionToggleLightOutput->text() == RESUME_LIGHT_OUTPUT;
    // A keypad added to the map only ever pauses the output, and says so
    // once: a further keypad finds it paused.
    const bool keypad = qobject_cast<MapBuilder *>(sender()) != nullptr;
    if (paused && keypad)
        return;
    if (paused) {
        DeviceTaskLayer::instance()->toggleLightOutput(true);
        m_actionToggleLightOutput->setText(PAUSE_LIGHT_OUTPUT);
    } else {
        DeviceTaskLayer::instance()->toggleLightOutput(false);
        // The text changes before the alert, so another keypad signal handled while the message is
        // up already finds the output paused and returns early.
        m_actionToggleLightOutput->setText(RESUME_LIGHT_OUTPUT);
        if (keypad)
            handleStopLightOutputAlert(false);
    }
    showLightOutputPaused();
}

// The pages that show output say whether it reaches the lights.
void Lumaset::showLightOutputPaused()
{
    const bool paused = m_actionToggleLightOutput->text() == RESUME_LIGHT_OUTPUT;
    m_testPage->setLightOutputPaused(paused);
    m_effectsPage->setLightOutputPaused(paused);
    // The simulation window is optional, and a null pointer means that none is open.
    if (m_lightSim)
        m_lightSim->setLightOutputPaused(paused);
}

void Lumaset::handleStopLightOutputAlert(bool)
{
    DialogSeam::message({QMessageBox::Warning, this, tr("Light Output Paused"),
                         tr("To prevent output conflicts with the Keystra uTone Keypad, light output to other devices "
                            "on the network has been paused. It can be re-enabled from the Network menu."),
                         QMessageBox::Ok, QMessageBox::Ok});
}

void Lumaset::handleShowLightSimulation()
{
    // A second request replaces the window instead of raising it. deleteLater leaves the old one
    // alive until control is back in the event loop, so slots still running on it can finish.
    if (m_lightSim) {
        m_lightSim->deleteLater();
        m_lightSim = nullptr;
    }
    m_lightSim = new LightSim(m_mapModel, this, tr("Light Simulation"), false);
    // Changing the flags hides a widget that is already visible, so this has to come before
    // show().
    m_lightSim->setWindowFlags((m_lightSim->windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::Dialog
                               | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    connect(m_effectsPage, &EffectsPage::signalPropertiesCompiled, m_lightSim, &LightSim::updateLights);
    connect(this, &Lumaset::selectedDevicesChanged, m_lightSim, &LightSim::handleSelectedDevicesChanged);
    connect(m_lightSim, &QDialog::finished, this, &Lumaset::handleCloseLightSimulation);
    // The new window has missed all earlier selection signals, so the present selection is sent
    // once more. This must follow the connections above, and it also reaches the pages and the
    // information panel, which get the same selection again.
    emit selectedDevicesChanged(m_selectedFixtures, m_selectedSupplies, m_selectedNetworks.keys());
    showLightOutputPaused();
    m_lightSim->show();
}

LightSim *Lumaset::lightSimulation() const
{
    return m_lightSim;
}

// From here on lightSimulation() returns null and showLightOutputPaused passes the window by.
void Lumaset::handleCloseLightSimulation()
{
    m_lightSim = nullptr;
}
