#pragma once

#include "dictionary/DeviceEntryTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class DeviceDictionary;
class NetworkManager;
class PropertyMapper;
class VexaReadInterface;

// Writes device settings over the Vexa protocol: properties by display name,
// raw memory addresses or RDM parameters, names, IP addresses, universes and
// DMX start addresses. Writes are send-only (no acknowledgement, no retry); a
// write succeeds when every datagram it needed was accepted for sending. The
// calling thread is blocked for the devices' pacing between datagrams.
class VexaWriteInterface : public QObject
{
    Q_OBJECT

public:
    // Status texts of the batch operations.
    static const QString STATUS_INCOMPLETE;
    static const QString STATUS_COMPLETED;
    static const QString STATUS_INCOMPATIBLE_DEVICES;
    static const QString STATUS_ENTER_ADVANCED_FAILED; // followed by the address
    static const QString STATUS_EXIT_ADVANCED_FAILED; // followed by the address

    // Why a write of a batch was not sent.
    static const QString REASON_UNKNOWN_MODEL;
    static const QString REASON_NOT_WRITABLE;
    static const QString REASON_BAD_VALUE;
    static const QString REASON_SEND_FAILED;
    static const QString REASON_ADVANCED_MODE;
    static const QString REASON_MIXED_KINDS;

    // One property of one device that a batch did not send.
    struct NotSent
    {
        QString address;
        QString serial;
        QString property;
        QString value;
        QString reason;
    };

    // Device pacing, in milliseconds.
    static constexpr int MEMORY_WRITE_PAUSE_MS = 50;
    static constexpr int ADVANCED_MODE_PAUSE_MS = 50;
    static constexpr int ADVANCED_MODE_REPEATS = 5;
    static constexpr int RDM_FIXTURE_SET_PAUSE_MS = 1000;
    static constexpr int RDM_OTHER_SET_PAUSE_MS = 10;

    // The instance lives in the thread of the first call.
    static VexaWriteInterface *getInstance();

    // One property by display name with its value in user form.
    // Whether write() has a way to send the property to that device: its
    // model gives the property a write address (or it is a node's name or
    // address). The value is not looked at.
    bool canWrite(quint64 serial, const QString &propertyName) const;
    bool write(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
               const QString &value);
    // A raw value to one memory address, or to one RDM parameter id.
    bool writeToAddress(const QString &ipAddress, const QString &serialNumber, quint16 address, const QString &value);

    // Every property to every device; devices: supply address -> serials.
    // A write that cannot be sent does not stop the others; `notSent`, when
    // given, gets each of them with its reason. The status names the first.
    QString multiWrite(const QHash<QString, QList<QString>> &devices, const QHash<QString, QString> &properties,
                       QList<NotSent> *notSent = nullptr);
    // "DMX Address" of each fixture behind one supply; serial -> address.
    // `tried`, when given, gets the serials whose write went out or was
    // begun: a failed write may have reached its device in part, and the
    // fixtures after it were not written.
    QString setDMXAddress(const QString &ipAddress, const QHash<QString, QString> &addresses,
                          QList<QString> *tried = nullptr);

    // Each returns the request's sequence number, or 0 when nothing was sent.
    quint32 setName(const QString &ipAddress, const QString &name);
    // Discovers the device first and sends the change with the MAC address
    // that its reply reports; returns the discovery's sequence number.
    quint32 setIpAddress(const QString &ipAddress, const QString &newIpAddress);
    quint32 setIpAddress(const QString &ipAddress, const QString &newIpAddress, const QString &macAddress);
    quint32 setDMXUniverse(const QString &ipAddress, const QString &universe);

    // Advanced-mode and reset frames to a supply; a sequence number of 0
    // takes a fresh one. Both send nothing and succeed while a batch holds
    // the address in advanced mode.
    bool enterAdvancedMode(const QString &ipAddress, quint32 sequenceNumber);
    bool exitAdvancedMode(const QString &ipAddress, quint32 sequenceNumber);

private slots:
    void triggerSetIPAddress(quint32 seqNum, QString ipAddress, QString serialNumber, QString macAddress,
                             QString vexaVersion, QString universe, QString versionString, QString idString);

private:
    VexaWriteInterface();
    ~VexaWriteInterface() override = default;

    bool sendToDevice(const QString &ipAddress, const QByteArray &datagram);
    // write(), with the reason when nothing or not all was sent.
    bool writeProperty(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                       const QString &value, QString *reason);
    quint32 nextSequenceNumber() const;

    bool writeFixtureMemory(const QString &ipAddress, quint64 serial, quint32 sequence, const QList<quint16> &addresses,
                            quint64 deviceValue);
    bool writeRdmParameter(const QString &ipAddress, quint64 serial, DeviceEntryTypes::DeviceType type,
                           quint32 sequence, quint16 parameterId, const QByteArray &data);

    // Shared by the two batch operations: the common type of all serials, or
    // false when two differ.
    bool batchDeviceType(const QList<QString> &serials, DeviceEntryTypes::DeviceType *type) const;
    void holdAdvancedMode(const QString &ipAddress);
    void releaseAdvancedMode(const QString &ipAddress);
    bool isHeldInAdvancedMode(const QString &ipAddress) const;

    static VexaWriteInterface *s_instance;

    VexaReadInterface *m_readInterface = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    PropertyMapper *m_propertyMapper = nullptr;
    NetworkManager *m_networkManager = nullptr;
    QList<QString> m_advancedModeAddresses;
    QHash<QString, QString> m_pendingIpChanges;
    mutable QMutex m_mutex; // guards the two tables above
};
