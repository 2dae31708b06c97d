/*
 * Builds outgoing Vexa datagrams and routes incoming ones by type. Most factories hand their
 * arguments to build(), which constructs one message object and returns its serialized bytes; the
 * RDM factories first pass through rdmRequestFits(), and a refused request comes back as an empty
 * array with nothing built. In the other direction messageReceived() checks length and magic,
 * reads the type, and lets decodeAndEmit() construct the matching class, emit it and destroy it.
 * Nothing is remembered between calls, so sequence numbers and the matching of replies to requests
 * are the caller's business.
 */
#include "protocol/VexaMessageProcessor.h"

#include "dictionary/ZQUtilities.h"
#include "protocol/ProtocolLogging.h"
#include "protocol/RDMMsg.h"
#include "protocol/VexaAck.h"
#include "protocol/VexaAdvSave.h"
#include "protocol/VexaAdvancedMode.h"
#include "protocol/VexaBlinkScan.h"
#include "protocol/VexaBlinkScan2.h"
#include "protocol/VexaBlinkScan2Reply.h"
#include "protocol/VexaBlinkScanKTReply.h"
#include "protocol/VexaBlinkScanSNReply.h"
#include "protocol/VexaBootloaderDone.h"
#include "protocol/VexaBootloaderInit.h"
#include "protocol/VexaBootloaderWrite.h"
#include "protocol/VexaDMXOut.h"
#include "protocol/VexaDiscoverPorts.h"
#include "protocol/VexaDiscoverPortsReply.h"
#include "protocol/VexaDiscovery.h"
#include "protocol/VexaDiscoveryReply.h"
#include "protocol/VexaDiscoveryReplyV3.h"
#include "protocol/VexaEEHighlight.h"
#include "protocol/VexaEERead.h"
#include "protocol/VexaEEReadReply.h"
#include "protocol/VexaEEWrite.h"
#include "protocol/VexaGet.h"
#include "protocol/VexaGetReply.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaPortOut.h"
#include "protocol/VexaPortOutSync.h"
#include "protocol/VexaRdmGet.h"
#include "protocol/VexaRdmGetManufacturerUploadParam.h"
#include "protocol/VexaRdmGetReply.h"
#include "protocol/VexaRdmSet.h"
#include "protocol/VexaRdmSetIdentify.h"
#include "protocol/VexaRdmSetManufacturerUploadParam.h"
#include "protocol/VexaRdmSetRVRBootloadEntry.h"
#include "protocol/VexaRdmSetRVRBootloadFileTransfer.h"
#include "protocol/VexaRdmSetRVRBootloadImageInfo.h"
#include "protocol/VexaRdmSetRVRBootloadSNList.h"
#include "protocol/VexaRdmSetRVRFirmwareUpdateBegin.h"
#include "protocol/VexaRdmSetReply.h"
#include "protocol/VexaResetFixture.h"
#include "protocol/VexaSet.h"
#include "protocol/VexaSetIdString.h"
#include "protocol/VexaSetIp.h"
#include "protocol/VexaSetUniverse.h"
#include "protocol/VexaWire.h"

#include <QtEndian>

#include <memory>

namespace {

// Largest serial number that fits the 6-byte serial records of RVR lists.
constexpr quint64 MAX_RVR_SERIAL = 0xFFFFFFFFFFFFull;

// Shared gate of the RDM factories. It tests the UID first, then the size, and logs only the first
// failure, with the given text naming the request. parameterDataSize is the size of the finished
// parameter data, so a factory whose message class assembles that data passes a computed number,
// such as 2 + 6 * n for a list of n serial numbers.
bool rdmRequestFits(const QString &uid, qsizetype parameterDataSize, const char *what)
{
    if (!RDMMsg::isValidUid(uid)) {
        qCWarning(lcVexaProtocol) << "VexaMessageProcessor: refused" << what << "with an invalid UID";
        return false;
    }
    // A size equal to the limit passes: with the limit of 231 bytes, 231 is accepted and 232 is
    // refused. Empty parameter data passes too.
    if (parameterDataSize > RDMMsg::MAX_PARAMETER_DATA_LENGTH) {
        qCWarning(lcVexaProtocol) << "VexaMessageProcessor: refused" << what << "with" << parameterDataSize
                                  << "bytes of parameter data";
        return false;
    }
    return true;
}

// Builds the message, decodes nothing, returns the datagram.
template <typename Message, typename... Args>
QByteArray build(Args &&...args)
{
    // The arguments reach the constructor in the order the factory wrote them. Many are plain
    // integers that convert silently, so two swapped arguments would still compile; compare the
    // order with the message class when changing a factory.
    const Message message(std::forward<Args>(args)...);
    // The message object lives only for this call. serialize() itself returns an empty array if
    // its stream failed, so an empty result can come from here as well as from a factory's own
    // check.
    return message.serialize();
}

} // namespace

VexaMessageProcessor::VexaMessageProcessor() = default;

VexaMessageProcessor::~VexaMessageProcessor() = default;

QByteArray VexaMessageProcessor::createAckPacket(quint32 sequenceNumber, quint32 status)
{
    return build<VexaAck>(sequenceNumber, status);
}

QByteArray VexaMessageProcessor::createDiscoverPacket(quint32 sequenceNumber, const QString &tempIp)
{
    // VexaDiscovery takes the address first and the sequence number second, the reverse of the
    // other message classes built here.
    return build<VexaDiscovery>(tempIp, sequenceNumber);
}

QByteArray VexaMessageProcessor::createDiscoverReplyPacket(quint32 sequenceNumber, const QString &ipAddress,
                                                           const QString &macAddress, quint32 serialNumber,
                                                           quint32 universe, quint32 vexaVersion,
                                                           const QString &versionString, const QString &userDefinedName)
{
    return build<VexaDiscoveryReply>(sequenceNumber, ipAddress, macAddress, serialNumber, universe, vexaVersion,
                                     versionString, userDefinedName);
}

// Takes the serial number as 64 bits. Passing a larger number to createDiscoverReplyPacket() would
// keep only its low 32 bits: 0x100000001 would go out as 1.
QByteArray VexaMessageProcessor::createDiscoverReplyPacketV3(quint32 sequenceNumber, const QString &ipAddress,
                                                             const QString &macAddress, quint64 serialNumber,
                                                             quint32 universe, quint32 vexaVersion,
                                                             const QString &versionString,
                                                             const QString &userDefinedName)
{
    return build<VexaDiscoveryReplyV3>(sequenceNumber, ipAddress, macAddress, serialNumber, universe, vexaVersion,
                                       versionString, userDefinedName);
}

QByteArray VexaMessageProcessor::createDiscoverPortsPacket(quint32 sequenceNumber)
{
    return build<VexaDiscoverPorts>(sequenceNumber);
}

QByteArray VexaMessageProcessor::createDiscoverPortsReplyPacket(quint32 sequenceNumber,
                                                                const QMap<quint8, quint8> &portTypes)
{
    return build<VexaDiscoverPortsReply>(sequenceNumber, portTypes);
}

QByteArray VexaMessageProcessor::createBlinkScanPacket(quint32 sequenceNumber)
{
    return build<VexaBlinkScan>(sequenceNumber);
}

QByteArray VexaMessageProcessor::createBlinkScanSNReplyPacket(quint32 sequenceNumber, quint32 serialNumber)
{
    return build<VexaBlinkScanSNReply>(sequenceNumber, serialNumber);
}

QByteArray VexaMessageProcessor::createBlinkScanKTReplyPacket(quint32 sequenceNumber, quint8 count1, quint8 count2)
{
    // The message takes four 8-bit values after the sequence number. Callers choose the first two;
    // the other two are passed as 0.
    return build<VexaBlinkScanKTReply>(sequenceNumber, count1, count2, quint8(0), quint8(0));
}

QByteArray VexaMessageProcessor::createBlinkScan2Packet(quint32 sequenceNumber, quint8 port)
{
    // The last 8-bit argument is not open to callers and is passed as 0.
    return build<VexaBlinkScan2>(sequenceNumber, port, quint8(0));
}

QByteArray VexaMessageProcessor::createBlinkScan2SNReplyPacket(quint32 sequenceNumber, quint8 port,
                                                               const QList<quint64> &serialNumbers, bool more)
{
    return build<VexaBlinkScan2Reply>(sequenceNumber, port, serialNumbers, more);
}

QByteArray VexaMessageProcessor::createEEReadPacket(quint32 sequenceNumber, quint32 serialNumber, quint16 address)
{
    return build<VexaEERead>(sequenceNumber, serialNumber, address);
}

QByteArray VexaMessageProcessor::createEEReadReplyPacket(quint32 sequenceNumber, quint32 serialNumber, quint16 address,
                                                         quint8 value)
{
    return build<VexaEEReadReply>(sequenceNumber, serialNumber, address, value);
}

// The checksum is not a parameter, because it follows from the other fields. By the rule in
// VexaEEWrite.h, token address 0x0010, serial number 0x00000102 and data 0x05 give 0x03 + 0x10 +
// 0x01 + 0x01 + 0x02 + 0x05 = 0x1C, so the checksum is 0xAA - 0x1C = 0x8E.
QByteArray VexaMessageProcessor::createEEWritePacket(quint32 sequenceNumber, quint32 serialNumber, quint16 tokenAddress,
                                                     quint8 data)
{
    return build<VexaEEWrite>(sequenceNumber, serialNumber, tokenAddress, data);
}

QByteArray VexaMessageProcessor::createAdvancedModePacket(quint32 sequenceNumber)
{
    return build<VexaAdvancedMode>(sequenceNumber);
}

QByteArray VexaMessageProcessor::createEEHighlightPacket(quint32 sequenceNumber, quint32 serialNumber, bool on)
{
    return build<VexaEEHighlight>(sequenceNumber, serialNumber, on);
}

QByteArray VexaMessageProcessor::createResetFixturePacket(quint32 sequenceNumber)
{
    return build<VexaResetFixture>(sequenceNumber);
}

// For address 5 the result is 16 bytes: the 12-byte header, then 05 00 for the address and 00 00
// for the pad.
QByteArray VexaMessageProcessor::createVGetPacket(quint32 sequenceNumber, quint16 address)
{
    return build<VexaGet>(sequenceNumber, address);
}

QByteArray VexaMessageProcessor::createVGetReplyPacket(quint32 sequenceNumber, quint16 address, quint32 value)
{
    return build<VexaGetReply>(sequenceNumber, address, value);
}

// Has the same parameter list as createVGetReplyPacket(), so calling the wrong one compiles and
// differs only in the message that goes out.
QByteArray VexaMessageProcessor::createVSetPacket(quint32 sequenceNumber, quint16 address, quint32 value)
{
    return build<VexaSet>(sequenceNumber, address, value);
}

QByteArray VexaMessageProcessor::createVSetIpAddressPacket(quint32 sequenceNumber, const QString &ipAddress,
                                                           const QString &macAddress)
{
    bool ok = false;
    // Parsed only to learn whether the text is an address. The parsed number is dropped and the
    // text itself goes to VexaSetIp.
    VexaWire::parseIpv4(ipAddress, &ok);
    if (!ok) {
        // Sending 0.0.0.0 would cut the device off the network.
        qCWarning(lcVexaProtocol) << "VexaMessageProcessor: refused set-IP request with an invalid address";
        return {};
    }
    return build<VexaSetIp>(sequenceNumber, ipAddress, macAddress);
}

QByteArray VexaMessageProcessor::createVSetIdStringPacket(quint32 sequenceNumber, const QString &idString)
{
    return build<VexaSetIdString>(sequenceNumber, idString);
}

QByteArray VexaMessageProcessor::createVSetUniversePacket(quint32 sequenceNumber, quint32 universe)
{
    return build<VexaSetUniverse>(sequenceNumber, universe);
}

QByteArray VexaMessageProcessor::createPortOutPacket(quint32 sequenceNumber, quint8 port, quint8 flags,
                                                     quint32 universe, quint16 startCode, const QByteArray &data)
{
    // 65535 is the largest size a 16-bit count can express, so a frame of exactly that many bytes
    // passes and one of 65536 is refused rather than sent with a wrapped count.
    if (data.size() > 0xFFFF) {
        qCWarning(lcVexaProtocol) << "VexaMessageProcessor: refused port-out frame of" << data.size() << "bytes";
        return {};
    }
    // Goes through the static frame() instead of build(). The argument order differs from this
    // method's: the universe comes before the port, and the flags are widened from 8 to 16 bits.
    return VexaPortOut::frame(sequenceNumber, universe, port, quint16(flags), startCode, data);
}

QByteArray VexaMessageProcessor::createPortOutSyncPacket(quint32 sequenceNumber)
{
    return build<VexaPortOutSync>(sequenceNumber);
}

// The timer value sits between flags and universe here, while createPortOutPacket() takes the
// universe straight after the flags; take care when switching a caller from one to the other.
QByteArray VexaMessageProcessor::createDMXOutPacket(quint32 sequenceNumber, quint8 port, quint8 flags, quint16 timerVal,
                                                    quint32 universe, const QByteArray &data)
{
    return build<VexaDMXOut>(sequenceNumber, port, flags, timerVal, universe, data);
}

QByteArray VexaMessageProcessor::createVRdmGetPacket(quint32 sequenceNumber, const QString &destinationUid,
                                                     quint16 parameterId, const QByteArray &parameterData)
{
    // Cleaned before the check, so the check judges the text that will really be sent. The message
    // below must get uid and not destinationUid. The other RDM factories check and send the UID
    // exactly as given.
    const QString uid = ZQUtilities::sanitizeSerialNumber(destinationUid);
    if (!rdmRequestFits(uid, parameterData.size(), "RDM GET"))
        return {};
    // The final argument is fixed at 1 for a request; the reply factories pass the caller's
    // responseType in last place.
    return build<VexaRdmGet>(sequenceNumber, uid, parameterId, parameterData, quint8(1));
}

QByteArray VexaMessageProcessor::createVRdmGetReplyPacket(quint32 sequenceNumber, const QString &sourceUid,
                                                          const QString &destinationUid, quint16 parameterId,
                                                          const QByteArray &parameterData, quint8 responseType)
{
    // The source UID is tested first. If it is invalid, the || skips rdmRequestFits(), so the
    // request is refused without a log line; a bad destination or oversized data does leave a
    // warning.
    if (!RDMMsg::isValidUid(sourceUid) || !rdmRequestFits(destinationUid, parameterData.size(), "RDM GET reply"))
        return {};
    return build<VexaRdmGetReply>(sequenceNumber, sourceUid, destinationUid, parameterId, parameterData, responseType);
}

QByteArray VexaMessageProcessor::createVRdmSetPacket(quint32 sequenceNumber, const QString &destinationUid,
                                                     quint16 parameterId, const QByteArray &parameterData)
{
    if (!rdmRequestFits(destinationUid, parameterData.size(), "RDM SET"))
        return {};
    return build<VexaRdmSet>(sequenceNumber, destinationUid, parameterId, parameterData, quint8(1));
}

QByteArray VexaMessageProcessor::createVRdmSetIdentifyPacket(quint32 sequenceNumber, const QString &destinationUid,
                                                             bool on)
{
    // The size given is that of the parameter data, here one byte. It is far below the limit, so
    // only the UID can cause a refusal.
    if (!rdmRequestFits(destinationUid, 1, "RDM identify"))
        return {};
    return build<VexaRdmSetIdentify>(sequenceNumber, destinationUid, on);
}

QByteArray VexaMessageProcessor::createVRdmSetReplyPacket(quint32 sequenceNumber, const QString &sourceUid,
                                                          const QString &destinationUid, quint16 parameterId,
                                                          const QByteArray &parameterData, quint8 responseType)
{
    // Same rule as for the GET reply: both UIDs have to be valid, and only the second check writes
    // to the log.
    if (!RDMMsg::isValidUid(sourceUid) || !rdmRequestFits(destinationUid, parameterData.size(), "RDM SET reply"))
        return {};
    return build<VexaRdmSetReply>(sequenceNumber, sourceUid, destinationUid, parameterId, parameterData, responseType);
}

QByteArray VexaMessageProcessor::createVRdmSetRVRBootloadEntryPacket(quint32 sequenceNumber,
                                                                     const QString &destinationUid)
{
    // The fixed size has to follow the message class if its parameter data ever changes, since the
    // size check sees only this number.
    if (!rdmRequestFits(destinationUid, 4, "RVR bootload entry"))
        return {};
    return build<VexaRdmSetRVRBootloadEntry>(sequenceNumber, destinationUid);
}

QByteArray VexaMessageProcessor::createVRdmSetRVRBootloadImageInfoPacket(quint32 sequenceNumber,
                                                                         const QString &destinationUid,
                                                                         quint64 imageSize, quint64 crc,
                                                                         quint64 buildNumber, quint64 sftNumber)
{
    // Four 64-bit values of 8 bytes each make 32 bytes.
    if (!rdmRequestFits(destinationUid, 32, "RVR image info"))
        return {};
    return build<VexaRdmSetRVRBootloadImageInfo>(sequenceNumber, destinationUid, imageSize, crc, buildNumber,
                                                 sftNumber);
}

QByteArray VexaMessageProcessor::createVRdmSetRVRBootloadSNListPacket(quint32 sequenceNumber,
                                                                      const QString &destinationUid, quint8 packetIndex,
                                                                      quint8 serialCount,
                                                                      const QList<QString> &serialNumbers)
{
    // packetIndex and serialCount take one byte each, and each serial number takes a 6-byte
    // record. 38 serial numbers give 2 + 228 = 230 bytes and pass; 39 give 236 and are refused.
    if (!rdmRequestFits(destinationUid, 2 + 6 * serialNumbers.size(), "RVR serial-number list"))
        return {};
    // The whole list is checked before anything is built, so one bad entry refuses the packet
    // instead of sending a list with a wrong record in it.
    for (const QString &text : serialNumbers) {
        const quint64 serial = ZQUtilities::serialNumberToInt(text);
        // 0 counts as text that could not be read, so a serial number of 0 is refused as well. The
        // upper bound is the largest 48-bit number: 0xFFFFFFFFFFFF passes, and 0x1000000000000
        // would need a seventh byte.
        if (serial == 0 || serial > MAX_RVR_SERIAL) {
            qCWarning(lcVexaProtocol)
                << "VexaMessageProcessor: refused RVR serial-number list with an unreadable serial number";
            return {};
        }
    }
    // The parsed numbers served only for the check; the message class receives the original texts.
    return build<VexaRdmSetRVRBootloadSNList>(sequenceNumber, destinationUid, packetIndex, serialCount, serialNumbers);
}

QByteArray VexaMessageProcessor::createVRdmSetRVRBootloadFileTransferPacket(quint32 sequenceNumber,
                                                                            const QString &destinationUid,
                                                                            quint16 packetNumber, quint8 length,
                                                                            const QByteArray &block)
{
    // The 3 bytes are the 16-bit packet number and the 8-bit length. A block of 228 bytes gives
    // 231 and passes; one of 229 gives 232 and is refused.
    if (!rdmRequestFits(destinationUid, 3 + block.size(), "RVR file transfer"))
        return {};
    return build<VexaRdmSetRVRBootloadFileTransfer>(sequenceNumber, destinationUid, packetNumber, length, block);
}

QByteArray VexaMessageProcessor::createVRdmSetRVRFirmwareUpdateBeginPacket(quint32 sequenceNumber,
                                                                           const QString &destinationUid)
{
    // With a size of 0 the size check cannot fail, so this call tests the UID alone.
    if (!rdmRequestFits(destinationUid, 0, "RVR firmware update begin"))
        return {};
    return build<VexaRdmSetRVRFirmwareUpdateBegin>(sequenceNumber, destinationUid);
}

QByteArray VexaMessageProcessor::createVexaRdmGetManufacturerUploadParamPacket(quint32 sequenceNumber,
                                                                               const QString &destinationUid,
                                                                               quint8 selector, quint16 value)
{
    // One byte of selector and two bytes of value.
    if (!rdmRequestFits(destinationUid, 3, "RDM GET upload parameter"))
        return {};
    return build<VexaRdmGetManufacturerUploadParam>(sequenceNumber, destinationUid, selector, value);
}

QByteArray VexaMessageProcessor::createVexaRdmSetManufacturerUploadParamPacket(quint32 sequenceNumber,
                                                                               const QString &destinationUid,
                                                                               quint8 selector, quint16 value)
{
    if (!rdmRequestFits(destinationUid, 3, "RDM SET upload parameter"))
        return {};
    return build<VexaRdmSetManufacturerUploadParam>(sequenceNumber, destinationUid, selector, value);
}

// The caller chooses the header version here and in the bootloader factories below, while a
// message such as VexaGet sets version 1 itself.
QByteArray VexaMessageProcessor::createVexaAdvSavePacket(quint32 sequenceNumber, quint16 headerVersion)
{
    return build<VexaAdvSave>(sequenceNumber, headerVersion);
}

QByteArray VexaMessageProcessor::createVexaBootloaderInitPacket(quint32 sequenceNumber, quint32 serialNumber,
                                                                quint16 headerVersion)
{
    return build<VexaBootloaderInit>(sequenceNumber, serialNumber, headerVersion);
}

QByteArray VexaMessageProcessor::createVexaBootloaderWritePacket(quint32 sequenceNumber, quint16 pageNumber,
                                                                 const QByteArray &data, quint32 serialNumber,
                                                                 quint16 headerVersion)
{
    // VexaBootloaderWrite takes the serial number before the page number and the data, while this
    // method takes it after them. Both are integers, so passing them in this method's order would
    // be easy to miss.
    return build<VexaBootloaderWrite>(sequenceNumber, serialNumber, pageNumber, data, headerVersion);
}

QByteArray VexaMessageProcessor::createVexaBootloaderDonePacket(quint32 sequenceNumber, quint32 serialNumber,
                                                                quint16 headerVersion)
{
    return build<VexaBootloaderDone>(sequenceNumber, serialNumber, headerVersion);
}

namespace {

// Decodes the datagram as `Message`, emits it and frees it when the emit
// has returned (every receiver is connected directly, in this thread).
template <typename Message>
void decodeAndEmit(VexaMessageProcessor *processor,
                   void (VexaMessageProcessor::*signal)(Message *, const QString &, quint16),
                   const QByteArray &datagram, const QString &senderIp, quint16 senderPort)
{
    // A truncated body does not stop this: the constructor still yields an object, and the signal
    // is emitted for it, which is why receivers have to test for completeness. The unique_ptr
    // keeps ownership here, so a receiver must not delete the pointer it gets.
    const auto message = std::make_unique<Message>(datagram);
    (processor->*signal)(message.get(), senderIp, senderPort);
}

} // namespace

// Takes one datagram through three steps that depend on each other: the length check makes the
// header readable, the magic check makes the type meaningful, and the type selects the class. The
// header's version is not examined, so it has no effect on the routing.
void VexaMessageProcessor::messageReceived(const QByteArray &datagram, const QString &senderIp, quint16 senderPort)
{
    // Has to come first, because the reads below take bytes 0 to 3 and 6 to 7 straight from
    // constData(). A datagram of exactly the header length passes and simply has no body.
    if (datagram.size() < VexaWire::VEXA_HEADER_LENGTH) {
        // Dropped input is logged at debug level, while refused outgoing requests are logged as
        // warnings.
        qCDebug(lcVexaProtocol) << "VexaMessageProcessor: dropped a datagram of" << datagram.size() << "bytes from"
                                << senderIp;
        return;
    }
    // The magic 0x4ADC0104 arrives as the bytes 04 01 DC 4A. qFromLittleEndian() gives the same
    // number on any host and does not need an aligned address.
    if (qFromLittleEndian<quint32>(datagram.constData()) != VexaWire::VEXA_MAGIC) {
        qCDebug(lcVexaProtocol) << "VexaMessageProcessor: dropped a datagram without the Vexa magic from" << senderIp;
        return;
    }
    // The type follows the 4-byte magic and the 2-byte version, hence offset 6. The bytes 05 01 at
    // that place give 0x0105, the property read request.
    const quint16 type = qFromLittleEndian<quint16>(datagram.constData() + 6);
    using namespace VexaMessageType;
    // The cases do not name a message class: the compiler deduces it from the first parameter of
    // the signal. A new incoming type therefore needs a type constant, a signal with the right
    // pointer type and a case here; pairing a case with the wrong signal would compile and decode
    // the body with the wrong layout.
    switch (type) {
    case ACK:
        // Returning the call ends the case, so no break is needed and no case can run into the
        // next.
        return decodeAndEmit(this, &VexaMessageProcessor::signalAck, datagram, senderIp, senderPort);
    case DISCOVERY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalDiscover, datagram, senderIp, senderPort);
    // The two kinds of discovery reply have their own types and signals, so a receiver that wants
    // both must connect to both.
    case DISCOVERY_REPLY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalDiscoverReply, datagram, senderIp, senderPort);
    case DISCOVERY_REPLY_V3:
        return decodeAndEmit(this, &VexaMessageProcessor::signalDiscoverReplyV3, datagram, senderIp, senderPort);
    case DISCOVER_PORTS:
        return decodeAndEmit(this, &VexaMessageProcessor::signalDiscoverPorts, datagram, senderIp, senderPort);
    case DISCOVER_PORTS_REPLY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalDiscoverPortsReply, datagram, senderIp, senderPort);
    case BLINK_SCAN:
        return decodeAndEmit(this, &VexaMessageProcessor::signalBlinkScan, datagram, senderIp, senderPort);
    // Replies to blink scans arrive as three different types, each with its own message class and
    // signal.
    case BLINK_SCAN_SN_REPLY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalBlinkScanSNReply, datagram, senderIp, senderPort);
    case BLINK_SCAN_KT_REPLY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalBlinkScanKTReply, datagram, senderIp, senderPort);
    case BLINK_SCAN2:
        return decodeAndEmit(this, &VexaMessageProcessor::signalBlinkScan2, datagram, senderIp, senderPort);
    case BLINK_SCAN2_REPLY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalBlinkScan2Reply, datagram, senderIp, senderPort);
    case EE_READ:
        return decodeAndEmit(this, &VexaMessageProcessor::signalEERead, datagram, senderIp, senderPort);
    case EE_READ_REPLY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalEEReadReply, datagram, senderIp, senderPort);
    case GET:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVGet, datagram, senderIp, senderPort);
    case GET_REPLY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVGetReply, datagram, senderIp, senderPort);
    case SET:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVSet, datagram, senderIp, senderPort);
    case SET_ID_STRING:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVSetIdString, datagram, senderIp, senderPort);
    case SET_IP:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVSetIp, datagram, senderIp, senderPort);
    case SET_UNIVERSE:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVSetUniverse, datagram, senderIp, senderPort);
    case PORT_OUT:
        return decodeAndEmit(this, &VexaMessageProcessor::signalPortOut, datagram, senderIp, senderPort);
    case PORT_OUT_SYNC:
        return decodeAndEmit(this, &VexaMessageProcessor::signalPortOutSync, datagram, senderIp, senderPort);
    case DMX_OUT:
        return decodeAndEmit(this, &VexaMessageProcessor::signalDmxOut, datagram, senderIp, senderPort);
    // Only the Vexa type is looked at for RDM traffic. The RDM parameter inside the message does
    // not influence the signal, so a receiver has to tell parameters apart itself.
    case RDM_GET:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVRdmGet, datagram, senderIp, senderPort);
    case RDM_GET_REPLY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVRdmGetReply, datagram, senderIp, senderPort);
    case RDM_SET:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVRdmSet, datagram, senderIp, senderPort);
    case RDM_SET_REPLY:
        return decodeAndEmit(this, &VexaMessageProcessor::signalVRdmSetReply, datagram, senderIp, senderPort);
    // Also the destination of message classes that have a factory above but no signal, such as
    // VexaEEWrite.
    default:
        // The type is printed in decimal, so 0x0105 would show as 261.
        qCDebug(lcVexaProtocol).noquote() << "Recieved Unhandled Vexa Message with type:" << type;
        return;
    }
}
