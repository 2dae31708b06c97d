#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>

// Single-shot timer of one outstanding request. It carries what its owner
// needs to send the request again or to report its failure, and reports the
// request's sequence number when it expires.
class VexaTimer : public QTimer
{
    Q_OBJECT

public:
    // What the timer carries; a field left out does not apply.
    struct Options
    {
        QString ipAddress;
        quint32 sequenceNumber = 0;
        QByteArray message;
        QString serialNumber;
        quint16 propertyToken = 0;
        quint32 intervalMs = 0;
        quint8 retries = 0;
        bool isWrite = false;
    };

    explicit VexaTimer(const Options &options, QObject *parent = nullptr);
    // The same, argument by argument.
    VexaTimer(const QString &ipAddress, quint32 sequenceNumber, const QByteArray &message, const QString &serialNumber,
              quint16 propertyToken, quint32 intervalMs, quint8 retries, bool isWrite, QObject *parent = nullptr);

    QString getIpAddress() const { return m_ipAddress; }
    QString getSerialNumber() const { return m_serialNumber; }
    quint16 getPropertyToken() const { return m_propertyToken; }
    QByteArray getMessage() const { return m_message; }
    quint8 getRetriesLeft() const { return m_retriesLeft; }
    bool isWrite() const { return m_isWrite; }

    void setRetriesLeft(const quint8 &retries) { m_retriesLeft = retries; }
    // Lowers the count by one; stays at 0.
    void decrementRetries();
    bool hasRetries() const { return m_retriesLeft != 0; }

signals:
    void timeout(quint32 seqNumber);

private slots:
    void handleTimeout();

private:
    const QString m_ipAddress;
    const QString m_serialNumber;
    const quint16 m_propertyToken;
    const quint32 m_sequenceNumber;
    const quint32 m_interval;
    quint8 m_retriesLeft;
    const QByteArray m_message;
    const bool m_isWrite;
};
