#pragma once

#include "dictionary/DeviceEntryTypes.h"

#include <QByteArray>
#include <QString>

class DeviceDictionary;

// The request datagrams of property reads, raw reads and pings, chosen by
// the device type: a memory read for a fixture, a get request (by token id)
// for a supply-type device, an RDM GET for RDM devices.
class ReadRequestBuilder
{
public:
    explicit ReadRequestBuilder(const DeviceDictionary *dictionary);

    // Power/data supplies, Ethernet fixtures and devices, keypads.
    bool isSupplyLike(DeviceEntryTypes::DeviceType type) const;
    // The read of one address of a property; `rdmToken` chooses RDM GET on
    // an RDM supply. Empty when the type is read by no request.
    QByteArray propertyRead(quint32 sequenceNumber, DeviceEntryTypes::DeviceType type, const QString &serialNumber,
                            quint16 address, bool rdmToken) const;
    QByteArray rawRead(quint32 sequenceNumber, DeviceEntryTypes::DeviceType type, const QString &serialNumber,
                       quint16 address, const QByteArray &data) const;
    // The memory read of a fixture or the device-info get of an RDM fixture
    // or RVR device; empty for other types.
    QByteArray ping(quint32 sequenceNumber, DeviceEntryTypes::DeviceType type, const QString &serialNumber) const;

    // The parameter data of a property's RDM GET: the one item the
    // parameter describes (the first sensor, personality, curve or lock
    // state) for the GETs that name one, empty for the others.
    static QByteArray rdmGetParameterData(quint16 parameterId);

private:
    static constexpr quint16 PARAMETER_DESCRIPTION = 0x0051;
    static constexpr quint16 FIRST_MANUFACTURER_PARAMETER = 0x8000;
    static constexpr quint16 LAST_MANUFACTURER_PARAMETER = 0xFFDF;

    static QByteArray memoryRead(quint32 sequenceNumber, const QString &serialNumber, quint16 address);
    // The parameter data of PARAMETER_DESCRIPTION: the lowest manufacturer-
    // specific parameter id the model reads, as two bytes; empty when it
    // reads none.
    QByteArray describedParameter(const QString &serialNumber) const;

    const DeviceDictionary *m_deviceDictionary;
};
