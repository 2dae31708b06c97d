// The map road of the main window: devices added to the map by hand through
// the Settings page and the bottom bar, and map changes shown in the pages and
// the device tree.
#include "Lumaset.h"

#include "AddressPage.h"
#include "DeviceInformation.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "EffectsPage.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkInterfaceTree.h"
#include "SettingsPage.h"

#include <QPushButton>

void Lumaset::connectMapChanges()
{
    connect(m_mapBuilder, &MapBuilder::signalMapModelChange, m_settingsPage, &SettingsPage::refreshCurrentPage);
    connect(m_mapBuilder, &MapBuilder::signalMapModelChange, m_effectsPage,
            [this] { m_effectsPage->refreshCurrentPage(); });
    connect(m_mapBuilder, &MapBuilder::signalMapModelChange, m_addressPage, &AddressPage::refreshCurrentPage);
    connect(m_mapBuilder, &MapBuilder::signalDeviceStateChanged, m_deviceTree,
            &DeviceManagementWidget::handleDeviceStateChanged);
    connect(m_mapBuilder, &MapBuilder::signalWaitTimer, m_settingsPage, &SettingsPage::handleWaitTimer);
    // Qt calls slots in the order they were connected. The name is set here first, and the check
    // for an empty offline group, connected to the same signal further down, can then take it away
    // again. Swapped, an empty group would keep its name.
    connect(m_settingsPage, &SettingsPage::signalUpdateMapName, m_deviceTree,
            &DeviceManagementWidget::setNetworkMapName);
    // "Offline mapping" names its file only while it holds some of its
    // entries: a load whose entries all stand elsewhere, or a discovery
    // that moves the last away, leaves it unnamed.
    auto forgetEmptyOfflineMap = [this] {
        if (m_mapModel->getDataSupplyOnNICByNetworkName(NetworkInterfaceTree::OFFLINE_MAPPING).isEmpty())
            m_deviceTree->setNetworkMapName(NetworkInterfaceTree::OFFLINE_MAPPING, QString());
    };
    connect(m_settingsPage, &SettingsPage::signalUpdateMapName, this, forgetEmptyOfflineMap);
    // Queued, so that the check runs when the event loop gets control back and not in the middle
    // of the model's change. A supply that is taken out and put in again within one step is then
    // judged by where it ends up.
    connect(m_mapModel, &MapModel::newDataSupply, this, forgetEmptyOfflineMap, Qt::QueuedConnection);
    connect(m_mapModel, &MapModel::deletedDataSupply, this, forgetEmptyOfflineMap, Qt::QueuedConnection);
    // The tree's model is fetched once, at this point, so the connection stays with that object.
    connect(m_settingsPage, &SettingsPage::signalClearModel, m_deviceTree->getModel(), &DeviceModel::handleClearModel);
    connect(m_settingsPage, &SettingsPage::signalUpdateDeviceState, m_deviceTree,
            &DeviceManagementWidget::handleDeviceStateChanged);
}

void Lumaset::connectAddingDevices()
{
    connect(m_settingsPage, &SettingsPage::signalShowAddDevicesWindow, this, &Lumaset::handleShowAddDeviceWindow);
    connect(m_cancelButton, &QPushButton::pressed, this, &Lumaset::handleCancelButtonPressed);
    connect(
        m_addButton, &QPushButton::pressed, m_addButton,
        [this] {
            // The page is told to add before the shared clean-up tells it to leave the adding
            // state. The cancel handler is that clean-up for both buttons, so whatever is added to
            // it also runs after a successful add.
            emit m_settingsPage->signalAddButtonClicked();
            handleCancelButtonPressed();
        },
        Qt::DirectConnection);
    connect(m_settingsPage, &SettingsPage::signalEnableAddButton, m_addButton, &QPushButton::setEnabled);
    connect(m_deviceInformation, &DeviceInformation::signalAddFixturesClicked, m_settingsPage,
            &SettingsPage::handleAddFixturesClicked);
}

// Borrows the information panel as a heading and swaps the bottom bar's buttons to Cancel and Add.
// handleCancelButtonPressed undoes both.
void Lumaset::handleShowAddDeviceWindow()
{
    m_scanSelectedButton->hide();
    m_deviceInformation->setVisibleDiscoverMenuButton(false);
    m_deviceInformation->setVisibleAddFixturesButton(false);
    // With no network selected the heading speaks of fixtures, otherwise of Ethernet devices.
    m_deviceInformation->setDeviceInformation(m_selectedNetworks.isEmpty() ? tr("Add fixture devices")
                                                                           : tr("Add Ethernet devices"));
    m_deviceInformation->show();
    m_cancelButton->show();
    m_addButton->show();
}

// Ends adding devices and gives the panel back to the selection. The heading had overwritten the
// panel's text, so it is built again from the selected devices. A selected network alone has no
// panel text of its own, which is why the test leaves networks out and the panel is hidden.
void Lumaset::handleCancelButtonPressed()
{
    if (m_selectedSupplies.isEmpty() && m_selectedFixtures.isEmpty()) {
        m_deviceInformation->hide();
    } else {
        setDeviceInformation(m_selectedFixtures, m_selectedSupplies, m_selectedNetworks.keys());
        m_deviceInformation->show();
    }
    // onSelectionChanged ends with these same two steps, so picking another row in the tree also
    // ends adding devices.
    m_settingsPage->handleCancelButtonPressed();
    toggleBottomBarButtons(false);
}
