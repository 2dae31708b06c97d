#include "network/MBWDiscoverReply.h"

#include <QList>

MBWDiscoverReply::MBWDiscoverReply(const QByteArray &bytes)
{
    QByteArray text = bytes;
    text.replace('\n', QByteArray());
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 4)
        return;
    m_address = QString::fromUtf8(parts.at(2));
    bool ok = false;
    const quint32 port = parts.at(3).toUInt(&ok);
    m_port = ok ? port : 0;
}
