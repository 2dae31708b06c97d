/*
 * Holds what the commands share: the execute timer, the checks made before anything is sent, the
 * property records and the log lines. setCommandArguments() comes first, since the checks, the log
 * lines and format() read the stored command. During a run, startExecuteTimer() and
 * resetExecuteTimer() set the time left; when it runs out, onExecuteTimer() calls the subclass
 * hook and emits finished(). After cleanup() the property mapper is no longer used. The interfaces
 * and dictionaries are shared instances that the command does not delete.
 */
#include "ZqCommandAbstract.h"

#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyCatalogueConstants.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "network/NetworkManager.h"
#include "network/VexaLightDataInterface.h"

#include "ZqDataParser.h"

ZqCommandAbstract::ZqCommandAbstract()
    : m_readInterface(VexaReadInterface::getInstance())
    , m_writeInterface(VexaWriteInterface::getInstance())
    , m_lightDataInterface(VexaLightDataInterface::getInstance())
    , m_networkManager(NetworkManager::getInstance())
    , m_propertyMapper(PropertyMapper::getInstance())
    , m_deviceDictionary(DeviceDictionary::getInstance())
{
}

ZqCommandAbstract::~ZqCommandAbstract()
{
    dropTimer();
}

void ZqCommandAbstract::setCommandArguments(const zq_command_t &command)
{
    m_command = command;
    // The flag belongs to the shared read interface; it is raised for a command with a priority
    // and otherwise left as it stands.
    if (!m_command.options.priority.isEmpty() && !m_readInterface->getPortOutPriotityFlag())
        m_readInterface->setPortOutPriotityFlag(true);
}

bool ZqCommandAbstract::checkSocketsNeeded() const
{
    const QString nic = m_networkManager->getSelectedNicIp();
    const QList<Protocol> missing = m_networkManager->missingSockets(nic);
    bool complete = true;
    // The loop goes on after a missing socket, so that each one gets its own line in the log.
    for (const Protocol protocol : socketsNeeded()) {
        if (!missing.contains(protocol))
            continue;
        logRefusal(QStringLiteral("cannot run: the %1 socket of interface %2 is missing (its thread could not be "
                                  "started); nothing was sent.")
                       .arg(NetworkManager::socketName(protocol), nic));
        complete = false;
    }
    return complete;
}

void ZqCommandAbstract::cleanup()
{
    // onCleanup() goes first, while the subclass can still use the timer and the mapper.
    // Afterwards the mapper is null: getDevicePropertyObject() then fills in name and value only,
    // and devicePropertyToken() returns an empty text.
    onCleanup();
    dropTimer();
    m_propertyMapper = nullptr;
}

void ZqCommandAbstract::startExecuteTimer(int ms)
{
    // The unscaled interval is kept, so that a reset does not scale an already scaled value: at a
    // factor of 2, 5000 runs for 10000 ms, and after resetExecuteTimer() for 10000 again.
    m_executeTimeout = ms;
    dropTimer();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(scaledTimeout(ms));
    connect(timer, &QTimer::timeout, this, &ZqCommandAbstract::onExecuteTimer);
    timer->start();
    m_executeTimer = timer;
}

void ZqCommandAbstract::resetExecuteTimer()
{
    startExecuteTimer(m_executeTimeout);
}

void ZqCommandAbstract::stopExecuteTimer()
{
    dropTimer();
}

bool ZqCommandAbstract::isExecuteTimerActive() const
{
    return m_executeTimer && m_executeTimer->isActive();
}

void ZqCommandAbstract::dropTimer()
{
    if (!m_executeTimer)
        return;
    QTimer *timer = m_executeTimer.data();
    // Cleared before the timer object is gone, so that isExecuteTimerActive() is false at once and
    // a new timer can take its place while the old one awaits deletion.
    m_executeTimer.clear();
    timer->stop();
    disconnect(timer, &QTimer::timeout, this, &ZqCommandAbstract::onExecuteTimer);
    // The timer may be the sender of the running slot: delete it later.
    timer->deleteLater();
}

void ZqCommandAbstract::onExecuteTimer()
{
    // The hook runs before finished(), so it can still publish records or call
    // markOperationFailed(). A timer that it starts is dropped by the next line, and the command
    // ends all the same.
    onExecuteTimerNotify();
    dropTimer();
    emit finished();
}

zq_device_property_t ZqCommandAbstract::getDevicePropertyObject(const QString &serial, const QString &propertyName,
                                                                const QString &value)
{
    zq_device_property_t property;
    property.name = propertyName;
    property.value = value;
    if (!m_propertyMapper)
        return property;

    // The catalogue's general answers come first; the model's own entries further down replace
    // them where the dictionary has any.
    property.description = m_propertyMapper->getPropertyDescription(propertyName);
    property.type = m_propertyMapper->getPropertyValueType(propertyName);
    property.category = QStringList(m_propertyMapper->getPropertyValueCategory(propertyName)).join(QLatin1Char(','));
    property.access = m_propertyMapper->getPropertyValueAccess(propertyName);
    const auto catalogueValues = m_propertyMapper->getPropertyValues(propertyName);
    for (auto it = catalogueValues.cbegin(); it != catalogueValues.cend(); ++it)
        property.validValues.insert(it.key(), it.value());

    const quint64 serialNumber = ZQUtilities::serialNumberToInt(serial);
    if (serialNumber == 0)
        return property;

    QList<QString> tokens = m_deviceDictionary->getTokenList(serialNumber);
    tokens += m_deviceDictionary->getSecondaryTokenList(serialNumber);
    tokens += m_deviceDictionary->getStaticTokenList(serialNumber);
    const QString token = m_propertyMapper->getTokenFromPropertyName(propertyName, tokens);
    // The mapper can return a token that is not in the list, as the test for the unsupported
    // marker in checkPropertyKnown() shows. Bounds are converted below only for a token the device
    // has.
    const bool tokenFound = tokens.contains(token);

    const QStringList categories = m_deviceDictionary->getCategories(serialNumber, token);
    if (!categories.isEmpty())
        property.category = categories.join(QLatin1Char(','));
    const QString type = m_deviceDictionary->getType(serialNumber, token);
    if (!type.isEmpty())
        property.type = type;
    const int access = static_cast<int>(m_deviceDictionary->getAccessCode(serialNumber, token));
    // With a negative code the catalogue's access stays in place.
    if (access >= 0)
        property.access = access;
    const auto modelValues = m_deviceDictionary->getValidValues(serialNumber, token);
    if (!modelValues.isEmpty()) {
        // Replaced, not merged: a catalogue's min and max left beside a model's two list entries
        // would make four, and ZqAlertEngine would then accept "min" and "max" as list values.
        property.validValues.clear();
        for (auto it = modelValues.cbegin(); it != modelValues.cend(); ++it)
            property.validValues.insert(it.key(), it.value());
    }

    // Values are shown in the user form (a node's DMX address counts from 1
    // while it is stored from 0): the bounds of a range go the same way.
    if (tokenFound && property.type == QLatin1String("Range") && property.validValues.size() == 2) {
        for (const QString &key : {QStringLiteral("min"), QStringLiteral("max")}) {
            const auto bound = property.validValues.find(key);
            if (bound == property.validValues.end())
                continue;
            bool ok = false;
            const QString userBound = m_propertyMapper->toTokenUserFormat(token, bound.value(), &ok);
            // A bound that does not convert keeps its stored form.
            if (ok)
                bound.value() = userBound;
        }
    }
    return property;
}

bool ZqCommandAbstract::sameSerialNumber(const QString &a, const QString &b)
{
    return ZQUtilities::sameSerialNumber(a, b);
}

QString ZqCommandAbstract::devicePropertyToken(const QString &serial, const QString &propertyName) const
{
    const quint64 serialNumber = ZQUtilities::serialNumberToInt(serial);
    if (serialNumber == 0 || !m_propertyMapper)
        return QString();
    QList<QString> tokens = m_deviceDictionary->getTokenList(serialNumber);
    tokens += m_deviceDictionary->getSecondaryTokenList(serialNumber);
    tokens += m_deviceDictionary->getStaticTokenList(serialNumber);
    // No tokens means a model the dictionary does not hold. The empty result lets the property
    // pass in checkPropertyKnown(), which refuses only on the unsupported marker.
    if (tokens.isEmpty())
        return QString();
    return m_propertyMapper->getTokenFromPropertyName(propertyName, tokens);
}

bool ZqCommandAbstract::checkPropertyKnown() const
{
    const QString &serial = m_command.target.serialNumber;
    const QString token = devicePropertyToken(serial, m_command.options.propertyName);
    if (!token.contains(UNSUPPORTED_PROPERTY))
        return true;
    logRefusal(
        tr("has no property \"%1\" for device %2; nothing was sent.").arg(m_command.options.propertyName, serial));
    return false;
}

bool ZqCommandAbstract::checkArgumentForms() const
{
    // Each form is checked only if its bit is set: the default use is 1 + 2 + 4 = 7, and 7 & 8 is
    // 0, so --translate goes unchecked there. The first bad form ends the check with one log line.
    const int use = argumentUse();
    const QString &address = m_command.target.ipAddress;
    if ((use & USES_ADDRESS) && !address.isEmpty() && !ZqDataParser::isAddressText(address)) {
        logRefusal(tr("cannot use the device address \"%1\": an address is four numbers of 0 to 255 separated "
                      "by dots; nothing was sent.")
                       .arg(address));
        return false;
    }
    const QString &serial = m_command.target.serialNumber;
    // Unlike the other three, an empty serial is not let through here; isSerialListText() decides
    // on it.
    if ((use & USES_DEVICE_SERIAL) && !ZqDataParser::isSerialListText(serial)) {
        logRefusal(tr("cannot use the serial number \"%1\": a serial number is hexadecimal digits, with or "
                      "without 0x; nothing was sent.")
                       .arg(serial));
        return false;
    }
    const QString &format = m_command.options.format;
    if ((use & USES_FORMAT) && !format.isEmpty() && !ZqDataParser::isFormatWord(format)) {
        logRefusal(tr("cannot print the format \"%1\": the formats are json and csv; nothing was sent.").arg(format));
        return false;
    }
    const QString &translate = m_command.options.translate;
    if ((use & USES_TRANSLATE) && !translate.isEmpty() && !ZqDataParser::isTranslateWord(translate)) {
        logRefusal(tr("cannot use --translate \"%1\": it is on or off; nothing was sent.").arg(translate));
        return false;
    }
    return true;
}

QString ZqCommandAbstract::getDeviceType(const QString &serial) const
{
    const quint64 serialNumber = ZQUtilities::serialNumberToInt(serial);
    if (serialNumber == 0)
        return QString();
    const DeviceEntryTypes::DeviceType type = m_deviceDictionary->getDeviceType(serialNumber);
    if (DeviceDictionary::isNetworkNode(type))
        return QStringLiteral("supply");
    if (DeviceDictionary::isLight(type))
        return QStringLiteral("fixture");
    return QString();
}

QString ZqCommandAbstract::quotedWord() const
{
    return QLatin1Char('"') + m_command.commandName + QLatin1Char('"');
}

void ZqCommandAbstract::logRefusal(const QString &tail) const
{
    // noquote() prints the tail as written, and for that reason quotedWord() puts the quotes round
    // the command word itself.
    qCritical().noquote() << "[ERROR] Command" << quotedWord() << tail;
}

void ZqCommandAbstract::logWarning(const QString &tail) const
{
    qWarning().noquote() << "Command" << quotedWord() << tail;
}

void ZqCommandAbstract::logInfo(const QString &tail) const
{
    qInfo().noquote() << "Command" << quotedWord() << tail;
}

QString ZqCommandAbstract::format(const zq_device_t &device) const
{
    return ZqDataParser::deviceToString(m_command.options.format, &device);
}

int ZqCommandAbstract::scaledTimeout(int ms)
{
    return TimeScale::scaled(ms);
}
