/*
 * Runs a gateway lookup as a state machine whose transitions are this object's own signals. A
 * public entry point stores the target and channel range and starts the machine; mDNS answers then
 * fill m_answers, from which m_gateways is made when the window closes, and the gateways' replies
 * over TCP fill m_drivers. The two reading stages walk that list one driver at a time through the
 * shared m_driverIndex, moved on by a matching reply or by the time-out. Requests go out without
 * waiting, so handleTimeout() is what keeps a silent peer from stalling the lookup.
 */
#include "network/TavixInterface.h"

#include "dictionary/TimeScale.h"
#include "network/DNSDiscoverPacket.h"
#include "network/DNSHeader.h"
#include "network/DNSPayload.h"
#include "network/DiscoverDriverReply.h"
#include "network/DiscoverDrivers.h"
#include "network/DriverStatusReadReply.h"
#include "network/NetworkLogging.h"
#include "network/NetworkManager.h"
#include "network/ReadDriverPacket.h"
#include "network/TCPSocket.h"
#include "dictionary/PropertyNames.h"

#include <QDataStream>
#include <QFinalState>
#include <QHostAddress>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QState>
#include <QStateMachine>

#include <algorithm>

namespace {
// Sub-operation code that both discovery reply handlers require; a reply with another value is
// dropped and the stage goes on by its time-out.
constexpr quint8 kReplyOk = 2;
constexpr quint8 kChannelsPerRequest = 64;
// From this channel on a further 64 channels would reach or pass LAST_CHANNEL (134 + 64 = 198), so
// the next range is cut there.
constexpr quint8 kLastFullRangeStart = 134;
} // namespace

TavixInterface::TavixInterface(QObject *parent)
    : QObject(parent)
    , m_stateMachine(new QStateMachine(this))
    , m_discoverDeviceState(new QState(m_stateMachine))
    , m_discoverDriversState(new QState(m_stateMachine))
    , m_readSerialNumberDriversState(new QState(m_stateMachine))
    , m_readDriversState(new QState(m_stateMachine))
    , m_finishState(new QFinalState(m_stateMachine))
    , m_timer(new QTimer(this))
    , m_repeatTimer(new QTimer(this))
{
    // Each stage leaves only on the signals wired here, so a signal emitted in a stage that has no
    // transition for it changes nothing. The initial state is left open: start() sets it, because
    // readFromDriver() skips the mDNS stage.
    m_discoverDeviceState->addTransition(this, &TavixInterface::signalStartDriverDiscovery, m_discoverDriversState);
    m_discoverDeviceState->addTransition(this, &TavixInterface::signalTerminate, m_finishState);
    m_discoverDriversState->addTransition(this, &TavixInterface::signalReadDriversSerialNumber,
                                          m_readSerialNumberDriversState);
    m_discoverDriversState->addTransition(this, &TavixInterface::signalTerminate, m_finishState);
    m_readSerialNumberDriversState->addTransition(this, &TavixInterface::signalReadFromDrivers, m_readDriversState);
    m_readSerialNumberDriversState->addTransition(this, &TavixInterface::signalTerminate, m_finishState);
    m_readDriversState->addTransition(this, &TavixInterface::signalTerminate, m_finishState);

    connect(m_discoverDeviceState, &QState::entered, this, &TavixInterface::handleEnterDiscoverDeviceState);
    connect(m_discoverDriversState, &QState::entered, this, &TavixInterface::handleEnterDiscoverDriversState);
    connect(m_readSerialNumberDriversState, &QState::entered, this,
            &TavixInterface::handleEnterReadSerialNumberDriversState);
    connect(m_readDriversState, &QState::entered, this, &TavixInterface::handleEnterReadDriversState);
    connect(m_finishState, &QState::entered, this, &TavixInterface::handleFinishState);

    m_timer->setInterval(TimeScale::scaled(STAGE_TIMEOUT_MS));
    // Repeating, so a stage that gets no reply and sends nothing new is still looked at again
    // after each interval.
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &TavixInterface::handleTimeout);
    m_repeatTimer->setSingleShot(true);
    connect(m_repeatTimer, &QTimer::timeout, this, [this] {
        // The window may have closed before this timer fires; a question asked then would have
        // nobody to gather its answers.
        if (!m_discoverDeviceState->active())
            return;
        askForGateways();
        // As after every request: a responder that multicast its records
        // less than a second before answers a second later still.
        restartTimer();
    });

    // The manager is shared and reports messages whatever the stage; the handler sorts out those
    // that count.
    connect(NetworkManager::getInstance(), &NetworkManager::dnsMessageReceived, this,
            &TavixInterface::handleDNSMessageReceived);
}

TavixInterface::~TavixInterface() = default;

void TavixInterface::start(QState *initial)
{
    // A running lookup is left alone. Starting only schedules the first stage, which is entered
    // once the event loop runs, so what the callers stored beforehand is in place by then.
    if (m_stateMachine->isRunning())
        return;
    m_stateMachine->setInitialState(initial);
    m_stateMachine->start();
}

void TavixInterface::startLookup(bool discoverDrivers)
{
    m_discoverDrivers = discoverDrivers;
    start(m_discoverDeviceState);
}

void TavixInterface::discoverDrivers(const QString &address, const QString &label)
{
    // The address is no shortcut to the gateway: the mDNS question is asked all the same, and
    // takeGateway() drops the instances at other addresses.
    m_discoverDrivers = true;
    m_targetAddress = address;
    m_label = label;
    start(m_discoverDeviceState);
}

void TavixInterface::readFromGXRN(const QString &address, const QString &label)
{
    m_discoverDrivers = false;
    m_targetAddress = address;
    m_label = label;
    start(m_discoverDeviceState);
}

void TavixInterface::readFromDriver(const QString &label, const QString &address, const QString &port,
                                    const QString &boxNumber, const QString &channel)
{
    m_targetAddress = address;
    m_label = label;
    bool ok = false;
    const uint number = channel.toUInt(&ok);
    // Text that is not a number gives channel 0. Equal first and last channels also tell
    // handleDriversReply() that no further range is to be asked for.
    m_firstChannel = ok ? quint8(number) : 0;
    m_lastChannel = m_firstChannel;

    TavixGatewayRecord gateway;
    gateway.address = address;
    gateway.port = port;
    gateway.boxNumber = boxNumber;
    gateway.socket = QSharedPointer<TCPSocket>::create();
    gateway.socket->doConnect(address, port.toULongLong());
    qCDebug(lcNetwork) << "Starting read for " << label << channel << boxNumber;
    // This record stands in for what the mDNS stage would have found, so the machine can begin at
    // driver discovery. It has to be inserted before the start, since that stage sends its
    // requests to the entries of m_gateways.
    m_gateways.insert(address, gateway);
    start(m_discoverDriversState);
}

void TavixInterface::restartTimer()
{
    m_timer->start(TimeScale::scaled(STAGE_TIMEOUT_MS));
}

quint16 TavixInterface::boxNumberOf(const TavixRecord &record)
{
    bool ok = false;
    const uint number = record.boxNumber.toUInt(&ok);
    // The box number arrives as announced text; anything that does not parse is sent as 0.
    return ok ? quint16(number) : 0;
}

bool TavixInterface::sendSerialNumberRequest()
{
    if (m_driverIndex >= m_drivers.size())
        return false;
    // The same channel as both ends of the range asks for this driver alone. Callers do not look
    // at the result: a request that could not be sent ends like an unanswered one, in the stage's
    // time-out.
    const TavixDriverRecord &driver = m_drivers.at(m_driverIndex);
    DiscoverDrivers request(DEVICE_CODE, boxNumberOf(driver), driver.channel, driver.channel,
                            DiscoverDrivers::SUB_OP_SERIAL);
    return driver.socket && driver.socket->sendPacket(request.serialize());
}

bool TavixInterface::sendStatusRequest()
{
    if (m_driverIndex >= m_drivers.size())
        return false;
    const TavixDriverRecord &driver = m_drivers.at(m_driverIndex);
    ReadDriverPacket request(DEVICE_CODE, boxNumberOf(driver), driver.channel, driver.channel);
    return driver.socket && driver.socket->sendPacket(request.serialize());
}

bool TavixInterface::advanceDriver()
{
    // On the last driver the index stays where it is, so it remains valid for m_drivers. With
    // three drivers it goes 0, 1, 2 and the next call returns false with 2 kept.
    if (m_driverIndex + 1 >= m_drivers.size())
        return false;
    ++m_driverIndex;
    return true;
}

void TavixInterface::askForGateways()
{
    NetworkManager::getInstance()->sendpacket(QString(), DNSDiscoverPacket().serialize(), Protocol::MDNS);
}

void TavixInterface::handleEnterDiscoverDeviceState()
{
    askForGateways();
    // A responder multicasts a record at most once a second: one that
    // answered another querier just before answers the second question.
    m_repeatTimer->start(TimeScale::scaled(REPEAT_QUESTION_MS));
    // Started here as well as after the second question: unscaled, the window is 1000 ms up to the
    // repeat plus 2000 ms after it, about 3000 ms in all.
    restartTimer();
}

void TavixInterface::handleEnterDiscoverDriversState()
{
    // All gateways are asked at once and answer in any order; as_const keeps the loop from
    // detaching the map.
    for (const TavixGatewayRecord &gateway : std::as_const(m_gateways)) {
        if (!gateway.socket)
            continue;
        // Connected before the request is sent so that no reply is missed, and unique so that a
        // socket never delivers a reply twice.
        connect(gateway.socket.data(), &TCPSocket::messageReceived, this, &TavixInterface::handleTCPReceived,
                Qt::UniqueConnection);
        DiscoverDrivers request(DEVICE_CODE, boxNumberOf(gateway), m_firstChannel, m_lastChannel,
                                DiscoverDrivers::SUB_OP_SHORT_ADDRESS);
        gateway.socket->sendPacket(request.serialize());
    }
    restartTimer();
}

void TavixInterface::handleEnterReadSerialNumberDriversState()
{
    restartTimer();
    // The list holds the drivers of every gateway in one sequence, and each record carries its own
    // socket, so one index is enough to go through all of them.
    m_driverIndex = 0;
    sendSerialNumberRequest();
}

void TavixInterface::handleEnterReadDriversState()
{
    restartTimer();
    // Starts again at the first driver, including those whose serial number was not read.
    m_driverIndex = 0;
    sendStatusRequest();
}

void TavixInterface::handleFinishState()
{
    // Every way of ending passes through here. The driver records hold the same sockets as their
    // gateways, so closing the gateways' sockets covers both.
    for (const TavixGatewayRecord &gateway : std::as_const(m_gateways)) {
        if (gateway.socket)
            gateway.socket->close();
    }
    m_stateMachine->stop();
    emit finished();
}

void TavixInterface::handleDNSMessageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort)
{
    Q_UNUSED(returnPort)
    if (!m_discoverDeviceState->active())
        return;
    // The header is read on its own first, so that questions, this lookup's own included, are
    // dropped before the whole message is parsed.
    QDataStream stream(datagram);
    stream.setByteOrder(QDataStream::BigEndian);
    if (!DNSHeader(stream).isResponse())
        return;
    // Only gathered here; connecting waits until the window closes, since a later message may
    // still change or withdraw an instance.
    m_answers.add(DNSPayload(datagram), returnAddress);
}

void TavixInterface::takeGateways()
{
    // Stops a second question that is still due when the window is being closed.
    m_repeatTimer->stop();
    const QList<DNSServiceInstance> instances = m_answers.instances();
    for (const DNSServiceInstance &instance : instances)
        takeGateway(instance);
    // Added rather than assigned, because takeGateway() has already counted the gateways beyond
    // MAX_GATEWAYS in the loop above.
    m_gatewaysLeftOut += m_answers.instancesNotHeld();
}

QString TavixInterface::gatewayAddress(const QStringList &targetAddresses, const QString &returnAddress)
{
    // Where the message gives the target host's addresses, the gateway is at
    // one of them: the sender when it is one, else the first on the selected
    // interface's link. An address off that link is not followed.
    if (targetAddresses.contains(returnAddress))
        return returnAddress;
    // The manager gives only the selected IP, so the interfaces are searched for the entry that
    // holds it to learn its prefix length. With a prefix of 24 an address fits when its first
    // three octets agree with the interface's.
    const QHostAddress selected(NetworkManager::getInstance()->getSelectedNicIp());
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip() != selected)
                continue;
            for (const QString &address : targetAddresses) {
                if (QHostAddress(address).isInSubnet(entry.ip(), entry.prefixLength()))
                    return address;
            }
        }
    }
    // Reached when no target address was given or none lies on the selected link; the sender did
    // at least reach this host.
    return returnAddress;
}

void TavixInterface::takeGateway(const DNSServiceInstance &instance)
{
    const QMap<QString, QString> &properties = instance.properties;
    TavixGatewayRecord gateway;
    gateway.name = properties.value(QStringLiteral("name"));
    gateway.address = gatewayAddress(instance.addresses, instance.sender);
    gateway.serialNumber = properties.value(QStringLiteral("Serial number"));
    gateway.port = properties.value(QStringLiteral("Port"));
    gateway.boxNumber = properties.value(QStringLiteral("Box Number"));
    gateway.properties = properties;
    gateway.properties.remove(QStringLiteral("name"));
    gateway.properties.remove(QStringLiteral("Serial number"));

    // Instances that are leaving, already taken or without a serial number are passed over before
    // the bound is tested, so they do not add to the count of gateways left out.
    if (instance.goodbye || m_gateways.contains(instance.name) || gateway.serialNumber.isEmpty())
        return;
    // Compared with the address chosen above, not with the raw sender. An empty target accepts
    // every gateway.
    if (!m_targetAddress.isEmpty() && m_targetAddress != gateway.address)
        return;
    if (m_gateways.size() >= MAX_GATEWAYS) {
        ++m_gatewaysLeftOut;
        qCDebug(lcNetwork) << "Gateway bound reached, not taken:" << instance.name;
        return;
    }

    gateway.socket = QSharedPointer<TCPSocket>::create();
    // The outcome of the connection is not looked at: the gateway is stored and reported either
    // way, and one that cannot be reached shows later by sending no replies.
    gateway.socket->doConnect(gateway.address, gateway.port.toULongLong());
    m_gateways.insert(instance.name, gateway);
    emit signalDiscoveredDaliDevice(gateway.address, gateway.port, gateway.name, gateway.serialNumber,
                                    gateway.properties);
}

void TavixInterface::handleTCPReceived(QByteArray datagram, QString returnAddress, quint16 returnPort)
{
    Q_UNUSED(returnPort)
    QMutexLocker locker(&m_mutex);
    // The operation code is the third byte, after the start byte and header byte 1, so anything
    // shorter cannot be sorted.
    if (datagram.size() < 3)
        return;
    const quint8 operationCode = quint8(datagram.at(2));
    // Several gateways may share one host: the socket tells which one answered.
    const TCPSocket *from = qobject_cast<const TCPSocket *>(sender());

    // Short address and serial number replies share one operation code, so the active stage
    // decides how the body is read. Replies that arrive after their stage has ended match no
    // branch. The lock stays held while the handlers emit, which is why the mutex is recursive.
    if (m_discoverDriversState->active() && operationCode == TavixHeader::OP_DISCOVER_DRIVERS_REPLY)
        handleDriversReply(datagram, from);
    else if (m_readSerialNumberDriversState->active() && operationCode == TavixHeader::OP_DISCOVER_DRIVERS_REPLY)
        handleDriverSerialReply(datagram, returnAddress, from);
    else if (m_readDriversState->active() && operationCode == TavixHeader::OP_READ_DRIVER_REPLY)
        handleDriverStatusReply(datagram, returnAddress, from);
}

void TavixInterface::handleDriversReply(const QByteArray &datagram, const TCPSocket *from)
{
    const DiscoverDriverReply reply(datagram);
    const auto found = std::find_if(m_gateways.cbegin(), m_gateways.cend(), [from](const TavixGatewayRecord &g) {
        // Without the test for null, a missing sender would match a gateway record that has no
        // socket.
        return from && g.socket.data() == from;
    });
    if (reply.subOpCode() != kReplyOk || found == m_gateways.cend())
        return;
    const TavixGatewayRecord &gateway = *found;
    const QMap<quint8, quint8> drivers = reply.discoveredDriversWithShortAddress();
    for (auto it = drivers.constBegin(); it != drivers.constEnd(); ++it) {
        TavixDriverRecord driver;
        // Copies only the part both records share, among it the address, box number and socket, so
        // that a driver can be asked later without looking up its gateway. The serial number
        // copied along is the gateway's and is cleared until the driver's own is read.
        static_cast<TavixRecord &>(driver) = gateway;
        driver.serialNumber.clear();
        driver.name = QStringLiteral("DALI Ballast %1").arg(it.key());
        driver.channel = it.key();
        driver.shortAddress = it.value();
        m_drivers.append(driver);
    }
    const quint8 last = reply.max();
    // No signal is emitted when a gateway is through: others may still be answering, so this stage
    // ends only by the silence time-out.
    if (last >= LAST_CHANNEL || m_firstChannel == m_lastChannel)
        return;
    // Asks on from where this reply ended. With replies that end where their request did, the
    // ranges run 1 to 64, 65 to 128, 129 to 192 and 193 to 198.
    const quint8 nextLast = last < kLastFullRangeStart ? quint8(last + kChannelsPerRequest) : LAST_CHANNEL;
    DiscoverDrivers next(DEVICE_CODE, boxNumberOf(gateway), quint8(last + 1), nextLast,
                         DiscoverDrivers::SUB_OP_SHORT_ADDRESS);
    if (gateway.socket && gateway.socket->sendPacket(next.serialize()))
        restartTimer();
}

void TavixInterface::handleDriverSerialReply(const QByteArray &datagram, const QString &returnAddress,
                                             const TCPSocket *from)
{
    const DiscoverDriverReply reply(datagram);
    if (reply.subOpCode() != kReplyOk)
        return;
    if (m_driverIndex >= m_drivers.size())
        return;
    TavixDriverRecord &driver = m_drivers[m_driverIndex];
    const QMap<quint8, qint64> serials = reply.discoveredDriversWithSerial();
    // Only the answer for the driver being read moves the stage on; a
    // late answer for an earlier driver must not cost this one its turn.
    if (serials.isEmpty() || serials.firstKey() != driver.channel || !from || driver.socket.data() != from)
        return;
    const qint64 serial = serials.first();
    // A serial of -1 is replaced by box number, short address and channel joined as text: box 12,
    // short address 5 and channel 7 give "1257". Other values are printed unsigned, so one with
    // the top bit set does not appear as a negative number.
    const QString text = serial == -1
        ? driver.boxNumber + QString::number(driver.shortAddress) + QString::number(driver.channel)
        : QString::number(quint64(serial));
    driver.serialNumber = text;
    emit signalDriverDiscovered(returnAddress, driver.name, driver.shortAddress, text);
    if (advanceDriver()) {
        sendSerialNumberRequest();
        restartTimer();
    } else {
        restartTimer();
        // The status stage sets the index back to 0 when it is entered.
        emit signalReadFromDrivers();
    }
}

void TavixInterface::handleDriverStatusReply(const QByteArray &datagram, const QString &returnAddress,
                                             const TCPSocket *from)
{
    const DriverStatusReadReply reply(datagram);
    if (m_driverIndex >= m_drivers.size())
        return;
    const TavixDriverRecord &driver = m_drivers.at(m_driverIndex);
    // The reply must repeat the operation byte and parameter of the request and come from this
    // driver's gateway for this channel. Otherwise it is ignored and the driver keeps the rest of
    // its time.
    if (reply.packetOpCode() != ReadDriverPacket::OPERATION_BYTE
        || reply.packetOpCodeParameter() != ReadDriverPacket::PARAMETER || !from || driver.socket.data() != from
        || reply.min() != driver.channel)
        return;
    qCDebug(lcNetwork) << "Reading status for index " << driver.channel << "num " << m_driverIndex;
    const quint8 status = reply.status();
    // Each flag is tested on its own, so several can be reported together; a status of 0 reads as
    // OK, NO and OFF.
    QMap<QString, QString> properties;
    properties.insert(QStringLiteral("Ballast Status"),
                      (status & DriverStatusReadReply::STATUS_BALLAST_FAILURE) ? QStringLiteral("BAD")
                                                                               : QStringLiteral("OK"));
    properties.insert(QStringLiteral("Lamp Failure"),
                      (status & DriverStatusReadReply::STATUS_LAMP_FAILURE) ? QStringLiteral("YES")
                                                                            : QStringLiteral("NO"));
    properties.insert(QStringLiteral("Lamp Status"),
                      (status & DriverStatusReadReply::STATUS_LAMP_ON) ? QStringLiteral("ON") : QStringLiteral("OFF"));
    properties.insert(QStringLiteral("DALI address"), QString::number(driver.shortAddress));
    properties.insert(PROPERTY_DMX_ADDRESS, QString::number(driver.shortAddress));
    properties.insert(QStringLiteral("Channel number"), QString::number(driver.channel));
    emit signalReadDriverStatus(returnAddress, driver.serialNumber, properties);
    // The next request goes out only after this reply, so one status request at a time is under
    // way across all gateways.
    if (advanceDriver()) {
        sendStatusRequest();
        restartTimer();
    } else {
        restartTimer();
        emit signalTerminate();
    }
}

void TavixInterface::handleTimeout()
{
    // In the two discovery stages the time-out is the regular end, as nothing tells how many
    // answers will come. In the reading stages it means that the current driver did not answer.
    if (m_discoverDeviceState->active()) {
        takeGateways();
        // Without gateways, or when only gateways were asked for, the lookup ends here.
        if (!m_gateways.isEmpty() && m_discoverDrivers)
            emit signalStartDriverDiscovery();
        else
            emit signalTerminate();
        return;
    }
    if (m_discoverDriversState->active()) {
        // Reached after a full interval without a follow-up request; drivers found so far are read
        // even if some gateway never replied.
        if (!m_drivers.isEmpty())
            emit signalReadDriversSerialNumber();
        else
            emit signalTerminate();
        return;
    }
    const bool serialStage = m_readSerialNumberDriversState->active();
    // The timer is not stopped at the end of a lookup, so it can still fire then; with no stage
    // active there is nothing to do.
    if (!serialStage && !m_readDriversState->active())
        return;
    if (m_driverIndex >= m_drivers.size()) {
        emit signalTerminate();
        return;
    }
    const TavixDriverRecord &driver = m_drivers.at(m_driverIndex);
    qCDebug(lcNetwork) << (serialStage ? "Read serial failed for " : "Read state failed for ") << driver.channel
                       << "on " << driver.address;
    // In the serial number stage the serial reported here is still empty, so the receiver has to
    // tell the driver by address and short address.
    emit signalReadFailed(driver.address, driver.serialNumber, driver.shortAddress);
    // A silent driver costs one time-out in each reading stage and is not asked again within it:
    // ten silent drivers take about 20 s per stage, 40 s in all, before scaling.
    if (advanceDriver()) {
        if (serialStage)
            sendSerialNumberRequest();
        else
            sendStatusRequest();
        restartTimer();
        return;
    }
    // After the last driver the status stage still runs for every driver,
    // whether or not the last serial number came.
    if (serialStage)
        emit signalReadFromDrivers();
    else
        emit signalTerminate();
}
