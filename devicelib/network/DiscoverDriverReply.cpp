#include "network/DiscoverDriverReply.h"

DiscoverDriverReply::DiscoverDriverReply(const QByteArray &bytes)
{
    deserialize(bytes);
}

void DiscoverDriverReply::deserializeData(QDataStream &stream)
{
    quint8 ignored = 0;
    stream >> m_replyCode >> m_operationByte >> m_subOperation >> ignored >> m_firstChannel >> ignored >> m_lastChannel;
    if (m_lastChannel < m_firstChannel)
        return;
    const int count = m_lastChannel - m_firstChannel + 1;
    if (m_subOperation == 4) {
        for (int i = 0; i < count; ++i) {
            quint8 shortAddress = 0;
            stream >> shortAddress;
            if (stream.status() != QDataStream::Ok)
                break; // channels whose byte did not arrive get no entry
            if (shortAddress != 0xFF)
                m_shortAddresses.insert(quint8(m_firstChannel + i), shortAddress);
        }
    } else if (m_subOperation == 11) {
        for (int i = 0; i < count; ++i) {
            qint64 serial = 0;
            stream >> serial;
            if (stream.status() != QDataStream::Ok)
                serial = 0;
            m_serials.insert(quint8(m_firstChannel + i), serial);
        }
    }
}
