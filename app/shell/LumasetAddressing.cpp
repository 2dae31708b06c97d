// The address-programming road of the main window: the Address page gets the
// tree's selection and map commands, its map scene selects in the tree, and
// its programming goes to the network or USB interface; the read-back check
// reports the result to the page.
#include "Lumaset.h"

#include "AddressPage.h"
#include "AddressProgrammingCheck.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "USBInterface.h"
#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"

#include <QMap>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace {
// Light serial text without ":" -> new start address.
QHash<QString, QString> addressesBySerial(const MapModel *model, const QHash<quint64, QString> &pending)
{
    QHash<QString, QString> bySerial;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (const Light *light = model->getLight(it.key()))
            bySerial.insert(light->getSerialNumberString().remove(QLatin1Char(':')), it.value());
    }
    return bySerial;
}
} // namespace

void Lumaset::connectAddressing()
{
    connect(this, &Lumaset::selectedLightsChanged, m_addressPage, &AddressPage::handleTreeViewSelectedLightsChanged);
    connect(this, &Lumaset::currentDataSupplysChanged, m_addressPage,
            &AddressPage::handleTreeViewSelectedDataSupplysChanged);
    connect(m_addressPage, &AddressPage::signalDeviceItemDropped, this, &Lumaset::handleDeviceItemDroppedOnAddressPage);
    connect(m_deviceTree, &DeviceManagementWidget::signalAddSelectionToMap, m_addressPage,
            &AddressPage::handleAddSelectionToMap);
    connect(m_deviceTree, &DeviceManagementWidget::signalAddSelectionAtNextAvailable, m_addressPage,
            &AddressPage::handleAddSelectionAtNextAvailable);
    connect(m_deviceTree, &DeviceManagementWidget::signalRemoveSelectionFromMap, m_addressPage,
            &AddressPage::handleRemoveSelectionFromMap);
    connect(m_addressPage, &AddressPage::signalDmxMapSceneSelectionChanged, this,
            &Lumaset::handleDmxMapSceneSelectionChanged);
    connect(m_addressPage, &AddressPage::signalAddressablePortChanged, this, &Lumaset::handleAddressablePortChanged);
    connect(m_addressPage, &AddressPage::signalPauseDeviceControl, m_networkActivity,
            &NetworkActivity::signalPauseDeviceControl, Qt::DirectConnection);
    connect(m_addressPage, &AddressPage::signalResumeDeviceControl, m_networkActivity,
            &NetworkActivity::resumeDeviceControl, Qt::DirectConnection);
    connect(m_addressPage, &AddressPage::signalPauseLightControl, m_networkActivity,
            &NetworkActivity::signalPauseLightControl, Qt::DirectConnection);
    connect(m_addressPage, &AddressPage::signalResumeLightControl, m_networkActivity,
            &NetworkActivity::signalResumeLightControl, Qt::DirectConnection);
    connect(m_addressPage, &AddressPage::signalProgramFixtureAddresses, this, &Lumaset::handleDMXAddressChanged);
    connect(m_addressPage, &AddressPage::signalProgramUSBFixtureAddresses, this,
            &Lumaset::handleUSBFixtureDMXAddressChanged);
    connect(this, &Lumaset::signalProgramFixtureAddressesCompleted, m_addressPage,
            &AddressPage::handleProgramFixtureAddressesCompleted);
}

void Lumaset::handleDeviceItemDroppedOnAddressPage(const QSet<quint64> &lids, bool addressChanged)
{
    DeviceModel *model = m_deviceTree->getModel();
    if (m_pages->currentIndex() != ADDRESS_PAGE || !model)
        return;
    const QSignalBlocker blocker(this);
    for (quint64 uid : lids) {
        const QModelIndex row = model->getModelIndexByUid(uid);
        if (row.isValid())
            model->setData(row, addressChanged ? 1 : 0, DeviceItem::DragDropRole);
    }
}

void Lumaset::handleDmxMapSceneSelectionChanged(quint64 dataSupplyID, quint8 portNumber, const QSet<quint64> &lids)
{
    if (m_pages->currentIndex() != ADDRESS_PAGE)
        return;
    const QSignalBlocker blocker(this);
    m_deviceTree->setSelectedLights(lids);
    if (lids.isEmpty())
        m_deviceTree->setSelectedPort(dataSupplyID, portNumber);
}

void Lumaset::handleAddressablePortChanged(quint64 previousCID, quint64 cid, const QList<quint8> &port)
{
    const int page = m_pages->currentIndex();
    if (page < ADDRESS_PAGE || page > EFFECTS_PAGE)
        return;
    m_deviceTree->clearAddressableFlags(previousCID);
    m_deviceTree->setAddressableStates(cid, port);
}

void Lumaset::handleDMXAddressChanged(const QString &ipAddress, const QHash<quint64, QString> &pendingDMXAddresses)
{
    handleProgressStarted(0, 100, tr("Setting Addresses..."));
    const QHash<QString, QString> bySerial = addressesBySerial(m_mapModel, pendingDMXAddresses);
    const QString result = m_writeInterface->setDMXAddress(ipAddress, bySerial);
    if (DeviceModel *model = m_deviceTree->getModel()) {
        const QSignalBlocker blocker(this);
        for (auto it = pendingDMXAddresses.cbegin(); it != pendingDMXAddresses.cend(); ++it) {
            const QModelIndex row = model->getModelIndexByUid(it.key());
            if (row.isValid())
                model->setData(row, 0, DeviceItem::DragDropRole);
        }
    }
    if (result.compare(QLatin1String("Completed"), Qt::CaseInsensitive) != 0) {
        finishDMXAddressProgramming(false);
        return;
    }
    // "Completed" means the writes went out, not that the devices took them:
    // the addresses are read back before success is reported.
    if (m_addressCheck) {
        m_addressCheck->disconnect(this);
        m_addressCheck->deleteLater();
    }
    m_addressCheck = new AddressProgrammingCheck(VexaReadInterface::getInstance(), this);
    connect(m_addressCheck, &AddressProgrammingCheck::finished, this, &Lumaset::finishDMXAddressProgramming);
    m_addressCheck->start(ipAddress, bySerial);
}

void Lumaset::finishDMXAddressProgramming(bool programmed)
{
    if (m_addressCheck) {
        m_addressCheck->disconnect(this);
        m_addressCheck->deleteLater();
        m_addressCheck = nullptr;
    }
    handleProgressUpdated(100);
    // The read-back may end after the user left the Address page: the page
    // still takes the result, so output resumes and failed addresses go back.
    emit signalProgramFixtureAddressesCompleted(programmed);
}

void Lumaset::handleUSBFixtureDMXAddressChanged(quint64 serial, const QHash<quint64, QString> &pendingDMXAddresses)
{
    handleProgressStarted(0, 100, tr("Setting Addresses..."));
    const QHash<QString, QString> bySerial = addressesBySerial(m_mapModel, pendingDMXAddresses);
    QMap<QString, QString> addresses;
    for (auto it = bySerial.cbegin(); it != bySerial.cend(); ++it)
        addresses.insert(it.key(), it.value());
    const bool programmed = USBInterface::getInstance()->programLightListDMXAddresses(serial, addresses);
    if (DeviceModel *model = m_deviceTree->getModel()) {
        for (auto it = pendingDMXAddresses.cbegin(); it != pendingDMXAddresses.cend(); ++it) {
            const QModelIndex row = model->getModelIndexByUid(it.key());
            if (row.isValid())
                model->setData(row, 0, DeviceItem::DragDropRole);
        }
    }
    handleProgressUpdated(100);
    if (m_pages->currentIndex() == ADDRESS_PAGE)
        emit signalProgramFixtureAddressesCompleted(programmed);
}
