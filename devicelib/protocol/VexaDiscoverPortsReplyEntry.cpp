/*
 * Holds the values of one port as plain data and turns a type code into display text.
 */
#include "protocol/VexaDiscoverPortsReplyEntry.h"

VexaDiscoverPortsReplyEntry::VexaDiscoverPortsReplyEntry(quint8 port, quint8 type, quint16 p1, quint32 p2)
    : m_port(port)
    , m_type(type)
    , m_p1(p1)
    , m_p2(p2)
{
}

VexaDiscoverPortsReplyEntry::~VexaDiscoverPortsReplyEntry() = default;

QString VexaDiscoverPortsReplyEntry::typeToString(quint8 type)
{
    switch (type) {
    case 1:
        return QStringLiteral("DMX Out Blinkscan");
    case 2:
        return QStringLiteral("DMX Out");
    case 3:
        return QStringLiteral("KT Out");
    case 4:
        return QStringLiteral("RVR");
    case 5:
        return QStringLiteral("RDM");
    // Codes such as 0 and 6 end up here; getType still gives the raw code where they must be told
    // apart.
    default:
        return QStringLiteral("Null");
    }
}
