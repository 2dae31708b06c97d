#pragma once

#include "firmware/Pathway2ConfigurationCheck.h"
#include "firmware/VexaFirmwareUpdateInterface.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class AbstractFileParser;
class DeviceDictionary;
class NetworkManager;
class QStateMachine;
class VexaMessageProcessor;
class VexaRdmGetReply;
class VexaRdmMessage;
class VexaRdmSetReply;
class VexaReadInterface;

// Firmware update of the RDM fixtures behind one power/data supply. Every
// request is an RDM GET or SET inside a Vexa RDM message, sent to the
// supply's address and addressed to the fixture's UID (its serial number).
//
// A run: check the supply and the image, discover the lights behind the
// supply, read every light's DEVICE_INFO, check ports and models, then per
// target: version label, page size, unlock, erase, page count, the pages
// (polling QUEUED_MESSAGE while the fixture answers ACK_TIMER), checksum,
// reset and the new version label. Progress is reported as status texts;
// signalFirmwareUpdateComplete(true) only when every target was updated.
//
// The object must live in a thread with an event loop. Its pauses (50 ms to
// 35 s, the long ones scaled by TimeScale) block that thread.
class Pathway2FirmwareUpdateInterface : public VexaFirmwareUpdateInterface
{
    Q_OBJECT

public:
    using DeviceInfo = Pathway2DeviceInfo;

    static constexpr quint16 PID_QUEUED_MESSAGE = 0x0020;
    static constexpr quint16 PID_DEVICE_INFO = 0x0060;
    static constexpr quint16 PID_SOFTWARE_VERSION_LABEL = 0x00C0;
    static constexpr quint16 PID_DEVICE_UNLOCK = 0xA000;
    static constexpr quint16 PID_UPLOAD_PARAMETER = 0xA00C;
    static constexpr quint16 PID_FIRMWARE_PAGE = 0xA00D;

    // Commands of the upload parameter (0xA00C).
    static constexpr quint8 UPLOAD_RESET = 0;
    static constexpr quint8 UPLOAD_READ_CHECKSUM = 1;
    static constexpr quint8 UPLOAD_READ_PAGE_SIZE = 2;
    static constexpr quint8 UPLOAD_ERASE = 3;
    static constexpr quint8 UPLOAD_NUMBER_OF_PAGES = 4;

    static constexpr quint8 STATUS_TYPE_ERROR = 0x04;

    static constexpr int INPUT_SANITIZATION_TIMEOUT_MS = 2000;
    static constexpr int LIGHT_DISCOVERY_WINDOW_MS = 30000; // scaled
    static constexpr int REQUEST_TIMEOUT_MS = 1000;
    static constexpr int ACK_TIMER_REQUEST_TIMEOUT_MS = 50;
    static constexpr int STEP_PAUSE_MS = 50;
    static constexpr int UNLOCK_PAUSE_MS = 250;
    static constexpr int ERASE_PAUSE_MS = 2000; // scaled
    static constexpr int RESET_WAIT_MS = 35000; // scaled
    static constexpr int ACK_TIMER_UNIT_MS = 100;
    // A fixture's ACK_TIMER estimate is waited at most this long at a time.
    static constexpr int MAX_ACK_TIMER_WAIT_MS = 10000;
    // A request goes out at most this many times.
    static constexpr quint16 MAX_TRIES = 5;
    static constexpr quint8 DEFAULT_PAGE_SIZE = 64;

    Pathway2FirmwareUpdateInterface();
    ~Pathway2FirmwareUpdateInterface() override;

    // `secondaryDevice` is not used. A run already in progress refuses a new one.
    void updateFirmware(const QString &address, const QStringList &serialNumbers, const QString &secondaryDevice,
                        const QString &fileName) override;
    // Every light found behind the supply becomes a target; `discover` is not used.
    void updateFirmware(const QString &address, bool discover, const QString &fileName) override;
    // Does nothing for this method.
    void updateFirmwareMulti(const QList<AddressSerialPair> &targets, const QString &fileName) override;
    // Ends a running update through the summary; no effect otherwise.
    void abort() override;

signals:
    void terminateFirmwareUpdate();
    void signalInputSanitizationComplete();
    void signalLightDiscoveryComplete();
    void signalDeviceInfoInitComplete();
    void signalDeviceConfigVerifyComplete();
    void signalDeviceInfoComplete();
    void signalDeviceInfoRetry();
    void signalDeviceFirmwareUpdateInitComplete();
    void signalAllDevicesComplete();
    void signalSoftwareVersionComplete();
    void signalSoftwareVersionRetry();
    void signalFirmwarePageSizeComplete();
    void signalFirmwarePageSizeRetry();
    void signalDeviceUnlockComplete();
    void signalDeviceUnlockRetry();
    void signalDeviceEraseComplete();
    void signalDeviceEraseRetry();
    void signalSendNumberOfFirmwarePagesComplete();
    void signalSendNumberOfFirmwarePagesRetry();
    void signalWriteFirmwareSinglePageComplete();
    void signalWriteFirmwareSinglePageRetry();
    void signalWriteFirmwarePagesComplete();
    void signalVerifyChecksumComplete();
    void signalVerifyChecksumRetry();
    void signalDeviceResetComplete();
    void signalVerifySoftwareVersionComplete();
    void signalVerifySoftwareVersionRetry();
    void endOfAckTimer();
    void signalStartAckTimer();

public slots:
    void handleFirmwareUpdateGetResponse(VexaRdmGetReply *reply, const QString &senderIp, quint16 senderPort);
    void handleFirmwareUpdateSetResponse(VexaRdmSetReply *reply, const QString &senderIp, quint16 senderPort);
    void handleStateTimeout();
    void handleInvalidGetResponse();
    void handleInvalidSetResponse();

    void startInputSanitization();
    void startLightDiscovery();
    void startDeviceConfigVerify();
    void startDeviceInfo();
    void startDeviceFirmwareUpdateInit();
    void startSoftwareVersion();
    void startFirmwarePageSize();
    void startDeviceUnlock();
    void startDeviceErase();
    void startSendNumberOfFirmwarePages();
    void startWriteFirmwarePages();
    void startAckTimer();
    void startVerifyChecksum();
    void startDeviceReset();
    void startVerifySoftwareVersion();
    void startFirmwareUpdateSummary();

    void eventAckTimer(const QString &statusMessage, quint16 ackTimer);
    void eventWriteFirmwarePageComplete(const QString &statusMessage);

    bool devicePortConfigurationIsValid();
    bool allTargetDeviceModelIDsMatch();
    // Models 0x0061 and 0x0062 must be alone on their supply port.
    bool deviceHasSingleDevicePerPortIssue(quint16 deviceModelID);

public:
    // Hands the datagram to the network manager for the supply; an empty
    // datagram (a request the factory refused) counts as a failed send.
    bool sendPacketToDevice(const QString &ipAddress, const QByteArray &packet, bool stopTimerOnFailure);

private:
    // The steps, in the order of their states; Idle has no state.
    enum class Step {
        Idle,
        InputSanitization,
        LightDiscovery,
        DeviceConfigVerify,
        DeviceInfo,
        DeviceFirmwareUpdateInit,
        SoftwareVersion,
        FirmwarePageSize,
        DeviceUnlock,
        DeviceErase,
        SendNumberOfFirmwarePages,
        WriteFirmwarePages,
        AckTimer,
        VerifyChecksum,
        DeviceReset,
        VerifySoftwareVersion,
        Summary,
    };
    enum class Failure {
        Nack,
        Timeout,
        Invalid
    };
    enum class Reply {
        None,
        Get,
        Set
    };
    // A step of the machine: its entry slot and, for a request step, the
    // reply that answers it, its name in failure lines and its retry signal.
    struct StepInfo
    {
        Step step;
        void (Pathway2FirmwareUpdateInterface::*entry)();
        Reply reply;
        quint16 replyParameter;
        QString label;
        void (Pathway2FirmwareUpdateInterface::*retry)();
    };
    static const QList<StepInfo> &steps();
    // The entry of a request step, or null.
    static const StepInfo *requestStep(Step step);

    void startRun(const QString &address, const QString &filePath, const QStringList &serialNumbers);
    void buildStateMachine();
    // The supply answered the input check's discovery.
    void supplyDiscovered(const QString &serialNumber);
    // The end of the light discovery: every target must have been found.
    void checkDiscoveredLights();
    void openImage();
    // Sets and emits the text (when not empty), then ends the run as failed.
    void endRun(const QString &text);
    // Upload requests take the selector as parameter and, for a SET, the
    // 16-bit value (big-endian) as data.
    enum class Request {
        Get,
        Set,
        UploadGet,
        UploadSet
    };
    // One request of a step: new sequence number, the packet built for it,
    // the response timer (none for 0 ms), the send; a failed send ends the run.
    bool sendRequest(Request kind, quint16 parameter, const QByteArray &data, int timeoutMs,
                     const QString &failureText);
    QString pageSendFailure() const;
    // Takes the reply of the request under way when the step awaits it; a
    // missing or unusable one goes to the invalid-response handling.
    bool takeReply(const VexaRdmMessage *reply, const QString &senderIp, bool usable, Reply kind);
    void handleQueuedReply(const VexaRdmGetReply &reply, const QByteArray &data);
    void handleDeviceInfo(const QByteArray &data);
    void handlePageSize(const QByteArray &data);
    void handleChecksum(const QByteArray &data);
    void handleUpdatedVersion(const QByteArray &data);
    void handleSetAck();
    // A NACK, time-out or invalid response of the current step.
    void failedTry(Failure failure, quint16 error = 0);
    void retryAfterAckTimer(quint16 ackTimer);
    QString ipSerial() const;
    QString ipSerialPage() const;

    QString m_ipAddress;
    QString m_serialNumber;
    quint8 m_port = 0;
    QStringList m_serialNumberList;
    QMap<QString, quint8> m_lightPortMap;
    QMap<QString, DeviceInfo> m_deviceInfoMap;
    QMap<QString, QString> m_firmwareVersionMap;
    QString m_filePath;
    quint8 m_pageSize = DEFAULT_PAGE_SIZE;
    quint16 m_pageCount = 0;
    quint16 m_pageIndex = 0;
    QTimer m_stateTimer;
    quint32 m_sequenceNumber = 0;
    std::unique_ptr<AbstractFileParser> m_fileParser;
    quint16 m_tries = 0;
    VexaReadInterface *m_readInterface = nullptr;
    std::unique_ptr<VexaMessageProcessor> m_messageProcessor;
    DeviceDictionary *m_deviceDictionary = nullptr;
    NetworkManager *m_networkManager = nullptr;
    QStateMachine *m_stateMachine = nullptr;

    Step m_step = Step::Idle;
};
