#pragma once

#include "firmware/VexaFirmwareUpdateInterface.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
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
class VexaReadInterface;

// Secure firmware update of DMX fixtures behind one Ethernet node (an HXU or
// RDM HXU). Every frame goes to the node, which passes it on to its
// fixtures. Per fixture: read its SFT identity and check it against the
// image (falling back to the model's profile), put it into advanced mode,
// write the bootloader request, save and reset, enter the bootloader, write
// the image page by page, close the bootloader and read the firmware
// version back.
//
// The object runs in the thread that owns it; its fixed pauses block that
// thread. Completion is emitted once per started run, after the end text,
// and is true only when every target fixture was updated and verified.
class ZQDMXSecureFirmwareUpdateInterface : public VexaFirmwareUpdateInterface
{
    Q_OBJECT

public:
    // Reply windows.
    static constexpr int NODE_DISCOVERY_TIMEOUT_MS = 3000;
    static constexpr int LIGHT_DISCOVERY_TIMEOUT_MS = 30000; // scaled
    // Replies restart the lights window, but never beyond this from its start.
    static constexpr int LIGHT_DISCOVERY_LIMIT_MS = 120000; // scaled
    static constexpr int SFT_QUERY_TIMEOUT_MS = 30000; // scaled
    static constexpr int VERSION_READ_TIMEOUT_MS = 2000;
    // Pauses between frames.
    static constexpr int ADVANCED_MODE_REPEAT = 5;
    static constexpr int ADVANCED_MODE_PAUSE_MS = 50;
    static constexpr int MEMORY_WRITE_PAUSE_MS = 100;
    static constexpr int SAVE_PAUSE_MS = 200;
    static constexpr int RESET_WAIT_MS = 2000; // scaled
    static constexpr int BOOTLOADER_INIT_WAIT_MS = 2500; // scaled
    static constexpr int PAGE_PAUSE_MS = 250;
    static constexpr int UU_RESTART_WAIT_MS = 35000; // scaled
    static constexpr int HEX_RESTART_WAIT_MS = 5000; // scaled
    static constexpr int UU_WRITE_PAGE_SIZE = 256;
    // Reply windows never shrink below this, whatever the time scale.
    static constexpr int MIN_REPLY_WINDOW_MS = 1000;
    // SFT identity cells of a fixture's memory.
    static constexpr quint16 SFT_NUMBER_ADDRESS = 2;
    static constexpr quint16 SFT_VARIANT_ADDRESS = 3;

    ZQDMXSecureFirmwareUpdateInterface();
    ~ZQDMXSecureFirmwareUpdateInterface() override;

    // Updates the fixtures `serialNumbers` behind the node at `ipAddress`
    // (every fixture found there when the list is empty). `productCode`
    // qualifies the dictionary's file-type and SFT-number lookups.
    void updateFirmware(const QString &ipAddress, const QStringList &serialNumbers, const QString &productCode,
                        const QString &firmwareFile) override;
    // The same with an empty serial list; `discoverLights` is not used.
    void updateFirmware(const QString &ipAddress, bool discoverLights, const QString &firmwareFile) override;
    // Does nothing.
    void updateFirmwareMulti(const QList<AddressSerialPair> &targets, const QString &fileName) override;
    void abort() override;

    bool sendPacketToDevice(const QString &ipAddress, const QByteArray &packet, bool flag = false);

    // The longest time a run can go without a status line (time scale
    // applied): callers that watch for silence wait at least this long.
    static int longestSilentWaitMs();

    // Version number after the first "V" of a firmware-version text, in
    // decimal; empty when the text has no "V".
    static QString detectedVersion(const QString &value);
    // SFT identity from the number and variant texts: variant * 256 + number.
    static quint16 sftIdentity(const QString &numberText, const QString &variantText);

signals:
    void terminateFirmwareUpdate();
    void signalInputSanitationComplete();
    void signalLightDiscoveryComplete();
    void signalQuerySFTComplete();
    void signalQuerySFTDeviceStateFailed();
    void signalValidateSFTDeviceComplete();
    void signalUpdatePreparationDone();
    void signalAdvModeEntryComplete();
    void signalAdvModeWriteComplete();
    void signalSaveAndResetModeComplete();
    void signalReadyForUpdate();
    void signalBootloaderWriteComplete();
    void signalEnterPostUpdateVerification();
    void signalCheckForNextDevice();
    void signalRestartSFTQuery();
    void signalCheckForNextDeviceToUpdate();
    void signalUpdateNextDevice();
    void startNextSerialVerification();

public slots:
    void startInputSanitization();
    void startLightDiscovery();
    void startSFTDeviceQuery();
    void startSFTDeviceRead();
    void startValidateSFTDevice();
    void startUpdate();
    void startAdvancedModeEntry();
    void startAdvancedWriteMode();
    void startAdvancedSaveMode();
    void startBootloadMode();
    void startBootloadWriteMode();
    void startBootloaderDoneMode();
    void startPostUpdateVerification();
    void startCheckForNextDevice();
    void startCheckForNextDeviceToUpdate();
    void startFirmwareUpdateEnd();
    void handleVexaReadReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                             const QString &propertyName, const QString &propertyAddress, const QString &propertyValue);
    void handleStateTimeout();

private:
    void buildStateMachine();
    void addTransitions();
    // The image reader of the run; the failure text when it cannot be used.
    QString openImage(const QString &firmwareFile);
    void endUpdate();
    void dropFixture(const QString &text);
    void setCurrentSerial(const QString &serial);
    void connectReadReplies();
    void disconnectReadReplies();
    // The node answered the input check's discovery.
    void nodeDiscovered(const QString &serialNumber);
    // The lights discovery behind the node has ended.
    void lightDiscoveryComplete();
    // "IP: <node> Serial: <current fixture>".
    QString nodeSerial() const;
    QString serialHex() const;
    quint32 serialLow32() const;

    QString m_ipAddress;
    QStringList m_targetSerials;
    QString m_productCode;
    QString m_firmwareFile;
    QString m_currentSerial;
    quint64 m_currentSerialNumber = 0;
    // A child, so that it follows the object into another thread.
    QTimer m_stateTimer{this};
    QMap<QString, quint8> m_discoveredLights;
    QStringList m_updateSerials;
    QStringList m_preparingSerials;
    QStringList m_bootloaderSerials;
    QString m_sftNumberText;
    QString m_sftVariantText;
    quint16 m_deviceSft = 0;
    QString m_imageBuildNumber;
    std::unique_ptr<AbstractUUandHexParser> m_imageReader;

    // Outcome of the run: targets taken up and fixtures verified.
    QStringList m_runTargets;
    QStringList m_verifiedSerials;
    bool m_timerConnected = false;
    bool m_readConnected = false;

    VexaReadInterface *m_readInterface = nullptr;
    DeviceDictionary *m_dictionary = nullptr;
    NetworkManager *m_networkManager = nullptr;
    QStateMachine *m_stateMachine = nullptr;
    QState *m_inputSanitizationState = nullptr;
    QState *m_lightDiscoveryState = nullptr;
    QState *m_sftQueryState = nullptr;
    QState *m_sftProfileReadState = nullptr;
    QState *m_sftValidationState = nullptr;
    QState *m_updateState = nullptr;
    QState *m_advancedModeEntryState = nullptr;
    QState *m_advancedWriteState = nullptr;
    QState *m_advancedSaveState = nullptr;
    QState *m_bootloadState = nullptr;
    QState *m_bootloadWriteState = nullptr;
    QState *m_bootloaderDoneState = nullptr;
    QState *m_postUpdateVerificationState = nullptr;
    QState *m_nextDeviceState = nullptr;
    QState *m_nextDeviceToUpdateState = nullptr;
    QFinalState *m_endState = nullptr;
};
