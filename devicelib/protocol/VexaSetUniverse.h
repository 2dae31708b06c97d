/*
 * Its two private words make up the whole body; the constructors or deserializeBody() set them,
 * and getUniverse() gives out the second.
 */
#pragma once

#include "protocol/VexaHeader.h"

// Set-universe request (type 0x0005): guard word, universe.
class VexaSetUniverse : public VexaHeader
{
public:
    VexaSetUniverse(quint32 sequenceNumber, quint32 universe);
    explicit VexaSetUniverse(QByteArray bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint32 getUniverse() const { return m_universe; }

private:
    // The zero defaults hold until parsing starts, as the bytes constructor sets neither word
    // beforehand.
    quint32 m_guardWord = 0;
    quint32 m_universe = 0;
};
