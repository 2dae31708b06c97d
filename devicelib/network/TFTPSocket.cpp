#include "network/TFTPSocket.h"

#include "network/AnswerChain.h"
#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

#include <QHostAddress>

#include <algorithm>
#include <utility>

TFTPSocket::TFTPSocket(QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
{
}

TFTPSocket::~TFTPSocket()
{
    cleanup();
}

void TFTPSocket::initialize()
{
    cleanup();
    m_socket = std::make_unique<QUdpSocket>();
    const QHostAddress address = m_entry ? m_entry->ip() : QHostAddress();
    if (m_socket->bind(address, NetworkPorts::TFTP, SocketSupport::kSharedBind)) {
        m_bindError.clear();
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &TFTPSocket::handleReadReady, Qt::DirectConnection);
        connect(m_socket.get(), &QUdpSocket::disconnected, this, &TFTPSocket::handleDisconnected);
    } else {
        m_bindError = m_socket->errorString();
        qCDebug(lcNetwork).noquote() << QStringLiteral("TFTPSocket failed to bind to port:") << m_bindError;
    }
}

void TFTPSocket::cleanup()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.reset();
    }
}

quint16 TFTPSocket::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

bool TFTPSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port)
{
    if (!m_socket)
        return false;
    const QHostAddress destination = SocketSupport::addressFromBytes(address);
    if (destination.isNull()) {
        // A null address would make the system send to this host.
        qCDebug(lcNetwork).noquote() << "TFTPSocket write error: invalid destination address";
        return false;
    }
    const qint64 written = m_socket->writeDatagram(datagram, destination, port);
    if (written < 0) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("TFTPSocket write error: ") + SocketSupport::errorText(*m_socket);
        return false;
    }
    return true;
}

bool TFTPSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port,
                            std::shared_ptr<AnswerChain> chain)
{
    if (!sendPacket(address, datagram, port))
        return false;
    if (chain && std::find(m_chains.begin(), m_chains.end(), chain) == m_chains.end())
        m_chains.push_back(std::move(chain));
    return true;
}

QString TFTPSocket::bindError() const
{
    return m_bindError;
}

void TFTPSocket::answer(const QByteArray &datagram, const QString &sender)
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
            qCDebug(lcNetwork).noquote() << QStringLiteral("TFTPSocket write error: ") + SocketSupport::errorText(*m_socket);
        chain->recordAnswer(written >= 0);
        return;
    }
}

bool TFTPSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    const QString destination = m_entry ? m_entry->broadcast().toString() : QString();
    return sendPacket(destination.toLatin1(), datagram, NetworkPorts::TFTP);
}

void TFTPSocket::handleReadReady()
{
    if (!m_socket)
        return;
    SocketSupport::drainDatagrams(*m_socket, [this](const QByteArray &datagram, const QString &sender, quint16 port) {
        // The answer goes out before the datagram is handed on.
        if (!m_chains.empty())
            answer(datagram, sender);
        emit messageReceived(datagram, sender, port);
    });
}

void TFTPSocket::handleDisconnected()
{
    qCDebug(lcNetwork) << "Disconnected";
}
