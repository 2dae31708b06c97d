#pragma once

#include <QDataStream>

// The 12-byte header of a received DNS message, read from a big-endian stream.
class DNSHeader
{
public:
    explicit DNSHeader(QDataStream &stream);

    quint16 transactionID() const { return m_transactionID; }
    quint16 flags() const { return m_flags; }
    quint16 questions() const { return m_questions; }
    quint16 answerRR() const { return m_answerRR; }
    quint16 authorityRR() const { return m_authorityRR; }
    quint16 additionalRR() const { return m_additionalRR; }

private:
    quint16 m_transactionID = 0;
    quint16 m_flags = 0;
    quint16 m_questions = 0;
    quint16 m_answerRR = 0;
    quint16 m_authorityRR = 0;
    quint16 m_additionalRR = 0;
};
