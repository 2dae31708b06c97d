#include "firmware/UUFile.h"

#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareLogging.h"

#include <QtEndian>

namespace {

constexpr qint64 kSftTagOffset = 64;
constexpr quint8 kSftTag = 0x06;
constexpr qint64 kSftLengthOffset = 65;
constexpr qint64 kSftVariantOffset = 69;
constexpr qint64 kSftNumberOffset = 71;
constexpr qint64 kPuLengthTagOffset = 163;
constexpr quint8 kPuLengthTag = 0x20;
constexpr qint64 kSwVersionTagOffset = 193;
constexpr quint8 kSwVersionTag = 0x24;
constexpr qint64 kImageSizeTagOffset = 202;
constexpr quint8 kImageSizeTag = 0x2F;
constexpr quint32 kMaxValueLength = 4;

quint8 byteAt(const QByteArray &data, qint64 offset)
{
    return static_cast<quint8>(data.at(offset));
}

quint16 be16At(const QByteArray &data, qint64 offset)
{
    return qFromBigEndian<quint16>(data.constData() + offset);
}

quint32 be32At(const QByteArray &data, qint64 offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset);
}

QString hex(quint32 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

} // namespace

UUFile::UUFile() = default;

UUFile::UUFile(const QString &fileName)
    : m_fileName(fileName)
{
    m_pageSize = kDefaultPageSize;
    m_pageCount = 0;
    if (importUUFileFromPath(fileName)) {
        setPageSize(kDefaultPageSize);
        m_fileType = QStringLiteral("uu");
    }
}

UUFile::~UUFile() = default;

bool UUFile::importUUFileFromPath(const QString &fileName)
{
    m_valid = false;
    if (fileName.isEmpty()) {
        qCWarning(lcFirmwareImage) << "UUFile: No filename provided";
        return false;
    }
    QByteArray data;
    QString reason;
    if (!FirmwareImageFile::read(fileName, &data, &reason)) {
        qCWarning(lcFirmwareImage).noquote() << "UUFile: Invalid File:" << reason;
        return false;
    }
    m_valid = readUUHexData(data);
    m_firmwareFileSize = data.size();
    return m_valid;
}

bool UUFile::readTaggedValue(const QByteArray &data, qint64 lengthOffset, quint32 *value) const
{
    *value = 0;
    const quint32 length = be32At(data, lengthOffset);
    if (length > kMaxValueLength) {
        qCWarning(lcFirmwareImage).noquote()
            << QStringLiteral("UUFile: header field at %1 too long (%2 bytes)").arg(lengthOffset).arg(length);
        return false;
    }
    for (quint32 i = 0; i < length; ++i)
        *value = (*value << 8) | byteAt(data, lengthOffset + 4 + i);
    return true;
}

bool UUFile::readUUHexData(const QByteArray &data)
{
    m_image = data;
    if (data.size() < kHeaderLength) {
        qCWarning(lcFirmwareImage).noquote()
            << QStringLiteral("UUFile: file of %1 bytes is shorter than its header").arg(data.size());
        return false;
    }

    if (byteAt(data, kSftTagOffset) != kSftTag)
        return false;
    m_sftNumber = 0;
    m_sftVariant = 0;
    m_sftVariant = be16At(data, kSftVariantOffset);
    m_sftNumber = be16At(data, kSftNumberOffset);
    qCDebug(lcFirmwareImage).noquote() << "UUFile: size:" << be32At(data, kSftLengthOffset)
                                       << " SFT number:" << hex(m_sftNumber) << "sftVariant:" << hex(m_sftVariant);

    if (byteAt(data, kPuLengthTagOffset) != kPuLengthTag)
        return false;
    if (!readTaggedValue(data, kPuLengthTagOffset + 1, &m_puImageLength))
        return false;
    qCDebug(lcFirmwareImage).noquote() << "UUFile: PU image lenght: " << hex(m_puImageLength);

    if (byteAt(data, kSwVersionTagOffset) != kSwVersionTag)
        return false;
    if (!readTaggedValue(data, kSwVersionTagOffset + 1, &m_softwareVersion))
        return false;
    qCDebug(lcFirmwareImage).noquote() << "UUFile: UU software version:" << m_softwareVersion;

    if (byteAt(data, kImageSizeTagOffset) != kImageSizeTag)
        return false;
    m_firmwareImageSize = 0;
    m_firmwareImageSize = be32At(data, kImageSizeTagOffset + 1);
    qCDebug(lcFirmwareImage).noquote() << "UUFile: UU firmware image size: " << m_firmwareImageSize;

    return !m_image.isEmpty();
}

QByteArray UUFile::getFirmwareImage()
{
    return m_image;
}

qint64 UUFile::getFirmwareFileSize()
{
    return m_firmwareFileSize;
}

quint16 UUFile::getSFTNumber()
{
    return m_sftNumber;
}

quint16 UUFile::getBuildNumber()
{
    return static_cast<quint16>(m_softwareVersion & 0xFFFF);
}

quint16 UUFile::getCRC()
{
    return crc16Xmodem(m_image);
}

quint16 UUFile::getCRC(unsigned int first, unsigned int end)
{
    return crc16Xmodem(m_image, first, end);
}

void UUFile::setPageSize(unsigned int size)
{
    m_pageSize = size;
    m_pageCount = pageCountFor(m_image.size(), size);
}

quint32 UUFile::getPageCount()
{
    return m_pageCount;
}

quint32 UUFile::getPageSize()
{
    return m_pageSize;
}

QByteArray UUFile::getUnformattedFilePage(unsigned int page)
{
    if (page >= m_pageCount)
        return {};
    return pageOf(m_image, page, m_pageSize);
}

void UUFile::copyFromBytearray(signed char *target, const QByteArray *source, int first, int count)
{
    if (target == nullptr || source == nullptr || count < 1 || first < 0
        || static_cast<qint64>(first) + count > source->size())
        return;
    for (int i = 0; i < count; ++i)
        target[count - 1 - i] = static_cast<signed char>(source->at(first + i));
}
