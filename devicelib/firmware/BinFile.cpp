#include "firmware/BinFile.h"

#include "dictionary/GuardedFileRead.h"
#include "firmware/FirmwareLogging.h"

#include <QFile>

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
    QFile file;
    if (GuardedFileRead::open(fileName, &file, nullptr) != GuardedFileRead::Opened::Yes) {
        qCWarning(lcFirmwareImage) << "BinFile: Invalid File";
        return false;
    }
    m_image = file.readAll();
    if (m_image.size() != file.size()) {
        qCWarning(lcFirmwareImage) << "BinFile: short read of" << fileName;
        m_image.clear();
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
