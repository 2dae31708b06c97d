#pragma once

#include "network/DNSInstanceTable.h"
#include "network/TavixDriverRecord.h"
#include "network/TavixGatewayRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QTimer>

struct DNSServiceInstance;
class QFinalState;
class TCPSocket;
class QState;
class QStateMachine;

// One lookup of the Tavix building-control gateways of the selected network:
// an mDNS question, asked once more a second later (a responder that
// multicast its answer for another querier just before holds it back that
// long), the answers gathered until 2000 ms after the second, whenever they
// come (what the responders said last holds, see DNSInstanceTable), then at
// the window's end
// a TCP connection per gateway that has a serial number, then (when asked)
// the DALI drivers of every gateway with their serial numbers and status. A
// state machine with a 2000 ms silence time-out in every stage; one lookup per
// object. Lives in the creating thread, which must run an event loop;
// doConnect blocks it up to 2000 ms per gateway. At the end every gateway
// connection is closed.
class TavixInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr int STAGE_TIMEOUT_MS = 2000;
    // The question's second asking; the window then runs STAGE_TIMEOUT_MS more.
    static constexpr int REPEAT_QUESTION_MS = 1000;
    static constexpr quint8 DEVICE_CODE = 100;
    static constexpr quint8 LAST_CHANNEL = 198;
    // Gateways, and so TCP connections, one lookup takes at most; further
    // ones are left out and counted (gatewaysLeftOut).
    static constexpr int MAX_GATEWAYS = 64;

    explicit TavixInterface(QObject *parent = nullptr);
    ~TavixInterface() override;

    // Gateways, then with discoverDrivers true their drivers, serial numbers
    // and status.
    void startLookup(bool discoverDrivers);
    // Only the gateway at `address`, with its drivers.
    void discoverDrivers(const QString &address, const QString &label);
    // Only the gateway at `address`, reported without drivers.
    void readFromGXRN(const QString &address, const QString &label);
    // One driver channel of a known gateway, without mDNS.
    void readFromDriver(const QString &label, const QString &address, const QString &port, const QString &boxNumber,
                        const QString &channel);

    QList<TavixDriverRecord> drivers() const { return m_drivers; }
    // After the gateway stage: gateways beyond MAX_GATEWAYS, and instances
    // of the service the answer table had no room for
    // (DNSInstanceTable::instancesNotHeld). 0 when none was left out.
    int gatewaysLeftOut() const { return m_gatewaysLeftOut; }

signals:
    void signalDiscoveredDaliDevice(QString ip, QString port, QString name, QString serial,
                                    QMap<QString, QString> properties);
    void signalDriverDiscovered(QString ip, QString name, quint8 shortAddress, QString sn);
    void signalStartDriverDiscovery();
    void signalReadDriversSerialNumber();
    void signalReadFromDrivers();
    void signalReadDriverStatus(QString ip, QString serial, QMap<QString, QString> properties);
    void signalReadFailed(QString ip, QString serial, quint8 shortAddr);
    void signalTerminate();
    void finished();

private slots:
    void handleDNSMessageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void handleTimeout();
    void handleEnterDiscoverDeviceState();
    void handleEnterDiscoverDriversState();
    void handleEnterReadSerialNumberDriversState();
    void handleEnterReadDriversState();
    void handleTCPReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void handleFinishState();

private:
    // The replies of the three reading stages; the lock is held.
    // `from` is the gateway socket the reply came on.
    void handleDriversReply(const QByteArray &datagram, const TCPSocket *from);
    void handleDriverSerialReply(const QByteArray &datagram, const QString &returnAddress, const TCPSocket *from);
    void handleDriverStatusReply(const QByteArray &datagram, const QString &returnAddress, const TCPSocket *from);
    // The instances gathered in the window, each taken as a gateway unless it
    // is leaving, without a serial number or not the target, up to MAX_GATEWAYS.
    void takeGateways();
    void takeGateway(const DNSServiceInstance &instance);
    static QString gatewayAddress(const QStringList &targetAddresses, const QString &returnAddress);
    void start(QState *initial);
    void restartTimer();
    void askForGateways();
    bool sendSerialNumberRequest();
    bool sendStatusRequest();
    // Moves to the next driver of a reading stage; false after the last one.
    bool advanceDriver();
    static quint16 boxNumberOf(const TavixRecord &record);

    QStateMachine *m_stateMachine;
    QState *m_discoverDeviceState;
    QState *m_discoverDriversState;
    QState *m_readSerialNumberDriversState;
    QState *m_readDriversState;
    QFinalState *m_finishState;
    QTimer *m_timer;
    QTimer *m_repeatTimer; // single shot: the question's second asking
    // Keyed by the mDNS instance name (by the address for readFromDriver).
    QMap<QString, TavixGatewayRecord> m_gateways;
    QList<TavixDriverRecord> m_drivers;
    DNSInstanceTable m_answers;
    quint16 m_driverIndex = 0;
    int m_gatewaysLeftOut = 0;
    bool m_discoverDrivers = false;
    quint8 m_firstChannel = 1;
    quint8 m_lastChannel = 64;
    QRecursiveMutex m_mutex;
    QString m_targetAddress;
    QString m_label;
};
