/*
 * Turns the host's IPv4 interfaces into sets of protocol sockets and routes datagrams through the
 * set of the selected address. A send takes m_mutex briefly to read the selection and find a
 * socket, releases it, then has the write run on the socket's own thread and waits for the result.
 * Received datagrams travel the other way, as socket signals relayed by the manager. The tables
 * are filled by the interface walk, which the constructor runs once, and are shared by callers on
 * different threads. m_mutex is not recursive, so a method that takes it must not be called with
 * it held.
 */
#include "network/NetworkManager.h"

#include "network/AnswerChain.h"
#include "network/ArtNetSocket.h"
#include "network/BoundUdpSocket.h"
#include "network/MBWSocket.h"
#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/PharosSocket.h"
#include "network/SACNSocket.h"
#include "network/SocketSupport.h"
#include "network/TFTPSocket.h"
#include "network/VexaSocket.h"
#include "network/mDNSSocket.h"

#include "dictionary/NetworkManagerConstants.h"

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <array>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

NetworkManager *NetworkManager::s_instance = nullptr;

namespace {

// Must equal the array sizes in SocketThreads; the copy of the thread array in initalizeSocket()
// does not compile otherwise.
constexpr int kSocketsPerInterface = 7;
constexpr unsigned long kPauseAfterSocketsMs = 100;

// Runs `fn` on the socket's thread and returns its result; a sender on
// another thread waits for it.
template <typename Socket, typename Fn>
bool onSocketThread(Socket *socket, Fn fn)
{
    // A failed table lookup arrives here as null and becomes a plain false, so callers need not
    // check the socket before they build their lambda.
    if (!socket)
        return false;
    // A blocking queued call to the current thread would wait for itself for ever, so code already
    // on the socket's thread calls fn directly.
    if (QThread::currentThread() == socket->thread())
        return fn();
    // Stays false when the call cannot be handed over. Because the caller waits here, it must not
    // hold a lock that the socket's thread could need.
    bool result = false;
    if (!QMetaObject::invokeMethod(socket, std::move(fn), Qt::BlockingQueuedConnection, &result))
        return false;
    return result;
}

template <typename Socket>
void joinOnSocketThread(Socket *socket)
{
    if (!socket)
        return;
    // The same split as in onSocketThread(): a direct call on the socket's own thread, otherwise a
    // hand-over that returns once the join has run.
    if (QThread::currentThread() == socket->thread()) {
        socket->joinMultiCast();
        return;
    }
    QMetaObject::invokeMethod(
        socket, [socket] { socket->joinMultiCast(); }, Qt::BlockingQueuedConnection);
}

template <typename Socket>
bool unicast(Socket *socket, const QByteArray &address, const QByteArray &datagram, quint16 port)
{
    // For sockets whose sendPacket() takes a port. ArtNetSocket is called without one, so it does
    // not come through here.
    return onSocketThread(socket,
                          [socket, address, datagram, port] { return socket->sendPacket(address, datagram, port); });
}

template <typename Socket>
Socket *lookup(const QMap<QString, Socket *> &table, const QString &address)
{
    return table.value(address, nullptr);
}

} // namespace

NetworkManager *NetworkManager::getInstance()
{
    // The first call runs the interface walk, which pauses at least 100 ms for each interface it
    // brings up. The manager belongs to the thread that makes this call, and signals relayed from
    // the socket threads are delivered there.
    if (!s_instance)
        s_instance = new NetworkManager(std::make_unique<NetworkInterfaceLister>());
    return s_instance;
}

void NetworkManager::requestDelete(NetworkManager *instance)
{
    delete instance;
}

NetworkManager::NetworkManager(std::unique_ptr<NetworkInterfaceLister> lister)
    : QObject(nullptr)
    , m_lister(lister ? std::move(lister) : std::make_unique<NetworkInterfaceLister>())
{
    // Needs m_lister, which the initializer list has set by now; a null argument was replaced by
    // the platform lister.
    getinterfaceList();
}

NetworkManager::~NetworkManager()
{
    // Ends the socket threads of this manager; each socket is deleted on its
    // own thread as that thread finishes.
    for (auto &[address, set] : m_threads) {
        for (int i = 0; i < kSocketsPerInterface; ++i) {
            QThread *thread = set->threads[i];
            // initalizeSocket() made the thread delete itself when it finishes. That link is cut
            // before quit(), because the loop below waits for the thread and deletes it; with both
            // in place it would be deleted twice.
            disconnect(thread, &QThread::finished, thread, &QObject::deleteLater);
            set->sockets[i]->deleteLater();
            thread->quit();
        }
    }
    // A second pass, so that all threads have been told to quit before the first wait and can wind
    // down side by side.
    for (auto &[address, set] : m_threads) {
        for (QThread *thread : set->threads) {
            thread->wait();
            delete thread;
        }
    }
    // A manager built directly, as tests do, leaves the process-wide pointer alone.
    if (s_instance == this)
        s_instance = nullptr;
}

NetworkInterfaceList NetworkManager::getinterfaceList()
{
    const QList<NetworkInterfaceInfo> interfaces = m_lister->interfaces();
    const QHostAddress loopback(QHostAddress::LocalHost);
    for (const NetworkInterfaceInfo &iface : interfaces) {
        if (!iface.valid || !iface.running)
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries) {
            if (entry.ip() == loopback)
                break;
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;

            const QString address = entry.ip().toString();
            QNetworkAddressEntry *copy = nullptr;
            {
                QMutexLocker lock(&m_mutex);
                m_interfaceList.insert(address,
                                       {{NIC_KEY_NAME, iface.name},
                                        {NIC_KEY_HW_ADDR, iface.hardwareAddress},
                                        {NIC_KEY_SUB_MASK, entry.netmask().toString()}});
                // An address already known keeps its entry object, because its sockets were
                // constructed with a pointer to it. copy stays null then, and no second set of
                // sockets is made.
                if (m_addressTable.find(address) == m_addressTable.end()) {
                    auto owned = std::make_unique<QNetworkAddressEntry>(entry);
                    copy = owned.get();
                    m_addressTable.emplace(address, std::move(owned));
                }
            }
            // Called with the lock released, since initalizeSocket() takes m_mutex itself and
            // would deadlock otherwise.
            if (copy)
                initalizeSocket(copy);
            {
                QMutexLocker lock(&m_mutex);
                // The first recorded address becomes the selection, and only after its sockets are
                // in the tables. Later interfaces and later walks leave an existing selection as
                // it is.
                if (m_selectedNic.isEmpty())
                    m_selectedNic = address;
            }
            break;
        }
    }
    QMutexLocker lock(&m_mutex);
    return m_interfaceList;
}

NetworkInterfaceList NetworkManager::getActiveInterfaceInfo() const
{
    QMutexLocker lock(&m_mutex);
    return m_interfaceList;
}

void NetworkManager::clearActiveInterfaceList()
{
    // Empties only the reported list. The address table, the sockets and the selection stay, so
    // sending goes on, and the next getinterfaceList() fills the list again.
    QMutexLocker lock(&m_mutex);
    m_interfaceList.clear();
}

QString NetworkManager::getSelectedNicIp() const
{
    QMutexLocker lock(&m_mutex);
    return m_selectedNic;
}

// Switches sending to another recorded address, then has that interface's Pharos and mDNS sockets
// join their multicast groups. An address without an entry in m_addressTable leaves the old
// selection in force.
void NetworkManager::selectNic(const QString &address)
{
    PharosSocket *pharos = nullptr;
    mDNSSocket *mdns = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (m_addressTable.find(address) == m_addressTable.end()) {
            qCDebug(lcNetwork) << "Error setting new NIC";
            return;
        }
        m_selectedNic = address;
        pharos = lookup(m_pharosSockets, address);
        mdns = lookup(m_mdnsSockets, address);
    }
    // The joins wait for the socket threads, so they run after the lock is released; the pointers
    // were fetched under it. A null socket is passed over.
    joinOnSocketThread(pharos);
    joinOnSocketThread(mdns);
}

void NetworkManager::setLimitedBroadcastMode(bool limited)
{
    // The mode goes to the VexaSocket of every interface in the table, not just the selected one,
    // so a later selectNic() among them need not repeat it.
    QMutexLocker lock(&m_mutex);
    for (VexaSocket *socket : std::as_const(m_vexaSockets))
        socket->setLimitedBroadcastMode(limited);
}

bool NetworkManager::isBroadcastDestination(const QString &destination, const QString &selected) const
{
    return destination.isEmpty() || destination == selected
        || destination.compare(LIMITED_BROADCAST_ADDRESS, Qt::CaseInsensitive) == 0;
}

bool NetworkManager::sendpacket(const QString &destination, const QByteArray &datagram, Protocol protocol)
{
    QString selected;
    {
        QMutexLocker lock(&m_mutex);
        // Copied so that the lock is free again before the helpers below, which take it
        // themselves.
        selected = m_selectedNic;
    }
    if (isBroadcastDestination(destination, selected)) {
        switch (protocol) {
        case Protocol::VEXA: {
            VexaSocket *socket = selectedSocket(m_vexaSockets);
            return onSocketThread(socket, [socket, datagram] { return socket->sendBroadcastPacket(datagram); });
        }
        case Protocol::ARTNET: {
            ArtNetSocket *socket = selectedSocket(m_artNetSockets);
            return onSocketThread(socket, [socket, datagram] { return socket->sendBroadcastPacket(datagram); });
        }
        case Protocol::PHAROS: {
            PharosSocket *socket = selectedSocket(m_pharosSockets);
            return onSocketThread(socket, [socket, datagram] { return socket->sendBroadcastPacket(datagram); });
        }
        case Protocol::MDNS: {
            mDNSSocket *socket = selectedSocket(m_mdnsSockets);
            return onSocketThread(socket, [socket, datagram] { return socket->sendBroadcastPacket(datagram); });
        }
        // Protocols without a case above, such as SACN and TFTP, are not broadcast from here; the
        // datagram is refused.
        default:
            return false;
        }
    }

    // A unicast must stay within the selected interface's subnet. Without a selected, recorded
    // interface this is false as well, so nothing is sent.
    if (!addressInSubnet(destination))
        return false;

    const QByteArray address = destination.toLatin1();
    switch (protocol) {
    case Protocol::VEXA:
        return unicast(selectedSocket(m_vexaSockets), address, datagram, NetworkPorts::VEXA);
    case Protocol::SACN:
        return unicast(selectedSocket(m_sacnSockets), address, datagram, NetworkPorts::SACN);
    case Protocol::ARTNET: {
        ArtNetSocket *socket = selectedSocket(m_artNetSockets);
        return onSocketThread(socket, [socket, address, datagram] { return socket->sendPacket(address, datagram); });
    }
    case Protocol::PHAROS:
        return unicast(selectedSocket(m_pharosSockets), address, datagram, NetworkPorts::PHAROS);
    case Protocol::TFTP:
        return unicast(selectedSocket(m_tftpSockets), address, datagram, NetworkPorts::TFTP);
    case Protocol::MDNS:
        return unicast(selectedSocket(m_mdnsSockets), address, datagram, NetworkPorts::MDNS);
    default:
        return false;
    }
}

bool NetworkManager::sendpacket(const QString &destination, const QByteArray &datagram, Protocol protocol, quint16 port)
{
    return sendpacket(destination, datagram, protocol, port, nullptr);
}

QString NetworkManager::tftpBindError()
{
    TFTPSocket *socket = selectedSocket(m_tftpSockets);
    if (!socket)
        return QStringLiteral("no network interface selected");
    QString error;
    // Reads the error on the socket's own thread. Capturing the local by reference works because
    // onSocketThread() returns only after the lambda has run or could not be handed over.
    onSocketThread(socket, [socket, &error] {
        error = socket->bindError();
        return true;
    });
    return error;
}

bool NetworkManager::sendpacket(const QString &destination, const QByteArray &datagram, Protocol protocol, quint16 port,
                                std::shared_ptr<AnswerChain> chain)
{
    // Only TFTP uses the port and the chain; for other protocols both are dropped and the plain
    // overload sends to the protocol's usual port.
    if (protocol != Protocol::TFTP)
        return sendpacket(destination, datagram, protocol);
    QString selected;
    {
        QMutexLocker lock(&m_mutex);
        selected = m_selectedNic;
    }
    // A TFTP transfer port belongs to one peer: no broadcast.
    if (isBroadcastDestination(destination, selected) || !addressInSubnet(destination))
        return false;
    TFTPSocket *socket = selectedSocket(m_tftpSockets);
    const QByteArray address = destination.toLatin1();
    // chain is captured by value, so the lambda shares ownership of it while the call is pending.
    // It is null when the overload without a chain was used.
    return onSocketThread(socket, [socket, address, datagram, port, chain] {
        return socket->sendPacket(address, datagram, port, chain);
    });
}

QList<bool> NetworkManager::sendpackets(const QList<Datagram> &datagrams, Protocol protocol)
{
    // Makes a sender for a fixed port. All unicast senders take the same four arguments, with the
    // destination both as text bytes and as a parsed address, so sendBatch() can call each alike
    // and the sender picks the form its socket wants.
    const auto unicastTo = [](quint16 port) {
        return [port](auto *socket, const QByteArray &address, const QHostAddress &, const QByteArray &bytes) {
            return socket->sendPacket(address, bytes, port);
        };
    };
    const auto broadcast = [](auto *socket, const QByteArray &bytes) { return socket->sendBroadcastPacket(bytes); };
    const auto noBroadcast = [](auto *, const QByteArray &) { return false; };

    switch (protocol) {
    case Protocol::VEXA:
        // Only VEXA names a direct port, so only its batches can go out through
        // sendUnicastBatch(). Its single sends use the address parsed during planning.
        return sendBatch(
            m_vexaSockets, datagrams, true,
            [](VexaSocket *socket, const QByteArray &, const QHostAddress &host, const QByteArray &bytes) {
                return socket->sendPacket(host, bytes, NetworkPorts::VEXA);
            },
            broadcast, NetworkPorts::VEXA);
    case Protocol::SACN:
        return sendBatch(m_sacnSockets, datagrams, false, unicastTo(NetworkPorts::SACN), noBroadcast);
    case Protocol::ARTNET:
        return sendBatch(
            m_artNetSockets, datagrams, true,
            [](ArtNetSocket *socket, const QByteArray &address, const QHostAddress &, const QByteArray &bytes) {
                return socket->sendPacket(address, bytes);
            },
            broadcast);
    case Protocol::PHAROS:
        return sendBatch(m_pharosSockets, datagrams, true, unicastTo(NetworkPorts::PHAROS), broadcast);
    case Protocol::TFTP:
        return sendBatch(m_tftpSockets, datagrams, false, unicastTo(NetworkPorts::TFTP), noBroadcast);
    case Protocol::MDNS:
        return sendBatch(m_mdnsSockets, datagrams, true, unicastTo(NetworkPorts::MDNS), broadcast);
    default:
        // Keeps the promise of one result for each datagram even when nothing can be sent.
        return QList<bool>(datagrams.size(), false);
    }
}

NetworkManager::BatchPlan NetworkManager::planBatch(const QList<Datagram> &datagrams, const QString &selected,
                                                   bool broadcasts)
{
    BatchPlan plan;
    plan.writes.reserve(size_t(datagrams.size()));
    // A frame goes to a few destinations many times: route each once.
    QHash<QString, qsizetype> routeOf;
    for (qsizetype i = 0; i < datagrams.size(); ++i) {
        const QString &destination = datagrams.at(i).destination;
        auto known = routeOf.constFind(destination);
        if (known == routeOf.constEnd()) {
            BatchPlan::Route made;
            if (isBroadcastDestination(destination, selected)) {
                made.broadcast = true;
            } else if (addressInSubnet(destination)) {
                made.address = destination.toLatin1();
                made.host = SocketSupport::addressFromBytes(made.address);
            }
            plan.routes.push_back(std::move(made));
            // The hash stores an index and not a pointer, because routes may move its elements
            // when it grows.
            known = routeOf.insert(destination, qsizetype(plan.routes.size() - 1));
        }
        const BatchPlan::Route &route = plan.routes[size_t(*known)];
        if (route.broadcast) {
            if (!broadcasts)
                continue;
            plan.anyBroadcast = true;
        } else if (route.address.isNull()) {
            // The destination was neither a broadcast nor in the subnet, so its route was left
            // with a null address.
            continue;
        } else if (route.host.protocol() != QAbstractSocket::IPv4Protocol) {
            // A single such host rules out sendUnicastBatch() for the whole batch, since its
            // entries carry 32-bit IPv4 addresses.
            plan.allIPv4 = false;
        }
        plan.writes.push_back({i, *known});
    }
    return plan;
}

template <typename Socket, typename Unicast, typename Broadcast>
QList<bool> NetworkManager::sendBatch(const QMap<QString, Socket *> &table, const QList<Datagram> &datagrams,
                                      bool broadcasts, Unicast unicast, Broadcast broadcast, quint16 directPort)
{
    // Starts with every result false; only an attempted write changes one, so skipped datagrams
    // need no handling of their own.
    QList<bool> results(datagrams.size(), false);
    QString selected;
    Socket *socket = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        // Selection and socket are read under one lock, so they belong together even if
        // selectNic() runs at the same moment.
        selected = m_selectedNic;
        socket = table.value(selected, nullptr);
    }
    if (!socket)
        return results;

    // Routed here, written in the given order.
    const BatchPlan plan = planBatch(datagrams, selected, broadcasts);
    const auto &writes = plan.writes;
    const auto &routes = plan.routes;
    if (writes.empty())
        return results;

    bool *written = results.data();
    std::vector<BoundUdpSocket::Unicast> batch;
    // Decided at compile time, since only sockets derived from BoundUdpSocket are known to have
    // sendUnicastBatch(). An empty batch later means that datagrams are written one by one.
    if constexpr (std::is_base_of_v<BoundUdpSocket, Socket>) {
        // Unicasts only: the whole batch in a few system calls.
        if (directPort != 0 && !plan.anyBroadcast && plan.allIPv4) {
            batch.reserve(writes.size());
            // Entries are made in the order of writes and point into the caller's datagrams, which
            // must therefore stay unchanged until the hand-over returns.
            for (const BatchPlan::Write &write : writes)
                batch.push_back({routes[size_t(write.route)].host.toIPv4Address(), &datagrams.at(write.index).bytes});
        }
    }

    // The caller waits for the socket's thread, so the lambda may refer to
    // the caller's data.
    onSocketThread(socket, [&writes, &routes, &datagrams, &batch, written, socket, directPort, &unicast, &broadcast] {
        if constexpr (std::is_base_of_v<BoundUdpSocket, Socket>) {
            if (!batch.empty()) {
                const auto done = std::make_unique<bool[]>(batch.size());
                if (socket->sendUnicastBatch(batch.data(), batch.size(), directPort, done.get())) {
                    // done counts batch positions while written counts the caller's datagrams.
                    // With the writes {0,0} and {2,0}, done[1] belongs to datagram 2.
                    for (size_t k = 0; k < writes.size(); ++k)
                        written[writes[k].index] = done[k];
                    return true;
                }
            }
        }
        // Reached when no batch was built or sendUnicastBatch() returned false. One failed write
        // does not stop the ones after it.
        for (const BatchPlan::Write &write : writes) {
            const QByteArray &bytes = datagrams.at(write.index).bytes;
            const BatchPlan::Route &route = routes[size_t(write.route)];
            written[write.index] =
                route.broadcast ? broadcast(socket, bytes) : unicast(socket, route.address, route.host, bytes);
        }
        return true;
    });
    return results;
}

template <typename Socket>
Socket *NetworkManager::selectedSocket(const QMap<QString, Socket *> &table) const
{
    // Takes the lock itself, so callers must not hold it. The result is null when nothing is
    // selected or the address has no socket.
    QMutexLocker lock(&m_mutex);
    return table.value(m_selectedNic, nullptr);
}

bool NetworkManager::sendbroadcastpacket(const QString &interfaceAddress, const QByteArray &datagram, Protocol protocol)
{
    // Serves MBW alone, and uses the interface the caller names whether or not it is selected.
    if (interfaceAddress.isEmpty() || protocol != Protocol::MBW)
        return false;
    MBWSocket *mbw = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        mbw = lookup(m_mbwSockets, interfaceAddress);
    }
    return onSocketThread(mbw, [mbw, datagram] {
        QString used;
        return mbw->sendBroadcastPacket(datagram, used);
    });
}

bool NetworkManager::addressInSubnet(const QString &address)
{
    QMutexLocker lock(&m_mutex);
    const auto entry = m_addressTable.find(m_selectedNic);
    if (entry == m_addressTable.end())
        return false;
    const quint32 own = entry->second->ip().toIPv4Address();
    bool parsed = false;
    quint32 target = QHostAddress(address).toIPv4Address(&parsed);
    if (!parsed)
        target = 0;
    // The interface's own address is part of the key, so answers cached for one selection cannot
    // be mistaken for another's and selectNic() need not clear the cache.
    const QPair<quint32, quint32> key(own, target);
    const auto cached = m_subnetCache.constFind(key);
    if (cached != m_subnetCache.constEnd())
        return cached.value();
    bool inside = target == own;
    if (!inside) {
        const quint32 mask = entry->second->netmask().toIPv4Address();
        inside = (own & mask) <= target && target <= (own | ~mask);
    }
    m_subnetCache.insert(key, inside);
    return inside;
}

QString NetworkManager::getNICAddress(const QString &address)
{
    // An empty result means that the selected interface does not reach the address directly.
    if (address.isEmpty() || !addressInSubnet(address))
        return QString();
    return getSelectedNicIp();
}

// Builds the seven sockets and threads of one address, wires them, enters them in the tables and
// starts them. It does nothing for null or for an address that already has its set.
void NetworkManager::initalizeSocket(QNetworkAddressEntry *entry)
{
    if (!entry)
        return;
    const QString address = entry->ip().toString();
    {
        QMutexLocker lock(&m_mutex);
        // The Vexa table stands for the whole set, as all seven tables are filled under one lock.
        // This early check avoids building a set in vain; the one further down decides.
        if (m_vexaSockets.contains(address))
            return;
    }

    auto set = std::make_unique<SocketThreads>();
    for (QThread *&thread : set->threads)
        thread = new QThread;

    auto *vexa = new VexaSocket(entry);
    auto *artNet = new ArtNetSocket(entry);
    auto *sacn = new SACNSocket(entry);
    auto *pharos = new PharosSocket(entry);
    auto *mbw = new MBWSocket(entry);
    auto *tftp = new TFTPSocket(entry);
    auto *mdns = new mDNSSocket(entry);
    set->sockets = {vexa, artNet, sacn, pharos, mbw, tftp, mdns};

    auto wire = [this](QThread *thread, auto *socket, auto startSlot, auto managerSignal) {
        using Socket = std::remove_pointer_t<decltype(socket)>;
        // Moved before the thread starts, so that the start slot, triggered by started, runs on
        // the new thread and not on the caller's.
        socket->moveToThread(thread);
        connect(thread, &QThread::started, socket, startSlot);
        // When a socket reports that it is finished its thread quits, and the thread object then
        // deletes itself. The destructor undoes that last link before it takes over the deletion.
        connect(socket, &Socket::finished, thread, &QThread::quit);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // With the manager as receiver, a signal emitted on a socket thread is queued to the
        // manager's thread, which needs a running event loop to pass it on.
        connect(socket, &Socket::messageReceived, this, managerSignal);
    };
    wire(set->threads[0], vexa, &VexaSocket::initialize, &NetworkManager::messageReceived);
    wire(set->threads[1], artNet, &ArtNetSocket::initialize, &NetworkManager::artNetMessageReceived);
    wire(set->threads[2], sacn, &SACNSocket::initialize, &NetworkManager::sacnMessageReceived);
    wire(set->threads[3], pharos, &PharosSocket::initialize, &NetworkManager::pharosMessageReceived);
    wire(set->threads[4], mbw, &MBWSocket::initialize, &NetworkManager::mbwMessageReceived);
    wire(set->threads[5], tftp, &TFTPSocket::initialize, &NetworkManager::tftpMessageReceived);
    connect(tftp, &TFTPSocket::unreachable, this, &NetworkManager::tftpUnreachable);
    // An interface selected before keeps its group: only the selected one's answers are passed on.
    wire(set->threads[6], mdns, &mDNSSocket::initializeSocket,
         [this, address](QByteArray datagram, QString sender, quint16 port) {
             if (getSelectedNicIp() == address)
                 emit dnsMessageReceived(datagram, sender, port);
         });

    // Copied because set is moved into m_threads below, while the threads are started only after
    // the lock is released.
    std::array<QThread *, kSocketsPerInterface> threads = set->threads;
    {
        QMutexLocker lock(&m_mutex);
        if (m_vexaSockets.contains(address)) {
            // Another caller made this interface's set in the meantime.
            for (int i = 0; i < kSocketsPerInterface; ++i) {
                // These threads were never started, so nothing runs on them and both objects can
                // be deleted directly.
                delete set->sockets[i];
                delete set->threads[i];
            }
            return;
        }
        m_vexaSockets.insert(address, vexa);
        m_artNetSockets.insert(address, artNet);
        m_sacnSockets.insert(address, sacn);
        m_pharosSockets.insert(address, pharos);
        m_mbwSockets.insert(address, mbw);
        m_tftpSockets.insert(address, tftp);
        m_mdnsSockets.insert(address, mdns);
        m_threads.emplace(address, std::move(set));
    }
    // Started once the tables are complete. started is emitted before the thread's event loop
    // begins, so a send queued early runs after the socket's start slot.
    for (QThread *thread : threads)
        thread->start(QThread::InheritPriority);
    // Blocks the caller to give the sockets time to start; three new interfaces cost at least 300
    // ms. Nothing here checks that they are ready.
    QThread::msleep(kPauseAfterSocketsMs);
}
