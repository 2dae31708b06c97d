#pragma once

#include "network/TavixHeader.h"

// Request 0x84: list the drivers of a channel range (sub-operation 4) or read
// their serial numbers (11). 20 bytes with the checksum.
class DiscoverDrivers : public TavixHeader
{
    Q_OBJECT

public:
    static constexpr quint8 OPERATION_BYTE = 0x17;
    static constexpr quint8 SUB_OP_SHORT_ADDRESS = 4;
    static constexpr quint8 SUB_OP_SERIAL = 11;

    DiscoverDrivers(quint8 deviceCode, quint16 boxNumber, quint8 firstChannel, quint8 lastChannel, quint8 subOperation);

protected:
    void serializeData(QDataStream &stream) override;
    void deserializeData(QDataStream &) override {}

private:
    quint8 m_subOperation;
    quint8 m_firstChannel;
    quint8 m_lastChannel;
};
