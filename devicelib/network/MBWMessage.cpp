#include "network/MBWMessage.h"

MBWMessage::~MBWMessage() = default;

QByteArray MBWMessage::serialize() const
{
    return QByteArray();
}

void MBWMessage::deserialize(const QByteArray &)
{
}
