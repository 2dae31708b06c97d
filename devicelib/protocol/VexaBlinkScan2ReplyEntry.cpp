/*
 * Stores the values of one reply record as given, with no check against the type, and turns them
 * into display text.
 */
#include "protocol/VexaBlinkScan2ReplyEntry.h"

#include "protocol/VexaWire.h"

VexaBlinkScan2ReplyEntry::VexaBlinkScan2ReplyEntry(quint8 port, quint8 type, quint8 length, quint16 locationIndex,
                                                   quint64 serial, quint32 nodeCount)
    : m_port(port)
    , m_type(type)
    , m_length(length)
    , m_locationIndex(locationIndex)
    , m_serial(serial)
    , m_nodeCount(nodeCount)
{
}

VexaBlinkScan2ReplyEntry::~VexaBlinkScan2ReplyEntry() = default;

QString VexaBlinkScan2ReplyEntry::getSerialNumber() const
{
    return VexaWire::hexUpper(m_serial);
}

QString VexaBlinkScan2ReplyEntry::typeToString(quint8 type)
{
    switch (type) {
    case Serial:
        return QStringLiteral("Serial");
    case KT:
        return QStringLiteral("KT");
    case RVR:
        return QStringLiteral("RVR");
    case RDM:
        return QStringLiteral("RDM");
    default:
        return QStringLiteral("None");
    }
}

QString VexaBlinkScan2ReplyEntry::dump() const
{
    // Each arg() call fills the lowest marker still open, so the calls have to stay in the order
    // of the numbers. The serial is shown in hexadecimal, the other numbers in decimal.
    return QStringLiteral("Port Number : %1\nType : %2\nLength : %3\nLocation :    %4\nSerial : %5\nNode Count: %6")
        .arg(m_port)
        .arg(typeToString(m_type))
        .arg(m_length)
        .arg(m_locationIndex)
        .arg(getSerialNumber())
        .arg(m_nodeCount);
}
