#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class MBWDiscover;

// Builds the MBW discover request and decodes every received MBW datagram as
// an answer.
class MBWMessageProcessor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    static QByteArray createDiscoverPacket(const QString &address);

public slots:
    void parseReceivedMessage(const QByteArray &datagram, QString senderIp, quint16 senderPort);

signals:
    // ip: the address the answer names; commPort: its port cut to 16 bits.
    void signalDiscoverReply(QString ip, quint16 senderPort, quint16 commPort);
    void signalDiscover(MBWDiscover *pd, QString senderIp, quint16 senderPort);
};
