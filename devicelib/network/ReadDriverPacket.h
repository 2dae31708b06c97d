#pragma once

#include "network/TavixHeader.h"

// Request 0x82: read the status of the drivers of a channel range.
class ReadDriverPacket : public TavixHeader
{
    Q_OBJECT

public:
    static constexpr quint8 OPERATION_BYTE = 0x01;
    static constexpr quint8 PARAMETER = 0x03;

    ReadDriverPacket(quint8 deviceCode, quint16 boxNumber, quint8 firstChannel, quint8 lastChannel);

protected:
    void serializeData(QDataStream &stream) override;
    void deserializeData(QDataStream &) override {}

private:
    quint8 m_firstChannel;
    quint8 m_lastChannel;
};
