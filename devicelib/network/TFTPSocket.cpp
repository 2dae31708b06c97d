#include "network/TFTPSocket.h"

#include "network/AnswerChain.h"
#include "network/NetworkPorts.h"

#include <algorithm>
#include <utility>

TFTPSocket::TFTPSocket(QNetworkAddressEntry *entry, QObject *parent)
    : BoundUdpSocket(entry, QStringLiteral("TFTPSocket"), NetworkPorts::TFTP, NetworkPorts::TFTP, parent)
{
}

TFTPSocket::~TFTPSocket() = default;

bool TFTPSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port,
                            std::shared_ptr<AnswerChain> chain)
{
    if (!sendPacket(address, datagram, port))
        return false;
    if (chain && std::find(m_chains.begin(), m_chains.end(), chain) == m_chains.end())
        m_chains.push_back(std::move(chain));
    return true;
}

bool TFTPSocket::answer(const QByteArray &datagram, const QString &sender)
{
    m_chains.erase(std::remove_if(m_chains.begin(), m_chains.end(),
                                  [](const std::shared_ptr<AnswerChain> &chain) { return chain->finished(); }),
                   m_chains.end());
    for (const std::shared_ptr<AnswerChain> &chain : m_chains) {
        const QByteArray *reply = chain->answerTo(sender, datagram);
        if (!reply)
            continue;
        const qint64 written = m_socket->writeDatagram(*reply, chain->peerAddress(), chain->port());
        if (written < 0)
            logWriteError(*m_socket);
        chain->recordAnswer(written >= 0);
        return written >= 0 && !chain->finished() && chain->answeredCount() % HAND_ON_EVERY != 0;
    }
    return false;
}

void TFTPSocket::received(const QByteArray &datagram, const QString &sender, quint16 port)
{
    if (!m_chains.empty() && answer(datagram, sender))
        return;
    BoundUdpSocket::received(datagram, sender, port);
}
