/*
 * Decodes drag bytes into a list of fixtures and sums their channels in 64 bits.
 */
#include "FixtureDragPayload.h"

#include <QDataStream>

QList<FixtureDragPayload::Record> FixtureDragPayload::read(const QByteArray &data)
{
    QList<Record> records;
    QDataStream in(data);
    in.setByteOrder(QDataStream::BigEndian);
    while (!in.atEnd()) {
        Record record;
        in >> record.serialNum >> record.uid >> record.channelCount;
        // Tested before the record is used: 45 bytes give two records, and the 5 left over end the
        // loop here.
        if (in.status() != QDataStream::Ok)
            break;
        if (record.channelCount <= 0 || record.channelCount > 512)
            continue;
        records.append(record);
    }
    return records;
}

qint64 FixtureDragPayload::totalChannels(const QList<Record> &records)
{
    qint64 total = 0;
    for (const Record &record : records)
        total += record.channelCount;
    return total;
}
