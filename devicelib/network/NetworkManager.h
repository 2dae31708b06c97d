#pragma once

#include "network/NetworkInterfaceLister.h"
#include "network/Protocol.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QPair>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

class AnswerChain;
class QThread;
class VexaSocket;
class ArtNetSocket;
class SACNSocket;
class PharosSocket;
class MBWSocket;
class TFTPSocket;
class mDNSSocket;

// Interface list: IPv4 address text -> {"name", "hw_addr", "sub_mask"}.
using NetworkInterfaceList = QMap<QString, QMap<QString, QString>>;

// The one path of every UDP datagram of the library. Keeps seven protocol
// sockets per recorded interface, each on a thread of its own, sends through
// the selected interface by Protocol and re-emits every received datagram.
// Every public operation may be called from any thread.
class NetworkManager : public QObject
{
    Q_OBJECT

public:
    static NetworkManager *getInstance();
    // Ends the socket threads and deletes the manager (nothing for none);
    // getInstance() is not called after it.
    static void requestDelete(NetworkManager *instance);

    // A manager over its own interface listing, for tests; the process-wide
    // one is made by getInstance(). Walks the interfaces once, like getInstance().
    explicit NetworkManager(std::unique_ptr<NetworkInterfaceLister> lister);
    ~NetworkManager() override;

    NetworkInterfaceList getinterfaceList();
    NetworkInterfaceList getActiveInterfaceInfo() const;
    void clearActiveInterfaceList();
    QString getSelectedNicIp() const;
    void selectNic(const QString &address);
    void setLimitedBroadcastMode(bool limited);

    // True when the socket wrote the datagram. Blocks until the socket's
    // thread has written it.
    bool sendpacket(const QString &destination, const QByteArray &datagram, Protocol protocol);
    // Protocol::TFTP to a given port of a unicast destination: a TFTP peer
    // answers from a transfer port of its own, where the rest of the transfer
    // goes. Other protocols send as above and ignore the port.
    bool sendpacket(const QString &destination, const QByteArray &datagram, Protocol protocol, quint16 port);
    // As above; from the moment the TFTP datagram is written, the socket's
    // own thread answers the peer with `chain` (ignored for other protocols).
    bool sendpacket(const QString &destination, const QByteArray &datagram, Protocol protocol, quint16 port,
                    std::shared_ptr<AnswerChain> chain);
    // Empty when the selected interface's TFTP socket holds UDP port 69,
    // else why it does not (the system's reason).
    QString tftpBindError();
    // One datagram of a batch and where it goes (routed as by sendpacket).
    struct Datagram
    {
        QString destination;
        QByteArray bytes;
    };
    // Sends the datagrams in their order with one hand-over to the socket's
    // thread, which the caller waits for. Result i is true when datagram i
    // was written; a datagram that cannot go out is skipped and the rest
    // still go.
    QList<bool> sendpackets(const QList<Datagram> &datagrams, Protocol protocol);
    // MBW discovery broadcast through the named interface only.
    bool sendbroadcastpacket(const QString &interfaceAddress, const QByteArray &datagram, Protocol protocol);
    bool addressInSubnet(const QString &address);
    QString getNICAddress(const QString &address);
    void initalizeSocket(QNetworkAddressEntry *entry);

signals:
    void messageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void artNetMessageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void pharosMessageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void sacnMessageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void mbwMessageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void tftpMessageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    // An ICMP error for a TFTP datagram sent to `address`:`port`
    // (TFTPSocket::unreachable).
    void tftpUnreachable(QString address, quint16 port, bool refused, QString reason);
    // mDNS datagrams that arrived on the selected interface's link.
    void dnsMessageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void ip4MessageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);

private:
    friend class tst_NetworkManager;

    // The seven threads of one interface and the socket each runs.
    struct SocketThreads
    {
        std::array<QThread *, 7> threads{};
        std::array<QObject *, 7> sockets{};
    };

    template <typename Socket>
    Socket *selectedSocket(const QMap<QString, Socket *> &table) const;
    // A batch routed: each destination once, then the datagrams to write in
    // their order, each with its destination's route.
    struct BatchPlan
    {
        struct Route
        {
            bool broadcast = false;
            QByteArray address; // null: refused
            QHostAddress host;
        };
        struct Write
        {
            qsizetype index;
            qsizetype route;
        };
        std::vector<Route> routes;
        std::vector<Write> writes;
        bool anyBroadcast = false;
        bool allIPv4 = true;
    };
    BatchPlan planBatch(const QList<Datagram> &datagrams, const QString &selected, bool broadcasts);
    // `directPort` other than 0: a batch of IPv4 unicasts to that port goes
    // out on the socket's thread in as few system calls as it allows.
    template <typename Socket, typename Unicast, typename Broadcast>
    QList<bool> sendBatch(const QMap<QString, Socket *> &table, const QList<Datagram> &datagrams, bool broadcasts,
                          Unicast unicast, Broadcast broadcast, quint16 directPort = 0);
    bool isBroadcastDestination(const QString &destination, const QString &selected) const;

    static NetworkManager *s_instance;

    std::unique_ptr<NetworkInterfaceLister> m_lister;
    mutable QMutex m_mutex;
    QMap<QPair<quint32, quint32>, bool> m_subnetCache;
    std::map<QString, std::unique_ptr<QNetworkAddressEntry>> m_addressTable;
    QMap<QString, VexaSocket *> m_vexaSockets;
    QMap<QString, ArtNetSocket *> m_artNetSockets;
    QMap<QString, SACNSocket *> m_sacnSockets;
    QMap<QString, PharosSocket *> m_pharosSockets;
    QMap<QString, MBWSocket *> m_mbwSockets;
    QMap<QString, TFTPSocket *> m_tftpSockets;
    QMap<QString, mDNSSocket *> m_mdnsSockets;
    QString m_selectedNic;
    NetworkInterfaceList m_interfaceList;
    // The threads of every interface's sockets, for an orderly end of a
    // manager that is destroyed.
    std::map<QString, std::unique_ptr<SocketThreads>> m_threads;
};
