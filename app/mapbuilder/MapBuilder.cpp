/*
 * Turns what devices report over the network and USB into changes of the map model, and starts the
 * jobs that make them report. Replies arrive as signals, are stored through DeviceReply so their
 * values count as the device's, and are then announced to the views. A write is noted in
 * m_writtenValues first; a later read or discovery either matches it, contradicts it or leaves it
 * unanswered. Keypads are also spoken to through the one shared Comm client, which must be pointed
 * at an address before use, with one SystemConfiguration for each keypad address.
 */
#include "MapBuilder.h"

#include "Comm.h"
#include "DataSupply.h"
#include "DeviceControlTask.h"
#include "DeviceReply.h"
#include "DeviceTaskLayer.h"
#include "JSONHandler.h"
#include "Light.h"
#include "LightPlacement.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "SystemConfiguration.h"

#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceDictionaryConstants.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"
#include "dictionary/PropertyNames.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

// Stands where a network address would stand for devices on USB. The request methods compare with
// it to split their lists, so the text must stay the one the supplies carry.
const QString MapBuilder::USB_DEVICE_ADDRESS = QStringLiteral("USB_Device");

namespace {

// These texts are compared with property values in user format, letter by letter. Another spelling
// would not fail, it would only skip the channel step that depends on it.
const QString kFourChannelInOut = QStringLiteral("4-Ch In/Out");
const QString kSixteenBit = QStringLiteral("16 bit");
const QString kDeviceName = QStringLiteral("Device Name");

// The record's texts for the keypad's network mode. Reading and writing the record share them, so
// a value mirrored into the record is recognised when it is sent.
const QString kUnicast = QStringLiteral("Unicast");
const QString kBroadcast = QStringLiteral("Broadcast");

// The panel mode in which setKeypadSettings() handles the show buttons differently.
constexpr int kDiscreteDimmingMode = 2;
// Sent after a single value was stored, before the job that read it has ended.
constexpr int kStateValueStored = 1;
// Sent for lights that take their address from something else: channel-addressed lights from their
// supply, node lights from their primary light.
constexpr int kStateNotConfigurable = 5;
// Start addresses count from 1, while Light::channel() counts from 0 with -1 for no address. Code
// that goes from one to the other has to add or take away 1.
constexpr quint32 kFirstDmxAddress = 1;
constexpr quint32 kLastDmxAddress = 512;

// Serves both the first read of USB fixtures and the read-back after a write, which must cover
// whatever category the written value belongs to.
const QList<QString> kUsbFixtureCategories = {QStringLiteral("address"), QStringLiteral("output"),
                                              QStringLiteral("settings"), QStringLiteral("information"),
                                              QStringLiteral("statistics")};

// Unsigned base-10 text; 0 when it is no number or does not fit 32 bits.
quint32 unsignedValue(const QString &text)
{
    // Parsed as 64 bits and then checked against the 32-bit limit, so 4294967296 gives 0 instead
    // of a wrapped number.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    return ok && value <= 0xFFFFFFFFull ? quint32(value) : 0u;
}

// Base-10 int; 0 when it is no number or does not fit.
int intValue(const QString &text)
{
    // Negative numbers pass through, unlike in unsignedValue(), so callers have to handle them, as
    // adjustNodeLights() does with its cell count.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// A supply's keypad property in device form, as a number.
int keypadNumber(const DataSupply *supply, const QString &name)
{
    // A missing or unreadable value ends as 0, the same as a real 0. Callers therefore check
    // hasProperty() before they use the number.
    const QString device = PropertyMapper::getInstance()->toPropertyDeviceFormat(name, supply->getProperty(name));
    return int(unsignedValue(device));
}

// The way back from keypadNumber(): the device's number becomes the text the supply's record
// holds.
QString userFormat(const QString &name, int value)
{
    return PropertyMapper::getInstance()->toPropertyUserFormat(name, QString::number(value));
}

// The record holds switches as these digits; setKeypadSettings() reads them back as n != 0.
QString onOff(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The connections are made before a model is set, so handlers that touch the model check
// m_mapModel first.
MapBuilder::MapBuilder()
    : m_networkActivity(NetworkActivity::getInstance())
{
    connect(m_networkActivity, &NetworkActivity::signalDiscoveredHXU, this, &MapBuilder::handleDiscoveredHXU);
    connect(m_networkActivity, &NetworkActivity::signalDiscoveredHXUPorts, this,
            &MapBuilder::handleDiscoveredHXUPorts);
    connect(m_networkActivity, &NetworkActivity::signalDiscoveredFixtures, this,
            &MapBuilder::handleDiscoveredFixtures);
    connect(m_networkActivity, &NetworkActivity::signalReadReply, this, &MapBuilder::handleQueryResult);
    connect(m_networkActivity, &NetworkActivity::signalDiscoveryAnswer, this, &MapBuilder::handleDiscoveryAnswer);
    // A write that was not confirmed is settled the same way as one that ended: by reading the
    // device again.
    connect(m_networkActivity, &NetworkActivity::signalDeviceWriteUnconfirmed, this, &MapBuilder::readBackLater);
    connect(m_networkActivity, &NetworkActivity::signalUSBReadReply, this, &MapBuilder::handleUSBReadReply);
    connect(m_networkActivity, &NetworkActivity::signalDiscoveredUSBFixtures, this,
            &MapBuilder::handleDiscoveredUSBFixtures);
    connect(m_networkActivity, &NetworkActivity::signalTaskUpdateFirmwareState, this,
            &MapBuilder::handleFirmwareUpdateState);
    // The signal does not say which value it carries, so the lambda adds the key under which the
    // write is noted and later compared.
    connect(m_networkActivity, &NetworkActivity::signalDataSupplyNameChanged, this,
            [this](const QString &address, const QString &name) {
                identityWritten(address, ReportedValues::name(), name);
            });
    connect(m_networkActivity, &NetworkActivity::signalDataSupplyUniverseChanged, this,
            [this](const QString &address, const QString &universe) {
                identityWritten(address, ReportedValues::universe(), universe);
            });
    // This comes for any ended task, not just the identity discoveries; checkReadBackJobs() picks
    // out its own by task id.
    connect(m_networkActivity, &NetworkActivity::signalDeviceControlTaskEnded, this,
            &MapBuilder::checkReadBackJobs);
    connect(SystemConfiguration::Instance(), &SystemConfiguration::configurationChanged, this,
            &MapBuilder::mirrorKeypadConfiguration);
}

void MapBuilder::setMapModel(MapModel *model)
{
    m_mapModel = model;
    // The cache holds uids of the previous model's lights, which may be missing or belong to other
    // lights in the new one.
    m_primaryBySerial.clear();
}

MapModel *MapBuilder::getMapModel() const
{
    return m_mapModel;
}

// ----------------------------------------------------------------- requests

int MapBuilder::createJob(const QHash<QString, QList<QString>> &table, int deviceType, int controlType,
                          const QList<QString> &categories, int readOption)
{
    // The table maps an address to serial numbers; discoveries leave the serial list empty. The
    // returned task id matters to readBackIdentity(), which uses it to notice when its job has
    // ended.
    return DeviceTaskLayer::instance()->createDeviceControlTask(table, DeviceControlTask::DeviceType(deviceType),
                                                         DeviceControlTask::DeviceControlType(controlType), categories,
                                                         readOption, QHash<QString, QString>(), QString());
}

void MapBuilder::discoverAndRead(const QList<QString> &categories, int readOption)
{
    createJob({}, DeviceControlTask::ALL, DeviceControlTask::DISCOVER_AND_READ, categories, readOption);
}

void MapBuilder::discoverAndReadHXU(const QList<QString> &addresses, const QList<QString> &categories,
                                    HWDeviceType hardware, int readOption)
{
    // Keyed by address, so an address given twice is discovered once.
    QHash<QString, QList<QString>> table;
    for (const QString &address : addresses)
        table.insert(address, {});
    // Any hardware type other than HW_ETHERNET is asked as a controller.
    const int deviceType = hardware == HW_ETHERNET ? DeviceControlTask::HXU : DeviceControlTask::CONTROLLER;
    createJob(table, deviceType, DeviceControlTask::DISCOVER_AND_READ, categories, readOption);
}

void MapBuilder::discoverAndReadFixtures(const QList<QString> &addresses, const QList<QString> &categories,
                                         int readOption)
{
    // One job carries one device type, so USB and network addresses need a job each. A list of the
    // USB address and two network addresses gives two jobs, one with one entry and one with two.
    QHash<QString, QList<QString>> usb;
    QHash<QString, QList<QString>> network;
    for (const QString &address : addresses)
        (address == USB_DEVICE_ADDRESS ? usb : network).insert(address, {});
    if (!usb.isEmpty())
        createJob(usb, DeviceControlTask::USB_FIXTURE, DeviceControlTask::DISCOVER_AND_READ, categories, readOption);
    if (!network.isEmpty())
        createJob(network, DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER_AND_READ, categories,
                  readOption);
}

void MapBuilder::readDevices(const QList<std::pair<QString, QString>> &devices, const QList<QString> &categories,
                             int readOption)
{
    // Serial numbers are gathered under their address: three fixtures behind one supply become one
    // entry with three serials, not three jobs.
    QHash<QString, QList<QString>> usb;
    QHash<QString, QList<QString>> network;
    for (const auto &[address, serial] : devices)
        (address == USB_DEVICE_ADDRESS ? usb : network)[address].append(serial);
    if (!usb.isEmpty())
        createJob(usb, DeviceControlTask::CONTROLLER, DeviceControlTask::READ, categories, readOption);
    if (!network.isEmpty())
        createJob(network, DeviceControlTask::ALL, DeviceControlTask::READ, categories, readOption);
}

void MapBuilder::readUSBFixtures(const QList<std::pair<QString, QString>> &fixtures, const QList<QString> &categories,
                                 int readOption)
{
    // The key here is the interface's uid as text, not an address, because USB interfaces share
    // one address text and could not be told apart by it.
    QHash<QString, QList<QString>> table;
    for (const auto &[uidText, serial] : fixtures)
        table[uidText].append(serial);
    if (!table.isEmpty())
        createJob(table, DeviceControlTask::USB_FIXTURE, DeviceControlTask::READ, categories, readOption);
}

// --------------------------------------------------------- discovery results

void MapBuilder::handleDiscoveredHXU(DataSupply *supply)
{
    // Takes over the supply handed in. It ends in one of three ways: a held supply is moved to
    // where the device answered, the new supply is added, or the held one is corrected from the
    // reply.
    if (!supply)
        return;
    if (!m_mapModel) {
        delete supply; // nobody takes it
        return;
    }
    // Marked before the supply meets the model, so whichever object stays there gets these values
    // as the device's and compareIdentity() sees what was reported.
    DeviceReply::storeName(supply, supply->name());
    DeviceReply::storeUniverse(supply, supply->getUniverseNumber());
    // A USB supply's address is a fixed text and not something the device reported, so it is not
    // marked.
    if (!supply->isUsbType())
        DeviceReply::storeAddress(supply, supply->getIPAddress());
    // Found by uid, not by address, so a supply that came back under another address is still
    // recognised.
    DataSupply *held = m_mapModel->getDataSupply(supply->uid());
    // Held from a map file or found on another network: the device answered
    // on this one, so the held supply stands here with what the reply says,
    // keeping its lights and the values no reply gave.
    const bool moved = held && held != supply
        && (held->getNetworkAdapterName() != supply->getNetworkAdapterName()
            || !held->reported().known(ReportedValues::name()));
    if (moved) {
        // The reply has to live until the move has read it. Afterwards the name supply stands for
        // the held object, which the rest of the method works on.
        m_mapModel->moveDataSupply(held, supply);
        delete supply;
        supply = held;
    }
    // After a move the model already holds the supply, and the short circuit keeps it from being
    // added a second time.
    if (moved || m_mapModel->addDataSupply(supply)) {
        // The keypad client talks to one address at a time, so a keypad that was just added or
        // moved becomes the one it works with.
        if (DeviceDictionary::getInstance()->isKeystraUToneKeypad(supply->getSerialNumber())) {
            keypadClient()->setAddress(supply->getIPAddress());
            emit signalToggleLightOutput(false);
        }
        // For a supply just added no change signal is sent from here; only moved and corrected
        // ones go on to it.
        if (!moved) {
            compareIdentity(supply);
            return;
        }
    } else if (held && held != supply) {
        // Every reply corrects what the model holds of the device.
        DeviceReply::storeDiscovery(held, supply);
        delete supply; // the model keeps the supply it holds
        supply = held;
    }
    emit signalMapModelChange(QString());
    compareIdentity(supply);
}

// A discovery reply of a supply the model holds as discovered, at the
// address it holds: every reply, also one after its job ended, says what
// the device's name and universe are now.
void MapBuilder::handleDiscoveryAnswer(const QString &address, const QString &serialNumber, const QString &universe,
                                       const QString &name)
{
    // Unlike handleDiscoveredHXU(), this gets plain texts and no object, so it can only correct a
    // supply already held and never adds one.
    if (!m_mapModel)
        return;
    DataSupply *supply = m_mapModel->getDataSupply(ZQUtilities::serialNumberToInt(serialNumber));
    // A file's supply, or one held elsewhere, is the discovery's to move.
    if (!supply || supply->isUsbType() || supply->getIPAddress() != address
        || !supply->reported().known(ReportedValues::name()))
        return;
    // A universe text that is no number counts as 0, in the comparison and in what is stored.
    bool ok = false;
    const quint32 number = universe.toUInt(&ok, 10);
    // Worked out before the values are stored, since afterwards nothing would differ. An equal
    // value that was not yet marked counts as a change too, because it turns from unconfirmed to
    // confirmed.
    const bool changed = supply->name() != name || !supply->reported().has(ReportedValues::name())
        || supply->getUniverseNumber() != (ok ? number : 0u) || !supply->reported().has(ReportedValues::universe());
    DeviceReply::storeName(supply, name);
    DeviceReply::storeUniverse(supply, ok ? number : 0u);
    // Runs even when nothing changed: a write the device ignored shows itself by the old value
    // coming back.
    compareIdentity(supply);
    if (changed)
        emit signalMapModelChange(address);
}

// A name or universe written to the supply: its discovery reply says
// whether the device took it.
void MapBuilder::compareIdentity(DataSupply *supply)
{
    // The reply's values must already be stored in the supply, because they are compared from
    // there. With no open write for this uid there is nothing to settle.
    if (!supply || !m_writtenValues.asks(supply->uid()))
        return;
    const std::pair<QString, QString> values[] = {
        {ReportedValues::name(), supply->name()},
        {ReportedValues::universe(), QString::number(supply->getUniverseNumber())}};
    // take() settles the expectation of one key and answers true when the device holds something
    // other than what was asked. Name and universe are settled one by one, so one can be kept and
    // the other not.
    for (const auto &[key, read] : values) {
        WrittenValues::Mismatch mismatch;
        if (m_writtenValues.take(supply->uid(), key, read, &mismatch))
            emit signalWriteNotKept(supply->name(), mismatch.property, mismatch.asked, mismatch.read);
    }
}

// The map goes from port number to port type. QMap runs through its keys in ascending order, so
// ports 2 and 1 are stored as index 0 for port 1 and index 1 for port 2.
void MapBuilder::handleDiscoveredHXUPorts(const QString &address, const QMap<quint8, quint8> &ports)
{
    if (!m_mapModel)
        return;
    DataSupply *supply = m_mapModel->getVexaDataSupplyByIP(address);
    if (!supply)
        return;
    const quint8 count = quint8(ports.size());
    // The count is set before the loop so that the indexes written there exist.
    if (supply->getPortCount() != count)
        supply->setPortCount(count);
    int index = 0;
    for (auto it = ports.cbegin(); it != ports.cend(); ++it, ++index) {
        supply->setPortNumber(index, it.key());
        supply->setPortType(index, it.value());
    }
    // Built last, since it depends on the port numbers just set.
    supply->buildPortRedirect();
}

QStringList MapBuilder::applyOutputSettings(DataSupply *supply, Light *light, quint64 deliveredUid) const
{
    // The number behind the supply is unique only there, so the supply's uid goes above the low 16
    // bits: supply 5 and light 3 give 5 * 65536 + 3 = 327683. The same number serves as the serial
    // number.
    const quint64 uid = (supply->uid() << 16) + deliveredUid;
    light->setUID(uid);
    light->setSerialNumber(uid);

    auto has = [supply](const QString &name) { return supply->hasProperty(name); };
    // What the light takes from a supply value no reply gave is not the device's.
    QStringList unconfirmed;
    // Notes a derived property as unconfirmed when the supply value behind it was not reported.
    // One unreported source is enough, and a property is listed once.
    auto derive = [&](const QString &source, const QString &derived) {
        if (!supply->reported().has(source) && !unconfirmed.contains(derived))
            unconfirmed.append(derived);
    };
    // The start address is built from several supply values, so each one that shapes the channel
    // has to vouch for it.
    auto shapeChannel = [&](const QString &source) { derive(source, PROPERTY_DMX_ADDRESS); };

    // The order of steps matters: respace for the channels of a light, double for 16 bit, then add
    // the offsets. Delivered channel 6 with four channels becomes 8, with 16 bit 16, with start
    // address 101 it is 116, and with base light number 2 it ends at 122.
    if (has(PROPERTY_EASYLOCK_MODE)) {
        const QString mode = supply->getProperty(PROPERTY_EASYLOCK_MODE);
        light->setProperty(PROPERTY_EASYLOCK_MODE, mode);
        derive(PROPERTY_EASYLOCK_MODE, PROPERTY_EASYLOCK_MODE);
        if (mode == kFourChannelInOut) {
            const QString connected = supply->getProperty(PROPERTY_CONNECTED_LED_CHEMISTRY);
            // Only a connected chemistry that is known and has three colours keeps the delivered
            // spacing; when it is missing, the light is treated as having four channels.
            const bool keep = has(PROPERTY_CONNECTED_LED_CHEMISTRY) && connected != QLatin1String("RGBW")
                && connected != QLatin1String("RGBA");
            shapeChannel(PROPERTY_EASYLOCK_MODE);
            if (has(PROPERTY_CONNECTED_LED_CHEMISTRY))
                shapeChannel(PROPERTY_CONNECTED_LED_CHEMISTRY);
            // Delivered channels are three apart, so dividing by 3 gives the light's position:
            // channel 6 is position 2 and moves to 8.
            if (!keep)
                light->setChannel((light->channel() / 3) * 4);
        }
    } else if (has(PROPERTY_LED_CHEMISTRY)) {
        // Used only for supplies without the Easylock property, which would otherwise respace the
        // channel twice.
        const QString chemistry = supply->getProperty(PROPERTY_LED_CHEMISTRY);
        light->setProperty(PROPERTY_LED_CHEMISTRY, chemistry);
        derive(PROPERTY_LED_CHEMISTRY, PROPERTY_LED_CHEMISTRY);
        shapeChannel(PROPERTY_LED_CHEMISTRY);
        light->setTintlockProfileId(
            int(DeviceDictionary::getInstance()->getTintlockProfileId(supply->getSerialNumber(), chemistry)));
        // Takes the position from the spacing of three and applies the light's own channel count:
        // with a count of 4, channel 9 becomes 12.
        light->setChannel((light->channel() / 3) * light->getChannelCount());
    }
    if (has(PROPERTY_RESOLUTION)) {
        const QString resolution = supply->getProperty(PROPERTY_RESOLUTION);
        light->setProperty(PROPERTY_RESOLUTION, resolution);
        derive(PROPERTY_RESOLUTION, PROPERTY_RESOLUTION);
        shapeChannel(PROPERTY_RESOLUTION);
        // A 16 bit value takes two channels. This must come before the offsets below, or the start
        // address would be doubled with it.
        if (resolution == kSixteenBit)
            light->setChannel(light->channel() * 2);
    }
    if (has(PROPERTY_DMX_ADDRESS)) {
        // Only a real start address moves the lights: 0 or a text that is no
        // address leaves them where the reply put them.
        shapeChannel(PROPERTY_DMX_ADDRESS);
        const quint32 address = unsignedValue(supply->getProperty(PROPERTY_DMX_ADDRESS));
        // An address counts from 1 and the channel from 0, so address 1 adds nothing and address
        // 101 adds 100.
        if (address >= kFirstDmxAddress && address <= kLastDmxAddress)
            light->setChannel(light->channel() + int(address - 1));
    }
    if (has(PROPERTY_BASE_LIGHT_NUMBER)) {
        shapeChannel(PROPERTY_BASE_LIGHT_NUMBER);
        // The base number counts lights of three channels, so 2 moves the light by 6.
        const quint32 base = unsignedValue(supply->getProperty(PROPERTY_BASE_LIGHT_NUMBER));
        light->setChannel(light->channel() + int(quint16(3u * base)));
    }
    // The connected chemistry replaces the supply's own as the light's chemistry. An earlier doubt
    // concerned the replaced value, so it is dropped and judged anew by the source that counts
    // now.
    if (has(PROPERTY_CONNECTED_LED_CHEMISTRY)) {
        light->setProperty(PROPERTY_LED_CHEMISTRY, supply->getProperty(PROPERTY_CONNECTED_LED_CHEMISTRY));
        unconfirmed.removeAll(PROPERTY_LED_CHEMISTRY);
        derive(PROPERTY_CONNECTED_LED_CHEMISTRY, PROPERTY_LED_CHEMISTRY);
    }
    return unconfirmed;
}

// Takes over the lights: each is added to the model or deleted here, after a light already held
// has taken what it needs from it.
void MapBuilder::handleDiscoveredFixtures(const QString &address, const QList<Light *> &lights)
{
    DataSupply *supply = m_mapModel ? m_mapModel->getVexaDataSupplyByIP(address) : nullptr;
    if (!supply) {
        qDeleteAll(lights); // nobody takes them
        return;
    }
    for (Light *light : lights) {
        if (!light)
            continue;
        // Kept before applyOutputSettings() gives the light a new uid; the size of the delivered
        // one tells which kind of light this is.
        const quint64 delivered = light->uid();
        // A uid up to this limit is only a number behind the supply, and such a light gets its
        // values from the supply's settings. A larger one is the fixture's own and stays as it is.
        const bool channelAddressed = delivered <= MaxChannelAddressedUid;
        QStringList unconfirmed;
        if (channelAddressed)
            unconfirmed = applyOutputSettings(supply, light, delivered);
        else
            light->setChannel(-1); // no address until its own is read
        // Read again, because a channel-addressed light has a new uid by now.
        const quint64 uid = light->uid();
        DeviceReply::storeName(light, light->name());
        // Values derived from unreported supply settings are left out of the marking, so they do
        // not pass for the device's.
        if (channelAddressed)
            DeviceReply::markAll(light, unconfirmed);
        else
            dropOtherCopies(supply, light);
        DeviceReply::markFound(light);
        Light *held = m_mapModel->getLight(uid);
        if (held && held != light) {
            // The model keeps the light it holds, with its name and place;
            // what the reply gives is the device's, and the light is there.
            DeviceReply::markFound(held);
            // Not done for a fixture with its own uid: its channel was just set to -1, and the
            // held light may have a real one.
            if (channelAddressed)
                DeviceReply::takeValues(held, light);
            delete light;
        } else if (!held) {
            // The position is asked for before the light joins the model, so the light is not
            // counted as its own neighbour.
            light->setGeometry(getNextLightPosition(supply->uid()));
            light->setDataSupplyUID(supply->uid());
            if (!m_mapModel->addLight(light))
                delete light;
        }
        // Listed behind this supply, the light stands behind it alone.
        m_mapModel->attachLight(uid, supply->uid());
        if (channelAddressed)
            emit signalDeviceStateChanged(uid, kStateNotConfigurable);
    }
    supply->buildLightPtrList();
}

// The fixture the device reports is one light of that serial number: a
// held light of it under another uid (a file's copy) goes.
void MapBuilder::dropOtherCopies(DataSupply *supply, const Light *fixture)
{
    // A copy of the list, as deleting a light may change the supply's own list during the loop.
    const QList<quint64> uids = supply->getLights();
    for (quint64 uid : uids) {
        const Light *held = m_mapModel->getLight(uid);
        // Node lights share the serial number of their primary light and are no copies; their node
        // id keeps them from being dropped.
        if (held && uid != fixture->uid() && held->serialNumber() == fixture->serialNumber()
            && held->getNodeID().isNull()) {
            // Copied first, since the light is gone once removedLight() needs its place to close
            // the gap.
            const Geometry kept = held->geometry();
            m_mapModel->deleteLight(uid);
            removedLight(supply->uid(), kept);
        }
    }
}

void MapBuilder::handleDiscoveredUSBFixtures(quint64 interfaceUid, quint8 port, const QList<Light *> &lights)
{
    // Looked up by uid, because the address text is the same for USB interfaces.
    DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(interfaceUid) : nullptr;
    if (!supply) {
        qDeleteAll(lights);
        return;
    }
    QList<std::pair<QString, QString>> readList;
    const QString uidText = QString::number(interfaceUid);
    for (Light *light : lights) {
        if (!light)
            continue;
        DeviceReply::storeName(light, light->name());
        DeviceReply::markFound(light);
        // The model may keep its own light of this uid, and that one has been found by the
        // device's listing just as well.
        if (Light *held = m_mapModel->getLight(light->uid()); held && held != light)
            DeviceReply::markFound(held);
        light->setGeometry(getNextLightPosition(supply->uid()));
        light->setDataSupplyUID(supply->uid());
        light->setPortNumber(port);
        // Serial number and uid are read now, because the light may not outlive the attempt to add
        // it.
        const QString serial = light->getSerialNumberString();
        const quint64 uid = light->uid();
        // A refused light is deleted only if the model does not hold this very object; otherwise
        // the model would be left with a dangling pointer.
        if (!m_mapModel->addLight(light) && m_mapModel->getLight(uid) != light)
            delete light;
        m_mapModel->attachLight(uid, supply->uid());
        readList.append({uidText, serial});
    }
    supply->buildLightPtrList();
    // The listing gives no values for these fixtures, so a read follows. It is one job for the
    // whole port, with the interface's uid as the key.
    if (!readList.isEmpty())
        readUSBFixtures(readList, kUsbFixtureCategories, 0);
}

// ---------------------------------------------------------------- placement

Geometry MapBuilder::getNextLightPosition(quint64 supplyUid) const
{
    if (!m_mapModel)
        return Geometry();
    // A supply with lights gets the new one to the right of its rightmost. Without lights, or with
    // an unknown uid, the light starts a row one spacing on from the lights of the whole map.
    QList<Light *> lights;
    if (DataSupply *supply = m_mapModel->getDataSupply(supplyUid))
        lights = supply->getAllLights();
    if (!lights.isEmpty()) {
        Geometry next = getLastLightPosition(lights, true);
        next.x += LightSpacing;
        return next;
    }
    Geometry next = getLastLightPosition(m_mapModel->getLights().values(), false);
    next.y += LightSpacing;
    return next;
}

Geometry MapBuilder::getLastLightPosition(const QList<Light *> &lights, bool rightmost)
{
    return LightPlacement::getLastLightPosition(lights, rightmost);
}

// Closes the gap a deleted light left: with lights at 0, 1, 2 and 3 spacings and the one at 1
// gone, the last two move to 1 and 2. Call it after the deletion and with a copy of the place, not
// a reference into the deleted light.
void MapBuilder::removedLight(quint64 supplyUid, const Geometry &geometry)
{
    DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(supplyUid) : nullptr;
    if (!supply)
        return;
    for (Light *light : supply->getAllLights()) {
        Geometry g = light->geometry();
        if (g.x >= geometry.x) {
            g.x -= LightSpacing;
            light->setGeometry(g);
        }
    }
}

// The counterpart of removedLight(): makes room at a place before a light goes there. A light
// standing exactly at that x moves too, so the new light must not yet be among the supply's lights
// or it would be pushed along.
void MapBuilder::insertedLight(quint64 supplyUid, const Geometry &geometry)
{
    DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(supplyUid) : nullptr;
    if (!supply)
        return;
    for (Light *light : supply->getAllLights()) {
        Geometry g = light->geometry();
        if (g.x >= geometry.x) {
            g.x += LightSpacing;
            light->setGeometry(g);
        }
    }
}

// ------------------------------------------------------------- read results

Light *MapBuilder::primaryLight(quint64 serial)
{
    // A shortcut around the search by serial number, which would otherwise run for each value
    // read. Needs a model; callers check for one.
    const auto cached = m_primaryBySerial.constFind(serial);
    if (cached != m_primaryBySerial.constEnd()) {
        // The cache is not told of deletions or changed uids, so a hit counts only if the light
        // still exists, has this serial number and is still the primary one. Otherwise the search
        // below corrects the entry.
        Light *light = m_mapModel->getLight(cached.value());
        if (light && light->serialNumber() == serial && light->isPrimaryLight())
            return light;
    }
    Light *light = m_mapModel->getPrimaryLightBySerialNumber(serial);
    // Misses are not cached, so a light added later is found on the next call.
    if (light)
        m_primaryBySerial.insert(serial, light->uid());
    else
        m_primaryBySerial.remove(serial);
    return light;
}

void MapBuilder::setLightProperty(Light *light, const QString &name, const QString &value)
{
    if (!light)
        return;
    // A description that names no model (the device info of a model without
    // secondary models finds none) keeps the name discovery gave; a name from
    // a file or the user is kept.
    if (name == PROPERTY_DEVICE_MODEL_DESCRIPTION && value != UNKNOWN_DEVICE
        && (light->reported().has(ReportedValues::name()) || light->name().isEmpty()))
        DeviceReply::storeName(light, value);
    // Runs for the model description as well, whether or not it became the name.
    DeviceReply::storeProperty(light, name, value);
}

void MapBuilder::handleQueryResult(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                                   const QString &propertyValue)
{
    if (!m_mapModel)
        return;
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    WrittenValues::Mismatch mismatch;
    // Settled before the kinds of device part ways, as a write can concern a supply or a fixture.
    // The signal waits until the value is stored, so whoever hears it finds the value read in the
    // model.
    const bool notKept = m_writtenValues.take(serial, propertyName, propertyValue, &mismatch);
    // Supplies are tried first; only a serial number no supply has is looked for among the lights.
    if (DataSupply *supply = m_mapModel->getDataSupply(serial)) {
        DeviceReply::storeProperty(supply, propertyName, propertyValue);
        // The name a supply's discovery reply gives, read as a property.
        if (propertyName == kDeviceName && !propertyValue.isEmpty() && !supply->isUsbType())
            DeviceReply::storeName(supply, propertyValue);
        emit signalDeviceStateChanged(serial, kStateValueStored);
        emit signalMapModelChange(ipAddress);
        if (notKept)
            emit signalWriteNotKept(supply->name(), mismatch.property, mismatch.asked, mismatch.read);
        return;
    }
    // Several lights can share a fixture's serial number; the reply speaks for the primary one and
    // is passed on to its nodes from there.
    Light *primary = primaryLight(serial);
    if (!primary)
        return;
    // A pixel fixture answers once for all its lights, so its node lights get the value too.
    if (primary->hasProperty(PROPERTY_PIXEL_CELL_COUNT)) {
        // The address alone differs from light to light. With 1 read and three channels a light,
        // the primary has 1 and the nodes get 4, 7 and so on, which is why i starts at 1.
        const bool address = propertyName.compare(PROPERTY_DMX_ADDRESS, Qt::CaseInsensitive) == 0;
        const int first = intValue(propertyValue);
        int i = 1;
        for (Light *node : m_mapModel->getNodeLightsOnFixture(primary)) {
            if (address) {
                setLightProperty(node, propertyName, QString::number(first + i * primary->getChannelCount()));
                ++i;
            } else {
                setLightProperty(node, propertyName, propertyValue);
            }
        }
    }
    setLightProperty(primary, propertyName, propertyValue);
    emit signalDeviceStateChanged(primary->uid(), kStateValueStored);
    emit signalMapModelChange(ipAddress);
    if (notKept)
        emit signalWriteNotKept(primary->name(), mismatch.property, mismatch.asked, mismatch.read);
}

// USB replies name the interface by uid, not by serial text, and store into supplies only.
void MapBuilder::handleUSBReadReply(quint64 uid, const QString &propertyName, const QString &propertyValue)
{
    qDebug() << "handleUSBReadReply -> " << propertyName << "   " << propertyValue;
    if (!m_mapModel)
        return;
    DataSupply *supply = m_mapModel->getDataSupply(uid);
    if (!supply)
        return;
    DeviceReply::storeProperty(supply, propertyName, propertyValue);
    // The address text the pages compare with: "USB_Device" for an interface.
    emit signalMapModelChange(supply->getIPAddress());
}

void MapBuilder::handleDeviceReadEnd(const QString &serialNumber, int state)
{
    // What its read did not answer of a write is not confirmed.
    reportUnanswered(ZQUtilities::serialNumberToInt(serialNumber), false);
    // Comes after the unanswered writes were reported, so the values shown when the read's state
    // arrives are already put back.
    handleDeviceEnd(serialNumber, state, false);
}

void MapBuilder::handleDeviceWriteEnd(const QString &serialNumber, int state)
{
    // Open writes are not judged here: the read-back that this end starts has yet to ask the
    // device.
    handleDeviceEnd(serialNumber, state, true);
}

void MapBuilder::handleDeviceEnd(const QString &serialNumber, int state, bool write)
{
    if (!m_mapModel)
        return;
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (DataSupply *supply = m_mapModel->getDataSupply(serial)) {
        const bool keypad = DeviceDictionary::getInstance()->isKeystraUToneKeypad(serial);
        // The end of a write goes on to a read-back, and for a keypad also to its web interface.
        // The end of a keypad's read starts reading the rest from there, and getKeypadSettings()
        // sends the state in place of the job's.
        if (write) {
            emit signalDeviceStateChanged(serial, state);
            if (!supply->isUsbType())
                readBackLater(supply->getIPAddress(), serialNumber);
            // This can run the event loop, during which the supply may be deleted, so supply must
            // not be used after it.
            if (keypad)
                setKeypadSettings(supply);
        } else if (keypad) {
            getKeypadSettings(supply);
        } else {
            emit signalDeviceStateChanged(serial, state);
        }
        return;
    }
    Light *primary = primaryLight(serial);
    if (!primary)
        return;
    // The pixel counts may have come with this job, so the node lights are brought in line before
    // the end is announced.
    if (primary->hasProperty(PROPERTY_PIXEL_CELL_COUNT))
        adjustNodeLights(primary);
    emit signalDeviceStateChanged(primary->uid(), state);
    if (write) {
        // A fixture is reached through its supply: the read-back goes to the supply's address with
        // the fixture's serial number.
        const DataSupply *supply = m_mapModel->getDataSupply(primary->DataSupplyUID());
        if (supply && !supply->isUsbType())
            readBackLater(supply->getIPAddress(), serialNumber);
    }
}

void MapBuilder::readBackLater(const QString &address, const QString &serialNumber)
{
    // A sent write is no proof: memory writes get no acknowledgement. The
    // model takes what the device holds, so a dropped write shows the old
    // value again. One read for all the devices of one write job; a keypad
    // is read like every other supply.
    if (m_readBacks.isEmpty())
        QTimer::singleShot(0, this, &MapBuilder::readBack);
    // The same device can come from an ended write and from an unconfirmed one; it is still read
    // once. The emptiness test above must stay ahead of this append, as only the first entry
    // starts the timer.
    const std::pair<QString, QString> device(address, serialNumber);
    if (!m_readBacks.contains(device))
        m_readBacks.append(device);
}

// An updated supply reports its new firmware version only in its discovery
// reply: it is discovered again, so the model holds what it runs.
void MapBuilder::handleFirmwareUpdateState(int taskID, VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                           const QStringList &serialNumbers)
{
    Q_UNUSED(taskID)
    if (!m_mapModel || state != VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED)
        return;
    // Keyed by address, so supplies are listed once each. Serial numbers of fixtures, unknown ones
    // and USB supplies fall out, and without any left no job is made.
    QHash<QString, QList<QString>> table;
    for (const QString &text : serialNumbers) {
        const DataSupply *supply = m_mapModel->getDataSupply(ZQUtilities::serialNumberToInt(text));
        if (supply && !supply->isUsbType())
            table.insert(supply->getIPAddress(), {});
    }
    if (!table.isEmpty())
        createJob(table, DeviceControlTask::HXU, DeviceControlTask::DISCOVER, {}, 0);
}

// Has to be called before the read-back can answer, since a reply is compared only with what is
// already expected.
void MapBuilder::expectWrittenValues(const QHash<QString, QList<QString>> &devices,
                                     const QHash<QString, QString> &properties)
{
    m_writtenValues.expect(devices, properties);
}

// For a value that is no longer to be compared; left in place, it would be reported as unanswered
// when the next read of the device ends.
void MapBuilder::withdrawWrittenValue(const QString &serialNumber, const QString &property)
{
    m_writtenValues.withdraw(ZQUtilities::serialNumberToInt(serialNumber), property);
}

void MapBuilder::readBack()
{
    // The list is emptied before the job is made, so a device added from then on finds it empty
    // and starts a timer of its own.
    const QList<std::pair<QString, QString>> devices = std::exchange(m_readBacks, {});
    if (devices.isEmpty())
        return;
    readDevices(devices, kUsbFixtureCategories, 0); // every category
}

// A supply's name or universe write went out: its discovery reply tells
// what the device holds.
void MapBuilder::identityWritten(const QString &address, const QString &key, const QString &value)
{
    const DataSupply *supply = m_mapModel ? m_mapModel->getVexaDataSupplyByIP(address) : nullptr;
    if (!supply)
        return;
    // Noted under the uid, because the discovery reply is matched by uid and the address may have
    // changed by then.
    m_writtenValues.expectIdentity(supply->uid(), key, value);
    if (m_identityReadBacks.isEmpty())
        QTimer::singleShot(0, this, &MapBuilder::readBackIdentity);
    // One entry for each address: writing both name and universe leads to a single discovery that
    // settles both.
    m_identityReadBacks.insert(address, supply->uid());
}

void MapBuilder::readBackIdentity()
{
    const QHash<QString, quint64> supplies = std::exchange(m_identityReadBacks, {});
    if (supplies.isEmpty())
        return;
    QHash<QString, QList<QString>> table;
    for (auto it = supplies.cbegin(); it != supplies.cend(); ++it)
        table.insert(it.key(), {});
    // Discovery without a read is enough, as its reply carries name and universe.
    const int task = createJob(table, DeviceControlTask::HXU, DeviceControlTask::DISCOVER, {}, 0);
    // Kept until the task is seen to have ended; what is still open for these uids then counts as
    // unanswered.
    m_identityJobs.insert(task, supplies.values());
}

// A discovery that ended leaves the names and universes its supplies did
// not answer unconfirmed.
void MapBuilder::checkReadBackJobs()
{
    // Several identity jobs can be open at once, so each is checked; those still running stay for
    // a later call.
    for (auto it = m_identityJobs.begin(); it != m_identityJobs.end();) {
        if (m_networkActivity->isTaskRunning(it.key())) {
            ++it;
            continue;
        }
        // Copied out first, since erasing the entry would take the list with it.
        const QList<quint64> serials = it.value();
        it = m_identityJobs.erase(it);
        for (const quint64 serial : serials)
            reportUnanswered(serial, true);
    }
}

// The model shows again what the device last said, not as the device's:
// neither value is confirmed until a reply (a late one too) settles it. The
// window says the write was not confirmed.
void MapBuilder::reportUnanswered(quint64 serial, bool identity)
{
    // The flag chooses which writes are judged: name and universe after a discovery, the other
    // properties after a read. Either job says nothing about the other's values.
    const QList<WrittenValues::Mismatch> left = m_writtenValues.unanswered(serial, identity);
    if (left.isEmpty() || !m_mapModel)
        return;
    DataSupply *supply = m_mapModel->getDataSupply(serial);
    // Comes after the model check above, because primaryLight() uses the model without testing it.
    Light *primary = supply ? nullptr : primaryLight(serial);
    for (const WrittenValues::Mismatch &value : left) {
        QString device;
        if (supply) {
            DeviceReply::restoreUnconfirmed(supply, value.key);
            device = supply->name();
        } else if (primary) {
            DeviceReply::restoreUnconfirmed(primary, value.key);
            device = primary->name();
        } else {
            // The device has left the model meanwhile; its serial number still tells the user
            // which write is meant.
            device = ZQUtilities::serialNumberToString(serial);
        }
        emit signalWriteUnanswered(device, value.property, value.asked);
    }
    emit signalMapModelChange(supply ? supply->getIPAddress() : QString());
}

void MapBuilder::adjustNodeLights(Light *primary)
{
    // Brings the number of node lights in line with the fixture's pixel counts: 48 pixels in cells
    // of 12 make 4 lights, the primary and 3 nodes. No cell count gives 1, which also keeps the
    // division from a divisor of 0.
    const int cells = intValue(primary->getProperty(PROPERTY_PIXEL_CELL_COUNT));
    const int pixels = primary->hasProperty(PROPERTY_PHYSICAL_PIXEL_COUNT)
        ? intValue(primary->getProperty(PROPERTY_PHYSICAL_PIXEL_COUNT))
        : 1;
    // A device's counts are outside data: one fixture holds at most as many
    // lights as a port has channels.
    const int wanted = std::min(cells > 0 ? pixels / cells : 1, MaxLightsPerFixture);
    const QList<Light *> nodes = m_mapModel->getNodeLightsOnFixture(primary);
    const int channels = primary->getChannelCount();
    // Node lights of a fixture whose address was not read have none either.
    auto placeNode = [primary, channels](Light *node, int i) {
        // Called with i from 1, as the primary is light 0. The property counts from 1 and the
        // channel from 0: with a primary at channel 0 and four channels, nodes 1 and 2 get
        // addresses 5 and 9.
        if (primary->channel() < 0) {
            node->removeProperty(PROPERTY_DMX_ADDRESS);
            node->setChannel(-1);
        } else {
            node->setProperty(PROPERTY_DMX_ADDRESS, QString::number(primary->channel() + i * channels + 1));
        }
    };

    // With the right number already there, the nodes keep their uids and places and only their
    // values are renewed.
    if (nodes.size() + 1 == wanted) {
        int i = 1;
        for (Light *node : nodes) {
            // Copied before the node is placed, so the node's own address is not overwritten by
            // the primary's.
            node->copyProperties(primary);
            placeNode(node, i);
            DeviceReply::followPrimary(node, primary);
            ++i;
            emit signalDeviceStateChanged(node->uid(), kStateNotConfigurable);
        }
        return;
    }

    const quint64 supplyUid = primary->DataSupplyUID();
    // The number differs, so the nodes are made anew rather than topped up. Each deletion closes
    // its gap at once, which keeps the remaining places true for the next one.
    for (Light *node : nodes) {
        const Geometry kept = node->geometry();
        m_mapModel->deleteLight(node->uid());
        removedLight(supplyUid, kept);
    }
    QList<quint64> created;
    // Read after the deletions, because closing the gaps can move the primary light too.
    Geometry geometry = primary->geometry();
    for (int i = 1; i < wanted; ++i) {
        auto *node = new Light(nullptr);
        node->copySyncProperties(primary);
        node->setDataSupplyUID(supplyUid);
        node->setUID(m_mapModel->getUniqueID());
        // The node id sets a node light apart from a second copy of the fixture; dropOtherCopies()
        // relies on it.
        node->createNodeID();
        placeNode(node, i);
        DeviceReply::followPrimary(node, primary);
        // Nodes stand in a row after the primary light, one spacing further each time.
        geometry.x += LightSpacing;
        node->setGeometry(geometry);
        // Room is made before the node joins the supply; otherwise the node would be shifted with
        // its neighbours.
        insertedLight(supplyUid, geometry);
        if (DataSupply *supply = m_mapModel->getDataSupply(supplyUid))
            supply->addLight(node->uid());
        // Taken while the node surely exists; the list of created uids must not depend on the
        // object.
        const quint64 uid = node->uid();
        if (!m_mapModel->addLight(node)) {
            delete node;
            continue;
        }
        created.append(uid);
    }
    // Sent once the whole fixture stands, so a receiver does not meet it half built.
    for (const quint64 uid : created)
        emit signalDeviceStateChanged(uid, kStateNotConfigurable);
}

// ----------------------------------------------------------- keypad mirroring

Comm *MapBuilder::keypadClient()
{
    Comm *comm = Comm::Instance();
    // The flag makes sure the reply signal is connected once; a second connection would handle
    // each reply twice. Code here should get the client through this method, or replies go
    // unheard.
    if (!m_keypadRepliesHeard) {
        m_keypadRepliesHeard = true;
        connect(comm, &Comm::keypadReplied, this, &MapBuilder::handleKeypadReply);
    }
    return comm;
}

void MapBuilder::getKeypadSettings(DataSupply *supply)
{
    if (!supply)
        return;
    Comm *comm = keypadClient();
    // The address comes first, as the requests after it go to whatever address the client holds.
    comm->setAddress(supply->getIPAddress());
    comm->getConfig();
    comm->getStatus();
    comm->getAmbient();
    comm->getSupport();
    comm->sendDelay(300);
    // The scene data is read between saving and restoring the active scene, so the keypad returns
    // to the scene it showed before. Keep the three in this order.
    comm->sendSaveActiveScene();
    comm->getAllSceneData();
    comm->sendDelay(300);
    comm->sendRestoreActiveScene();
    // Sent when the requests have been issued, not when they are answered; the values come in
    // later through handleKeypadReply().
    emit signalDeviceStateChanged(supply->getSerialNumber(), 2);
}

void MapBuilder::setKeypadSettings(DataSupply *supply)
{
    if (!supply)
        return;
    Comm *comm = keypadClient();
    // Copied now, because the supply may no longer exist after sendConfig().
    const quint64 uid = supply->uid();
    const QString address = supply->getIPAddress();
    // This keypad's own configuration: what its replies gave, what was typed
    // for it. A value its record lacks is not set, so it is not sent.
    SystemConfiguration *config = SystemConfiguration::ofKeypad(address);
    comm->setAddress(address);
    config->setName(supply->name(), false);
    config->setIpAddress(address, false);
    // The supply keeps its universe in its universe number.
    config->setUniverse(int(supply->getUniverseNumber()), false);
    // Leaves a value the record lacks untouched, instead of setting it to the 0 that
    // keypadNumber() would give.
    auto number = [supply](const QString &name, const std::function<void(int)> &set) {
        if (supply->hasProperty(name))
            set(keypadNumber(supply, name));
    };
    number(PROPERTY_PROTOCOL_VERSION, [config](int n) { config->setVexaMode(n, false); });
    number(PROPERTY_VEXA_OUTPUT_LIGHTS_PER_PORT, [config](int n) { config->setLightsPerPort(n, false); });
    number(PROPERTY_START_UP_SHOW, [config](int n) { config->setStartupButton(n, false); });
    number(PROPERTY_KEYSTRA_TINTLOCK_PROFILE,
           [config](int n) { config->setFixtureClass(ColorUtils::TintlockProfileID(n), false); });
    number(PROPERTY_SOUND_ON_KEYPRESS, [config](int n) { config->setBuzzerState(n != 0, false); });
    number(PROPERTY_NIGHT_MODE, [config](int n) { config->setNightLightEnabled(n != 0, false); });
    number(PROPERTY_PANEL_LOCKOUT, [config](int n) { config->setLockOutCheckBoxState(n != 0, false); });
    number(PROPERTY_PROXIMITY_SENSOR, [config](int n) { config->setProximitySensorState(n != 0, false); });
    // A missing panel mode reads as 0, so panelMode means something only together with this flag.
    const bool panelModeKnown = supply->hasProperty(PROPERTY_PANEL_MODE);
    const int panelMode = keypadNumber(supply, PROPERTY_PANEL_MODE);

    // The old setting must be read before the new one is stored. Only going from broadcast to
    // unicast counts as a switch, not the way back.
    const bool wasUnicast = config->DMXUnicast();
    bool switched = false;
    if (supply->hasProperty(PROPERTY_NETWORK_MODE)) {
        config->setDMXUnicast(supply->getProperty(PROPERTY_NETWORK_MODE) == kUnicast, false);
        switched = !wasUnicast && config->DMXUnicast();
    }
    bool addressChanged = false;
    if (supply->hasProperty(PROPERTY_UNICAST_IP_ADDRESS)) {
        const QString oldUnicast = config->DMXUnicastIpAddress();
        // A read gives the device's number (lowest byte first), the mirror a dotted text.
        QString newUnicast = supply->getProperty(PROPERTY_UNICAST_IP_ADDRESS);
        bool isNumber = false;
        // A dotted text does not parse as a number and is taken as it stands; only the device's
        // number is converted.
        const quint32 unicastValue = newUnicast.toUInt(&isNumber, 10);
        if (isNumber)
            newUnicast = SystemConfiguration::unicastAddressFromInt(qint32(unicastValue));
        config->setDMXUnicastIpAddress(newUnicast, false);
        addressChanged = newUnicast != oldUnicast;
    }
    const bool networkChanged = switched || addressChanged;

    // Show buttons: only those this keypad said or that were set for it.
    auto held = [config](int button) { return config->holds(QStringLiteral("button%1").arg(button)); };
    // Buttons count from 1 and isSceneEnabled() from 0, hence the button - 1 below.
    QList<std::pair<int, bool>> buttons;
    if (panelModeKnown && panelMode == kDiscreteDimmingMode) {
        bool anyOfFour = false;
        bool allFourHeld = true;
        for (int button = 1; button <= 4; ++button) {
            anyOfFour = anyOfFour || (held(button) && config->isSceneEnabled(button - 1));
            allFourHeld = allFourHeld && held(button);
        }
        // In this panel mode the first four shows are not all left off: if the keypad is known to
        // have every one disabled, they are switched on. With one of them unknown, nothing is
        // assumed and nothing changes.
        if (allFourHeld && !anyOfFour) {
            config->setScene1CheckBoxState(true, false);
            config->setScene2CheckBoxState(true, false);
            config->setScene3CheckBoxState(true, false);
            config->setScene4CheckBoxState(true, false);
        }
        buttons = {{5, false}, {6, false}};
        config->setScene5CheckBoxState(true, false);
        config->setScene6CheckBoxState(true, false);
    } else {
        for (int button = 5; button <= 6; ++button) {
            if (held(button))
                buttons.append({button, config->isSceneEnabled(button - 1)});
        }
    }
    // Runs after the block above, so it sends the states that block may just have changed.
    for (int button = 1; button <= 4; ++button) {
        if (held(button))
            buttons.append({button, config->isSceneEnabled(button - 1)});
    }
    if (panelModeKnown)
        config->setButtonMode(panelMode, false);
    // The client works with this keypad now.
    SystemConfiguration::Instance()->follow(*config);

    // This and the support values are taken before anything is sent: replies arriving during the
    // pause could change the configuration, and the messages would no longer belong together.
    const QJsonObject sent = config->heldJson();
    QJsonObject support;
    if (config->holds(QStringLiteral("buzzer_enabled")))
        support.insert(QStringLiteral("buzzer_enabled"), config->buzzerState());
    if (config->holds(QStringLiteral("prox_enabled")))
        support.insert(QStringLiteral("prox_enabled"), config->proximitySensorState());
    if (config->holds(QStringLiteral("startup_button")))
        support.insert(QStringLiteral("startup_button"), config->startupButton());
    // Known and value are kept apart, as a night light that is off must still be sent while an
    // unknown one must not.
    const bool nightKnown = config->holds(QStringLiteral("nightlight_enabled"));
    const bool night = config->nightlightEnabled();

    for (const auto &[button, enabled] : buttons)
        comm->setButtonEnabledDisabled(button, enabled);
    // The configuration's pause runs the event loop: the supply is looked up
    // again by its uid afterwards, and what follows goes to where it is now.
    comm->sendConfig({QString::fromUtf8(QJsonDocument(sent).toJson(QJsonDocument::Compact))}, QString());
    const DataSupply *after = m_mapModel ? m_mapModel->getDataSupply(uid) : nullptr;
    // The keypad was removed during the pause, so the remaining messages have no receiver.
    if (!after)
        return;
    // The client is shared, and another keypad may have been given to it during the pause.
    comm->setAddress(after->getIPAddress());
    if (!support.isEmpty()) {
        // Added after the emptiness test, so that it does not cause a message with no setting in
        // it.
        support.insert(QStringLiteral("save_settings"), true);
        comm->sendData(JSONHandler::SupportPath,
                       QString::fromUtf8(QJsonDocument(support).toJson(QJsonDocument::Compact)), true, false,
                       KEYSTRA_JSON_MESSAGES::POST_DATA);
    }
    if (nightKnown)
        comm->sendAmbient(night, 0, 0, 0);
    // Either network change, a switch to unicast or a new unicast address, asks the window to
    // wait.
    if (networkChanged)
        emit signalWaitTimer(KeypadNetworkWaitMs, QString());
}

namespace {

// The keypad values its supply record shows, by the keypad's JSON key.
const QList<std::pair<QString, QString>> &keypadRecordRows()
{
    // An empty property stands for the universe, which the supply keeps in a field of its own.
    // Both users of this table test for that before they use the property.
    static const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("universe"), QString()},
        {QStringLiteral("vexa_version"), PROPERTY_PROTOCOL_VERSION},
        {QStringLiteral("num_lights"), PROPERTY_VEXA_OUTPUT_LIGHTS_PER_PORT},
        {QStringLiteral("ui_mode"), PROPERTY_PANEL_MODE},
        {QStringLiteral("dmx_unicast"), PROPERTY_NETWORK_MODE},
        {QStringLiteral("dmx_unicast_ip"), PROPERTY_UNICAST_IP_ADDRESS},
        {QStringLiteral("startup_button"), PROPERTY_START_UP_SHOW},
        {QStringLiteral("tintlock_profile"), PROPERTY_KEYSTRA_TINTLOCK_PROFILE},
        {QStringLiteral("buzzer_enabled"), PROPERTY_SOUND_ON_KEYPRESS},
        {QStringLiteral("nightlight_enabled"), PROPERTY_NIGHT_MODE},
        {QStringLiteral("lock_out"), PROPERTY_PANEL_LOCKOUT},
        {QStringLiteral("prox_enabled"), PROPERTY_PROXIMITY_SENSOR}};
    return rows;
}

// The record's text of one keypad value.
QString keypadRecordText(const SystemConfiguration *config, const QString &key)
{
    // Expects a key of keypadRecordRows() other than the universe.
    if (key == QLatin1String("vexa_version"))
        return userFormat(PROPERTY_PROTOCOL_VERSION, config->VexaMode());
    if (key == QLatin1String("num_lights"))
        return QString::number(config->lightsPerPort());
    if (key == QLatin1String("ui_mode"))
        return userFormat(PROPERTY_PANEL_MODE, config->buttonMode());
    if (key == QLatin1String("dmx_unicast"))
        return config->DMXUnicast() ? kUnicast : kBroadcast;
    if (key == QLatin1String("dmx_unicast_ip"))
        return config->DMXUnicastIpAddress();
    if (key == QLatin1String("startup_button"))
        return userFormat(PROPERTY_START_UP_SHOW, config->startupButton());
    if (key == QLatin1String("tintlock_profile"))
        return QString::number(int(config->fixtureClass()));
    if (key == QLatin1String("buzzer_enabled"))
        return onOff(config->buzzerState());
    if (key == QLatin1String("nightlight_enabled"))
        return onOff(config->nightlightEnabled());
    if (key == QLatin1String("lock_out"))
        return onOff(config->lockOutCheckBoxState());
    // Reached by any key not named above, so a new row in the table needs its own branch here or
    // it would show the proximity sensor's state.
    return onOff(config->proximitySensorState());
}

} // namespace

// A keypad's web interface replied: its values enter the record like every
// other reply's, marked as the device's.
void MapBuilder::handleKeypadReply(const QString &address, const QStringList &keys)
{
    if (!m_mapModel)
        return;
    DataSupply *supply = m_mapModel->getVexaDataSupplyByIP(address);
    // The address may belong to another kind of supply, whose record must not receive keypad
    // values.
    if (!supply || !DeviceDictionary::getInstance()->isKeystraUToneKeypad(supply->getSerialNumber()))
        return;
    const SystemConfiguration *config = SystemConfiguration::ofKeypad(address);
    bool stored = false;
    for (const auto &[key, property] : keypadRecordRows()) {
        // Only what this reply contained is stored; other values of the configuration may be typed
        // ones and must not be marked as the device's.
        if (!keys.contains(key))
            continue;
        if (property.isEmpty())
            DeviceReply::storeUniverse(supply, quint32(config->universe()));
        else
            DeviceReply::storeProperty(supply, property, keypadRecordText(config, key));
        stored = true;
    }
    // A reply without any value of the record changes nothing the map shows and is not announced.
    if (stored)
        emit signalMapModelChange(address);
}

// An entry point for callers outside the signal connection; it does the same as the signal.
void MapBuilder::handleKeystraConfigurationChanged()
{
    mirrorKeypadConfiguration();
}

// The configuration the program works with (a loaded configuration file,
// the on-screen keypad) into its keypad's record: only the values it holds.
void MapBuilder::mirrorKeypadConfiguration()
{
    if (!m_mapModel)
        return;
    // The working configuration, not the one kept for a keypad's address; its own address decides
    // which supply it belongs to.
    SystemConfiguration *config = SystemConfiguration::Instance();
    const QString address = config->ipAddress();
    DataSupply *supply = m_mapModel->getVexaDataSupplyByIP(address);
    if (!supply || !DeviceDictionary::getInstance()->isKeystraUToneKeypad(supply->getSerialNumber()))
        return;
    for (const auto &[key, property] : keypadRecordRows()) {
        if (!config->holds(key))
            continue;
        // Set directly and not through DeviceReply, because these values come from a file or the
        // user and must not count as reported by the keypad.
        if (property.isEmpty())
            supply->setUniverseNumber(quint32(config->universe()));
        else
            supply->setProperty(property, keypadRecordText(config, key));
    }
    emit signalMapModelChange(address);
}
