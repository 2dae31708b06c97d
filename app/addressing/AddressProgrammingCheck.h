#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QTimer;
class VexaReadInterface;

// Reads back the "DMX Address" of fixtures after their start addresses were
// written, one fixture at a time, and tells whether every one now holds the
// address it was given. A write that was sent is no proof: memory writes get
// no acknowledgement and an RDM write's reply is not awaited.
class AddressProgrammingCheck : public QObject
{
    Q_OBJECT

public:
    // Longest wait for one answer, scaled by TimeScale but never below the
    // floor, which lies above the read interface's own retries.
    static constexpr int READ_WAIT_MS = 5000;
    static constexpr int READ_WAIT_FLOOR_MS = 2000;

    // The supply's address at the moment of each read; empty when the
    // supply is gone, and the fixture then counts as not answered.
    using AddressSource = std::function<QString()>;

    explicit AddressProgrammingCheck(VexaReadInterface *reader, QObject *parent = nullptr);

    // Events run between the reads, and a discovery may move the supply
    // meanwhile: with a source, each read goes to the address it gives.
    void setAddressSource(AddressSource source) { m_addressSource = std::move(source); }

    // Starts reading back `addresses` (serial text -> address text from 1)
    // of the fixtures behind `ipAddress`; finished() follows, never from
    // inside this call. Ignored while a run is going on.
    void start(const QString &ipAddress, const QHash<QString, QString> &addresses);
    bool isRunning() const { return m_running; }
    // Serial texts that did not answer with their address, after finished().
    QList<QString> failedSerials() const { return m_failed; }
    // Of those, the ones that answered with another address: serial text ->
    // the address the fixture holds.
    QHash<QString, QString> heldAddresses() const { return m_held; }

signals:
    void finished(bool allHeld);

private slots:
    void handleReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                         const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);
    void handleReadFailed(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                          const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);
    void handleTimeout();

private:
    void readNext();
    bool isAnswer(quint32 sequenceNumber, const QString &serialNumber, const QString &propertyName) const;
    void take(bool replied, const QString &value);
    void answer(bool replied, const QString &value);
    void conclude();
    static bool sameSerial(const QString &reply, const QString &asked);
    static bool sameAddress(const QString &held, const QString &wanted);

    VexaReadInterface *m_reader = nullptr;
    QTimer *m_timer = nullptr;
    QString m_ipAddress;
    AddressSource m_addressSource;
    QList<QPair<QString, QString>> m_queue;
    QPair<QString, QString> m_current;
    QList<QString> m_failed;
    QHash<QString, QString> m_held;
    quint32 m_sequence = 0;
    bool m_running = false;
    // A read may answer before it returns its number; such an answer is
    // kept here until the read has returned.
    bool m_inRead = false;
    bool m_early = false;
    bool m_earlyReplied = false;
    QString m_earlyValue;
};
