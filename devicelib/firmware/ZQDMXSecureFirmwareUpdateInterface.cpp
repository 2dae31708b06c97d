/*
 * Updates the firmware of lights behind one network node by sending them the image page by page. A
 * state machine drives the run: entering a state calls a slot, which does its work and emits the
 * signal that picks the next state. The run finds the node, then its lights, and compares the SFT
 * number of each light with the image's. Lights that match are taken one at a time through
 * advanced mode, bootloader entry, page writes and a version read. The steps share one timer, the
 * current serial and several serial lists, which the end state clears.
 */
#include "firmware/ZQDMXSecureFirmwareUpdateInterface.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceEntryTypes.h"
#include "dictionary/PropertyNames.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "firmware/FirmwareLogging.h"
#include "firmware/IntelHex.h"
#include "firmware/UUFile.h"
#include "network/NetworkManager.h"
#include "network/Protocol.h"
#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageProcessor.h"

#include <QFinalState>
#include <QSet>
#include <QState>
#include <QStateMachine>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const QString HXU_TYPE_TEXT = QStringLiteral("HXU");
const QString FAILED = QStringLiteral("Failed");
const QString SUCCESS = QStringLiteral("Success");
const QString IN_PROGRESS = QStringLiteral("In Progress");
constexpr quint16 ADV_SAVE_HEADER_VERSION = 2;
constexpr quint16 BOOTLOADER_HEADER_VERSION = 1;
constexpr quint16 LIGHT_DISCOVERY_VEXA_VERSION = 2;
// What discoverDevices spends sending before its request goes out.
constexpr int NODE_DISCOVERY_SEND_MS =
    VexaReadInterface::DISCOVERY_SYNC_COUNT * VexaReadInterface::DISCOVERY_SYNC_PAUSE_MS;

} // namespace

// The interfaces fetched here are shared instances that this object does not delete. The state
// machine is built once and reused by later runs; nothing starts before updateFirmware() is
// called.
ZQDMXSecureFirmwareUpdateInterface::ZQDMXSecureFirmwareUpdateInterface()
{
    registerMetaTypes();
    m_dictionary = DeviceDictionary::getInstance();
    m_readInterface = VexaReadInterface::getInstance();
    m_networkManager = NetworkManager::getInstance();
    buildStateMachine();
}

// Only the timer is stopped by hand. The state machine is a child of this object, and the states
// are children of the machine, so QObject deletes them.
ZQDMXSecureFirmwareUpdateInterface::~ZQDMXSecureFirmwareUpdateInterface()
{
    m_stateTimer.stop();
}

// Creates the states and ties each to its entry slot. No initial state is set here, because
// updateFirmware() picks it per run: the first step for a usable image, the end state for one that
// could not be opened.
void ZQDMXSecureFirmwareUpdateInterface::buildStateMachine()
{
    m_stateMachine = new QStateMachine(this);
    m_inputSanitizationState = new QState(m_stateMachine);
    m_lightDiscoveryState = new QState(m_stateMachine);
    m_sftQueryState = new QState(m_stateMachine);
    m_sftProfileReadState = new QState(m_stateMachine);
    m_sftValidationState = new QState(m_stateMachine);
    m_updateState = new QState(m_stateMachine);
    m_advancedModeEntryState = new QState(m_stateMachine);
    m_advancedWriteState = new QState(m_stateMachine);
    m_advancedSaveState = new QState(m_stateMachine);
    m_bootloadState = new QState(m_stateMachine);
    m_bootloadWriteState = new QState(m_stateMachine);
    m_bootloaderDoneState = new QState(m_stateMachine);
    m_postUpdateVerificationState = new QState(m_stateMachine);
    m_nextDeviceState = new QState(m_stateMachine);
    m_nextDeviceToUpdateState = new QState(m_stateMachine);
    // A final state finishes the machine once it is entered, so the closing work hangs on its
    // entered signal, just like the work of the other states.
    m_endState = new QFinalState(m_stateMachine);

    using Self = ZQDMXSecureFirmwareUpdateInterface;
    // The slots run only through entered(). A state that is entered again, even from itself,
    // therefore runs its slot again.
    const auto onEntry = [this](QAbstractState *state, void (Self::*slot)()) {
        connect(state, &QAbstractState::entered, this, slot);
    };
    onEntry(m_inputSanitizationState, &Self::startInputSanitization);
    onEntry(m_lightDiscoveryState, &Self::startLightDiscovery);
    onEntry(m_sftQueryState, &Self::startSFTDeviceQuery);
    onEntry(m_sftProfileReadState, &Self::startSFTDeviceRead);
    onEntry(m_sftValidationState, &Self::startValidateSFTDevice);
    onEntry(m_updateState, &Self::startUpdate);
    onEntry(m_advancedModeEntryState, &Self::startAdvancedModeEntry);
    onEntry(m_advancedWriteState, &Self::startAdvancedWriteMode);
    onEntry(m_advancedSaveState, &Self::startAdvancedSaveMode);
    onEntry(m_bootloadState, &Self::startBootloadMode);
    onEntry(m_bootloadWriteState, &Self::startBootloadWriteMode);
    onEntry(m_bootloaderDoneState, &Self::startBootloaderDoneMode);
    onEntry(m_postUpdateVerificationState, &Self::startPostUpdateVerification);
    onEntry(m_nextDeviceState, &Self::startCheckForNextDevice);
    onEntry(m_nextDeviceToUpdateState, &Self::startCheckForNextDeviceToUpdate);
    onEntry(m_endState, &Self::startFirmwareUpdateEnd);
    addTransitions();
}

// Termination is taken only in the states that wait for the node or end the run.
void ZQDMXSecureFirmwareUpdateInterface::addTransitions()
{
    using Self = ZQDMXSecureFirmwareUpdateInterface;
    // The machine handles a signal emitted inside an entry slot after that slot has returned, and
    // ignores one for which the active state has no transition. A slot should thus emit its one
    // deciding signal last and return. A new signal in a slot also needs a transition here, or the
    // run stays where it is.
    m_inputSanitizationState->addTransition(this, &Self::signalInputSanitationComplete, m_lightDiscoveryState);
    m_inputSanitizationState->addTransition(this, &Self::terminateFirmwareUpdate, m_endState);

    m_lightDiscoveryState->addTransition(this, &Self::signalLightDiscoveryComplete, m_sftQueryState);
    m_lightDiscoveryState->addTransition(this, &Self::terminateFirmwareUpdate, m_endState);

    m_sftQueryState->addTransition(this, &Self::signalQuerySFTComplete, m_sftValidationState);
    // Leaves and re-enters the same state, which calls startSFTDeviceQuery() again. A light
    // normally passes here once, between the read of its SFT number and the read of its variant.
    m_sftQueryState->addTransition(this, &Self::signalRestartSFTQuery, m_sftQueryState);
    m_sftQueryState->addTransition(this, &Self::signalCheckForNextDevice, m_nextDeviceState);
    m_sftQueryState->addTransition(this, &Self::signalQuerySFTDeviceStateFailed, m_sftProfileReadState);
    m_sftQueryState->addTransition(this, &Self::terminateFirmwareUpdate, m_endState);

    // The one way out, for a light that qualifies and for one that does not. The difference is
    // only whether its serial was added to m_updateSerials.
    m_sftProfileReadState->addTransition(this, &Self::signalCheckForNextDevice, m_nextDeviceState);

    // A mismatch is not final yet: the light gets a second comparison, with the number that the
    // dictionary holds for it.
    m_sftValidationState->addTransition(this, &Self::signalQuerySFTDeviceStateFailed, m_sftProfileReadState);
    m_sftValidationState->addTransition(this, &Self::signalCheckForNextDevice, m_nextDeviceState);

    m_updateState->addTransition(this, &Self::signalUpdatePreparationDone, m_advancedModeEntryState);
    m_updateState->addTransition(this, &Self::terminateFirmwareUpdate, m_endState);

    m_advancedModeEntryState->addTransition(this, &Self::signalAdvModeEntryComplete, m_advancedWriteState);
    m_advancedModeEntryState->addTransition(this, &Self::signalCheckForNextDeviceToUpdate, m_nextDeviceToUpdateState);

    m_advancedWriteState->addTransition(this, &Self::signalAdvModeWriteComplete, m_advancedSaveState);
    m_advancedWriteState->addTransition(this, &Self::signalCheckForNextDeviceToUpdate, m_nextDeviceToUpdateState);

    m_advancedSaveState->addTransition(this, &Self::signalSaveAndResetModeComplete, m_bootloadState);
    m_advancedSaveState->addTransition(this, &Self::signalCheckForNextDeviceToUpdate, m_nextDeviceToUpdateState);

    // Taken whether or not the init frame could be sent. The next state tells the two cases apart
    // by looking at m_bootloaderSerials.
    m_bootloadState->addTransition(this, &Self::signalCheckForNextDeviceToUpdate, m_nextDeviceToUpdateState);

    m_bootloadWriteState->addTransition(this, &Self::signalBootloaderWriteComplete, m_bootloaderDoneState);
    // Taken when a page could not be sent: the light is given up, and the next one starts over
    // from advanced mode.
    m_bootloadWriteState->addTransition(this, &Self::signalUpdateNextDevice, m_updateState);
    m_bootloadWriteState->addTransition(this, &Self::terminateFirmwareUpdate, m_endState);

    m_bootloaderDoneState->addTransition(this, &Self::signalEnterPostUpdateVerification, m_postUpdateVerificationState);

    m_postUpdateVerificationState->addTransition(this, &Self::startNextSerialVerification, m_bootloaderDoneState);
    m_postUpdateVerificationState->addTransition(this, &Self::signalUpdateNextDevice, m_updateState);
    m_postUpdateVerificationState->addTransition(this, &Self::terminateFirmwareUpdate, m_endState);

    // Loops over the discovered lights until none is left to check; only then does the update of
    // the first matching light begin.
    m_nextDeviceState->addTransition(this, &Self::signalRestartSFTQuery, m_sftQueryState);
    m_nextDeviceState->addTransition(this, &Self::signalValidateSFTDeviceComplete, m_updateState);
    m_nextDeviceState->addTransition(this, &Self::terminateFirmwareUpdate, m_endState);

    m_nextDeviceToUpdateState->addTransition(this, &Self::signalReadyForUpdate, m_bootloadWriteState);
    m_nextDeviceToUpdateState->addTransition(this, &Self::signalUpdateNextDevice, m_updateState);
}

// --- Operations ----------------------------------------------------------------

void ZQDMXSecureFirmwareUpdateInterface::updateFirmware(const QString &ipAddress, const QStringList &serialNumbers,
                                                        const QString &productCode, const QString &firmwareFile)
{
    // A call during a run is dropped with a log line only. It emits no signal and leaves the data
    // of the run under way untouched.
    if (runOpen()) {
        qCWarning(lcFirmwareUpdate) << "ZQDMXSecureFirmwareUpdateInterface: an update is already running";
        return;
    }
    // Emitted before the image is opened and with the serials as the caller wrote them, so a run
    // whose image is then refused has announced its start too.
    emit signalUpdateFirmwareState(FIRMWARE_UPDATE_STARTED, serialNumbers);

    m_ipAddress = ipAddress;
    m_firmwareFile = firmwareFile;
    m_targetSerials = serialNumbers;
    m_productCode = productCode;
    for (QString &serial : m_targetSerials)
        serial = ZQUtilities::sanitizeSerialNumber(serial);

    // The run counts as open from here on, also when the image is refused below, so that
    // finishRun() in the end state has a run to complete.
    beginRun();
    m_runTargets.clear();
    m_verifiedSerials.clear();

    // Needs m_targetSerials and m_productCode, set above, because the expected image format is
    // looked up with them.
    const QString failure = openImage(firmwareFile);
    if (failure.isEmpty()) {
        // Kept as plain decimal text, the form detectedVersion() returns, so that the final
        // version check can compare the two texts directly.
        m_imageBuildNumber = QString::number(m_imageReader->getBuildNumber());
        m_currentSerial.clear();
        m_currentSerialNumber = 0;
        setLastStatus(QString());
        m_discoveredLights.clear();
        m_updateSerials.clear();
        m_preparingSerials.clear();
        m_bootloaderSerials.clear();
        m_stateTimer.setSingleShot(true);
        // The object can serve several runs, but the timer must be connected once. A second
        // connection would call handleStateTimeout() twice for one timeout.
        if (!m_timerConnected) {
            connect(&m_stateTimer, &QTimer::timeout, this, &ZQDMXSecureFirmwareUpdateInterface::handleStateTimeout);
            m_timerConnected = true;
        }
        // Set for each run, since an earlier run with a refused image may have left the end state
        // as the initial one. start() only schedules the first state, so the steps run from the
        // event loop after this method has returned.
        m_stateMachine->setInitialState(m_inputSanitizationState);
        m_stateMachine->start();
        return;
    }
    // A refused image takes the normal way out: the machine starts directly in the end state,
    // which finds no run targets and completes the run as failed. The caller thus gets the
    // completion signal in this case too.
    reportStatus(failure);
    m_stateMachine->setInitialState(m_endState);
    m_stateMachine->start();
}

// Picks and opens the reader for the image. Returns an empty text on success, otherwise the full
// status line to report. The first target's serial stands for the whole list when the format and
// memory layout are looked up.
QString ZQDMXSecureFirmwareUpdateInterface::openImage(const QString &firmwareFile)
{
    FirmwareFileType dictionaryType = FirmwareFileType::NONE;
    quint32 wordSize = 0;
    quint32 wordCount = 0;
    quint16 pageSize = 0;
    quint32 sftLocation = 0;
    quint32 versionLocation = 0;
    // Without targets there is no serial to look up: the layout values stay 0, the dictionary type
    // stays NONE, and the file suffix alone decides the format.
    if (!m_targetSerials.isEmpty()) {
        const quint64 first = ZQUtilities::serialNumberToInt(m_targetSerials.first());
        dictionaryType = m_dictionary->getFirmwareFileType(first, m_productCode);
        wordSize = m_dictionary->getFirmwareFileWordSize(first);
        wordCount = m_dictionary->getFirmwareFileWordCount(first);
        pageSize = m_dictionary->getFirmwareFilePageSize(first);
        sftLocation = m_dictionary->getFirmwareFileLocation(first);
        versionLocation = m_dictionary->getFirmwareFileVersionLocation(first);
    }
    // A ".bin" file is not an image of this method.
    FirmwareFileType suffixType = imageFileType(firmwareFile);
    if (suffixType == FirmwareFileType::BIN)
        suffixType = FirmwareFileType::NONE;

    // Drops the reader of an earlier run first, so that a refusal by format below cannot leave the
    // old image in place.
    m_imageReader.reset();
    // The dictionary can veto the suffix but need not know the device. With HEX in the dictionary
    // a ".uu" file is refused here; with NONE the same file goes on and is opened by UUFile.
    if (dictionaryType != FirmwareFileType::NONE && dictionaryType != suffixType)
        return statusLine(FAILED, QStringLiteral("Input Sanitation"),
                          QStringLiteral("File format is not valid for device: %1").arg(firmwareFile));
    if (suffixType == FirmwareFileType::HEX)
        m_imageReader =
            std::make_unique<IntelHex>(firmwareFile, wordSize, wordCount, pageSize, sftLocation, versionLocation);
    else if (suffixType == FirmwareFileType::UU)
        m_imageReader = std::make_unique<UUFile>(firmwareFile);
    else
        return statusLine(FAILED, QStringLiteral("Input Sanitation"),
                          QStringLiteral("File format is unsupported File: %1").arg(firmwareFile));
    // The readers are built from the file name, and a file they cannot use shows only in
    // isValid(), so this check must come before the build number or the pages are read.
    if (!m_imageReader->isValid())
        return statusLine(FAILED, QStringLiteral("Input Sanitization"),
                          QStringLiteral("File integrity check failed, File: %1").arg(firmwareFile));
    return QString();
}

void ZQDMXSecureFirmwareUpdateInterface::updateFirmware(const QString &ipAddress, bool /*discoverLights*/,
                                                        const QString &firmwareFile)
{
    // An empty serial list means no named targets: lightDiscoveryComplete() then keeps each
    // discovered light that the dictionary calls a fixture.
    updateFirmware(ipAddress, QStringList(), QString(), firmwareFile);
}

void ZQDMXSecureFirmwareUpdateInterface::updateFirmwareMulti(const QList<AddressSerialPair> & /*targets*/,
                                                             const QString & /*fileName*/)
{
}

// Has an effect only while the active state has a transition for this signal. In the other states
// the signal is ignored, not remembered, and the run goes on. The end state still reports and
// completes an aborted run.
void ZQDMXSecureFirmwareUpdateInterface::abort()
{
    emit terminateFirmwareUpdate();
}

// True says only that the datagram went out. The mode, save, reset and page steps wait fixed times
// instead of reading answers, so the version read at the end is what shows whether a light took
// the image.
bool ZQDMXSecureFirmwareUpdateInterface::sendPacketToDevice(const QString &ipAddress, const QByteArray &packet,
                                                            bool /*flag*/)
{
    return sendVexaPacket(ipAddress, packet);
}

// --- Helpers -------------------------------------------------------------------

void ZQDMXSecureFirmwareUpdateInterface::endUpdate()
{
    // The same signal as abort(). Call it only from states that have a transition for it in
    // addTransitions(), otherwise the run would not end.
    emit terminateFirmwareUpdate();
}

// Gives up the current light during its advanced mode steps without ending the run. The serial
// leaves m_preparingSerials before the signal, because the next state reads that list. Callers
// must return right after this call, so that no success signal follows.
void ZQDMXSecureFirmwareUpdateInterface::dropFixture(const QString &text)
{
    reportStatus(text);
    m_preparingSerials.removeAll(m_currentSerial);
    emit signalCheckForNextDeviceToUpdate();
}

// Keeps both forms of the serial in step: replies and reads use the text, while frames and
// dictionary lookups use the number. Setting m_currentSerial alone would address frames to the
// previous light.
void ZQDMXSecureFirmwareUpdateInterface::setCurrentSerial(const QString &serial)
{
    m_currentSerial = serial;
    m_currentSerialNumber = ZQUtilities::serialNumberToInt(serial);
}

QString ZQDMXSecureFirmwareUpdateInterface::nodeSerial() const
{
    return QStringLiteral("IP: %1 Serial: %2").arg(m_ipAddress, m_currentSerial);
}

// Lowercase hex without padding or prefix: the number 255 gives "ff".
QString ZQDMXSecureFirmwareUpdateInterface::serialHex() const
{
    return QString::number(m_currentSerialNumber, 16);
}

// Frames address a light by 32 bits, so the higher bits of the serial are cut off: 0x123456789
// becomes 0x23456789.
quint32 ZQDMXSecureFirmwareUpdateInterface::serialLow32() const
{
    return static_cast<quint32>(m_currentSerialNumber & 0xFFFFFFFFu);
}

// The flag keeps this to one connection however often a step asks for it. A doubled connection
// would handle each reply twice and so emit the step's signals twice.
void ZQDMXSecureFirmwareUpdateInterface::connectReadReplies()
{
    if (m_readConnected)
        return;
    connect(m_readInterface, &VexaReadInterface::signalReadReply, this,
            &ZQDMXSecureFirmwareUpdateInterface::handleVexaReadReply);
    m_readConnected = true;
}

void ZQDMXSecureFirmwareUpdateInterface::disconnectReadReplies()
{
    if (!m_readConnected)
        return;
    disconnect(m_readInterface, &VexaReadInterface::signalReadReply, this,
               &ZQDMXSecureFirmwareUpdateInterface::handleVexaReadReply);
    m_readConnected = false;
}

// Returns the largest of the listed waits: for 1200, 800 and 3000 it gives 3000. The entries
// mirror the timers and pauses of the steps, scaled or unscaled as there, so a change to a wait in
// a step has to be repeated here. The node entry adds the sending time because that timer starts
// only after the request has gone out.
int ZQDMXSecureFirmwareUpdateInterface::longestSilentWaitMs()
{
    const int waits[] = {
        NODE_DISCOVERY_SEND_MS + TimeScale::scaled(NODE_DISCOVERY_TIMEOUT_MS, MIN_REPLY_WINDOW_MS),
        TimeScale::scaled(LIGHT_DISCOVERY_TIMEOUT_MS, MIN_REPLY_WINDOW_MS),
        TimeScale::scaled(SFT_QUERY_TIMEOUT_MS, MIN_REPLY_WINDOW_MS),
        SAVE_PAUSE_MS + TimeScale::scaled(RESET_WAIT_MS),
        TimeScale::scaled(BOOTLOADER_INIT_WAIT_MS),
        PAGE_PAUSE_MS + TimeScale::scaled(qMax(UU_RESTART_WAIT_MS, HEX_RESTART_WAIT_MS)),
        VERSION_READ_TIMEOUT_MS,
    };
    return *std::max_element(std::begin(waits), std::end(waits));
}

// Takes the number after the first "V" or "v" as plain decimal text, which drops leading zeros:
// "V0042" gives "42" and so equals a build number of 42. Text after the "V" that is not purely a
// number, as in "V4b", gives "0".
QString ZQDMXSecureFirmwareUpdateInterface::detectedVersion(const QString &value)
{
    const qsizetype at = value.indexOf(QLatin1Char('V'), 0, Qt::CaseInsensitive);
    // An empty result never equals the image's build number, which is at least one digit, so a
    // value without a "V" counts as a mismatch.
    if (at < 0)
        return QString();
    bool ok = false;
    const qulonglong number = value.mid(at + 1).toULongLong(&ok, 10);
    return QString::number(ok ? number : 0);
}

// Joins the two texts read from a light into the one number that the image carries: the variant
// times 256 plus the number. Number "12" and variant "3" give 3 * 256 + 12 = 780.
quint16 ZQDMXSecureFirmwareUpdateInterface::sftIdentity(const QString &numberText, const QString &variantText)
{
    bool ok = false;
    // Fails for empty text, letters, a sign or values above 65535; the part then counts as 0
    // instead of stopping the query.
    const quint16 number = numberText.toUShort(&ok, 10);
    const quint16 safeNumber = ok ? number : 0;
    const quint16 variant = variantText.toUShort(&ok, 10);
    const quint16 safeVariant = ok ? variant : 0;
    // Computed in 32 bits and then cut to 16, so a large variant wraps: variant 300 with number 12
    // gives 76812, which is kept as 11276.
    return static_cast<quint16>((static_cast<quint32>(safeVariant) * 256u + safeNumber) & 0xFFFFu);
}

// --- Node and lights discovery ---------------------------------------------------

void ZQDMXSecureFirmwareUpdateInterface::startInputSanitization()
{
    // The window opens once the request is out (the call itself takes about
    // 500 ms); the reply is handled here only after this slot returns.
    const quint32 sent =
        discoverDevice(m_ipAddress, [this](const QString &serialNumber) { nodeDiscovered(serialNumber); });
    m_stateTimer.start(TimeScale::scaled(NODE_DISCOVERY_TIMEOUT_MS, MIN_REPLY_WINDOW_MS));
    // With 0 the callback is never called, so the timer must be stopped and the run ended here.
    // Otherwise the run would wait for the timeout and report the wrong cause.
    if (sent == 0) {
        m_stateTimer.stop();
        reportStatus(FAILED, QStringLiteral("Input Sanitation"),
                     QStringLiteral("Unable to send discover command to IP: %1").arg(m_ipAddress));
        endUpdate();
    }
}

void ZQDMXSecureFirmwareUpdateInterface::nodeDiscovered(const QString &serialNumber)
{
    // The reply may come after a timeout or an abort has moved the machine on. It must not stop
    // the timer or steer the run then.
    if (!m_stateMachine->configuration().contains(m_inputSanitizationState))
        return;
    m_stateTimer.stop();
    const DeviceEntryTypes::DeviceType type = m_dictionary->getDeviceType(ZQUtilities::serialNumberToInt(serialNumber));
    // Only the two kinds of power data supply are accepted as the node. Another type ends the run
    // before its lights are asked for.
    if (m_dictionary->isPowerDataSupply(type) || m_dictionary->isRDMPowerDataSupply(type)) {
        reportStatus(QStringLiteral("Complete"), QStringLiteral("Input Sanitation"),
                     QStringLiteral("Valid device discovered at IP: %1 Serial: %2 Type: %3")
                         .arg(m_ipAddress, serialNumber, HXU_TYPE_TEXT));
        emit signalInputSanitationComplete();
        return;
    }
    reportStatus(FAILED, QStringLiteral("Input Sanitation"),
                 QStringLiteral("Incompatible device discovered at IP: %1 (%2-%3)")
                     .arg(m_ipAddress, serialNumber)
                     .arg(static_cast<int>(type)));
    endUpdate();
}

// Unlike the other waiting steps, this one does not use m_stateTimer. The base class keeps the
// time window, restarts it with each light and calls the end handler once.
void ZQDMXSecureFirmwareUpdateInterface::startLightDiscovery()
{
    reportStatus(IN_PROGRESS, QStringLiteral("Discover Targets Devices"),
                 QStringLiteral("Discover devices for firmware update at IP: %1").arg(m_ipAddress));
    LightDiscoveryHandlers handlers;
    handlers.light = [this](quint8 port, const QString &serialNumber, const QString &deviceName) {
        // The map is keyed by serial, so a light that answers twice stays one entry and keeps the
        // port reported last.
        m_discoveredLights.insert(serialNumber, port);
        reportStatus(IN_PROGRESS, QStringLiteral("Device Discovery"),
                     QStringLiteral("Lights discovered at IP: %1 Serial: %2 Port: %3 DeviceName: %4")
                         .arg(m_ipAddress, serialNumber)
                         .arg(port)
                         .arg(deviceName));
    };
    // A window that closes before the discovery has ended counts as a failure, even if some lights
    // were found, because the list may be incomplete.
    handlers.end = [this](bool timedOut) {
        if (!timedOut) {
            lightDiscoveryComplete();
            return;
        }
        reportStatus(FAILED, QStringLiteral("Device Discovery"),
                     QStringLiteral("Lights discovery timed out at IP: %1").arg(m_ipAddress));
        endUpdate();
    };
    if (discoverLightsBehind(m_ipAddress, LIGHT_DISCOVERY_VEXA_VERSION,
                             TimeScale::scaled(LIGHT_DISCOVERY_TIMEOUT_MS, MIN_REPLY_WINDOW_MS), handlers,
                             TimeScale::scaled(LIGHT_DISCOVERY_LIMIT_MS, MIN_REPLY_WINDOW_MS))
        == 0) {
        // Neither handler is called when the request was not sent, so this branch has to end the
        // run itself.
        reportStatus(FAILED, QStringLiteral("Device Discovery"),
                     QStringLiteral("No devices specified for firmware update at IP: %1").arg(m_ipAddress));
        endUpdate();
    }
}

// The lights behind the node are known: the targets among them remain.
void ZQDMXSecureFirmwareUpdateInterface::lightDiscoveryComplete()
{
    // Also protects the code below, which takes the first key of the map and so needs at least one
    // light.
    if (m_discoveredLights.isEmpty()) {
        reportStatus(FAILED, QStringLiteral("Device Discovery"), QStringLiteral("No devices discovered"));
        endUpdate();
        return;
    }

    // Checks the named targets before a light is touched: one of the wrong type, or one that did
    // not answer, ends the whole run. With an empty target list the loop does nothing.
    for (const QString &target : std::as_const(m_targetSerials)) {
        const quint64 serial = ZQUtilities::serialNumberToInt(target);
        const DeviceEntryTypes::DeviceType type = m_dictionary->getDeviceType(serial);
        if (!m_dictionary->isFixture(type) && !m_dictionary->isZQDMX2Fixture(serial)) {
            reportStatus(FAILED, QStringLiteral("Light Discovery"),
                         QStringLiteral("Serial number list contains different type of device (%1-%2)")
                             .arg(target)
                             .arg(static_cast<int>(type)));
            endUpdate();
            return;
        }
        if (discoveredSerialOf(m_discoveredLights, target).isEmpty()) {
            reportStatus(IN_PROGRESS, QStringLiteral("Device Discovery"),
                         QStringLiteral("Target device not discovered: %1").arg(target));
            endUpdate();
            return;
        }
    }

    if (m_targetSerials.size() == 1) {
        // The serial as the light itself reported it, which can differ from the target in leading
        // zeros. Later replies are compared with m_currentSerial as text, so the caller's spelling
        // must not be used from here on.
        const QString only = discoveredSerialOf(m_discoveredLights, m_targetSerials.first());
        const quint8 port = m_discoveredLights.value(only);
        m_discoveredLights.clear();
        m_discoveredLights.insert(only, port);
        m_currentSerial = only;
    } else {
        QSet<QString> targets;
        for (const QString &target : std::as_const(m_targetSerials))
            targets.insert(discoveredSerialOf(m_discoveredLights, target));
        // Reduces the map to the lights of this run. erase() returns the entry after the removed
        // one, so the loop must not step forward a second time.
        for (auto it = m_discoveredLights.begin(); it != m_discoveredLights.end();) {
            const bool keep = m_targetSerials.isEmpty()
                ? m_dictionary->isFixture(m_dictionary->getDeviceType(ZQUtilities::serialNumberToInt(it.key())))
                : targets.contains(it.key());
            it = keep ? std::next(it) : m_discoveredLights.erase(it);
        }
        if (m_discoveredLights.isEmpty()) {
            reportStatus(FAILED, QStringLiteral("Device Discovery"),
                         QStringLiteral("Not all target devices were discovered"));
            endUpdate();
            return;
        }
        m_currentSerial = m_discoveredLights.firstKey();
    }
    // A copy taken now, because startCheckForNextDevice() empties the map while it works through
    // it. The end state needs the full list to judge the run.
    m_runTargets = m_discoveredLights.keys();

    // The branches above set only the text; this call adds the matching number.
    setCurrentSerial(m_currentSerial);
    reportStatus(QStringLiteral("Complete"), QStringLiteral("Device Discovery"),
                 QStringLiteral("Lights discovery complete"));
    // Started once per light, before the query state is entered. This one window covers both the
    // number and the variant read and is not restarted between them.
    m_stateTimer.start(TimeScale::scaled(SFT_QUERY_TIMEOUT_MS, MIN_REPLY_WINDOW_MS));
    emit signalLightDiscoveryComplete();
}

// --- SFT query and validation ----------------------------------------------------

void ZQDMXSecureFirmwareUpdateInterface::startSFTDeviceQuery()
{
    // Connected before the read goes out, so that its reply finds the handler in place;
    // handleVexaReadReply() disconnects again after each matching reply.
    connectReadReplies();
    // Whichever text is still empty decides what to read: the number first, then the variant. A
    // read that cannot be sent is only reported, and the running timer then moves the light on to
    // the profile comparison.
    if (m_sftNumberText.isEmpty()) {
        if (m_readInterface->readFromAddress(m_ipAddress, m_currentSerial, SFT_NUMBER_ADDRESS, QByteArray()) == 0) {
            reportStatus(FAILED, QStringLiteral("Validation"),
                         QStringLiteral("Unable to send read SFT Number command to IP: %1 SN: %2")
                             .arg(m_ipAddress, m_currentSerial));
        }
    } else if (m_sftVariantText.isEmpty()) {
        if (m_readInterface->readFromAddress(m_ipAddress, m_currentSerial, SFT_VARIANT_ADDRESS, QByteArray()) == 0) {
            reportStatus(FAILED, QStringLiteral("Validation"),
                         QStringLiteral("Unable to send read SFT Variant command to IP: %1 SN: %2")
                             .arg(m_ipAddress, m_currentSerial));
        }
    }
}

// Serves two steps, told apart by the active state: collecting the SFT texts before the update and
// checking the version after it. In other states a reply is ignored, so a late one cannot disturb
// the run.
void ZQDMXSecureFirmwareUpdateInterface::handleVexaReadReply(quint32 /*sequenceNumber*/, const QString &ipAddress,
                                                             const QString &serialNumber, const QString &propertyName,
                                                             const QString &propertyAddress,
                                                             const QString &propertyValue)
{
    const QSet<QAbstractState *> active = m_stateMachine->configuration();
    if (active.contains(m_sftQueryState)) {
        // The read interface is shared, so replies meant for others can arrive as well. The
        // sender's address and serial decide, not the sequence number.
        if (ipAddress != m_ipAddress || serialNumber != m_currentSerial)
            return;
        disconnectReadReplies();
        bool ok = false;
        const uint address = propertyAddress.toUInt(&ok, 10);
        if (ok && address == SFT_VARIANT_ADDRESS)
            m_sftVariantText = propertyValue;
        else if (ok && address == SFT_NUMBER_ADDRESS)
            m_sftNumberText = propertyValue;
        // Until both texts are there the state is entered again. An empty value, or a reply for
        // another property address, fills nothing in, so the same read is sent once more until the
        // timer ends the attempts.
        if (!m_sftNumberText.isEmpty() && !m_sftVariantText.isEmpty()) {
            reportStatus(SUCCESS, QStringLiteral("SFT query"),
                         QStringLiteral("SFT values collected for Serial: %1").arg(m_currentSerial));
            m_stateTimer.stop();
            m_deviceSft = sftIdentity(m_sftNumberText, m_sftVariantText);
            emit signalQuerySFTComplete();
        } else {
            emit signalRestartSFTQuery();
        }
        return;
    }

    if (active.contains(m_postUpdateVerificationState)) {
        // The same sender check as above, plus the property name, since the light may report other
        // properties while the version is awaited.
        if (ipAddress != m_ipAddress || serialNumber != m_currentSerial
            || propertyName.compare(PROPERTY_FIRMWARE_VERSION, Qt::CaseInsensitive) != 0)
            return;
        const QString detected = detectedVersion(propertyValue);
        m_stateTimer.stop();
        disconnectReadReplies();
        // A wrong version does not end the run. The light just stays out of m_verifiedSerials,
        // which makes the overall result a failure while the remaining lights still get their
        // turn.
        if (detected.compare(m_imageBuildNumber, Qt::CaseInsensitive) != 0) {
            reportStatus(FAILED, QStringLiteral("Post update verification"),
                         QStringLiteral("SFT version check fails (expected: %2, detected: %3) for SN: %1")
                             .arg(m_currentSerial, m_imageBuildNumber, detected));
        } else {
            m_verifiedSerials.append(m_currentSerial);
            emit signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, {m_currentSerial});
            reportStatus(SUCCESS, QStringLiteral("Post update verification"),
                         QStringLiteral("SFT version check completed successfully SN: %1").arg(m_currentSerial));
        }
        // The light is done either way. Removing it first lets the lists choose the next step:
        // another light waiting for its check, then another one to update, else the end of the
        // run.
        m_bootloaderSerials.removeAll(m_currentSerial);
        if (!m_bootloaderSerials.isEmpty())
            emit startNextSerialVerification();
        else if (!m_updateSerials.isEmpty())
            emit signalUpdateNextDevice();
        else
            endUpdate();
    }
}

// Compares the identity read from the light with the image's. A match queues the light for the
// update; a mismatch is reported, and startSFTDeviceRead() then tries the number from the
// dictionary.
void ZQDMXSecureFirmwareUpdateInterface::startValidateSFTDevice()
{
    const quint16 imageSft = m_imageReader ? m_imageReader->getSFTNumber() : 0;
    const QString fields =
        QStringLiteral("%1 (%2) vs %3 (%4)").arg(serialHex()).arg(m_deviceSft).arg(m_firmwareFile).arg(imageSft);
    if (m_deviceSft == imageSft) {
        reportStatus(statusLine(IN_PROGRESS, QStringLiteral("Validation"),
                                QStringLiteral("SFT number queried from device match. "))
                     + fields);
        m_updateSerials.append(m_currentSerial);
        emit signalCheckForNextDevice();
        return;
    }
    reportStatus(statusLine(FAILED, QStringLiteral("Validation"),
                            QStringLiteral("SFT number queried from device does not match. "))
                 + fields);
    emit signalQuerySFTDeviceStateFailed();
}

// The second chance for a light that did not answer the query or did not match. It compares the
// image with the number the dictionary gives for serial and product code, where 0 counts as no
// number. A light that fails here as well is left out of m_updateSerials.
void ZQDMXSecureFirmwareUpdateInterface::startSFTDeviceRead()
{
    const quint16 imageSft = m_imageReader ? m_imageReader->getSFTNumber() : 0;
    const quint16 profileSft = m_dictionary->getFirmwareFileNumber(m_currentSerialNumber, m_productCode);
    if (profileSft != 0) {
        m_deviceSft = profileSft;
        const QString fields =
            QStringLiteral("%1 (%2) vs %3 (%4)").arg(serialHex()).arg(profileSft).arg(m_firmwareFile).arg(imageSft);
        if (profileSft == imageSft) {
            reportStatus(statusLine(QStringLiteral("In progress"), QStringLiteral("Validation"),
                                    QStringLiteral("SFT number retrieved from profile match. "))
                         + fields);
            m_updateSerials.append(m_currentSerial);
        } else {
            reportStatus(statusLine(FAILED, QStringLiteral("Validation"),
                                    QStringLiteral("SFT number retrieved from profile does not match. "))
                         + fields);
        }
    } else {
        reportStatus(FAILED, QStringLiteral("Validation"),
                     QStringLiteral("Unable to read SFT number and SFT variant for: %1").arg(serialHex()));
    }
    emit signalCheckForNextDevice();
}

// Closes the check of one light and picks the next in key order. This runs for lights that
// qualified and for those that did not.
void ZQDMXSecureFirmwareUpdateInterface::startCheckForNextDevice()
{
    // startSFTDeviceQuery() chooses its read by which text is empty, so texts left from this light
    // would be taken for the next light's values.
    m_sftNumberText.clear();
    m_sftVariantText.clear();
    reportStatus(QStringLiteral("Status: Preparation for fixture with serial number %1 finished or terminated")
                     .arg(m_currentSerial));
    m_discoveredLights.remove(m_currentSerial);
    if (!m_discoveredLights.isEmpty()) {
        reportStatus(
            QStringLiteral("Status: Finished preparation for serial: %1, going on next ...").arg(m_currentSerial));
        setCurrentSerial(m_discoveredLights.firstKey());
        // Gives the next light a full query window of its own.
        m_stateTimer.start(TimeScale::scaled(SFT_QUERY_TIMEOUT_MS, MIN_REPLY_WINDOW_MS));
        emit signalRestartSFTQuery();
        return;
    }
    reportStatus(SUCCESS, QStringLiteral("Bootloader Mode"),
                 QStringLiteral("going to bootloader write mode for all serials"));
    // Also emitted when no light qualified; startUpdate() notices the empty list and ends the run.
    emit signalValidateSFTDeviceComplete();
}

// --- Advanced mode and bootloader entry ------------------------------------------

void ZQDMXSecureFirmwareUpdateInterface::startUpdate()
{
    // The two lists describe only the light being updated, so whatever a given-up light left
    // behind is dropped first. They hold at most one serial in each round.
    m_preparingSerials.clear();
    m_bootloaderSerials.clear();
    // Reached with an empty list when no light qualified, or when the last one was given up on the
    // way. After a completed version check of the last light the run is ended there instead.
    if (m_updateSerials.isEmpty()) {
        reportStatus(FAILED, QStringLiteral("Update"), QStringLiteral("No valid devices on IP: %1").arg(m_ipAddress));
        endUpdate();
        return;
    }
    // Taking the serial off the list is what makes the loop end: a light is tried once per run,
    // whether it succeeds or not.
    setCurrentSerial(m_updateSerials.takeFirst());
    m_preparingSerials.append(m_currentSerial);
    emit signalUpdatePreparationDone();
}

// Sends one and the same frame ADVANCED_MODE_REPEAT times with a pause after each. The frame names
// no serial; it is addressed by the node's IP only. The first failed send gives up the light.
void ZQDMXSecureFirmwareUpdateInterface::startAdvancedModeEntry()
{
    const QByteArray frame = VexaMessageProcessor::createAdvancedModePacket(nextSequenceNumber());
    for (int i = 0; i < ADVANCED_MODE_REPEAT; ++i) {
        if (!sendPacketToDevice(m_ipAddress, frame)) {
            dropFixture(sendFailureLine(QStringLiteral("Advanced Mode Entry"), QStringLiteral("Advanced Mode entry"),
                                        nodeSerial()));
            return;
        }
        pause(ADVANCED_MODE_PAUSE_MS);
    }
    reportStatus(SUCCESS, QStringLiteral("Advanced Mode Entry"),
                 QStringLiteral("going to Advanced Write Mode for Serial: %1").arg(m_currentSerial));
    emit signalAdvModeEntryComplete();
}

void ZQDMXSecureFirmwareUpdateInterface::startAdvancedWriteMode()
{
    // The request pattern is a device key: it goes only into the frames.
    const QByteArray request = VexaDeviceKeys::zqdmxBootloaderRequest();
    const quint32 sequenceNumber = nextSequenceNumber();
    // Each byte of the pattern goes to its own address in a frame of its own, so the pattern must
    // hold at least two bytes. Both frames carry the same sequence number.
    const QByteArray first = VexaMessageProcessor::createEEWritePacket(
        sequenceNumber, serialLow32(), VexaDeviceKeys::ZQDMX_BOOTLOADER_REQUEST_ADDRESS_1,
        static_cast<quint8>(request.at(0)));
    const QByteArray second = VexaMessageProcessor::createEEWritePacket(
        sequenceNumber, serialLow32(), VexaDeviceKeys::ZQDMX_BOOTLOADER_REQUEST_ADDRESS_2,
        static_cast<quint8>(request.at(1)));
    if (!sendPacketToDevice(m_ipAddress, first)) {
        dropFixture(
            sendFailureLine(QStringLiteral("Advanced Write Mode"), QStringLiteral("first write"), nodeSerial()));
        return;
    }
    // Blocks the thread between the writes. No answer is read here, so the pause is the only thing
    // that keeps the frames apart.
    pause(MEMORY_WRITE_PAUSE_MS);
    if (!sendPacketToDevice(m_ipAddress, second)) {
        dropFixture(
            sendFailureLine(QStringLiteral("Advanced Write Mode"), QStringLiteral("second write"), nodeSerial()));
        return;
    }
    pause(MEMORY_WRITE_PAUSE_MS);
    reportStatus(SUCCESS, QStringLiteral("Advanced Write Mode"),
                 QStringLiteral("going to save mode for  Serial: %1").arg(m_currentSerial));
    emit signalAdvModeWriteComplete();
}

// Sends the save frame and then the reset frame, with a pause between them, after the two writes
// of the step before. If either cannot be sent the light is given up.
void ZQDMXSecureFirmwareUpdateInterface::startAdvancedSaveMode()
{
    const quint32 sequenceNumber = nextSequenceNumber();
    if (!sendPacketToDevice(m_ipAddress,
                            VexaMessageProcessor::createVexaAdvSavePacket(sequenceNumber, ADV_SAVE_HEADER_VERSION))) {
        dropFixture(statusLine(FAILED, QStringLiteral("Advanced Save Mode"),
                               QStringLiteral("Unable to send save command to IP: %1").arg(m_ipAddress)));
        return;
    }
    pause(SAVE_PAUSE_MS);
    if (!sendPacketToDevice(m_ipAddress, VexaMessageProcessor::createResetFixturePacket(sequenceNumber))) {
        dropFixture(statusLine(FAILED, QStringLiteral("Reset Fixture"),
                               QStringLiteral("Unable to send reset command to IP: %1").arg(m_ipAddress)));
        return;
    }
    // This wait follows TimeScale, while the pause after the save above is always the full length.
    pauseScaled(RESET_WAIT_MS);
    reportStatus(SUCCESS, QStringLiteral("Advanced Save Mode"),
                 QStringLiteral("going to enter bootloader mode for  Serial: %1").arg(m_currentSerial));
    emit signalSaveAndResetModeComplete();
}

void ZQDMXSecureFirmwareUpdateInterface::startBootloadMode()
{
    const QByteArray frame = VexaMessageProcessor::createVexaBootloaderInitPacket(nextSequenceNumber(), serialLow32(),
                                                                                  BOOTLOADER_HEADER_VERSION);
    if (sendPacketToDevice(m_ipAddress, frame)) {
        // Only a light whose init frame went out is listed, and only a listed light gets the
        // image. After a failed send the list stays empty and the run turns to the next light.
        m_bootloaderSerials.append(m_currentSerial);
    } else {
        reportStatus(
            sendFailureLine(QStringLiteral("Bootloader Init"), QStringLiteral("bootload entry"), nodeSerial()));
    }
    pauseScaled(BOOTLOADER_INIT_WAIT_MS);
    // Must happen before the signal: startCheckForNextDeviceToUpdate() lets the write begin only
    // when no light is still being prepared.
    m_preparingSerials.removeAll(m_currentSerial);
    emit signalCheckForNextDeviceToUpdate();
}

// Goes on to the image write if the current light reached the bootloader step; otherwise it was
// given up, and startUpdate() takes the next one. As one light is prepared at a time, the image is
// written to each before the next is begun.
void ZQDMXSecureFirmwareUpdateInterface::startCheckForNextDeviceToUpdate()
{
    if (m_preparingSerials.isEmpty() && !m_bootloaderSerials.isEmpty())
        emit signalReadyForUpdate();
    else
        emit signalUpdateNextDevice();
}

// --- Image write, verification and end -------------------------------------------

void ZQDMXSecureFirmwareUpdateInterface::startBootloadWriteMode()
{
    // The reader exists here, because a run whose image could not be opened starts in the end
    // state and never reaches this one.
    const QByteArray image = m_imageReader->getFirmwareImage();
    const qint64 imageSize = m_imageReader->getFirmwareFileSize();
    // A hex image brings its own page size, taken from the dictionary when the file was opened; a
    // UU image is cut into pages of a fixed size.
    const quint32 pageSize = m_imageReader->getFileType() == QLatin1String("hex")
        ? m_imageReader->getPageSize()
        : static_cast<quint32>(UU_WRITE_PAGE_SIZE);
    int parts = 0;
    if (pageSize > 0) {
        // Rounds up so that a last, partly filled page is sent too: 1000 bytes in pages of 256
        // give 3.9, so 4 parts. The check for a page size above 0 avoids the division by zero.
        const float ratio = static_cast<float>(imageSize) / static_cast<float>(pageSize);
        parts = ratio > 0.0f ? static_cast<int>(std::ceil(ratio)) : 0;
    }

    for (int part = 0; part < parts; ++part) {
        reportStatus(
            QStringLiteral("Status: Sending part %1 of %2, State: Bootloader Write Mode").arg(part + 1).arg(parts));
        const quint16 pageNumber = static_cast<quint16>(part);
        // mid() returns fewer bytes at the end of the data. In the example of 1000 bytes, the last
        // part starts at 768 and holds 232 bytes.
        const QByteArray piece = image.mid(static_cast<qsizetype>(part) * pageSize, pageSize);
        const QByteArray frame = VexaMessageProcessor::createVexaBootloaderWritePacket(
            nextSequenceNumber(), pageNumber, piece, serialLow32(), BOOTLOADER_HEADER_VERSION);
        if (!sendPacketToDevice(m_ipAddress, frame)) {
            reportStatus(FAILED, QStringLiteral("Bootload Write"),
                         QStringLiteral("Unable to send bootload write command to IP: %1 Serial: %2 PageNum: %3")
                             .arg(m_ipAddress)
                             .arg(serialLow32())
                             .arg(pageNumber));
            // One lost page makes the image incomplete, so no further pages and no done frame are
            // sent to this light. It remains unverified, and the run cannot succeed any more.
            emit signalUpdateNextDevice();
            return;
        }
        // Spaces the pages out, since the bootloader's answers are not awaited.
        pause(PAGE_PAUSE_MS);
    }
    reportStatus(QStringLiteral("Status: Finished, State: Bootloader Write Mode"));
    emit signalBootloaderWriteComplete();
}

void ZQDMXSecureFirmwareUpdateInterface::startBootloaderDoneMode()
{
    const quint32 sequenceNumber = nextSequenceNumber();
    // Needs a filled list. The write state is entered only with a listed light, and the loop back
    // from the verification is signalled only while serials remain.
    setCurrentSerial(m_bootloaderSerials.first());
    if (!sendPacketToDevice(m_ipAddress,
                            VexaMessageProcessor::createVexaBootloaderDonePacket(sequenceNumber, serialLow32(),
                                                                                 BOOTLOADER_HEADER_VERSION))) {
        // Reported but not fatal: the version read that follows decides whether the light runs the
        // new image.
        reportStatus(sendFailureLine(QStringLiteral("Bootloader Done"), QStringLiteral("bootload Done"), nodeSerial()));
    }
    const bool uu = m_imageReader && m_imageReader->getFileType() == QLatin1String("uu");
    // Gives the light time to restart before its version is read; the wait depends on the image
    // format.
    pauseScaled(uu ? UU_RESTART_WAIT_MS : HEX_RESTART_WAIT_MS);
    reportStatus(QStringLiteral("Status: Success, State: Bootloader Done Mode for serial: %1").arg(m_currentSerial));
    emit signalEnterPostUpdateVerification();
}

// Asks the light for its firmware version. Handler and timer are set up before the request goes
// out, and the answer arrives in handleVexaReadReply().
void ZQDMXSecureFirmwareUpdateInterface::startPostUpdateVerification()
{
    connectReadReplies();
    m_stateTimer.start(VERSION_READ_TIMEOUT_MS);
    // A sequence number other than 0 means that the request is on its way, and the reply or the
    // timeout takes over. The rest handles a request that was not sent.
    if (m_readInterface->read(m_ipAddress, m_currentSerial, PROPERTY_FIRMWARE_VERSION) != 0)
        return;
    m_stateTimer.stop();
    disconnectReadReplies();
    reportStatus(
        QStringLiteral("Failed"), QStringLiteral("Post update verification"),
        QStringLiteral("Unable to send read Firmware version read to IP: %1 SN: %2").arg(m_ipAddress, m_currentSerial));
    // Takes the light off the list without marking it as verified, so the run fails in the end but
    // still goes on with the next light.
    if (!m_bootloaderSerials.isEmpty())
        m_bootloaderSerials.removeFirst();
    if (m_bootloaderSerials.isEmpty())
        emit signalUpdateNextDevice();
    else
        emit startNextSerialVerification();
}

// One timer serves several steps, so the active state tells which wait has run out and what
// follows from it.
void ZQDMXSecureFirmwareUpdateInterface::handleStateTimeout()
{
    m_stateTimer.stop();
    const QSet<QAbstractState *> active = m_stateMachine->configuration();
    if (active.contains(m_inputSanitizationState)) {
        reportStatus(QStringLiteral("Timeout"), QStringLiteral("HXU discovery state "),
                     QStringLiteral("Cannot discover device at IP: %1").arg(m_ipAddress));
        endUpdate();
    } else if (active.contains(m_sftQueryState)) {
        disconnectReadReplies();
        reportStatus(QStringLiteral("Timeout"), QStringLiteral("Query device SFT "),
                     QStringLiteral("Cannot discover device at IP: %1 SN: %2").arg(m_ipAddress, m_currentSerial));
        // A silent light is not lost yet: startSFTDeviceRead() can still accept it by its
        // dictionary number.
        emit signalQuerySFTDeviceStateFailed();
    } else if (active.contains(m_postUpdateVerificationState)) {
        disconnectReadReplies();
        reportStatus(QStringLiteral("Timeout"), QStringLiteral("Post update verification state"),
                     QStringLiteral("Cannot read SFT version of serial: %1").arg(m_currentSerial));
        // Ends the whole run, unlike a wrong version or a read that could not be sent, after which
        // the remaining lights are still updated.
        endUpdate();
    } else {
        emit signalFirmwareUpdateStatus(status());
        endUpdate();
    }
}

void ZQDMXSecureFirmwareUpdateInterface::startFirmwareUpdateEnd()
{
    // Every fixture taken up must have shown the image's version.
    bool success = !m_runTargets.isEmpty();
    // Worked out before the lists are cleared below. With two lights taken up and one verified the
    // result is false. An empty list is false as well, which covers runs that ended before their
    // lights were chosen.
    for (const QString &target : std::as_const(m_runTargets))
        success = success && m_verifiedSerials.contains(target);

    // Stops what could still call back into this object, so that no late reply or timeout acts on
    // the cleared data.
    m_stateTimer.stop();
    disconnectReadReplies();
    stopDiscoveries();

    // A run may start on this same object later, so nothing of this one may remain. The SFT texts
    // matter most here, as updateFirmware() does not reset them and startSFTDeviceQuery() would
    // skip its reads.
    m_discoveredLights.clear();
    m_targetSerials.clear();
    m_updateSerials.clear();
    m_preparingSerials.clear();
    m_bootloaderSerials.clear();
    m_currentSerial.clear();
    m_sftNumberText.clear();
    m_sftVariantText.clear();
    m_imageBuildNumber.clear();
    m_currentSerialNumber = 0;

    reportStatus(QStringLiteral("Finished or Terminated"), QStringLiteral("End state"),
                 QStringLiteral("Update finished for HXU: %1").arg(m_ipAddress));
    m_stateMachine->stop();
    // The completion belongs to an open run only, so a second pass through this state reports its
    // status line but no further result.
    if (!runOpen())
        return;
    m_runTargets.clear();
    m_verifiedSerials.clear();
    // Comes last, because a slot connected to the completion signal should find the machine
    // stopped and the data of the run cleared.
    finishRun(success);
}
