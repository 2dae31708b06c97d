#pragma once

#include "protocol/VexaDiscoveryReplyOf.h"
#include "protocol/VexaMessageTypes.h"

// Discovery reply (type 0x0002) with a 32-bit serial number: address
// (first octet first), MAC, protocol version, serial number, universe, then
// a zero-terminated version text and a 512-byte user-defined name field.
class VexaDiscoveryReply : public VexaDiscoveryReplyOf<VexaDiscoveryReply, quint32>
{
public:
    using VexaDiscoveryReplyOf::VexaDiscoveryReplyOf;

    static constexpr Layout LAYOUT{VexaMessageType::DISCOVERY_REPLY, 1, "VR", false};

    QString getSerialNumber() const { return serialNumberText(); }
    QString getFirmwareVersion() const { return firmwareVersion(); }
};
