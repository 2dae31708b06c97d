#pragma once

#include "protocol/VexaStartCodeFrame.h"

// Highlight frame (type 0x0101, start code 0xDE): the fixture's serial number
// (big-endian), FF FF FF FF, 00, FF for on or 00 for off, 00 00 00 00.
class VexaEEHighlight : public VexaStartCodeFrame
{
public:
    explicit VexaEEHighlight(quint32 sequenceNumber, quint32 serialNumber, bool on);
    explicit VexaEEHighlight(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    QString dumpBody() const override;
};
