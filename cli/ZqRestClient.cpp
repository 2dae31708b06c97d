/*
 * Collected lines move from m_entries through m_queue into m_cycle, the one batch of work being
 * posted. add() files a line under its id, publish() queues what that id has collected, and
 * process() merges queued entries and sends the first posts. From then on network replies drive
 * the work: handlePostReply() removes what was accepted and advance() chooses the next step, until
 * endCycle() reports the keys and lets process() look at the queue again. Within a cycle fixtures
 * wait for the supplies, controllers go alongside, and relations follow once no line is left.
 * m_token outlives the cycle, so the next one starts with it.
 */
#include "ZqRestClient.h"

#include "ZqAssetService.h"
#include "ZqDataParser.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>

namespace {

const QString SUPPLIES_PATH = QStringLiteral("/assets-api/site/0/assets/supplies");
const QString FIXTURES_PATH = QStringLiteral("/assets-api/site/0/assets/fixtures");
const QString CONTROLLERS_PATH = QStringLiteral("/assets-api/site/0/assets/controllers");
const QString RELATIONS_PATH = QStringLiteral("/assets-api/site/0/assets/devicerelations");

// Dynamic property under which post() notes on a reply which token the request carried;
// handlePostReply() reads it back after a 401.
const char *const TOKEN_GENERATION = "tokenGeneration";

// Joins the child lists parent by parent: a target with A: 1 and a source with A: 2 give A: 1, 2.
// Children present on both sides are kept twice.
void appendChildren(QMap<QString, QStringList> *target, const QMap<QString, QStringList> &source)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        (*target)[it.key()] += it.value();
}

} // namespace

ZqRestClient::ZqRestClient(QObject *parent, const QString &machineId)
    : QObject(parent)
    , m_machineId(machineId)
    , m_manager(new QNetworkAccessManager(this))
{
    // Requests still running are abandoned with the event loop; the manager
    // goes while the TLS backend is still there.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this]() {
            delete m_manager;
            // process() tests this pointer before it touches the manager, so an entry published
            // during shutdown posts nothing.
            m_manager = nullptr;
        });
    }
}

ZqRestClient::~ZqRestClient() = default;

// Lets QJsonDocument do the quoting and escaping. It takes only an array or an object at the top
// level, hence the array of one: a"b becomes ["a\"b"], and cutting the first and last byte leaves
// "a\"b" with its quotes.
QString ZqRestClient::jsonString(const QString &text)
{
    QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // "[" + the string + "]"
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The texts must already be JSON, objects or quoted strings, as they are joined without escaping.
// An empty list gives [].
QString ZqRestClient::collectStringsToJsonArray(const QList<QString> &texts)
{
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Name and parent are plain text and are quoted here, while the children go in as they are. A
// parent g of type 2 with the child "s" ends in "type":2,"parent":"g","children":["s"]}.
QString ZqRestClient::relationObject(const QString &name, int type, const QString &parent, const QStringList &children)
{
    return QStringLiteral("{\"name\":") + jsonString(name) + QStringLiteral(",\"type\":") + QString::number(type)
        + QStringLiteral(",\"parent\":") + jsonString(parent) + QStringLiteral(",\"children\":")
        + collectStringsToJsonArray(children) + QLatin1Char('}');
}

void ZqRestClient::info(const QString &text) const
{
    qInfo() << m_prefix + text;
}

void ZqRestClient::add(const QString &id, bool hasRelation, const QString &output)
{
    const zq_device_t device = ZqDataParser::stringToDevice(output);
    const QString child = jsonString(device.serial);
    // The lists are chosen before m_entries is touched, because operator[] below creates a missing
    // entry and a line of unknown type must not leave an empty one behind.
    QStringList PublishEntry::*lines = nullptr;
    RelationMap PublishEntry::*relations = nullptr;
    QString parent = m_machineId;
    if (device.type == QLatin1String("supply")) {
        lines = &PublishEntry::supplyLines;
        relations = &PublishEntry::supplyRelations;
    } else if (device.type == QLatin1String("fixture")) {
        lines = &PublishEntry::fixtureLines;
        relations = &PublishEntry::fixtureRelations;
        // A fixture hangs below whatever its address names, so fixtureRelations can hold many
        // parents; supplies and controllers share the single parent m_machineId.
        parent = device.address;
    } else if (device.type == QLatin1String("controller")) {
        lines = &PublishEntry::controllerLines;
        relations = &PublishEntry::controllerRelations;
    } else {
        // Only this line: what was collected before stays.
        info(QStringLiteral("Skipped a line without a device type"));
        return;
    }
    PublishEntry &entry = m_entries[id];
    entry.label = id;
    (entry.*lines).append(output);
    if (hasRelation)
        (entry.*relations)[parent].append(child);
}

void ZqRestClient::publish(const QString &id, const QString &key)
{
    // The key is kept even when nothing was collected under the id; it is then reported with the
    // next cycle that ends.
    m_keys.append(key);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    m_queue.append(*it);
    m_entries.erase(it);
    process();
}

// Lines that were added but not yet published do not count as busy.
bool ZqRestClient::isBusy() const
{
    return !m_labelsInFlight.isEmpty() || !m_queue.isEmpty();
}

// Starts a cycle unless one is running. The first queued entry is taken whatever its label; a
// later one joins only if its label is not in the cycle yet and is not the broadcast label. A
// queue of a, b, a, broadcast gives a cycle of a and b, then one of a, then one of broadcast.
void ZqRestClient::process()
{
    QString problem;
    {
        QMutexLocker locker(&m_lock);
        if (!m_labelsInFlight.isEmpty())
            return;
        // The index moves on only past an entry that stays, since takeAt() shifts the next one
        // into position i.
        for (int i = 0; i < m_queue.size();) {
            const PublishEntry &entry = m_queue.at(i);
            const bool take = m_labelsInFlight.isEmpty()
                || (!m_labelsInFlight.contains(entry.label) && entry.label != m_broadcastLabel);
            if (!take) {
                ++i;
                continue;
            }
            const PublishEntry taken = m_queue.takeAt(i);
            m_labelsInFlight.append(taken.label);
            m_cycle.controllerLines += taken.controllerLines;
            m_cycle.fixtureLines += taken.fixtureLines;
            m_cycle.supplyLines += taken.supplyLines;
            appendChildren(&m_cycle.supplyRelations, taken.supplyRelations);
            appendChildren(&m_cycle.fixtureRelations, taken.fixtureRelations);
            appendChildren(&m_cycle.controllerRelations, taken.controllerRelations);
        }
        if (m_labelsInFlight.isEmpty())
            return;
        if (!m_manager)
            return;
        // Cached credentials, connections and cookies of the previous cycle are dropped, so that
        // each cycle opens its own session. The manager takes ownership of the new jar.
        m_manager->clearAccessCache();
        m_manager->clearConnectionCache();
        m_manager->setCookieJar(new QNetworkCookieJar(m_manager));
        m_cycleFailed = false;
        m_tokenRequestsInCycle = 0;
        m_states.clear();
        problem = ZqAssetService::configurationProblem();
    }
    // Handled after the lock is released: advance() can reach endCycle(), which locks m_lock
    // itself, and a QMutex is not recursive.
    if (!problem.isEmpty()) {
        fail(problem);
        advance();
        return;
    }
    postSupplies();
    if (m_cycle.supplyLines.isEmpty())
        postFixtures();
    postControllers();
    advance();
}

// Creates an idle state on first use, so m_states holds just the kinds this cycle has touched.
ZqRestClient::KindState &ZqRestClient::stateOf(Kind kind)
{
    return m_states[kind];
}

// Null for relations, which are kept as maps and not as lines; callers that may pass that kind
// have to test for it.
QStringList *ZqRestClient::linesOf(Kind kind)
{
    switch (kind) {
    case Kind::Supplies:
        return &m_cycle.supplyLines;
    case Kind::Fixtures:
        return &m_cycle.fixtureLines;
    case Kind::Controllers:
        return &m_cycle.controllerLines;
    case Kind::Relations:
        break;
    }
    return nullptr;
}

QString ZqRestClient::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Supplies:
        return QStringLiteral("Supplies");
    case Kind::Fixtures:
        return QStringLiteral("Fixtures");
    case Kind::Controllers:
        return QStringLiteral("Controllers");
    case Kind::Relations:
        break;
    }
    return QStringLiteral("Relations");
}

// Counts the token request as well as the posts.
bool ZqRestClient::anyInFlight() const
{
    for (const KindState &state : m_states) {
        if (state.inFlight)
            return true;
    }
    return m_tokenInFlight;
}

bool ZqRestClient::relationsLeft() const
{
    return !m_cycle.supplyRelations.isEmpty() || !m_cycle.fixtureRelations.isEmpty()
        || !m_cycle.controllerRelations.isEmpty();
}

void ZqRestClient::postSupplies()
{
    postLines(Kind::Supplies);
}

void ZqRestClient::postFixtures()
{
    postLines(Kind::Fixtures);
}

void ZqRestClient::postControllers()
{
    postLines(Kind::Controllers);
}

// Posts the head of the list without removing it; handlePostReply() erases it once accepted, so a
// refused batch can go again unchanged. 120 lines go as 50, 50 and 20. Does nothing while a batch
// of the kind is under way, which lets advance() call it after every reply.
void ZqRestClient::postLines(Kind kind)
{
    const QStringList *lines = linesOf(kind);
    if (!lines || lines->isEmpty() || stateOf(kind).inFlight || m_cycleFailed)
        return;
    if (kind == Kind::Supplies)
        info(QStringLiteral("Post next 50 supplies from: %1 supplies").arg(lines->size()));
    const QString path = kind == Kind::Supplies ? SUPPLIES_PATH
        : kind == Kind::Fixtures                ? FIXTURES_PATH
                                                : CONTROLLERS_PATH;
    post(kind, path, collectStringsToJsonArray(lines->mid(0, BATCH_SIZE)));
}

void ZqRestClient::post(Kind kind, const QString &path, const QString &body)
{
    KindState &state = stateOf(kind);
    state.inFlight = true;
    state.awaitingToken = false;
    QNetworkReply *reply =
        m_manager->post(ZqAssetService::bearerRequest(ZqAssetService::url(path), m_token), body.toUtf8());
    reply->setProperty(TOKEN_GENERATION, m_tokenGeneration);
    // The slots find their reply through sender(), which does not tell the kind, so each kind is
    // connected to its own slot.
    switch (kind) {
    case Kind::Supplies:
        connect(reply, &QNetworkReply::finished, this, &ZqRestClient::onSuppliesPost);
        break;
    case Kind::Fixtures:
        connect(reply, &QNetworkReply::finished, this, &ZqRestClient::onFixturesPost);
        break;
    case Kind::Controllers:
        connect(reply, &QNetworkReply::finished, this, &ZqRestClient::onControllersPost);
        break;
    case Kind::Relations:
        connect(reply, &QNetworkReply::finished, this, &ZqRestClient::onRelationsPost);
        break;
    }
}

// Builds one request from the relations still open and notes the parents it contains, so that the
// reply removes exactly those. BATCH_SIZE limits parents; the number of children below a parent is
// not limited.
void ZqRestClient::postReltions()
{
    if (stateOf(Kind::Relations).inFlight || m_cycleFailed)
        return;
    m_cycle.postedSupplyRelations.clear();
    m_cycle.postedFixtureRelations.clear();
    m_cycle.postedControllerRelations.clear();
    if (!relationsLeft())
        return;

    QStringList objects;
    int supplyObjects = 0;
    for (auto it = m_cycle.supplyRelations.cbegin(); it != m_cycle.supplyRelations.cend() && supplyObjects < BATCH_SIZE;
         ++it, ++supplyObjects) {
        objects.append(relationObject(QStringLiteral("Created by gateway: gateway - supply relation"),
                                      GATEWAY_SUPPLY_RELATION, it.key(), it.value()));
        m_cycle.postedSupplyRelations.insert(it.key(), true);
    }
    int controllerObjects = 0;
    for (auto it = m_cycle.controllerRelations.cbegin();
         it != m_cycle.controllerRelations.cend() && controllerObjects < BATCH_SIZE; ++it, ++controllerObjects) {
        objects.append(relationObject(QStringLiteral("Created by gateway: gateway - controller relation"),
                                      GATEWAY_CONTROLLER_RELATION, it.key(), it.value()));
        m_cycle.postedControllerRelations.insert(it.key(), true);
    }
    // Supply to fixture relations wait until the gateway's supply relations have been accepted.
    // The request may already hold controller objects, which count against the limit: with one of
    // them, 49 fixture parents still fit.
    if (supplyObjects == 0) {
        int fixtureParents = 0;
        for (auto it = m_cycle.fixtureRelations.cbegin();
             it != m_cycle.fixtureRelations.cend() && fixtureParents < BATCH_SIZE && objects.size() < BATCH_SIZE;
             ++it, ++fixtureParents) {
            objects.append(relationObject(QStringLiteral("Created by gateway: supply - fixture relation"),
                                          SUPPLY_FIXTURE_RELATION, it.key(), it.value()));
            m_cycle.postedFixtureRelations.insert(it.key(), true);
        }
    }
    post(Kind::Relations, RELATIONS_PATH, collectStringsToJsonArray(objects));
}

void ZqRestClient::onSuppliesPost()
{
    handlePostReply(Kind::Supplies);
}

void ZqRestClient::onFixturesPost()
{
    handlePostReply(Kind::Fixtures);
}

void ZqRestClient::onControllersPost()
{
    handlePostReply(Kind::Controllers);
}

void ZqRestClient::onRelationsPost()
{
    handlePostReply(Kind::Relations);
}

// Common end of every post. It frees the kind's slot, then either sends the batch again (401),
// fails the cycle, or drops what was accepted and advances.
void ZqRestClient::handlePostReply(Kind kind)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    KindState &state = stateOf(kind);
    state.inFlight = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    info(kindName(kind) + QStringLiteral(" request finished, status code: ") + QString::number(status));

    // Another request has already failed the cycle. This reply is no longer evaluated, but
    // advance() must run, since it may be the last one the cycle waits for.
    if (m_cycleFailed) {
        advance();
        return;
    }
    // Has to come before the general error test, because Qt reports a 401 as a network error too
    // and the cycle would fail instead of fetching a token.
    if (status == 401) {
        // The batch stays at the head of its list and goes again with a token.
        state.awaitingToken = true;
        // Supplies and controllers may both go out with generation 0 and both be refused. If the
        // second 401 arrives after the token became generation 1, then 0 < 1 and the batch is sent
        // again at once, without spending another token request.
        if (reply->property(TOKEN_GENERATION).toInt() < m_tokenGeneration) {
            // A newer token arrived while this request was under way.
            if (kind == Kind::Relations)
                postReltions();
            else
                postLines(kind);
            return;
        }
        getBearerToken();
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        QString reason = kindName(kind) + QStringLiteral(" request failed, status code: ") + QString::number(status);
        // Status 0 means that no HTTP answer came, so the network error text is the only
        // explanation.
        if (status == 0)
            reason += QStringLiteral(", ") + reply->errorString();
        fail(reason);
        advance();
        return;
    }

    if (kind == Kind::Relations) {
        for (auto it = m_cycle.postedSupplyRelations.cbegin(); it != m_cycle.postedSupplyRelations.cend(); ++it)
            m_cycle.supplyRelations.remove(it.key());
        for (auto it = m_cycle.postedFixtureRelations.cbegin(); it != m_cycle.postedFixtureRelations.cend(); ++it)
            m_cycle.fixtureRelations.remove(it.key());
        for (auto it = m_cycle.postedControllerRelations.cbegin(); it != m_cycle.postedControllerRelations.cend(); ++it)
            m_cycle.controllerRelations.remove(it.key());
    } else {
        QStringList *lines = linesOf(kind);
        // The first lines are still the ones that were posted, as process() adds to m_cycle only
        // when no cycle is running. The minimum covers a last batch shorter than BATCH_SIZE.
        lines->erase(lines->begin(), lines->begin() + qMin<qsizetype>(BATCH_SIZE, lines->size()));
    }
    advance();
}

// One request serves all kinds that wait: a second 401 during it just leaves its awaitingToken
// mark for onBearerToken(). After three requests in a cycle, the next call fails the cycle, which
// ends an endless exchange of 401 and new token.
void ZqRestClient::getBearerToken()
{
    if (m_tokenInFlight)
        return;
    if (m_tokenRequestsInCycle >= MAX_TOKEN_REQUESTS) {
        fail(QStringLiteral("The asset service refuses every access bearer token"));
        advance();
        return;
    }
    ++m_tokenRequestsInCycle;
    m_tokenInFlight = true;
    QNetworkReply *reply = ZqAssetService::requestToken(m_manager);
    connect(reply, &QNetworkReply::finished, this, &ZqRestClient::onBearerToken);
}

void ZqRestClient::onBearerToken()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    m_tokenInFlight = false;
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fail(QStringLiteral("Failed to get access bearer token, status code: ") + QString::number(status));
        advance();
        return;
    }
    const QString token = ZqAssetService::tokenFromBody(reply->readAll());
    if (token.isEmpty()) {
        fail(QStringLiteral("Failed to get access bearer token: the reply holds none"));
        advance();
        return;
    }
    // Stored even if the cycle has failed meanwhile, so the next cycle can use it. The generation
    // must rise with it, or late 401 replies to the old token would ask for yet another.
    m_token = token;
    ++m_tokenGeneration;
    if (m_cycleFailed) {
        advance();
        return;
    }
    // Sends again what was refused; post() clears the awaitingToken mark.
    for (Kind kind : {Kind::Supplies, Kind::Fixtures, Kind::Controllers, Kind::Relations}) {
        if (!stateOf(kind).awaitingToken)
            continue;
        if (kind == Kind::Relations)
            postReltions();
        else
            postLines(kind);
    }
    advance();
}

// Decides the next step after each reply and may be called at any time, as the post methods skip
// kinds that are busy or empty. While a token is requested it posts nothing, since the present
// token was refused.
void ZqRestClient::advance()
{
    if (m_cycleFailed || m_tokenInFlight) {
        // A failed cycle ends only when its last request has returned. Otherwise a late reply
        // would be taken for one of the next cycle and erase lines that were not posted.
        if (m_cycleFailed && !anyInFlight())
            endCycle();
        return;
    }
    for (const KindState &state : qAsConst(m_states)) {
        if (state.awaitingToken)
            return; // a token request follows
    }
    if (m_labelsInFlight.isEmpty())
        return; // no cycle runs
    postSupplies();
    if (m_cycle.supplyLines.isEmpty())
        postFixtures();
    postControllers();
    // Lines under way are still in their lists, so relations start only after every line was
    // accepted.
    const bool linesLeft =
        !m_cycle.supplyLines.isEmpty() || !m_cycle.fixtureLines.isEmpty() || !m_cycle.controllerLines.isEmpty();
    if (linesLeft || anyInFlight())
        return;
    if (relationsLeft()) {
        postReltions();
        return;
    }
    endCycle();
}

// Only marks the cycle, as other requests may still be running. The caller has to call advance()
// afterwards, which ends the cycle once they are back.
void ZqRestClient::fail(const QString &reason)
{
    m_cycleFailed = true;
    qCritical().noquote() << "[ERROR]" << m_prefix + reason;
}

// After a failure the lines and relations not yet accepted are discarded with m_cycle; they are
// not queued again.
void ZqRestClient::endCycle()
{
    // Read before the reset below, as it decides which signal the keys get.
    const bool failed = m_cycleFailed;
    {
        QMutexLocker locker(&m_lock);
        m_labelsInFlight.clear();
        m_cycle = PublishEntry();
        m_states.clear();
        m_cycleFailed = false;
    }
    // Copied and cleared before the signals, so a slot that calls publish() adds its key to an
    // empty list and not to the one being walked. The lock is released by now, because such a call
    // and the one below both enter process(), which takes it.
    const QStringList keys = m_keys;
    m_keys.clear();
    for (const QString &key : keys) {
        if (failed)
            emit signalPublishFailed(key);
        else
            emit signalPublishEnd(key);
    }
    process();
}
