#pragma once

#include <QString>

// One port of a port-discovery reply: port number, port type code, P1, P2.
class VexaDiscoverPortsReplyEntry
{
public:
    VexaDiscoverPortsReplyEntry() = default;
    VexaDiscoverPortsReplyEntry(quint8 port, quint8 type, quint16 p1, quint32 p2);
    VexaDiscoverPortsReplyEntry(const VexaDiscoverPortsReplyEntry &) = default;
    VexaDiscoverPortsReplyEntry &operator=(const VexaDiscoverPortsReplyEntry &) = default;
    virtual ~VexaDiscoverPortsReplyEntry();

    quint8 getPort() const { return m_port; }
    quint8 getType() const { return m_type; }
    quint16 getP1() const { return m_p1; }
    quint32 getP2() const { return m_p2; }

    // 1 "DMX Out Blinkscan", 2 "DMX Out", 3 "KT Out", 4 "RVR", 5 "RDM",
    // any other code "Null".
    static QString typeToString(quint8 type);

private:
    quint8 m_port = 0;
    quint8 m_type = 0;
    quint16 m_p1 = 0;
    quint32 m_p2 = 0;
};
