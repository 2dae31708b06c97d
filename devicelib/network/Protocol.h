#pragma once

#include <QMetaType>
#include <QtGlobal>

// Transport selector passed with every outgoing datagram to NetworkManager.
enum class Protocol : quint8 {
    VEXA = 0, // UDP 6038
    SACN = 1, // UDP 5568, listen only
    ARTNET = 2, // UDP 6454, listen only
    PHAROS = 3, // UDP 38007, multicast 239.192.38.7
    MBW = 4, // broadcast to UDP 6775, only through sendbroadcastpacket
    TFTP = 5, // UDP 69
    IP4 = 6, // no socket; sends with it fail
    MDNS = 7, // UDP 5353, multicast 224.0.0.251
};

Q_DECLARE_METATYPE(Protocol)
