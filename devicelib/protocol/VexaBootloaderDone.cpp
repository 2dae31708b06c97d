/*
 * Supplies command code 3 and the JSON form for a frame whose payload, checksum and stream
 * handling come from VexaBootloaderCommandFrame.
 */
#include "protocol/VexaBootloaderDone.h"

#include "dictionary/MessageConstants.h"

VexaBootloaderDone::VexaBootloaderDone(quint32 sequenceNumber, quint32 serialNumber, quint16 version)
    : VexaBootloaderCommandFrame(sequenceNumber, serialNumber, 3, version)
{
}

QJsonObject VexaBootloaderDone::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(BOOTLOADER_START_CODE_LABEL, int(m_startCode));
    object.insert(BOOTLOADER_SEQUENCE_NUMBER_LABEL, int(m_pageNumber));
    // Passed as qint64, because an int would turn serial numbers from 0x80000000 up into negative
    // values.
    object.insert(BOOTLOADER_SERIAL_NUMBER_LABEL, qint64(m_serialNumber));

    object.insert(BOOTLOADER_PAYLOAD_LENGTH_LABEL, int(m_payload.size()));
    return object;
}

quint32 VexaBootloaderDone::getBodyLength() const
{
    return 24;
}

QString VexaBootloaderDone::dumpBody() const
{
    return {};
}
