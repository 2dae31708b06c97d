#pragma once

#include "dictionary/FirmwareTypes.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QTimer;

// The one interface of every firmware-update method. A caller creates the
// method that fits the device, connects the three signals, starts one run
// with an update operation and learns everything else from the signals.
// Status lines read "Status: <word>, State: <step>, Details - <details>".
class VexaFirmwareUpdateInterface : public QObject
{
    Q_OBJECT

public:
    enum FirmwareUpdateState {
        FIRMWARE_UPDATE_STARTED = 0,
        FIRMWARE_UPDATE_FINISHED = 1,
    };
    Q_ENUM(FirmwareUpdateState)

    using AddressSerialPair = std::pair<QString, QString>;

    explicit VexaFirmwareUpdateInterface(QObject* parent = nullptr);
    ~VexaFirmwareUpdateInterface() override;

    virtual void updateFirmware(const QString& address, const QStringList& serialNumbers,
                                const QString& secondaryDevice, const QString& fileName) = 0;
    virtual void updateFirmware(const QString& address, bool discover, const QString& fileName) = 0;
    virtual void updateFirmwareMulti(const QList<AddressSerialPair>& targets, const QString& fileName) = 0;
    virtual void abort() = 0;

    // The method object for an update type; null (with the warning
    // "Unsupported type.") for NONE and for a method this library lacks.
    static std::unique_ptr<VexaFirmwareUpdateInterface> create(FirmwareUpdateType type);

    // A standard status line: "Status: " + status + ", State: " + step +
    // ", Details - " + details (for example "Failed", "Write Request", "IP:... Serial:...").
    static QString statusLine(const QString& status, const QString& step, const QString& details);

    // Registers FirmwareUpdateState for queued connections; done by every constructor.
    static void registerMetaTypes();

    // The last status text; "Not Started" after construction.
    QString status() const { return m_status; }

protected:
    // Stores the text as the last status and emits it.
    void reportStatus(const QString& text);
    // reportStatus of the standard line.
    void reportStatus(const QString& status, const QString& step, const QString& details);
    void setLastStatus(const QString& text) { m_status = text; }

    // Blocks the owning thread; the scaled form goes through TimeScale.
    static void pause(int ms);
    static void pauseScaled(int ms, int floorMs = 1);

    // Big-endian numbers in parameter data; 0 where the data is too short.
    static quint16 bigEndian16(const QByteArray& data, int offset = 0);
    static quint32 bigEndian32(const QByteArray& data, int offset = 0);
    static QByteArray bigEndianBytes(quint16 value);
    // "0x" and eight hex digits.
    static QString hex32(quint32 value);

    // Whether a reply's sender is the device asked: the texts match, or name
    // the same address.
    static bool sameAddress(const QString& a, const QString& b);
    // Whether a reply answers the request under way: its sequence number,
    // from the device asked (the UID compared without colons, in any case).
    static bool answersRequest(quint32 expected, quint32 received, const QString& sourceUid,
                               const QString& serialNumber);

    // What a light discovery reports: every light found, then its end, once.
    struct LightDiscoveryHandlers
    {
        std::function<void(quint8 port, const QString& serialNumber, const QString& deviceName)> light;
        std::function<void(bool timedOut)> end;
    };
    // Asks the read interface for the lights behind `address`. The replies to
    // that request from that address go to `light`, each restarting the
    // window of `windowMs`; the end of the discovery, or the window closing
    // first, goes to `end` once the replies are disconnected. Returns the
    // request's sequence number, or 0 (nothing follows) when it was not sent.
    quint32 discoverLightsBehind(const QString& address, quint16 vexaVersion, int windowMs,
                                 const LightDiscoveryHandlers& handlers);
    bool lightDiscoveryPending() const { return m_lightSequence != 0; }
    // The window of the discovery under way, from now on.
    void setLightDiscoveryWindow(int ms);
    // Ends the discovery under way without calling its end.
    void stopLightDiscovery();

    // Connections to the replies of a discovery, dropped together.
    void followDiscovery(const QMetaObject::Connection& connection) { m_discoveryConnections.append(connection); }
    void dropDiscoveryConnections();

    // A run opens with beginRun and ends with one finishRun, which emits the
    // completion once; a second finishRun of the same run emits nothing.
    void beginRun() { m_runOpen = true; }
    bool runOpen() const { return m_runOpen; }
    void finishRun(bool success);

    // The key of the discovered light that a target serial names, or empty:
    // the serials compare as numbers, so a target with or without leading
    // zeros finds its light.
    static QString discoveredSerialOf(const QMap<QString, quint8>& lights, const QString& target);

signals:
    void signalFirmwareUpdateStatus(QString currentStatus);
    void signalFirmwareUpdateComplete(bool success = true);
    void signalUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                   QStringList serialNumbers);

private:
    QString m_status = QStringLiteral("Not Started");
    void endLightDiscovery(bool timedOut);

    QList<QMetaObject::Connection> m_discoveryConnections;
    QTimer* m_lightWindow = nullptr;   // child of this object
    quint32 m_lightSequence = 0;
    QString m_lightAddress;
    LightDiscoveryHandlers m_lightHandlers;
    QList<QMetaObject::Connection> m_lightConnections;
    bool m_runOpen = false;
};

Q_DECLARE_METATYPE(VexaFirmwareUpdateInterface::AddressSerialPair)
