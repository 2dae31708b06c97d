/*
 * Hands raw bytes to a message processor, whose signals are connected to handlers that call
 * accessors, JSON output and text dumps on whatever was decoded. The constructor makes the
 * connections, so a driver is ready as soon as it exists; feed() then runs the processor and,
 * separately, an RDM parse of the same bytes. Lengths and flags from these reads go into one
 * running sum, which sink() returns, and a counter of fed datagrams picks those that also get the
 * slow dump.
 */
#pragma once

#include "protocol/RDMMsg.h"
#include "protocol/VexaAck.h"
#include "protocol/VexaBlinkScan.h"
#include "protocol/VexaBlinkScan2.h"
#include "protocol/VexaBlinkScan2Reply.h"
#include "protocol/VexaBlinkScanKTReply.h"
#include "protocol/VexaBlinkScanSNReply.h"
#include "protocol/VexaDMXOut.h"
#include "protocol/VexaDiscoverPorts.h"
#include "protocol/VexaDiscoverPortsReply.h"
#include "protocol/VexaDiscovery.h"
#include "protocol/VexaDiscoveryReply.h"
#include "protocol/VexaDiscoveryReplyV3.h"
#include "protocol/VexaEERead.h"
#include "protocol/VexaEEReadReply.h"
#include "protocol/VexaGet.h"
#include "protocol/VexaGetReply.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaPortOut.h"
#include "protocol/VexaPortOutSync.h"
#include "protocol/VexaRdmGet.h"
#include "protocol/VexaRdmGetReply.h"
#include "protocol/VexaRdmSet.h"
#include "protocol/VexaRdmSetReply.h"
#include "protocol/VexaSet.h"
#include "protocol/VexaSetIdString.h"
#include "protocol/VexaSetIp.h"
#include "protocol/VexaSetUniverse.h"

#include <QJsonObject>

// Feeds arbitrary bytes to the decoder and to RDM parsing, and makes the
// receivers read every decoded message the way real receivers do. Shared by
// the bounded random-input test and the libFuzzer targets.
class ProtocolDecodeDriver : public QObject
{
public:
    // Six reply types get handlers that read further fields before they call touch(); the
    // remaining connections come from connectRenderers().
    ProtocolDecodeDriver()
    {
        // Receivers of the replies read them as the access layer does.
        connect(&m_processor, &VexaMessageProcessor::signalDiscoverReply, this,
                [this](VexaDiscoveryReply *m, const QString &, quint16) {
                    m_sink += m->getFirmwareVersion().size() + m->getUserDefinedName().size();
                    touch(m);
                });
        connect(&m_processor, &VexaMessageProcessor::signalDiscoverReplyV3, this,
                [this](VexaDiscoveryReplyV3 *m, const QString &, quint16) {
                    m_sink += m->getBootloaderVersion().size() + int(m->getSerialNumber());
                    touch(m);
                });
        connect(&m_processor, &VexaMessageProcessor::signalDiscoverPortsReply, this,
                [this](VexaDiscoverPortsReply *m, const QString &, quint16) {
                    m_sink += m->getPortTypesString().size();
                    touch(m);
                });
        connect(&m_processor, &VexaMessageProcessor::signalBlinkScan2Reply, this,
                [this](VexaBlinkScan2Reply *m, const QString &, quint16) {
                    // Entries are dumped for every reply, not just for each eighth datagram. An
                    // empty list adds nothing here and the message still goes through touch().
                    for (const VexaBlinkScan2ReplyEntry &entry : m->getEntries())
                        m_sink += entry.dump().size();
                    touch(m);
                });
        connect(&m_processor, &VexaMessageProcessor::signalVRdmGetReply, this,
                [this](VexaRdmGetReply *m, const QString &, quint16) {
                    m_sink += m->toUserFormat().size() + m->isValid() + m->isAckMsg();
                    touch(m);
                });
        connect(&m_processor, &VexaMessageProcessor::signalVRdmSetReply, this,
                [this](VexaRdmSetReply *m, const QString &, quint16) {
                    m_sink += m->getValue().size() + m->isNAckMsg();
                    touch(m);
                });
        connectRenderers();
    }

    // Takes one datagram of any length, empty included. The RDM parse doesn't depend on what the
    // processor made of the bytes, so RDMMsg gets each input too.
    void feed(const QByteArray &bytes)
    {
        m_processor.messageReceived(bytes, QStringLiteral("10.0.0.1"), 6038);
        const RDMMsg rdm(bytes);
        m_sink += rdm.getStatus().size() + int(rdm.isMessageValid());
        if ((m_fed & 7) == 0)
            m_sink += rdm.dump().size();
        // Counted last, so that handlers run during messageReceived() and the RDM dump above see
        // the same number: at 0, 8 or 16 both dump, at 1 to 7 neither does.
        ++m_fed;
    }

    // The value means nothing in itself; returning it gives the results of the reads a use, so the
    // calls aren't dead code.
    int sink() const { return m_sink; }

private:
    // JSON for every message; the slower text dump for every eighth.
    void touch(const VexaHeader *message)
    {
        m_sink += message->toJsonData().size() + int(message->getPacketLength()) + int(message->isComplete());
        if ((m_fed & 7) == 0)
            m_sink += message->dump().size();
    }

    // The remaining signals render the message through its base class.
    template <typename Message>
    void render(void (VexaMessageProcessor::*signal)(Message *, const QString &, quint16))
    {
        // Message is deduced from the signal and must convert to const VexaHeader *, or touch()
        // doesn't compile. With this as the context object, the connection ends with the driver.
        connect(&m_processor, signal, this, [this](Message *m, const QString &, quint16) { touch(m); });
    }

    // Signals that have a handler in the constructor are left out, since a second connection would
    // render their messages twice. A signal connected in neither place has its messages decoded
    // but not read by the driver.
    void connectRenderers()
    {
        render(&VexaMessageProcessor::signalAck);
        render(&VexaMessageProcessor::signalDiscover);
        render(&VexaMessageProcessor::signalDiscoverPorts);
        render(&VexaMessageProcessor::signalBlinkScan);
        render(&VexaMessageProcessor::signalBlinkScanSNReply);
        render(&VexaMessageProcessor::signalBlinkScanKTReply);
        render(&VexaMessageProcessor::signalBlinkScan2);
        render(&VexaMessageProcessor::signalEERead);
        render(&VexaMessageProcessor::signalEEReadReply);
        render(&VexaMessageProcessor::signalVGet);
        render(&VexaMessageProcessor::signalVGetReply);
        render(&VexaMessageProcessor::signalVSet);
        render(&VexaMessageProcessor::signalVSetIdString);
        render(&VexaMessageProcessor::signalVSetIp);
        render(&VexaMessageProcessor::signalVSetUniverse);
        render(&VexaMessageProcessor::signalPortOut);
        render(&VexaMessageProcessor::signalPortOutSync);
        render(&VexaMessageProcessor::signalDmxOut);
        render(&VexaMessageProcessor::signalVRdmGet);
        render(&VexaMessageProcessor::signalVRdmSet);
    }

    VexaMessageProcessor m_processor;
    int m_sink = 0;
    // Unsigned with a range divisible by 8, so the every-eighth rule holds across a wrap.
    quint32 m_fed = 0;
};
