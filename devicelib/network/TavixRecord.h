#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QString>

class TCPSocket;

// What the gateway lookup knows of one gateway or driver. Plain values; the
// gateway record and the driver records of one gateway share its socket.
struct TavixRecord
{
    QString name;
    QString address;
    QString serialNumber;
    QString port;
    QString boxNumber;
    QSharedPointer<TCPSocket> socket;
};
