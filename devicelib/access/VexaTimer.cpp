#include "access/VexaTimer.h"

VexaTimer::VexaTimer(const QString &ipAddress, quint32 sequenceNumber, const QByteArray &message,
                     const QString &serialNumber, quint16 propertyToken, quint32 intervalMs,
                     quint8 retries, bool isWrite, QObject *parent)
    : QTimer(parent),
      m_ipAddress(ipAddress),
      m_serialNumber(serialNumber),
      m_propertyToken(propertyToken),
      m_sequenceNumber(sequenceNumber),
      m_interval(intervalMs),
      m_retriesLeft(retries),
      m_message(message),
      m_isWrite(isWrite)
{
    connect(this, &QTimer::timeout, this, &VexaTimer::handleTimeout);
    setInterval(static_cast<int>(m_interval));
    setSingleShot(true);
}

void VexaTimer::decrementRetries()
{
    if (m_retriesLeft > 0)
        --m_retriesLeft;
}

void VexaTimer::handleTimeout()
{
    emit timeout(m_sequenceNumber);
}
