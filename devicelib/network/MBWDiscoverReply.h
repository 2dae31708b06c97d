#pragma once

#include "network/MBWMessage.h"

#include <QString>

// A discover answer: four fields separated by ":" (line feeds ignored); the
// third is the controller's address, the fourth its communication port.
// Any other field count leaves the address empty and the port 0.
class MBWDiscoverReply : public MBWMessage
{
public:
    explicit MBWDiscoverReply(const QByteArray &bytes);

    QString getAddress() const { return m_address; }
    quint32 getPort() const { return m_port; }

private:
    quint32 m_port = 0;
    QString m_address;
};
