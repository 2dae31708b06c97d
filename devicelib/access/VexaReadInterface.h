#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <utility>

#include "protocol/IntToStringMap.h"

class DeviceDictionary;
class NetworkManager;
class PropertyMapper;
class VexaMessageProcessor;
class VexaTimer;
class VexaDiscoveryReply;
class VexaDiscoveryReplyV3;
class VexaDiscoverPortsReply;
class VexaBlinkScanSNReply;
class VexaBlinkScanKTReply;
class VexaBlinkScan2Reply;
class VexaEEReadReply;
class VexaRdmGetReply;
class VexaGetReply;

// The one object through which the library reads device properties, pings
// devices and discovers devices, controller ports and the lights behind
// them. Every operation returns the sequence number of the request it sent
// (0 when nothing was sent) and every result arrives as a signal carrying
// that number. The instance lives in the main thread, where replies and
// time-outs are handled; its operations may be called from any thread.
class VexaReadInterface : public QObject
{
    Q_OBJECT

public:
    struct PingEntry
    {
        QString ipAddress;
        QString serialNumber;
    };

    // A property spread over several fixture memory addresses, one byte each,
    // the lowest address holding the most significant byte.
    struct MultiByteReadEntry
    {
        QList<quint16> addresses;
        quint64 value = 0;
        // Index in `addresses` of the byte asked for by the current request.
        int position = 0;
    };

    static constexpr quint32 READ_INTERVAL_MS = 250;
    static constexpr quint8 READ_RETRIES = 3;
    static constexpr quint32 PENDING_PROPERTY_INTERVAL_MS = 1000;
    static constexpr int DISCOVERY_SYNC_COUNT = 5;
    static constexpr int DISCOVERY_SYNC_PAUSE_MS = 100;
    static constexpr quint16 PING_FIXTURE_ADDRESS = 6;
    static constexpr quint16 RDM_DEVICE_INFO_PID = 0x0060;

    static VexaReadInterface *getInstance();

    // Discovery and pings.
    quint32 discoverDevices(const QString &ipAddress, bool limitedBroadcast);
    quint32 discoverPorts(const QString &ipAddress);
    quint32 discoverLights(const QString &ipAddress);
    quint32 discoverLights(const QString &ipAddress, quint16 vexaVersion, quint32 sequenceNumber);
    quint32 ping(QString ipAddress, QString serialNumber);

    // Sending.
    bool sendPortOutSyncData(quint32 sequenceNumber);
    bool sendPortOutLightData(const QString &ipAddress, quint32 universe, quint8 port,
                              quint16 flags, quint16 startCode, QByteArray data);
    bool sendPacketToDevice(QString ipAddress, QByteArray packet);

    // Property reads.
    quint32 read(const QString &ipAddress, QString serialNumber, QString propertyName);
    quint32 readFromAddress(const QString &ipAddress, QString serialNumber, quint16 address,
                            QByteArray data);

    // Property lists; a list stored under `key` with setPropertyList filters
    // the result.
    QList<QString> getDevicePropertyList(QString serialNumber, int key);
    QList<QString> getDevicePropertyList(QString serialNumber, QString productCode, int key);
    QList<QString> getDeviceSecondaryPropertyList(QString serialNumber, QString modelId, int key);
    QList<QString> getDevicePropertyListByCategory(QString serialNumber, const QString &category,
                                                   int key);
    QHash<QString, QString> getDevicePropertyOptions(QString serialNumber, QString propertyName);
    void setPropertyList(int key, QList<QString> names);

    void setPortOutPriotityFlag(bool flag);
    bool getPortOutPriotityFlag();

    // Reply path.
    void emitSignalReadReply(quint32 sequenceNumber, const QString &ipAddress,
                             QString serialNumber, quint16 address, QString value);
    void emitSignalReadFailed(quint32 sequenceNumber, const QString &ipAddress,
                              QString serialNumber, quint16 address, const QString &value);
    void disconnectTimer(VexaTimer *timer);
    void handleEmulatedReadProperty(quint32 sequenceNumber, QString ipAddress,
                                    QString serialNumber, QString macAddress,
                                    QString vexaVersion, QString universe,
                                    QString versionString, QString idString);

    VexaReadInterface(const VexaReadInterface &) = delete;
    VexaReadInterface &operator=(const VexaReadInterface &) = delete;

signals:
    void signalDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                             QString macAddress, QString vexaVersion, QString universe,
                             QString versionString, QString idString);
    void signalDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress,
                                  QMap<quint8, quint8> portTypes);
    void signalDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress,
                                  QMap<quint8, QString> portTypes);
    void signalDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port,
                                   quint32 count, QString serialNumber = QString(),
                                   QString deviceName = QString(), quint32 locationIndex = 0);
    void signalDiscoverLightsComplete(quint32 sequenceNumber, QString ipAddress);
    void signalRawReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                            QString propertyAddress = QString(),
                            QString propertyValue = QString());
    void signalPingReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber);
    void signalReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                         QString propertyName, QString propertyAddress = QString(),
                         QString propertyValue = QString());
    void signalReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                          QString propertyName, QString propertyAddress = QString(),
                          QString propertyValue = QString());
    void signalErrorNetwork(QString ip);

private slots:
    void handleDiscoverReply(VexaDiscoveryReply *msg, QString senderIp, quint16 senderPort);
    void handleDiscoverReplyV3(VexaDiscoveryReplyV3 *msg, QString senderIp, quint16 senderPort);
    void handleDiscoverPortsReply(VexaDiscoverPortsReply *msg, QString senderIp,
                                  quint16 senderPort);
    void handleBlinkScanSNReply(VexaBlinkScanSNReply *msg, QString senderIp, quint16 senderPort);
    void handleBlinkScanCAReply(VexaBlinkScanKTReply *msg, QString senderIp, quint16 senderPort);
    void handleBlinkScan2Reply(VexaBlinkScan2Reply *msg, QString senderIp, quint16 senderPort);
    void handleEEReadReply(VexaEEReadReply *msg, QString senderIp, quint16 senderPort);
    void handleVRdmGetReply(VexaRdmGetReply *msg, QString senderIp, quint16 senderPort);
    void handleVGetReply(VexaGetReply *msg, QString senderIp, quint16 senderPort);
    void handleReadTimeout(quint32 seqNum);
    void triggerDiscoverLights(quint32 seqNum, QString ipAddress, QString serialNumber,
                               QString macAddress, QString vexaVersion, QString universe,
                               QString versionString, QString idString);
    void handlePendingReadPropertyTimeout(quint32 seqNum);

private:
    VexaReadInterface();
    ~VexaReadInterface() override;

    // The discovery request of discoverDevices under a given number; the
    // caller records what the reply must find before calling it.
    bool sendDiscovery(const QString &ipAddress, bool limitedBroadcast, quint32 sequenceNumber);
    bool sendPriorityFrame(const QString &ipAddress);
    // Creates a request timer owned by the table, living in this object's
    // thread, and starts it. Call with m_mutex held.
    VexaTimer *startRequestTimer(const QString &ipAddress, quint32 sequenceNumber,
                                 const QByteArray &message, const QString &serialNumber,
                                 quint16 token, quint32 intervalMs, quint8 retries,
                                 bool pendingProperty);
    VexaTimer *makeRequestTimer(const QString &ipAddress, quint32 sequenceNumber,
                                const QByteArray &message, const QString &serialNumber,
                                quint16 token, quint32 intervalMs, quint8 retries,
                                bool pendingProperty);
    // A request timer made without storing it; stored by the caller.
    VexaTimer *newRequestTimer(const QString &ipAddress, quint32 sequenceNumber,
                               const QByteArray &message, const QString &serialNumber,
                               quint16 token, quint32 intervalMs, quint8 retries,
                               bool pendingProperty = false);
    void armTimer(VexaTimer *timer);
    // Starts a timer stored in m_requestTimers after its request was sent.
    // Call without m_mutex held.
    void armRequestTimer(quint32 sequenceNumber, VexaTimer *timer);
    void armPendingTimers();
    // Disconnects the timer and deletes it later (from any thread, or from
    // inside the timer's own time-out).
    void releaseTimer(VexaTimer *timer);
    // Disconnects and deletes at once; only on this object's thread and not
    // from inside the timer's own time-out.
    void destroyTimer(VexaTimer *timer);
    // A reply to a unicast request must come from the address it went to.
    static bool isSameHost(const QString &requestAddress, const QString &senderAddress);
    void handleDiscoveryReplyFields(quint32 sequenceNumber, const QString &senderIp,
                                    const QString &ipAddress, const QString &serialNumber,
                                    const QString &macAddress, const QString &vexaVersion,
                                    const QString &universe, const QString &versionString,
                                    const QString &idString);
    QList<QString> filterByKey(QList<QString> names, int key);
    // The property names of the tokens, leaving out (and logging) tokens without meta data.
    QList<QString> namesWithMetaData(const QList<QString> &tokens);

    static VexaReadInterface *s_instance;

    VexaMessageProcessor *m_processor = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    PropertyMapper *m_propertyMapper = nullptr;
    NetworkManager *m_networkManager = nullptr;
    QHash<quint32, MultiByteReadEntry> m_multiByteReads;
    QHash<quint32, PingEntry> m_pendingPings;
    QRecursiveMutex m_mutex;
    QHash<quint32, VexaTimer *> m_requestTimers;
    std::atomic<bool> m_portOutPriorityFlag{false};
    QHash<quint32, VexaTimer *> m_pendingPropertyTimers;
    QHash<quint32, QString> m_pendingPropertyReads;
    QMap<int, QList<QString>> m_propertyLists;
    // Timers stored by other threads, to be started on this object's thread.
    QMutex m_armMutex;
    QList<std::pair<quint32, VexaTimer *>> m_timersToArm;
    bool m_armPosted = false;
};
