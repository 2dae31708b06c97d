#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>

class QDeadlineTimer;
class QTcpSocket;
class QThread;

// The keypad's HTTP transport, in a thread of its own: one fresh TCP
// connection to port 80 per request, a request text of its own making, and
// the reply's JSON body handed back by replyFinished().
class ZQNetworkAccessManager : public QObject
{
    Q_OBJECT

public:
    enum REQUEST_TYPE : int {
        GET_REQUEST = 0,
        POST_REQUEST = 1,
        OK_RESPONSE = 2
    };

    static constexpr quint16 KeypadPort = 80;
    static constexpr int ConnectWaitMs = 10000;
    static constexpr int ReplyWaitMs = 10000;
    // Least time from one exchange's connection to the next one's start.
    static constexpr int MinSpacingMs = 101;
    // The waits of an exchange look at the end request this often.
    static constexpr int WaitSliceMs = 50;

    static ZQNetworkAccessManager *getInstance();
    // Deletes the instance in its thread and ends that thread (nothing when
    // none exists); at the program's end, getInstance() is not called after it.
    // The running exchange stops within a wait slice and the queued ones are
    // not made, so this returns in bounded time whatever waits in the queue.
    static void requestDelete();

    explicit ZQNetworkAccessManager(QThread *thread);
    ~ZQNetworkAccessManager() override;

    bool isInitialized() const { return m_initialized; }
    // Its thread could not be started: no exchange is ever made.
    bool threadMissing() const { return m_threadMissing; }

    static QString buildRequestHeader(REQUEST_TYPE type, const QString &path, const QString &host, int contentLength);
    // One exchange with the keypad at host; an empty document on any failure.
    QJsonDocument doProcessRequest(const QString &host, const QByteArray &request);

public slots:
    void get(const QNetworkRequest &request, bool ignoreReply);
    void post(const QNetworkRequest &request, const QByteArray &data, bool ignoreReply);

signals:
    void finished();
    // `host`: the keypad the request went to.
    void replyFinished(const QJsonDocument &jsonDoc, const QString &path, bool ignoreReply, const QString &host);

private slots:
    void initialize();

private:
    void exchange(const QNetworkRequest &request, const QByteArray *body, bool ignoreReply);
    void keepSpacing();
    bool waitForConnection(QTcpSocket &socket, const QDeadlineTimer &deadline) const;

    static ZQNetworkAccessManager *s_instance;

    bool m_initialized = false;
    bool m_threadMissing = false; // set once, before getInstance() returns
    QThread *m_thread = nullptr;
    QRecursiveMutex m_mutex;
    std::atomic<bool> m_ending{false}; // set from the ending thread
    QElapsedTimer m_lastStart; // when the last connection was made (or failed)
};
