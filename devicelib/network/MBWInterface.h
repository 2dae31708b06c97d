#pragma once

#include <QObject>
#include <QString>

#include <memory>

class MBWMessageProcessor;
class NetworkManager;

// Finds MBW controllers: broadcasts the discover request on one interface
// (port 6775) and reports every answer that reaches the interface's port
// 8081 as signalDiscoveredController. Process-wide.
class MBWInterface : public QObject
{
    Q_OBJECT

public:
    // A null manager means NetworkManager::getInstance().
    static MBWInterface *getInstance(NetworkManager *manager = nullptr);
    ~MBWInterface() override;

    // address: the own address of the interface to broadcast on (the answers
    // are asked for there). False when nothing was sent.
    bool discover(const QString &address);

signals:
    void signalDiscoveredController(QString adrr, int port);

public slots:
    void handleDiscoverReply(QString ip, quint16 senderPort, quint16 commPort);

private:
    MBWInterface();

    static MBWInterface *s_instance;
    static NetworkManager *m_networkManager;
    std::unique_ptr<MBWMessageProcessor> m_processor;
};
