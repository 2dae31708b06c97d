/*
 * Sends HTTP requests to a keypad one at a time over raw sockets and reports each result by
 * signal. getInstance() starts one worker thread with the single instance on it; get() and post()
 * both lead to exchange(), which builds the request bytes, waits out the spacing and lets
 * doProcessRequest() connect, write and read. These calls block the thread they run on.
 * requestDelete() raises m_ending from outside, which the waiting loops poll, and then deletes the
 * instance and its thread.
 */
#include "ZQNetworkAccessManager.h"

#include "KeypadHttpReply.h"
#include "WorkerThreadEnd.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <mutex>

#include <poll.h>

ZQNetworkAccessManager *ZQNetworkAccessManager::s_instance = nullptr;

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

} // namespace

ZQNetworkAccessManager *ZQNetworkAccessManager::getInstance()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Queued signal and slot calls copy their arguments, which needs these types known to the
        // meta-object system.
        qRegisterMetaType<QNetworkRequest>();
        qRegisterMetaType<QJsonDocument>();
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("KeypadHttp"));
        s_instance = new ZQNetworkAccessManager(thread);
        // Moved before the connections and the start, so that initialize() runs on the worker as
        // soon as its event loop is up.
        s_instance->moveToThread(thread);
        connect(thread, &QThread::started, s_instance, &ZQNetworkAccessManager::initialize);
        connect(s_instance, &ZQNetworkAccessManager::finished, thread, &QThread::quit);
        connect(s_instance, &ZQNetworkAccessManager::finished, s_instance, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start(QThread::InheritPriority);
        // Without a running thread, queued calls would never be handled, so the instance is marked
        // for callers to check.
        if (!thread->isRunning()) {
            s_instance->m_threadMissing = true;
            qWarning().noquote() << QStringLiteral(
                "The keypad web client is missing: its thread could not be started; no request reaches a keypad.");
        }
    });
    return s_instance;
}

void ZQNetworkAccessManager::requestDelete()
{
    ZQNetworkAccessManager *instance = s_instance;
    if (!instance)
        return;
    // Cleared before the deletion. The once flag stays used, so a later getInstance() returns null
    // and makes no new instance.
    s_instance = nullptr;
    // Has to be set before the blocking delete below, which waits behind the exchanges already
    // queued; with the flag up they finish at once with empty documents.
    instance->m_ending = true;
    WorkerThreadEnd::deleteWithThread(instance, instance->m_thread);
}

ZQNetworkAccessManager::ZQNetworkAccessManager(QThread *thread)
    : QObject(nullptr)
    , m_thread(thread)
{
}

ZQNetworkAccessManager::~ZQNetworkAccessManager()
{
    m_initialized = false;
    emit finished();
}

void ZQNetworkAccessManager::initialize()
{
    m_initialized = true;
}

QString ZQNetworkAccessManager::buildRequestHeader(REQUEST_TYPE type, const QString &path, const QString &host,
                                                   int contentLength)
{
    QString method;
    switch (type) {
    case GET_REQUEST:
        method = QStringLiteral("GET");
        break;
    case POST_REQUEST:
        method = QStringLiteral("POST");
        break;
    // A bare status line, with no line end and no further fields.
    case OK_RESPONSE:
        return QStringLiteral("HTTP/1.1 200 OK");
    default:
        qDebug() << "buildRequestHeader passed a bad value for requestType: " << int(type);
        return QString();
    }
    QString text = method + QLatin1Char(' ') + path + QLatin1Char(' ') + QStringLiteral("HTTP/1.1") + kLineEnd;
    text += QStringLiteral("Content-Type: application/json") + kLineEnd;
    if (type == POST_REQUEST)
        text += QStringLiteral("Content-Length: ") + QLatin1Char(' ') + QString::number(contentLength) + kLineEnd;
    text += QStringLiteral("Connection: Keep-Alive") + kLineEnd;
    text += QStringLiteral("Accept-Encoding: gzip, deflate") + kLineEnd;
    text += QStringLiteral("Accept-Language: en-US,*") + kLineEnd;
    text += QStringLiteral("User-Agent: Mozilla/5.0") + kLineEnd;
    text += QStringLiteral("Host:") + QLatin1Char(' ') + host + kLineEnd;
    // The empty line ends the header; a POST body follows it directly.
    text += kLineEnd;
    return text;
}

QJsonDocument ZQNetworkAccessManager::doProcessRequest(const QString &host, const QByteArray &request)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    // Parses a numeric address only. A host name gives a null address and so an empty document,
    // with no lookup and no connection made.
    const QHostAddress address(host);
    QJsonDocument document;
    if (address.isNull())
        return document;
    socket.connectToHost(address, KeypadPort, QIODevice::ReadWrite);
    const bool connected = waitForConnection(socket, QDeadlineTimer(ConnectWaitMs));
    // Spacing counts from here: this connection's SYN is out by now, however
    // late this thread ran.
    m_lastStart.start();
    if (!connected)
        return document;

    qint64 written = 0;
    // One write may take only part of the request, so the rest is offered again; an error or zero
    // progress ends the loop, and the reply is then not read.
    while (written < request.size()) {
        const qint64 n = socket.write(request.constData() + written, request.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written == request.size()) {
        // Read until the reply's length is in, the peer closes, or the wait ends.
        KeypadHttpReply reply;
        // The reply has a time limit of its own, counted from here and not from the start of the
        // connection.
        QDeadlineTimer deadline(ReplyWaitMs);
        bool complete = false;
        while (!complete && !deadline.hasExpired() && !m_ending) {
            if (socket.bytesAvailable() == 0
                && !socket.waitForReadyRead(int(qMin<qint64>(WaitSliceMs, deadline.remainingTime())))) {
                // A wait that ran out with the peer still connected is just the end of a slice:
                // the loop goes round to look at m_ending and the deadline again.
                if (socket.state() != QAbstractSocket::ConnectedState)
                    break;
                continue;
            }
            complete = reply.feed(socket.readAll());
        }
        // Takes in bytes that arrived between the last read and the end of the loop, such as those
        // sent just before the peer closed.
        if (!complete)
            reply.feed(socket.readAll());
        // A closed connection also ends a reply, provided its header is whole. A reply cut short
        // by the deadline or by m_ending while still connected is dropped.
        if (complete || (socket.state() != QAbstractSocket::ConnectedState && reply.headerComplete()))
            document = reply.document();
    }
    socket.flush();
    socket.close();
    return document;
}

// waitForConnected() gives up the attempt when it times out, so the wait
// watches the socket itself, a slice at a time, and lets Qt finish the
// connection once it is writable.
bool ZQNetworkAccessManager::waitForConnection(QTcpSocket &socket, const QDeadlineTimer &deadline) const
{
    while (socket.state() == QAbstractSocket::ConnectingState || socket.state() == QAbstractSocket::HostLookupState) {
        if (m_ending || deadline.hasExpired())
            return false;
        const qintptr descriptor = socket.socketDescriptor();
        // With no descriptor there is nothing to poll, so Qt waits for all the time left in one
        // piece.
        if (descriptor < 0)
            return socket.waitForConnected(int(deadline.remainingTime()));
        pollfd watched{int(descriptor), POLLOUT, 0};
        const int ready = ::poll(&watched, 1, int(qMin<qint64>(WaitSliceMs, deadline.remainingTime())));
        // poll() also returns when the attempt has failed, so Qt decides the outcome; it gets at
        // least 1 ms even if the deadline has just passed.
        if (ready > 0)
            return socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())));
        // An interrupted poll is simply repeated; other errors give up the connection.
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return socket.state() == QAbstractSocket::ConnectedState;
}

void ZQNetworkAccessManager::keepSpacing()
{
    // Nothing to keep a distance from before the first connection attempt.
    if (!m_lastStart.isValid())
        return;
    // With 40 ms gone since the last start, 61 ms of the 101 are left to sleep; after 101 ms or
    // more there is no wait.
    const qint64 left = MinSpacingMs - m_lastStart.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

void ZQNetworkAccessManager::exchange(const QNetworkRequest &request, const QByteArray *body, bool ignoreReply)
{
    // Held for the whole exchange, so requests from several threads go out one after another.
    // Being recursive, it lets a directly connected replyFinished() slot start another request.
    QMutexLocker lock(&m_mutex);
    const QUrl url = request.url();
    const QString host = url.host(QUrl::FullyDecoded);
    const QString path = url.path(QUrl::FullyDecoded);
    // A request refused at the end is still answered, with an empty document, so its sender is not
    // left waiting.
    if (m_ending) {
        emit replyFinished(QJsonDocument(), path, ignoreReply, host);
        return;
    }
    QByteArray bytes;
    // The pointer, not the size, picks the method: an empty body is still a POST, with length 0.
    if (body) {
        bytes = buildRequestHeader(POST_REQUEST, path, host, int(body->size())).toLatin1();
        bytes += *body;
    } else {
        bytes = buildRequestHeader(GET_REQUEST, path, host, 0).toLatin1();
    }
    keepSpacing();
    const QJsonDocument document = doProcessRequest(host, bytes);
    emit replyFinished(document, path, ignoreReply, host);
}

void ZQNetworkAccessManager::get(const QNetworkRequest &request, bool ignoreReply)
{
    exchange(request, nullptr, ignoreReply);
}

void ZQNetworkAccessManager::post(const QNetworkRequest &request, const QByteArray &data, bool ignoreReply)
{
    exchange(request, &data, ignoreReply);
}
