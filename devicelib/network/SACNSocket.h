#pragma once

#include "network/BoundUdpSocket.h"

// sACN listening (UDP 5568) socket of one interface; lives on a thread of its own.
class SACNSocket : public BoundUdpSocket
{
    Q_OBJECT

public:
    explicit SACNSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
};
