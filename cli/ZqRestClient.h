#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

// Publishes the records a command prints to the asset service: sorts the
// lines into supplies, fixtures and controllers, posts them in batches of
// 50 with a bearer token (requested when a post is answered with 401), then
// posts the relations between this gateway, its supplies, its controllers
// and the supplies' fixtures. One cycle runs at a time; the end of a cycle
// is reported for every key handed over until then.
class ZqRestClient : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 BATCH_SIZE = 50;
    static constexpr int GATEWAY_SUPPLY_RELATION = 2;
    static constexpr int SUPPLY_FIXTURE_RELATION = 1;
    static constexpr int GATEWAY_CONTROLLER_RELATION = 3;
    // Token requests of one cycle before a service that keeps answering
    // 401 counts as refusing the client.
    static constexpr int MAX_TOKEN_REQUESTS = 3;

    ZqRestClient(QObject *parent, const QString &machineId);
    ~ZqRestClient() override;

    void add(const QString &id, bool hasRelation, const QString &output);
    void publish(const QString &id, const QString &key);
    // True while a cycle runs or entries wait for one.
    bool isBusy() const;

    // One relation object as the service takes it; children are JSON strings.
    static QString relationObject(const QString &name, int type, const QString &parent, const QStringList &children);
    static QString collectStringsToJsonArray(const QList<QString> &texts);
    static QString jsonString(const QString &text);

signals:
    void signalPublishEnd(QString ts);
    // The cycle that held the key ended with a failed request.
    void signalPublishFailed(QString ts);

private slots:
    void onBearerToken();
    void onSuppliesPost();
    void onFixturesPost();
    void onControllersPost();
    void onRelationsPost();

private:
    using RelationMap = QMap<QString, QStringList>;

    struct PublishEntry
    {
        QString label;
        RelationMap supplyRelations;
        RelationMap fixtureRelations;
        RelationMap controllerRelations;
        QMap<QString, bool> postedSupplyRelations;
        QMap<QString, bool> postedFixtureRelations;
        QMap<QString, bool> postedControllerRelations;
        QStringList controllerLines;
        QStringList supplyLines;
        QStringList fixtureLines;
    };

    enum class Kind {
        Supplies,
        Fixtures,
        Controllers,
        Relations
    };

    struct KindState
    {
        bool inFlight = false;
        bool awaitingToken = false;
        int tokenGeneration = 0;
    };

    void process();
    void postSupplies();
    void postFixtures();
    void postControllers();
    void postReltions();
    void postLines(Kind kind);
    void post(Kind kind, const QString &path, const QString &body);
    void getBearerToken();
    void handlePostReply(Kind kind);
    void advance();
    void fail(const QString &reason);
    void endCycle();
    bool anyInFlight() const;
    bool relationsLeft() const;
    QStringList *linesOf(Kind kind);
    KindState &stateOf(Kind kind);
    static QString kindName(Kind kind);
    void info(const QString &text) const;

    const QString m_prefix = QStringLiteral("ZqRestClient:: ");
    const QString m_broadcastLabel = QStringLiteral("broadcast");

    QString m_machineId;
    QString m_token;
    int m_tokenGeneration = 0;
    bool m_tokenInFlight = false;
    int m_tokenRequestsInCycle = 0;
    bool m_cycleFailed = false;
    QNetworkAccessManager *m_manager = nullptr;
    QMutex m_lock;
    QStringList m_labelsInFlight;
    PublishEntry m_cycle;
    QList<PublishEntry> m_queue;
    QMap<QString, PublishEntry> m_entries;
    QStringList m_keys;
    QMap<Kind, KindState> m_states;
};
