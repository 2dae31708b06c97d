#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSerialPort;

// Finds the serial ports of show players and opens and closes them.
class uTXEngine : public QObject
{
    Q_OBJECT

public:
    struct PortEntry
    {
        QString portName;
        quint16 vendorId = 0; // 0 when the port reports none
        quint16 productId = 0;
    };
    using PortLister = std::function<QList<PortEntry>()>;

    static constexpr quint16 VENDOR_ID = 0x0471;
    static constexpr quint16 PRODUCT_ID = 0x2124;

    static uTXEngine *getInstance();

    // Replaces the system's port list (tests: a pty has no USB ids); an empty
    // function restores it.
    void setPortLister(PortLister lister);
    QStringList discoverDevices();
    bool USBConnect(QSerialPort *port);
    void USBDisconnect(QSerialPort *port);

private:
    uTXEngine() = default;
    PortLister m_lister;
};
