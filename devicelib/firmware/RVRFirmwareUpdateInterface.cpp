/*
 * Drives a firmware update of one networked device and the lights behind it through a
 * QStateMachine: input checks, bootload entry, serial list, image info, image data, update begin,
 * progress polling and a summary. On entry, each state from bootload entry to the status poll
 * sends a request under a fresh sequence number. The reply handlers match that number, stop the
 * step's timer and emit the signal that moves the machine on or sends the next part. Every failure
 * goes through terminateFirmwareUpdate to the same summary, which asks the accepted serials for
 * their firmware. endRun() then closes the run, and it passes only if nothing was marked failed
 * and each target reported the new image.
 */
#include "firmware/RVRFirmwareUpdateInterface.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceEntry.h"
#include "dictionary/RvrBootloadConstants.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "firmware/FirmwareLogging.h"
#include "firmware/IntelHex.h"
#include "firmware/UUFile.h"
#include "network/NetworkManager.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaRdmGetReply.h"
#include "protocol/VexaRdmSetReply.h"

#include <QFinalState>
#include <QState>
#include <QStateMachine>

#include <algorithm>

namespace {

// Used in status texts only; whether a device is accepted depends on the dictionary's type checks.
const QString RVR_TYPE_NAME = QStringLiteral("RVR_DEVICE");
// These two names let through models whose type alone is not enough: a power/data supply must be
// this one, and an Ethernet fixture must be the Veilpanel below.
const QString TN410_MODEL = QStringLiteral("TN-410 KT gen2 / HXU-35 KT");
const QString VEILPANEL_GEN2_MODEL = QStringLiteral("Veilpanel gen2");

constexpr unsigned int HEX_WORD_SIZE = 1;
constexpr unsigned int HEX_WORD_COUNT = 0x100000;
constexpr unsigned int HEX_PAGE_SIZE = 512;

// Model names are compared without regard to case, so a dictionary entry that differs only in
// capitals still matches.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// The timers are members that also have this object as parent, so they follow it if it is moved to
// another thread. Members are destroyed before the QObject base, so the parent does not delete
// them a second time.
RVRFirmwareUpdateInterface::RVRFirmwareUpdateInterface()
    : m_modeTimer(this)
    , m_sanitationTimer(this)
    , m_stepTimer(this)
    , m_progressTimer(this)
    , m_summaryTimer(this)
{
    registerMetaTypes();
    m_dictionary = DeviceDictionary::getInstance();
    m_readInterface = VexaReadInterface::getInstance();
    m_networkManager = NetworkManager::getInstance();
    m_processor = std::make_unique<VexaMessageProcessor>();
    // Raw network messages go to the processor, which decodes them and emits typed replies. SET
    // replies are connected from the start; GET replies are connected later, when the update has
    // begun.
    connect(m_networkManager, &NetworkManager::messageReceived, m_processor.get(),
            &VexaMessageProcessor::messageReceived);
    connect(m_processor.get(), &VexaMessageProcessor::signalVRdmSetReply, this,
            &RVRFirmwareUpdateInterface::handleBootloadResponse);

    // Each timer guards one outstanding request and is started again with the next one, so it must
    // fire once per start and not repeat.
    for (QTimer *timer : {&m_modeTimer, &m_sanitationTimer, &m_stepTimer, &m_progressTimer, &m_summaryTimer})
        timer->setSingleShot(true);
    connect(&m_modeTimer, &QTimer::timeout, this, &RVRFirmwareUpdateInterface::deviceModeResponseTimeout);
    connect(&m_sanitationTimer, &QTimer::timeout, this, &RVRFirmwareUpdateInterface::inputSanitationTimeout);
    connect(&m_stepTimer, &QTimer::timeout, this, &RVRFirmwareUpdateInterface::handleStepReplyTimeout);
    connect(&m_progressTimer, &QTimer::timeout, this, &RVRFirmwareUpdateInterface::handleProgressReplyTimeout);
    connect(&m_summaryTimer, &QTimer::timeout, this, &RVRFirmwareUpdateInterface::handleSummaryTimeout);

    m_stateMachine = new QStateMachine(this);
    m_inputSanitationState = new QState(m_stateMachine);
    m_bootloadEntryState = new QState(m_stateMachine);
    m_targetListState = new QState(m_stateMachine);
    m_imageInfoState = new QState(m_stateMachine);
    m_imageFileState = new QState(m_stateMachine);
    m_firmwareUpdateState = new QState(m_stateMachine);
    m_firmwareUpdateStatusState = new QState(m_stateMachine);
    // A top-level final state ends the machine once its entry handler has returned. Replies and
    // the time-out of the summary therefore arrive while the machine is no longer running, and the
    // open run, not an active state, tells whether there is still work to close.
    m_summaryState = new QFinalState(m_stateMachine);

    using Self = RVRFirmwareUpdateInterface;
    m_inputSanitationState->addTransition(this, &Self::signalInputSanitationComplete, m_bootloadEntryState);
    m_bootloadEntryState->addTransition(this, &Self::signalBootloadEntryComplete, m_targetListState);
    m_targetListState->addTransition(this, &Self::signalBootloadSNListComplete, m_imageInfoState);
    m_imageInfoState->addTransition(this, &Self::signalBootloadImageInfoComplete, m_imageFileState);
    m_imageFileState->addTransition(this, &Self::signalBootloadImageFileComplete, m_firmwareUpdateState);
    // The same signal drives two transitions. Emitted after the begin request is acknowledged, it
    // leads to the status state; emitted from there, once the device mode allows it, it leads to
    // the summary. What it does depends on the state that is active at that moment.
    m_firmwareUpdateState->addTransition(this, &Self::signalDeviceFirmwareUpdateComplete, m_firmwareUpdateStatusState);
    m_firmwareUpdateStatusState->addTransition(this, &Self::signalDeviceFirmwareUpdateComplete, m_summaryState);
    // A run can be ended from each working state, and it still passes through the summary, which
    // stops the timers and closes the run.
    for (QState *state : {m_inputSanitationState, m_bootloadEntryState, m_targetListState, m_imageInfoState,
                          m_imageFileState, m_firmwareUpdateState, m_firmwareUpdateStatusState})
        state->addTransition(this, &Self::terminateFirmwareUpdate, m_summaryState);

    connect(m_inputSanitationState, &QState::entered, this, &Self::startInputSanitation);
    connect(m_bootloadEntryState, &QState::entered, this, &Self::startBootloadEntry);
    connect(m_targetListState, &QState::entered, this, &Self::startBootloadTargetSNList);
    connect(m_imageInfoState, &QState::entered, this, &Self::startBootloadImageInfo);
    connect(m_imageFileState, &QState::entered, this, &Self::startBootloadImageFile);
    connect(m_firmwareUpdateState, &QState::entered, this, &Self::startDeviceFirmwareUpdate);
    connect(m_firmwareUpdateStatusState, &QState::entered, this, &Self::startDeviceFirmwareUpdateStatus);
    connect(m_summaryState, &QFinalState::entered, this, &Self::startFirmwareUpdateSummary);

    // A part that is done sends the next part without a change of state.
    connect(this, &Self::signalBootloadSNListPartComplete, this, &Self::startBootloadTargetSNList);
    // Both part signals call the state's own entry handler again. That handler sends the next part
    // or, when nothing is left, emits the completion signal, so the loop over the parts is driven
    // by the replies.
    connect(this, &Self::signalBootloadImageFilePartComplete, this, &Self::startBootloadImageFile);
}

// Defined here because the unique_ptr members need the complete types of what they own in order to
// delete it.
RVRFirmwareUpdateInterface::~RVRFirmwareUpdateInterface() = default;

// --- Helpers -------------------------------------------------------------------

int RVRFirmwareUpdateInterface::longestSilentWaitMs()
{
    // Between two status lines: the discovery window, the update-begin wait,
    // or one progress cycle (pause after the reply, pause before the next
    // request, its reply time-out).
    const int progressCycle = TimeScale::scaled(PROGRESS_NEXT_PAUSE_MS) + TimeScale::scaled(PROGRESS_POLL_PAUSE_MS)
        + PROGRESS_REPLY_TIMEOUT_MS;
    // A device in a busy mode causes a pause and then another query, so both waits can pass
    // without a status line between them.
    const int modeCycle = TimeScale::scaled(MODE_BUSY_PAUSE_MS) + MODE_REPLY_TIMEOUT_MS;
    // An image packet can wait for its reply and then hold for as long as cappedHoldTimeMs()
    // allows.
    const int stepCycle = STEP_REPLY_TIMEOUT_MS + static_cast<int>(MAX_HOLD_TIME_MS);
    // Queries that are sent successfully write no status line, so the pauses of up to 255 of them
    // add up before the reply time-out begins.
    const int summary = 255 * SUMMARY_SEND_PAUSE_MS + SUMMARY_REPLY_TIMEOUT_MS;
    return std::max({TimeScale::scaled(LIGHTS_DISCOVERY_WINDOW_MS), TimeScale::scaled(MAX_BEGIN_WAIT_MS),
                     TimeScale::scaled(INPUT_SANITATION_TIMEOUT_MS, 1000) + 1000, progressCycle, modeCycle, stepCycle,
                     summary});
}

// The device chooses this value as a full 32-bit number. The cap stops a huge value from stalling
// the run, and keeps the later cast to int from turning negative.
quint32 RVRFirmwareUpdateInterface::cappedHoldTimeMs(quint32 holdTime)
{
    return std::min(holdTime, MAX_HOLD_TIME_MS);
}

// Converts the reply's wait value from units of 100 ms to milliseconds, up to the cap: 15 gives
// 1500 unless the cap is lower. The marker value must be tested first, or it would be multiplied
// like a real wait. The largest 16-bit value gives 6,553,500, which fits an int.
int RVRFirmwareUpdateInterface::beginWaitMs(quint16 waitValue)
{
    if (waitValue == BEGIN_WAIT_NONE)
        return 0;
    return std::min(int(waitValue) * 100, MAX_BEGIN_WAIT_MS);
}

// Pads with zeros in decimal: number 1234, version 5 and build 6 give "SFT-001234-05 V06".
QString RVRFirmwareUpdateInterface::firmwareText(quint16 sftNumber, quint8 version, quint8 build)
{
    return QStringLiteral("SFT-%1-%2 V%3")
        .arg(sftNumber, 6, 10, QLatin1Char('0'))
        .arg(version, 2, 10, QLatin1Char('0'))
        .arg(build, 2, 10, QLatin1Char('0'));
}

// The count is the device's running total, cut to one byte, so the serials of the earlier parts
// are subtracted and the result is taken modulo 256. If a part held 50 serials, part 6 with count
// 94 would give 94 - 300 = -206, and masking makes that 50. The result is limited to the serials
// still waiting, so the caller cannot take more from its list than it holds.
int RVRFirmwareUpdateInterface::newlyAccepted(quint8 count, quint8 partIndex, int waiting)
{
    const int accepted = (int(count) - SN_PART_SIZE * int(partIndex)) & 0xFF;
    return std::min(accepted, waiting);
}

// The run is marked before the signal, because the move to the summary may happen inside the emit
// and can reach endRun(), which reads the mark. Callers must return after this call, since the run
// may already be closed.
void RVRFirmwareUpdateInterface::fail(const QString &status)
{
    reportStatus(status);
    markRunFailed();
    emit terminateFirmwareUpdate();
}

// Can be reached from the last reply, the summary's time-out or an early failure; the runOpen()
// test lets only the first of them close the run. An empty target list counts as failed. Serials
// are compared as numbers, so a different spelling of the same serial still matches.
void RVRFirmwareUpdateInterface::endRun()
{
    if (!runOpen())
        return;
    m_summaryTimer.stop();
    bool allPassed = !m_runTargets.isEmpty();
    for (const QString &serial : std::as_const(m_runTargets)) {
        if (!m_passedSerials.contains(ZQUtilities::serialNumberToInt(serial)))
            allPassed = false;
    }
    finishRun(!runFailed() && allPassed);
}

QString RVRFirmwareUpdateInterface::deviceDetails() const
{
    return QStringLiteral("IP:%1 Serial:%2").arg(m_ipAddress, m_deviceSerial);
}

// With stopModeTimer set, a failed send also stops the mode timer, so no mode time-out follows the
// failure that the caller reports.
bool RVRFirmwareUpdateInterface::sendPacketToDevice(const QString &address, const QByteArray &datagram,
                                                    bool stopModeTimer)
{
    const bool sent = sendVexaPacket(address, datagram);
    if (!sent && stopModeTimer)
        m_modeTimer.stop();
    return sent;
}

// --- Starting ------------------------------------------------------------------

void RVRFirmwareUpdateInterface::updateFirmware(const QString &address, bool discover, const QString &fileName)
{
    // A second request is ignored while an update or a discovery is under way, because both work
    // on the same members.
    if (m_stateMachine->isRunning() || lightDiscoveryPending())
        return;
    m_ipAddress = address;
    m_firmwareFile = fileName;
    m_targetSerials.clear();
    m_runTargets.clear();
    beginRun();
    const QString noDevices =
        statusLine(QStringLiteral("Failed"), QStringLiteral("Discover Devices"),
                   QStringLiteral("No devices specified for firmware update at IP:%1").arg(m_ipAddress));
    if (!discover) {
        reportStatus(noDevices);
        markRunFailed();
        endRun();
        return;
    }
    reportStatus(QStringLiteral("In Progress"), QStringLiteral("Discover Targets Devices"),
                 QStringLiteral("Discover devices for firmware update at IP:%1").arg(m_ipAddress));
    // The discovery collects serials through lightDiscovered(). Its end either fails the run or
    // calls the overload that takes a serial list, and that one starts the state machine.
    LightDiscoveryHandlers handlers;
    handlers.light = [this](quint8, const QString &serialNumber, const QString &) { lightDiscovered(serialNumber); };
    handlers.end = [this](bool timedOut) { lightDiscoveryEnded(timedOut); };
    // A result of 0 ends the run at once, since no end callback is then waited for.
    if (discoverLightsBehind(m_ipAddress, 3, TimeScale::scaled(LIGHTS_DISCOVERY_WINDOW_MS), handlers) == 0) {
        reportStatus(noDevices);
        markRunFailed();
        endRun();
    }
}

void RVRFirmwareUpdateInterface::updateFirmware(const QString &addressIn, const QStringList &serialNumbersIn,
                                                const QString &, const QString &fileNameIn)
{
    if (m_stateMachine->isRunning())
        return;
    // A run named by its serials supersedes a discovery still under way.
    stopLightDiscovery();
    // Copies: the discovery passes this object's own members.
    const QString address = addressIn;
    const QStringList serialNumbers = serialNumbersIn;
    const QString fileName = fileNameIn;
    emit signalUpdateFirmwareState(FIRMWARE_UPDATE_STARTED, serialNumbers);
    // This empties m_targetSerials and m_firmwareFile, the same objects that lightDiscoveryEnded()
    // passes in by reference. The copies must therefore be made before it, and the members filled
    // again after it.
    resetUpdateData();
    m_ipAddress = address;
    m_firmwareFile = fileName;
    m_targetSerials = serialNumbers;
    // These counters and lists are reset here and not in resetUpdateData(), because that function
    // also runs in the middle of the summary, when endRun() still needs the run's targets and the
    // serials that passed.
    m_modeRetries = 0;
    m_progressPolls = 0;
    m_busyModeReplies = 0;
    m_runTargets = serialNumbers;
    m_passedSerials.clear();
    m_summaryPending.clear();
    beginRun();

    // A second run on the same object takes the SET replies again.
    disconnect(m_processor.get(), nullptr, this, nullptr);
    // The disconnect above also removes the GET handler left by the last summary. Without it,
    // connecting here again would call handleBootloadResponse() twice for each reply.
    connect(m_processor.get(), &VexaMessageProcessor::signalVRdmSetReply, this,
            &RVRFirmwareUpdateInterface::handleBootloadResponse);

    m_stateMachine->setInitialState(m_inputSanitationState);
    m_stateMachine->start();
}

void RVRFirmwareUpdateInterface::updateFirmwareMulti(const QList<AddressSerialPair> &, const QString &)
{
}

void RVRFirmwareUpdateInterface::abort()
{
    // An aborted run must count as failed even if the summary then finds the new firmware on every
    // target, so it is marked before the signal is sent.
    if (m_stateMachine->isRunning())
        markRunFailed();
    emit terminateFirmwareUpdate();
}

// --- Lights discovery ----------------------------------------------------------

void RVRFirmwareUpdateInterface::lightDiscovered(const QString &serialNumber)
{
    // Serials are kept in the order they are found, and later go to the device in that order.
    m_targetSerials.append(serialNumber);
    reportStatus(QStringLiteral("In Progress"), QStringLiteral("Discover Devices"),
                 QStringLiteral("Lights discovered at IP:%1 %2").arg(m_ipAddress, serialNumber));
}

void RVRFirmwareUpdateInterface::lightDiscoveryEnded(bool timedOut)
{
    // A time-out fails the whole run, even if some lights have already been found; no update
    // starts with a partial list.
    if (timedOut) {
        reportStatus(QStringLiteral("Failed"), QStringLiteral("Discover Devices"),
                     QStringLiteral("Lights discovery timed out at IP:%1").arg(m_ipAddress));
        markRunFailed();
        endRun();
        return;
    }
    reportStatus(QStringLiteral("Complete"), QStringLiteral("Discover Devices"),
                 QStringLiteral("Lights discovery complete"));
    // Passes this object's own members by reference; the called overload copies them before it
    // resets anything.
    updateFirmware(m_ipAddress, m_targetSerials, QString(), m_firmwareFile);
}

// --- Input sanitation ----------------------------------------------------------

void RVRFirmwareUpdateInterface::startInputSanitation()
{
    // A failed discovery send does not return at once: the serial list and the file are still
    // checked, so their problems are reported too. The flag then leads to fail() at the end.
    bool failed = false;
    if (discoverDevice(m_ipAddress, [this](const QString &serialNumber) { deviceDiscovered(serialNumber); }) == 0) {
        reportStatus(QStringLiteral("Failed"), QStringLiteral("Input Sanitation"),
                     QStringLiteral("Unable to send discover command to IP:%1").arg(m_ipAddress));
        failed = true;
    }

    for (const QString &serial : std::as_const(m_targetSerials)) {
        // Rejects a list that names a power/data supply other than the accepted model. Other types
        // pass here, as does an empty list; the device that answers at the address is checked
        // separately in deviceDiscovered().
        const quint64 value = ZQUtilities::serialNumberToInt(serial);
        const DeviceEntryTypes::DeviceType type = m_dictionary->getDeviceType(value);
        if (m_dictionary->isPowerDataSupply(type) && !sameName(m_dictionary->getDeviceName(value), TN410_MODEL)) {
            fail(statusLine(QStringLiteral("Failed"), QStringLiteral("Input Sanitation"),
                            QStringLiteral("Serial number list contains different type of device (%1-%2)")
                                .arg(serial, DeviceEntry::getDeviceTypeName(type))));
            return;
        }
    }
    reportStatus(QStringLiteral("In Progress"), QStringLiteral("Input Sanitation"),
                 QStringLiteral("Serial number list contains supported devices. Type: %1").arg(RVR_TYPE_NAME));

    const FirmwareFileType type = imageFileType(m_firmwareFile);
    // Drops the reader of an earlier run first, so that an unsupported file type leaves none
    // behind and the test below fails.
    m_imageReader.reset();
    if (type == FirmwareFileType::HEX) {
        qCDebug(lcFirmwareUpdate) << "File type .hex using IntelHex object";
        m_imageReader = std::make_unique<IntelHex>(m_firmwareFile, HEX_WORD_SIZE, HEX_WORD_COUNT, HEX_PAGE_SIZE,
                                                   IntelHex::VersionNumbers::Required);
    } else if (type == FirmwareFileType::UU) {
        qCDebug(lcFirmwareUpdate) << "File type .uu using UUFile object";
        m_imageReader = std::make_unique<UUFile>(m_firmwareFile);
    } else {
        reportStatus(QStringLiteral("Failed"), QStringLiteral("Input Sanitation"),
                     QStringLiteral("File format is unsupported File: %1").arg(m_firmwareFile));
        failed = true;
    }

    if (m_imageReader && !failed && m_imageReader->isValid()) {
        reportStatus(QStringLiteral("In Progress"), QStringLiteral("Input Sanitization"),
                     QStringLiteral("File integrity check passed, File: %1").arg(m_firmwareFile));
        // The state is left through deviceDiscovered() or through this timer. Starting it after
        // the file checks means that the time spent reading the file does not count against the
        // device.
        m_sanitationTimer.start(TimeScale::scaled(INPUT_SANITATION_TIMEOUT_MS, 1000));
        return;
    }
    fail(statusLine(QStringLiteral("Failed"), QStringLiteral("Input Sanitization"),
                    QStringLiteral("File integrity check failed, File: %1").arg(m_firmwareFile)));
}

void RVRFirmwareUpdateInterface::deviceDiscovered(const QString &serialNumber)
{
    // The first valid answer settles the device. Later ones, or answers that come after the state
    // has been left, must not replace the serial to which the bootload packets are addressed.
    if (!m_inputSanitationState->active() || !m_deviceSerial.isEmpty())
        return;
    const quint64 value = ZQUtilities::serialNumberToInt(serialNumber);
    const DeviceEntryTypes::DeviceType type = m_dictionary->getDeviceType(value);
    const QString model = m_dictionary->getDeviceName(value);
    // Two type groups pass on type alone; the other two need the exact model name as well.
    const bool valid = m_dictionary->isRVRDevice(type) || m_dictionary->isRDMPowerDataSupply(type)
        || (m_dictionary->isPowerDataSupply(type) && sameName(model, TN410_MODEL))
        || (m_dictionary->isEthernetFixture(type) && sameName(model, VEILPANEL_GEN2_MODEL));
    // Stopped for both outcomes, since an answer has arrived and the time-out would otherwise
    // report a missing device.
    m_sanitationTimer.stop();
    if (!valid) {
        fail(statusLine(QStringLiteral("Failed"), QStringLiteral("Input Sanitation"),
                        QStringLiteral("Incompatible device discovered at IP:%1 (%2-%3)")
                            .arg(m_ipAddress, serialNumber, DeviceEntry::getDeviceTypeName(type))));
        return;
    }
    // Set before the signal, because the next state builds its packet from this serial.
    m_deviceSerial = serialNumber;
    reportStatus(QStringLiteral("Complete"), QStringLiteral("Input Sanitation"),
                 QStringLiteral("Valid device discovered at IP:%1 Serial:%2 Type:%3")
                     .arg(m_ipAddress, serialNumber, RVR_TYPE_NAME));
    emit signalInputSanitationComplete();
}

void RVRFirmwareUpdateInterface::inputSanitationTimeout()
{
    m_modeTimer.stop();
    // Does nothing if a device was accepted or the state was left, so a late time-out cannot fail
    // a run that has moved on.
    if (!m_deviceSerial.isEmpty() || !m_inputSanitationState->active())
        return;
    fail(statusLine(QStringLiteral("Failed"), QStringLiteral("Input Sanitation"),
                    QStringLiteral("Cannot discover device at IP:%1").arg(m_ipAddress)));
}

// --- Bootload sequence ---------------------------------------------------------

bool RVRFirmwareUpdateInterface::sendStep(const QByteArray &packet)
{
    // Sends one bootload packet and starts its reply time-out. All five steps share this timer,
    // which works because only one packet is outstanding at a time. When the send fails, the timer
    // is not started and the caller must call fail().
    if (!sendPacketToDevice(m_ipAddress, packet, true))
        return false;
    m_stepTimer.start(STEP_REPLY_TIMEOUT_MS);
    return true;
}

void RVRFirmwareUpdateInterface::startBootloadEntry()
{
    // The device is known by now, so its discovery has no further use.
    stopDeviceDiscovery();
    // The number is stored before the send, because handleBootloadResponse() drops every reply
    // that does not carry it. A late reply to an earlier packet is ignored this way.
    m_expectedSequence = nextSequenceNumber();
    const QByteArray packet =
        VexaMessageProcessor::createVRdmSetRVRBootloadEntryPacket(m_expectedSequence, m_deviceSerial);
    if (!sendStep(packet))
        fail(sendFailureLine(QStringLiteral("Bootload Entry"), QStringLiteral("bootload entry"), deviceDetails()));
}

void RVRFirmwareUpdateInterface::startBootloadTargetSNList()
{
    // Runs on entry to the state and again after each acknowledged part; an empty list means that
    // all serials were accepted. If there were none from the start, no packet is sent and the
    // status line shows packet index -1 with a count of 0.
    if (m_targetSerials.isEmpty()) {
        reportStatus(QStringLiteral("Complete"), QStringLiteral("Bootload SNList"),
                     QStringLiteral("IP:%1 Packet Index:%2 SN Count:%3")
                         .arg(m_ipAddress)
                         .arg(static_cast<int>(m_snPartIndex) - 1)
                         .arg(m_acceptedSerials.size()));
        emit signalBootloadSNListComplete();
        return;
    }
    // The serials are copied and stay in the list until the reply tells how many were taken. Those
    // not accepted remain at the front and go out again with the next part.
    const QStringList part = m_targetSerials.mid(0, SN_PART_SIZE);
    m_expectedSequence = nextSequenceNumber();
    const QByteArray packet = VexaMessageProcessor::createVRdmSetRVRBootloadSNListPacket(
        m_expectedSequence, m_deviceSerial, m_snPartIndex, static_cast<quint8>(part.size()), part);
    if (!sendStep(packet))
        fail(sendFailureLine(QStringLiteral("Bootload SNList"), QStringLiteral("bootload SNList"), deviceDetails()));
}

void RVRFirmwareUpdateInterface::startBootloadImageInfo()
{
    if (!m_imageReader || !m_imageReader->isValid())
        return;
    // The transfer that follows is cut from this copy, so the size announced here and the bytes
    // sent come from the same data.
    m_image = m_imageReader->getFirmwareImage();
    m_expectedSequence = nextSequenceNumber();
    const QByteArray packet = VexaMessageProcessor::createVRdmSetRVRBootloadImageInfoPacket(
        m_expectedSequence, m_deviceSerial, static_cast<quint64>(m_image.size()), m_imageReader->getCRC(),
        m_imageReader->getBuildNumber(), m_imageReader->getSFTNumber());
    if (!sendStep(packet))
        fail(sendFailureLine(QStringLiteral("Bootload Image Info"), QStringLiteral("bootload Image Info"),
                             deviceDetails()));
}

void RVRFirmwareUpdateInterface::startBootloadImageFile()
{
    const quint64 size = static_cast<quint64>(m_image.size());
    // Runs once per packet. All bytes being sent also means that all were acknowledged, because
    // after the first packet this is reached only from a matching reply.
    if (m_bytesSent >= size) {
        emit signalBootloadImageFileComplete();
        return;
    }
    // No packet crosses a flash-block boundary.
    const quint64 length = std::min<quint64>({m_blockBytesLeft, quint64(IMAGE_PACKET_DATA), size - m_bytesSent});
    const QByteArray data = m_image.mid(static_cast<qsizetype>(m_bytesSent), static_cast<qsizetype>(length));
    m_expectedSequence = nextSequenceNumber();
    const QByteArray packet = VexaMessageProcessor::createVRdmSetRVRBootloadFileTransferPacket(
        m_expectedSequence, m_deviceSerial, m_imagePacketIndex, static_cast<quint8>(length), data);
    // Counted at the send and not at the reply. This holds because a packet is not sent twice: a
    // missing reply ends the run.
    m_bytesSent += length;
    // A zero length would send packets forever without moving through the image, so it is treated
    // as a failed send.
    if (length == 0 || !sendStep(packet))
        fail(sendFailureLine(QStringLiteral("Bootload Image File"), QStringLiteral("bootload image file"),
                             deviceDetails()));
}

void RVRFirmwareUpdateInterface::startDeviceFirmwareUpdate()
{
    m_expectedSequence = nextSequenceNumber();
    const QByteArray packet =
        VexaMessageProcessor::createVRdmSetRVRFirmwareUpdateBeginPacket(m_expectedSequence, m_deviceSerial);
    if (!sendStep(packet))
        fail(sendFailureLine(QStringLiteral("Firmware Update Begin"), QStringLiteral("firmware update begin"),
                             deviceDetails()));
}

// Besides giving the text for status lines, the empty result tells callers that no bootload step
// is waiting for a reply; that covers the input checks, the progress polling and the summary.
QString RVRFirmwareUpdateInterface::activeStepName() const
{
    if (m_bootloadEntryState->active())
        return QStringLiteral("Bootload Entry");
    if (m_targetListState->active())
        return QStringLiteral("Bootload SNList");
    if (m_imageInfoState->active())
        return QStringLiteral("Bootload Image Info");
    if (m_imageFileState->active())
        return QStringLiteral("Bootload Image File");
    if (m_firmwareUpdateState->active())
        return QStringLiteral("Device Firmware Update Begin");
    return QString();
}

void RVRFirmwareUpdateInterface::handleStepReplyTimeout()
{
    // Steps are not repeated: one missing reply ends the run. A time-out that fires after the last
    // step finds no name and is ignored.
    const QString step = activeStepName();
    if (step.isEmpty())
        return;
    fail(statusLine(QStringLiteral("Failed"), step, QStringLiteral("No reply from ") + deviceDetails()));
}

void RVRFirmwareUpdateInterface::handleBootloadResponse(VexaRdmSetReply *reply, const QString &senderIp, quint16)
{
    if (!m_stateMachine->isRunning() || !runOpen())
        return;
    // Replies from other addresses or to older requests are dropped without touching the timer, so
    // the wait for the right one goes on.
    if (senderIp != m_ipAddress || !reply || reply->getSequenceNumber() != m_expectedSequence)
        return;
    const QString step = activeStepName();
    if (step.isEmpty())
        return;
    // The step timer is stopped first, or it could report a second failure for the same step.
    const auto invalid = [this] {
        m_stepTimer.stop();
        fail(statusLine(QStringLiteral("Failed"), QStringLiteral("Bootload Process"),
                        QStringLiteral("Invalid Set Response from IP:%1").arg(m_ipAddress)));
    };
    if (!reply->isValid()) {
        invalid();
        return;
    }

    const quint16 pid = reply->getParameterId();
    const QHash<quint16, QString> *reasons = nullptr;
    // The least number of bytes an ACK must carry, because handleBootloadAck() reads them without
    // checking. The six for an image packet are a 16-bit index followed by a 32-bit hold time.
    int needed = 0;
    // The parameter must belong to the active step. A reply for another step is dropped and the
    // time-out keeps running. Past this chain, the reason table is set.
    if (pid == PID_BOOTLOAD_ENTRY && m_bootloadEntryState->active()) {
        reasons = &RVR_BOOTLOAD_ENTRY_NACK_REASONS;
    } else if (pid == PID_BOOTLOAD_SN_LIST && m_targetListState->active()) {
        reasons = &RVR_SN_LIST_NACK_REASONS;
        needed = 1;
    } else if (pid == PID_BOOTLOAD_IMAGE_INFO && m_imageInfoState->active()) {
        reasons = &RVR_IMAGE_INFO_NACK_REASONS;
        needed = 2;
    } else if (pid == PID_BOOTLOAD_IMAGE_FILE && m_imageFileState->active()) {
        reasons = &RVR_FILE_TRANSFER_NACK_REASONS;
        needed = 6;
    } else if (pid == PID_FIRMWARE_UPDATE_BEGIN && m_firmwareUpdateState->active()) {
        reasons = &RVR_FIRMWARE_UPDATE_BEGIN_NACK_REASONS;
        needed = 2;
    } else {
        return;
    }

    const QByteArray data = reply->getValue();
    // Anything but an ACK ends the run here. The reason code is in the first two bytes; shorter
    // data gives code 0, and a code that is not in the step's table gives an empty message.
    if (!reply->isAckMsg()) {
        m_stepTimer.stop();
        const quint16 code = data.size() >= 2 ? bigEndian16(data, 0) : 0;
        fail(statusLine(
            QStringLiteral("Failed"), step,
            QStringLiteral("IP:%1 Error:%2 Message:%3").arg(m_ipAddress, QString::number(code), reasons->value(code))));
        return;
    }
    if (data.size() < needed) {
        invalid();
        return;
    }
    handleBootloadAck(pid, data);
}

// Expects the sender, sequence number, step and data length to have been checked by
// handleBootloadResponse(). Each case updates the counters before it emits its signal, because the
// next packet may be built from them inside the emit.
void RVRFirmwareUpdateInterface::handleBootloadAck(quint16 pid, const QByteArray &data)
{
    switch (pid) {
    case PID_BOOTLOAD_ENTRY:
        m_stepTimer.stop();
        reportStatus(QStringLiteral("Complete"), QStringLiteral("Bootload Entry"),
                     QStringLiteral("%1").arg(deviceDetails()));
        emit signalBootloadEntryComplete();
        break;
    case PID_BOOTLOAD_SN_LIST: {
        m_stepTimer.stop();
        const quint8 count = static_cast<quint8>(data.at(0));
        reportStatus(
            QStringLiteral("Part Complete"), QStringLiteral("Bootload SNList"),
            QStringLiteral("IP:%1 Packet Index:%2 SN Count:%3").arg(m_ipAddress).arg(m_snPartIndex).arg(count));
        // Uses the index of the part just answered, so the index may be raised only after this.
        // The accepted serials move to the list that the summary will query.
        const int moved = newlyAccepted(count, m_snPartIndex, static_cast<int>(m_targetSerials.size()));
        for (int i = 0; i < moved; ++i)
            m_acceptedSerials.append(m_targetSerials.takeFirst());
        ++m_snPartIndex;
        emit signalBootloadSNListPartComplete();
        break;
    }
    case PID_BOOTLOAD_IMAGE_INFO:
        m_stepTimer.stop();
        m_flashBlockSize = bigEndian16(data, 0);
        // The transfer starts at the beginning of a flash block, with the whole block free.
        m_blockBytesLeft = m_flashBlockSize;
        reportStatus(QStringLiteral("Complete"), QStringLiteral("Bootload Image Info"),
                     QStringLiteral("%1 Flash Block Size:%2").arg(deviceDetails()).arg(m_flashBlockSize));
        if (m_flashBlockSize == 0) {
            // No packet could carry data.
            fail(statusLine(QStringLiteral("Failed"), QStringLiteral("Bootload Image Info"),
                            QStringLiteral("%1 Flash Block Size:0").arg(deviceDetails())));
            return;
        }
        emit signalBootloadImageInfoComplete();
        break;
    case PID_BOOTLOAD_IMAGE_FILE: {
        const quint16 index = bigEndian16(data, 0);
        const quint32 hold = bigEndian32(data, 2);
        // The device asks for this time before it gets more data, so the wait comes before the
        // next packet is sent.
        pause(static_cast<int>(cappedHoldTimeMs(hold)));
        // An index other than that of the packet in flight does not advance the transfer; going on
        // would put the counters out of step with the device.
        if (index != m_imagePacketIndex)
            return; // the step's time-out ends a run that stalls here
        m_stepTimer.stop();
        ++m_imagePacketIndex;
        m_holdTime = hold;
        // True when the packet just acknowledged filled the block, including the case where
        // exactly one full packet fitted, hence the + 1. With 512-byte blocks and 200-byte packets
        // the value goes 512, 312, 112 and back to 512. After a short last packet of the image it
        // may be too low, which does not matter because nothing follows.
        if (m_blockBytesLeft < IMAGE_PACKET_DATA + 1)
            m_blockBytesLeft = m_flashBlockSize;
        else
            m_blockBytesLeft = static_cast<quint16>(m_blockBytesLeft - IMAGE_PACKET_DATA);
        reportStatus(QStringLiteral("Part Complete"), QStringLiteral("Bootload Image File"),
                     QStringLiteral("IP:%1 Packet Index:%2 Hold Time:%3 Bytes Transferred: %4")
                         .arg(m_ipAddress)
                         .arg(index)
                         .arg(hold)
                         .arg(m_bytesSent));
        emit signalBootloadImageFilePartComplete();
        break;
    }
    case PID_FIRMWARE_UPDATE_BEGIN:
        m_stepTimer.stop();
        // Gives the device the time it asked for before the first progress request.
        pauseScaled(beginWaitMs(bigEndian16(data, 0)), 0);
        reportStatus(QStringLiteral("Complete"), QStringLiteral("Device Firmware Update Begin"),
                     QStringLiteral("IP:%1").arg(m_ipAddress));
        // Connected before the signal that leads to the first GET request. UniqueConnection keeps
        // a repeated connect from handling each reply twice; the summary removes the connection
        // again.
        connect(m_processor.get(), &VexaMessageProcessor::signalVRdmGetReply, this,
                &RVRFirmwareUpdateInterface::handleDeviceFirmwareUpdateStatusReply, Qt::UniqueConnection);
        emit signalDeviceFirmwareUpdateComplete();
        break;
    default:
        break;
    }
}

// --- Progress and device mode --------------------------------------------------

void RVRFirmwareUpdateInterface::startDeviceFirmwareUpdateStatus()
{
    pauseScaled(PROGRESS_POLL_PAUSE_MS);
    // Entered from the state change and again after each progress reply, so this count covers the
    // whole run and bounds the polling. With a limit of 3, the fourth call fails instead of
    // sending.
    if (++m_progressPolls > MAX_PROGRESS_POLLS) {
        fail(statusLine(QStringLiteral("Failed"), QStringLiteral("Firmware Update Status"),
                        QStringLiteral("Device has not finished the update at %1").arg(deviceDetails())));
        return;
    }
    m_expectedSequence = nextSequenceNumber();
    const QByteArray packet = VexaMessageProcessor::createVRdmGetPacket(m_expectedSequence, m_deviceSerial,
                                                                        PID_FIRMWARE_UPDATE_STATUS, QByteArray());
    if (!sendPacketToDevice(m_ipAddress, packet, true)) {
        fail(sendFailureLine(QStringLiteral("Firmware Update Status"), QStringLiteral("firmware update status"),
                             deviceDetails()));
        return;
    }
    // A progress request is not repeated when its reply is missing, unlike a device mode query,
    // which deviceModeResponseTimeout() sends again.
    m_progressTimer.start(PROGRESS_REPLY_TIMEOUT_MS);
}

void RVRFirmwareUpdateInterface::handleProgressReplyTimeout()
{
    if (!m_firmwareUpdateStatusState->active())
        return;
    fail(statusLine(QStringLiteral("Failed"), QStringLiteral("Firmware Update Status"),
                    QStringLiteral("No reply from %1").arg(deviceDetails())));
}

void RVRFirmwareUpdateInterface::startDeviceModeStatus()
{
    // Called after a pause or from the mode timer; once the run has left the status state, no
    // further query may go out.
    if (!m_firmwareUpdateStatusState->active())
        return;
    m_expectedSequence = nextSequenceNumber();
    const QByteArray packet =
        VexaMessageProcessor::createVRdmGetPacket(m_expectedSequence, m_deviceSerial, PID_DEVICE_MODE, QByteArray());
    if (!sendPacketToDevice(m_ipAddress, packet, true)) {
        fail(sendFailureLine(QStringLiteral("Get Device Mode"), QStringLiteral("get device mode"), deviceDetails()));
        return;
    }
    // Up to 26 of these make the give-up a long wait: it is scaled too.
    m_modeTimer.start(TimeScale::scaled(MODE_REPLY_TIMEOUT_MS, MODE_REPLY_TIMEOUT_FLOOR_MS));
}

void RVRFirmwareUpdateInterface::handleDeviceFirmwareUpdateStatusReply(VexaRdmGetReply *reply, const QString &senderIp,
                                                                       quint16)
{
    if (!reply || senderIp != m_ipAddress || !m_firmwareUpdateStatusState->active() || !runOpen())
        return;
    // An invalid reply is skipped here and does not end the run, so the time-out of the request
    // decides.
    if (reply->getSequenceNumber() != m_expectedSequence || !reply->isValid())
        return;
    const QByteArray data = reply->getValue();
    const bool ack = reply->isAckMsg();
    const bool nack = reply->isNAckMsg();
    if (!ack && !nack)
        return; // ACK_TIMER and the like: the request's time-out still runs

    if (reply->getParameterId() == PID_DEVICE_MODE) {
        // An ACK without data has no mode to read. It is ignored while the mode timer still runs,
        // so the query is repeated later.
        if (ack && data.isEmpty())
            return;
        m_modeTimer.stop();
        // A refused mode query does not fail the run; it goes on to the summary, where the
        // reported firmware decides.
        if (nack) {
            reportStatus(QStringLiteral("Completed"), QStringLiteral("Firmware Update Summary"),
                         QStringLiteral("IP:%1").arg(m_ipAddress));
            emit signalDeviceFirmwareUpdateComplete();
            return;
        }
        const quint8 mode = static_cast<quint8>(data.at(0));
        reportStatus(QStringLiteral("Device - IP:%1, is in Mode %2.").arg(m_ipAddress).arg(mode));
        // Modes 0 and 2 end the wait; with any other the device is asked again after a pause.
        if (mode == 0 || mode == 2) {
            emit signalDeviceFirmwareUpdateComplete();
            return;
        }
        // Counts busy replies over the whole run. Without this limit, a device that keeps
        // answering with a busy mode would hold the run open for good, because each answer stops
        // the time-out.
        if (++m_busyModeReplies > MAX_BUSY_MODE_REPLIES) {
            fail(statusLine(QStringLiteral("Failed"), QStringLiteral("Get Device Mode"),
                            QStringLiteral("Device stays in Mode %1 at %2").arg(mode).arg(deviceDetails())));
            return;
        }
        pauseScaled(MODE_BUSY_PAUSE_MS);
        startDeviceModeStatus();
        return;
    }

    if (reply->getParameterId() == PID_FIRMWARE_UPDATE_STATUS) {
        // The status is read from byte 10, so an ACK needs at least 11 bytes. A shorter one is
        // ignored and the progress timer keeps running.
        if (ack && data.size() < 11)
            return;
        m_progressTimer.stop();
        // A refusal to report progress is not taken as a failure; the device mode is asked instead
        // to find out whether the update is over.
        if (nack) {
            reportStatus(QStringLiteral("Completed"), QStringLiteral("Firmware Update Summary"),
                         QStringLiteral("IP:%1").arg(m_ipAddress));
            startDeviceModeStatus();
            return;
        }
        const quint8 count = static_cast<quint8>(data.at(0));
        const quint8 number = static_cast<quint8>(data.at(1));
        const quint8 status = static_cast<quint8>(data.at(10));
        reportStatus(QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :%2 / %3  Status : %4")
                         .arg(m_ipAddress)
                         .arg(number)
                         .arg(count)
                         .arg(status));
        // Both conditions are needed, because status 2 applies to the device being reported. With
        // 3 devices, "2 / 3" at status 2 keeps polling, and "3 / 3" at status 2 moves on to the
        // device mode.
        if (status == 2 && number == count) {
            pauseScaled(PROGRESS_DONE_PAUSE_MS);
            startDeviceModeStatus();
        } else {
            pauseScaled(PROGRESS_NEXT_PAUSE_MS);
            startDeviceFirmwareUpdateStatus();
        }
    }
}

void RVRFirmwareUpdateInterface::deviceModeResponseTimeout()
{
    m_modeTimer.stop();
    // The count is compared before it is raised, so one more resend goes out than the limit says.
    // With a limit of 2, the first three time-outs resend and the fourth fails. A reply in between
    // does not reset the count.
    if (m_firmwareUpdateStatusState->active() && m_modeRetries <= MODE_MAX_RESENDS) {
        ++m_modeRetries;
        reportStatus(QStringLiteral("In Progress"), QStringLiteral("Device Mode Query"),
                     QStringLiteral("IP:%1").arg(m_ipAddress));
        startDeviceModeStatus();
        return;
    }
    if (!m_stateMachine->isRunning() || !runOpen())
        return;
    fail(statusLine(QStringLiteral("Timeout"), QStringLiteral("Device Mode Query"),
                    QStringLiteral("IP:%1").arg(m_ipAddress)));
}

// --- Summary -------------------------------------------------------------------

void RVRFirmwareUpdateInterface::resetUpdateData()
{
    // Clears the data of one transfer. The run's targets, the passed serials, the pending queries
    // and the image reader are left alone, because the summary still needs them after this call.
    m_deviceSerial.clear();
    m_targetSerials.clear();
    m_acceptedSerials.clear();
    m_firmwareFile.clear();
    setLastStatus(QString());
    m_flashBlockSize = 0;
    m_blockBytesLeft = 0;
    m_bytesSent = 0;
    m_holdTime = 0;
    m_expectedSequence = 0;
    m_snPartIndex = 0;
    m_imagePacketIndex = 0;
}

void RVRFirmwareUpdateInterface::sendSummaryQueries(const QStringList &serials)
{
    for (const QString &serial : serials) {
        // Each query is addressed to the light's own serial and has its own number, under which
        // the reply is later matched to that serial.
        m_expectedSequence = nextSequenceNumber();
        const QByteArray packet =
            VexaMessageProcessor::createVRdmGetPacket(m_expectedSequence, serial, PID_CURRENT_FIRMWARE, QByteArray());
        // A query that could not be sent is not waited for. Its serial cannot get into the passed
        // set, so endRun() counts the run as failed.
        if (sendVexaPacket(m_ipAddress, packet))
            m_summaryPending.insert(m_expectedSequence, serial);
        else
            reportStatus(
                QStringLiteral("Failed"), QStringLiteral("Firmware Update Summary"),
                QStringLiteral("Unable to send get SFT command to IP:%1 Serial:%2").arg(m_ipAddress, m_deviceSerial));
        pause(SUMMARY_SEND_PAUSE_MS);
    }
}

void RVRFirmwareUpdateInterface::startFirmwareUpdateSummary()
{
    // Reached after success and after failure alike, so any of these may still be running; a late
    // time-out would report a failure for a step that is over.
    for (QTimer *timer : {&m_modeTimer, &m_sanitationTimer, &m_stepTimer, &m_progressTimer})
        timer->stop();
    stopDiscoveries();
    disconnect(m_processor.get(), nullptr, this, nullptr);
    // Replaces the bootload and progress handlers, so that from here on GET replies go to the
    // summary alone.
    connect(m_processor.get(), &VexaMessageProcessor::signalVRdmGetReply, this,
            &RVRFirmwareUpdateInterface::handleFirmwareUpdateSummaryReply);

    m_summaryPending.clear();
    // After a failure before any serial was accepted this list is empty and nothing is sent.
    sendSummaryQueries(m_acceptedSerials);
    if (m_flashBlockSize != 0)
        sendSummaryQueries(m_targetSerials);

    const QString ip = m_ipAddress;
    // Must follow the queries, because it empties the serial lists that they are built from.
    resetUpdateData();
    m_ipAddress = ip;

    // With no query outstanding, no reply would come to close the run, so it is closed here.
    if (m_summaryPending.isEmpty())
        endRun();
    else
        m_summaryTimer.start(SUMMARY_REPLY_TIMEOUT_MS);
}

void RVRFirmwareUpdateInterface::handleFirmwareUpdateSummaryReply(VexaRdmGetReply *reply, const QString &senderIp,
                                                                  quint16)
{
    if (!reply || senderIp != m_ipAddress || reply->getParameterId() != PID_CURRENT_FIRMWARE || !reply->isValid())
        return;
    // The answer to one of the queries, from the sub-device it asked.
    const auto pending = m_summaryPending.constFind(reply->getSequenceNumber());
    if (pending == m_summaryPending.constEnd())
        return;
    const QString uid = reply->getSourceUid();
    if (ZQUtilities::serialNumberToInt(uid) != ZQUtilities::serialNumberToInt(pending.value()))
        return;
    const QByteArray data = reply->getValue();
    // Bytes 0 and 1 hold the SFT number, byte 2 the version and byte 3 the build. An ACK with
    // fewer than four bytes falls through to the next branch and is reported as failed.
    if (reply->isAckMsg() && data.size() >= 4) {
        const quint16 sft = bigEndian16(data, 0);
        const quint8 version = static_cast<quint8>(data.at(2));
        const quint8 build = static_cast<quint8>(data.at(3));
        QString line = QStringLiteral("Current Firmware on IP:%1 Serial:%2 is %3")
                           .arg(m_ipAddress, uid, firmwareText(sft, version, build));
        // Compares the same two numbers that startBootloadImageInfo() announced to the device. The
        // reader is kept from the input checks for this purpose.
        if (m_imageReader && sft == m_imageReader->getSFTNumber() && build == m_imageReader->getBuildNumber()) {
            m_passedSerials.insert(ZQUtilities::serialNumberToInt(uid));
            emit signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, QStringList{uid});
            line += QStringLiteral(". Firmware Update Status: Passed");
        } else {
            line += QStringLiteral(". Firmware Update Status: Failed");
        }
        reportStatus(line);
    } else if (reply->isNAckMsg() || reply->isAckMsg()) {
        reportStatus(QStringLiteral("Failed"), QStringLiteral("Current Firmware"),
                     QStringLiteral("IP:%1 Serial:%2").arg(m_ipAddress, uid));
    } else {
        return; // ACK_TIMER: the summary's time-out decides
    }
    // Once the entry is removed, a repeated reply finds no query and is dropped, and the last
    // answer closes the run without waiting for the time-out.
    m_summaryPending.remove(reply->getSequenceNumber());
    if (m_summaryPending.isEmpty())
        endRun();
}

void RVRFirmwareUpdateInterface::handleSummaryTimeout()
{
    // The serials still pending gave no usable answer. They are not in the passed set, so endRun()
    // finishes the run as failed if they are among its targets.
    for (auto it = m_summaryPending.cbegin(); it != m_summaryPending.cend(); ++it)
        reportStatus(QStringLiteral("Failed"), QStringLiteral("Current Firmware"),
                     QStringLiteral("No reply from IP:%1 Serial:%2").arg(m_ipAddress, it.value()));
    m_summaryPending.clear();
    endRun();
}
