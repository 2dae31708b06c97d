#pragma once

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <memory>
#include <vector>

// TFTP (UDP 69) socket of one interface; lives on a thread of its own.
class AnswerChain;

class TFTPSocket : public QObject
{
    Q_OBJECT

public:
    explicit TFTPSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~TFTPSocket() override;

    // `address` is the destination text as bytes; true when the write succeeded.
    bool sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port);
    // As above; once the datagram is written, `chain` answers its peer from
    // this thread until it is finished.
    bool sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port,
                    std::shared_ptr<AnswerChain> chain);
    // Empty when the socket holds its port, else the system's reason.
    QString bindError() const;
    bool sendBroadcastPacket(const QByteArray &datagram);

    void cleanup();
    // Port the UDP socket is bound to (0 when unbound).
    quint16 localPort() const;

signals:
    void messageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void finished();

public slots:
    void initialize();
    void handleReadReady();
    void handleDisconnected();

private:
    // Writes the answer a chain owes for a received datagram.
    void answer(const QByteArray &datagram, const QString &sender);

    std::unique_ptr<QUdpSocket> m_socket;
    QString m_bindError = QStringLiteral("not started");
    std::vector<std::shared_ptr<AnswerChain>> m_chains;
    QNetworkAddressEntry *m_entry;
};
