/*
 * Connects the Vexa header to the RDM message it owns by passing each body step on to RDMMsg.
 */
#include "protocol/VexaRdmMessage.h"

#include "protocol/VexaWire.h"

VexaRdmMessage::VexaRdmMessage(quint16 messageType, quint32 sequenceNumber, const QString &sourceUid,
                               const QString &destinationUid, quint8 commandClass, quint16 parameterId,
                               const QByteArray &parameterData, quint8 portId)
    : VexaHeader(VexaWire::VEXA_MAGIC, 3, messageType, sequenceNumber)
    , m_rdm(std::make_unique<RDMMsg>(sourceUid, destinationUid, commandClass, parameterId, parameterData, portId))
{
}

// The RDM message must exist before deserialize() runs, as deserializeBody() fills it in place.
// During this constructor, overrides in derived classes are not reached.
VexaRdmMessage::VexaRdmMessage(const QByteArray &bytes)
    : m_rdm(std::make_unique<RDMMsg>())
{
    deserialize(bytes);
}

VexaRdmMessage::~VexaRdmMessage() = default;

void VexaRdmMessage::serializeBody(QDataStream &stream) const
{
    m_rdm->serialize(stream);
}

void VexaRdmMessage::deserializeBody(QDataStream &stream)
{
    m_rdm->deserialize(stream);
    // Passes a cut-off RDM message on to the header's state, which isValid() checks through
    // isComplete().
    if (!m_rdm->isComplete())
        markIncomplete();
}

quint32 VexaRdmMessage::getBodyLength() const
{
    return m_rdm->getPacketLength();
}

QString VexaRdmMessage::dumpBody() const
{
    return m_rdm->dump();
}
