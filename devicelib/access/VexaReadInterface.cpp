/*
 * Sends discovery, ping and read requests to lighting devices and turns their replies into Qt
 * signals for the rest of the program. Datagrams come in from NetworkManager, pass through
 * VexaMessageProcessor, and reach the handlers here as one typed signal per kind of reply. What is
 * still awaited lives in the shared ReadRequestTable under a sequence number; a handler or a
 * timeout takes the record out and then answers, retries or fails the read. A device read is
 * recorded before it is first sent and its timer is armed after the send, and no packet may be
 * sent while the table's lock is held. Fixture values of several bytes are read one address at a
 * time, each byte under its own sequence number.
 */
#include "access/VexaReadInterface.h"

#include <QHostAddress>

#include "access/AccessLogging.h"
#include "access/DevicePropertyLists.h"
#include "access/ReadReplyFormat.h"
#include "access/ReadRequestBuilder.h"
#include "access/ReadRequestTable.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "network/NetworkManager.h"
#include "protocol/VexaBlinkScan2Reply.h"
#include "protocol/VexaBlinkScanKTReply.h"
#include "protocol/VexaBlinkScanSNReply.h"
#include "protocol/VexaDiscoverPortsReply.h"
#include "protocol/VexaDiscoveryReply.h"
#include "protocol/VexaDiscoveryReplyV3.h"
#include "protocol/VexaEEReadReply.h"
#include "protocol/VexaGetReply.h"
#include "protocol/VexaHeader.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaRdmGetReply.h"

#include <QMetaMethod>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

namespace {

// read() looks for this text inside the mapped token, by containment and not equality, and takes a
// hit to mean that the device has no such property.
const QString UNSUPPORTED_PROPERTY = QStringLiteral("Unsupported Property");
const QString TOKEN_DEVICE_NAME = QStringLiteral("DEVICE_NAME");
const QString TOKEN_IP_ADDRESS = QStringLiteral("IPV4_IP_ADDRESS");
// Handed to the packet builder as part of the discovery request; the destination of the packet is
// a separate argument.
const QString DISCOVERY_TEMP_IP = QStringLiteral("10.255.255.255");
const QString LIGHT_DISCOVERY_TEMP_IP = QStringLiteral("10.1.250.250");
// Stands in for a serial number when a scan reports a chain of nodes, together with the name on
// the next line.
const QString NODE_GROUP_SERIAL = QStringLiteral("00000000");
const QString NODE_GROUP_NAME = QStringLiteral("Nodalic Node");
// RDM replies whose source UID equals this are not accepted as answers; handleVRdmGetReply() tests
// for it on both its pending and its late path.
const QString ZERO_UID = QStringLiteral("000000000000");
// The placeholder takes the mapped token, not the property name that the caller asked for.
const QString NO_META_DATA = QStringLiteral("[ERROR][INTERNAL] %1, No meta data is available about this property");

constexpr quint32 PRIORITY_UNIVERSE = 0xFFFFFFFFu;
constexpr quint8 PRIORITY_PORT = 1;
// Kept as 16 bits to suit sendPortOutLightData(), which passes on only the low byte; 0xF0 comes
// through that mask unchanged.
constexpr quint16 PRIORITY_FLAGS = 0xF0;
constexpr quint16 PRIORITY_START_CODE = 0;
constexpr int PRIORITY_FRAME_SIZE = 512;

// Gives the same 512 zero bytes to every priority frame. The array is built on the first call, and
// since QByteArray shares its data, passing it by value later copies no bytes.
const QByteArray &priorityFrameData()
{
    static const QByteArray zeros(PRIORITY_FRAME_SIZE, '\0');
    return zeros;
}

// The request methods below return the number drawn here to their caller and use 0 to say that
// nothing was started.
quint32 nextSequenceNumber()
{
    return ZQUtilities::getInstance()->getSequenceNumber();
}

// A reply cut short reads its missing fields as zeros; such a reply is
// dropped rather than turned into devices, ports or lights that do not exist.
bool dropIncomplete(const VexaHeader &msg, const char *kind)
{
    // A result of true tells the handler to return at once. The kind appears only in the log text.
    if (msg.isComplete())
        return false;
    qCWarning(lcDeviceAccess).noquote() << QStringLiteral("[NW-PKT] %1, incomplete %2 reply dropped")
                                               .arg(msg.getSequenceNumber())
                                               .arg(QLatin1String(kind));
    return true;
}

} // namespace

// Set by the first getInstance() call; the class has no other place that creates an instance.
VexaReadInterface *VexaReadInterface::s_instance = nullptr;

VexaReadInterface *VexaReadInterface::getInstance()
{
    // The object belongs to the thread that makes this first call, so queued work such as
    // sendFurtherBytes() runs in that thread's event loop.
    if (!s_instance)
        s_instance = new VexaReadInterface();
    return s_instance;
}

VexaReadInterface::VexaReadInterface()
    : QObject(nullptr)
{
    // Queued connections copy their arguments by registered type, and signalDiscoverPortsReply
    // carries an IntToStringMap.
    qRegisterMetaType<IntToStringMap>("IntToStringMap");
    m_processor = new VexaMessageProcessor();
    m_deviceDictionary = DeviceDictionary::getInstance();
    m_propertyMapper = PropertyMapper::getInstance();
    m_networkManager = NetworkManager::getInstance();
    // The helpers get plain pointers to the shared dictionary and mapper, so those have to be
    // fetched first, as done above.
    m_propertyListQueries = new DevicePropertyLists(m_deviceDictionary, m_propertyMapper);
    m_requests = new ReadRequestTable();
    m_requestBuilder = new ReadRequestBuilder(m_deviceDictionary);
    // The table reports two kinds of timeout: one for requests sent to a device, which may be
    // retried, and one for name or address reads that wait for a discovery reply.
    connect(m_requests, &ReadRequestTable::requestTimedOut, this, &VexaReadInterface::handleReadTimeout);
    connect(m_requests, &ReadRequestTable::propertyReadTimedOut, this,
            &VexaReadInterface::handlePendingReadPropertyTimeout);

    // The processor emits one signal per message type, and each leads to one handler. Discovery
    // replies come in two message types whose handlers meet in handleDiscoveryReplyFields().
    connect(m_processor, &VexaMessageProcessor::signalDiscoverReply, this, &VexaReadInterface::handleDiscoverReply);
    connect(m_processor, &VexaMessageProcessor::signalDiscoverReplyV3, this, &VexaReadInterface::handleDiscoverReplyV3);
    connect(m_processor, &VexaMessageProcessor::signalDiscoverPortsReply, this,
            &VexaReadInterface::handleDiscoverPortsReply);
    connect(m_processor, &VexaMessageProcessor::signalBlinkScanSNReply, this,
            &VexaReadInterface::handleBlinkScanSNReply);
    connect(m_processor, &VexaMessageProcessor::signalBlinkScanKTReply, this,
            &VexaReadInterface::handleBlinkScanCAReply);
    connect(m_processor, &VexaMessageProcessor::signalBlinkScan2Reply, this, &VexaReadInterface::handleBlinkScan2Reply);
    connect(m_processor, &VexaMessageProcessor::signalEEReadReply, this, &VexaReadInterface::handleEEReadReply);
    connect(m_processor, &VexaMessageProcessor::signalVRdmGetReply, this, &VexaReadInterface::handleVRdmGetReply);
    connect(m_processor, &VexaMessageProcessor::signalVGetReply, this, &VexaReadInterface::handleVGetReply);

    // Connected last, so that no datagram gets into the processor before the handlers above are in
    // place.
    connect(m_networkManager, &NetworkManager::messageReceived, m_processor, &VexaMessageProcessor::messageReceived);
}

VexaReadInterface::~VexaReadInterface()
{
    // Deletes just the objects that the constructor made with new; the dictionary, mapper and
    // network manager come from getInstance() and stay. The processor goes first, which cuts the
    // reply signals before the table behind the handlers disappears.
    delete m_processor;
    delete m_propertyListQueries;
    delete m_requests;
    delete m_requestBuilder;
}

// ---------------------------------------------------------------- sending

bool VexaReadInterface::sendPacketToDevice(QString ipAddress, QByteArray packet)
{
    // A send waits for the socket's thread, which may wait for the table.
    Q_ASSERT_X(!ReadRequestTable::heldByThisThread(), "sendPacketToDevice", "sent under the request table lock");
    // A refused send is both announced through signalErrorNetwork and returned as false, so
    // callers only undo their records and need not emit the error themselves.
    const bool sent = m_networkManager->sendpacket(ipAddress, packet, Protocol::VEXA);
    if (!sent)
        emit signalErrorNetwork(ipAddress);
    return sent;
}

// Uses the caller's sequence number instead of drawing one, so the sync packets and the discovery
// they precede share a number.
bool VexaReadInterface::sendPortOutSyncData(quint32 sequenceNumber)
{
    return sendPacketToDevice(QString(), VexaMessageProcessor::createPortOutSyncPacket(sequenceNumber));
}

bool VexaReadInterface::sendPortOutLightData(const QString &ipAddress, quint32 universe, quint8 port, quint16 flags,
                                             quint16 startCode, QByteArray data)
{
    // The packet gets a number of its own and no record in the request table, so nothing waits for
    // an answer to it.
    const QByteArray packet = VexaMessageProcessor::createPortOutPacket(
        nextSequenceNumber(), port, static_cast<quint8>(flags & 0xFF), universe, startCode, data);
    return sendPacketToDevice(ipAddress, packet);
}

// Sends one frame of zeros ahead of a request when the priority flag is set. The callers here
// ignore the result: a refused frame raises signalErrorNetwork but does not hold back the request
// that follows.
bool VexaReadInterface::sendPriorityFrame(const QString &ipAddress)
{
    return sendPortOutLightData(ipAddress, PRIORITY_UNIVERSE, PRIORITY_PORT, PRIORITY_FLAGS, PRIORITY_START_CODE,
                                priorityFrameData());
}

// -------------------------------------------------------------- discovery

bool VexaReadInterface::sendDiscovery(const QString &ipAddress, bool limitedBroadcast, quint32 sequenceNumber)
{
    // The mode is a setting of the shared network manager and is not put back afterwards; it stays
    // as the latest sendDiscovery() left it.
    m_networkManager->setLimitedBroadcastMode(limitedBroadcast);
    // Scaled with the reply windows that follow, which a shortened time
    // scale would otherwise let end during these pauses.
    const unsigned long pauseMs = static_cast<unsigned long>(TimeScale::scaled(DISCOVERY_SYNC_PAUSE_MS));
    // The pauses block the calling thread, so this method takes at least the sync count times the
    // pause before the request goes out. The result of a sync packet is ignored; only the request
    // itself decides the return value.
    for (int i = 0; i < DISCOVERY_SYNC_COUNT; ++i) {
        sendPortOutSyncData(sequenceNumber);
        QThread::msleep(pauseMs);
    }
    const QByteArray request = VexaMessageProcessor::createDiscoverPacket(sequenceNumber, DISCOVERY_TEMP_IP);
    return sendPacketToDevice(ipAddress, request);
}

quint32 VexaReadInterface::discoverDevices(const QString &ipAddress, bool limitedBroadcast)
{
    const quint32 sequenceNumber = nextSequenceNumber();
    // Marks the number as a discovery of this program before the first reply can come in.
    // handleDiscoveryReplyFields() checks the mark before it emits signalDiscoveryAnswer. Pings
    // and name reads also use sendDiscovery() but do not set the mark here.
    m_requests->storeDiscovery(sequenceNumber);
    return sendDiscovery(ipAddress, limitedBroadcast, sequenceNumber) ? sequenceNumber : 0;
}

quint32 VexaReadInterface::discoverPorts(const QString &ipAddress)
{
    const quint32 sequenceNumber = nextSequenceNumber();
    const QByteArray request = VexaMessageProcessor::createDiscoverPortsPacket(sequenceNumber);
    // An empty request is not sent and gives 0 without a network error signal. No record or timer
    // is kept for a port discovery, so the caller has to limit its own wait for
    // signalDiscoverPortsReply.
    if (request.isEmpty() || !sendPacketToDevice(ipAddress, request))
        return 0;
    return sequenceNumber;
}

quint32 VexaReadInterface::discoverLights(const QString &ipAddress)
{
    // This overload works in two steps because the protocol version of the device is not known
    // yet. It sends a plain discovery, and the reply calls triggerDiscoverLights(), which picks
    // the scan by the version in that reply and goes on under the same sequence number.
    if (m_portOutPriorityFlag)
        sendPriorityFrame(ipAddress);
    const quint32 sequenceNumber = nextSequenceNumber();
    const QByteArray request = VexaMessageProcessor::createDiscoverPacket(sequenceNumber, LIGHT_DISCOVERY_TEMP_IP);
    // Connected by meta-method so that the caller that ends the light
    // discovery can remove the connection by the slot's signature.
    const QMetaMethod signal = QMetaMethod::fromSignal(&VexaReadInterface::signalDiscoverReply);
    // The text must match the slot's declaration type by type. If the parameters of
    // triggerDiscoverLights() change and this string does not, indexOfSlot() gives -1, the method
    // is invalid and the connection is not made.
    const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot(
        "triggerDiscoverLights(quint32,QString,QString,QString,QString,QString,QString,QString)"));
    // Connected before the request goes out so that a fast reply already finds the slot. After a
    // successful send the connection stays, and while it does, each signalDiscoverReply starts a
    // scan, whatever its sequence number.
    connect(this, signal, this, slot);
    if (!sendPacketToDevice(ipAddress, request)) {
        // disconnect() returns true as long as it removed something, so the loop ends when no
        // connection between this signal and slot is left, including those from earlier calls.
        while (disconnect(this, signal, this, slot)) {
        }
        return 0;
    }
    return sequenceNumber;
}

quint32 VexaReadInterface::discoverLights(const QString &ipAddress, quint16 vexaVersion, quint32 sequenceNumber)
{
    // A caller passes 0 to get a fresh number. triggerDiscoverLights() passes the number of the
    // discovery reply, so that both steps of a light discovery carry the same one.
    if (sequenceNumber == 0)
        sequenceNumber = nextSequenceNumber();

    QByteArray request;
    // Version 1 has its own scan packet and gets no priority frame; versions 2 and 3 share the
    // newer scan and get the frame when the flag is set.
    if (vexaVersion == 1) {
        request = VexaMessageProcessor::createBlinkScanPacket(sequenceNumber);
    } else if (vexaVersion == 2 || vexaVersion == 3) {
        if (m_portOutPriorityFlag)
            sendPriorityFrame(ipAddress);
        request = VexaMessageProcessor::createBlinkScan2Packet(sequenceNumber, 0);
    } else {
        // Any other version, 0 included, ends here before a record is stored or a packet sent.
        qCWarning(lcDeviceAccess).noquote() << QStringLiteral("Invalid Vexa version %1").arg(vexaVersion);
        return 0;
    }
    if (request.isEmpty())
        return 0;
    // Stored before the request goes out so that its first reply finds it.
    m_requests->storeLightDiscovery(sequenceNumber, ipAddress);
    if (!sendPacketToDevice(ipAddress, request)) {
        // Without this the number would stay open, and acceptLightsReply() could still admit a
        // reply to a scan that did not go out.
        m_requests->removeLightDiscovery(sequenceNumber);
        return 0;
    }
    return sequenceNumber;
}

void VexaReadInterface::triggerDiscoverLights(quint32 seqNum, QString ipAddress, QString, QString, QString vexaVersion,
                                              QString, QString, QString)
{
    // The version arrives as decimal text and is cut to 16 bits, so "3" selects the newer scan.
    // The address is the one the device gave inside its discovery reply, not the sender of the
    // datagram, and the scan goes to that address.
    const quint16 version = static_cast<quint16>(ZQUtilities::decimalToUInt32(vexaVersion) & 0xFFFF);
    discoverLights(ipAddress, version, seqNum);
}

quint32 VexaReadInterface::ping(QString ipAddress, QString serialNumber)
{
    // Chooses among three ways to ping by device type: a direct request to fixtures, RDM fixtures
    // and RVR devices, a discovery for supply types, and a light discovery for anything whose
    // serial number is made from its address. A serial number that reads as 0 is refused with 0.
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return 0;

    const DeviceEntryTypes::DeviceType type = m_deviceDictionary->getDeviceType(serial);
    if (m_deviceDictionary->isFixture(type) || m_deviceDictionary->isRDMFixture(type)
        || m_deviceDictionary->isRVRDevice(type)) {
        const quint32 sequenceNumber = nextSequenceNumber();
        const QByteArray request = m_requestBuilder->ping(sequenceNumber, type, serialNumber);
        const bool fixture = m_deviceDictionary->isFixture(type);
        // The zero after the interval is the retry count, where read() passes READ_RETRIES. A ping
        // is thus sent once, and its first timeout reports a failed read.
        VexaTimer *timer = m_requests->newTimer(
            {ipAddress, sequenceNumber, request, serialNumber, 0, READ_INTERVAL_MS, 0, false}, false);
        // The ping entry goes in beside the ordinary request record. The reply is then handled as
        // a read reply, and emitSignalReadReply() finds the entry and adds signalPingReply.
        m_requests->storePing(sequenceNumber, PingEntry{ipAddress, serialNumber});
        m_requests->storeRequest(sequenceNumber, timer);
        sendStoredRequest(ipAddress, sequenceNumber, request, timer, fixture);
        return sequenceNumber;
    }

    if (m_requestBuilder->isSupplyLike(type) || m_deviceDictionary->isRDMPowerDataSupply(type)) {
        // Recorded before the discovery goes out so that its reply finds it.
        const quint32 sequenceNumber = nextSequenceNumber();
        m_requests->storePing(sequenceNumber, PingEntry{ipAddress, serialNumber});
        // The discovery may be answered by other devices too; handleDiscoveryReplyFields() picks
        // the pinged one by serial number and host.
        if (sendDiscovery(ipAddress, true, sequenceNumber))
            return sequenceNumber;
        m_requests->removePing(sequenceNumber);
        return 0;
    }

    QString bareAddress = ipAddress;
    bareAddress.remove(QLatin1Char('.'));
    if (!serialNumber.contains(bareAddress))
        return 0;
    const quint32 sequenceNumber = discoverLights(ipAddress);
    if (sequenceNumber != 0)
        m_requests->storePing(sequenceNumber, PingEntry{ipAddress, serialNumber});
    return sequenceNumber;
}

void VexaReadInterface::handleDiscoverReply(VexaDiscoveryReply *msg, QString senderIp, quint16)
{
    if (dropIncomplete(*msg, "discovery"))
        return;
    // A serial number that reads as 0 cannot identify a device, so the reply is dropped before any
    // signal carries it.
    if (ZQUtilities::serialNumberToInt(msg->getSerialNumber()) == 0) {
        qCWarning(lcDeviceAccess) << "Invalid serial number received in discovery reply";
        return;
    }
    handleDiscoveryReplyFields(msg->getSequenceNumber(), senderIp, msg->getIpAddress(), msg->getSerialNumber(),
                               msg->getMacAddress(), msg->getVexaVersion(), msg->getVexaUniverse(),
                               msg->getRawVersionString(), msg->getUserDefinedName());
}

// Differs from handleDiscoverReply() only in the message type and the name of its serial number
// getter. Both apply the same two checks, so a change to one belongs in the other as well.
void VexaReadInterface::handleDiscoverReplyV3(VexaDiscoveryReplyV3 *msg, QString senderIp, quint16)
{
    if (dropIncomplete(*msg, "discovery"))
        return;
    if (ZQUtilities::serialNumberToInt(msg->getSerialNumberString()) == 0) {
        qCWarning(lcDeviceAccess) << "Invalid serial number received in discovery reply";
        return;
    }
    handleDiscoveryReplyFields(msg->getSequenceNumber(), senderIp, msg->getIpAddress(), msg->getSerialNumberString(),
                               msg->getMacAddress(), msg->getVexaVersion(), msg->getVexaUniverse(),
                               msg->getRawVersionString(), msg->getUserDefinedName());
}

void VexaReadInterface::handleDiscoveryReplyFields(quint32 sequenceNumber, const QString &senderIp,
                                                   const QString &ipAddress, const QString &serialNumber,
                                                   const QString &macAddress, const QString &vexaVersion,
                                                   const QString &universe, const QString &versionString,
                                                   const QString &idString)
{
    // These two signals go out for every reply that passed the checks, whether or not this program
    // asked for it. The second adds the datagram's sender, which can differ from the address in
    // the reply. The first is also the one that starts the second step of a light discovery.
    emit signalDiscoverReply(sequenceNumber, ipAddress, serialNumber, macAddress, vexaVersion, universe, versionString,
                             idString);
    emit signalDiscoverReplyFromSender(sequenceNumber, senderIp, ipAddress, serialNumber, macAddress, vexaVersion,
                                       universe, versionString, idString);
    // An answer to one of this program's discoveries from the device it
    // describes, however late: what the device holds now.
    const QHostAddress sender(senderIp);
    if (m_requests->isDiscovery(sequenceNumber) && !sender.isNull()
        && sender.isEqual(QHostAddress(ipAddress), QHostAddress::ConvertV4MappedToIPv4))
        emit signalDiscoveryAnswer(ipAddress, serialNumber, universe, idString);

    // One broadcast brings replies from many devices under the same number, so the ping counts as
    // answered only when the serial number and the sending host both fit.
    const bool pinged = m_requests
                            ->takePing(sequenceNumber,
                                       [&](const PingEntry &ping) {
                                           return ZQUtilities::sameSerialNumber(ping.serialNumber, serialNumber)
                                               && ReadRequestTable::isSameHost(ping.ipAddress, senderIp);
                                       })
                            .has_value();
    // A name or address read made through discovery takes its answer only
    // from the device it asked.
    const bool fromAskedHost = m_requests->propertyReadAccepts(sequenceNumber, senderIp);
    // Both results are settled before either signal goes out, so a slot that starts another ping
    // or read cannot change what this reply is taken for.
    if (pinged)
        emit signalPingReply(sequenceNumber, ipAddress, serialNumber);
    if (fromAskedHost)
        handleEmulatedReadProperty(sequenceNumber, ipAddress, serialNumber, macAddress, vexaVersion, universe,
                                   versionString, idString);
}

void VexaReadInterface::handleDiscoverPortsReply(VexaDiscoverPortsReply *msg, QString senderIp, quint16)
{
    if (dropIncomplete(*msg, "port discovery"))
        return;
    const quint32 sequenceNumber = msg->getSequenceNumber();
    const IntToStringMap names = msg->getPortTypesString();
    const QMap<quint8, quint8> codes = msg->getPortTypes();
    // The same ports are reported twice through overloads of one signal, first as names and then
    // as numeric codes; a receiver connects to the form it needs.
    emit signalDiscoverPortsReply(sequenceNumber, senderIp, names);
    emit signalDiscoverPortsReply(sequenceNumber, senderIp, codes);
}

bool VexaReadInterface::acceptLightsReply(quint32 sequenceNumber, const QString &senderIp)
{
    // Admits a scan reply only if a light discovery is stored under its number for the sending
    // host. The record is only checked here and not removed, because one scan may bring several
    // replies.
    if (m_requests->lightDiscoveryAccepts(sequenceNumber, senderIp))
        return true;
    qCWarning(lcDeviceAccess).noquote()
        << QStringLiteral("[NW-PKT] %1, blink scan reply from %2 ignored: no fixture discovery went there under that "
                          "number")
               .arg(sequenceNumber)
               .arg(senderIp);
    // Tells the caller as well as the log, so that a refused reply can be told from silence.
    emit signalDiscoverLightsReplyRefused(sequenceNumber, senderIp);
    return false;
}

void VexaReadInterface::handleBlinkScanSNReply(VexaBlinkScanSNReply *msg, QString senderIp, quint16)
{
    // The completeness test runs first, and a cut-short reply stops there, so it does not raise
    // signalDiscoverLightsReplyRefused.
    if (dropIncomplete(*msg, "blink scan") || !acceptLightsReply(msg->getSequenceNumber(), senderIp))
        return;
    const QString serialText = msg->getSerialNumber();
    const quint64 serial = ZQUtilities::serialNumberToInt(serialText);
    if (serial == 0) {
        qCWarning(lcDeviceAccess) << "Invalid serial number received in blink scan reply";
        return;
    }
    // The reply describes a single fixture, hence port index 0 and a count of 1. The light
    // discovery stays stored, so further fixtures can answer under the same number.
    emit signalDiscoverLightsReply(msg->getSequenceNumber(), senderIp, 0, 1, serialText,
                                   m_deviceDictionary->getDeviceName(serial), 0);
}

void VexaReadInterface::handleBlinkScanCAReply(VexaBlinkScanKTReply *msg, QString senderIp, quint16)
{
    if (dropIncomplete(*msg, "blink scan") || !acceptLightsReply(msg->getSequenceNumber(), senderIp))
        return;
    // A version-1 controller drives one output: port index 0, and the node
    // group serial by which callers recognise chains without serial numbers.
    const quint32 count = quint32(msg->getCount1()) + quint32(msg->getCount2());
    // The two partial counts were widened to 32 bits before the addition, so 200 and 100 are
    // reported as one chain of 300 nodes.
    emit signalDiscoverLightsReply(msg->getSequenceNumber(), senderIp, 0, count, NODE_GROUP_SERIAL, NODE_GROUP_NAME, 0);
}

void VexaReadInterface::handleBlinkScan2Reply(VexaBlinkScan2Reply *msg, QString senderIp, quint16)
{
    if (dropIncomplete(*msg, "blink scan") || !acceptLightsReply(msg->getSequenceNumber(), senderIp))
        return;
    const quint32 sequenceNumber = msg->getSequenceNumber();
    const auto entries = msg->getEntries();
    for (const auto &entry : entries) {
        // Ports count from 1 in the reply and from 0 in the signals: port 1 becomes index 0.
        const quint8 port = static_cast<quint8>(entry.getPort() - 1);
        // Types 1, 3 and 4 carry a serial number and a location index of their own. Type 2 is a
        // chain of nodes without either and is reported with the node group constants.
        switch (entry.getType()) {
        case 1:
        case 3:
        case 4:
            emit signalDiscoverLightsReply(
                sequenceNumber, senderIp, port, entry.getNodeCount(), entry.getSerialNumber(),
                m_deviceDictionary->getDeviceName(entry.getSerial()), entry.getLocationIndex());
            break;
        case 2: {
            emit signalDiscoverLightsReply(sequenceNumber, senderIp, port, entry.getNodeCount(), NODE_GROUP_SERIAL,
                                           NODE_GROUP_NAME, 0);
            const std::optional<PingEntry> matched = m_requests->takePing(sequenceNumber, [&](const PingEntry &ping) {
                if (!ReadRequestTable::isSameHost(ping.ipAddress, senderIp))
                    return false;
                QString pseudoSerial = ping.ipAddress;
                pseudoSerial.remove(QLatin1Char('.'));
                pseudoSerial += QString::number(entry.getPort());
                return pseudoSerial == ping.serialNumber;
            });
            // Answers with the serial number that the caller pinged, since the group serial would
            // not tell which chain replied.
            if (matched)
                emit signalPingReply(sequenceNumber, matched->ipAddress, matched->serialNumber);
            break;
        }
        // An entry of another type is passed over without a signal, and the entries after it are
        // still handled.
        default:
            break;
        }
    }
    // A scan can spread over several replies, and only the one that announces no more closes it.
    // The record goes before the signal, so a slot that reacts to completion finds the discovery
    // already closed.
    if (!msg->moreBlinkScanReplies()) {
        m_requests->removeLightDiscovery(sequenceNumber);
        emit signalDiscoverLightsComplete(sequenceNumber, senderIp);
    }
}

// ------------------------------------------------------------------ reads

quint32 VexaReadInterface::read(const QString &ipAddress, QString serialNumber, QString propertyName)
{
    // A read takes one of three routes: a request to the device when the property has read
    // addresses, a discovery when a supply type is asked for its name or address, and otherwise
    // the static value or a failure. A serial number that reads as 0 gives 0 with no signal.
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return 0;

    // The property name is looked up among the device's own, secondary and static tokens together;
    // without the last list, properties that have only a fixed value would not be found.
    QList<QString> tokens = m_deviceDictionary->getTokenList(serial);
    tokens += m_deviceDictionary->getSecondaryTokenList(serial);
    tokens += m_deviceDictionary->getStaticTokenList(serial);
    const QString token = m_propertyMapper->getTokenFromPropertyName(propertyName, tokens);
    QList<quint16> addresses = m_deviceDictionary->getTokenReadAddresses(serial, token);
    const DeviceEntryTypes::DeviceType type = m_deviceDictionary->getDeviceType(serial);
    const bool supported = !token.contains(UNSUPPORTED_PROPERTY);

    if (supported && !addresses.isEmpty())
        return readFromDevice(ipAddress, serialNumber, type, token, addresses);

    // Only the name and the address of a supply-type device are answered by
    // its discovery reply; any other property without read address takes the
    // static-value path below instead of waiting for an answer that never
    // comes.
    if (supported && m_requestBuilder->isSupplyLike(type)
        && (token == TOKEN_DEVICE_NAME || token == TOKEN_IP_ADDRESS)) {
        const quint32 sequenceNumber = readThroughDiscovery(ipAddress, serialNumber, token);
        // If the discovery could not be sent, the read goes on to the static value below, and
        // failing that ends in signalReadFailed.
        if (sequenceNumber != 0)
            return sequenceNumber;
    }

    // A model's fixed value (a fixture's LED chemistry) is its answer; only
    // a property with neither an address nor such a value lacks meta data.
    const quint32 sequenceNumber = nextSequenceNumber();
    // On this route the result signal goes out before read() returns, so a directly connected slot
    // sees the sequence number before the caller has it.
    if (m_deviceDictionary->hasStaticValue(token, serial)) {
        const QString value = m_propertyMapper->toTokenUserFormat(
            token, QString::number(m_deviceDictionary->getStaticValue(token, serial)));
        emit signalReadReply(sequenceNumber, ipAddress, serialNumber, propertyName, QString(), value);
    } else {
        qCWarning(lcDeviceAccess).noquote() << NO_META_DATA.arg(token);
        emit signalReadFailed(sequenceNumber, ipAddress, serialNumber, propertyName, QString(), QString());
    }
    return sequenceNumber;
}

quint32 VexaReadInterface::readFromDevice(const QString &ipAddress, const QString &serialNumber,
                                          DeviceEntryTypes::DeviceType type, const QString &token,
                                          QList<quint16> addresses)
{
    const quint32 sequenceNumber = nextSequenceNumber();
    const bool fixture = m_deviceDictionary->isFixture(type);
    // A fixture's bytes are read from the lowest address up, which is the order that
    // continueMultiByteRead() needs to build the value. Other types sort downwards and ask only
    // for the highest address. With addresses 9 and 8, a fixture is asked for 8 and then 9,
    // another device just for 9.
    if (fixture)
        std::sort(addresses.begin(), addresses.end());
    else
        std::sort(addresses.begin(), addresses.end(), std::greater<quint16>());

    const quint16 first = addresses.first();
    const QByteArray request = m_requestBuilder->propertyRead(sequenceNumber, type, serialNumber, first,
                                                              m_propertyMapper->isPropertyRDMToken(token));
    // Nothing is stored at this point, so there is nothing to undo.
    if (request.isEmpty())
        return 0;

    // The record (multi-address entry and timer) is stored before the
    // request goes out, so a reply always finds it.
    VexaTimer *timer = m_requests->newTimer(
        {ipAddress, sequenceNumber, request, serialNumber, first, READ_INTERVAL_MS, READ_RETRIES, false}, false);
    const bool multiByte = fixture && addresses.size() > 1;
    // The two zeros start the read at the first address with an empty value. The entry is stored
    // in the same call as the timer, so a reply cannot find one without the other.
    const bool madeEntry =
        multiByte && m_requests->storeRequest(sequenceNumber, timer, MultiByteReadEntry{addresses, 0, 0});
    if (!multiByte)
        m_requests->storeRequest(sequenceNumber, timer);
    else if (!madeEntry)
        qCWarning(lcDeviceAccess) << "This sequence number already has a multi-byte token read entry";
    // From here the result comes as a signal: a reply, a failure, or a timeout once the retries
    // are used up.
    if (sendStoredRequest(ipAddress, sequenceNumber, request, timer, fixture))
        return sequenceNumber;
    // Removes the entry only if this call made it; one that was there already under the same
    // number belongs to another read.
    if (madeEntry)
        m_requests->removeMultiByteRead(sequenceNumber);
    return 0;
}

quint32 VexaReadInterface::readThroughDiscovery(const QString &ipAddress, const QString &serialNumber,
                                                const QString &token)
{
    // Recorded before the discovery goes out so that its reply finds the
    // record; the 1000 ms run from the discovery request on.
    const quint32 sequenceNumber = nextSequenceNumber();
    // The request is empty and the retry count 0 because there is nothing to send again; the
    // answer comes from the discovery reply. The final true makes this a property timer, whose
    // timeout goes to handlePendingReadPropertyTimeout().
    VexaTimer *timer = m_requests->newTimer(
        {ipAddress, sequenceNumber, QByteArray(), serialNumber, 0, PENDING_PROPERTY_INTERVAL_MS, 0, false}, true);
    m_requests->storePropertyRead(sequenceNumber, timer, token);
    if (sendDiscovery(ipAddress, true, sequenceNumber)) {
        m_requests->arm(sequenceNumber, timer);
        return sequenceNumber;
    }
    // Undoes both records, the token and the timer, so that no timeout is reported for a discovery
    // that did not go out.
    m_requests->takePropertyRead(sequenceNumber);
    m_requests->end(sequenceNumber, timer);
    return 0;
}

quint32 VexaReadInterface::readFromAddress(const QString &ipAddress, QString serialNumber, quint16 address,
                                           QByteArray data)
{
    // The number is drawn before the serial number is checked, so a refused call leaves a gap in
    // the sequence.
    const quint32 sequenceNumber = nextSequenceNumber();
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return 0;

    const DeviceEntryTypes::DeviceType type = m_deviceDictionary->getDeviceType(serial);
    const bool fixture = m_deviceDictionary->isFixture(type);
    const QByteArray request = m_requestBuilder->rawRead(sequenceNumber, type, serialNumber, address, data);
    if (request.isEmpty())
        return 0;
    // A raw read gets no retries, so its first timeout reports the failure.
    VexaTimer *timer = m_requests->newTimer(
        {ipAddress, sequenceNumber, request, serialNumber, address, READ_INTERVAL_MS, 0, false}, false);
    m_requests->storeRequest(sequenceNumber, timer);
    return sendStoredRequest(ipAddress, sequenceNumber, request, timer, fixture) ? sequenceNumber : 0;
}

bool VexaReadInterface::sendStoredRequest(const QString &ipAddress, quint32 sequenceNumber, const QByteArray &request,
                                          VexaTimer *timer, bool fixture)
{
    // Only requests to fixtures are preceded by the priority frame, and only while the flag is
    // set.
    if (fixture && m_portOutPriorityFlag)
        sendPriorityFrame(ipAddress);
    if (sendPacketToDevice(ipAddress, request)) {
        // Armed after the send, so that time spent waiting for the socket's thread does not
        // shorten the time the device has to reply.
        m_requests->arm(sequenceNumber, timer);
        return true;
    }
    // Ended only when still stored: a (forged) reply may have ended the
    // record meanwhile.
    m_requests->end(sequenceNumber, timer);
    return false;
}

void VexaReadInterface::handleEmulatedReadProperty(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                                   QString, QString, QString, QString, QString idString)
{
    // Takes the token out of the table, so one read is answered once even if the device replies to
    // the discovery again.
    const std::optional<QString> taken = m_requests->takePropertyRead(sequenceNumber);
    if (!taken)
        return;
    const QString &token = *taken;
    const QString name = m_propertyMapper->getPropertyName(token);
    // The name comes from the user-defined name in the reply and the address from its address
    // field. No other case is needed, as read() starts this kind of read for these two tokens
    // only.
    if (token == TOKEN_DEVICE_NAME)
        emit signalReadReply(sequenceNumber, ipAddress, serialNumber, name, QString(), idString);
    else if (token == TOKEN_IP_ADDRESS)
        emit signalReadReply(sequenceNumber, ipAddress, serialNumber, name, QString(), ipAddress);
}

// ------------------------------------------------------ replies and timers

void VexaReadInterface::disconnectTimer(VexaTimer *timer)
{
    if (!timer)
        return;
    // A nullptr for signal or slot stands for all of them, so the two calls cut the connections in
    // both directions. A null timer is accepted and ignored.
    disconnect(timer, nullptr, this, nullptr);
    disconnect(this, nullptr, timer, nullptr);
}

void VexaReadInterface::handleEEReadReply(VexaEEReadReply *msg, QString senderIp, quint16)
{
    const quint32 sequenceNumber = msg->getSequenceNumber();
    // The table matches number, sender and message type. It also compares the address and serial
    // number, but leaves the outcome in sameAddress, so that a wrong answer can end the read below
    // instead of being ignored.
    const std::optional<ReadRequestTable::PendingRead> pending =
        m_requests->takeRequest(sequenceNumber, senderIp, VexaMessageType::EE_READ, msg->getAddress(),
                                msg->getRawSerialNumber(), "memory-read reply");
    if (!pending) {
        // With nothing pending, the reply may belong to a read that already timed out. Its failure
        // has been reported, so a value found now goes out as a late reply without a sequence
        // number.
        const std::optional<ReadRequestTable::PendingRead> late = m_requests->takeGivenUp(
            sequenceNumber, senderIp, VexaMessageType::EE_READ, msg->getAddress(), msg->getRawSerialNumber());
        if (late && msg->isComplete()) {
            // A late byte of a longer value is not a result yet, so the remaining bytes are still
            // requested.
            if (late->multiByte)
                continueMultiByteRead(*msg, late->ipAddress, late->serialNumber, *late->multiByte);
            else
                emitSignalLateReadReply(late->ipAddress, msg->getSerialNumber(), msg->getAddress(), msg->getValue());
        }
        return;
    }
    // Every path below finishes with this request, so its timer ends first and cannot report a
    // timeout as well.
    m_requests->end(sequenceNumber, pending->timer);
    // A failure is reported under the address that the read began with. If the value lies at 8 and
    // 9 and the byte at 9 fails, the caller is told about 8, which is what maps back to the
    // property.
    const quint16 failedAddress = pending->multiByte ? pending->multiByte->addresses.first() : pending->token;

    // A cut-short reply fails the read at once instead of leaving the caller to wait for the
    // timeout.
    if (!msg->isComplete()) {
        emitSignalReadFailed(sequenceNumber, pending->ipAddress, pending->serialNumber, failedAddress, QString());
        return;
    }
    // A byte of another address or another fixture is no answer to this read.
    if (!pending->sameAddress) {
        qCWarning(lcDeviceAccess).noquote()
            << QStringLiteral("[ERROR][NW-PKT] %1, memory read of address %2 answered for address %3 of serial %4")
                   .arg(sequenceNumber)
                   .arg(pending->askedAddress)
                   .arg(msg->getAddress())
                   .arg(msg->getSerialNumber());
        emitSignalReadFailed(sequenceNumber, pending->ipAddress, pending->serialNumber, failedAddress, QString());
        return;
    }
    if (!pending->multiByte) {
        emitSignalReadReply(sequenceNumber, pending->ipAddress, msg->getSerialNumber(), msg->getAddress(),
                            msg->getValue());
        return;
    }
    continueMultiByteRead(*msg, pending->ipAddress, pending->serialNumber, *pending->multiByte);
}

void VexaReadInterface::continueMultiByteRead(const VexaEEReadReply &msg, const QString &ipAddress,
                                              const QString &serialNumber, MultiByteReadEntry entry)
{
    const quint32 sequenceNumber = msg.getSequenceNumber();
    // The reply must carry the byte that this request asked for.
    const quint16 firstAddress = entry.addresses.first();
    // The position is checked against the list first, because at() must not be called outside it.
    if (entry.position < 0 || entry.position >= entry.addresses.size()
        || entry.addresses.at(entry.position) != msg.getAddress()) {
        qCWarning(lcDeviceAccess).noquote() << QStringLiteral("[ERROR][NW-PKT] %1, memory read answered for address %2")
                                                   .arg(sequenceNumber)
                                                   .arg(msg.getAddress());
        // A late read was reported as failed when it gave up, so it is dropped here without a
        // second failure.
        if (!entry.late)
            emitSignalReadFailed(sequenceNumber, ipAddress, serialNumber, firstAddress, QString());
        return;
    }

    // The bytes arrive with the most significant first. For 1 and then 44 the value goes from 0 to
    // 1 and then to 1 * 256 + 44 = 300.
    entry.value = entry.value * 256 + (ZQUtilities::decimalToUInt32(msg.getValue()) & 0xFF);
    const QString replySerial = msg.getSerialNumber();
    // After the last byte the value is reported as a whole under the first address, which stands
    // for the property.
    if (entry.position + 1 >= entry.addresses.size()) {
        if (entry.late)
            emitSignalLateReadReply(ipAddress, replySerial, firstAddress, QString::number(entry.value));
        else
            emitSignalReadReply(sequenceNumber, ipAddress, replySerial, firstAddress, QString::number(entry.value));
        return;
    }
    ++entry.position;
    // Each byte travels under a number of its own. The finished value is therefore reported with
    // the number of the last byte's request, not the one that read() returned.
    const quint32 next = nextSequenceNumber();
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    const QByteArray request = VexaMessageProcessor::createEEReadPacket(
        next, static_cast<quint32>(serial & 0xFFFFFFFFu), entry.addresses.at(entry.position));
    // The timer carries the first address although the request asks for a later one, so that a
    // timeout names the property being read. The retry count starts afresh for each byte.
    VexaTimer *nextTimer = m_requests->newTimer(
        {ipAddress, next, request, replySerial, firstAddress, READ_INTERVAL_MS, READ_RETRIES, false}, false);
    // The entry is moved into the table and must not be used after this line; the request above
    // already has its address.
    m_requests->storeRequest(next, nextTimer, std::move(entry));
    // Only queued here: sendFurtherBytes() sends the request and arms the timer.
    queueFurtherByte(ipAddress, request, next, nextTimer);
}

void VexaReadInterface::queueFurtherByte(const QString &ipAddress, const QByteArray &request, quint32 sequenceNumber,
                                         VexaTimer *timer)
{
    // Only the byte that finds no call outstanding posts one; later bytes join the list that this
    // call will collect. The posting happens after the lock is released.
    bool post = false;
    {
        QMutexLocker locker(&m_furtherBytesMutex);
        m_furtherBytes.append({ipAddress, request, sequenceNumber, timer});
        post = !m_furtherBytesPosted;
        m_furtherBytesPosted = true;
    }
    // Replies already queued behind this one are handled first; their
    // further bytes then go out with these in one hand-over to the socket.
    if (post)
        QMetaObject::invokeMethod(this, &VexaReadInterface::sendFurtherBytes, Qt::QueuedConnection);
}

void VexaReadInterface::sendFurtherBytes()
{
    QList<FurtherByte> batch;
    {
        // The list is emptied and the flag cleared under one lock. A byte added before this goes
        // out with the batch, and one added after it posts a new call, so none is left waiting.
        QMutexLocker locker(&m_furtherBytesMutex);
        batch.swap(m_furtherBytes);
        m_furtherBytesPosted = false;
    }
    if (batch.isEmpty())
        return;
    QList<NetworkManager::Datagram> datagrams;
    datagrams.reserve(batch.size());
    for (const FurtherByte &byte : std::as_const(batch))
        datagrams.append({byte.ipAddress, byte.request});
    // The same rule as in sendPacketToDevice(), repeated because this path hands a whole batch to
    // the network manager directly.
    Q_ASSERT_X(!ReadRequestTable::heldByThisThread(), "sendFurtherBytes", "sent under the request table lock");
    const QList<bool> sent = m_networkManager->sendpackets(datagrams, Protocol::VEXA);
    // Results are matched to requests by position, so the datagrams must keep the order of the
    // batch. A missing result counts as refused.
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const FurtherByte &byte = batch.at(i);
        // A refused send is left to the timer's retries.
        if (!sent.value(i, false))
            emit signalErrorNetwork(byte.ipAddress);
        // Armed whether or not the send worked, since the timeout is what brings the next attempt
        // or the final failure.
        m_requests->arm(byte.sequenceNumber, byte.timer);
    }
}

void VexaReadInterface::handleVGetReply(VexaGetReply *msg, QString senderIp, quint16)
{
    const quint32 sequenceNumber = msg->getSequenceNumber();
    // The serial number is passed as 0 for this message type, and the results below report the one
    // stored with the request.
    const std::optional<ReadRequestTable::PendingRead> pending =
        m_requests->takeRequest(sequenceNumber, senderIp, VexaMessageType::GET, msg->getAddress(), 0, "get reply");
    if (!pending) {
        const std::optional<ReadRequestTable::PendingRead> late =
            m_requests->takeGivenUp(sequenceNumber, senderIp, VexaMessageType::GET, msg->getAddress(), 0);
        // An incomplete late reply is dropped in silence, as the failure has been reported before.
        if (late && msg->isComplete())
            emitSignalLateReadReply(late->ipAddress, late->serialNumber, msg->getAddress(), msg->getValue());
        return;
    }
    // The request is finished whatever the reply holds, so the timer ends before the reply is
    // judged.
    m_requests->end(sequenceNumber, pending->timer);
    if (!msg->isComplete()) {
        emitSignalReadFailed(sequenceNumber, pending->ipAddress, pending->serialNumber, pending->token, QString());
        return;
    }
    // The value of another token is no answer to this read.
    if (!pending->sameAddress) {
        qCWarning(lcDeviceAccess).noquote()
            << QStringLiteral("[ERROR][NW-PKT] %1, get of token %2 answered for token %3")
                   .arg(sequenceNumber)
                   .arg(pending->askedAddress)
                   .arg(msg->getAddress());
        emitSignalReadFailed(sequenceNumber, pending->ipAddress, pending->serialNumber, pending->token, QString());
        return;
    }
    emitSignalReadReply(sequenceNumber, pending->ipAddress, pending->serialNumber, msg->getAddress(), msg->getValue());
}

void VexaReadInterface::handleVRdmGetReply(VexaRdmGetReply *msg, QString senderIp, quint16)
{
    const quint32 sequenceNumber = msg->getSequenceNumber();
    const std::optional<ReadRequestTable::PendingRead> pending = m_requests->takeRequest(
        sequenceNumber, senderIp, VexaMessageType::RDM_GET, msg->getParameterId(), 0, "RDM-get reply");
    if (!pending) {
        // Only an acknowledged value from a fixture tells what it holds.
        if (!msg->isComplete() || !msg->isValid() || !msg->isAckMsg()
            || msg->getSourceUid().compare(ZERO_UID, Qt::CaseInsensitive) == 0)
            return;
        // Looked up only after the checks above, so that an unusable reply does not use up the
        // given-up record that a proper one could still claim.
        const std::optional<ReadRequestTable::PendingRead> late =
            m_requests->takeGivenUp(sequenceNumber, senderIp, VexaMessageType::RDM_GET, msg->getParameterId(), 0);
        if (late)
            emitSignalLateReadReply(late->ipAddress, msg->getSourceUid(), msg->getParameterId(), msg->toUserFormat());
        return;
    }
    // A reply from the zero UID never ends a request.
    if (msg->getSourceUid().compare(ZERO_UID, Qt::CaseInsensitive) == 0) {
        // takeRequest() removed the record, so it has to go back for the real reply to find it.
        // The timer is not ended here and goes on limiting the wait.
        m_requests->putBack(sequenceNumber, *pending);
        return;
    }
    VexaTimer *timer = pending->timer;
    const QString &requestIp = pending->ipAddress;
    const QString &requestSerial = pending->serialNumber;
    const quint16 requestToken = pending->token;

    // An unusable reply ends the read without a retry, even if retries are left.
    if (!msg->isComplete() || !msg->isValid()) {
        m_requests->end(sequenceNumber, timer);
        qCWarning(lcDeviceAccess).noquote()
            << QStringLiteral("[ERROR][NW-PKT] %1, unusable RDM reply").arg(sequenceNumber);
        emitSignalReadFailed(sequenceNumber, requestIp, requestSerial, requestToken, QString());
        return;
    }
    // A response about another parameter is no answer to this read.
    if (!pending->sameAddress) {
        m_requests->end(sequenceNumber, timer);
        qCWarning(lcDeviceAccess).noquote()
            << QStringLiteral("[ERROR][NW-PKT] %1, RDM get of parameter %2 answered for parameter %3")
                   .arg(sequenceNumber)
                   .arg(pending->askedAddress)
                   .arg(msg->getParameterId());
        emitSignalReadFailed(sequenceNumber, requestIp, requestSerial, requestToken, QString());
        return;
    }
    if (msg->isAckMsg()) {
        m_requests->end(sequenceNumber, timer);
        // Reports the UID that answered and the value in user format, not the serial number stored
        // with the request.
        emitSignalReadReply(sequenceNumber, requestIp, msg->getSourceUid(), msg->getParameterId(), msg->toUserFormat());
        return;
    }
    // A refusal by the device is final, so it fails the read at once and leaves the remaining
    // retries unused.
    if (msg->isNAckMsg()) {
        m_requests->end(sequenceNumber, timer);
        emitSignalReadFailed(sequenceNumber, requestIp, msg->getSourceUid(), msg->getParameterId(), QString());
        return;
    }

    // ACK_TIMER and other responses: ask again with the same timer.
    if (timer->hasRetries()) {
        qCInfo(lcDeviceAccess).noquote() << QStringLiteral("[RETRY][NW-PKT] %1, Read, %2, %3, %4, Retries Left: %5")
                                                .arg(sequenceNumber)
                                                .arg(requestIp, requestSerial)
                                                .arg(requestToken)
                                                .arg(timer->getRetriesLeft());
        // The stored message is sent again unchanged, so the next reply carries the same sequence
        // number.
        if (sendPacketToDevice(requestIp, timer->getMessage())) {
            // Each repeat costs one retry, so a device that keeps asking for more time ends in the
            // failure below and does not hold the read open for good.
            timer->decrementRetries();
            m_requests->putBack(sequenceNumber, *pending);
            m_requests->arm(sequenceNumber, timer);
            return;
        }
    }
    // Reached when no retries are left or when the repeat could not be sent.
    m_requests->end(sequenceNumber, timer);
    emitSignalReadFailed(sequenceNumber, requestIp, requestSerial, requestToken, QString());
}

void VexaReadInterface::handleReadTimeout(quint32 seqNum)
{
    // No timer comes back if a reply took the request just before the timeout was handled; then
    // there is nothing left to do.
    VexaTimer *timer = m_requests->takeTimer(seqNum);
    if (!timer)
        return;

    // A retry sends the request again and restarts the same timer.
    if (timer->hasRetries()) {
        qCInfo(lcDeviceAccess).noquote() << QStringLiteral("[RETRY][NW-PKT] %1, Read, %2 Retries Left: %3")
                                                .arg(seqNum)
                                                .arg(timer->getIpAddress())
                                                .arg(timer->getRetriesLeft());
        // A refused repeat is not tried again but falls through to the failure below, even with
        // retries left.
        if (sendPacketToDevice(timer->getIpAddress(), timer->getMessage())) {
            // The record is stored before the timer is armed, as with a first request. The
            // multi-byte entry is not touched on this path, so a reply to the repeat can still
            // carry the value on.
            timer->decrementRetries();
            m_requests->storeRequest(seqNum, timer);
            m_requests->arm(seqNum, timer);
            return;
        }
    }

    // A late read's further byte that gets no answer was told failed already.
    const bool late = m_requests->continuesLateRead(seqNum);
    // The read is given up before its multi-byte entry is removed, so the table can still keep the
    // bytes gathered so far for a late reply. Whether it continues a late read was asked above,
    // before either call changes the records.
    m_requests->giveUp(seqNum, *timer);
    m_requests->removeMultiByteRead(seqNum);
    if (!late)
        emitSignalReadFailed(seqNum, timer->getIpAddress(), timer->getSerialNumber(), timer->getPropertyToken(),
                             QString());
    // The timer ends last because the failure report above still reads its address, serial number
    // and token.
    m_requests->end(seqNum, timer);
}

void VexaReadInterface::handlePendingReadPropertyTimeout(quint32 seqNum)
{
    std::optional<QString> token;
    // Fetches the timer and, through the second argument, the token that was waiting with it.
    VexaTimer *timer = m_requests->takePropertyTimer(seqNum, &token);
    if (!timer)
        return;
    // The token is empty if a discovery reply has already taken it. The read was then answered, so
    // the timer ends without a failure signal.
    if (token)
        emit signalReadFailed(seqNum, timer->getIpAddress(), timer->getSerialNumber(),
                              m_propertyMapper->getPropertyName(*token), QString(), QString());
    m_requests->end(seqNum, timer);
}

void VexaReadInterface::emitSignalReadFailed(quint32 sequenceNumber, const QString &ipAddress, QString serialNumber,
                                             quint16 address, const QString &value)
{
    // Callers know the failed read only by its numeric address, so the dictionary turns that into
    // a token for this serial number and the mapper turns the token into the name reported.
    const QString token =
        m_deviceDictionary->getTokenNameWithReadAddresses(ZQUtilities::serialNumberToInt(serialNumber), address);
    const QString name = m_propertyMapper->getPropertyName(token);
    qCWarning(lcDeviceAccess).noquote() << QStringLiteral("[ERROR][NW-PKT] %1, Read failed, %2, %3, %4")
                                               .arg(sequenceNumber)
                                               .arg(ipAddress, serialNumber, name);
    emit signalReadFailed(sequenceNumber, ipAddress, serialNumber, name, QString::number(address), value);
}

void VexaReadInterface::emitSignalReadReply(quint32 sequenceNumber, const QString &ipAddress, QString serialNumber,
                                            quint16 address, QString value)
{
    // The raw signal goes out first with the value as received, before any formatting changes it.
    emit signalRawReadReply(sequenceNumber, ipAddress, serialNumber, QString::number(address), value);

    // format() works on this pair in place, filling in the name and the value to report. It
    // returns any further properties that the same reply contains.
    ReadReplyFormat::Property reply{QString(), value};
    const QList<ReadReplyFormat::Property> further =
        ReadReplyFormat(m_deviceDictionary, m_propertyMapper).format(serialNumber, address, &reply);
    // The further properties carry the number 0, because no caller asked for them by number. They
    // go out before the main reply, so whoever waits for that number already has them when it
    // arrives.
    for (const ReadReplyFormat::Property &property : further)
        emit signalReadReply(0, ipAddress, serialNumber, property.name, QString(), property.value);
    emit signalReadReply(sequenceNumber, ipAddress, serialNumber, reply.name, QString::number(address), reply.value);

    // Compares only the serial number, unlike the discovery handler, because the sender was
    // already given to takeRequest() when the reply was matched to its request.
    const bool pinged = m_requests
                            ->takePing(sequenceNumber,
                                       [&](const PingEntry &ping) {
                                           return ZQUtilities::sameSerialNumber(ping.serialNumber, serialNumber);
                                       })
                            .has_value();
    if (pinged)
        emit signalPingReply(sequenceNumber, ipAddress, serialNumber);
}

void VexaReadInterface::emitSignalLateReadReply(const QString &ipAddress, const QString &serialNumber, quint16 address,
                                                const QString &value)
{
    // Formats the value as emitSignalReadReply() does but sends no raw signal, ping reply or
    // sequence number, since the read behind it has already been reported as failed.
    ReadReplyFormat::Property reply{QString(), value};
    const QList<ReadReplyFormat::Property> further =
        ReadReplyFormat(m_deviceDictionary, m_propertyMapper).format(serialNumber, address, &reply);
    qCInfo(lcDeviceAccess).noquote() << QStringLiteral("[NW-PKT] late reply taken after its read gave up, %1, %2, %3")
                                            .arg(ipAddress, serialNumber, reply.name);
    // A value of no known property names nothing in the map.
    for (const ReadReplyFormat::Property &property : further) {
        if (!property.name.isEmpty())
            emit signalLateReadReply(ipAddress, serialNumber, property.name, property.value);
    }
    if (!reply.name.isEmpty())
        emit signalLateReadReply(ipAddress, serialNumber, reply.name, reply.value);
}

// --------------------------------------------------------- property lists

QList<QString> VexaReadInterface::getDevicePropertyList(QString serialNumber, int key)
{
    return m_propertyListQueries->propertyList(serialNumber, key);
}

QList<QString> VexaReadInterface::getDevicePropertyList(QString serialNumber, QString productCode, int key)
{
    return m_propertyListQueries->propertyList(serialNumber, productCode, key);
}

QList<QString> VexaReadInterface::getDeviceSecondaryPropertyList(QString serialNumber, QString modelId, int key)
{
    return m_propertyListQueries->secondaryPropertyList(serialNumber, modelId, key);
}

QList<QString> VexaReadInterface::getDevicePropertyListByCategory(QString serialNumber, const QString &category,
                                                                  int key)
{
    return m_propertyListQueries->propertyListByCategory(serialNumber, category, key);
}

QHash<QString, QString> VexaReadInterface::getDevicePropertyOptions(QString serialNumber, QString propertyName)
{
    return m_propertyListQueries->propertyOptions(serialNumber, propertyName);
}

void VexaReadInterface::setPropertyList(int key, QList<QString> names)
{
    // Goes to the same DevicePropertyLists object that answers the queries above.
    m_propertyListQueries->setPropertyList(key, names);
}

void VexaReadInterface::setPortOutPriotityFlag(bool flag)
{
    // Takes effect with the next request. The frame precedes stored fixture requests, scans of
    // versions 2 and 3 and the first step of a light discovery; retries and the further bytes of a
    // value go out without it.
    m_portOutPriorityFlag = flag;
}

bool VexaReadInterface::getPortOutPriotityFlag()
{
    return m_portOutPriorityFlag;
}

bool VexaReadInterface::holdsTableLock()
{
    // Lets a caller check the rule that the assertions in this class enforce: a thread that holds
    // the table lock must not call a method that sends.
    return ReadRequestTable::heldByThisThread();
}
