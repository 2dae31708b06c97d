#include "SettingsPage.h"

#include "MapModel.h"
#include "MaskInputValidator.h"
#include "PropertySpinBox.h"
#include "PropertyWidget.h"
#include "SettingsPageNames.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyNames.h"
#include "dictionary/UtilitiesConstants.h"
#include "dictionary/ZQUtilities.h"
#include "network/NetworkManager.h"

#include <QHostAddress>

#include <algorithm>

// The pending changes: what the rows report, the checks before they are
// written, and the write requests handed to the main window on apply.

using namespace SettingsPageNames;

namespace {

const QString STARTUP_CHANNEL = QStringLiteral("Startup Channel");
const QString PORT = QStringLiteral("Port");
const QList<QString> NETWORK_WRITE_EXCLUSIONS = {PROPERTY_BUTTONS_ENABLED};
constexpr int NAMES_PAUSE_MS = 1500;
constexpr int UNIVERSES_PAUSE_MS = 1500;
constexpr int ADDRESS_PAUSE_MS = 3000;

// "Default Gateway" in device form: the address's bytes reversed as one
// number. The parts are read as the address row reads them, in decimal, so
// a leading 0 is no octal; a text that is not four parts of 0 to 255 is 0.
QString gatewayToDevice(const QString &text)
{
    quint32 number = 0;
    if (IP_ADDRESS_REGEX.match(text).hasMatch()) {
        const QStringList parts = text.split(QLatin1Char('.'));
        for (auto it = parts.crbegin(); it != parts.crend(); ++it)
            number = (number << 8) | it->toUInt(nullptr, 10);
    }
    return QString::number(number);
}

// Each dotted part as a plain decimal number; the number of parts is kept.
QString normaliseAddress(const QString &text)
{
    QStringList parts;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        bool ok = false;
        const int number = part.toInt(&ok, 10);
        parts << QString::number(ok ? number : 0);
    }
    return parts.join(QLatin1Char('.'));
}

bool fullMatch(const QRegularExpression &expression, const QString &text)
{
    return expression.match(text).hasMatch();
}

// A write request of its own, for devices that cannot share one.
struct WriteRequest
{
    QHash<QString, QList<QString>> targets;
    QHash<QString, QString> properties;
    DeviceControlTask::DeviceType type;
};

// The targets split by device kind: the write interface refuses a batch of
// mixed kinds as a whole and sends none of it. Kinds in a fixed order, each
// address's serials in the order given.
QList<QHash<QString, QList<QString>>> byDeviceKind(const QHash<QString, QList<QString>> &targets)
{
    const DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    QMap<int, QHash<QString, QList<QString>>> kinds;
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        for (const QString &serial : it.value()) {
            const int kind = dictionary->getDeviceType(ZQUtilities::serialNumberToInt(serial));
            kinds[kind][it.key()] << serial;
        }
    }
    return kinds.values();
}

template <typename T>
QList<T *> ordered(const QSet<T *> &set)
{
    // A fixed order for the requests: by uid.
    QList<T *> list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end(), [](const T *a, const T *b) { return a->uid() < b->uid(); });
    return list;
}

// A selected device as it was before a pause: its uid and its name.
template <typename T>
struct Guard
{
    quint64 uid;
    QString name;
};

template <typename T>
QList<Guard<T>> guarded(const QSet<T *> &set)
{
    QList<Guard<T>> guards;
    for (T *device : set)
        guards.append({device->uid(), device->name()});
    return guards;
}

DataSupply *inModel(const MapModel *model, const Guard<DataSupply> &guard)
{
    return model->getDataSupply(guard.uid);
}

Light *inModel(const MapModel *model, const Guard<Light> &guard)
{
    return model->getLight(guard.uid);
}

// The model's devices of the guarded uids: a device rediscovered during a
// pause is the model's new object of the same uid.
template <typename T>
QSet<T *> present(const MapModel *model, const QList<Guard<T>> &guards)
{
    QSet<T *> out;
    if (!model)
        return out;
    for (const Guard<T> &guard : guards) {
        if (T *device = inModel(model, guard))
            out.insert(device);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- changes

void SettingsPage::onPropertyModified(const QString &property, const QString &value)
{
    const bool supplyName = sameName(property, NAME);
    const bool supplyAddress = sameName(property, PROPERTY_IP_ADDRESS);
    const bool supplyUniverse = sameName(property, VEXA_UNIVERSE_NAME);
    // The differ marker is no value: it is never written.
    const bool marker = value == DIFFER;
    if (!supplyName && !supplyAddress && !supplyUniverse) {
        if (marker) {
            m_modifiedProperties.remove(property);
            m_enteredValues.remove(property);
        } else {
            QString held = value;
            if (sameName(property, PROPERTY_DEFAULT_GATEWAY)) {
                m_enteredValues.insert(property, value);
                held = gatewayToDevice(value);
            }
            m_modifiedProperties.insert(property, held);
        }
    } else if (m_selectedDataSupplies.size() == 1) {
        const quint64 key = (*m_selectedDataSupplies.cbegin())->uid();
        if (supplyName) {
            if (marker)
                m_modifiedDataSupplyNames.clear();
            else
                m_modifiedDataSupplyNames.insert(key, value);
        } else if (supplyAddress) {
            if (marker) {
                m_modifiedDataSupplyIPAddresses.clear();
                m_enteredValues.remove(PROPERTY_IP_ADDRESS);
            } else {
                m_enteredValues.insert(PROPERTY_IP_ADDRESS, value);
                m_modifiedDataSupplyIPAddresses.insert(key, normaliseAddress(value));
            }
        } else {
            if (marker)
                m_modifiedDataSupplyUniverses.clear();
            else
                m_modifiedDataSupplyUniverses.insert(key, value);
        }
    }
    emit propertyModified();
}

void SettingsPage::onPropertyReset(const QString &propertyName)
{
    if (sameName(propertyName, NAME))
        m_modifiedDataSupplyNames.clear();
    if (sameName(propertyName, PROPERTY_IP_ADDRESS)) {
        m_modifiedDataSupplyIPAddresses.clear();
        m_enteredValues.remove(PROPERTY_IP_ADDRESS);
    }
    if (sameName(propertyName, VEXA_UNIVERSE_NAME))
        m_modifiedDataSupplyUniverses.clear();
    m_modifiedProperties.remove(propertyName);
    m_enteredValues.remove(propertyName);
    if (!hasModifications())
        emit signalAllPropertiesReset(m_selectedDataSupplies, m_selectedLights);
}

bool SettingsPage::hasModifications() const
{
    if (m_currentPage == PAGE_LIGHT) {
        if (m_dmxAddressEditor->isModified())
            return true;
        for (PropertyWidget *editor : m_lightPropertyEditors) {
            if (editor->isModified())
                return true;
        }
        for (PropertySpinBox *editor : m_startupColorEditors) {
            if (editor->isVisible() && editor->isModified())
                return true;
        }
        return false;
    }
    if (m_currentPage == PAGE_DATA_SUPPLY) {
        for (PropertyWidget *editor : m_dataSupplyHeaderEditors) {
            if (editor->isModified())
                return true;
        }
        for (PropertyWidget *editor : m_dataSupplyPropertyEditors) {
            if (editor->isModified())
                return true;
        }
    }
    return false;
}

void SettingsPage::UndoAll()
{
    clearPendingTables();
    emit resetProperty();
    emit signalAllPropertiesReset(m_selectedDataSupplies, m_selectedLights);
}

// Every pending value of a row that holds a validator must match it whole;
// the rows accept texts that may still become a match while being typed.
bool SettingsPage::checkPendingValues()
{
    QList<QPair<QString, QString>> refused;
    for (const QString &name : qAsConst(m_modifiedDataSupplyNames)) {
        if (!fullMatch(NAME_REGEX, name))
            refused << qMakePair(NAME, name);
    }
    for (auto it = m_modifiedProperties.cbegin(); it != m_modifiedProperties.cend(); ++it) {
        if (sameName(it.key(), PROPERTY_DEFAULT_GATEWAY)) {
            const QString entered = m_enteredValues.value(it.key());
            if (!fullMatch(IP_ADDRESS_REGEX, entered))
                refused << qMakePair(it.key(), entered);
        } else if (sameName(it.key(), PROPERTY_SUBNET_MASK)) {
            if (!MaskInputValidator::isDeviceForm(it.value()))
                refused << qMakePair(it.key(), it.value());
        } else if (it.key() == PROPERTY_UNICAST_IP_ADDRESS) {
            if (!fullMatch(IP_ADDRESS_REGEX, it.value()))
                refused << qMakePair(it.key(), it.value());
        } else if (sameName(it.key(), NAME)) {
            if (!fullMatch(NAME_REGEX, it.value()))
                refused << qMakePair(it.key(), it.value());
        }
    }
    if (refused.isEmpty())
        return true;
    handleInvalidPropertyValue(refused.first().first, refused.first().second);
    return false;
}

bool SettingsPage::acceptNewAddress()
{
    if (m_modifiedDataSupplyIPAddresses.isEmpty())
        return true;
    const QString entered = m_enteredValues.value(PROPERTY_IP_ADDRESS);
    const QString address = *m_modifiedDataSupplyIPAddresses.cbegin();
    const bool wellFormed = fullMatch(IP_ADDRESS_REGEX, entered) && fullMatch(IP_ADDRESS_REGEX, address);
    if (wellFormed && !ZQUtilities::isReservedIPAddress(address) && !isIPAddressInUse(address))
        return true;
    m_modifiedDataSupplyIPAddresses.clear();
    m_enteredValues.remove(PROPERTY_IP_ADDRESS);
    if (PropertyWidget *editor = m_dataSupplyHeaderEditors.value(KEY_IP))
        editor->onReset();
    handleInvalidPropertyValue(PROPERTY_IP_ADDRESS, wellFormed ? address : entered);
    if (!hasModifications())
        emit signalAllPropertiesReset(m_selectedDataSupplies, m_selectedLights);
    return false;
}

bool SettingsPage::ApplyAll()
{
    if (!acceptNewAddress() || !checkPendingValues())
        return false;

    // What the banner said of earlier applies ends here; what this one's
    // writes report, also during its pauses, is shown at its end.
    clearEarlierErrors();
    processUpdatedProperties();

    // The pauses between the writes are the devices'; the window repaints
    // and shows the banner meanwhile, and a rediscovery may move or delete a
    // selected device. Tables and selection are taken now; each write goes
    // to the address its supply holds when it goes out, and a supply that is
    // gone is not written.
    const QHash<quint64, QString> names = m_modifiedDataSupplyNames;
    const QHash<quint64, QString> universes = m_modifiedDataSupplyUniverses;
    const QHash<quint64, QString> addresses = m_modifiedDataSupplyIPAddresses;
    const bool propertiesWritten = !m_modifiedProperties.isEmpty();
    const QList<Guard<DataSupply>> supplies = guarded(m_selectedDataSupplies);
    const QList<Guard<Light>> lights = guarded(m_selectedLights);
    QList<QPair<quint64, QString>> notWritten; // supply uid, property
    const auto outNow = [&](const QHash<quint64, QString> &table, const QString &property) {
        QList<quint64> gone;
        const QHash<QString, QString> out = byCurrentAddress(table, &gone);
        for (const quint64 uid : gone)
            notWritten.append(qMakePair(uid, property));
        return out;
    };
    const bool pauses = !names.isEmpty() || !universes.isEmpty();
    const bool addressPause = propertiesWritten || pauses;
    if (pauses)
        beginDeviceWait();
    if (!names.isEmpty()) {
        waitForDevices(NAMES_PAUSE_MS);
        const QHash<QString, QString> out = outNow(names, NAME);
        if (!out.isEmpty())
            emit signalDataSupplyNamesChanged(out);
    }
    if (!universes.isEmpty()) {
        waitForDevices(UNIVERSES_PAUSE_MS);
        const QHash<QString, QString> out = outNow(universes, VEXA_UNIVERSE_NAME);
        if (!out.isEmpty())
            emit signalDataSupplyUniversesChanged(out);
    }
    if (!addresses.isEmpty()) {
        if (addressPause) {
            if (!pauses)
                beginDeviceWait();
            waitForDevices(ADDRESS_PAUSE_MS);
        }
        const QHash<QString, QString> out = outNow(addresses, PROPERTY_IP_ADDRESS);
        if (!out.isEmpty())
            emit signalDataSupplyIPAddressesChanged(out);
    }
    if (m_waitingForDevices)
        endDeviceWait();

    m_selectedDataSupplies = present(m_mapModel, supplies);
    m_selectedLights = present(m_mapModel, lights);
    updateSuppliesOutsideSubnet(names, universes, addresses);
    clearPendingTables();
    emit applyProperty();
    emit signalAllPropertiesReset(m_selectedDataSupplies, m_selectedLights);
    // A supply that is gone is said, not reported as done.
    for (const auto &entry : qAsConst(notWritten)) {
        QString name;
        for (const Guard<DataSupply> &supply : supplies) {
            if (supply.uid == entry.first)
                name = supply.name;
        }
        const QString line = tr("ERROR: %1: property \"%2\" was not written: the supply is no longer in the map.")
                                 .arg(name, entry.second);
        m_writeNotice = m_writeNotice.isEmpty() ? line : m_writeNotice + QLatin1Char('\n') + line;
    }
    showWriteNotice();
    return notWritten.isEmpty();
}

QHash<QString, QString> SettingsPage::byCurrentAddress(const QHash<quint64, QString> &table,
                                                       QList<quint64> *gone) const
{
    QHash<QString, QString> out;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(it.key()) : nullptr;
        if (supply)
            out.insert(supply->getIPAddress(), it.value());
        else if (gone)
            gone->append(it.key());
    }
    return out;
}

// The model's supplies outside the selected network are not updated by a
// discovery reply: they take the new values at once.
void SettingsPage::updateSuppliesOutsideSubnet(const QHash<quint64, QString> &names,
                                               const QHash<quint64, QString> &universes,
                                               const QHash<quint64, QString> &addresses)
{
    NetworkManager *network = NetworkManager::getInstance();
    for (DataSupply *supply : qAsConst(m_selectedDataSupplies)) {
        if (network->addressInSubnet(supply->getIPAddress()))
            continue;
        const quint64 uid = supply->uid();
        if (names.contains(uid))
            supply->setName(names.value(uid));
        if (universes.contains(uid)) {
            bool ok = false;
            const uint universe = universes.value(uid).toUInt(&ok, 10);
            supply->setUniverseNumber(ok ? universe : 0u);
        }
        if (addresses.contains(uid))
            supply->setIPAddress(QHostAddress(addresses.value(uid)));
    }
}

void SettingsPage::processUpdatedProperties()
{
    m_writeTargets.clear();
    // A value goes only to the devices whose rows the page showed for it: a
    // supply selected with its fixtures shows the fixtures' page, and the
    // supply's own settings were not on it.
    const QList<DataSupply *> supplies =
        m_currentPage == PAGE_DATA_SUPPLY ? ordered(m_selectedDataSupplies) : QList<DataSupply *>();
    const QList<Light *> lights = m_currentPage == PAGE_LIGHT ? ordered(m_selectedLights) : QList<Light *>();
    const QHash<Light *, QString> ownStartupColors = storePendingProperties(supplies, lights);

    DeviceControlTask::DeviceType deviceType = DeviceControlTask::ALL;
    if (!supplies.isEmpty() && lights.isEmpty())
        deviceType = DeviceControlTask::HXU;
    else if (supplies.isEmpty() && !lights.isEmpty())
        deviceType = DeviceControlTask::FIXTURE;

    if (m_modifiedProperties.isEmpty())
        return;
    const QHash<QString, QString> shared = m_modifiedProperties;

    for (DataSupply *supply : supplies) {
        if (supply->isUsbType())
            emit signalPropertiesChanged({{supply->getSerialNumberString(), {}}}, shared,
                                         DeviceControlTask::CONTROLLER);
        else
            m_writeTargets[supply->getIPAddress()] << supply->getSerialNumberString();
    }

    // USB fixtures: one request per interface and port, each with its port.
    QMap<QPair<QString, int>, QList<QString>> usbGroups;
    QList<WriteRequest> usbOwn;
    QList<WriteRequest> networkOwn;
    QHash<QString, QString> networkProperties = shared;
    for (const QString &name : NETWORK_WRITE_EXCLUSIONS)
        networkProperties.remove(name);
    for (Light *light : lights) {
        DataSupply *supply = supplyOf(light);
        if (!supply)
            continue;
        const bool own = ownStartupColors.contains(light);
        if (supply->isUsbType()) {
            const QString key = supply->getSerialNumberString();
            const int port = light->portNumber() & 0xFF;
            if (own) {
                QHash<QString, QString> properties = shared;
                properties.insert(PORT, QString::number(port));
                properties.insert(PROPERTY_STARTUP_COLORS, ownStartupColors.value(light));
                usbOwn.append({{{key, {light->getSerialNumberString()}}}, properties, DeviceControlTask::USB_FIXTURE});
            } else {
                usbGroups[qMakePair(key, port)] << light->getSerialNumberString();
            }
        } else if (own) {
            QHash<QString, QString> properties = networkProperties;
            properties.insert(PROPERTY_STARTUP_COLORS, ownStartupColors.value(light));
            networkOwn.append({{{supply->getIPAddress(), {light->getSerialNumberString()}}}, properties, deviceType});
        } else {
            m_writeTargets[supply->getIPAddress()] << light->getSerialNumberString();
        }
    }
    for (auto it = usbGroups.cbegin(); it != usbGroups.cend(); ++it) {
        QHash<QString, QString> properties = shared;
        properties.insert(PORT, QString::number(it.key().second));
        emit signalPropertiesChanged({{it.key().first, it.value()}}, properties, DeviceControlTask::USB_FIXTURE);
    }
    for (const WriteRequest &request : qAsConst(usbOwn))
        emit signalPropertiesChanged(request.targets, request.properties, request.type);
    for (const QHash<QString, QList<QString>> &targets : byDeviceKind(m_writeTargets))
        emit signalPropertiesChanged(targets, networkProperties, deviceType);
    for (const WriteRequest &request : qAsConst(networkOwn))
        emit signalPropertiesChanged(request.targets, request.properties, request.type);
}

// The pending values set on the model's supplies and lights. A changed DMX
// address moves the nodes of a pixel fixture with it; a changed start-up
// channel leaves each light its own packed start-up colours (one value
// cannot serve several lights), which come back by light.
QHash<Light *, QString> SettingsPage::storePendingProperties(const QList<DataSupply *> &supplies,
                                                             const QList<Light *> &lights)
{
    QHash<Light *, QString> ownStartupColors;
    m_valuesBeforeApply.clear();
    const QList<QString> snapshot = m_modifiedProperties.keys();
    for (const QString &name : snapshot) {
        const QString value = m_modifiedProperties.value(name);
        for (DataSupply *supply : supplies) {
            if (supply->hasProperty(name))
                m_valuesBeforeApply[supply->getSerialNumber()].insert(name, supply->getProperty(name));
            supply->setProperty(name, value);
        }
        for (Light *light : lights) {
            if (!supplyOf(light))
                continue;
            if (light->hasProperty(name))
                m_valuesBeforeApply[light->serialNumber()].insert(name, light->getProperty(name));
            light->setProperty(name, value);
            if (sameName(name, PROPERTY_DMX_ADDRESS) && light->hasProperty(PROPERTY_PIXEL_CELL_COUNT)) {
                bool ok = false;
                const int base = value.toInt(&ok, 10);
                const int width = light->getChannelCount();
                const QList<Light *> nodes = m_mapModel->getNodeLightsOnFixture(light);
                for (int i = 1; i <= nodes.size(); ++i)
                    nodes.at(i - 1)->setProperty(name, QString::number((ok ? base : 0) + i * width));
            } else if (name.startsWith(STARTUP_CHANNEL) && light->hasProperty(PROPERTY_STARTUP_COLORS)) {
                ownStartupColors.insert(light, light->getProperty(PROPERTY_STARTUP_COLORS));
            }
        }
    }
    return ownStartupColors;
}

bool SettingsPage::isIPAddressInUse(const QString &address) const
{
    QSet<QString> taken;
    QString adapter;
    if (!m_selectedDataSupplies.isEmpty()) {
        adapter = (*m_selectedDataSupplies.cbegin())->getNetworkAdapter();
        taken.insert(adapter);
    }
    if (m_mapModel) {
        for (DataSupply *supply : m_mapModel->getDataSupplyOnNIC(adapter))
            taken.insert(supply->getIPAddress());
    }
    return taken.contains(address);
}
