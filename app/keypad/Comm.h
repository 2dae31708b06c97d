#pragma once

#include "KeypadMessage.h"
#include "KeystraJsonMessages.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QList>
#include <QMutex>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QUdpSocket;
class Scene;
class ZQNetworkAccessManager;

// The process-wide wall-keypad client. Every request becomes an entry of a
// first-in, first-out queue; a 100 ms timer hands one entry per tick to the
// HTTP transport. Replies are parsed into the keypad configuration and the
// scene model. The client also listens to the keypad's UDP notices.
class Comm : public QObject
{
    Q_OBJECT

public:
    static constexpr int TickMs = 100;
    static constexpr quint16 KeypadPort = 6041;
    static constexpr quint16 HeartBeatPort = 6045;
    static constexpr int ActiveSceneWaitMs = 400;
    static constexpr int ConfigWaitMs = 500;
    static constexpr int ResetHoldMs = 7000;

    static Comm *Instance();
    ~Comm() override;

    void setAddress(const QString &address);
    QString address() const;
    QString url() const;

    void getConfig();
    void getStatus();
    void getAmbient();
    void getSupport();
    void getScene(int index, bool ignoreReply);
    void getAllSceneData();
    void stopPlayback();
    void setNameOnDevice(const QString &name);
    void setButtonEnabledDisabled(int button, bool enabled);
    void sendSupport(bool buzzer, bool proximity, int startupButton);
    void sendAmbient(bool nightLight, int, int, int);
    void sendFactoryReset();
    void sendSave(const QString &path);
    void revert(int index, Scene *scene);
    void apply(Scene *scene);
    void sendConfig(const QList<QString> &config, const QString &newAddress);

    void sendData(const QString &path, const QString &data, bool ignoreReply, bool save,
                  KEYSTRA_JSON_MESSAGES::SendDataType type);
    void sendDelay(int msecs);
    void sendSaveActiveScene();
    void sendRestoreActiveScene();

    QNetworkRequest createRequest(const QUrl &url) const;
    // Into the configuration of the keypad at host (the one the program
    // works with follows it when it is that keypad); without a host into
    // the one the program works with.
    bool parseJSON(QJsonDocument &jsonDoc, QString &path, const QString &host = QString());

    // What waits in the queue, first entry first.
    QList<KeypadMessage> queuedMessages() const;
    bool listening() const;

public slots:
    void getScene(int index);
    void setActiveButton(int index);
    void setBrightness(int brightness);
    void handleEffectParamsChanged(Scene *scene);
    void handleEffectChanged(Scene *scene);

signals:
    void activeSceneIndexChanged(int index);
    void networkError();
    void heartBeat(bool reachable);
    void brightnessChangedExternal(int brightness);
    void sceneRestored(int scene);
    void sendPost(const QNetworkRequest &request, const QByteArray &msg, bool ignoreReply);
    void sendGet(const QNetworkRequest &request, bool ignoreReply);
    // A reply of the keypad at `address` gave these values (JSON keys, as
    // SystemConfiguration::holds names them) to that keypad's configuration.
    void keypadReplied(const QString &address, const QStringList &keys);

protected slots:
    void replyFinished(const QJsonDocument &jsonDoc, const QString &path, bool ignoreReply,
                       const QString &host = QString());
    void handleSceneUpdateTimer();

private slots:
    void sendQueueData();
    void processPendingKeyPadDatagrams();
    void processPendingHeartBeatDatagrams();

private:
    Comm();
    void startQueueTimer();
    bool fromKeypad(const class QHostAddress &sender) const;
    void readButtonNow(int button);

    ZQNetworkAccessManager *m_manager = nullptr;
    Scene *m_pendingScene = nullptr;
    QTimer m_sceneUpdateTimer;
    QString m_address;
    QUdpSocket *m_keyPadSocket = nullptr;
    QUdpSocket *m_heartBeatSocket = nullptr;
    QTimer m_queueTimer;
    QList<KeypadMessage> m_queue;
    mutable QMutex m_queueMutex;
    int m_savedSceneIndex = 0;
    QElapsedTimer m_lastSend; // last request handed to the transport
    bool m_readAtHead = false; // a query's scene read waits at the queue's head
    QSet<QString> m_readFailureShown; // keypads told of since they last answered a read
};
