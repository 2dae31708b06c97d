#include "protocol/VexaDiscoveryReplyBase.h"

#include "protocol/VexaWire.h"

VexaDiscoveryReplyBase::VexaDiscoveryReplyBase(quint16 version, quint16 messageType, quint32 sequenceNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, version, messageType, sequenceNumber)
{
}

VexaDiscoveryReplyBase::VexaDiscoveryReplyBase(quint16 version, quint16 messageType, quint32 sequenceNumber,
                                               const QString &ipAddress, const QString &macAddress, quint32 universe,
                                               quint32 vexaVersion, const QString &versionString,
                                               const QString &userDefinedName)
    : VexaHeader(VexaWire::VEXA_MAGIC, version, messageType, sequenceNumber)
    , m_fields(ipAddress, macAddress, universe, vexaVersion, versionString, userDefinedName)
{
}
