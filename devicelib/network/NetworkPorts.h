/*
 * Holds the port numbers and multicast group addresses in one place; NetworkManager takes unicast
 * destination ports from here, as plain host-order numbers.
 */
#pragma once

#include <QtGlobal>

namespace NetworkPorts {
constexpr quint16 VEXA = 6038;
constexpr quint16 SACN = 5568;
constexpr quint16 ARTNET = 6454;
constexpr quint16 PHAROS = 38007;
constexpr quint16 MBW_LISTEN = 8081;
constexpr quint16 MBW_DISCOVERY = 6775;
constexpr quint16 TFTP = 69;
constexpr quint16 MDNS = 5353;

inline constexpr char PHAROS_GROUP[] = "239.192.38.7";
inline constexpr char MDNS_GROUP[] = "224.0.0.251";
} // namespace NetworkPorts
