// The Address page's programming: the request of the fixtures moved on the
// map, and its result, committed for the fixtures that took their address.
#include "AddressPage.h"

#include "DataSupply.h"
#include "DeviceReply.h"
#include "DialogSeam.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "Light.h"
#include "MapModel.h"
#include "ReportedValues.h"
#include "dictionary/PropertyNames.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSet>

namespace {
QMessageBox::StandardButton programmingBox(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons)
{
    return DialogSeam::message({icon, parent, title, text, buttons, QMessageBox::NoButton});
}
} // namespace

void AddressPage::attemptProgramFixtureAddresses()
{
    m_programmedAddresses.clear();
    int onMap = 0;
    for (const DmxMapFixture *fixture : qAsConst(m_dmxMapFixtures)) {
        if (!fixture || !fixture->m_existsOnMap)
            continue;
        ++onMap;
        if (fixture->m_dmxAddress != fixture->m_proxyDmxAddress)
            m_programmedAddresses.insert(fixture->m_uid, QString::number(fixture->m_proxyDmxAddress + 1));
    }
    if (onMap == 0) {
        programmingBox(QMessageBox::Warning, this, tr("No Reprogramming Needed"),
                       tr("There are no fixtures on the map."), QMessageBox::Ok);
        return;
    }
    if (m_programmedAddresses.isEmpty()) {
        programmingBox(
            QMessageBox::Warning, this, tr("No Reprogramming Needed"),
            tr("The fixtures on the map are all at their original DMX addresses, so there is no reprogramming "
               "needed."),
            QMessageBox::Ok);
        return;
    }
    const auto answer =
        programmingBox(QMessageBox::Question, this, tr("Program Addresses"),
                       tr("Are you sure you want to program these fixtures?"), QMessageBox::Yes | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes || !m_currentDataSupply)
        return;

    // A request still unanswered keeps the texts from before it.
    if (!m_programmingPending) {
        m_addressTextsBeforeProgramming.clear();
        m_channelsBeforeProgramming.clear();
    }
    for (auto it = m_programmedAddresses.cbegin(); it != m_programmedAddresses.cend(); ++it) {
        Light *light = m_mapModel ? m_mapModel->getLight(it.key()) : nullptr;
        if (!light)
            continue;
        if (!m_addressTextsBeforeProgramming.contains(it.key())) {
            m_addressTextsBeforeProgramming.insert(it.key(),
                                                   light->hasProperty(PROPERTY_DMX_ADDRESS)
                                                       ? light->getProperty(PROPERTY_DMX_ADDRESS)
                                                       : QString());
            m_channelsBeforeProgramming.insert(it.key(), light->channel());
        }
        light->setProperty(PROPERTY_DMX_ADDRESS, it.value());
    }
    const QString address = m_currentDataSupply->getIPAddress();
    m_programmingPending = true;
    emit signalPauseLightControl({address});
    // The answer may come back before the emit returns.
    const QHash<quint64, QString> request = m_programmedAddresses;
    if (m_currentDataSupply->isUsbType())
        emit signalProgramUSBFixtureAddresses(m_currentDataSupply->getSerialNumber(), request);
    else
        emit signalProgramFixtureAddresses(address, request);
}

void AddressPage::handleProgramFixtureAddressesCompleted(bool success, const QList<quint64> &failedLights)
{
    // Only the completion of the request still pending counts.
    if (!m_programmingPending)
        return;
    m_programmingPending = false;
    // A failure that names no fixture counts for the whole request.
    QSet<quint64> failed;
    if (!success)
        failed = failedLights.isEmpty()
            ? QSet<quint64>(m_programmedAddresses.keyBegin(), m_programmedAddresses.keyEnd())
            : QSet<quint64>(failedLights.cbegin(), failedLights.cend());
    QList<quint64> programmed;
    QList<quint64> notProgrammed;
    for (auto it = m_programmedAddresses.cbegin(); it != m_programmedAddresses.cend(); ++it) {
        if (failed.contains(it.key())) {
            restoreAddressBeforeProgramming(it.key());
            notProgrammed << it.key();
        } else {
            commitProgrammedAddress(it.key(), it.value());
            programmed << it.key();
        }
    }
    if (failed.isEmpty()) {
        m_programAddressesButton->hide();
        programmingBox(QMessageBox::Information, this, tr("Addressing Complete"),
                       tr("Addressing Completed Successfully."), QMessageBox::Ok);
    } else {
        // Their moves stay pending, and marked so in the tree.
        emit signalDeviceItemDropped(QSet<quint64>(notProgrammed.cbegin(), notProgrammed.cend()), true);
        showProgrammingFailed(programmed, notProgrammed);
    }
    m_addressTextsBeforeProgramming.clear();
    m_channelsBeforeProgramming.clear();
    m_programmedAddresses.clear();
    if (m_currentDataSupply)
        emit signalResumeLightControl({m_currentDataSupply->getIPAddress()});
}

// The device took `text` (counted from 1): the map and the model hold it.
void AddressPage::commitProgrammedAddress(quint64 uid, const QString &text)
{
    DmxMapFixture *fixture = m_dmxMapFixtures.value(uid);
    if (!fixture)
        return;
    bool ok = false;
    const int requested = text.toInt(&ok) - 1;
    fixture->setDmxAddress(ok ? requested : fixture->m_proxyDmxAddress);
    fixture->selectAllChannels(false);
    Light *light = m_mapModel ? m_mapModel->getLight(uid) : nullptr;
    if (!light)
        return;
    light->setChannel(fixture->m_dmxAddress);
    // The device's read-back carries it.
    if (fixture->m_dmxAddress >= 0)
        DeviceReply::storeProperty(light, PROPERTY_DMX_ADDRESS, QString::number(fixture->m_dmxAddress + 1));
    if (light->hasProperty(PROPERTY_PIXEL_CELL_COUNT)) {
        const int head = ok ? requested + 1 : 0;
        const QList<Light *> nodes = m_mapModel->getNodeLightsOnFixture(light);
        for (int h = 1; h <= nodes.size(); ++h) {
            DeviceReply::storeProperty(nodes.at(h - 1), PROPERTY_DMX_ADDRESS,
                                       QString::number(head + h * light->getChannelCount()));
        }
    }
}

// The device did not take its address: the light keeps the one it still
// has, and the fixture's move stays pending on the map.
void AddressPage::restoreAddressBeforeProgramming(quint64 uid)
{
    Light *light = m_mapModel ? m_mapModel->getLight(uid) : nullptr;
    if (!light || !m_addressTextsBeforeProgramming.contains(uid))
        return;
    // Events ran while the devices were asked: a reply since (a rediscovery
    // that made the light anew, a read) holds what the device says, and the
    // address from before the request is no longer this light's.
    if (light->reported().has(PROPERTY_DMX_ADDRESS)
        || light->getProperty(PROPERTY_DMX_ADDRESS) != m_programmedAddresses.value(uid))
        return;
    const QString before = m_addressTextsBeforeProgramming.value(uid);
    const int channel = m_channelsBeforeProgramming.value(uid, light->channel());
    if (before.isNull()) {
        // The tree takes addresses from property changes: it is told the
        // address still held before the light loses the text again.
        if (channel >= 0)
            light->setProperty(PROPERTY_DMX_ADDRESS, QString::number(channel + 1));
        light->removeProperty(PROPERTY_DMX_ADDRESS);
    } else {
        light->setProperty(PROPERTY_DMX_ADDRESS, before);
    }
    // Setting the text moved the channel; a light without a text gets its
    // channel back as well.
    light->setChannel(channel);
}

void AddressPage::refuseUnwritableMovesLater()
{
    if (m_refusalQueued)
        return;
    m_refusalQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refusalQueued = false;
            refuseUnwritableMoves();
        },
        Qt::QueuedConnection);
}

// A fixture whose start address cannot be written stays where it listens,
// drawn there; the box names each one put back.
void AddressPage::refuseUnwritableMoves()
{
    if (!m_addressWritable || !m_mapModel || !m_currentDataSupply || m_currentDataSupply->isUsbType())
        return;
    QSet<quint64> refused;
    QStringList names;
    for (DmxMapFixture *fixture : qAsConst(m_dmxMapFixtures)) {
        if (!fixture || !fixture->m_existsOnMap || !DmxMapFixture::hasAddress(fixture->m_dmxAddress)
            || fixture->m_proxyDmxAddress == fixture->m_dmxAddress)
            continue;
        const Light *light = m_mapModel->getLight(fixture->m_uid);
        if (!light || m_addressWritable(light))
            continue;
        fixture->resetProxyDmxAddress();
        refused.insert(fixture->m_uid);
        names << tr("%1, %2").arg(light->name(), DmxMapFixture::serialText(light->serialNumber()));
    }
    if (refused.isEmpty())
        return;
    m_dmxMapScene->reflowAllItems();
    m_dmxMapScene->setCollidingBaseChannelsSelectable();
    m_dmxMapScene->update();
    emit signalDeviceItemDropped(refused, false);
    m_programAddressesButton->setVisible(hasUnsavedChanges());
    names.sort();
    DialogSeam::MessageBox box{
        QMessageBox::Warning, this,
        tr("Error"),          tr("Not moved: the start addresses of these fixtures cannot be programmed."),
        QMessageBox::Ok,      QMessageBox::NoButton};
    box.detailedText = names.join(QLatin1Char('\n'));
    DialogSeam::message(box);
}

// The details tell how many of the request took their address and name the
// fixtures of both groups.
void AddressPage::showProgrammingFailed(const QList<quint64> &programmed, const QList<quint64> &notProgrammed)
{
    auto names = [this](const QList<quint64> &uids) {
        QStringList list;
        for (quint64 uid : uids) {
            if (const Light *light = m_mapModel ? m_mapModel->getLight(uid) : nullptr)
                list << tr("%1, %2").arg(light->name(), DmxMapFixture::serialText(light->serialNumber()));
        }
        list.sort();
        return list;
    };
    const QStringList programmedNames = names(programmed);
    const QStringList failedNames = names(notProgrammed);
    QStringList details{
        tr("%1 of %2 programmed.").arg(programmedNames.size()).arg(programmedNames.size() + failedNames.size())};
    if (!programmedNames.isEmpty())
        details << tr("Programmed:") << programmedNames;
    if (!failedNames.isEmpty())
        details << tr("Not programmed:") << failedNames;
    DialogSeam::MessageBox box{QMessageBox::Warning, this,
                               tr("Error"),          tr("Not all fixtures programmed successfully."),
                               QMessageBox::Ok,      QMessageBox::NoButton};
    box.detailedText = details.join(QLatin1Char('\n'));
    DialogSeam::message(box);
}
