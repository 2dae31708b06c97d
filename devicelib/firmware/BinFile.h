#pragma once

#include "firmware/AbstractFileParser.h"

// Reader of a raw binary image: the image is the whole file.
class BinFile : public AbstractFileParser
{
    Q_OBJECT

public:
    static constexpr quint32 kDefaultPageSize = 64;

    BinFile();
    explicit BinFile(const QString &fileName);
    ~BinFile() override;

    bool readBinFile(const QString &fileName);

    void setPageSize(unsigned int size) override;
    quint32 getPageCount() override;
    quint32 getPageSize() override;
    QByteArray getUnformattedFilePage(unsigned int page) override;

private:
    QString m_fileName;
    quint32 m_pageSize = kDefaultPageSize;
    quint32 m_pageCount = 0;
};
