#pragma once

#include "dictionary/FirmwareTypes.h"

#include <QByteArray>
#include <QElapsedTimer>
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
    enum FirmwareUpdateState : int {
        FIRMWARE_UPDATE_STARTED = 0,
        FIRMWARE_UPDATE_FINISHED = 1,
    };
    Q_ENUM(FirmwareUpdateState)

    using AddressSerialPair = std::pair<QString, QString>;

    explicit VexaFirmwareUpdateInterface(QObject *parent = nullptr);
    ~VexaFirmwareUpdateInterface() override;

    virtual void updateFirmware(const QString &address, const QStringList &serialNumbers,
                                const QString &secondaryDevice, const QString &fileName) = 0;
    virtual void updateFirmware(const QString &address, bool discover, const QString &fileName) = 0;
    virtual void updateFirmwareMulti(const QList<AddressSerialPair> &targets, const QString &fileName) = 0;
    virtual void abort() = 0;

    // The method object for an update type; null (with the warning
    // "Unsupported type.") for NONE and for a method this library lacks.
    static std::unique_ptr<VexaFirmwareUpdateInterface> create(FirmwareUpdateType type);

    // A standard status line: "Status: " + status + ", State: " + step +
    // ", Details - " + details (for example "Failed", "Write Request", "IP:... Serial:...").
    static QString statusLine(const QString &status, const QString &step, const QString &details);
    // The "Failed" line of a request that could not be sent: "Unable to send "
    // + command + " command to " + details (the device, as "IP:... Serial:...").
    static QString sendFailureLine(const QString &step, const QString &command, const QString &details);

    // Registers FirmwareUpdateState for queued connections; done by every constructor.
    static void registerMetaTypes();

    // The last status text; "Not Started" after construction.
    QString status() const { return m_status; }

protected:
    // Stores the text as the last status and emits it.
    void reportStatus(const QString &text);
    // reportStatus of the standard line.
    void reportStatus(const QString &status, const QString &step, const QString &details);
    void setLastStatus(const QString &text) { m_status = text; }

    // Blocks the owning thread; the scaled form goes through TimeScale.
    static void pause(int ms);
    static void pauseScaled(int ms, int floorMs = 1);
    // pauseScaled() that ends early, with false, once the program asks for
    // a stop (FirmwareImageFile::stopRequested(), checked every few tens of
    // milliseconds).
    static bool pauseScaledUnlessStopped(int ms);

    // A fresh sequence number for a request.
    static quint32 nextSequenceNumber();

    // Big-endian numbers in parameter data; 0 where the data is too short.
    static quint16 bigEndian16(const QByteArray &data, int offset = 0);
    static quint32 bigEndian32(const QByteArray &data, int offset = 0);
    static QByteArray bigEndianBytes(quint16 value);
    // "0x" and eight hex digits.
    static QString hex32(quint32 value);

    // Whether a reply's sender is the device asked: the texts match, or name
    // the same address.
    static bool sameAddress(const QString &a, const QString &b);
    // The image format that a file name's suffix names (ignoring case):
    // ".hex", ".uu" or ".bin"; NONE for any other.
    static FirmwareFileType imageFileType(const QString &fileName);
    // Sends a Vexa datagram to `address`; an empty one (a request the
    // factory refused) counts as not sent.
    static bool sendVexaPacket(const QString &address, const QByteArray &packet);

    // Whether a reply answers the request under way: its sequence number,
    // from the device asked (the UID compared without colons, in any case).
    static bool answersRequest(quint32 expected, quint32 received, const QString &sourceUid,
                               const QString &serialNumber);

    // Asks the read interface for the device at `address`. The first reply
    // to that request from that address goes to `found` with the device's
    // serial number; nothing follows it. Returns the request's sequence
    // number, or 0 (nothing follows) when it was not sent.
    quint32 discoverDevice(const QString &address, const std::function<void(const QString &serialNumber)> &found);
    // Drops the device discovery under way.
    void stopDeviceDiscovery();

    // What a light discovery reports: every light found, then its end, once.
    struct LightDiscoveryHandlers
    {
        std::function<void(quint8 port, const QString &serialNumber, const QString &deviceName)> light;
        std::function<void(bool timedOut)> end;
    };
    // Asks the read interface for the lights behind `address`. The replies to
    // that request from that address go to `light`, each restarting the
    // window of `windowMs`, though never beyond `limitMs` (when not 0) from
    // the request; the end of the discovery, or the window closing first,
    // goes to `end` once the replies are disconnected. Returns the request's
    // sequence number, or 0 (nothing follows) when it was not sent.
    quint32 discoverLightsBehind(const QString &address, quint16 vexaVersion, int windowMs,
                                 const LightDiscoveryHandlers &handlers, int limitMs = 0);
    bool lightDiscoveryPending() const { return m_lightSequence != 0; }
    // Ends the discovery under way without calling its end.
    void stopLightDiscovery();
    // Ends both discoveries without calling anything.
    void stopDiscoveries();

    // A run opens with beginRun and ends with one finishRun, which emits the
    // completion once; a second finishRun of the same run emits nothing.
    // markRunFailed notes that the open run cannot succeed any more.
    void beginRun()
    {
        m_runOpen = true;
        m_runFailed = false;
    }
    bool runOpen() const { return m_runOpen; }
    void markRunFailed() { m_runFailed = true; }
    bool runFailed() const { return m_runFailed; }
    void finishRun(bool success);

    // The key of the discovered light that a target serial names, or empty:
    // the serials compare as numbers, so a target with or without leading
    // zeros finds its light.
    static QString discoveredSerialOf(const QMap<QString, quint8> &lights, const QString &target);

signals:
    void signalFirmwareUpdateStatus(QString currentStatus);
    void signalFirmwareUpdateComplete(bool success = true);
    void signalUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state, QStringList serialNumbers);

private:
    void endLightDiscovery(bool timedOut);
    void restartLightWindow();

    QString m_status = QStringLiteral("Not Started");
    bool m_runOpen = false;
    bool m_runFailed = false;

    QMetaObject::Connection m_deviceConnection;
    quint32 m_deviceSequence = 0;
    QString m_deviceAddress;
    std::function<void(const QString &)> m_deviceFound;

    QTimer *m_lightWindow = nullptr; // child of this object
    QElapsedTimer m_lightClock;
    int m_lightWindowMs = 0;
    int m_lightLimitMs = 0;
    quint32 m_lightSequence = 0;
    QString m_lightAddress;
    LightDiscoveryHandlers m_lightHandlers;
    QList<QMetaObject::Connection> m_lightConnections;
};

Q_DECLARE_METATYPE(VexaFirmwareUpdateInterface::AddressSerialPair)
