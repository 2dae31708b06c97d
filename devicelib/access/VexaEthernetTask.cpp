#include "access/VexaEthernetTask.h"

#include "access/AccessLogging.h"
#include "access/VexaReadInterface.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace {

const QString DEVICE_INFO = QStringLiteral("Device Info");
const QString MODEL_ID = QStringLiteral("Model ID");

} // namespace

VexaEthernetTask::VexaEthernetTask(const QString &ipAddress, QStringList serialNumbers,
                                   const QStringList &categories, int propertyListID)
    : QObject(nullptr)
    , m_ipAddress(ipAddress)
    , m_propertyMapper(PropertyMapper::getInstance())
    , m_categories(categories)
    , m_propertyListId(propertyListID)
    , m_readInterface(VexaReadInterface::getInstance())
{
    for (const QString &category : categories) {
        for (const QString &serialNumber : std::as_const(serialNumbers)) {
            const QStringList names = m_readInterface->getDevicePropertyListByCategory(
                serialNumber, category, m_propertyListId);
            m_records.append(VexaEthernetTaskRecord{serialNumber, names, category});
            m_totalProperties += int(names.size());
        }
        m_categorySet.insert(category);
    }

    // Queued also when a read answers at once from the calling thread, so a
    // reply never re-enters the task from inside its own request.
    m_replyConnection = connect(m_readInterface, &VexaReadInterface::signalReadReply, this,
                                &VexaEthernetTask::handleReadReply, Qt::QueuedConnection);
    m_failedConnection = connect(m_readInterface, &VexaReadInterface::signalReadFailed, this,
                                 &VexaEthernetTask::handleReadFailed, Qt::QueuedConnection);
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
        disconnect(m_replyConnection);
        disconnect(m_failedConnection);
        m_ended = true;
        if (!m_current.serialNumber.isEmpty())
            emit signalReadDeviceEnd(m_current.serialNumber);
        emit signalEnd(m_ipAddress);
        return;
    }

    if (!m_current.serialNumber.isEmpty()) {
        const bool moreOfDevice = std::any_of(m_records.cbegin(), m_records.cend(),
                                              [this](const VexaEthernetTaskRecord &r) {
                                                  return r.serialNumber == m_current.serialNumber;
                                              });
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
        m_request = VexaEthernetTaskEntry{0, m_ipAddress, m_current.serialNumber,
                                          m_current.properties.takeFirst()};
        if (m_paused || queryProperty())
            return;
    }
}

bool VexaEthernetTask::queryProperty()
{
    if (m_paused)
        return false;
    m_request.sequenceNumber =
        m_readInterface->read(m_request.ipAddress, m_request.serialNumber, m_request.propertyName);
    return m_request.sequenceNumber != 0;
}

bool VexaEthernetTask::sameSerial(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    const unsigned long long left = ZQUtilities::serialNumberToInt(a);
    return left != 0 && left == ZQUtilities::serialNumberToInt(b);
}

void VexaEthernetTask::handleReadReply(quint32 sequenceNumber, QString ipAddress,
                                       QString serialNumber, QString propertyName,
                                       QString propertyAddress, QString propertyValue)
{
    if (m_ended)
        return;
    bool matched = (sequenceNumber != 0 && sequenceNumber == m_request.sequenceNumber)
        || (ipAddress.compare(m_request.ipAddress, Qt::CaseInsensitive) == 0
            && sameSerial(serialNumber, m_request.serialNumber)
            && propertyName.compare(m_request.propertyName, Qt::CaseInsensitive) == 0);
    if (matched) {
        emit signalLog(QStringLiteral("[NW-PKT] %1, Read, %2, %3, %4: %5")
                           .arg(sequenceNumber)
                           .arg(ipAddress, serialNumber,
                                propertyName.isEmpty() ? propertyAddress : propertyName,
                                propertyValue));
    }

    if (ipAddress.compare(m_request.ipAddress, Qt::CaseInsensitive) == 0) {
        for (VexaEthernetTaskRecord &record : m_records) {
            if (record.serialNumber == serialNumber && record.properties.removeOne(propertyName))
                matched = true;
        }
    }
    if (!matched)
        return;

    if (propertyName == DEVICE_INFO)
        extractAdditionalPropertiesFromSecondaryProfiles(ipAddress, serialNumber, propertyValue);
    else if (propertyName == MODEL_ID)
        extractAdditionalPropertiesFromSecondaryProfilesByModelID(ipAddress, serialNumber,
                                                                  propertyValue);
    scanDevice();
}

void VexaEthernetTask::handleReadFailed(quint32 sequenceNumber, QString ipAddress,
                                        QString serialNumber, QString propertyName,
                                        QString propertyAddress, QString propertyValue)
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
    emit signalLog(QStringLiteral("[ERROR][NW-PKT] %1, Read, %2, %3, %4: %5")
                       .arg(sequenceNumber)
                       .arg(ipAddress, serialNumber,
                            propertyName.isEmpty() ? propertyAddress : propertyName,
                            propertyValue));
    scanDevice();
}

void VexaEthernetTask::extractAdditionalPropertiesFromSecondaryProfiles(const QString &ipAddress,
                                                                        const QString &serialNumber,
                                                                        const QString &value)
{
    qCInfo(lcDeviceAccess).noquote() << QStringLiteral("[INTERNAL] Extract Additional Properties : ")
                                            + ipAddress + QStringLiteral(", ") + serialNumber
                                            + QStringLiteral(", ") + value;
    appendSecondaryRecords(serialNumber,
                           m_readInterface->getDevicePropertyList(serialNumber, value,
                                                                  m_propertyListId));
}

void VexaEthernetTask::extractAdditionalPropertiesFromSecondaryProfilesByModelID(
    const QString &ipAddress, const QString &serialNumber, const QString &value)
{
    qCInfo(lcDeviceAccess).noquote()
        << QStringLiteral("[INTERNAL] Extract Additional Properties by ModelID: ") + ipAddress
               + QStringLiteral(", ") + serialNumber + QStringLiteral(", ") + value;
    appendSecondaryRecords(serialNumber,
                           m_readInterface->getDeviceSecondaryPropertyList(serialNumber, value,
                                                                           m_propertyListId));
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
