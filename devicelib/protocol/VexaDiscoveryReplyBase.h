#pragma once

#include "protocol/VexaDiscoveryReplyFields.h"
#include "protocol/VexaHeader.h"

// What both discovery replies share: the header and the fields after the
// serial number (address, MAC, protocol version, universe, version text and
// user-defined name), with their readers.
class VexaDiscoveryReplyBase : public VexaHeader
{
public:
    QString getIpAddress() const { return m_fields.ipAddress(); }
    QString getMacAddress() const { return m_fields.macAddress(); }
    QString getVexaVersion() const { return m_fields.vexaVersion(); }
    QString getVexaUniverse() const { return m_fields.vexaUniverse(); }
    QString getRawVersionString() const { return m_fields.rawVersionString(); }
    QString getUserDefinedName() const { return m_fields.userDefinedName(); }
    QString getManufacture() const { return m_fields.manufacture(); }
    QString getDescription() const { return m_fields.description(); }
    QString getSftNumber() const { return m_fields.sftNumber(); }

protected:
    VexaDiscoveryReplyBase() = default;
    VexaDiscoveryReplyBase(quint16 version, quint16 messageType, quint32 sequenceNumber);
    VexaDiscoveryReplyBase(quint16 version, quint16 messageType, quint32 sequenceNumber, const QString &ipAddress,
                           const QString &macAddress, quint32 universe, quint32 vexaVersion,
                           const QString &versionString, const QString &userDefinedName);

    VexaDiscoveryReplyFields m_fields;
};
