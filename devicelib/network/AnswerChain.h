#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

// Datagrams a socket writes on its own thread in answer to one peer, one
// after the other: answer i goes out as soon as a datagram from the peer
// begins with trigger i, before that datagram is delivered to its receiver.
// A lock-step transfer so runs at the speed of the link, not of the thread
// hops between the receiver and the socket. The steps are fixed when the
// chain is made; its progress may be read from any thread. Only datagrams
// from the peer's address and port (its transfer id) are answered. A step
// with an empty answer writes nothing: it records that its trigger came.
// Each step also keeps the round trip of the datagram its trigger answers.
class AnswerChain
{
public:
    struct Step
    {
        QByteArray trigger;
        QByteArray answer;
    };

    // `peer` is the sender address text as received datagrams carry it;
    // answers go to that address and `port`.
    AnswerChain(const QString &peer, quint16 port, QList<Step> steps);

    const QHostAddress &peerAddress() const { return m_peerAddress; }
    quint16 port() const { return m_port; }

    // Socket thread: the answer owed for `datagram` from `sender` and
    // `senderPort`, or null.
    const QByteArray *answerTo(const QString &sender, quint16 senderPort, const QByteArray &datagram) const;
    // The same for an IPv4 sender given as a number, without its text.
    const QByteArray *answerTo(quint32 senderIPv4, quint16 senderPort, QByteArrayView datagram) const;
    // Of the datagrams a chain answers, the socket hands every
    // HAND_ON_EVERY-th on to its receiver, and the one the last step
    // answered; the others it keeps back, and the receiver catches up from
    // the chain's progress.
    static constexpr qsizetype HAND_ON_EVERY = 64;

    // Socket thread, before writing the answer last returned: false when
    // the chain was stopped meanwhile (nothing is to be written).
    bool beginAnswer();
    // Socket thread: the answer begun went out (or not); a chain whose
    // answer could not be written stops there. True when the datagram it
    // answered is to be handed on as well.
    bool recordAnswer(bool written);
    // Socket thread: the datagram that the first trigger answers went out.
    void recordStart();

    // True when the answer of `step` was written.
    bool answered(qsizetype step) const;
    // The steps answered so far, in order.
    qsizetype answeredCount() const;
    // True when `step` was answered and its datagram kept back.
    bool keptBack(qsizetype step) const;
    // True when writing the answer of `step` failed.
    bool failed(qsizetype step) const;
    // The datagram that `step` answers is handed on as well (a receiver that
    // sent that step's trigger again waits for it).
    void handOn(qsizetype step);
    // Milliseconds since the last answer was written, or since the chain
    // was made (or started) when none was.
    qint64 msSinceLastAnswer() const;
    // Milliseconds from the send of the datagram that the trigger of an
    // answered `step` answers to that trigger; -1 when that datagram went
    // more than once, as handOn() says (Karn's rule), or the step is not
    // answered yet.
    qint32 roundTripMs(qsizetype step) const;
    // No further answers; the socket drops the chain. An answer being
    // written is recorded before this returns, so the counts hold still.
    void stop();
    // No further answers, but the triggers that come are still counted
    // (acknowledgedCount()) until stop(). An answer being written is
    // recorded before this returns.
    void hold();
    bool held() const;
    // The steps whose trigger came, answered or not.
    qsizetype acknowledgedCount() const;
    bool finished() const;

private:
    const QByteArray *owed(QByteArrayView datagram) const;
    bool handsOn(qsizetype step) const;

    QString m_peer;
    QHostAddress m_peerAddress;
    // The peer as an IPv4 number when `m_peer` is that address's own text
    // (as a received datagram's sender would read), else 0.
    quint32 m_peerIPv4 = 0;
    quint16 m_port;
    QList<Step> m_steps;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastAnswerMs{0};
    // Per step; written before the step count moves past the step.
    std::unique_ptr<std::atomic<qint32>[]> m_roundTrips;
    std::atomic<qsizetype> m_handOn{-1};
    std::atomic<qsizetype> m_next{0};
    std::atomic<qsizetype> m_failed{-1};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_held{false};
    // The first step whose trigger came while held, or -1.
    std::atomic<qsizetype> m_heldFrom{-1};
    // Between beginAnswer and recordAnswer.
    std::atomic<bool> m_answering{false};
};
