#pragma once

#include "firmware/AbstractUUandHexParser.h"

// Reader of an Intel HEX text file. The image is the data-record bytes in
// file order; the bootloader data is the same data placed by address into a
// 0xFF-filled buffer of the firmware file size.
// The file is read whole, up to FirmwareImageFile::MAX_BYTES, before it is
// parsed, so a file that grows while it is read is cut at the bound; the
// parse ends early when FirmwareImageFile::stopRequested().
class QTextStream;

class IntelHex : public AbstractUUandHexParser
{
    Q_OBJECT

public:
    static constexpr quint32 kLocationNotGiven = 0xFFFFFFFF;

    // Whether the image must hold its SFT and build numbers: a reader whose
    // caller reads them refuses (is not valid for) an image too short for
    // their locations. Given locations always require them.
    enum class VersionNumbers { Optional, Required };

    IntelHex();
    IntelHex(const QString &fileName, unsigned int wordSize, unsigned int wordCount, unsigned int pageSize,
             VersionNumbers versionNumbers = VersionNumbers::Optional);
    // sftLocation and versionLocation are word addresses.
    IntelHex(const QString &fileName, unsigned int wordSize, unsigned int wordCount, unsigned int pageSize,
             unsigned int sftLocation, unsigned int versionLocation);
    ~IntelHex() override;

    bool readIntelHexFile(const QString &fileName);

    QByteArray getFirmwareImage() override;
    qint64 getFirmwareFileSize() override;
    quint32 getPageCount() override;
    quint32 getPageSize() override;
    void setPageSize(unsigned int size) override;
    QByteArray getUnformattedFilePage(unsigned int page) override;
    quint16 getCRC() override;
    quint16 getCRC(unsigned int first, unsigned int end);
    quint16 getSFTNumber() override;
    quint16 getBuildNumber() override;

    // Bytes of the last read's data records that start at or past the end
    // of the device's image (the firmware file size); such an image does not
    // fit the device and the read fails. A record that starts inside the
    // image and runs past its end is part of the image.
    qint64 bytesPastImage() const { return m_bytesPastImage; }

    // Whether the SFT and build number locations lie inside the image.
    bool holdsVersionNumbers() const;

    quint8 getByteAtAddress(unsigned int wordAddress);
    quint32 getUint32AtAddress(unsigned int wordAddress);
    QByteArray getBootLoaderLoaderData();
    quint16 getBootLoaderCRC();

private:
    void init(const QString &fileName, unsigned int wordSize, unsigned int wordCount, unsigned int pageSize);
    quint16 uint16AtOffset(qint64 offset) const;
    qint64 sftOffset() const;
    qint64 buildOffset() const;
    // The 16-bit value at the offset; 0 with a warning naming `what` when
    // the image is too short for it.
    quint16 versionNumberAt(qint64 offset, const char *what) const;
    // The records of the file into the image; a bad record empties it.
    void readRecords(QTextStream &stream);
    // One data record at `target`: whole into the image when it starts
    // inside it, and into the bootloader buffer while the bootloader part
    // lasts; what lies past either is counted.
    void storeDataRecord(qint64 target, const QByteArray &data, bool inImage, bool bootloader);

    QByteArray m_intelHexBootLoaderBuffer;
    QString m_fileName;
    quint32 m_wordSize = 0;
    quint32 m_wordCount = 0;
    quint32 m_pageSize = 0;
    qint64 m_firmwareFileSize = 0;
    quint32 m_pageCount = 0;
    quint32 m_sftNumberLocation = kLocationNotGiven;
    quint32 m_buildNumberLocation = kLocationNotGiven;
    qint64 m_bytesPastImage = 0;
    qint64 m_bytesPastBootloader = 0;
};
