/*
 * Builds, parses and prints a message that writes one byte to a fixture's memory, sent under the
 * DMX output message type. The constructor fills in the fixed codes and computes the checksum,
 * while a parsed message keeps the checksum it received. For two token addresses, JSON and dump
 * output replace the data and the checksum with a placeholder text.
 */
#include "protocol/VexaEEWrite.h"

#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaEEWrite::VexaEEWrite(quint32 sequenceNumber, quint32 serialNumber, quint16 tokenAddress, quint8 data)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::DMX_OUT, sequenceNumber)
    , m_universe(0xFFFFFFFFu)
    , m_startCode(0x8B)
    , m_paramCode(0x03)
    , m_tokenAddress(tokenAddress)
    , m_fixedWord(0x0001)
    , m_serialNumber(serialNumber)
    , m_data(data)
{
    // Set in the body, when the members it reads are initialised; in the initialiser list that
    // would depend on their declaration order.
    m_checksum = calculateChecksum(m_paramCode, m_tokenAddress, m_fixedWord, m_serialNumber, m_data);
}

VexaEEWrite::VexaEEWrite(const QByteArray &bytes)
{
    deserialize(bytes);
}

// Temp IP, universe and start code stay out of the sum. With param code 0x03, address 0x0102,
// fixed word 0x0001, serial number 0x10 and data 0x05 the sum is 0x1C, and the checksum is 0xAA -
// 0x1C = 0x8E.
quint8 VexaEEWrite::calculateChecksum(quint8 paramCode, quint16 tokenAddress, quint16 fixedWord, quint32 serialNumber,
                                      quint8 data)
{
    const quint8 bytes[] = {quint8(tokenAddress >> 8), quint8(tokenAddress),       quint8(fixedWord >> 8),
                            quint8(fixedWord),         quint8(serialNumber >> 24), quint8(serialNumber >> 16),
                            quint8(serialNumber >> 8), quint8(serialNumber),       data};
    quint8 sum = paramCode;
    for (const quint8 byte : bytes)
        sum = quint8(sum + byte);
    // The subtraction runs in int and may go negative; the cast wraps it modulo 256, so a sum of
    // 0xFF gives 0xAB.
    return quint8(0xAA - sum);
}

bool VexaEEWrite::carriesKey() const
{
    return m_tokenAddress == VexaDeviceKeys::ZQDMX_BOOTLOADER_REQUEST_ADDRESS_1
        || m_tokenAddress == VexaDeviceKeys::ZQDMX_BOOTLOADER_REQUEST_ADDRESS_2;
}

QJsonObject VexaEEWrite::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    // The space, colon and space belong to the key, so code that looks up these entries must
    // include them.
    object.insert(QStringLiteral("Temp IP : "), getTempIP());
    object.insert(QStringLiteral("DMX Uni : "), getUni());
    object.insert(QStringLiteral("Start Code : "), int(m_startCode));
    object.insert(QStringLiteral("Param Code : "), int(m_paramCode));
    object.insert(QStringLiteral("Token Address : "), int(m_tokenAddress));
    object.insert(QStringLiteral("Serial Number : "), getSerialNumberString());
    if (carriesKey()) {
        // The checksum is hidden along with the data because the data byte could be worked out
        // from it: the other summed fields are either printed or fixed.
        object.insert(QStringLiteral("Checksum : "), VexaDeviceKeys::HIDDEN_TEXT);
        object.insert(QStringLiteral("Write Data : "), VexaDeviceKeys::HIDDEN_TEXT);
    } else {
        object.insert(QStringLiteral("Checksum : "), int(m_checksum));
        object.insert(QStringLiteral("Write Data : "), int(m_data));
    }
    return object;
}

void VexaEEWrite::serializeBody(QDataStream &stream) const
{
    // The stream belongs to the caller, so its byte order is put back after the body; otherwise
    // later fields would be written in an order the caller did not choose.
    const QDataStream::ByteOrder previous = stream.byteOrder();
    stream.setByteOrder(QDataStream::BigEndian);
    stream << m_tempIp << m_universe << m_startCode << m_paramCode << m_checksum << m_tokenAddress << m_fixedWord
           << m_serialNumber << m_data;
    stream.setByteOrder(previous);
}

void VexaEEWrite::deserializeBody(QDataStream &stream)
{
    const QDataStream::ByteOrder previous = stream.byteOrder();
    stream.setByteOrder(QDataStream::BigEndian);
    stream >> m_tempIp >> m_universe >> m_startCode >> m_paramCode >> m_checksum >> m_tokenAddress >> m_fixedWord
        >> m_serialNumber >> m_data;
    stream.setByteOrder(previous);
}

quint32 VexaEEWrite::getBodyLength() const
{
    // Temp IP 4, universe 4, start code, param code and checksum 1 each, token address 2, fixed
    // word 2, serial number 4 and data 1 byte.
    return 20;
}

QString VexaEEWrite::dumpBody() const
{
    const bool hidden = carriesKey();
    QString text;
    text += QStringLiteral("Temp IP : : %1\r\n").arg(m_tempIp);
    text += QStringLiteral("DMX Uni : : %1\r\n").arg(m_universe);
    // QChar prints the character with this code, whereas toJsonData() gives the number: 0x41 would
    // show here as A and there as 65. Param code, checksum and data are printed the same way.
    text += QStringLiteral("Start Code : : %1\r\n").arg(QChar(m_startCode));
    text += QStringLiteral("Param Code : : %1\r\n").arg(QChar(m_paramCode));
    text +=
        QStringLiteral("Checksum : : %1\r\n").arg(hidden ? VexaDeviceKeys::HIDDEN_TEXT : QString(QChar(m_checksum)));
    text += QStringLiteral("Token Address : : %1\r\n").arg(getTokenAddressString());
    text += QStringLiteral("Serial Number : : %1\r\n").arg(getSerialNumberString());
    text += QStringLiteral("Write Data : : %1\r\n").arg(hidden ? VexaDeviceKeys::HIDDEN_TEXT : QString(QChar(m_data)));
    return text;
}

QString VexaEEWrite::getTokenAddressString() const
{
    return VexaWire::hexUpper(m_tokenAddress);
}

QString VexaEEWrite::getSerialNumberString() const
{
    return VexaWire::hexUpper(m_serialNumber);
}
