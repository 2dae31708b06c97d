/*
 * Builds light data and identify frames and hands them to the network manager. A single frame goes
 * from a public method through a VexaMessageProcessor factory to sendFrame(), which stops an empty
 * one; the batch form writes its frames into one block and sends them in one call. The instance is
 * made on first use and deleted through requestDelete(). The mutex guards only the instance
 * pointer, not the calls made through it, so no thread may still be using the instance when it is
 * deleted.
 */
#include "network/VexaLightDataInterface.h"

#include "network/NetworkManager.h"

#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceEntryTypes.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaPortOut.h"

#include <QMutex>

VexaLightDataInterface *VexaLightDataInterface::s_instance = nullptr;

namespace {

constexpr quint32 kAllUniverses = 0xFFFFFFFFu;
constexpr quint16 kStartCodeAlternate = 0xFFF0;
constexpr quint16 kRvrIdentifyParameter = 0x9010;
// Longest port-out data the factory builds a frame for.
constexpr qsizetype kMaxPortOutData = 0xFFFF;
QMutex s_instanceMutex;

quint32 nextSequence()
{
    return ZQUtilities::getInstance()->getSequenceNumber();
}

} // namespace

VexaLightDataInterface *VexaLightDataInterface::getInstance()
{
    QMutexLocker lock(&s_instanceMutex);
    if (!s_instance)
        s_instance = new VexaLightDataInterface();
    return s_instance;
}

void VexaLightDataInterface::requestDelete(VexaLightDataInterface *instance)
{
    if (!instance)
        return;
    // The pointer is cleared under the same lock that getInstance() takes, so a later call makes a
    // new object instead of returning the deleted one. An instance may be passed here only once.
    QMutexLocker lock(&s_instanceMutex);
    if (instance == s_instance)
        s_instance = nullptr;
    delete instance;
}

VexaLightDataInterface::VexaLightDataInterface()
    : QObject(nullptr)
    , m_processor(std::make_unique<VexaMessageProcessor>())
    , m_dictionary(DeviceDictionary::getInstance())
    , m_propertyMapper(PropertyMapper::getInstance())
    , m_networkManager(NetworkManager::getInstance())
{
}

VexaLightDataInterface::~VexaLightDataInterface() = default;

bool VexaLightDataInterface::sendDMXLightData(const QString &destination, const QByteArray &data, quint8 flags,
                                              quint8 port, quint16 timerValue, quint32 universe)
{
    QByteArray buffer;
    buffer.reserve(data.size() + 1);
    // The start code takes index 0 and moves the data up by one: 01 02 becomes 00 01 02.
    buffer.append('\0');
    buffer.append(data);
    return sendDMXFrame(destination, port, flags, timerValue, universe, buffer);
}

bool VexaLightDataInterface::sendDMXFrame(const QString &destination, quint8 port, quint8 flags, quint16 timerValue,
                                          quint32 universe, const QByteArray &buffer)
{
    const QByteArray frame =
        VexaMessageProcessor::createDMXOutPacket(nextSequence(), port, flags, timerValue, universe, buffer);
    return sendFrame(destination, frame);
}

bool VexaLightDataInterface::sendRawLightData(const QString &destination, const QByteArray &buffer)
{
    // No start code is put in front here, unlike in sendDMXLightData(): the first byte of the
    // buffer goes out in its place.
    return sendDMXFrame(destination, 0, 0, 0, kAllUniverses, buffer);
}

quint8 VexaLightDataInterface::packPortOutFlags(quint8 priority, bool firstFlag, bool thirdFlag)
{
    // Only the low four bits of the priority fit. Priority 5 with the first flag set gives 0x50 |
    // 0x04 = 0x54; priority 0x12 is cut to 2 and gives 0x20.
    quint8 flags = quint8((priority & 0x0F) << 4);
    if (firstFlag)
        flags |= 0x04;
    if (thirdFlag)
        flags |= 0x02;
    return flags;
}

bool VexaLightDataInterface::sendPortOutLightData(const QString &destination, quint8 port, const QByteArray &data,
                                                  quint8 priority, bool firstFlag, bool secondFlag, bool thirdFlag)
{
    return sendPortOutLightData(destination, kAllUniverses, port, packPortOutFlags(priority, firstFlag, thirdFlag),
                                secondFlag ? kStartCodeAlternate : 0x0000, data);
}

bool VexaLightDataInterface::sendPortOutLightData(const QString &destination, quint32 universe, quint8 port,
                                                  quint16 flags, quint16 startCode, const QByteArray &data)
{
    const QByteArray frame = VexaMessageProcessor::createPortOutPacket(nextSequence(), port, quint8(flags & 0xFF),
                                                                       universe, startCode, data);
    return sendFrame(destination, frame);
}

QList<bool> VexaLightDataInterface::sendPortOutLightData(const QList<PortOutFrame> &frames)
{
    // The frames are written into one block and handed over as views of it:
    // the send is done before this returns. A frame the factory refuses goes
    // out as nothing and reports false.
    qsizetype total = 0;
    // Adds up the room for the frames that the second loop will write. Both loops must use the
    // same size test, because writeFrame() is given no limit and would otherwise run past the
    // block.
    for (const PortOutFrame &frame : frames) {
        if (frame.data.size() <= kMaxPortOutData)
            total += VexaPortOut::frameSize(frame.data.size());
    }
    // Sized once and not touched by a resize afterwards: the datagrams below point into this
    // memory without a copy, so it must stay in place until sendpackets() returns.
    QByteArray block(total, Qt::Uninitialized);
    QList<NetworkManager::Datagram> datagrams;
    // Entry j is the index in `frames` of datagram j. When the middle one of three frames is
    // refused it holds 0 and 2, so the two send results land in results 0 and 2, and result 1
    // stays false.
    QList<qsizetype> frameOf;
    datagrams.reserve(frames.size());
    frameOf.reserve(frames.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const PortOutFrame &frame = frames.at(i);
        // Drawn before the size test, so a refused frame uses up a number as well.
        const quint32 sequence = nextSequence();
        if (frame.data.size() > kMaxPortOutData) {
            // Refused; the factory logs why.
            VexaMessageProcessor::createPortOutPacket(sequence, frame.port, quint8(frame.flags & 0xFF), frame.universe,
                                                      frame.startCode, frame.data);
            continue;
        }
        const qsizetype size = VexaPortOut::frameSize(frame.data.size());
        VexaPortOut::writeFrame(reinterpret_cast<uchar *>(block.data() + at), sequence, frame.universe, frame.port,
                                quint16(frame.flags & 0xFF), frame.startCode, frame.data);
        datagrams.append({frame.destination, QByteArray::fromRawData(block.constData() + at, size)});
        frameOf.append(i);
        at += size;
    }
    const QList<bool> sent = m_networkManager->sendpackets(datagrams, Protocol::VEXA);
    QList<bool> results(frames.size(), false);
    // Should the manager return fewer results than datagrams, the frames without a result count as
    // not sent.
    for (qsizetype j = 0; j < frameOf.size(); ++j)
        results[frameOf.at(j)] = sent.value(j, false);
    return results;
}

bool VexaLightDataInterface::sendPacketToDevice(const QString &destination, const QByteArray &bytes)
{
    // The bytes go out as given: no sequence number is drawn and sendFrame()'s test for an empty
    // frame is passed by.
    return m_networkManager->sendpacket(destination, bytes, Protocol::VEXA);
}

bool VexaLightDataInterface::sendPortOutSync()
{
    const quint32 sequence = nextSequence();
    // Threads that call at the same time wait here until the frame is built, and after that
    // m_syncFrame is only read, so it needs no lock. The frame keeps the sequence number of the
    // call that built it.
    std::call_once(m_syncOnce,
                   [this, sequence] { m_syncFrame = VexaMessageProcessor::createPortOutSyncPacket(sequence); });
    return m_networkManager->sendpacket(QString(), m_syncFrame, Protocol::VEXA);
}

bool VexaLightDataInterface::identifyLight(const QString &destination, const QString &serialNumber, bool on,
                                           bool forceHighlight)
{
    const quint32 sequence = nextSequence();
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    // A serial that comes out as 0 names no device, so the call ends before the type is looked up.
    if (serial == 0)
        return false;

    using namespace DeviceEntryTypes;
    const DeviceType type = m_dictionary->getDeviceType(serial);
    QByteArray frame;
    // Tested first, so that forceHighlight also reaches the types refused below and takes the
    // place of the RDM requests. The highlight frame carries just the low 32 bits of the serial:
    // 0x123456789A goes out as 0x3456789A. The RDM branches pass on the serial text instead.
    if (type == FIXTURE || forceHighlight) {
        frame = VexaMessageProcessor::createEEHighlightPacket(sequence, quint32(serial & 0xFFFFFFFFu), on);
    } else if (type == HXU || type == ETHERNET_FIXTURE || type == ETHERNET || type == KEYPAD) {
        return false;
    } else if (type == RDM_FIXTURE) {
        frame = VexaMessageProcessor::createVRdmSetIdentifyPacket(sequence, serialNumber, on);
    } else if (type == RVR_DEVICE) {
        // Five big-endian signed 16-bit values: 0, -1 (on) or 0 (off), 0, 0, 0.
        QByteArray value(10, '\0');
        if (on) {
            value[2] = char(0xFF);
            value[3] = char(0xFF);
        }
        frame = VexaMessageProcessor::createVRdmSetPacket(sequence, serialNumber, kRvrIdentifyParameter, value);
    } else {
        return false;
    }
    return sendFrame(destination, frame);
}

bool VexaLightDataInterface::sendFrame(const QString &destination, const QByteArray &frame)
{
    // The factories give no bytes for a frame they cannot build (for example
    // more than 65535 port-out bytes or an unreadable RDM UID): send nothing.
    if (frame.isEmpty())
        return false;
    return m_networkManager->sendpacket(destination, frame, Protocol::VEXA);
}
