#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class NetworkManager;
class PharosDiscoverReply;
class PharosMessageProcessor;
class QNetworkReply;

// Finds Pharos controllers: by the multicast discover request (empty address)
// or by asking one controller for "http://<address>/api/system". Each
// controller found is one signalDiscoveredController with text members,
// among them "ip" (always the IPv4 address of the controller that answered)
// and "serial". Process-wide; lives in the thread of the first getInstance().
class PharosInterface : public QObject
{
    Q_OBJECT

public:
    // A null manager means NetworkManager::getInstance(). The manager given
    // last is the one later discover() calls send through.
    static PharosInterface *getInstance(NetworkManager *manager = nullptr);

    // Empty address: one multicast discover request on the selected
    // interface; true when it was sent. Otherwise the address must be a
    // dotted-quad unicast IPv4 address (anything else: false, nothing sent);
    // one HTTP GET to it, true when the request was started. The HTTP path
    // needs an event loop in the calling thread until the answer arrives.
    bool discover(const QString &address);

signals:
    void signalDiscoveredController(QJsonObject discoveredControllers);

public slots:
    void handleDiscoverReply(PharosDiscoverReply *pdr, QString senderIp, quint16 senderPort);
    void handleNetworkReply(QNetworkReply *reply);

private:
    PharosInterface();
    // Builds and reports the controller of one system description, on the
    // interface's thread.
    void reportSystemDescription(const QByteArray &body, const QString &askedAddress);

    static PharosInterface *s_instance;
    static NetworkManager *m_networkManager;
    PharosMessageProcessor *m_processor;
};
