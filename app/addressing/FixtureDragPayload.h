#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reader of the "fixture/x-fixture" drag data: records of serial number
// (qint64), uid (qint64) and channel count (qint32), big-endian, back to back.
class FixtureDragPayload
{
public:
    static constexpr const char *MimeType = "fixture/x-fixture";
    static constexpr int RecordSize = 20;

    struct Record
    {
        qint64 serialNum = 0;
        qint64 uid = 0;
        qint32 channelCount = 0;
    };

    // Reads whole records up to the end of the data; stops at a short record
    // or a stream error, and leaves out records whose channel count is not
    // 1 to 512.
    static QList<Record> read(const QByteArray &data);
    // The sum of the records' channel counts.
    static qint64 totalChannels(const QList<Record> &records);
};
