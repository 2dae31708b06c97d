#include "access/ReadRequestBuilder.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/ZQUtilities.h"
#include "protocol/VexaMessageProcessor.h"

ReadRequestBuilder::ReadRequestBuilder(const DeviceDictionary *dictionary)
    : m_deviceDictionary(dictionary)
{
}

bool ReadRequestBuilder::isSupplyLike(DeviceEntryTypes::DeviceType type) const
{
    return m_deviceDictionary->isPowerDataSupply(type) || m_deviceDictionary->isEthernetFixture(type)
        || m_deviceDictionary->isEthernetDevice(type) || m_deviceDictionary->isKeypad(type);
}

QByteArray ReadRequestBuilder::memoryRead(quint32 sequenceNumber, const QString &serialNumber, quint16 address)
{
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    return VexaMessageProcessor::createEEReadPacket(sequenceNumber, static_cast<quint32>(serial & 0xFFFFFFFFu),
                                                    address);
}

QByteArray ReadRequestBuilder::propertyRead(quint32 sequenceNumber, DeviceEntryTypes::DeviceType type,
                                            const QString &serialNumber, quint16 address, bool rdmToken) const
{
    if (m_deviceDictionary->isFixture(type))
        return memoryRead(sequenceNumber, serialNumber, address);
    const bool rdmSupply = m_deviceDictionary->isRDMPowerDataSupply(type);
    if (isSupplyLike(type) || (rdmSupply && !rdmToken))
        return VexaMessageProcessor::createVGetPacket(sequenceNumber, address);
    if (m_deviceDictionary->isRDMFixture(type) || m_deviceDictionary->isRVRDevice(type) || rdmSupply) {
        QByteArray data = rdmGetParameterData(address);
        if (address == PARAMETER_DESCRIPTION) {
            data = describedParameter(serialNumber);
            // A model without a parameter of its own has nothing to describe.
            if (data.isEmpty())
                return {};
        }
        return VexaMessageProcessor::createVRdmGetPacket(sequenceNumber, serialNumber, address, data);
    }
    return {};
}

QByteArray ReadRequestBuilder::describedParameter(const QString &serialNumber) const
{
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    const QStringList tokens =
        m_deviceDictionary->getTokenList(serial) + m_deviceDictionary->getSecondaryTokenList(serial);
    quint16 first = 0;
    for (const QString &token : tokens) {
        for (const quint16 id : m_deviceDictionary->getTokenReadAddresses(serial, token)) {
            if (id >= FIRST_MANUFACTURER_PARAMETER && id <= LAST_MANUFACTURER_PARAMETER && (first == 0 || id < first))
                first = id;
        }
    }
    if (first == 0)
        return {};
    QByteArray data;
    data.append(static_cast<char>(first >> 8));
    data.append(static_cast<char>(first & 0xFF));
    return data;
}

QByteArray ReadRequestBuilder::rdmGetParameterData(quint16 parameterId)
{
    switch (parameterId) {
    case 0x00E1: // DMX_PERSONALITY_DESCRIPTION: personality, counted from 1
        return QByteArray(1, '\x01');
    case 0x0200: // SENSOR_DEFINITION: sensor number, counted from 0
    case 0x0201: // SENSOR_VALUE
        return QByteArray(1, '\x00');
    case 0x0344: // CURVE_DESCRIPTION: curve, counted from 1
    case 0x0642: // LOCK_STATE_DESCRIPTION: lock state, counted from 1
        return QByteArray(1, '\x01');
    default:
        return {};
    }
}

QByteArray ReadRequestBuilder::rawRead(quint32 sequenceNumber, DeviceEntryTypes::DeviceType type,
                                       const QString &serialNumber, quint16 address, const QByteArray &data) const
{
    if (m_deviceDictionary->isFixture(type))
        return memoryRead(sequenceNumber, serialNumber, address);
    if (isSupplyLike(type))
        return VexaMessageProcessor::createVGetPacket(sequenceNumber, address);
    if (m_deviceDictionary->isRDMFixture(type) || m_deviceDictionary->isRVRDevice(type)
        || m_deviceDictionary->isRDMPowerDataSupply(type))
        return VexaMessageProcessor::createVRdmGetPacket(sequenceNumber, serialNumber, address, data);
    return {};
}

QByteArray ReadRequestBuilder::ping(quint32 sequenceNumber, DeviceEntryTypes::DeviceType type,
                                    const QString &serialNumber) const
{
    if (m_deviceDictionary->isFixture(type))
        return memoryRead(sequenceNumber, serialNumber, VexaReadInterface::PING_FIXTURE_ADDRESS);
    if (m_deviceDictionary->isRDMFixture(type) || m_deviceDictionary->isRVRDevice(type))
        return VexaMessageProcessor::createVRdmGetPacket(sequenceNumber, serialNumber,
                                                         VexaReadInterface::RDM_DEVICE_INFO_PID, QByteArray());
    return {};
}
