#pragma once

#include "protocol/VexaHeader.h"

// Set-name request (type 0x0006): guard word, then a 512-byte name field
// holding at most 32 Latin-1 characters and zero bytes.
class VexaSetIdString : public VexaHeader
{
public:
    VexaSetIdString(quint32 sequenceNumber, const QString &idString);
    explicit VexaSetIdString(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    // The name field decoded as UTF-8 up to its first zero byte.
    QString getIdString() const;

private:
    static constexpr int NAME_FIELD_SIZE = 512;
    static constexpr int MAX_NAME_LENGTH = 32;

    quint32 m_guardWord = 0;
    QByteArray m_idString = QByteArray(NAME_FIELD_SIZE, '\0');
};
