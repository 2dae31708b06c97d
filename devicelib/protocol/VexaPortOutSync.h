/*
 * Declares a frame that adds a single word to VexaHeader and plugs into its serialize and
 * deserialize steps through the body overrides.
 */
#pragma once

#include "protocol/VexaHeader.h"

// Port-out sync frame (type 0x0109): a 32-bit zero pad.
class VexaPortOutSync : public VexaHeader
{
public:
    explicit VexaPortOutSync(quint32 sequenceNumber);
    explicit VexaPortOutSync(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

private:
    // Not checked on reading, so it may be nonzero in a received frame.
    quint32 m_pad = 0;
};
