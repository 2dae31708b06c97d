/*
 * Carries a universe number behind a guard word, both as 32-bit values in the stream's byte order.
 * The number is passed on as given, with no range check.
 */
#include "protocol/VexaSetUniverse.h"

#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaSetUniverse::VexaSetUniverse(quint32 sequenceNumber, quint32 universe)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::SET_UNIVERSE, sequenceNumber)
    , m_guardWord(VexaDeviceKeys::guardWord())
    , m_universe(universe)
{
}

VexaSetUniverse::VexaSetUniverse(QByteArray bytes)
{
    deserialize(bytes);
}

QJsonObject VexaSetUniverse::toJsonData() const
{
    return headerToJsonData();
}

void VexaSetUniverse::serializeBody(QDataStream &stream) const
{
    stream << m_guardWord << m_universe;
}

void VexaSetUniverse::deserializeBody(QDataStream &stream)
{
    stream >> m_guardWord >> m_universe;
}

quint32 VexaSetUniverse::getBodyLength() const
{
    // Two fields of 4 bytes each; a field added to serializeBody() and deserializeBody() must be
    // counted here as well.
    return 8;
}

QString VexaSetUniverse::dumpBody() const
{
    return QStringLiteral("Universe Number : %1\r\n").arg(m_universe);
}
