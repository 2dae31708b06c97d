#include "network/DNSHeader.h"

DNSHeader::DNSHeader(QDataStream &stream)
{
    stream >> m_transactionID >> m_flags >> m_questions >> m_answerRR >> m_authorityRR >> m_additionalRR;
}
