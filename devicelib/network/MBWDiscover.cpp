#include "network/MBWDiscover.h"

MBWDiscover::MBWDiscover(const QString &address)
    : m_address(address)
{
}

QByteArray MBWDiscover::serialize() const
{
    const QString text =
        QStringLiteral("%1:1:%2:%3\n").arg(QString::number(MARKER), m_address, QString::number(ANSWER_PORT));
    return text.toLatin1();
}
