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
    // A response (QR set) with opcode 0 and response code 0: the only kind an
    // mDNS querier reads. The AA bit and the question count do not matter.
    bool isResponse() const { return (m_flags & 0x8000) && (m_flags & 0x7800) == 0 && (m_flags & 0x000F) == 0; }

private:
    quint16 m_transactionID = 0;
    quint16 m_flags = 0;
    quint16 m_questions = 0;
    quint16 m_answerRR = 0;
    quint16 m_authorityRR = 0;
    quint16 m_additionalRR = 0;
};
