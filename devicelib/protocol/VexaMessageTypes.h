/*
 * Numbers for the 16-bit type field, which the frame classes hand to VexaHeader when they build a
 * message. Several replies are numbered one above their request, such as RDM_GET 0x0303 and
 * RDM_GET_REPLY 0x0304, but the rule does not hold throughout: BLINK_SCAN has replies at 0x0202
 * and 0x0206.
 */
#pragma once

#include <QtGlobal>

// Message type field of the Vexa header.
namespace VexaMessageType {
constexpr quint16 DISCOVERY = 0x0001;
constexpr quint16 DISCOVERY_REPLY = 0x0002;
constexpr quint16 SET_IP = 0x0003;
constexpr quint16 SET_UNIVERSE = 0x0005;
constexpr quint16 SET_ID_STRING = 0x0006;
constexpr quint16 DISCOVER_PORTS = 0x000A;
constexpr quint16 DISCOVER_PORTS_REPLY = 0x000B;
constexpr quint16 DISCOVERY_REPLY_V3 = 0x000F;
constexpr quint16 DMX_OUT = 0x0101; // also the special start-code and bootloader frames
constexpr quint16 ACK = 0x0102;
constexpr quint16 SET = 0x0103;
constexpr quint16 GET = 0x0105;
constexpr quint16 GET_REPLY = 0x0106;
constexpr quint16 PORT_OUT = 0x0108;
constexpr quint16 PORT_OUT_SYNC = 0x0109;
constexpr quint16 BLINK_SCAN = 0x0201;
constexpr quint16 BLINK_SCAN_SN_REPLY = 0x0202;
constexpr quint16 EE_READ = 0x0203;
constexpr quint16 EE_READ_REPLY = 0x0204;
constexpr quint16 BLINK_SCAN_KT_REPLY = 0x0206;
constexpr quint16 BLINK_SCAN2 = 0x0207;
constexpr quint16 BLINK_SCAN2_REPLY = 0x0208;
// The RDM message classes send these with protocol version 3, whereas PORT_OUT goes out with
// version 1.
constexpr quint16 RDM_GET = 0x0303;
constexpr quint16 RDM_GET_REPLY = 0x0304;
constexpr quint16 RDM_SET = 0x0305;
constexpr quint16 RDM_SET_REPLY = 0x0306;
} // namespace VexaMessageType
