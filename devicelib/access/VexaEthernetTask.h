#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class PropertyMapper;
class VexaReadInterface;

// One device in one property category: the names still to read.
struct VexaEthernetTaskRecord
{
    QString serialNumber;
    QStringList properties;
    QString category;
};

// The property read in hand.
struct VexaEthernetTaskEntry
{
    quint32 sequenceNumber = 0;
    QString ipAddress;
    QString serialNumber;
    QString propertyName;
};

// Reads the chosen property categories of every device reached through one
// Ethernet device address (the device itself and the fixtures behind it),
// one property at a time, category by category. Lives in a worker thread of
// its own; every slot runs there.
class VexaEthernetTask : public QObject
{
    Q_OBJECT

public:
    VexaEthernetTask(const QString &ipAddress, QStringList serialNumbers, const QStringList &categories,
                     int propertyListID);
    ~VexaEthernetTask() override;

    int TotalProperties() const { return m_totalProperties; }

    // The name and address of a supply-type device as the scan's own
    // discovery reply gave them. A read of either would send a discovery
    // only to take the same two fields from its reply; the task answers it
    // from these instead. Call before start().
    void setDiscoveryReply(const QString &serialNumber, const QString &deviceName, const QString &ipAddress);
    // Whether anyone takes the lines of signalLog; without, none is made.
    void setLogging(bool logging) { m_logging = logging; }

signals:
    void signalEnd(QString ipAddress);
    void signalReadDeviceEnd(QString serialNumber);
    void signalLog(QString text);
    void signalMetrics(QString ipAddress, int remainingDevices, int remainingProperties);

public slots:
    void start();
    void pause(QStringList ipAddressList);
    void resume(QStringList ipAddressList);
    void cancel();

private slots:
    void handleReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                         QString propertyAddress, QString propertyValue);
    void handleReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                          QString propertyAddress, QString propertyValue);

private:
    void processNextDevice();
    void scanDevice();
    // Requests the name in hand; false when nothing was sent.
    bool queryProperty();
    // Answers the name in hand from the discovery reply, as the read
    // interface would (same signal, value and serial text); false when the
    // read would not be answered by a discovery.
    bool answerFromDiscovery();
    void extractAdditionalPropertiesFromSecondaryProfiles(const QString &ipAddress, const QString &serialNumber,
                                                          const QString &value);
    void extractAdditionalPropertiesFromSecondaryProfilesByModelID(const QString &ipAddress,
                                                                   const QString &serialNumber, const QString &value);
    void appendSecondaryRecords(const QString &serialNumber, QStringList names);
    // Drops the names the model gives a write address but neither a read
    // address nor a fixed value (a counter reset): they are only written, and
    // no device answers a read of them.
    static void dropOnlyWritten(const QString &serialNumber, QStringList &names);
    void emitMetrics();
    static bool sameSerial(const QString &a, const QString &b);
    void connectReadInterface();
    void disconnectReadInterface();

    // What the read interface's thread needs to pass on only the replies
    // that can concern this task, and the table of all tasks' filters (see
    // connectReadInterface).
    struct ReplyFilter;
    class ReplyRouter;

    QString m_ipAddress;
    PropertyMapper *m_propertyMapper = nullptr;
    QSet<QString> m_categorySet;
    QList<VexaEthernetTaskRecord> m_records;
    int m_totalProperties = 0;
    VexaEthernetTaskRecord m_current;
    VexaEthernetTaskEntry m_request;
    QStringList m_categories;
    int m_propertyListId = 0;
    VexaReadInterface *m_readInterface = nullptr;
    bool m_logging = true;
    bool m_paused = false;
    bool m_cancelled = false;
    bool m_ended = false;
    std::shared_ptr<ReplyFilter> m_filter;
    bool m_routed = false;
    QString m_discoveredSerial;
    // Token (DEVICE_NAME, IPV4_IP_ADDRESS) -> value of the discovery reply.
    QHash<QString, QString> m_discoveredValues;
};
