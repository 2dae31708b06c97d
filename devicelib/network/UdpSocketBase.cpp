#include "network/UdpSocketBase.h"

#include "network/NetworkLogging.h"
#include "network/SocketSupport.h"

UdpSocketBase::UdpSocketBase(QNetworkAddressEntry *entry, const QString &logName, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
    , m_logName(logName)
{
}

UdpSocketBase::~UdpSocketBase() = default;

void UdpSocketBase::handleDisconnected()
{
    qCDebug(lcNetwork) << "Disconnected";
}

QString UdpSocketBase::broadcastText() const
{
    return m_entry ? m_entry->broadcast().toString() : QString();
}

bool UdpSocketBase::writeTo(QUdpSocket *socket, const QHostAddress &destination, const QByteArray &datagram,
                            quint16 port, WriteCheck check)
{
    if (!socket)
        return false;
    if (destination.isNull()) {
        qCDebug(lcNetwork).noquote() << m_logName + QStringLiteral(" write error: invalid destination address");
        return false;
    }
    const qint64 written = socket->writeDatagram(datagram, destination, port);
    if (check == WriteCheck::Whole ? written != datagram.size() : written < 0) {
        logWriteError(*socket);
        return false;
    }
    return true;
}

void UdpSocketBase::logWriteError(const QAbstractSocket &socket) const
{
    qCDebug(lcNetwork).noquote() << m_logName + QStringLiteral(" write error: ") + SocketSupport::errorText(socket);
}

void UdpSocketBase::deliverPending(QUdpSocket &socket)
{
    SocketSupport::drainDatagrams(socket, [this](const QByteArray &datagram, const QString &sender, quint16 port) {
        received(datagram, sender, port);
    });
}

void UdpSocketBase::received(const QByteArray &datagram, const QString &sender, quint16 port)
{
    emit messageReceived(datagram, sender, port);
}
