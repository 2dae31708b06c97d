#pragma once

#include "protocol/VexaDiscoveryReplyOf.h"
#include "protocol/VexaMessageTypes.h"

// Discovery reply (type 0x000F) with a 64-bit serial number: address
// (first octet first), MAC, protocol version, serial number, universe, then
// a zero-terminated version text and a 512-byte user-defined name field,
// and a bootloader version among the version text's lines.
class VexaDiscoveryReplyV3 : public VexaDiscoveryReplyOf<VexaDiscoveryReplyV3, quint64>
{
public:
    using VexaDiscoveryReplyOf::VexaDiscoveryReplyOf;

    static constexpr Layout LAYOUT{VexaMessageType::DISCOVERY_REPLY_V3, 3, "VRA", true};

    quint64 getSerialNumber() const { return m_serialNumber; }
    QString getSerialNumberString() const { return serialNumberText(); }
    QString getBootloaderVersion() const { return bootloaderVersion(); }
    QString getFirmwareVersion() const { return firmwareVersion(); }
};
