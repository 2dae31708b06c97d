#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

#include "access/VexaTimer.h"
#include "dictionary/DeviceEntryTypes.h"
#include "protocol/IntToStringMap.h"

class DeviceDictionary;
class DevicePropertyLists;
class ReadRequestBuilder;
class ReadRequestTable;
class NetworkManager;
class PropertyMapper;
class VexaMessageProcessor;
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
        // Continued from a late reply after the read had given up.
        bool late = false;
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
    bool sendPortOutLightData(const QString &ipAddress, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                              QByteArray data);
    bool sendPacketToDevice(QString ipAddress, QByteArray packet);

    // Property reads.
    quint32 read(const QString &ipAddress, QString serialNumber, QString propertyName);
    quint32 readFromAddress(const QString &ipAddress, QString serialNumber, quint16 address, QByteArray data);

    // Property lists; a list stored under `key` with setPropertyList filters
    // the result.
    QList<QString> getDevicePropertyList(QString serialNumber, int key);
    QList<QString> getDevicePropertyList(QString serialNumber, QString productCode, int key);
    QList<QString> getDeviceSecondaryPropertyList(QString serialNumber, QString modelId, int key);
    QList<QString> getDevicePropertyListByCategory(QString serialNumber, const QString &category, int key);
    QHash<QString, QString> getDevicePropertyOptions(QString serialNumber, QString propertyName);
    void setPropertyList(int key, QList<QString> names);

    void setPortOutPriotityFlag(bool flag);
    bool getPortOutPriotityFlag();

    // Whether the calling thread holds the request table's lock: no send and
    // no signal happens while it does.
    static bool holdsTableLock();

    // Reply path.
    void emitSignalReadReply(quint32 sequenceNumber, const QString &ipAddress, QString serialNumber, quint16 address,
                             QString value);
    void emitSignalReadFailed(quint32 sequenceNumber, const QString &ipAddress, QString serialNumber, quint16 address,
                              const QString &value);
    void emitSignalLateReadReply(const QString &ipAddress, const QString &serialNumber, quint16 address,
                                 const QString &value);
    void disconnectTimer(VexaTimer *timer);
    void handleEmulatedReadProperty(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString macAddress,
                                    QString vexaVersion, QString universe, QString versionString, QString idString);

    VexaReadInterface(const VexaReadInterface &) = delete;
    VexaReadInterface &operator=(const VexaReadInterface &) = delete;

signals:
    void signalDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString macAddress,
                             QString vexaVersion, QString universe, QString versionString, QString idString);
    // The same reply with the address the datagram came from, emitted right
    // after signalDiscoverReply.
    void signalDiscoverReplyFromSender(quint32 sequenceNumber, QString senderIp, QString ipAddress,
                                       QString serialNumber, QString macAddress, QString vexaVersion, QString universe,
                                       QString versionString, QString idString);
    // A discovery reply that answers one of this program's discoveries, from
    // the address it names, whether or not its reply window is still open.
    void signalDiscoveryAnswer(QString ipAddress, QString serialNumber, QString universe, QString idString);
    void signalDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress, QMap<quint8, quint8> portTypes);
    void signalDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress, QMap<quint8, QString> portTypes);
    void signalDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count,
                                   QString serialNumber = QString(), QString deviceName = QString(),
                                   quint32 locationIndex = 0);
    void signalDiscoverLightsComplete(quint32 sequenceNumber, QString ipAddress);
    // A fixture-discovery reply refused: no fixture discovery went to its
    // sender under its number. Its fixtures are not reported.
    void signalDiscoverLightsReplyRefused(quint32 sequenceNumber, QString senderIp);
    void signalRawReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                            QString propertyAddress = QString(), QString propertyValue = QString());
    void signalPingReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber);
    void signalReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                         QString propertyAddress = QString(), QString propertyValue = QString());
    void signalReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                          QString propertyAddress = QString(), QString propertyValue = QString());
    // The reply to a read that had given up (its retries ran out): what the
    // device holds, for no request any more, so without a sequence number.
    void signalLateReadReply(QString ipAddress, QString serialNumber, QString propertyName, QString propertyValue);
    void signalErrorNetwork(QString ip);

private slots:
    void handleDiscoverReply(VexaDiscoveryReply *msg, QString senderIp, quint16 senderPort);
    void handleDiscoverReplyV3(VexaDiscoveryReplyV3 *msg, QString senderIp, quint16 senderPort);
    void handleDiscoverPortsReply(VexaDiscoverPortsReply *msg, QString senderIp, quint16 senderPort);
    void handleBlinkScanSNReply(VexaBlinkScanSNReply *msg, QString senderIp, quint16 senderPort);
    void handleBlinkScanCAReply(VexaBlinkScanKTReply *msg, QString senderIp, quint16 senderPort);
    void handleBlinkScan2Reply(VexaBlinkScan2Reply *msg, QString senderIp, quint16 senderPort);
    void handleEEReadReply(VexaEEReadReply *msg, QString senderIp, quint16 senderPort);
    void handleVRdmGetReply(VexaRdmGetReply *msg, QString senderIp, quint16 senderPort);
    void handleVGetReply(VexaGetReply *msg, QString senderIp, quint16 senderPort);
    void handleReadTimeout(quint32 seqNum);
    void triggerDiscoverLights(quint32 seqNum, QString ipAddress, QString serialNumber, QString macAddress,
                               QString vexaVersion, QString universe, QString versionString, QString idString);
    void handlePendingReadPropertyTimeout(quint32 seqNum);
    // Sends the further-byte requests queued since the last call in one
    // hand-over, then starts their timers.
    void sendFurtherBytes();

private:
    VexaReadInterface();
    ~VexaReadInterface() override;

    // A fixture-discovery reply counts only from the address the request
    // under its number went to.
    bool acceptLightsReply(quint32 sequenceNumber, const QString &senderIp);

    // The discovery request of discoverDevices under a given number; the
    // caller records what the reply must find before calling it.
    bool sendDiscovery(const QString &ipAddress, bool limitedBroadcast, quint32 sequenceNumber);
    bool sendPriorityFrame(const QString &ipAddress);
    // A property read that asks the device; 0 when nothing was sent.
    quint32 readFromDevice(const QString &ipAddress, const QString &serialNumber, DeviceEntryTypes::DeviceType type,
                           const QString &token, QList<quint16> addresses);
    // A name or address read of a supply answered by its discovery reply; 0
    // when the discovery was not sent.
    quint32 readThroughDiscovery(const QString &ipAddress, const QString &serialNumber, const QString &token);
    // Sends a request whose record is stored (after the priority frame for a
    // fixture when the flag is set) and starts its timer; ends the timer when
    // the send is refused.
    bool sendStoredRequest(const QString &ipAddress, quint32 sequenceNumber, const QByteArray &request,
                           VexaTimer *timer, bool fixture);
    void handleDiscoveryReplyFields(quint32 sequenceNumber, const QString &senderIp, const QString &ipAddress,
                                    const QString &serialNumber, const QString &macAddress, const QString &vexaVersion,
                                    const QString &universe, const QString &versionString, const QString &idString);
    // The next byte of a multi-address read, or its result.
    void continueMultiByteRead(const VexaEEReadReply &msg, const QString &ipAddress, const QString &serialNumber,
                               MultiByteReadEntry entry);
    // A further-byte request whose record is stored, to be sent by
    // sendFurtherBytes.
    void queueFurtherByte(const QString &ipAddress, const QByteArray &request, quint32 sequenceNumber,
                          VexaTimer *timer);

    static VexaReadInterface *s_instance;

    VexaMessageProcessor *m_processor = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    PropertyMapper *m_propertyMapper = nullptr;
    NetworkManager *m_networkManager = nullptr;
    DevicePropertyLists *m_propertyListQueries = nullptr;
    // The outstanding requests. Rule: change them (each operation takes the
    // lock for its own step), then send and emit without the lock.
    ReadRequestTable *m_requests = nullptr;
    ReadRequestBuilder *m_requestBuilder = nullptr;
    struct FurtherByte
    {
        QString ipAddress;
        QByteArray request;
        quint32 sequenceNumber = 0;
        VexaTimer *timer = nullptr;
    };
    QMutex m_furtherBytesMutex;
    QList<FurtherByte> m_furtherBytes;
    bool m_furtherBytesPosted = false;
    std::atomic<bool> m_portOutPriorityFlag{false};
};
