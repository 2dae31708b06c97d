/*
 * Joins both directions of the Vexa protocol in one QObject: static factories turn plain values
 * into datagrams, and one slot turns a received datagram into one typed signal. Nothing is sent
 * from here; a caller hands the returned bytes to its own transport and feeds what it receives to
 * messageReceived(). The sender's address and port travel with each signal, so a handler can tell
 * devices apart and knows where to answer. The class has no data members, so the factories and the
 * decoding share no state.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// Names are enough here because the signals pass pointers. A receiver that reads a message has to
// include that message's own header.
class VexaAck;
class VexaDiscovery;
class VexaDiscoveryReply;
class VexaDiscoveryReplyV3;
class VexaDiscoverPorts;
class VexaDiscoverPortsReply;
class VexaBlinkScan;
class VexaBlinkScanSNReply;
class VexaBlinkScanKTReply;
class VexaBlinkScan2;
class VexaBlinkScan2Reply;
class VexaEERead;
class VexaEEReadReply;
class VexaGet;
class VexaGetReply;
class VexaSet;
class VexaSetIdString;
class VexaSetIp;
class VexaSetUniverse;
class VexaPortOut;
class VexaPortOutSync;
class VexaDMXOut;
class VexaRdmGet;
class VexaRdmGetReply;
class VexaRdmSet;
class VexaRdmSetReply;

// Builds every outgoing Vexa datagram (static factories, callable from any
// thread) and decodes received datagrams into message objects.
//
// Decoding: messageReceived() drops a datagram shorter than the 12-byte
// header or not starting with the protocol magic 0x4ADC0104, picks the
// message class by the header's message type alone and emits the type's
// signal with the message, the sender's address and port. The message is
// deleted as soon as the emit returns, so:
//   * connect receivers in the processor's own thread with a direct (or
//     automatic, same-thread) connection; never use a queued connection;
//   * use the message only inside the handler, copy what is needed later;
//   * check isComplete() (and isValid() for RDM replies) before turning a
//     reply into values: a truncated datagram reads its missing fields as 0.
//
// Factories return an empty QByteArray for a request that cannot be sent
// correctly: an RDM request whose destination UID is not 12 hexadecimal
// digits, whose parameter data exceeds 231 bytes, or whose serial-number text
// cannot be parsed; a set-IP request whose address is not a dotted-quad IPv4
// address; a port-out frame with more than 65535 data bytes.
class VexaMessageProcessor : public QObject
{
    Q_OBJECT

public:
    // Takes no parent, so the owner has to delete the object or call setParent() on it.
    VexaMessageProcessor();
    ~VexaMessageProcessor() override;

    // The factories take the sequence number from the caller as their first argument; it is
    // neither generated nor checked for repeats here. Test the result before sending it, because
    // an empty array is the only sign of a refusal that a caller gets.
    static QByteArray createAckPacket(quint32 sequenceNumber, quint32 status);
    static QByteArray createDiscoverPacket(quint32 sequenceNumber, const QString &tempIp);
    static QByteArray createDiscoverReplyPacket(quint32 sequenceNumber, const QString &ipAddress,
                                                const QString &macAddress, quint32 serialNumber, quint32 universe,
                                                quint32 vexaVersion, const QString &versionString,
                                                const QString &userDefinedName);
    // Comes back on the receiving side through signalDiscoverReplyV3(), not through
    // signalDiscoverReply().
    static QByteArray createDiscoverReplyPacketV3(quint32 sequenceNumber, const QString &ipAddress,
                                                  const QString &macAddress, quint64 serialNumber, quint32 universe,
                                                  quint32 vexaVersion, const QString &versionString,
                                                  const QString &userDefinedName);
    static QByteArray createDiscoverPortsPacket(quint32 sequenceNumber);
    // A map holds one value for each key, so the message cannot be given two entries for the same
    // one.
    static QByteArray createDiscoverPortsReplyPacket(quint32 sequenceNumber, const QMap<quint8, quint8> &portTypes);
    static QByteArray createBlinkScanPacket(quint32 sequenceNumber);
    static QByteArray createBlinkScanSNReplyPacket(quint32 sequenceNumber, quint32 serialNumber);
    static QByteArray createBlinkScanKTReplyPacket(quint32 sequenceNumber, quint8 count1, quint8 count2);
    static QByteArray createBlinkScan2Packet(quint32 sequenceNumber, quint8 port);
    // The more flag is passed on as given and is not derived from the length of the list, so the
    // caller has to set it. Serial numbers are 64 bits wide here, against 32 in
    // createBlinkScanSNReplyPacket().
    static QByteArray createBlinkScan2SNReplyPacket(quint32 sequenceNumber, quint8 port,
                                                    const QList<quint64> &serialNumbers, bool more);
    static QByteArray createEEReadPacket(quint32 sequenceNumber, quint32 serialNumber, quint16 address);
    static QByteArray createEEReadReplyPacket(quint32 sequenceNumber, quint32 serialNumber, quint16 address,
                                              quint8 value);
    // Carries a single data byte to one 16-bit address, so a wider value takes several requests.
    static QByteArray createEEWritePacket(quint32 sequenceNumber, quint32 serialNumber, quint16 tokenAddress,
                                          quint8 data);
    static QByteArray createAdvancedModePacket(quint32 sequenceNumber);
    static QByteArray createEEHighlightPacket(quint32 sequenceNumber, quint32 serialNumber, bool on);
    static QByteArray createResetFixturePacket(quint32 sequenceNumber);
    static QByteArray createVGetPacket(quint32 sequenceNumber, quint16 address);
    // Takes the address again next to the value, so a reply states which property it belongs to.
    static QByteArray createVGetReplyPacket(quint32 sequenceNumber, quint16 address, quint32 value);
    static QByteArray createVSetPacket(quint32 sequenceNumber, quint16 address, quint32 value);
    // Refuses only on the IP address text; a refusal also writes a warning to the log.
    static QByteArray createVSetIpAddressPacket(quint32 sequenceNumber, const QString &ipAddress,
                                                const QString &macAddress);
    static QByteArray createVSetIdStringPacket(quint32 sequenceNumber, const QString &idString);
    static QByteArray createVSetUniversePacket(quint32 sequenceNumber, quint32 universe);
    // Empty data is accepted; only the upper size limit can refuse a frame.
    static QByteArray createPortOutPacket(quint32 sequenceNumber, quint8 port, quint8 flags, quint32 universe,
                                          quint16 startCode, const QByteArray &data);
    static QByteArray createPortOutSyncPacket(quint32 sequenceNumber);
    static QByteArray createDMXOutPacket(quint32 sequenceNumber, quint8 port, quint8 flags, quint16 timerVal,
                                         quint32 universe, const QByteArray &data);
    // Empty parameterData is accepted, for a GET that needs no arguments. This is the one RDM
    // factory that cleans the UID text before checking it.
    static QByteArray createVRdmGetPacket(quint32 sequenceNumber, const QString &destinationUid, quint16 parameterId,
                                          const QByteArray &parameterData);
    // Both UIDs must be valid, not only the destination.
    static QByteArray createVRdmGetReplyPacket(quint32 sequenceNumber, const QString &sourceUid,
                                               const QString &destinationUid, quint16 parameterId,
                                               const QByteArray &parameterData, quint8 responseType);
    static QByteArray createVRdmSetPacket(quint32 sequenceNumber, const QString &destinationUid, quint16 parameterId,
                                          const QByteArray &parameterData);
    static QByteArray createVRdmSetIdentifyPacket(quint32 sequenceNumber, const QString &destinationUid, bool on);
    static QByteArray createVRdmSetReplyPacket(quint32 sequenceNumber, const QString &sourceUid,
                                               const QString &destinationUid, quint16 parameterId,
                                               const QByteArray &parameterData, quint8 responseType);
    static QByteArray createVRdmSetRVRBootloadEntryPacket(quint32 sequenceNumber, const QString &destinationUid);
    static QByteArray createVRdmSetRVRBootloadImageInfoPacket(quint32 sequenceNumber, const QString &destinationUid,
                                                              quint64 imageSize, quint64 crc, quint64 buildNumber,
                                                              quint64 sftNumber);
    // At most 38 serial numbers fit in one packet, so a longer list has to be split over several
    // calls. packetIndex and serialCount are not compared with the list; the caller keeps them in
    // step with it.
    static QByteArray createVRdmSetRVRBootloadSNListPacket(quint32 sequenceNumber, const QString &destinationUid,
                                                           quint8 packetIndex, quint8 serialCount,
                                                           const QList<QString> &serialNumbers);
    // A block can have up to 228 bytes. An image of 1000 bytes, for example, needs at least five
    // calls: four blocks of 228 bytes and one of 88. The caller numbers the packets and supplies
    // the length separately from the block.
    static QByteArray createVRdmSetRVRBootloadFileTransferPacket(quint32 sequenceNumber, const QString &destinationUid,
                                                                 quint16 packetNumber, quint8 length,
                                                                 const QByteArray &block);
    static QByteArray createVRdmSetRVRFirmwareUpdateBeginPacket(quint32 sequenceNumber, const QString &destinationUid);
    // Shares its parameter list with the SET variant below; the two differ only in the message
    // class they build.
    static QByteArray createVexaRdmGetManufacturerUploadParamPacket(quint32 sequenceNumber,
                                                                    const QString &destinationUid, quint8 selector,
                                                                    quint16 value);
    static QByteArray createVexaRdmSetManufacturerUploadParamPacket(quint32 sequenceNumber,
                                                                    const QString &destinationUid, quint8 selector,
                                                                    quint16 value);
    static QByteArray createVexaAdvSavePacket(quint32 sequenceNumber, quint16 headerVersion);
    static QByteArray createVexaBootloaderInitPacket(quint32 sequenceNumber, quint32 serialNumber,
                                                     quint16 headerVersion);
    // The serial number comes after the data here, unlike in the other two bootloader factories,
    // where it directly follows the sequence number.
    static QByteArray createVexaBootloaderWritePacket(quint32 sequenceNumber, quint16 pageNumber,
                                                      const QByteArray &data, quint32 serialNumber,
                                                      quint16 headerVersion);
    static QByteArray createVexaBootloaderDonePacket(quint32 sequenceNumber, quint32 serialNumber,
                                                     quint16 headerVersion);

signals:
    // One incoming datagram leads to at most one of these signals. The address and port are the
    // values given to messageReceived(), passed on unchanged. A signal is emitted for a truncated
    // message too, so a handler cannot take the arrival of a message as proof that its fields were
    // filled.
    void signalAck(VexaAck *message, const QString &senderIp, quint16 senderPort);
    void signalDiscover(VexaDiscovery *message, const QString &senderIp, quint16 senderPort);
    void signalDiscoverReply(VexaDiscoveryReply *message, const QString &senderIp, quint16 senderPort);
    void signalDiscoverReplyV3(VexaDiscoveryReplyV3 *message, const QString &senderIp, quint16 senderPort);
    void signalDiscoverPorts(VexaDiscoverPorts *message, const QString &senderIp, quint16 senderPort);
    void signalDiscoverPortsReply(VexaDiscoverPortsReply *message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScan(VexaBlinkScan *message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScanSNReply(VexaBlinkScanSNReply *message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScanKTReply(VexaBlinkScanKTReply *message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScan2(VexaBlinkScan2 *message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScan2Reply(VexaBlinkScan2Reply *message, const QString &senderIp, quint16 senderPort);
    void signalEERead(VexaEERead *message, const QString &senderIp, quint16 senderPort);
    void signalEEReadReply(VexaEEReadReply *message, const QString &senderIp, quint16 senderPort);
    void signalVGet(VexaGet *message, const QString &senderIp, quint16 senderPort);
    // The message offers the value both as a number, through getRawValue(), and as decimal text,
    // through getValue().
    void signalVGetReply(VexaGetReply *message, const QString &senderIp, quint16 senderPort);
    void signalVSet(VexaSet *message, const QString &senderIp, quint16 senderPort);
    void signalVSetIdString(VexaSetIdString *message, const QString &senderIp, quint16 senderPort);
    void signalVSetIp(VexaSetIp *message, const QString &senderIp, quint16 senderPort);
    void signalVSetUniverse(VexaSetUniverse *message, const QString &senderIp, quint16 senderPort);
    void signalPortOut(VexaPortOut *message, const QString &senderIp, quint16 senderPort);
    void signalPortOutSync(VexaPortOutSync *message, const QString &senderIp, quint16 senderPort);
    void signalDmxOut(VexaDMXOut *message, const QString &senderIp, quint16 senderPort);
    // The four RDM signals cover all RDM parameters; a handler picks out the ones it wants from
    // the message.
    void signalVRdmGet(VexaRdmGet *message, const QString &senderIp, quint16 senderPort);
    void signalVRdmGetReply(VexaRdmGetReply *message, const QString &senderIp, quint16 senderPort);
    void signalVRdmSet(VexaRdmSet *message, const QString &senderIp, quint16 senderPort);
    void signalVRdmSetReply(VexaRdmSetReply *message, const QString &senderIp, quint16 senderPort);

public slots:
    // Handlers connected directly run inside this call, so it returns only after the last of them
    // has finished, and a slow handler delays the next datagram. Each call must get one whole
    // datagram, because nothing is buffered or joined between calls.
    void messageReceived(const QByteArray &datagram, const QString &senderIp, quint16 senderPort);
};
