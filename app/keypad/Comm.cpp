/*
 * Talks to a wall keypad over HTTP and UDP. Requests become queue entries through sendData(), and
 * sendQueueData() takes one entry per timer tick and passes it to the network manager or, for a
 * marker entry, acts on it here. Answers return through replyFinished() and parseJSON(), which
 * fill the keypad's configuration and announce the active scene. UDP notices from the chosen
 * keypad trigger fresh reads, which may go ahead of the queue. The queue and the address share one
 * mutex, and setAddress() has to come first, since sendData() drops requests while the address is
 * empty.
 */
#include "Comm.h"

#include "JSONHandler.h"
#include "KeypadDatagram.h"
#include "KeypadWait.h"
#include "NoticeBox.h"
#include "Scene.h"
#include "SceneModel.h"
#include "SystemConfiguration.h"
#include "ZQNetworkAccessManager.h"

#include "dictionary/TimeScale.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <cstdlib>

using namespace KEYSTRA_JSON_MESSAGES;

namespace {

// The program cannot run without a keypad port: says so, then ends with status 1.
[[noreturn]] void endWithoutPort(const QString &title, const QString &text)
{
    NoticeBox::show(NoticeBox::Critical, title, text);
    std::exit(1);
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Only types whose newer entry makes the older one pointless belong here. POST_DATA must stay out:
// its entries carry different settings for the same path, so dropping one would lose a setting.
bool replacesLikeLast(SendDataType type)
{
    return type == POST_RESERVED_1 || type == POST_SCENE || type == POST_RESERVED_4 || type == POST_BRIGHTNESS;
}

} // namespace

Comm *Comm::Instance()
{
    // Held through a pointer, so program exit does not run the destructor. The first call opens
    // the sockets and can therefore end the program, and the thread that makes it becomes the home
    // of the timers and sockets.
    static Comm *instance = new Comm;
    return instance;
}

Comm::Comm()
    : QObject(nullptr)
{
    m_manager = ZQNetworkAccessManager::getInstance();
    connect(m_manager, &ZQNetworkAccessManager::replyFinished, this, &Comm::replyFinished);
    connect(this, &Comm::sendGet, m_manager, &ZQNetworkAccessManager::get);
    connect(this, &Comm::sendPost, m_manager, &ZQNetworkAccessManager::post);
    m_sceneUpdateTimer.setInterval(TickMs);
    connect(&m_sceneUpdateTimer, &QTimer::timeout, this, &Comm::handleSceneUpdateTimer);

    m_keyPadSocket = new QUdpSocket(this);
    // Set before bind(), because a socket otherwise takes the application's proxy, and the local
    // UDP port has to be opened directly.
    m_keyPadSocket->setProxy(QNetworkProxy::NoProxy);
    if (!m_keyPadSocket->bind(QHostAddress::Any, KeypadPort))
        endWithoutPort(tr("Error"),
                       tr("Failed to bind to port 6041. Close any application that may be using this port "
                          "and restart this program."));
    connect(m_keyPadSocket, &QUdpSocket::readyRead, this, &Comm::processPendingKeyPadDatagrams);
    m_heartBeatSocket = new QUdpSocket(this);
    m_heartBeatSocket->setProxy(QNetworkProxy::NoProxy);
    if (!m_heartBeatSocket->bind(QHostAddress::Any, HeartBeatPort))
        endWithoutPort(tr("Error"),
                       tr("Failed to bind to port 6045. Close any application that may be using this port."));
    connect(m_heartBeatSocket, &QUdpSocket::readyRead, this, &Comm::processPendingHeartBeatDatagrams);

    // Precise, so that two ticks never come closer than the interval.
    m_queueTimer.setTimerType(Qt::PreciseTimer);
    m_queueTimer.setSingleShot(false);
    m_queueTimer.setInterval(TickMs);
    connect(&m_queueTimer, &QTimer::timeout, this, &Comm::sendQueueData);
}

Comm::~Comm()
{
    m_keyPadSocket->close();
    m_heartBeatSocket->close();
}

void Comm::setAddress(const QString &address)
{
    QMutexLocker lock(&m_queueMutex);
    m_address = address;
}

QString Comm::address() const
{
    // The mutex is not recursive, so code that already holds it must read m_address itself;
    // calling address() or url() there would deadlock.
    QMutexLocker lock(&m_queueMutex);
    return m_address;
}

QString Comm::url() const
{
    return QStringLiteral("http://") + address();
}

bool Comm::listening() const
{
    return m_keyPadSocket->state() == QAbstractSocket::BoundState
        && m_heartBeatSocket->state() == QAbstractSocket::BoundState;
}

// Queueing -----------------------------------------------------------------

void Comm::startQueueTimer()
{
    // A running timer is left alone. Restarting it for each new entry would push the next tick
    // back, and a steady stream of requests could hold up the queue.
    if (!m_queueTimer.isActive())
        m_queueTimer.start();
}

// Queues one request, and with save a second one that asks the keypad to store its settings.
// Replacement starts only once three entries wait: brightness 10, 20, 30 and 40 queued on an empty
// queue within one tick leave 10, 20 and 40, since 40 takes the place of 30. The save entry is a
// POST_DATA, so a post queued with save is not replaced by the next one.
void Comm::sendData(const QString &path, const QString &data, bool ignoreReply, bool save, SendDataType type)
{
    QMutexLocker lock(&m_queueMutex);
    if (m_address.isEmpty() || path.isEmpty())
        return;
    // A burst of brightness or effect changes for one path keeps only its last.
    if (replacesLikeLast(type) && m_queue.size() >= 3 && m_queue.last().type == type && m_queue.last().path == path)
        m_queue.removeLast();
    // The entry carries the address of this moment, so a later setAddress() does not redirect it.
    m_queue.append(KeypadMessage{ignoreReply, type, data, path, m_address});
    if (save)
        m_queue.append(
            KeypadMessage{false, POST_DATA, compact(QJsonObject{{"save_settings", true}}), path, m_address});
    startQueueTimer();
}

void Comm::sendDelay(int msecs)
{
    QMutexLocker lock(&m_queueMutex);
    if (msecs >= -98) {
        // Rounds up to whole ticks: 250 gives 249 / 100 + 1 = 3 entries. Integer division
        // truncates toward zero, so 0 and negative values down to -98 still give one entry, while
        // lower values are kept out by the test above.
        const int count = (msecs - 1) / 100 + 1;
        for (int i = 0; i < count; ++i)
            m_queue.append(KeypadMessage{false, DELAY, QString(), QStringLiteral("DELAY")});
    }
    startQueueTimer();
}

void Comm::sendSaveActiveScene()
{
    // Queues a marker instead of reading the scene now, so the index is taken after the entries
    // ahead have been handed over. The timer is not started here: on an idle queue the marker
    // waits until a later request or delay starts it.
    QMutexLocker lock(&m_queueMutex);
    m_queue.append(KeypadMessage{false, SAVE_ACTIVE_SCENE, QString(), QStringLiteral("SAVE")});
}

void Comm::sendRestoreActiveScene()
{
    // Takes its turn like the save marker, so the scene comes back only after the requests queued
    // between the two.
    QMutexLocker lock(&m_queueMutex);
    m_queue.append(KeypadMessage{false, RESTORE_ACTIVE_SCENE, QString(), QStringLiteral("RESTORE")});
}

QList<KeypadMessage> Comm::queuedMessages() const
{
    QMutexLocker lock(&m_queueMutex);
    return m_queue;
}

QNetworkRequest Comm::createRequest(const QUrl &url) const
{
    return QNetworkRequest(url);
}

void Comm::sendQueueData()
{
    QMutexLocker lock(&m_queueMutex);
    if (m_queue.isEmpty()) {
        // The timer stops one tick after the last entry, not together with it. A request queued in
        // between therefore still keeps the full distance to the one before.
        m_queueTimer.stop();
        return;
    }
    const KeypadMessage message = m_queue.takeFirst();
    // A prepended read is the first entry out, so once any entry has been taken none waits at the
    // head and readButtonNow() may prepend again.
    m_readAtHead = false;
    const int type = int(message.type);
    // To the keypad it was queued for, though another may be chosen since.
    const QString host = message.address.isEmpty() ? m_address : message.address;
    // The two range tests rely on the order of the SendDataType enumerators. A new request type
    // has to lie inside the matching range, or it ends in the invalid branch and is not sent.
    if (type >= POST_DATA && type <= POST_RESERVED_6) {
        m_lastSend.start();
        emit sendPost(createRequest(QUrl(QStringLiteral("http://") + host + message.path)), message.data.toUtf8(),
                      message.ignoreReply);
    } else if (type >= GET_SCENE && type <= GET_SUPPORT) {
        m_lastSend.start();
        emit sendGet(createRequest(QUrl(QStringLiteral("http://") + host + message.path)), message.ignoreReply);
    } else if (type == DELAY) {
        // the tick is spent
    } else if (type == SAVE_ACTIVE_SCENE) {
        m_savedSceneIndex = SceneModel::Instance()->activeSceneIndex();
    } else if (type == RESTORE_ACTIVE_SCENE) {
        emit sceneRestored(m_savedSceneIndex);
    } else {
        qDebug() << "Invalid msg type:" << type;
    }
}

// Requests -----------------------------------------------------------------

void Comm::getConfig()
{
    sendData(JSONHandler::IfconfigPath, QString(), false, false, GET_CONFIG);
}

void Comm::getStatus()
{
    sendData(JSONHandler::StatusPath, QString(), false, false, GET_STATUS);
}

void Comm::getAmbient()
{
    sendData(JSONHandler::AmbientPath, QString(), false, false, GET_AMBIENT);
}

void Comm::getSupport()
{
    sendData(JSONHandler::SupportPath, QString(), false, false, GET_SUPPORT);
}

void Comm::getScene(int index, bool ignoreReply)
{
    // Scenes count from 0 here and buttons from 1 in the path, so index 5 reads button 6. Other
    // indexes are dropped silently.
    if (index < 0 || index > 5)
        return;
    sendData(JSONHandler::buttonPath(index + 1), QString(), ignoreReply, false, GET_SCENE);
}

void Comm::getScene(int index)
{
    getScene(index, false);
}

void Comm::getAllSceneData()
{
    if (address().isEmpty())
        return;
    // One entry per tick: on an idle queue the last of the six reads leaves about 600 ms after
    // this call.
    for (int i = 0; i < 6; ++i)
        getScene(i, false);
}

void Comm::setActiveButton(int index)
{
    const SceneModel *model = SceneModel::Instance();
    // Choosing the scene that is already active and not toggled switches it off. With scene 2
    // active, index 2 sends button 0 and index 3 sends button 4; if scene 2 is toggled, index 2
    // sends button 3. A negative index sends 0 in every case, which is what stopPlayback() uses.
    const bool again = index != model->activeSceneIndex() || model->activeSceneToggled();
    const int button = (index >= 0 && again) ? index + 1 : 0;
    sendData(JSONHandler::StatusPath, compact(QJsonObject{{"active_button", button}}), true, false, POST_DATA);
}

void Comm::stopPlayback()
{
    setActiveButton(-1);
}

void Comm::setBrightness(int brightness)
{
    // Its own type rather than POST_DATA, so that a slider drag can replace waiting levels in
    // sendData().
    sendData(JSONHandler::StatusPath, compact(QJsonObject{{"light_intensity", brightness}}), true, false,
             POST_BRIGHTNESS);
}

void Comm::setNameOnDevice(const QString &name)
{
    sendData(JSONHandler::IfconfigPath, compact(QJsonObject{{"id_string", name}}), true, false, POST_DATA);
}

void Comm::setButtonEnabledDisabled(int button, bool enabled)
{
    // The button counts from 1 and goes into the path unchanged, unlike the index of getScene().
    // The save request travels in the same body, so no separate save entry is queued.
    sendData(JSONHandler::buttonPath(button),
             compact(QJsonObject{{"button_enabled", enabled}, {"save_settings", true}}), true, false, POST_DATA);
}

void Comm::sendSupport(bool buzzer, bool proximity, int startupButton)
{
    sendData(JSONHandler::SupportPath,
             compact(QJsonObject{{"buzzer_enabled", buzzer},
                                 {"prox_enabled", proximity},
                                 {"save_settings", true},
                                 {"startup_button", startupButton}}),
             true, false, POST_DATA);
}

void Comm::sendAmbient(bool nightLight, int, int, int)
{
    sendData(JSONHandler::AmbientPath,
             compact(QJsonObject{{"nightlight_enabled", nightLight}, {"save_settings", true}}), true, false, POST_DATA);
}

void Comm::sendFactoryReset()
{
    sendData(QStringLiteral("/api/v1/reset.js"), compact(QJsonObject{{"reset_all", true}}), true, false, POST_DATA);
    // Holds back whatever is queued next while the keypad resets. An unscaled 7000 ms becomes 70
    // delay entries.
    sendDelay(TimeScale::scaled(ResetHoldMs));
}

void Comm::sendSave(const QString &path)
{
    sendData(path, compact(QJsonObject{{"save_settings", true}}), false, false, POST_DATA);
}

void Comm::revert(int index, Scene *scene)
{
    // Queues a waiting scene edit first; left to its timer, it would go out after the request
    // below.
    handleSceneUpdateTimer();
    if (!scene)
        return;
    sendData(scene->url(), compact(QJsonObject{{"active_button", index + 1}}), true, false, POST_DATA);
}

void Comm::apply(Scene *scene)
{
    if (!scene)
        return;
    // The edit has to be queued ahead of the save, or the keypad would store its settings without
    // the last change.
    handleSceneUpdateTimer();
    sendSave(scene->url());
}

// Sends the configuration strings one by one, each with its own save entry. newAddress is not
// stored here; it only decides which replies are ignored and adds a longer wait at the end.
void Comm::sendConfig(const QList<QString> &config, const QString &newAddress)
{
    for (int i = 0; i < config.size(); ++i) {
        // Without a new address only the last string's reply is read: of three strings, 0 and 1
        // are ignored and 2 is parsed. With a new address the replies to all the strings are
        // ignored.
        const bool ignore = !newAddress.isEmpty() || i != config.size() - 1;
        sendData(JSONHandler::IfconfigPath, config.at(i), ignore, true, POST_DATA);
        KeypadWait::processEventsFor(ConfigWaitMs);
    }
    if (!newAddress.isEmpty()) {
        KeypadWait::processEventsFor(1000);
        KeypadWait::processEventsFor(1000);
    }
}

// Scene edits --------------------------------------------------------------

void Comm::handleEffectParamsChanged(Scene *scene)
{
    if (!scene)
        return;
    // Only one scene can be pending, so the edit of another scene is sent before its pointer is
    // overwritten. A pending scene implies a running timer, which the flush needs in order to do
    // anything.
    if (m_pendingScene && m_pendingScene != scene)
        handleSceneUpdateTimer();
    // Keeps the pointer and not the data, so the scene must stay alive until its edit has been
    // sent. Further edits do not restart the timer: a long drag gives about one post per interval,
    // not a single one at its end.
    m_pendingScene = scene;
    if (m_sceneUpdateTimer.isActive() && m_sceneUpdateTimer.remainingTime() == 0)
        handleSceneUpdateTimer();
    else if (!m_sceneUpdateTimer.isActive())
        m_sceneUpdateTimer.start();
}

void Comm::handleSceneUpdateTimer()
{
    if (!m_sceneUpdateTimer.isActive())
        return;
    // Turns the repeating timer into a single shot; the next edit starts it again.
    m_sceneUpdateTimer.stop();
    if (!m_pendingScene)
        return;
    Scene *scene = m_pendingScene;
    m_pendingScene = nullptr;
    // The data is read only now, so one post carries all the edits made since the timer started.
    sendData(scene->url(), scene->data(true), true, false, POST_SCENE_PARAMS);
}

void Comm::handleEffectChanged(Scene *scene)
{
    if (!scene)
        return;
    sendData(scene->url(), scene->data(true), true, false, POST_SCENE);
}

// Replies ------------------------------------------------------------------

void Comm::replyFinished(const QJsonDocument &jsonDoc, const QString &path, bool ignoreReply, const QString &host)
{
    // A null document stands for a keypad that did not answer.
    const bool answered = !jsonDoc.isNull();
    if (ignoreReply) {
        emit heartBeat(answered);
        return;
    }
    if (path == QLatin1String("ERROR")) {
        emit networkError();
        return;
    }
    const QString keypad = host.isEmpty() ? address() : host;
    if (!answered) {
        // Said once for each keypad until it answers again, whatever
        // another keypad answers meanwhile.
        if (!m_readFailureShown.contains(keypad)) {
            // Recorded before the notice is shown, so a further failure that comes in while it is
            // open does not raise a second one.
            m_readFailureShown.insert(keypad);
            NoticeBox::show(NoticeBox::Warning, tr("Keypad Error"),
                            tr("The keypad at %1 did not answer the request for %2. The values shown are not "
                               "the keypad's own until it answers.")
                                .arg(keypad, path));
        }
    } else {
        m_readFailureShown.remove(keypad);
    }
    // Copies, because parseJSON() takes both by non-const reference.
    QJsonDocument document = jsonDoc;
    QString replyPath = path;
    const bool working = host.isEmpty() || host == address();
    if (parseJSON(document, replyPath, host) && working) {
        SceneModel *model = SceneModel::Instance();
        const int active = model->activeSceneIndex();
        const SystemConfiguration *config = SystemConfiguration::Instance();
        // An active index outside 0 to 5 fails at once, without the wait. Otherwise the scene gets
        // up to ActiveSceneWaitMs to show as enabled; if it does not, the selection is cleared.
        const bool enabled = active >= 0 && active <= 5
            && KeypadWait::processEventsUntil(ActiveSceneWaitMs, [&] { return config->isSceneEnabled(active); });
        if (!enabled) {
            model->setActiveSceneIndex(-1);
            emit activeSceneIndexChanged(-1);
        }
    }
    emit heartBeat(answered);
}

bool Comm::parseJSON(QJsonDocument &jsonDoc, QString &path, const QString &host)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    // Takes the button number from the seventh character of the last path part: button3.js gives
    // 3, while status.js has a dot there and gives -1. It is read before parse(), which receives
    // the path by reference.
    const int digit = (last.size() >= 7 && last.at(6).isDigit()) ? last.at(6).digitValue() : -1;
    // Each keypad's reply fills that keypad's configuration only.
    SystemConfiguration *own = host.isEmpty() ? SystemConfiguration::Instance() : SystemConfiguration::ofKeypad(host);
    // The scenes and the active one are those of the keypad the client
    // works with.
    const bool working = host.isEmpty() || host == address();
    JSONHandler handler(false, own);
    handler.setScenes(working);
    const bool ok = handler.parse(jsonDoc, path);
    if (!host.isEmpty() && !handler.takenKeys().isEmpty())
        emit keypadReplied(host, handler.takenKeys());
    if (!working)
        return ok;
    if (!host.isEmpty())
        SystemConfiguration::Instance()->follow(*own);
    // Buttons count from 1, so 3 becomes index 2 and 0 becomes -1. When the reply names no usable
    // active button, the digit of a button path decides instead.
    const int active = handler.activeButton() - 1;
    if (active >= 0 && active <= 5)
        emit activeSceneIndexChanged(active);
    else if (digit >= 0)
        emit activeSceneIndexChanged(digit - 1);
    return ok;
}

// UDP notices --------------------------------------------------------------

bool Comm::fromKeypad(const QHostAddress &sender) const
{
    bool isV4 = false;
    // A socket bound to Any can report an IPv4 sender in its IPv6-mapped form, so the address is
    // reduced to plain IPv4 first. The comparison is by text: a keypad set by host name would
    // match no sender.
    const quint32 v4 = sender.toIPv4Address(&isV4);
    const QString text = isV4 ? QHostAddress(v4).toString() : sender.toString();
    const QString keypad = address();
    return !keypad.isEmpty() && text == keypad;
}

void Comm::readButtonNow(int button)
{
    const QString path = JSONHandler::buttonPath(button);
    // Ahead of the queue, but never closer than one tick to the last request
    // and at most one per tick: inside a tick it leaves at the next one, and
    // further reads within that tick take their turn in the queue.
    if (!m_lastSend.isValid() || m_lastSend.elapsed() >= TickMs) {
        m_lastSend.start();
        // Restarts the interval, so the next queued entry stays a full tick behind this direct
        // request.
        if (m_queueTimer.isActive())
            m_queueTimer.start();
        emit sendGet(createRequest(QUrl(url() + path)), false);
        return;
    }
    QMutexLocker lock(&m_queueMutex);
    if (m_readAtHead || m_address.isEmpty()) {
        // sendData() locks the same mutex, so it has to be released first.
        lock.unlock();
        sendData(path, QString(), false, false, GET_SCENE);
        return;
    }
    m_queue.prepend(KeypadMessage{false, GET_SCENE, QString(), path, m_address});
    m_readAtHead = true;
    startQueueTimer();
}

void Comm::processPendingKeyPadDatagrams()
{
    while (m_keyPadSocket->state() == QAbstractSocket::BoundState && m_keyPadSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_keyPadSocket->receiveDatagram();
        // The datagram has already been taken off the socket, so skipping a foreign sender cannot
        // stall the loop.
        if (!datagram.isValid() || !fromKeypad(datagram.senderAddress()))
            continue;
        const KeypadDatagram notice = KeypadDatagram::parse(datagram.data());
        const SceneModel *model = SceneModel::Instance();
        const int active = model->activeSceneIndex();
        switch (notice.kind()) {
        case KeypadDatagram::Kind::Query: {
            const int button = notice.value();
            if (button > 6) {
                qDebug() << "Error processing Vexa_Keypad_Query datagram for scene:" << notice.signedValue();
                break;
            }
            // The keypad reports what is already shown, so no read is needed. With no active scene
            // (-1) this also covers button 0.
            if (button == active + 1 && !model->activeSceneToggled())
                break;
            if (button >= 1)
                readButtonNow(button);
            else
                getStatus();
            break;
        }
        case KeypadDatagram::Kind::LevelNotice:
            emit brightnessChangedExternal(notice.value());
            SystemConfiguration::Instance()->setLockOutCheckBoxState(notice.lockOut(), true);
            break;
        case KeypadDatagram::Kind::TooShort:
        case KeypadDatagram::Kind::Ignored:
            break;
        }
    }
}

void Comm::processPendingHeartBeatDatagrams()
{
    while (m_heartBeatSocket->state() == QAbstractSocket::BoundState && m_heartBeatSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_heartBeatSocket->receiveDatagram();
        if (!datagram.isValid()) {
            qDebug() << " Bad Packet!" << Qt::endl;
            continue;
        }
        // The content does not matter: any valid datagram from the chosen keypad counts as a sign
        // of life.
        if (fromKeypad(datagram.senderAddress()))
            emit heartBeat(true);
    }
}
