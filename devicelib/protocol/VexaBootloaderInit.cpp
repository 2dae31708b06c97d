/*
 * Supplies command code 1 for the frame that VexaBootloaderCommandFrame builds, and presents it as
 * JSON and as a hexadecimal dump of the payload.
 */
#include "protocol/VexaBootloaderInit.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaWire.h"

VexaBootloaderInit::VexaBootloaderInit(quint32 sequenceNumber, quint32 serialNumber, quint16 version)
    : VexaBootloaderCommandFrame(sequenceNumber, serialNumber, 1, version)
{
}

QJsonObject VexaBootloaderInit::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(BOOTLOADER_START_CODE_LABEL, int(m_startCode));

    object.insert(BOOTLOADER_SERIAL_NUMBER_LABEL, qint64(m_serialNumber));
    object.insert(BOOTLOADER_COMMAND_CODE_LABEL, int(m_command));
    // Counts the whole payload, with the serial number, command and checksum inside it: 265.
    object.insert(BOOTLOADER_PAYLOAD_LENGTH_LABEL, int(m_payload.size()));
    return object;
}

quint32 VexaBootloaderInit::getBodyLength() const
{
    return quint32(m_payload.size());
}

QString VexaBootloaderInit::dumpBody() const
{
    return QStringLiteral("Payload: %1\r\n").arg(VexaWire::hexBytesSpaced(m_payload));
}
