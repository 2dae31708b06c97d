#include "network/DriverStatusReadReply.h"

DriverStatusReadReply::DriverStatusReadReply(const QByteArray &bytes)
{
    deserialize(bytes);
}

void DriverStatusReadReply::deserializeData(QDataStream &stream)
{
    quint8 ignored = 0;
    stream >> m_replyCode >> m_operationByte >> m_parameter >> ignored >> m_firstChannel >> ignored >> m_lastChannel
        >> m_status;
}
