#pragma once

#include "firmware/VexaFirmwareUpdateInterface.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class AbstractUUandHexParser;
class DeviceDictionary;
class NetworkManager;
class QFinalState;
class QState;
class QStateMachine;
class VexaMessageProcessor;
class VexaRdmGetReply;
class VexaRdmSetReply;
class VexaReadInterface;

// Bootload update of the newer device platform. The device at one address
// (an RVR device, an RDM supply or one of two named models) takes the whole
// image by RDM SET commands together with the serial numbers of the
// sub-devices it is to bootload, updates them itself while the host polls
// its progress, and at the end every sub-device is asked for the firmware it
// runs.
//
// The run ends with one signalFirmwareUpdateComplete, after the last
// "Passed"/"Failed" line of the summary: true only when nothing failed and
// every target reports the image's SFT and build number.
class RVRFirmwareUpdateInterface : public VexaFirmwareUpdateInterface
{
    Q_OBJECT

public:
    // Long waits, scaled by TimeScale.
    static constexpr int LIGHTS_DISCOVERY_WINDOW_MS = 30000;
    static constexpr int INPUT_SANITATION_TIMEOUT_MS = 5000;
    static constexpr int PROGRESS_POLL_PAUSE_MS = 2000; // before every progress request
    static constexpr int PROGRESS_NEXT_PAUSE_MS = 2000; // after a progress reply
    static constexpr int PROGRESS_DONE_PAUSE_MS = 1000; // last device done, before the mode query
    static constexpr int MODE_BUSY_PAUSE_MS = 3000; // device still in its update mode
    static constexpr int MAX_BEGIN_WAIT_MS = 30000; // cap of the update-begin wait

    // Reply time-outs and protocol limits.
    static constexpr int STEP_REPLY_TIMEOUT_MS = 5000;
    static constexpr int PROGRESS_REPLY_TIMEOUT_MS = 5000;
    static constexpr int MODE_REPLY_TIMEOUT_MS = 2000; // scaled, not below the floor
    static constexpr int MODE_REPLY_TIMEOUT_FLOOR_MS = 500;
    static constexpr int SUMMARY_REPLY_TIMEOUT_MS = 3000;
    static constexpr int SUMMARY_SEND_PAUSE_MS = 20;
    static constexpr quint8 MODE_MAX_RESENDS = 24; // re-sent while the count is at most this: 25 re-sends
    static constexpr int MAX_PROGRESS_POLLS = 900;
    static constexpr int MAX_BUSY_MODE_REPLIES = 100;
    static constexpr quint32 MAX_HOLD_TIME_MS = 1000;
    static constexpr quint16 BEGIN_WAIT_NONE = 0xFFFF;
    static constexpr int SN_PART_SIZE = 38;
    static constexpr int IMAGE_PACKET_DATA = 228;

    static constexpr quint16 PID_BOOTLOAD_SN_LIST = 0xF000;
    static constexpr quint16 PID_BOOTLOAD_IMAGE_INFO = 0xF003;
    static constexpr quint16 PID_BOOTLOAD_IMAGE_FILE = 0xF004;
    static constexpr quint16 PID_FIRMWARE_UPDATE_BEGIN = 0xF006;
    static constexpr quint16 PID_FIRMWARE_UPDATE_STATUS = 0xF007;
    static constexpr quint16 PID_BOOTLOAD_ENTRY = 0xF008;
    static constexpr quint16 PID_CURRENT_FIRMWARE = 0x80C0;
    static constexpr quint16 PID_DEVICE_MODE = 0x8204;

    RVRFirmwareUpdateInterface();
    ~RVRFirmwareUpdateInterface() override;

    void updateFirmware(const QString &address, const QStringList &serialNumbers, const QString &secondaryDevice,
                        const QString &fileName) override;
    void updateFirmware(const QString &address, bool discover, const QString &fileName) override;
    // Not a method of this device platform: does nothing.
    void updateFirmwareMulti(const QList<AddressSerialPair> &targets, const QString &fileName) override;
    void abort() override;

    bool sendPacketToDevice(const QString &address, const QByteArray &datagram, bool stopModeTimer);

    // The longest time, in real milliseconds at the current time scale, that
    // a run can go without a status line (before its own time-out reports).
    static int longestSilentWaitMs();

    // The hold time of an image-file acknowledgement that is slept, in ms.
    static quint32 cappedHoldTimeMs(quint32 holdTime);
    // The wait of an update-begin acknowledgement (units of 100 ms), in ms before scaling.
    static int beginWaitMs(quint16 waitValue);
    // "SFT-000123-01 V05".
    static QString firmwareText(quint16 sftNumber, quint8 version, quint8 build);
    // Serials newly accepted by an SN-list acknowledgement of `count` for part `partIndex`.
    static int newlyAccepted(quint8 count, quint8 partIndex, int waiting);

signals:
    void terminateFirmwareUpdate();
    void signalInputSanitationComplete();
    void signalBootloadEntryComplete();
    void signalBootloadSNListPartComplete();
    void signalBootloadSNListComplete();
    void signalBootloadImageInfoComplete();
    void signalBootloadImageFilePartComplete();
    void signalBootloadImageFileComplete();
    void signalDeviceFirmwareUpdateComplete();

public slots:
    void handleBootloadResponse(VexaRdmSetReply *reply, const QString &senderIp, quint16 senderPort);
    void handleDeviceFirmwareUpdateStatusReply(VexaRdmGetReply *reply, const QString &senderIp, quint16 senderPort);
    void handleFirmwareUpdateSummaryReply(VexaRdmGetReply *reply, const QString &senderIp, quint16 senderPort);
    void startInputSanitation();
    void startBootloadEntry();
    void startBootloadTargetSNList();
    void startBootloadImageInfo();
    void startBootloadImageFile();
    void startDeviceFirmwareUpdate();
    void startDeviceFirmwareUpdateStatus();
    void startDeviceModeStatus();
    void startFirmwareUpdateSummary();
    void inputSanitationTimeout();
    void deviceModeResponseTimeout();

private:
    // Reports the text and ends the update as failed.
    void fail(const QString &status);
    // The one completion of a run, through finishRun.
    void endRun();
    // The acknowledged step of the bootload sequence moves on.
    void handleBootloadAck(quint16 pid, const QByteArray &data);
    // The device at the address answered the input check's discovery.
    void deviceDiscovered(const QString &serialNumber);
    // A light of the discovery behind the address, and the discovery's end.
    void lightDiscovered(const QString &serialNumber);
    void lightDiscoveryEnded(bool timedOut);
    // Takes a new sequence number, sends the packet built from it, arms the step's reply timer.
    bool sendStep(const QByteArray &packet);
    void handleStepReplyTimeout();
    void handleProgressReplyTimeout();
    void handleSummaryTimeout();
    void sendSummaryQueries(const QStringList &serials);
    void resetUpdateData();
    QString activeStepName() const;
    QString deviceDetails() const;

    QString m_ipAddress;
    QString m_deviceSerial;
    QStringList m_targetSerials;
    QStringList m_acceptedSerials;
    QString m_firmwareFile;
    quint16 m_flashBlockSize = 0;
    quint16 m_blockBytesLeft = 0;
    quint64 m_bytesSent = 0;
    quint32 m_holdTime = 0;
    QTimer m_modeTimer;
    quint8 m_modeRetries = 0;
    quint32 m_expectedSequence = 0;
    quint8 m_snPartIndex = 0;
    quint16 m_imagePacketIndex = 0;
    std::unique_ptr<AbstractUUandHexParser> m_imageReader;
    VexaReadInterface *m_readInterface = nullptr;
    std::unique_ptr<VexaMessageProcessor> m_processor;
    DeviceDictionary *m_dictionary = nullptr;
    NetworkManager *m_networkManager = nullptr;
    QStateMachine *m_stateMachine = nullptr;

    QState *m_inputSanitationState = nullptr;
    QState *m_bootloadEntryState = nullptr;
    QState *m_targetListState = nullptr;
    QState *m_imageInfoState = nullptr;
    QState *m_imageFileState = nullptr;
    QState *m_firmwareUpdateState = nullptr;
    QState *m_firmwareUpdateStatusState = nullptr;
    QFinalState *m_summaryState = nullptr;

    // Time-outs of this implementation: the discovery of the device, the
    // replies to the five bootload steps, the progress poll and the summary.
    QTimer m_sanitationTimer;
    QTimer m_stepTimer;
    QTimer m_progressTimer;
    QTimer m_summaryTimer;
    QByteArray m_image;
    int m_progressPolls = 0;
    int m_busyModeReplies = 0;

    // The serials the run was started with, the ones whose summary reply
    // showed the image, and the summary queries still unanswered.
    QStringList m_runTargets;
    QSet<quint64> m_passedSerials;
    QHash<quint32, QString> m_summaryPending;
};
