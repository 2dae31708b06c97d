// The selection road of the main window: the device tree's selection becomes
// the selected fixtures, supplies and networks, which go to the pages, the
// light output task and the information panel above the pages.
#include "Lumaset.h"

#include "DeviceInformation.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "EffectsPage.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NetworkInfo.h"
#include "SettingsPage.h"
#include "TestPage.h"
#include "USBDeviceKind.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyNames.h"
#include "network/NetworkManager.h"

#include <QIcon>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTreeView>

namespace {
// Kept as paths and not as pixmaps, because file constants are built before the application object
// exists and Qt allows no pixmap until then.
const QString SUPPLY_ICON = QStringLiteral(":/Resources/device-hxu.svg");
const QString FIXTURE_ICON = QStringLiteral(":/Resources/device-corvel.svg");

QPixmap panelIcon(const QString &file)
{
    return QIcon(file).pixmap(QSize(40, 40));
}

int rowType(const QModelIndex &index)
{
    return index.data(DeviceItem::TypeRole).toInt();
}

// An invalid index yields 0. For a port row the value is the port's index within its supply and
// not an identity of its own, so it is useful only together with the uid of the parent row.
quint64 rowUid(const QModelIndex &index)
{
    return index.data(DeviceItem::UidRole).toULongLong();
}
} // namespace

void Lumaset::connectSelection()
{
    // Those who follow the selection, in this order: the Settings, Test and
    // Effects pages, then the information panel.
    connect(this, &Lumaset::selectedDevicesChanged, m_settingsPage, &SettingsPage::handleSelectedDevicesChanged);
    connect(this, &Lumaset::selectedDevicesChanged, m_testPage, &TestPage::handleSelectedDevicesChanged);
    connect(this, &Lumaset::selectedDevicesChanged, m_effectsPage, &EffectsPage::handleSelectedDevicesChanged);
    // The selection model belongs to the view's present model. It must be in place before this
    // runs, and giving the view another model would leave this connection behind on the old one.
    connect(m_deviceTree->getDeviceTree()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Lumaset::onSelectionChanged);
    connect(m_deviceTree, &DeviceManagementWidget::rightClickOnSelectedItemTriggered, this,
            &Lumaset::openRightClickMenu);
    connect(this, &Lumaset::selectedDevicesChanged, this, &Lumaset::setDeviceInformation);
}

// Sends the present selection again without changing it. Networks go out as the keys of the hash,
// which are their addresses; the adapter name and subnet stay behind in the values.
void Lumaset::emitSelectedDevices()
{
    emit selectedDevicesChanged(m_selectedFixtures, m_selectedSupplies, m_selectedNetworks.keys());
}

// The list keeps the order of selection and the set answers quickly whether a uid is in it. Both
// must change together, or a fixture could be listed twice or refused although it is gone.
void Lumaset::appendSelectedFixture(quint64 uid)
{
    if (m_selectedFixtureSet.contains(uid))
        return;
    m_selectedFixtureSet.insert(uid);
    m_selectedFixtures.append(uid);
}

// The same pairing of list and set as for fixtures. An entry is a supply's uid and a port, where
// -1 means the whole supply, so (7, -1) and (7, 0) are different entries and can stand side by
// side.
void Lumaset::appendSelectedSupply(const QPair<quint64, int> &entry)
{
    if (m_selectedSupplySet.contains(entry))
        return;
    m_selectedSupplySet.insert(entry);
    m_selectedSupplies.append(entry);
}

void Lumaset::clearSelectedFixtures()
{
    m_selectedFixtures.clear();
    m_selectedFixtureSet.clear();
}

void Lumaset::clearSelectedSupplies()
{
    m_selectedSupplies.clear();
    m_selectedSupplySet.clear();
}

// Not a plain test: when the adapter differs, it also stores the new name and selects the network
// card. A second call with the same supply returns false, so the caller has to act on the first
// true. The supply must not be null.
bool Lumaset::adapterChanged(const DataSupply *supply)
{
    if (supply->getNetworkAdapterName() == m_currentAdapterName)
        return false;
    m_currentAdapterName = supply->getNetworkAdapterName();
    NetworkManager::getInstance()->selectNic(supply->getNetworkAdapter());
    return true;
}

// Finds the supply by climbing the tree: a port lies one level below its supply and a fixture two.
// Port row 2 under supply 7 gives (7, 2), a fixture on that port gives the same, and the supply
// row gives (7, -1). A network row or an invalid index gives (0, -1).
QPair<quint64, int> Lumaset::currentSupplyAndPort(const QModelIndex &index) const
{
    switch (rowType(index)) {
    case DeviceItem::PORT:
        return {rowUid(index.parent()), int(rowUid(index))};
    case DeviceItem::DATA_SUPPLY:
        return {rowUid(index), -1};
    case DeviceItem::FIXTURE:
        return {rowUid(index.parent().parent()), int(rowUid(index.parent()))};
    default:
        return {0, -1};
    }
}

// Turns the view's change into the stored selection, then brings the pages' state up to date and
// announces the result. The stored collections are complete before the first signal goes out, so
// each receiver sees the finished selection.
void Lumaset::onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // The view works with the proxy's indexes, while the rows are read and the items looked up by
    // indexes of the source model, so both halves of the change are mapped first.
    QSortFilterProxyModel *proxy = m_deviceTree->getProxyModel();
    const QModelIndexList selectedRows = proxy->mapSelectionToSource(selected).indexes();
    const QModelIndexList deselectedRows = proxy->mapSelectionToSource(deselected).indexes();
    QHash<QString, QList<quint64>> deselectedFixtures;
    // Removal has to come before adding. Adding a fixture on another adapter clears the stored
    // fixtures, and a deselected one would then no longer be found and would be missing from the
    // list sent to the light output.
    const bool removed = removeDeselectedRows(deselectedRows, deselectedFixtures);
    // Both run: the networks are dropped whether or not a row was added.
    const bool addedRows = addSelectedRows(selectedRows);
    const bool droppedNetworks = dropUnselectedNetworks();
    const bool added = addedRows || droppedNetworks;

    const QModelIndex current = proxy->mapToSource(m_deviceTree->getDeviceTree()->currentIndex());
    const QPair<quint64, int> currentRow = currentSupplyAndPort(current);

    if (isDiscoverActiveOnSelectedDevices()) {
        disablePageWidgets();
        emit signalDiscoveryOnSelectedActive(true);
    } else {
        enablePageWidgets();
        emit signalDiscoveryOnSelectedActive(false);
    }

    if (!m_selectedNetworks.isEmpty()) {
        // The details are filled in only for exactly one selected network. With two or more the
        // page gets an empty description, and with none it is not called at all.
        NetworkInfo info;
        if (m_selectedNetworks.size() == 1) {
            const auto only = m_selectedNetworks.cbegin();
            info.adapterName = only.value().first;
            info.subnet = only.value().second;
            info.adapterAddress = only.key();
        }
        m_settingsPage->setNetworkInformation(info);
    }

    // Nothing is announced when the stored selection did not change, for instance when the
    // deselected rows had already been dropped by a change of adapter.
    if (removed || added) {
        emit selectedDevicesChanged(m_selectedFixtures, m_selectedSupplies, m_selectedNetworks.keys());
        emit currentDataSupplysChanged(currentRow.first, currentRow.second);
        emit selectedLightsChanged(m_selectedFixtures);
        // The output targets are compiled afresh from the stored selection, so this has to run
        // after all rows have been removed and added.
        emit m_networkActivity->forwardOutputInterfaceForLightOutput(compileOutputInterfaceListForLightOutput());
        emit m_networkActivity->forwardSelectedFixturesForLightOutput(m_selectedFixtures);
        emit m_networkActivity->forwardDeselectedFixturesForLightOutput(deselectedFixtures);
    }

    // A right click on an unselected row selects it first, then opens the menu.
    if (m_deviceTree->isRightClickPending() && m_settingsPage->isActive())
        m_deviceTree->openRightClickMenu();

    // These two steps run even when nothing was announced, so any change of selection in the view
    // ends the adding of devices.
    m_settingsPage->handleCancelButtonPressed();
    toggleBottomBarButtons(false);
}

// Takes the deselected rows out of the stored selection and returns whether that changed anything.
// Fixtures that really were selected are also gathered under their supply's address, in the form
// the light output is told about them.
bool Lumaset::removeDeselectedRows(const QModelIndexList &rows, QHash<QString, QList<quint64>> &deselectedFixtures)
{
    bool changed = false;
    // Each uid is listed at most once, so removing it removes its first
    // occurrence; the lists are filtered once at the end.
    QSet<quint64> removedFixtures;
    QSet<QPair<quint64, int>> removedSupplies;
    QHash<quint64, QString> supplyAddresses;
    for (const QModelIndex &index : rows) {
        const quint64 uid = rowUid(index);
        switch (rowType(index)) {
        case DeviceItem::NETWORK: {
            const DeviceItem *item = m_deviceTree->getModel()->getItem(index);
            // remove() returns how many entries went, so a network that was not stored does not
            // count as a change.
            if (item && m_selectedNetworks.remove(item->getIPAddress()) > 0)
                changed = true;
            break;
        }
        case DeviceItem::DATA_SUPPLY:
        case DeviceItem::PORT: {
            const QPair<quint64, int> entry = rowType(index) == DeviceItem::PORT
                ? QPair<quint64, int>(rowUid(index.parent()), int(uid))
                : QPair<quint64, int>(uid, -1);
            // The set decides whether the entry was selected and is updated at once; the list
            // catches up after the loop. Between the two the pair is out of step, so nothing in
            // the loop may rely on the list.
            if (m_selectedSupplySet.remove(entry)) {
                removedSupplies.insert(entry);
                changed = true;
            }
            break;
        }
        case DeviceItem::FIXTURE:
            if (m_selectedFixtureSet.remove(uid)) {
                removedFixtures.insert(uid);
                changed = true;
                const quint64 supplyUid = rowUid(index.parent().parent());
                // Addresses are remembered per supply, so many fixtures on one supply cost a
                // single look-up in the model.
                auto address = supplyAddresses.constFind(supplyUid);
                if (address == supplyAddresses.cend()) {
                    const DataSupply *supply = m_mapModel->getDataSupply(supplyUid);
                    address = supplyAddresses.insert(supplyUid, supply ? supply->getIPAddress() : QString());
                }
                // A supply that is no longer in the model is remembered with a null address. Its
                // fixtures still leave the selection but are not put under any address.
                if (!address.value().isNull())
                    deselectedFixtures[address.value()].append(uid);
            }
            break;
        default:
            break;
        }
    }
    // One pass over the list keeps the order of the rest: 4, 9, 5 without 9 becomes 4, 5. Removing
    // each uid separately would search the list again every time.
    if (!removedFixtures.isEmpty())
        m_selectedFixtures.removeIf([&removedFixtures](quint64 uid) { return removedFixtures.contains(uid); });
    if (!removedSupplies.isEmpty())
        m_selectedSupplies.removeIf(
            [&removedSupplies](const QPair<quint64, int> &entry) { return removedSupplies.contains(entry); });
    return changed;
}

// Adds the selected rows and returns whether the stored selection changed. Networks, supplies and
// fixtures share one current adapter name, and a row on another adapter first empties the stored
// collection of its own kind.
bool Lumaset::addSelectedRows(const QModelIndexList &rows)
{
    bool changed = false;
    for (const QModelIndex &index : rows) {
        const quint64 uid = rowUid(index);
        switch (rowType(index)) {
        case DeviceItem::NETWORK: {
            const DeviceItem *item = m_deviceTree->getModel()->getItem(index);
            const QString name = index.data(Qt::DisplayRole).toString();
            const QString address = item ? item->getIPAddress() : QString();
            // A network with another name than the current adapter replaces the stored networks.
            // They are cleared before the insert below, as the new one would otherwise be lost
            // with them.
            if (name != m_currentAdapterName) {
                NetworkManager::getInstance()->selectNic(address);
                m_selectedNetworks.clear();
            }
            m_currentAdapterName = name;
            m_selectedNetworks.insert(address, {name, index.data(DeviceItem::SubnetRole).toString()});
            // Counted as a change even when the network was stored already, so selecting a network
            // row is announced each time.
            changed = true;
            break;
        }
        case DeviceItem::DATA_SUPPLY:
        case DeviceItem::PORT: {
            const bool port = rowType(index) == DeviceItem::PORT;
            const QPair<quint64, int> entry =
                port ? QPair<quint64, int>(rowUid(index.parent()), int(uid)) : QPair<quint64, int>(uid, -1);
            const DataSupply *supply = m_mapModel->getDataSupply(entry.first);
            // This leaves only the switch, so a row whose supply is gone is skipped and the next
            // row is still handled.
            if (!supply)
                break;
            // The clearing must come before the check and the append, so that the new entry
            // becomes the first one of the new adapter. An entry stored earlier is then added
            // again and reported as a change.
            if (adapterChanged(supply))
                clearSelectedSupplies();
            if (!m_selectedSupplySet.contains(entry)) {
                appendSelectedSupply(entry);
                changed = true;
            }
            break;
        }
        case DeviceItem::FIXTURE: {
            // A fixture needs both its light and that light's supply in the model, because the
            // supply tells which adapter it is on.
            const Light *light = m_mapModel->getLight(uid);
            const DataSupply *supply = light ? m_mapModel->getDataSupply(light->DataSupplyUID()) : nullptr;
            if (!supply)
                break;
            if (adapterChanged(supply))
                clearSelectedFixtures();
            if (!m_selectedFixtureSet.contains(uid)) {
                appendSelectedFixture(uid);
                changed = true;
            }
            break;
        }
        default:
            break;
        }
    }
    return changed;
}

// A reset of the tree (a map loaded into the offline group empties it) clears
// the view's selection without a signal; a network the view no longer shows
// selected leaves the selected networks, so that the Settings page is handed
// the one network selected, never an empty one beside it.
bool Lumaset::dropUnselectedNetworks()
{
    // Works from the view's whole selection and not from the last change, as a change that came
    // without a signal can be found only that way.
    QSet<QString> selectedAddresses;
    const QItemSelection selection = m_deviceTree->getDeviceTree()->selectionModel()->selection();
    for (const QModelIndex &index : m_deviceTree->getProxyModel()->mapSelectionToSource(selection).indexes()) {
        if (rowType(index) != DeviceItem::NETWORK)
            continue;
        if (const DeviceItem *item = m_deviceTree->getModel()->getItem(index))
            selectedAddresses.insert(item->getIPAddress());
    }
    bool changed = false;
    // erase() already returns the next entry, so the iterator is advanced by hand only for a
    // network that stays. With A and B selected in the view and A, B and C stored, C goes and the
    // result is true.
    for (auto it = m_selectedNetworks.begin(); it != m_selectedNetworks.end();) {
        if (selectedAddresses.contains(it.key())) {
            ++it;
        } else {
            it = m_selectedNetworks.erase(it);
            changed = true;
        }
    }
    return changed;
}

// The menu belongs to the Settings page, and onSelectionChanged applies the same condition when a
// right click has first to select its row.
void Lumaset::openRightClickMenu()
{
    if (m_settingsPage->isActive())
        m_deviceTree->openRightClickMenu();
}

// The name comes from the dictionary, by serial number and device information property, and not
// from the supply itself. outputTarget compares this name too, so a change here also affects the
// light output. The supply must not be null.
QString Lumaset::modelName(const DataSupply *supply) const
{
    return DeviceDictionary::getInstance()->getDeviceName(supply->getSerialNumber(),
                                                          supply->getProperty(PROPERTY_DEVICE_INFO));
}

// Shows the supply that feeds the first selected fixture, not the fixture itself; further fixtures
// are not looked at, even on other supplies. With no fixture selected, or with any supply
// selected, the panel is left as it stands.
void Lumaset::showLightNamePanelForFirstFixture()
{
    if (m_selectedFixtures.isEmpty() || !m_selectedSupplies.isEmpty())
        return;
    const Light *light = m_mapModel->getLight(m_selectedFixtures.first());
    const DataSupply *supply = light ? m_mapModel->getDataSupply(light->DataSupplyUID()) : nullptr;
    if (!supply)
        return;
    m_deviceInformation->setDeviceInformation(panelIcon(SUPPLY_ICON), supply->name(), supply->getIPAddress());
    m_deviceInformation->show();
}

// Chooses the panel's text by what is selected and by the current page, then decides which of its
// two buttons show. With nothing selected at all it returns at once and the panel keeps its last
// content.
void Lumaset::setDeviceInformation(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                   const QList<QString> &networks)
{
    if (fixtures.isEmpty() && supplies.isEmpty() && networks.isEmpty())
        return;
    const int page = m_pages->currentIndex();
    const bool addressOrTest = page == ADDRESS_PAGE || page == TEST_PAGE;

    QList<const DataSupply *> listed;
    for (const QPair<quint64, int> &entry : supplies) {
        const DataSupply *supply = m_mapModel->getDataSupply(entry.first);
        // Outside the Address and Test pages the first port found in the model decides the panel,
        // and the rest of the selection no longer counts. On those two pages a port is listed like
        // a whole supply.
        if (entry.second >= 0 && !addressOrTest) {
            if (!supply)
                continue;
            const QString name = modelName(supply) + QStringLiteral(" (")
                + QString::number(supply->getPortNumber(entry.second)) + QStringLiteral(") ");
            m_deviceInformation->setDeviceInformation(panelIcon(SUPPLY_ICON), name, supply->getIPAddress());
            m_deviceInformation->setVisibleDiscoverMenuButton(false);
            m_deviceInformation->setVisibleAddFixturesButton(false);
            m_deviceInformation->show();
            return;
        }
        listed.append(supply);
    }

    // Only a single USB supply can turn this off; in the other cases a supply on the Settings page
    // may be searched for fixtures.
    bool discover = true;
    if (listed.size() == 1 && fixtures.isEmpty()) {
        // A supply missing from the model stands in the list as null. It still counts towards the
        // number, but when it is the only one the panel is left untouched.
        if (const DataSupply *supply = listed.first()) {
            QString name = modelName(supply);
            if (supply->isUsbType()) {
                name = supply->name();
                const USBDeviceKind *kind = USBDeviceKind::byName(supply->name());
                // A USB supply of unknown kind gets no discover button, just like a known kind
                // that does not find fixtures.
                discover = kind && kind->discoversFixtures;
            } else if (DeviceDictionary::getInstance()->hasSecondaryDevices(supply->getSerialNumber())
                       && supply->getProperty(PROPERTY_DEVICE_INFO).isEmpty()) {
                // While a supply that can have secondary devices has not yet given its device
                // information, the name stays blank and only the address is shown.
                name.clear();
            }
            m_deviceInformation->setDeviceInformation(panelIcon(SUPPLY_ICON), name, supply->getIPAddress());
            m_deviceInformation->show();
        }
    } else if (listed.size() >= 2 && fixtures.isEmpty()) {
        m_deviceInformation->setDeviceInformation(QString::number(listed.size())
                                                  + QStringLiteral("  ethernet devices selected"));
        m_deviceInformation->show();
    } else if (listed.isEmpty() && fixtures.size() == 1) {
        if (const Light *light = m_mapModel->getLight(fixtures.first())) {
            if (addressOrTest) {
                showLightNamePanelForFirstFixture();
            } else {
                m_deviceInformation->setDeviceInformation(panelIcon(FIXTURE_ICON), light->name(),
                                                          light->getSerialNumberString());
                m_deviceInformation->show();
            }
        }
    } else if (listed.isEmpty() && fixtures.size() >= 2) {
        if (addressOrTest) {
            showLightNamePanelForFirstFixture();
        } else {
            m_deviceInformation->setDeviceInformation(QString::number(fixtures.size())
                                                      + QStringLiteral("  fixtures selected"));
            m_deviceInformation->show();
        }
    } else {
        // Reached when supplies and fixtures are selected together, or when nothing but networks
        // is left to show; neither has a text of its own.
        m_deviceInformation->hide();
    }

    const bool settingsActive = m_settingsPage->isActive();
    // Networks come before supplies: with both selected on the Settings page, the two buttons stay
    // hidden. These tests read the stored selection and not the arguments, so callers should pass
    // the stored lists, or the text and the buttons could disagree.
    if (!m_selectedNetworks.isEmpty() && settingsActive) {
        m_deviceInformation->setVisibleDiscoverMenuButton(false);
        m_deviceInformation->setVisibleAddFixturesButton(false);
    } else if (!m_selectedSupplies.isEmpty() && settingsActive) {
        // The add button shows for any selected supply, while the discover button also depends on
        // the outcome found above.
        m_deviceInformation->setVisibleDiscoverMenuButton(discover);
        m_deviceInformation->setVisibleAddFixturesButton(true);
    } else {
        m_deviceInformation->setVisibleDiscoverMenuButton(false);
        m_deviceInformation->setVisibleAddFixturesButton(false);
    }
}
