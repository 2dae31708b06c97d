#pragma once

#include "firmware/AbstractFileParser.h"

// A reader of a structured image: adds its CRC, build number and
// software-file-type (SFT) number.
class AbstractUUandHexParser : public AbstractFileParser
{
    Q_OBJECT

public:
    explicit AbstractUUandHexParser(QObject *parent = nullptr);
    ~AbstractUUandHexParser() override;

    virtual quint16 getBuildNumber() = 0;
    virtual quint16 getCRC() = 0;
    virtual quint16 getSFTNumber() = 0;
    virtual qint64 getFirmwareFileSize() = 0;
    virtual QByteArray getFirmwareImage() = 0;

    // CRC-16/XMODEM: polynomial 0x1021, initial value 0, MSB first, no final XOR.
    static quint16 crc16Xmodem(const char *data, qint64 length);
    static quint16 crc16Xmodem(const QByteArray &data);
    // CRC of data[first, end), clamped to the array; 0 when the range is empty.
    static quint16 crc16Xmodem(const QByteArray &data, quint32 first, quint32 end);
};
