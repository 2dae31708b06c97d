#include "firmware/BinFile.h"

#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareLogging.h"

BinFile::BinFile() = default;

BinFile::BinFile(const QString &fileName)
    : m_fileName(fileName)
{
    m_valid = readBinFile(fileName);
    if (m_valid)
        setPageSize(kDefaultPageSize);
}

BinFile::~BinFile() = default;

bool BinFile::readBinFile(const QString &fileName)
{
    m_image.clear();
    if (fileName.isEmpty()) {
        qCWarning(lcFirmwareImage) << "BinFile: No filename provided";
        return false;
    }
    QString reason;
    if (!FirmwareImageFile::read(fileName, &m_image, &reason)) {
        qCWarning(lcFirmwareImage).noquote() << "BinFile: Invalid File:" << reason;
        return false;
    }
    return !m_image.isEmpty();
}

void BinFile::setPageSize(unsigned int size)
{
    m_pageSize = size;
    m_pageCount = pageCountFor(m_image.size(), size);
}

quint32 BinFile::getPageCount()
{
    return m_pageCount;
}

quint32 BinFile::getPageSize()
{
    return m_pageSize;
}

QByteArray BinFile::getUnformattedFilePage(unsigned int page)
{
    if (page >= m_pageCount)
        return {};
    return pageOf(m_image, page, m_pageSize);
}
