#pragma once

#include "network/BoundUdpSocket.h"

#include <memory>
#include <vector>

class AnswerChain;
struct sockaddr_storage;

// TFTP (UDP 69) socket of one interface; lives on a thread of its own.
class TFTPSocket : public BoundUdpSocket
{
    Q_OBJECT

public:
    explicit TFTPSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~TFTPSocket() override;

    // After an answer the thread waits this long for the peer's next
    // datagram before it goes back to its event loop, and stays in the
    // lock-step loop at most LOCK_STEP_MAX_MS at a time.
    static constexpr int LOCK_STEP_WAIT_MS = 5;
    static constexpr int LOCK_STEP_MAX_MS = 100;

    using BoundUdpSocket::sendPacket;
    // As sendPacket(); once the datagram is written, `chain` answers its peer
    // from this thread until it is finished.
    bool sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port,
                    std::shared_ptr<AnswerChain> chain);

signals:
    // RFC 1122 4.1.3.3: an ICMP error came back for a datagram this socket
    // sent to `address`:`port`. `refused` when the destination refuses it
    // for good (port or protocol unreachable); `reason` says what came back
    // and from where.
    void unreachable(QString address, quint16 port, bool refused, QString reason);

protected:
    // ICMP errors are kept for the socket to read (IP_RECVERR).
    void bound() override;
    // The ICMP errors first, then every datagram, until a read finds none.
    void readPending() override;
    // The answer a chain owes goes out before the datagram is handed on.
    void received(const QByteArray &datagram, const QString &sender, quint16 port) override;

private:
    void dropFinishedChains();
    // Writes `reply`, the answer `chain` owes; true when the datagram it
    // answers need not be handed on.
    bool writeAnswer(AnswerChain &chain, const QByteArray &reply, bool *answered);
    // Handles one datagram: the answer it is owed, then the receiver; true
    // when a chain answered it.
    bool take(const QByteArray &datagram, const QString &sender, quint16 port);
    // take() for a datagram read in the lock-step loop: an IPv4 sender is
    // matched by number, and the bytes are copied and the sender made into
    // text only when the datagram is handed on.
    bool takeRead(const char *data, qsizetype size, const sockaddr_storage &from);
    // Reads the peer's next datagrams straight from the socket while a
    // chain answers them.
    void lockStep();
    // Reports every ICMP error the socket holds.
    void readErrors();

    std::vector<std::shared_ptr<AnswerChain>> m_chains;
    QByteArray m_readBuffer;
    bool m_inLockStep = false;
};
