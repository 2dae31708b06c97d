// The discovery and read road of the main window: the tree's scan commands,
// the Alt+D/E/L shortcuts, the Settings page's discover buttons, the Network
// menu, and the end of device jobs, which gives the pages back.
#include "Lumaset.h"

#include "AddressPage.h"
#include "BroadcastMode.h"
#include "DeviceInformation.h"
#include "DeviceManagementWidget.h"
#include "DeviceTaskLayer.h"
#include "DialogSeam.h"
#include "EffectsPage.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NetworkInterfaceTree.h"
#include "SettingsPage.h"
#include "TestPage.h"

#include <QAction>
#include <QDebug>
#include <QShortcut>
#include <QStackedWidget>

#include <algorithm>
#include <utility>

namespace {
// Takes the place of an IP address when a USB supply is put into the read list in
// handleReadDevicesActionTriggered.
const QString USB_DEVICE_ADDRESS = QStringLiteral("USB_Device");
} // namespace

// Connects every way of starting a scan to a few shared handlers, so a shortcut, a tree command
// and a page button for the same scan behave alike. It reads actions from the device tree and
// connects the information panel, so setupPageActionsAndDock, which creates both, has to run
// earlier.
void Lumaset::connectDiscovery()
{
    auto *altD = new QShortcut(QKeySequence(QStringLiteral("Alt+D")), this);
    auto *altE = new QShortcut(QKeySequence(QStringLiteral("Alt+E")), this);
    auto *altL = new QShortcut(QKeySequence(QStringLiteral("Alt+L")), this);
    // With the window context a shortcut works wherever the focus is inside this window, not only
    // in one widget.
    for (QShortcut *shortcut : {altD, altE, altL})
        shortcut->setContext(Qt::WindowShortcut);
    connect(altD, &QShortcut::activated, this, &Lumaset::altDslot);
    connect(altE, &QShortcut::activated, this, &Lumaset::altEslot);
    connect(altL, &QShortcut::activated, this, &Lumaset::altLslot);

    connect(this, &Lumaset::signalDiscoveryOnSelectedActive, m_effectsPage, &EffectsPage::handleDiscoveryOnSelectedEnd);
    connect(m_settingsPage, &SettingsPage::signalDiscoverHXU, this, &Lumaset::handleScanEthernetDevicesActionTriggered);
    connect(m_settingsPage, &SettingsPage::signalDiscoverAndReadAll, this, &Lumaset::handleScanNetworkForAllDevices);
    connect(m_deviceTree->getScanSelectedDevices(), &QAction::triggered, this,
            &Lumaset::handleReadDevicesActionTriggered);
    connect(m_deviceTree->getScanChildDevices(), &QAction::triggered, this, &Lumaset::handleScanLightsActionTriggered);
    connect(m_deviceTree->getScanNetworkDevices(), &QAction::triggered, this,
            &Lumaset::handleScanEthernetDevicesActionTriggered);
    connect(m_deviceTree->getScanAllDevices(), &QAction::triggered, this, &Lumaset::handleScanNetworkForAllDevices);
    connect(m_deviceInformation, &DeviceInformation::signalDiscoverFixturesAction, this,
            &Lumaset::handleScanLightsActionTriggered);

    connect(m_actionScanInterfaces, &QAction::triggered, this, &Lumaset::ScanNIC);
    connect(m_actionLimitedBroadcast, &QAction::triggered, this, &Lumaset::handleLimitedModeChanged);
    connect(m_actionDirectedBroadcast, &QAction::triggered, this, &Lumaset::handleDirectedModeChanged);

    // Every device job reports its state in the tree; reads go into the map,
    // and the end of a job gives the pages back.
    connect(m_networkActivity, &NetworkActivity::signalTaskStatus, this, &Lumaset::signalTaskStatus);
    // The window's own signalTaskStatus is a relay: network activity feeds it and the tree listens
    // to it, so other parts can listen to the window without knowing the network activity.
    connect(this, &Lumaset::signalTaskStatus, m_deviceTree, &DeviceManagementWidget::handleTaskStatus);
    connect(m_networkActivity, &NetworkActivity::signalDeviceReadEnd, m_mapBuilder, &MapBuilder::handleDeviceReadEnd);
    connect(m_networkActivity, &NetworkActivity::signalDeviceControlTaskEnded, this,
            &Lumaset::handleDeviceControlTaskEnded);
    // The planned values and the collected lines describe devices of the map that was just
    // cleared. If they were kept, the end of a later job would compare them with a different map.
    connect(m_mapModel, &MapModel::clearedMap, this, [this] {
        m_plannedValues.clear();
        m_replacedLines.clear();
    });
}

void Lumaset::altDslot()
{
    handleReadDevicesActionTriggered(false);
}

void Lumaset::altEslot()
{
    handleScanEthernetDevicesActionTriggered(false);
}

void Lumaset::altLslot()
{
    handleScanLightsActionTriggered(false);
}

// Scans the computer's network interfaces into the device tree and shows those lines about missing
// sockets on the Settings page's banner.
void Lumaset::ScanNIC()
{
    if (!m_mapBuilder) {
        handleScanFailed();
        return;
    }
    // The banner of an earlier scan is removed first, so that after a scan with nothing missing no
    // old message remains.
    m_settingsPage->hideNotificationBanner();
    // The interface tree is created on the first scan and reused by later ones.
    if (!m_interfaces)
        m_interfaces = new NetworkInterfaceTree(m_deviceTree);
    m_interfaces->scan();
    const QStringList missing = m_interfaces->missingSocketLines();
    if (!missing.isEmpty()) {
        // Each line is logged on its own, while the banner shows them all as one text with line
        // breaks.
        for (const QString &line : missing)
            qWarning().noquote() << line;
        m_settingsPage->setNotificationBanner(missing.join(QLatin1Char('\n')), QString());
    }
}

void Lumaset::handleLimitedModeChanged(bool checked)
{
    m_broadcastMode->handleLimitedModeChanged(checked);
}

void Lumaset::handleDirectedModeChanged(bool checked)
{
    m_broadcastMode->handleDirectedModeChanged(checked);
}

void Lumaset::handleScanFailed()
{
    DialogSeam::message(
        {QMessageBox::Warning, this, tr("Scan Failed"), tr("Scan Failed"), QMessageBox::Ok, QMessageBox::Ok});
}

void Lumaset::setPageWidgetsEnabled(bool enabled)
{
    // The casts give the list elements one common type; without them the pointers to four
    // different classes would not form an initializer list.
    for (QWidget *page : {static_cast<QWidget *>(m_settingsPage), static_cast<QWidget *>(m_addressPage),
                          static_cast<QWidget *>(m_testPage), static_cast<QWidget *>(m_effectsPage)})
        page->setEnabled(enabled);
}

void Lumaset::disablePageWidgets()
{
    setPageWidgetsEnabled(false);
}

void Lumaset::enablePageWidgets()
{
    setPageWidgetsEnabled(true);
}

// Tells whether a discovery is still running for any selected supply, or for the supply of any
// selected fixture. It stops at the first hit. handleDeviceControlTaskEnded uses the answer to
// decide whether the pages stay disabled.
bool Lumaset::isDiscoverActiveOnSelectedDevices() const
{
    // The answer depends on the address only: each address is asked once.
    QSet<QString> asked;
    auto discovering = [&asked](const DataSupply *supply) {
        if (!supply)
            return false;
        const QString address = supply->getIPAddress();
        // False for an address already asked is correct, because a true answer would have ended
        // the whole method at once.
        if (asked.contains(address))
            return false;
        asked.insert(address);
        return DeviceTaskLayer::instance()->isTaskInDiscoverState(address);
    };
    for (const QPair<quint64, int> &entry : m_selectedSupplies) {
        if (discovering(m_mapModel->getDataSupply(entry.first)))
            return true;
    }
    quint64 lastSupply = 0;
    // Without this flag, a first light whose supply uid is 0 would match the starting value of
    // lastSupply and be skipped.
    bool first = true;
    for (quint64 uid : m_selectedFixtures) {
        const Light *light = m_mapModel->getLight(uid);
        // Lights of one supply that follow each other need a single map lookup: supply uids 5, 5,
        // 5, 7 lead to two. In 5, 7, 5 the supply is looked up again, but the set of asked
        // addresses stops the second question.
        if (!light || (!first && light->DataSupplyUID() == lastSupply))
            continue;
        first = false;
        lastSupply = light->DataSupplyUID();
        if (discovering(m_mapModel->getDataSupply(lastSupply)))
            return true;
    }
    return false;
}

// A selected network takes precedence over selected supplies: with a network the supplies on it
// are discovered, with supplies alone their fixtures are. With neither, the failure box appears
// and the pages stay enabled.
void Lumaset::handleScanEthernetDevicesActionTriggered(bool)
{
    if (!m_mapBuilder) {
        handleScanFailed();
        return;
    }
    if (!m_selectedNetworks.isEmpty()) {
        // The first entry of the selection decides which kind of discovery runs, while the keys of
        // all selected networks are passed on in the Ethernet case.
        const QString name = m_selectedNetworks.cbegin().value().first;
        // Offline devices cannot be scanned. The return comes before the pages are disabled, since
        // no job would start whose end enables them again.
        if (name == NetworkInterfaceTree::OFFLINE_MAPPING)
            return;
        // The planned values are taken before the discovery is requested, because the devices'
        // replies overwrite them in the map and reportReplacedPlan needs the earlier state for its
        // comparison.
        m_plannedValues.take(*m_mapModel);
        if (name == NetworkInterfaceTree::USB_DEVICES)
            m_mapBuilder->discoverAndReadHXU({}, {}, HW_USB, 0);
        else
            m_mapBuilder->discoverAndReadHXU(m_selectedNetworks.keys(), m_categories, HW_ETHERNET, 1);
    } else if (!m_selectedSupplies.isEmpty()) {
        QList<QString> addresses;
        for (const QPair<quint64, int> &entry : m_selectedSupplies) {
            if (const DataSupply *supply = m_mapModel->getDataSupply(entry.first))
                addresses.append(supply->getIPAddress());
        }
        m_plannedValues.take(*m_mapModel);
        m_mapBuilder->discoverAndReadFixtures(addresses, m_categories, 1);
    } else {
        handleScanFailed();
        return;
    }
    // Reached only after a discovery was requested. handleDeviceControlTaskEnded enables the pages
    // again and sends the matching signal with false.
    disablePageWidgets();
    emit signalDiscoveryOnSelectedActive(true);
}

void Lumaset::handleScanLightsActionTriggered(bool)
{
    if (!m_mapBuilder) {
        handleScanFailed();
        return;
    }
    QList<QString> addresses;
    // A selected supply that is no longer in the map is left out. If no address remains, the scan
    // is reported as failed before anything is disabled.
    for (const QPair<quint64, int> &entry : m_selectedSupplies) {
        if (const DataSupply *supply = m_mapModel->getDataSupply(entry.first))
            addresses.append(supply->getIPAddress());
    }
    if (addresses.isEmpty()) {
        handleScanFailed();
        return;
    }
    disablePageWidgets();
    emit signalDiscoveryOnSelectedActive(true);
    m_plannedValues.take(*m_mapModel);
    m_mapBuilder->discoverAndReadFixtures(addresses, m_categories, 1);
}

// Reads the selected supplies and fixtures without discovering new ones. Unlike the scans, it
// leaves the pages enabled while the job runs.
void Lumaset::handleReadDevicesActionTriggered(bool)
{
    if (!m_mapBuilder) {
        handleScanFailed();
        return;
    }
    // The read option depends on the page in view: 1 on the Settings page and 0 on the others.
    const int option = m_pages->currentIndex() == SETTINGS_PAGE ? 1 : 0;
    QList<std::pair<QString, QString>> network;
    QList<std::pair<QString, QString>> usb;
    for (const QPair<quint64, int> &entry : m_selectedSupplies) {
        const DataSupply *supply = m_mapModel->getDataSupply(entry.first);
        if (!supply)
            continue;
        network.append(
            {supply->isUsbType() ? USB_DEVICE_ADDRESS : supply->getIPAddress(), supply->getSerialNumberString()});
    }
    for (quint64 uid : m_selectedFixtures) {
        const Light *light = m_mapModel->getLight(uid);
        // A missing light also gives a null supply, so the one check below covers both cases and
        // light is valid after it.
        const DataSupply *supply = light ? m_mapModel->getDataSupply(light->DataSupplyUID()) : nullptr;
        if (!supply)
            continue;
        // A USB fixture has no IP address to be reached by, so its entry carries the uid of its
        // supply as decimal text: uid 42 becomes "42". A network fixture carries its supply's IP
        // address.
        if (supply->isUsbType())
            usb.append({QString::number(supply->uid()), light->getSerialNumberString()});
        else
            network.append({supply->getIPAddress(), light->getSerialNumberString()});
    }
    // The plan is taken only when there is something to read; an empty selection ends in the
    // failure box and leaves the earlier plan as it was.
    if (!network.isEmpty() || !usb.isEmpty())
        m_plannedValues.take(*m_mapModel);
    if (!network.isEmpty())
        m_mapBuilder->readDevices(network, m_categories, option);
    else if (!usb.isEmpty())
        m_mapBuilder->readUSBFixtures(usb, m_categories, 0);
    else
        handleScanFailed();
}

// Differs from the Ethernet scan in that selected supplies are not enough: a network must be
// selected, and discoverAndRead is given no list of networks.
void Lumaset::handleScanNetworkForAllDevices(bool)
{
    if (!m_mapBuilder) {
        handleScanFailed();
        return;
    }
    // Without a selected network there is no interface to discover on.
    if (m_selectedNetworks.isEmpty()) {
        handleScanFailed();
        return;
    }
    const QString name = m_selectedNetworks.cbegin().value().first;
    if (name == NetworkInterfaceTree::OFFLINE_MAPPING)
        return;
    m_plannedValues.take(*m_mapModel);
    if (name == NetworkInterfaceTree::USB_DEVICES)
        m_mapBuilder->discoverAndReadHXU({}, {}, HW_USB, 0);
    else
        m_mapBuilder->discoverAndRead(m_categories, 1);
    disablePageWidgets();
    emit signalDiscoveryOnSelectedActive(true);
}

// Qt connects this slot by its name, which must match the object name "scanSelectedButton" given
// in setupPages. With a network selected the button discovers its devices, otherwise it reads the
// selected ones.
void Lumaset::on_scanSelectedButton_clicked(bool)
{
    if (!m_selectedNetworks.isEmpty())
        handleScanEthernetDevicesActionTriggered(false);
    else
        handleReadDevicesActionTriggered(false);
}

// Runs at the end of each device job, not just the last. If the selection is still being
// discovered, the pages are disabled again and the panel refresh waits for a later job end.
void Lumaset::handleDeviceControlTaskEnded()
{
    reportReplacedPlan();
    if (isDiscoverActiveOnSelectedDevices()) {
        disablePageWidgets();
        emit signalDiscoveryOnSelectedActive(true);
        return;
    }
    enablePageWidgets();
    setDeviceInformation(m_selectedFixtures, m_selectedSupplies, m_selectedNetworks.keys());
    emit signalDiscoveryOnSelectedActive(false);
}

// The values of a plan (a map file's or the user's) that the devices'
// replies replaced, listed as the map load lists the file's other values,
// in one box once the jobs have ended.
void Lumaset::reportReplacedPlan()
{
    // Lines are gathered at each job's end and kept in the member, so several jobs lead to one box
    // instead of one each.
    if (!m_plannedValues.isEmpty())
        m_replacedLines += m_plannedValues.replaced(*m_mapModel);
    if (m_networkActivity->hasDeviceControlTasks())
        return;
    m_plannedValues.clear();
    // The lines are moved out before the box is shown, which leaves the member empty for the jobs
    // that follow.
    QStringList lines = std::exchange(m_replacedLines, {});
    if (lines.isEmpty())
        return;
    // Sorting gives the list a steady order that does not depend on which job ended first.
    std::sort(lines.begin(), lines.end());
    DialogSeam::message({QMessageBox::Information, this, tr("Map Updated"),
                         tr("The devices' replies replaced planned values of %1 of the map's devices "
                            "(see the details).")
                             .arg(lines.size()),
                         QMessageBox::Ok, QMessageBox::NoButton, lines.join(QLatin1Char('\n'))});
}
