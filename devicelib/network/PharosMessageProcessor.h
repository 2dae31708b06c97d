#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class PharosDiscover;
class PharosDiscoverReply;

// Builds the Pharos discover request and turns received Pharos datagrams into
// messages. A message is deleted as soon as its signal returns: connect
// receivers directly (same thread) and copy what is needed later.
class PharosMessageProcessor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // 01 01 00 06 00 F8
    static QByteArray createDiscoverPacket();
    // A reply with its defaults: 01 02 00 00. Nothing sends it.
    static QByteArray createDiscoverReplyPacket();

public slots:
    void parseReceivedMessage(QByteArray datagram, QString senderIp, quint16 senderPort);

signals:
    void signalDiscover(PharosDiscover *pd, QString senderIp, quint16 senderPort);
    void signalDiscoverReply(PharosDiscoverReply *pdr, QString senderIp, quint16 senderPort);
};
