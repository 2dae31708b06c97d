#pragma once

#include "network/MulticastUdpSocket.h"

#include <QNetworkInterface>

// Pharos discovery sockets (UDP 38007, group 239.192.38.7). Lives on a thread
// of its own.
class PharosSocket : public MulticastUdpSocket
{
    Q_OBJECT

public:
    PharosSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    PharosSocket(QHostAddress &address, QObject *parent = nullptr);

    QNetworkInterface getNetworkInterfaceByAddress(const QString &address);

public slots:
    void initialize();
};
