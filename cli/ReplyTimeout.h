#pragma once

#include <QBasicTimer>
#include <QObject>

class QNetworkReply;

// Closes a network reply that is still running after the given interval, so
// that it finishes with an error. A child of the reply: it goes with it.
class ReplyTimeout : public QObject
{
    Q_OBJECT

public:
    ReplyTimeout(QNetworkReply *reply, int milliseconds);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
};
