#include "firmware/AbstractFileParser.h"

AbstractFileParser::AbstractFileParser(QObject *parent)
    : QObject(parent)
{
}

AbstractFileParser::~AbstractFileParser() = default;

quint32 AbstractFileParser::pageByteSum()
{
    quint32 sum = 0;
    const quint32 pages = getPageCount();
    for (quint32 page = 0; page < pages; ++page) {
        const QByteArray bytes = getUnformattedFilePage(page);
        for (const char byte : bytes)
            sum += static_cast<quint8>(byte);
    }
    return sum;
}

quint32 AbstractFileParser::pageCountFor(qint64 length, quint32 pageSize)
{
    if (pageSize == 0 || length <= 0)
        return 0;
    return static_cast<quint32>((length + pageSize - 1) / pageSize);
}

QByteArray AbstractFileParser::pageOf(const QByteArray &image, quint32 page, quint32 pageSize)
{
    const qint64 first = static_cast<qint64>(page) * pageSize;
    if (first >= image.size())
        return {};
    return image.mid(first, pageSize);
}
