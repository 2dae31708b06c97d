#pragma once

#include "protocol/VexaDiscoveryReplyBase.h"

// The constructors of a discovery reply whose serial number goes on the
// wire as Serial; Reply names the reply and holds its LAYOUT.
template <class Reply, typename Serial>
class VexaDiscoveryReplyOf : public VexaDiscoveryReplyBase
{
public:
    explicit VexaDiscoveryReplyOf(quint32 sequenceNumber)
        : VexaDiscoveryReplyBase(Reply::LAYOUT, sizeof(Serial), sequenceNumber)
    {
    }

    VexaDiscoveryReplyOf(quint32 sequenceNumber, const QString &ipAddress, const QString &macAddress,
                         Serial serialNumber, quint32 universe, quint32 vexaVersion, const QString &versionString,
                         const QString &userDefinedName)
        : VexaDiscoveryReplyBase(
            Reply::LAYOUT, sizeof(Serial), sequenceNumber,
            VexaDiscoveryReplyFields(ipAddress, macAddress, universe, vexaVersion, versionString, userDefinedName),
            serialNumber)
    {
    }

    explicit VexaDiscoveryReplyOf(const QByteArray &bytes)
        : VexaDiscoveryReplyBase(Reply::LAYOUT, sizeof(Serial))
    {
        deserialize(bytes);
    }
};
