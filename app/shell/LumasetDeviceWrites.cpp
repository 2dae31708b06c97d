// The device-write road of the main window: the Settings page's property,
// name, universe and address changes become device jobs; Undo and Apply on
// the bottom bar; the jobs' answers update the map and the panel.
#include "Lumaset.h"

#include "AddressPage.h"
#include "CsvHandler.h"
#include "DeviceInformation.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DeviceTaskLayer.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "ReportedValues.h"
#include "SettingsPage.h"

#include <QDebug>
#include <QHostAddress>
#include <QPushButton>
#include <QStackedWidget>

// Turns edits made on the Settings page into device jobs and brings the jobs' answers back into
// the map and the page. An edit first marks the tree selection and enables the bottom bar; Apply
// makes the page send its changes, and the handlers here pass them to DeviceTaskLayer. Answers
// return through NetworkActivity: supply names, universes and addresses go straight into the map's
// supplies, while ends of property writes go to the map builder, which tells the page about values
// that were not kept or not answered. The pages, buttons, network activity, map builder and CSV
// handler must exist before this method runs, since it connects them directly.
void Lumaset::connectDeviceWrites()
{
    connect(m_settingsPage, &SettingsPage::propertyModified, this, &Lumaset::onPropertyModified);
    connect(m_settingsPage, &SettingsPage::signalAllPropertiesReset, this, &Lumaset::onClearModifiedFlags);
    connect(m_settingsPage, &SettingsPage::signalPropertiesChanged, this, &Lumaset::handlePropertiesChanged);
    connect(m_settingsPage, &SettingsPage::signalDataSupplyIPAddressesChanged, this,
            &Lumaset::handleDataSupplyIPAddressesChanged);
    connect(m_settingsPage, &SettingsPage::signalDataSupplyNamesChanged, this, &Lumaset::handleDataSupplyNamesChanged);
    connect(m_settingsPage, &SettingsPage::signalDataSupplyUniversesChanged, this,
            &Lumaset::handleDataSupplyUniversesChanged);
    connect(m_undoButton, &QPushButton::clicked, this, &Lumaset::onUndo);
    connect(m_applyButton, &QPushButton::clicked, this, &Lumaset::onApply);

    connect(m_networkActivity, &NetworkActivity::signalDataSupplyNameChanged, this,
            &Lumaset::handleDataSupplyNameChanged);
    connect(m_networkActivity, &NetworkActivity::signalDataSupplyUniverseChanged, this,
            &Lumaset::handleDataSupplyUniverseChanged);
    connect(m_networkActivity, &NetworkActivity::signalDataSupplyIPChanged, this, &Lumaset::handleDataSupplyIPChanged);
    connect(m_networkActivity, &NetworkActivity::signalPropertiesChangedCompleted, this,
            &Lumaset::handlePropertiesChangedCompleted);
    // The page does not hear a write's end directly: the map builder receives it first, and only
    // its two signals about a value not kept or not answered reach the page.
    connect(m_networkActivity, &NetworkActivity::signalDeviceWriteEnd, m_mapBuilder, &MapBuilder::handleDeviceWriteEnd);
    connect(m_mapBuilder, &MapBuilder::signalWriteNotKept, m_settingsPage, &SettingsPage::handleWriteNotKept);
    connect(m_networkActivity, &NetworkActivity::signalDeviceWriteNotSent, this, &Lumaset::handleDeviceWriteNotSent);
    connect(m_mapBuilder, &MapBuilder::signalWriteUnanswered, m_settingsPage, &SettingsPage::handleWriteUnanswered);
    // A supply name a CSV import wrote is read back as the page's are.
    connect(m_csvHandler, &CsvHandler::supplyNameSent, m_mapBuilder,
            [this](const QString &address, const QString &name) {
                // The map builder is the connection's context object, so Qt drops the connection
                // when the builder is destroyed and the lambda cannot run on it afterwards.
                m_mapBuilder->identityWritten(address, ReportedValues::name(), name);
            });
}

void Lumaset::onPropertyModified()
{
    m_deviceTree->setSelectionModified();
    toggleBottomBarButtons(true);
}

// Takes the modified mark off the given devices in the tree, disables the bottom bar and refreshes
// the information panel. The last two steps run even when the tree has no model yet.
void Lumaset::onClearModifiedFlags(const QSet<DataSupply *> &controllers, const QSet<Light *> &lights)
{
    if (DeviceModel *model = m_deviceTree->getModel()) {
        for (const DataSupply *supply : controllers) {
            // The tree is searched by uid because the sets hold map objects, not tree rows. A
            // device without a row gives an invalid index and is passed over.
            const QModelIndex row = model->getModelIndexByUid(supply->uid());
            if (row.isValid())
                model->setData(row, false, DeviceItem::ModifiedRole);
        }
        for (const Light *light : lights) {
            const QModelIndex row = model->getModelIndexByUid(light->uid());
            if (row.isValid())
                model->setData(row, false, DeviceItem::ModifiedRole);
        }
    }
    toggleBottomBarButtons(false);
    setDeviceInformation(m_selectedFixtures, m_selectedSupplies, m_selectedNetworks.keys());
}

// Starts one write job for all given devices, which share the same set of property values. For
// network devices the values are first announced to the map builder, so that the later read can be
// compared with them.
void Lumaset::handlePropertiesChanged(const QHash<QString, QList<QString>> &devices,
                                      const QHash<QString, QString> &properties,
                                      DeviceControlTask::DeviceType deviceType)
{
    // Network devices are read back after the write; USB ones are not.
    if (deviceType != DeviceControlTask::USB_FIXTURE && deviceType != DeviceControlTask::CONTROLLER)
        m_mapBuilder->expectWrittenValues(devices, properties);
    // The job is created after the expectation is registered; the other way round, an answer could
    // come in before the builder knows which values to look for.
    DeviceTaskLayer::instance()->createDeviceControlTask(devices, deviceType, DeviceControlTask::WRITE, {}, 0,
                                                         properties, QString());
}

// A write that was not sent is no write to confirm: the page says why.
void Lumaset::handleDeviceWriteNotSent(const QString &address, const QString &serialNumber, const QString &property,
                                       const QString &value, const QString &reason)
{
    // The expectation is withdrawn by serial number and property, so the address is not needed
    // here. The withdrawal undoes what handlePropertiesChanged registered; left in place, the
    // builder would go on expecting a value that never went out.
    Q_UNUSED(address)
    m_mapBuilder->withdrawWrittenValue(serialNumber, property);
    m_settingsPage->handleWriteNotSent(serialNumber, property, value, reason);
}

// Builds one request per supply, keyed by its current address, with the new address and the MAC
// address joined by a dollar sign as the value. A supply missing from the map is logged and
// skipped without stopping the others; if none is left, no job is created.
void Lumaset::handleDataSupplyIPAddressesChanged(const QHash<QString, QString> &newIPs)
{
    QHash<QString, QString> requests;
    for (auto it = newIPs.cbegin(); it != newIPs.cend(); ++it) {
        // Without the supply there is no MAC address to send the change with.
        const DataSupply *supply = m_mapModel->getVexaDataSupplyByIP(it.key());
        if (!supply) {
            qWarning().noquote() << QStringLiteral("No supply at %1: its address change is skipped").arg(it.key());
            continue;
        }
        requests.insert(it.key(), it.value() + QLatin1Char('$') + supply->getMacString());
    }
    if (requests.isEmpty())
        return;
    DeviceTaskLayer::instance()->createDeviceControlTask(
        {}, DeviceControlTask::HXU, DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS, {}, 0, requests, QString());
}

// The hash is keyed by supply address and goes to the job unchanged. The map keeps the old name
// until handleDataSupplyNameChanged receives the answer.
void Lumaset::handleDataSupplyNamesChanged(const QHash<QString, QString> &newNames)
{
    DeviceTaskLayer::instance()->createDeviceControlTask(
        {}, DeviceControlTask::HXU, DeviceControlTask::WRITE_DATASUPPLY_NAME, {}, 0, newNames, QString());
}

void Lumaset::handleDataSupplyUniversesChanged(const QHash<QString, QString> &newUniverses)
{
    DeviceTaskLayer::instance()->createDeviceControlTask(
        {}, DeviceControlTask::HXU, DeviceControlTask::WRITE_DATASUPPLY_UNIVERSE, {}, 0, newUniverses, QString());
}

// The bottom bar serves the whole window, so the page is checked first: on any page but Settings
// the click does nothing and the buttons keep their state.
void Lumaset::onUndo()
{
    if (m_pages->currentIndex() != SETTINGS_PAGE)
        return;
    m_settingsPage->UndoAll();
    toggleBottomBarButtons(false);
}

void Lumaset::onApply()
{
    if (m_pages->currentIndex() != SETTINGS_PAGE)
        return;
    // The buttons are disabled only when ApplyAll returns true. After false they stay enabled, so
    // the user can correct the entries and apply again, or clear them.
    if (m_settingsPage->ApplyAll())
        toggleBottomBarButtons(false);
}

void Lumaset::handleDataSupplyNameChanged(const QString &ip, const QString &newName)
{
    // An empty name in the answer is ignored, and the supply keeps the name the map already holds.
    if (newName.isEmpty())
        return;
    DataSupply *supply = m_mapModel->getVexaDataSupplyByIP(ip);
    if (!supply)
        return;
    supply->setName(newName);
    setDeviceInformation(m_selectedFixtures, m_selectedSupplies, m_selectedNetworks.keys());
}

void Lumaset::handleDataSupplyUniverseChanged(const QString &ip, const QString &newUniverse)
{
    bool ok = false;
    // Only a plain decimal number is taken: "12" gives 12, while an empty text, "-1" or "0x10"
    // leaves ok false and the supply's universe untouched.
    const quint32 universe = newUniverse.toUInt(&ok, 10);
    if (!ok)
        return;
    if (DataSupply *supply = m_mapModel->getVexaDataSupplyByIP(ip))
        supply->setUniverseNumber(universe);
}

// The supply is looked up by its old address, because the map still holds it under that one until
// setIPAddress runs. The panel is refreshed afterwards so that it shows the new address.
void Lumaset::handleDataSupplyIPChanged(const QString &oldIp, const QString &newIP)
{
    DataSupply *supply = m_mapModel->getVexaDataSupplyByIP(oldIp);
    if (!supply)
        return;
    supply->setIPAddress(QHostAddress(newIP));
    setDeviceInformation(m_selectedFixtures, m_selectedSupplies, m_selectedNetworks.keys());
}

// A finished write on the Address page ends its programming; on any other
// page the Address page is reset.
void Lumaset::handlePropertiesChangedCompleted()
{
    // What counts is the page shown when the write finishes, not the one shown when it was
    // started.
    if (m_pages->currentIndex() == ADDRESS_PAGE)
        emit signalProgramFixtureAddressesCompleted(true);
    else
        m_addressPage->reset();
}
