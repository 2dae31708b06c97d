/*
 * Picks out the serial ports whose USB ids match the player's, and opens or closes ports that stay
 * owned by the caller. Discovery takes a fresh list on each call, from the installed lister or
 * else from Qt, and returns port names only. The one shared engine is created on first use and not
 * deleted here.
 */
#include "uTXEngine.h"

#include <QMutex>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace {
QMutex s_engineMutex;
uTXEngine *s_engine = nullptr;

QList<uTXEngine::PortEntry> systemPorts()
{
    QList<uTXEngine::PortEntry> entries;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        uTXEngine::PortEntry entry;
        entry.portName = info.portName();
        // A port that reports no ids gets 0, which matches neither constant in discoverDevices().
        entry.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
        entry.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
        entries.append(entry);
    }
    return entries;
}
} // namespace

uTXEngine *uTXEngine::getInstance()
{
    // Held across both the test and the creation, so simultaneous first calls can't build two
    // engines.
    QMutexLocker lock(&s_engineMutex);
    if (!s_engine)
        s_engine = new uTXEngine;
    return s_engine;
}

void uTXEngine::setPortLister(PortLister lister)
{
    m_lister = std::move(lister);
}

QStringList uTXEngine::discoverDevices()
{
    QStringList names;
    const QList<PortEntry> ports = m_lister ? m_lister() : systemPorts();
    for (const PortEntry &port : ports) {
        if (port.productId == PRODUCT_ID && port.vendorId == VENDOR_ID && !port.portName.isEmpty())
            names.append(port.portName);
    }
    return names;
}

bool uTXEngine::USBConnect(QSerialPort *port)
{
    if (!port)
        return false;
    if (port->open(QIODevice::ReadWrite))
        return true;
    port->close();
    return false;
}

void uTXEngine::USBDisconnect(QSerialPort *port)
{
    if (port)
        port->close();
}
