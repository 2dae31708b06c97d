/*
 * Carries one request's data and turns QTimer's plain timeout into a signal with the request's
 * sequence number. Construction only prepares the timer: the owner has to start it, start it again
 * for another attempt and lower the retry count itself, since expiry leaves the count alone.
 */
#include "access/VexaTimer.h"

VexaTimer::VexaTimer(const QString &ipAddress, quint32 sequenceNumber, const QByteArray &message,
                     const QString &serialNumber, quint16 propertyToken, quint32 intervalMs, quint8 retries,
                     bool isWrite, QObject *parent)
    : VexaTimer(Options{ipAddress, sequenceNumber, message, serialNumber, propertyToken, intervalMs, retries, isWrite},
                parent)
{
}

VexaTimer::VexaTimer(const Options &options, QObject *parent)
    : QTimer(parent)
    , m_ipAddress(options.ipAddress)
    , m_serialNumber(options.serialNumber)
    , m_propertyToken(options.propertyToken)
    , m_sequenceNumber(options.sequenceNumber)
    , m_interval(options.intervalMs)
    , m_retriesLeft(options.retries)
    , m_message(options.message)
    , m_isWrite(options.isWrite)
{
    connect(this, &QTimer::timeout, this, &VexaTimer::handleTimeout);
    setInterval(static_cast<int>(m_interval));
    setSingleShot(true);
}

void VexaTimer::decrementRetries()
{
    // The count is unsigned, so lowering it at 0 would wrap to 255.
    if (m_retriesLeft > 0)
        --m_retriesLeft;
}

void VexaTimer::handleTimeout()
{
    emit timeout(m_sequenceNumber);
}
