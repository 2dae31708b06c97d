#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QString>
#include <QUdpSocket>

#include <memory>

// Small pieces shared by the protocol socket classes.
namespace SocketSupport {

// Bind mode of every protocol socket.
constexpr QAbstractSocket::BindMode kSharedBind = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

// A socket of the local network: devices are never reached through a proxy,
// and its bind does not start the system's proxy lookup.
inline std::unique_ptr<QUdpSocket> makeUdpSocket()
{
    auto socket = std::make_unique<QUdpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    return socket;
}

// The destination text as the manager hands it over: bytes up to the first zero byte.
inline QHostAddress addressFromBytes(const QByteArray &address, bool utf8 = false)
{
    const qsizetype end = address.indexOf('\0');
    const QByteArray text = end < 0 ? address : address.left(end);
    return QHostAddress(utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text));
}

inline QString errorText(const QAbstractSocket &socket)
{
    return QStringLiteral("%1 %2").arg(int(socket.error())).arg(socket.errorString());
}

// Reads every pending datagram of `socket` and hands each to `deliver`
// (bytes, sender address text, sender port).
template <typename Deliver>
void drainDatagrams(QUdpSocket &socket, Deliver deliver)
{
    while (socket.hasPendingDatagrams()) {
        const qint64 size = socket.pendingDatagramSize();
        QByteArray datagram(size > 0 ? size : 0, Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read = socket.readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        if (read < 0)
            break; // an error (an empty datagram reads as 0)
        if (read != datagram.size()) {
            datagram.truncate(read);
        }
        deliver(datagram, sender.toString(), senderPort);
    }
}

} // namespace SocketSupport
