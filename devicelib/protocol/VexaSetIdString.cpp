/*
 * Sends or reads a device name behind a guard word. The constructor copies the name over a
 * zero-filled field, serializeBody() writes the field whole, and deserializeBody() also accepts a
 * shorter one.
 */
#include "protocol/VexaSetIdString.h"

#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaSetIdString::VexaSetIdString(quint32 sequenceNumber, const QString &idString)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::SET_ID_STRING, sequenceNumber)
    , m_guardWord(VexaDeviceKeys::guardWord())
{
    // Latin-1 gives at most one byte per QChar, so after the cut no more than 32 bytes are
    // replaced and the field keeps the 512 bytes that serializeBody() reads.
    const QByteArray latin1 = idString.left(MAX_NAME_LENGTH).toLatin1();
    m_idString.replace(0, latin1.size(), latin1);
}

VexaSetIdString::VexaSetIdString(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaSetIdString::toJsonData() const
{
    return headerToJsonData();
}

void VexaSetIdString::serializeBody(QDataStream &stream) const
{
    stream << m_guardWord;
    if (stream.writeRawData(m_idString.constData(), NAME_FIELD_SIZE) != NAME_FIELD_SIZE)
        stream.setStatus(QDataStream::WriteFailed);
}

void VexaSetIdString::deserializeBody(QDataStream &stream)
{
    stream >> m_guardWord;
    m_idString.fill('\0', NAME_FIELD_SIZE);
    if (stream.status() != QDataStream::Ok)
        return;
    // The name field may end early; what is missing stays zero.
    const int wanted = int(qMin<qint64>(NAME_FIELD_SIZE, VexaWire::bytesLeft(stream)));
    // Asking for no more than is there keeps a short field from raising a stream error: with 10
    // bytes left, 10 are read and 502 stay zero.
    if (wanted > 0 && stream.readRawData(m_idString.data(), wanted) != wanted)
        m_idString.fill('\0', NAME_FIELD_SIZE);
}

quint32 VexaSetIdString::getBodyLength() const
{
    return 4;
}

QString VexaSetIdString::dumpBody() const
{
    return QStringLiteral("ID String : %1\r\n").arg(getIdString());
}

QString VexaSetIdString::getIdString() const
{
    return QString::fromUtf8(VexaWire::zeroTerminated(m_idString, 0, NAME_FIELD_SIZE));
}
