#include "access/VexaEthernetTask.h"

#include "access/AccessLogging.h"
#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceEntryTypes.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/PropertyNames.h"
#include "dictionary/ZQUtilities.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <QVarLengthArray>

#include <atomic>
#include <mutex>

#include <algorithm>
#include <functional>

namespace {

const QString TOKEN_DEVICE_NAME = QStringLiteral("DEVICE_NAME");
const QString TOKEN_IP_ADDRESS = QStringLiteral("IPV4_IP_ADDRESS");
const QString UNSUPPORTED_PROPERTY = QStringLiteral("Unsupported Property");

} // namespace

struct VexaEthernetTask::ReplyFilter
{
    QString ipAddress;
    QSet<QString> serials;
    std::atomic<quint32> sequenceNumber{0};
    VexaEthernetTask *receiver = nullptr;
};

// Passes the read interface's replies and failures on to the tasks they may
// concern: a task's read in hand (by number), its address, or one of its
// devices; everything else a task ignores anyway. One direct connection per
// signal serves all tasks, and the tasks are found by table look-ups rather
// than each task testing every reply in the emitting thread.
class VexaEthernetTask::ReplyRouter
{
public:
    using Filter = VexaEthernetTask::ReplyFilter;

    static ReplyRouter &instance()
    {
        static ReplyRouter router;
        return router;
    }

    void add(Filter *filter, const QString &ipAddress, const QSet<QString> &serials)
    {
        QMutexLocker locker(&m_mutex);
        m_filters.append(filter);
        m_byIp.insert(ipAddress.toLower(), filter);
        for (const QString &serial : serials)
            m_bySerial.insert(serial, filter);
    }

    void remove(Filter *filter, const QString &ipAddress, const QSet<QString> &serials)
    {
        QMutexLocker locker(&m_mutex);
        m_filters.removeAll(filter);
        m_byIp.remove(ipAddress.toLower(), filter);
        for (const QString &serial : serials)
            m_bySerial.remove(serial, filter);
    }

    // Calls `deliver` for every concerned task, under the lock: a task that
    // has removed itself gets nothing more.
    template <typename Deliver>
    void route(quint32 sequence, const QString &ip, const QString &serial, Deliver deliver)
    {
        QVarLengthArray<Filter *, 8> targets;
        const auto take = [&targets](Filter *filter) {
            if (!targets.contains(filter))
                targets.append(filter);
        };
        QMutexLocker locker(&m_mutex);
        if (sequence != 0) {
            for (Filter *filter : std::as_const(m_filters)) {
                if (filter->sequenceNumber.load() == sequence)
                    take(filter);
            }
        }
        for (auto [it, end] = m_byIp.equal_range(ip.toLower()); it != end; ++it)
            take(it.value());
        for (auto [it, end] = m_bySerial.equal_range(serial); it != end; ++it)
            take(it.value());
        for (Filter *filter : targets)
            deliver(filter->receiver);
    }

private:
    QMutex m_mutex;
    QList<Filter *> m_filters;
    QMultiHash<QString, Filter *> m_byIp;
    QMultiHash<QString, Filter *> m_bySerial;
};

VexaEthernetTask::VexaEthernetTask(const QString &ipAddress, QStringList serialNumbers, const QStringList &categories,
                                   int propertyListID)
    : QObject(nullptr)
    , m_ipAddress(ipAddress)
    , m_propertyMapper(PropertyMapper::getInstance())
    , m_categories(categories)
    , m_propertyListId(propertyListID)
    , m_readInterface(VexaReadInterface::getInstance())
{
    for (const QString &category : categories) {
        for (const QString &serialNumber : std::as_const(serialNumbers)) {
            QStringList names =
                m_readInterface->getDevicePropertyListByCategory(serialNumber, category, m_propertyListId);
            dropOnlyWritten(serialNumber, names);
            m_records.append(VexaEthernetTaskRecord{serialNumber, names, category});
            m_totalProperties += int(names.size());
        }
        m_categorySet.insert(category);
    }

    m_filter = std::make_shared<ReplyFilter>();
    m_filter->ipAddress = m_ipAddress;
    for (const QString &serialNumber : std::as_const(serialNumbers))
        m_filter->serials.insert(serialNumber);
    m_filter->receiver = this;
    connectReadInterface();
}

VexaEthernetTask::~VexaEthernetTask()
{
    disconnectReadInterface();
}

// Every task would otherwise receive every reply of the process as a queued
// call and drop nearly all of them; with up to 21 tasks that wake-up traffic
// limits the whole scan. The router runs in the emitting thread and queues
// to a task only what may concern it; the task then matches as before.
// The delivery is always queued, also when a read answers at once from the
// task's own thread, so a reply never re-enters the task from inside its
// own request.
void VexaEthernetTask::connectReadInterface()
{
    static std::once_flag connected;
    VexaReadInterface *readInterface = m_readInterface;
    std::call_once(connected, [readInterface] {
        // A reply or failure goes, queued, to the handler of the task it is routed to.
        const auto routeTo = [readInterface](auto signal, auto handler) {
            connect(
                readInterface, signal, readInterface,
                [handler](quint32 sequence, const QString &ip, const QString &serial, const QString &name,
                          const QString &address, const QString &value) {
                    ReplyRouter::instance().route(sequence, ip, serial, [&](VexaEthernetTask *task) {
                        QMetaObject::invokeMethod(
                            task,
                            [task, handler, sequence, ip, serial, name, address, value] {
                                (task->*handler)(sequence, ip, serial, name, address, value);
                            },
                            Qt::QueuedConnection);
                    });
                },
                Qt::DirectConnection);
        };
        routeTo(&VexaReadInterface::signalReadReply, &VexaEthernetTask::handleReadReply);
        routeTo(&VexaReadInterface::signalReadFailed, &VexaEthernetTask::handleReadFailed);
    });
    ReplyRouter::instance().add(m_filter.get(), m_filter->ipAddress, m_filter->serials);
    m_routed = true;
}

void VexaEthernetTask::disconnectReadInterface()
{
    // After this no call is queued to the task any more; calls queued
    // before are dropped with the task.
    if (!m_routed)
        return;
    m_routed = false;
    ReplyRouter::instance().remove(m_filter.get(), m_filter->ipAddress, m_filter->serials);
}

void VexaEthernetTask::dropOnlyWritten(const QString &serialNumber, QStringList &names)
{
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0 || names.isEmpty())
        return;
    const DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    const QStringList tokens = dictionary->getTokenList(serial);
    const QStringList fixed = dictionary->getStaticTokenList(serial);
    const PropertyMapper *mapper = PropertyMapper::getInstance();
    names.removeIf([&](const QString &name) {
        const QString token = mapper->getTokenFromPropertyName(name, tokens);
        if (!tokens.contains(token) || fixed.contains(token))
            return false;
        // Names and addresses have no address at all: discovery answers them.
        return dictionary->getTokenReadAddresses(serial, token).isEmpty()
            && !dictionary->getTokenWriteAddresses(serial, token).isEmpty();
    });
}

void VexaEthernetTask::start()
{
    processNextDevice();
}

void VexaEthernetTask::processNextDevice()
{
    if (m_ended)
        return;
    if (m_records.isEmpty() || m_cancelled) {
        disconnectReadInterface();
        m_ended = true;
        if (!m_current.serialNumber.isEmpty())
            emit signalReadDeviceEnd(m_current.serialNumber);
        emit signalEnd(m_ipAddress);
        return;
    }

    if (!m_current.serialNumber.isEmpty()) {
        const bool moreOfDevice =
            std::any_of(m_records.cbegin(), m_records.cend(),
                        [this](const VexaEthernetTaskRecord &r) { return r.serialNumber == m_current.serialNumber; });
        if (!moreOfDevice)
            emit signalReadDeviceEnd(m_current.serialNumber);
    }
    m_current = m_records.takeFirst();
    scanDevice();
}

void VexaEthernetTask::emitMetrics()
{
    int remainingProperties = int(m_current.properties.size());
    for (const VexaEthernetTaskRecord &record : std::as_const(m_records))
        remainingProperties += int(record.properties.size());
    const int categories = int(m_categories.size());
    const int remainingDevices = categories == 0 ? 0 : int(m_records.size()) / categories;
    emit signalMetrics(m_ipAddress, remainingDevices, remainingProperties);
}

void VexaEthernetTask::scanDevice()
{
    // Names that cannot be sent are passed over in this loop rather than by
    // recursion, so a device with many of them does not deepen the stack.
    for (;;) {
        if (m_ended)
            return;
        emitMetrics();
        if (m_current.properties.isEmpty()) {
            processNextDevice();
            return;
        }
        m_request = VexaEthernetTaskEntry{0, m_ipAddress, m_current.serialNumber, m_current.properties.takeFirst()};
        if (m_paused || queryProperty())
            return;
    }
}

void VexaEthernetTask::setDiscoveryReply(const QString &serialNumber, const QString &deviceName,
                                         const QString &ipAddress)
{
    m_discoveredSerial = serialNumber;
    m_discoveredValues.clear();
    m_discoveredValues.insert(TOKEN_DEVICE_NAME, deviceName);
    m_discoveredValues.insert(TOKEN_IP_ADDRESS, ipAddress);
}

bool VexaEthernetTask::answerFromDiscovery()
{
    if (m_discoveredValues.isEmpty() || m_request.serialNumber != m_discoveredSerial)
        return false;
    // Most names are neither: a cheap test by display name comes first.
    const bool candidate =
        std::any_of(m_discoveredValues.keyBegin(), m_discoveredValues.keyEnd(), [this](const QString &token) {
            return m_propertyMapper->getPropertyName(token).compare(m_request.propertyName, Qt::CaseInsensitive) == 0;
        });
    if (!candidate)
        return false;

    // The read interface's own choice: a supported token without read
    // address on a supply-type device is answered by a discovery.
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    const quint64 serial = ZQUtilities::serialNumberToInt(m_request.serialNumber);
    QList<QString> tokens = dictionary->getTokenList(serial);
    tokens += dictionary->getSecondaryTokenList(serial);
    tokens += dictionary->getStaticTokenList(serial);
    const QString token = m_propertyMapper->getTokenFromPropertyName(m_request.propertyName, tokens);
    const auto value = m_discoveredValues.constFind(token);
    if (value == m_discoveredValues.constEnd() || token.contains(UNSUPPORTED_PROPERTY)
        || !dictionary->getTokenReadAddresses(serial, token).isEmpty()
        || !DeviceDictionary::isSupplyLike(dictionary->getDeviceType(serial)))
        return false;

    m_request.sequenceNumber = ZQUtilities::getInstance()->getSequenceNumber();
    m_filter->sequenceNumber.store(m_request.sequenceNumber);
    // Every listener of the read interface (this task through the router, a
    // command collecting the values) gets the reply a read would give.
    emit m_readInterface->signalReadReply(m_request.sequenceNumber, m_request.ipAddress, m_request.serialNumber,
                                          m_propertyMapper->getPropertyName(token), QString(), value.value());
    return true;
}

bool VexaEthernetTask::queryProperty()
{
    if (m_paused)
        return false;
    if (answerFromDiscovery())
        return true;
    m_request.sequenceNumber =
        m_readInterface->read(m_request.ipAddress, m_request.serialNumber, m_request.propertyName);
    m_filter->sequenceNumber.store(m_request.sequenceNumber);
    return m_request.sequenceNumber != 0;
}

bool VexaEthernetTask::sameSerial(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    const unsigned long long left = ZQUtilities::serialNumberToInt(a);
    return left != 0 && left == ZQUtilities::serialNumberToInt(b);
}

void VexaEthernetTask::handleReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                       QString propertyName, QString propertyAddress, QString propertyValue)
{
    if (m_ended)
        return;
    bool matched = (sequenceNumber != 0 && sequenceNumber == m_request.sequenceNumber)
        || (ipAddress.compare(m_request.ipAddress, Qt::CaseInsensitive) == 0
            && sameSerial(serialNumber, m_request.serialNumber)
            && propertyName.compare(m_request.propertyName, Qt::CaseInsensitive) == 0);
    if (matched && m_logging) {
        emit signalLog(
            QStringLiteral("[NW-PKT] %1, Read, %2, %3, %4: %5")
                .arg(sequenceNumber)
                .arg(ipAddress, serialNumber, propertyName.isEmpty() ? propertyAddress : propertyName, propertyValue));
    }

    if (ipAddress.compare(m_request.ipAddress, Qt::CaseInsensitive) == 0) {
        for (VexaEthernetTaskRecord &record : m_records) {
            if (record.serialNumber == serialNumber && record.properties.removeOne(propertyName))
                matched = true;
        }
    }
    if (!matched)
        return;

    if (propertyName == PROPERTY_DEVICE_INFO)
        extractAdditionalPropertiesFromSecondaryProfiles(ipAddress, serialNumber, propertyValue);
    else if (propertyName == PROPERTY_MODEL_ID)
        extractAdditionalPropertiesFromSecondaryProfilesByModelID(ipAddress, serialNumber, propertyValue);
    scanDevice();
}

void VexaEthernetTask::handleReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                        QString propertyName, QString propertyAddress, QString propertyValue)
{
    if (m_ended)
        return;
    // The number also counts: a failure may name the device in another form
    // (an RDM responder's UID), and the read in hand must still end.
    const bool matched = (sequenceNumber != 0 && sequenceNumber == m_request.sequenceNumber)
        || (ipAddress.compare(m_request.ipAddress, Qt::CaseInsensitive) == 0
            && sameSerial(serialNumber, m_request.serialNumber));
    if (!matched)
        return;
    if (m_logging) {
        emit signalLog(
            QStringLiteral("[ERROR][NW-PKT] %1, Read, %2, %3, %4: %5")
                .arg(sequenceNumber)
                .arg(ipAddress, serialNumber, propertyName.isEmpty() ? propertyAddress : propertyName, propertyValue));
    }
    scanDevice();
}

void VexaEthernetTask::extractAdditionalPropertiesFromSecondaryProfiles(const QString &ipAddress,
                                                                        const QString &serialNumber,
                                                                        const QString &value)
{
    qCInfo(lcDeviceAccess).noquote() << QStringLiteral("[INTERNAL] Extract Additional Properties : ") + ipAddress
            + QStringLiteral(", ") + serialNumber + QStringLiteral(", ") + value;
    appendSecondaryRecords(serialNumber, m_readInterface->getDevicePropertyList(serialNumber, value, m_propertyListId));
}

void VexaEthernetTask::extractAdditionalPropertiesFromSecondaryProfilesByModelID(const QString &ipAddress,
                                                                                 const QString &serialNumber,
                                                                                 const QString &value)
{
    qCInfo(lcDeviceAccess).noquote() << QStringLiteral("[INTERNAL] Extract Additional Properties by ModelID: ")
            + ipAddress + QStringLiteral(", ") + serialNumber + QStringLiteral(", ") + value;
    appendSecondaryRecords(serialNumber,
                           m_readInterface->getDeviceSecondaryPropertyList(serialNumber, value, m_propertyListId));
}

void VexaEthernetTask::appendSecondaryRecords(const QString &serialNumber, QStringList names)
{
    std::sort(names.begin(), names.end());
    QHash<QString, QStringList> filed;
    for (const QString &name : std::as_const(names)) {
        const QList<QString> categories = m_propertyMapper->getPropertyValueCategory(name);
        for (const QString &category : categories)
            filed[category].append(name);
    }
    // Categories in the order the engine gave them, each once.
    QSet<QString> done;
    for (const QString &category : std::as_const(m_categories)) {
        if (done.contains(category))
            continue;
        done.insert(category);
        QStringList filedNames = filed.value(category);
        std::reverse(filedNames.begin(), filedNames.end());
        m_records.append(VexaEthernetTaskRecord{serialNumber, filedNames, category});
    }
}

void VexaEthernetTask::pause(QStringList ipAddressList)
{
    if (!m_ended && ipAddressList.contains(m_ipAddress))
        m_paused = true;
}

void VexaEthernetTask::resume(QStringList ipAddressList)
{
    if (m_ended || !ipAddressList.contains(m_ipAddress) || !m_paused)
        return;
    m_paused = false;
    if (m_request.propertyName.isEmpty())
        return;
    if (!queryProperty())
        scanDevice();
}

void VexaEthernetTask::cancel()
{
    if (m_ended)
        return;
    m_cancelled = true;
    processNextDevice();
}
