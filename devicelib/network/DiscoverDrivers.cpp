#include "network/DiscoverDrivers.h"

DiscoverDrivers::DiscoverDrivers(quint8 deviceCode, quint16 boxNumber, quint8 firstChannel, quint8 lastChannel,
                                 quint8 subOperation)
    : TavixHeader(4, OP_DISCOVER_DRIVERS, deviceCode, boxNumber)
    , m_subOperation(subOperation)
    , m_firstChannel(firstChannel)
    , m_lastChannel(lastChannel)
{
}

void DiscoverDrivers::serializeData(QDataStream &stream)
{
    stream << OPERATION_BYTE << m_subOperation << quint8(0) << m_firstChannel << quint8(0) << m_lastChannel << quint8(0)
           << quint8(0) << quint8(0);
}
