// The address-programming road of the main window: the Address page gets the
// tree's selection and map commands, its map scene selects in the tree, and
// its programming goes to the network or USB interface; the read-back check
// reports the result to the page.
#include "Lumaset.h"

#include "AddressPage.h"
#include "AddressProgrammingCheck.h"
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DeviceTaskLayer.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "USBInterface.h"
#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyNames.h"

#include <QMap>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace {
// The serial text the write interface takes: without ":".
QString serialKey(const Light *light)
{
    return light->getSerialNumberString().remove(QLatin1Char(':'));
}

// The write interface takes one kind of device per request: the addresses of
// one port, split by device type, in a fixed order.
QList<QHash<QString, QString>> batchesByDeviceType(const MapModel *model, const QHash<quint64, QString> &pending)
{
    QMap<int, QHash<QString, QString>> batches;
    const DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (const Light *light = model->getLight(it.key()))
            batches[int(dictionary->getDeviceType(light->serialNumber()))].insert(serialKey(light), it.value());
    }
    return batches.values();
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
    connect(
        m_addressPage, &AddressPage::signalResumeDeviceControl, m_networkActivity,
        [](const QList<QString> &addresses) { DeviceTaskLayer::instance()->resumeDeviceControl(addresses); },
        Qt::DirectConnection);
    connect(m_addressPage, &AddressPage::signalPauseLightControl, m_networkActivity,
            &NetworkActivity::signalPauseLightControl, Qt::DirectConnection);
    connect(m_addressPage, &AddressPage::signalResumeLightControl, m_networkActivity,
            &NetworkActivity::signalResumeLightControl, Qt::DirectConnection);
    connect(m_addressPage, &AddressPage::signalProgramFixtureAddresses, this, &Lumaset::handleDMXAddressChanged);
    connect(m_addressPage, &AddressPage::signalProgramUSBFixtureAddresses, this,
            &Lumaset::handleUSBFixtureDMXAddressChanged);
    connect(this, &Lumaset::signalProgramFixtureAddressesCompleted, m_addressPage,
            &AddressPage::handleProgramFixtureAddressesCompleted);
    // A network fixture moves only when its device can take the address.
    m_addressPage->setAddressWritable([this](const Light *light) {
        return m_writeInterface && m_writeInterface->canWrite(light->serialNumber(), PROPERTY_DMX_ADDRESS);
    });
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
    // Events run from here on (the progress, the read-back), and a
    // discovery may move, delete or make anew the supply meanwhile: it is
    // looked up again by its uid after each pause.
    quint64 supplyUid = 0;
    if (const DataSupply *asked = m_mapModel->getVexaDataSupplyByIP(ipAddress))
        supplyUid = asked->uid();
    else if (const Light *light =
                 pendingDMXAddresses.isEmpty() ? nullptr : m_mapModel->getLight(pendingDMXAddresses.cbegin().key()))
        supplyUid = light->DataSupplyUID();
    handleProgressStarted(0, 100, tr("Setting Addresses..."));
    const DataSupply *supply = m_mapModel->getDataSupply(supplyUid);
    const QString address = supply ? supply->getIPAddress() : QString();
    m_addressRequest.clear();
    for (auto it = pendingDMXAddresses.cbegin(); it != pendingDMXAddresses.cend(); ++it) {
        if (const Light *light = m_mapModel->getLight(it.key()))
            m_addressRequest.insert(serialKey(light), it.key());
    }
    // Every fixture a write went out for is read back, also in a batch that
    // stopped at a failed write; those after it count as failed.
    QHash<QString, QString> written;
    QList<QString> failed;
    for (const QHash<QString, QString> &batch : batchesByDeviceType(m_mapModel, pendingDMXAddresses)) {
        QList<QString> tried;
        // With the supply gone nothing is sent: no answer would count.
        const QString result = supply ? m_writeInterface->setDMXAddress(address, batch, &tried)
                                      : QStringLiteral("The supply is no longer in the map");
        if (result.compare(QLatin1String("Completed"), Qt::CaseInsensitive) != 0)
            qWarning().noquote() << QStringLiteral("DMX addresses at %1: %2").arg(address, result);
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            if (tried.contains(it.key()))
                written.insert(it.key(), it.value());
            else
                failed << it.key();
        }
    }
    if (DeviceModel *model = m_deviceTree->getModel()) {
        const QSignalBlocker blocker(this);
        for (auto it = pendingDMXAddresses.cbegin(); it != pendingDMXAddresses.cend(); ++it) {
            const QModelIndex row = model->getModelIndexByUid(it.key());
            if (row.isValid())
                model->setData(row, 0, DeviceItem::DragDropRole);
        }
    }
    if (written.isEmpty()) {
        finishDMXAddressProgramming(false, failed);
        return;
    }
    // "Completed" means the writes went out, not that the devices took them:
    // the addresses are read back before success is reported.
    if (m_addressCheck) {
        m_addressCheck->disconnect(this);
        m_addressCheck->deleteLater();
    }
    m_addressCheck = new AddressProgrammingCheck(VexaReadInterface::getInstance(), this);
    AddressProgrammingCheck *check = m_addressCheck;
    check->setAddressSource([this, supplyUid] {
        const DataSupply *holder = m_mapModel->getDataSupply(supplyUid);
        return holder ? holder->getIPAddress() : QString();
    });
    // Each fixture counts by what it reads back: the page commits those that
    // took their address and puts back only the others.
    connect(check, &AddressProgrammingCheck::finished, this, [this, check, failed](bool allHeld) {
        finishDMXAddressProgramming(allHeld && failed.isEmpty(), failed + check->failedSerials());
    });
    m_addressCheck->start(address, written);
}

void Lumaset::finishDMXAddressProgramming(bool programmed, const QList<QString> &failedSerials)
{
    if (m_addressCheck) {
        m_addressCheck->disconnect(this);
        m_addressCheck->deleteLater();
        m_addressCheck = nullptr;
    }
    handleProgressUpdated(100);
    QList<quint64> failedLights;
    for (const QString &serial : failedSerials)
        failedLights.append(m_addressRequest.value(serial));
    // The read-back may end after the user left the Address page: the page
    // still takes the result, so output resumes and only the failed
    // addresses go back.
    emit signalProgramFixtureAddressesCompleted(programmed, failedLights);
}

void Lumaset::handleUSBFixtureDMXAddressChanged(quint64 serial, const QHash<quint64, QString> &pendingDMXAddresses)
{
    handleProgressStarted(0, 100, tr("Setting Addresses..."));
    m_addressRequest.clear();
    QMap<QString, QString> addresses;
    for (auto it = pendingDMXAddresses.cbegin(); it != pendingDMXAddresses.cend(); ++it) {
        if (const Light *light = m_mapModel->getLight(it.key())) {
            m_addressRequest.insert(serialKey(light), it.key());
            addresses.insert(serialKey(light), it.value());
        }
    }
    QList<QString> failed;
    const bool programmed = USBInterface::getInstance()->programLightListDMXAddresses(serial, addresses, &failed);
    if (DeviceModel *model = m_deviceTree->getModel()) {
        for (auto it = pendingDMXAddresses.cbegin(); it != pendingDMXAddresses.cend(); ++it) {
            const QModelIndex row = model->getModelIndexByUid(it.key());
            if (row.isValid())
                model->setData(row, 0, DeviceItem::DragDropRole);
        }
    }
    // Each fixture counts by its own write, whichever page is shown.
    finishDMXAddressProgramming(programmed && failed.isEmpty(), failed);
}
