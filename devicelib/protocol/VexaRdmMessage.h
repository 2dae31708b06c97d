#pragma once

#include "protocol/RDMMsg.h"
#include "protocol/VexaHeader.h"

#include <memory>

// Common base of the Vexa messages that carry one RDM message: the 12-byte
// Vexa header followed by the RDM message in its E1.20 wire form. The RDM
// message is owned and lives as long as the Vexa message.
class VexaRdmMessage : public VexaHeader
{
public:
    ~VexaRdmMessage() override;

    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    QString getSourceUid() const { return m_rdm->getSourceUid(); }
    QString getDestinationUid() const { return m_rdm->getDestinationUid(); }
    quint16 getParameterId() const { return m_rdm->getParameterId(); }
    QString getParameterIdStr() const { return m_rdm->getParameterIdStr(); }
    QByteArray getParameterData() const { return m_rdm->getParameterData(); }
    quint8 getParameterDataLength() const { return m_rdm->getParameterDataLength(); }
    // The whole datagram was there, the RDM message is well formed and its
    // checksum matches.
    bool isValid() const { return isComplete() && m_rdm->isMessageValid(); }
    bool isChecksumValid() const { return m_rdm->isChecksumValid(); }
    const RDMMsg &getRdmMessage() const { return *m_rdm; }

protected:
    VexaRdmMessage(quint16 messageType, quint32 sequenceNumber, const QString &sourceUid, const QString &destinationUid,
                   quint8 commandClass, quint16 parameterId, const QByteArray &parameterData, quint8 portId);
    // A default RDM message (which takes a transaction number), then the bytes.
    explicit VexaRdmMessage(const QByteArray &bytes);

    RDMMsg &rdmMessage() { return *m_rdm; }

private:
    std::unique_ptr<RDMMsg> m_rdm;
};
