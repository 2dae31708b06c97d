#pragma once

#include "firmware/AbstractUUandHexParser.h"

// Reader of the maker's ".uu" image: a header of tagged big-endian fields
// followed by the firmware. The whole file is kept as the image.
class UUFile : public AbstractUUandHexParser
{
    Q_OBJECT

public:
    // The header runs up to the image-size field, which ends here.
    static constexpr qint64 kHeaderLength = 207;
    static constexpr quint32 kDefaultPageSize = 64;

    UUFile();
    explicit UUFile(const QString &fileName);
    ~UUFile() override;

    bool importUUFileFromPath(const QString &fileName);
    bool readUUHexData(const QByteArray &data);

    QByteArray getFirmwareImage() override;
    qint64 getFirmwareFileSize() override;
    quint32 getFirmwareImageSize() const { return m_firmwareImageSize; }
    quint16 getSFTNumber() override;
    quint16 getSftVariant() const { return m_sftVariant; }
    quint32 getSwVersion() const { return m_softwareVersion; }
    quint16 getBuildNumber() override;
    quint32 getPuImageLenght() const { return m_puImageLength; }
    quint16 getCRC() override;
    quint16 getCRC(unsigned int first, unsigned int end);

    void setPageSize(unsigned int size) override;
    quint32 getPageCount() override;
    quint32 getPageSize() override;
    QByteArray getUnformattedFilePage(unsigned int page) override;

    // Copies `count` bytes of `source` from `first` on into `target` in
    // reverse order (big-endian field to little-endian number). `target`
    // must hold `count` bytes; nothing is copied for a count below 1 or a
    // range outside `source`.
    static void copyFromBytearray(signed char *target, const QByteArray *source, int first, int count);

private:
    // A tagged field's value of at most 4 bytes; false when the length is larger.
    bool readTaggedValue(const QByteArray &data, qint64 lengthOffset, quint32 *value) const;

    QString m_fileName;
    quint16 m_sftNumber = 0;
    quint32 m_puImageLength = 0;
    quint32 m_softwareVersion = 0;
    quint32 m_firmwareImageSize = 0;
    quint16 m_sftVariant = 0;
    qint64 m_firmwareFileSize = 0;
    quint32 m_pageSize = kDefaultPageSize;
    quint32 m_pageCount = 0;
};
