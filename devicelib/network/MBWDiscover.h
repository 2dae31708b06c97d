#pragma once

#include "network/MBWMessage.h"

#include <QString>

// The discover request: "3166485691:1:<answer address>:8081\n" in Latin-1.
class MBWDiscover : public MBWMessage
{
public:
    static constexpr quint32 MARKER = 0xBCBCBCBBu;
    static constexpr quint16 ANSWER_PORT = 8081;

    MBWDiscover() = default;
    explicit MBWDiscover(const QString &address);

    QString getAddress() const { return m_address; }
    QByteArray serialize() const override;

private:
    QString m_address;
};
