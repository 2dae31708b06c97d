#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

#include "protocol/IntToStringMap.h"

class DeviceDictionary;
class QAbstractState;
class QFinalState;
class QState;
class QStateMachine;
class QThread;
class VexaReadInterface;
class VexaTimer;

// One device found or given for a scan.
struct ScanDeviceRecord
{
    QString serialNumber;
    // Only "Protocol Version" is kept: the version text of the discovery reply.
    QHash<QString, QString> properties;
};

// What a discovery reply of this scan said about the device at an address.
struct ScanDiscoveryReply
{
    QString serialNumber;
    QString deviceName;
};

// One bulk scan: finds the Ethernet devices of the selected network, the
// fixtures behind them, and reads chosen property categories of all of
// them, one worker thread (VexaEthernetTask) per Ethernet device address and
// at most 21 at a time. Lives in the thread that creates it, which must run
// an event loop; its operations are called in that thread.
class ScanEngineV2 : public QObject
{
    Q_OBJECT

public:
    enum class ScanTaskState {
        Running,
        Ended
    };

    static constexpr int MAX_RUNNING_TASKS = 21;
    // How long the end waits for each read thread still running.
    static constexpr unsigned long READ_THREAD_END_MS = 2000;
    static constexpr int DISCOVERY_TIMEOUT_MS = 6000;
    static constexpr int LIGHT_DISCOVERY_TIMEOUT_MS = 30000;
    static constexpr int SCAN_LIGHTS_EXTRA_WAIT_MS = 1000;
    static constexpr int LIGHT_DISCOVERY_PAUSE_MS = 10;

    static QStringList defaultCategories();

    explicit ScanEngineV2(bool limitedBroadcast = true);
    ~ScanEngineV2() override;

    static ScanEngineV2 *getInstance();

    void setScanId(const QString &scanId);

public slots:
    void scan(const QStringList &categories = defaultCategories(), int propertyListID = 0);
    void scanEthernetDevices(const QStringList &categories = defaultCategories(), int propertyListID = 0);
    void scanLights(QStringList ipAddressList, const QStringList &listOfcategory = defaultCategories(),
                    int propertyListID = 0);
    void readDevices(QList<std::pair<QString, QString>> devices, const QStringList &categories = defaultCategories(),
                     int propertyListID = 0);
    void abort();
    void pause(QStringList ipAddressList = QStringList());
    void resume(QStringList ipAddressList = QStringList());

signals:
    void signalLog(QString text);
    void signalMetrics(int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void signalPause(QStringList ipAddresses);
    void signalResume(QStringList ipAddresses);
    void signalCancelTasks();
    void signalScanComplete();
    void signalScanComplete(QString scanId);
    void signalScanFailed();
    void signalScanFailed(QString scanId);
    void signalDiscoverEthernetDevicesEnd();
    void signalDiscoverLightsEnd();
    void signalReadPropertiesEnd();
    void signalReadDeviceEnd(QString serialNumber);
    // The read thread of an address could not be started: its devices are
    // not read, and the address counts as ended.
    void signalReadThreadNotStarted(QString ipAddress);
    void signalReadPropertiesStarted();
    // A discovery request of this engine has been sent under that number.
    void signalDiscoveryRequestSent(quint32 sequenceNumber);
    // A light discovery request of this engine has been sent to that address.
    void signalLightDiscoveryRequestSent(quint32 sequenceNumber, QString ipAddress);

private slots:
    void handleTaskEnd(QString ipAddress);
    void handleTaskMetrics(QString ipAddress, int taskDevices, int taskProperties);
    void handleDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString macAddress,
                             QString vexaVersion, QString universe, QString versionString, QString idString);
    void handleDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress, IntToStringMap portTypes);
    void handleDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count,
                                   QString serialNumber, QString deviceName);
    void handleDiscoverLightsComplete(quint32 sequenceNumber, QString ipAddress);
    void handleDiscoverEthernetDevicesTimeout(quint32 sequenceNumber);
    void handleDiscoverLightsTimeout(quint32 sequenceNumber);
    void terminateScan();
    void completeScan();
    void startEthernetDevicesDiscovery();
    void startLightsDiscovery();
    void startReadProperties();
    void startScanSummary();

private:
    bool discoverDevices(const QString &target);
    void discoverPorts(QString ipAddress);
    void discoverLights(QString ipAddress);
    // Sends the next light discovery of the phase; the pause before the one
    // after runs on a timer, so replies are handled meanwhile.
    void discoverNextLights();
    // Ends the light phase once every request is out and none is open.
    void endLightsWhenDone();
    // Hands the address's supply and lights to a read task (or the queue):
    // an address whose light discovery has ended is read while the others'
    // light discoveries go on.
    void startAddressRead(const QString &ipAddress);
    void processVexaEthernetTasks(const QString &ipAddress, const QStringList &serialNumbers);
    void clearScanEngine();

    void beginScan(const QStringList &categories, int propertyListID);
    void startMachine(QAbstractState *initial);
    bool isActive(QAbstractState *state) const;
    // Emits a phase-end signal once the machine's current step is over.
    void emitQueued(void (ScanEngineV2::*signal)());
    VexaTimer *makeTimer(const QString &target, quint32 sequenceNumber, int intervalMs);
    static void dropTimer(VexaTimer *timer);
    // Removes the read interface's connection that turns every discovery
    // reply into a light discovery, when this scan made it.
    void releaseLightTrigger();
    bool isPaused(const QString &ipAddress) const;

    static ScanEngineV2 *s_instance;

    QString m_scanId;
    QHash<quint32, VexaTimer *> m_discoveryTimers;
    int m_discoveryTimeoutMs = DISCOVERY_TIMEOUT_MS;
    QHash<quint32, VexaTimer *> m_lightDiscoveryTimers;
    int m_lightDiscoveryTimeoutMs = LIGHT_DISCOVERY_TIMEOUT_MS;
    VexaReadInterface *m_readInterface = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    QHash<QString, ScanDeviceRecord> m_ethernetDevices;
    QHash<QString, QList<ScanDeviceRecord>> m_lights;
    int m_totalDevices = 0;
    int m_totalProperties = 0;
    QHash<QString, int> m_remainingDevices;
    QHash<QString, int> m_remainingProperties;
    int m_remainingDevicesSum = 0;
    int m_remainingPropertiesSum = 0;
    QStateMachine *m_stateMachine = nullptr;
    QState *m_ethernetDevicesDiscoveryState = nullptr;
    QState *m_lightsDiscoveryState = nullptr;
    QState *m_readPropertiesState = nullptr;
    QFinalState *m_scanSummaryState = nullptr;
    QStringList m_categories;
    int m_propertyListId = 0;
    int m_runningTasks = 0;
    QHash<QString, QThread *> m_taskThreads;
    // Every read thread started, for the end: a thread that finishes after
    // this engine's own thread stopped would never run its deferred delete.
    QList<QPointer<QThread>> m_readThreads;
    QHash<QString, ScanTaskState> m_taskStates;
    QHash<QString, QStringList> m_pendingTasks;
    bool m_limitedBroadcast = true;
    // Address -> the latest discovery reply of this scan from it; handed to
    // the address's task, which answers name and address reads from it.
    QHash<QString, ScanDiscoveryReply> m_discoveryReplies;
    bool m_lightTriggerMade = false;
    // Addresses still to be asked for their lights, and whether the phase is
    // still sending (its last pause included).
    QStringList m_lightQueue;
    bool m_lightsSending = false;
    bool m_scanActive = false;
    // Pauses also reach tasks that start later: every address but those
    // resumed since, or the addresses paused by name.
    bool m_pausedAll = false;
    QSet<QString> m_pausedAddresses;
    QSet<QString> m_resumedAddresses;
};
