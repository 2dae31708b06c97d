/*
 * Updates the firmware of RDM lights behind one supply, one light after another, with a Qt state
 * machine. Entering a state sets m_step and runs an entry method, which sends one request or
 * decides the next move; accepted replies emit the signal that moves the machine on, while
 * failures repeat the step or end the run. First come the input check, light discovery and the
 * device info of the lights, then for each target the steps from version and page size over erase,
 * pages and checksum to the reset. m_sequenceNumber marks the open request, 0 meaning none, and
 * m_tries counts its failures.
 */
#include "firmware/Pathway2FirmwareUpdateInterface.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceModelConstants.h"
#include "dictionary/PropertyNames.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "firmware/BinFile.h"
#include "firmware/FirmwareLogging.h"
#include "firmware/Pathway2ConfigurationCheck.h"
#include "firmware/UUFile.h"
#include "network/NetworkManager.h"
#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaRdmGetReply.h"
#include "protocol/VexaRdmSetReply.h"

#include <QFinalState>
#include <QState>
#include <QStateMachine>

#include <algorithm>
#include <array>

namespace {

// Two bytes for each of the first three fields and four for the version id, which is why
// handleDeviceInfo reads the model at offset 2 and the version at offset 6.
constexpr int DEVICE_INFO_LENGTH = 10; // protocol version, model, category, software version id
constexpr int CHECKSUM_LENGTH = 4;

const QString INPUT_SANITIZATION = QStringLiteral("Input Sanitization");
const QString DEVICE_DISCOVERY = QStringLiteral("Device Discovery");
const QString DEVICE_CONFIG_VERIFY = QStringLiteral("Device Config Verify");
const QString WRITE_FIRMWARE_PAGES = QStringLiteral("Write Firmware Pages");
const QString IN_PROGRESS = QStringLiteral("In Progress");
const QString COMPLETE = QStringLiteral("Complete");
const QString FAILED = QStringLiteral("Failed");

} // namespace

Pathway2FirmwareUpdateInterface::Pathway2FirmwareUpdateInterface()
    : m_readInterface(VexaReadInterface::getInstance())
    , m_messageProcessor(std::make_unique<VexaMessageProcessor>())
    , m_deviceDictionary(DeviceDictionary::getInstance())
    , m_networkManager(NetworkManager::getInstance())
{
    // The processor gets whatever the network manager receives, for as long as this object lives
    // and also between runs; takeReply drops what does not belong to the open request.
    connect(m_networkManager, &NetworkManager::messageReceived, m_messageProcessor.get(),
            &VexaMessageProcessor::messageReceived);
    connect(m_messageProcessor.get(), &VexaMessageProcessor::signalVRdmGetReply, this,
            &Pathway2FirmwareUpdateInterface::handleFirmwareUpdateGetResponse);
    connect(m_messageProcessor.get(), &VexaMessageProcessor::signalVRdmSetReply, this,
            &Pathway2FirmwareUpdateInterface::handleFirmwareUpdateSetResponse);

    // Connected once here: a connection per run would run the handler once
    // per earlier run as well.
    m_stateTimer.setSingleShot(true);
    connect(&m_stateTimer, &QTimer::timeout, this, &Pathway2FirmwareUpdateInterface::handleStateTimeout);
    // Built once and used again by each run, so startRun has to reset the run's fields itself.
    buildStateMachine();
}

Pathway2FirmwareUpdateInterface::~Pathway2FirmwareUpdateInterface() = default;

const QList<Pathway2FirmwareUpdateInterface::StepInfo> &Pathway2FirmwareUpdateInterface::steps()
{
    using Self = Pathway2FirmwareUpdateInterface;
    // One row per state: its entry method, the kind and parameter id of the answer it waits for,
    // its label in failure texts and the signal that repeats it. Reply::None marks a step that
    // waits for no matched answer. A new step needs a row here and its edges in buildStateMachine.
    static const QList<StepInfo> table = {
        {Step::InputSanitization, &Self::startInputSanitization, Reply::None, 0, "", nullptr},
        {Step::LightDiscovery, &Self::startLightDiscovery, Reply::None, 0, "", nullptr},
        {Step::DeviceConfigVerify, &Self::startDeviceConfigVerify, Reply::None, 0, "", nullptr},
        {Step::DeviceInfo, &Self::startDeviceInfo, Reply::Get, PID_DEVICE_INFO, PROPERTY_DEVICE_INFO,
         &Self::signalDeviceInfoRetry},
        {Step::DeviceFirmwareUpdateInit, &Self::startDeviceFirmwareUpdateInit, Reply::None, 0, "", nullptr},
        {Step::SoftwareVersion, &Self::startSoftwareVersion, Reply::Get, PID_SOFTWARE_VERSION_LABEL,
         PROPERTY_FIRMWARE_VERSION, &Self::signalSoftwareVersionRetry},
        {Step::FirmwarePageSize, &Self::startFirmwarePageSize, Reply::Get, PID_UPLOAD_PARAMETER, "Firmware Page Size",
         &Self::signalFirmwarePageSizeRetry},
        {Step::DeviceUnlock, &Self::startDeviceUnlock, Reply::Set, PID_DEVICE_UNLOCK, "Device Unlock",
         &Self::signalDeviceUnlockRetry},
        {Step::DeviceErase, &Self::startDeviceErase, Reply::Set, PID_UPLOAD_PARAMETER, "Device Erase",
         &Self::signalDeviceEraseRetry},
        {Step::SendNumberOfFirmwarePages, &Self::startSendNumberOfFirmwarePages, Reply::Set, PID_UPLOAD_PARAMETER,
         "Send Number of Firmware Pages", &Self::signalSendNumberOfFirmwarePagesRetry},
        {Step::WriteFirmwarePages, &Self::startWriteFirmwarePages, Reply::Set, PID_FIRMWARE_PAGE,
         "Write Firmware Pages", &Self::signalWriteFirmwareSinglePageRetry},
        // The queued answer to a page write carries the page parameter.
        {Step::AckTimer, &Self::startAckTimer, Reply::Get, PID_FIRMWARE_PAGE, "ACK TIMER", &Self::signalStartAckTimer},
        {Step::VerifyChecksum, &Self::startVerifyChecksum, Reply::Get, PID_UPLOAD_PARAMETER, "Verify Checksum",
         &Self::signalVerifyChecksumRetry},
        {Step::DeviceReset, &Self::startDeviceReset, Reply::None, 0, "", nullptr},
        {Step::VerifySoftwareVersion, &Self::startVerifySoftwareVersion, Reply::Get, PID_SOFTWARE_VERSION_LABEL,
         "Verify Firmware Version", &Self::signalVerifySoftwareVersionRetry},
        {Step::Summary, &Self::startFirmwareUpdateSummary, Reply::None, 0, "", nullptr},
    };
    return table;
}

// Gives null for steps without a request and for Idle, which has no row, so replies and timeouts
// that come in such a step are not counted as tries.
const Pathway2FirmwareUpdateInterface::StepInfo *Pathway2FirmwareUpdateInterface::requestStep(Step step)
{
    for (const StepInfo &info : steps()) {
        if (info.step == step)
            return info.reply == Reply::None ? nullptr : &info;
    }
    return nullptr;
}

void Pathway2FirmwareUpdateInterface::buildStateMachine()
{
    using Self = Pathway2FirmwareUpdateInterface;
    struct Edge
    {
        Step from;
        void (Self::*signal)();
        Step to;
    };
    // The moves on; every request step also re-enters itself on its retry signal.
    static const Edge edges[] = {
        {Step::InputSanitization, &Self::signalInputSanitizationComplete, Step::LightDiscovery},
        {Step::LightDiscovery, &Self::signalLightDiscoveryComplete, Step::DeviceConfigVerify},
        {Step::DeviceConfigVerify, &Self::signalDeviceInfoInitComplete, Step::DeviceInfo},
        {Step::DeviceConfigVerify, &Self::signalDeviceConfigVerifyComplete, Step::DeviceFirmwareUpdateInit},
        {Step::DeviceInfo, &Self::signalDeviceInfoComplete, Step::DeviceConfigVerify},
        {Step::DeviceFirmwareUpdateInit, &Self::signalDeviceFirmwareUpdateInitComplete, Step::SoftwareVersion},
        {Step::DeviceFirmwareUpdateInit, &Self::signalAllDevicesComplete, Step::Summary},
        {Step::SoftwareVersion, &Self::signalSoftwareVersionComplete, Step::FirmwarePageSize},
        {Step::FirmwarePageSize, &Self::signalFirmwarePageSizeComplete, Step::DeviceUnlock},
        {Step::DeviceUnlock, &Self::signalDeviceUnlockComplete, Step::DeviceErase},
        {Step::DeviceErase, &Self::signalDeviceEraseComplete, Step::SendNumberOfFirmwarePages},
        {Step::SendNumberOfFirmwarePages, &Self::signalSendNumberOfFirmwarePagesComplete, Step::WriteFirmwarePages},
        {Step::WriteFirmwarePages, &Self::signalWriteFirmwareSinglePageComplete, Step::WriteFirmwarePages},
        {Step::WriteFirmwarePages, &Self::signalStartAckTimer, Step::AckTimer},
        {Step::WriteFirmwarePages, &Self::signalWriteFirmwarePagesComplete, Step::VerifyChecksum},
        {Step::AckTimer, &Self::endOfAckTimer, Step::WriteFirmwarePages},
        {Step::VerifyChecksum, &Self::signalVerifyChecksumComplete, Step::DeviceReset},
        {Step::DeviceReset, &Self::signalDeviceResetComplete, Step::VerifySoftwareVersion},
        {Step::VerifySoftwareVersion, &Self::signalVerifySoftwareVersionComplete, Step::DeviceFirmwareUpdateInit},
    };

    m_stateMachine = new QStateMachine(this);
    // Indexed by the step's value, so Summary has to keep the highest one, and a step used in an
    // edge needs a row in steps() or its pointer here stays null.
    std::array<QAbstractState *, static_cast<int>(Step::Summary) + 1> states{};
    const auto state = [&states](Step step) { return states[static_cast<int>(step)]; };
    for (const StepInfo &info : steps()) {
        // A final state has no way out, which is also why the cast to QState below holds: no edge
        // starts at Summary.
        QAbstractState *entered = info.step == Step::Summary
            ? static_cast<QAbstractState *>(new QFinalState(m_stateMachine))
            : new QState(m_stateMachine);
        states[static_cast<int>(info.step)] = entered;
        connect(entered, &QAbstractState::entered, this, [this, step = info.step, slot = info.entry] {
            // Set before the entry method runs, since replies and timeouts are judged by m_step
            // and the method may already send a request.
            m_step = step;
            (this->*slot)();
        });
    }
    for (const Edge &edge : edges)
        static_cast<QState *>(state(edge.from))->addTransition(this, edge.signal, state(edge.to));
    for (const StepInfo &info : steps()) {
        if (info.step == Step::Summary)
            continue;
        auto *running = static_cast<QState *>(state(info.step));
        // A transition from a state to itself leaves and enters it again, so the entry method runs
        // anew and sends the request under a new sequence number.
        if (info.retry)
            running->addTransition(this, info.retry, running);
        // Gives endRun and abort one way to Summary from whatever step is active.
        running->addTransition(this, &Self::terminateFirmwareUpdate, state(Step::Summary));
    }
    m_stateMachine->setInitialState(state(Step::InputSanitization));
}

// ------------------------------------------------------------ operations

void Pathway2FirmwareUpdateInterface::updateFirmware(const QString &address, const QStringList &serialNumbers,
                                                     const QString &, const QString &fileName)
{
    startRun(address, fileName, serialNumbers);
}

void Pathway2FirmwareUpdateInterface::updateFirmware(const QString &address, bool, const QString &fileName)
{
    // An empty list stands for every light behind the supply: startDeviceConfigVerify fills it
    // with the lights that gave their device info.
    startRun(address, fileName, QStringList());
}

void Pathway2FirmwareUpdateInterface::updateFirmwareMulti(const QList<AddressSerialPair> &, const QString &)
{
}

void Pathway2FirmwareUpdateInterface::abort()
{
    if (!m_stateMachine->isRunning())
        return;
    // Marked before the signal, because Summary asks runFailed() for the result and may be entered
    // while the signal is being emitted.
    markRunFailed();
    emit terminateFirmwareUpdate();
}

void Pathway2FirmwareUpdateInterface::startRun(const QString &address, const QString &filePath,
                                               const QStringList &serialNumbers)
{
    if (m_stateMachine->isRunning()) {
        qCWarning(lcFirmwareUpdate) << "Pathway2FirmwareUpdateInterface: an update is already running";
        return;
    }
    emit signalUpdateFirmwareState(FIRMWARE_UPDATE_STARTED, serialNumbers);

    m_ipAddress = address;
    m_filePath = filePath;
    m_serialNumberList = serialNumbers;
    m_serialNumber.clear();
    m_deviceInfoMap.clear();
    // Entries of an earlier run would be listed in this run's summary and count towards its
    // success.
    m_firmwareVersionMap.clear();
    m_lightPortMap.clear();
    m_pageSize = DEFAULT_PAGE_SIZE;
    m_pageCount = 0;
    m_pageIndex = 0;
    m_tries = 0;
    m_sequenceNumber = 0;
    setLastStatus(QString());
    m_step = Step::Idle;
    // The serials are cleaned here, so the type check and the search among the discovered lights
    // work on the sanitized form.
    for (QString &serial : m_serialNumberList)
        serial = ZQUtilities::sanitizeSerialNumber(serial);

    beginRun();
    m_stateMachine->start();
}

// ------------------------------------------------------------ input check

void Pathway2FirmwareUpdateInterface::startInputSanitization()
{
    // The discovery goes out first and the local checks run meanwhile. Passing them does not move
    // the machine on: that is left to supplyDiscovered, and this timer ends the step when no
    // supply answers.
    m_stateTimer.start(INPUT_SANITIZATION_TIMEOUT_MS);
    const bool discoverySent =
        discoverDevice(m_ipAddress, [this](const QString &serialNumber) { supplyDiscovered(serialNumber); }) != 0;
    if (!discoverySent)
        reportStatus(FAILED, INPUT_SANITIZATION,
                     QStringLiteral("Unable to send discover command to IP:") + m_ipAddress);

    for (const QString &serial : std::as_const(m_serialNumberList)) {
        const DeviceEntryTypes::DeviceType type =
            m_deviceDictionary->getDeviceType(ZQUtilities::serialNumberToInt(serial));
        if (!m_deviceDictionary->isRDMFixture(type)) {
            endRun(statusLine(FAILED, INPUT_SANITIZATION,
                              QStringLiteral("Serial number list contains different type of device (%1-%2)")
                                  .arg(serial)
                                  .arg(static_cast<int>(type))));
            return;
        }
    }
    reportStatus(IN_PROGRESS, INPUT_SANITIZATION,
                 QStringLiteral("Serial number list contains supported devices. Type: ") + DE_TYPE_NAME_RDM_FIXTURE);

    openImage();
    // An unsent discovery ends the run here too, as no answer would come to move the machine on.
    // m_fileParser is null when the file type was not supported.
    if (discoverySent && m_fileParser && m_fileParser->isValid()) {
        reportStatus(IN_PROGRESS, INPUT_SANITIZATION,
                     QStringLiteral("File integrity check passed, File: ") + m_filePath);
        return;
    }
    endRun(statusLine(FAILED, INPUT_SANITIZATION, QStringLiteral("File integrity check failed, File: ") + m_filePath));
}

void Pathway2FirmwareUpdateInterface::openImage()
{
    // Emptied first, so that an unsupported type leaves no parser from an earlier run that would
    // pass the validity test.
    m_fileParser.reset();
    const FirmwareFileType type = imageFileType(m_filePath);
    if (type == FirmwareFileType::UU)
        m_fileParser = std::make_unique<UUFile>(m_filePath);
    else if (type == FirmwareFileType::BIN)
        m_fileParser = std::make_unique<BinFile>(m_filePath);
    else
        reportStatus(FAILED, INPUT_SANITIZATION, QStringLiteral("File format is unsupported File: ") + m_filePath);
}

void Pathway2FirmwareUpdateInterface::supplyDiscovered(const QString &serialNumber)
{
    // A late or repeated answer, after the step has moved on, must not replace m_serialNumber,
    // which by then may name a light.
    if (!m_stateMachine->isRunning() || m_step != Step::InputSanitization)
        return;
    m_stateTimer.stop();

    const DeviceEntryTypes::DeviceType type =
        m_deviceDictionary->getDeviceType(ZQUtilities::serialNumberToInt(serialNumber));
    if (m_deviceDictionary->isPowerDataSupply(type)) {
        // The supply's serial is held only until startDeviceConfigVerify puts a light in its
        // place. Until then a filled value also tells handleStateTimeout that the supply was
        // found.
        m_serialNumber = serialNumber;
        reportStatus(COMPLETE, INPUT_SANITIZATION,
                     QStringLiteral("Valid device discovered at IP:%1 Serial:%2 Type:%3")
                         .arg(m_ipAddress, serialNumber, DE_TYPE_NAME_HXU));
        emit signalInputSanitizationComplete();
        return;
    }
    endRun(statusLine(FAILED, INPUT_SANITIZATION,
                      QStringLiteral("Incompatible device discovered at IP:%1 (%2-%3)")
                          .arg(m_ipAddress, serialNumber)
                          .arg(static_cast<int>(type))));
}

// --------------------------------------------------------- light discovery

void Pathway2FirmwareUpdateInterface::startLightDiscovery()
{
    m_lightPortMap.clear();
    reportStatus(IN_PROGRESS, QStringLiteral("Discover Targets Devices"),
                 QStringLiteral("Discover devices for firmware update at IP:") + m_ipAddress);
    stopDeviceDiscovery();
    LightDiscoveryHandlers handlers;
    handlers.light = [this](quint8 port, const QString &serialNumber, const QString &) {
        // Keyed by serial number, so a light that answers twice keeps one entry, with the port of
        // its last answer.
        m_lightPortMap.insert(serialNumber, port);
        reportStatus(
            IN_PROGRESS, DEVICE_DISCOVERY,
            QStringLiteral("Lights discovered at IP:%1 Serial:%2 Port:%3").arg(m_ipAddress, serialNumber).arg(port));
    };
    handlers.end = [this](bool timedOut) {
        if (timedOut)
            endRun(QString());
        else
            checkDiscoveredLights();
    };
    // A result of 0 is taken as a failed start and ends the run here instead of waiting for the
    // end handler.
    if (discoverLightsBehind(m_ipAddress, 3, TimeScale::scaled(LIGHT_DISCOVERY_WINDOW_MS), handlers) == 0)
        endRun(statusLine(FAILED, DEVICE_DISCOVERY,
                          QStringLiteral("No devices specified for firmware update at IP:") + m_ipAddress));
}

void Pathway2FirmwareUpdateInterface::checkDiscoveredLights()
{
    if (m_lightPortMap.isEmpty()) {
        endRun(statusLine(FAILED, DEVICE_DISCOVERY, QStringLiteral("No devices discovered")));
        return;
    }
    bool missing = false;
    QStringList discovered;
    // The loop goes on after a miss, so the status names each target that was not found before the
    // run ends. With no targets given it does nothing.
    for (const QString &target : std::as_const(m_serialNumberList)) {
        const QString serial = discoveredSerialOf(m_lightPortMap, target);
        if (serial.isEmpty()) {
            missing = true;
            reportStatus(IN_PROGRESS, DEVICE_DISCOVERY, QStringLiteral("Target device not discovered: ") + target);
        }
        discovered.append(serial);
    }
    if (missing) {
        endRun(statusLine(FAILED, DEVICE_DISCOVERY, QStringLiteral("Not all target devices were discovered")));
        return;
    }
    // From here on the targets go under the serials the lights report.
    m_serialNumberList = discovered;
    reportStatus(COMPLETE, DEVICE_DISCOVERY, QStringLiteral("Lights discovery complete"));
    emit signalLightDiscoveryComplete();
}

// ------------------------------------------------------ configuration check

void Pathway2FirmwareUpdateInterface::startDeviceConfigVerify()
{
    // This step and DeviceInfo take turns: the first light of the map is asked, handleDeviceInfo
    // removes it, and the step is entered again until the map is empty. With three lights it is
    // entered four times, and only the last entry runs the checks below.
    if (!m_lightPortMap.isEmpty()) {
        m_serialNumber = m_lightPortMap.firstKey().trimmed();
        m_port = m_lightPortMap.first();
        m_tries = 0;
        reportStatus(IN_PROGRESS, DEVICE_CONFIG_VERIFY,
                     QStringLiteral("Reading Device Info for Device ") + m_serialNumber);
        emit signalDeviceInfoInitComplete();
        return;
    }
    // No targets were named, so each light that gave its info becomes one, in ascending order of
    // serial.
    if (m_serialNumberList.isEmpty())
        m_serialNumberList = m_deviceInfoMap.keys();

    // The port check looks at all the lights in m_deviceInfoMap, the model check only at the
    // targets. Both run before a light is unlocked or erased, so a refusal leaves their firmware
    // as it was.
    if (!devicePortConfigurationIsValid()) {
        endRun(statusLine(FAILED, DEVICE_CONFIG_VERIFY,
                          QStringLiteral("One or more connected devices prevent firmware update on the above ports.")));
        return;
    }
    if (!allTargetDeviceModelIDsMatch()) {
        endRun(statusLine(FAILED, DEVICE_CONFIG_VERIFY, QStringLiteral("Target devices are not all the same model")));
        return;
    }
    reportStatus(COMPLETE, DEVICE_CONFIG_VERIFY, QStringLiteral("Verified all target devices are the same model"));
    reportStatus(QStringLiteral("Status: Firmware Updating %1 Device(s)").arg(m_serialNumberList.size()));
    emit signalDeviceConfigVerifyComplete();
}

bool Pathway2FirmwareUpdateInterface::devicePortConfigurationIsValid()
{
    const QStringList lines = Pathway2ConfigurationCheck::crowdedPortLines(m_deviceInfoMap);
    for (const QString &line : lines)
        reportStatus(line);
    return lines.isEmpty();
}

bool Pathway2FirmwareUpdateInterface::allTargetDeviceModelIDsMatch()
{
    // An empty list would yield no mismatch line and so pass; it is refused instead.
    if (m_serialNumberList.isEmpty())
        return false;
    const QStringList lines = Pathway2ConfigurationCheck::modelMismatchLines(m_serialNumberList, m_deviceInfoMap);
    for (const QString &line : lines)
        reportStatus(line);
    return lines.isEmpty();
}

bool Pathway2FirmwareUpdateInterface::deviceHasSingleDevicePerPortIssue(quint16 deviceModelID)
{
    return Pathway2ConfigurationCheck::mustBeAloneOnPort(deviceModelID);
}

// ------------------------------------------------------------ request steps

bool Pathway2FirmwareUpdateInterface::sendPacketToDevice(const QString &ipAddress, const QByteArray &packet,
                                                         bool stopTimerOnFailure)
{
    const bool sent = sendVexaPacket(ipAddress, packet);
    if (!sent && stopTimerOnFailure)
        m_stateTimer.stop();
    return sent;
}

bool Pathway2FirmwareUpdateInterface::sendRequest(Request kind, quint16 parameter, const QByteArray &data,
                                                  int timeoutMs, const QString &failureText)
{
    // A new number for each send, repeats included, so a late answer to an earlier try does not
    // match the open request.
    m_sequenceNumber = nextSequenceNumber();
    QByteArray packet;
    switch (kind) {
    case Request::Get:
        packet = VexaMessageProcessor::createVRdmGetPacket(m_sequenceNumber, m_serialNumber, parameter, data);
        break;
    case Request::Set:
        packet = VexaMessageProcessor::createVRdmSetPacket(m_sequenceNumber, m_serialNumber, parameter, data);
        break;
    // For the two upload kinds the parameter is the one-byte upload parameter, not a PID, while
    // the answer is expected under PID_UPLOAD_PARAMETER, as the rows of steps() show.
    case Request::UploadGet:
        packet = VexaMessageProcessor::createVexaRdmGetManufacturerUploadParamPacket(m_sequenceNumber, m_serialNumber,
                                                                                     static_cast<quint8>(parameter), 0);
        break;
    // The value comes as two bytes, high first, and is joined again here: 300 pages come as 01 2C
    // and become 300.
    case Request::UploadSet:
        packet = VexaMessageProcessor::createVexaRdmSetManufacturerUploadParamPacket(
            m_sequenceNumber, m_serialNumber, static_cast<quint8>(parameter), bigEndian16(data));
        break;
    }
    // Started before the send, so a failed send can stop it again. A timeout of 0, as for the
    // reset, starts no timer.
    if (timeoutMs > 0)
        m_stateTimer.start(timeoutMs);
    if (sendPacketToDevice(m_ipAddress, packet, true))
        return true;
    // A send failure is final: it ends the run at once and uses no further tries.
    endRun(failureText);
    return false;
}

QString Pathway2FirmwareUpdateInterface::pageSendFailure() const
{
    return sendFailureLine(WRITE_FIRMWARE_PAGES, QStringLiteral("Write Firmware Page"), ipSerial())
        + QStringLiteral(" Page:") + QString::number(m_pageIndex);
}

void Pathway2FirmwareUpdateInterface::startDeviceInfo()
{
    sendRequest(Request::Get, PID_DEVICE_INFO, {}, REQUEST_TIMEOUT_MS,
                sendFailureLine(PROPERTY_DEVICE_INFO, PROPERTY_DEVICE_INFO, ipSerial()));
}

void Pathway2FirmwareUpdateInterface::startDeviceFirmwareUpdateInit()
{
    // Entered once per target and once more at the end. The head of the list is the light being
    // updated; handleUpdatedVersion removes it, so an empty list means that all targets are done.
    if (m_serialNumberList.isEmpty()) {
        emit signalAllDevicesComplete();
        return;
    }
    m_serialNumber = m_serialNumberList.first().trimmed();
    m_pageCount = 0;
    m_pageIndex = 0;
    m_tries = 0;
    reportStatus(QStringLiteral("Status: Starting Firmware Update for Device ") + m_serialNumber);
    emit signalDeviceFirmwareUpdateInitComplete();
}

void Pathway2FirmwareUpdateInterface::startSoftwareVersion()
{
    sendRequest(Request::Get, PID_SOFTWARE_VERSION_LABEL, {}, REQUEST_TIMEOUT_MS,
                sendFailureLine(QStringLiteral("Software Version"), QStringLiteral("Software Version"), ipSerial()));
}

void Pathway2FirmwareUpdateInterface::startFirmwarePageSize()
{
    sendRequest(Request::UploadGet, UPLOAD_READ_PAGE_SIZE, {}, REQUEST_TIMEOUT_MS,
                sendFailureLine(QStringLiteral("Firmware Page Size"), QStringLiteral("Get Page Size"), ipSerial()));
}

void Pathway2FirmwareUpdateInterface::startDeviceUnlock()
{
    sendRequest(Request::Set, PID_DEVICE_UNLOCK, QByteArray(1, static_cast<char>(VexaDeviceKeys::pathway2UnlockCode())),
                REQUEST_TIMEOUT_MS,
                sendFailureLine(QStringLiteral("Device Unlock"), QStringLiteral("Device Unlock"), ipSerial()));
}

void Pathway2FirmwareUpdateInterface::startDeviceErase()
{
    sendRequest(Request::UploadSet, UPLOAD_ERASE, bigEndianBytes(0), REQUEST_TIMEOUT_MS,
                sendFailureLine(QStringLiteral("Device Setup"), QStringLiteral("Device Erase"), ipSerial()));
}

void Pathway2FirmwareUpdateInterface::startSendNumberOfFirmwarePages()
{
    const QString state = QStringLiteral("Send Number of Firmware Pages");
    // Asked only after handlePageSize has given the parser the light's page size.
    const quint32 pages = m_fileParser ? m_fileParser->getPageCount() : 0;
    // The count is sent in 16 bits: 0x10000 pages would be cut to 0.
    if (pages > 0xFFFF) {
        m_sequenceNumber = 0;
        endRun(statusLine(FAILED, state,
                          QStringLiteral("Image has too many pages for ") + ipSerial() + QStringLiteral(" Pages:")
                              + QString::number(pages)));
        return;
    }
    m_pageCount = static_cast<quint16>(pages);
    sendRequest(Request::UploadSet, UPLOAD_NUMBER_OF_PAGES, bigEndianBytes(m_pageCount), REQUEST_TIMEOUT_MS,
                sendFailureLine(state, QStringLiteral("Number of Pages"), ipSerial()));
}

void Pathway2FirmwareUpdateInterface::startWriteFirmwarePages()
{
    // Entered for each send of a page and once more after the last. Indexes run from 0, so with
    // 512 pages the last is 511 and index 512 moves on to the checksum; an image without pages
    // goes there directly.
    if (m_pageIndex >= m_pageCount) {
        emit signalWriteFirmwarePagesComplete();
        return;
    }
    // The payload is the page number, high byte first, and then the page: page 5 with 64 bytes
    // starts with 00 05 and has 66 bytes in all.
    sendRequest(Request::Set, PID_FIRMWARE_PAGE,
                bigEndianBytes(m_pageIndex) + m_fileParser->getUnformattedFilePage(m_pageIndex), REQUEST_TIMEOUT_MS,
                pageSendFailure());
}

void Pathway2FirmwareUpdateInterface::startAckTimer()
{
    // Asks for the light's queued message instead of writing the page again. It has its own
    // timeout, and its answer decides in handleQueuedReply whether the page is done.
    sendRequest(Request::Get, PID_QUEUED_MESSAGE, QByteArray(1, char(STATUS_TYPE_ERROR)), ACK_TIMER_REQUEST_TIMEOUT_MS,
                pageSendFailure());
}

void Pathway2FirmwareUpdateInterface::startVerifyChecksum()
{
    sendRequest(Request::UploadGet, UPLOAD_READ_CHECKSUM, {}, REQUEST_TIMEOUT_MS,
                sendFailureLine(QStringLiteral("Verify Checksum"), QStringLiteral("Get Checksum"), ipSerial()));
}

void Pathway2FirmwareUpdateInterface::startDeviceReset()
{
    // No answer is awaited: timeout 0 starts no timer, and the step's Reply::None lets takeReply
    // pass over an answer. The fixed wait below gives the light time to restart before its version
    // is asked.
    sendRequest(Request::UploadSet, UPLOAD_RESET, bigEndianBytes(0), 0,
                sendFailureLine(QStringLiteral("Device Reset"), QStringLiteral("Device Reset"), ipSerial()));
    pauseScaled(RESET_WAIT_MS);
    emit signalDeviceResetComplete();
}

void Pathway2FirmwareUpdateInterface::startVerifySoftwareVersion()
{
    sendRequest(
        Request::Get, PID_SOFTWARE_VERSION_LABEL, {}, REQUEST_TIMEOUT_MS,
        sendFailureLine(QStringLiteral("Verify Firmware Version"), QStringLiteral("Software Version"), ipSerial()));
}

// ------------------------------------------------------------------ replies

bool Pathway2FirmwareUpdateInterface::takeReply(const VexaRdmMessage *reply, const QString &senderIp, bool usable,
                                                Reply kind)
{
    // Messages from other addresses, or while no run is on, are dropped before anything else is
    // looked at; they must not use up tries of the open request.
    if (!m_stateMachine->isRunning() || !sameAddress(senderIp, m_ipAddress))
        return false;
    // A wrong number or source is dropped without costing a try as well. A null reply has no
    // number to compare, so it goes on to the next test and may count there.
    if (reply && !answersRequest(m_sequenceNumber, reply->getSequenceNumber(), reply->getSourceUid(), m_serialNumber))
        return false;
    // Counts as a failed try only when the step waits for this kind. The timer is left running,
    // since the retry starts it anew and endRun stops it.
    if (!reply || !usable) {
        kind == Reply::Get ? handleInvalidGetResponse() : handleInvalidSetResponse();
        return false;
    }
    // The parameter id must be the one in the step's row, so an answer about something else leaves
    // the request open and the timer running.
    const StepInfo *step = requestStep(m_step);
    if (!step || step->reply != kind || step->replyParameter != reply->getParameterId())
        return false;
    m_stateTimer.stop();
    // Each answer is taken once; a copy of it finds no request any more.
    m_sequenceNumber = 0;
    return true;
}

void Pathway2FirmwareUpdateInterface::handleFirmwareUpdateGetResponse(VexaRdmGetReply *reply, const QString &senderIp,
                                                                      quint16)
{
    if (!takeReply(reply, senderIp, reply && reply->isValid(), Reply::Get))
        return;
    const QByteArray data = reply->getValue();
    // Tested before the ACK check below, because for a queued message an ACK_TIMER is a regular
    // answer and not a failed try.
    if (m_step == Step::AckTimer) {
        handleQueuedReply(*reply, data);
        return;
    }
    // A NACK, and an ACK_TIMER or ACK_OVERFLOW that this method never
    // follows up, are failed tries.
    if (!reply->isAckMsg()) {
        failedTry(Failure::Nack, bigEndian16(data));
        return;
    }
    switch (m_step) {
    case Step::DeviceInfo:
        handleDeviceInfo(data);
        break;
    case Step::SoftwareVersion:
        // This version is only reported; m_firmwareVersionMap takes the one read after the update.
        m_tries = 0;
        reportStatus(COMPLETE, PROPERTY_FIRMWARE_VERSION,
                     ipSerial() + QStringLiteral(" Firmware Version: ") + QString::fromUtf8(data));
        emit signalSoftwareVersionComplete();
        break;
    case Step::FirmwarePageSize:
        handlePageSize(data);
        break;
    case Step::VerifyChecksum:
        handleChecksum(data);
        break;
    case Step::VerifySoftwareVersion:
        handleUpdatedVersion(data);
        break;
    default:
        break;
    }
}

void Pathway2FirmwareUpdateInterface::handleQueuedReply(const VexaRdmGetReply &reply, const QByteArray &data)
{
    if (reply.isAckMsg()) {
        // An ACK here stands for the page write that was answered with ACK_TIMER, so the page
        // index moves on and WriteFirmwarePages sends the next page.
        reportStatus(QStringLiteral("Ack message"), QStringLiteral("ACK TIMER"), ipSerial());
        reportStatus(QStringLiteral("Page Write Complete"), WRITE_FIRMWARE_PAGES, ipSerialPage());
        m_tries = 0;
        ++m_pageIndex;
        emit endOfAckTimer();
    } else if (reply.isAckTimer()) {
        retryAfterAckTimer(bigEndian16(data));
    } else {
        // Unlike a NACK to the page write itself, this ends the run without another try.
        endRun(statusLine(FAILED, QStringLiteral("ACK TIMER"),
                          ipSerialPage()
                              + QStringLiteral(" Queued response was neither ACK nor ACK_TIMER (type %1)")
                                    .arg(reply.getResponseType())));
    }
}

void Pathway2FirmwareUpdateInterface::handleDeviceInfo(const QByteArray &data)
{
    if (data.size() < DEVICE_INFO_LENGTH) {
        failedTry(Failure::Invalid);
        return;
    }
    m_tries = 0;
    DeviceInfo info;
    info.port = m_port;
    // Data that starts with 01 00 00 61 gives model 0x0061.
    info.deviceModelID = bigEndian16(data, 2);
    info.softwareVersionID = bigEndian32(data, 6);
    reportStatus(IN_PROGRESS, PROPERTY_DEVICE_INFO,
                 QStringLiteral("%1 Port:%2 DeviceID: %3 SoftwareID: %4")
                     .arg(ipSerial())
                     .arg(m_port)
                     .arg(info.deviceModelID)
                     .arg(hex32(info.softwareVersionID)));
    m_deviceInfoMap.insert(m_serialNumber, info);
    // Without the removal startDeviceConfigVerify would ask the same light again and again. Its
    // record stays in m_deviceInfoMap, where the later checks look it up.
    m_lightPortMap.remove(m_serialNumber);
    emit signalDeviceInfoComplete();
}

void Pathway2FirmwareUpdateInterface::handlePageSize(const QByteArray &data)
{
    // A page size of 0 cannot divide the image: the answer is unusable.
    if (data.isEmpty() || static_cast<quint8>(data.at(0)) == 0) {
        failedTry(Failure::Invalid);
        return;
    }
    m_tries = 0;
    // One byte, so 1 to 255 bytes a page. The parser is shared by all targets and gets the size
    // anew for each light.
    m_pageSize = static_cast<quint8>(data.at(0));
    m_fileParser->setPageSize(m_pageSize);
    reportStatus(COMPLETE, QStringLiteral("Firmware Page Size"),
                 ipSerial() + QStringLiteral(" Firmware Page Size: ") + QString::number(m_pageSize));
    pause(STEP_PAUSE_MS);
    emit signalFirmwarePageSizeComplete();
}

void Pathway2FirmwareUpdateInterface::handleChecksum(const QByteArray &data)
{
    if (data.size() < CHECKSUM_LENGTH) {
        failedTry(Failure::Invalid);
        return;
    }
    m_tries = 0;
    const quint32 received = bigEndian32(data);
    // The sum over the parser's pages is compared with the light's four-byte answer. A difference
    // ends the run without a retry and before the reset, and targets still waiting in the list are
    // not started.
    const quint32 expected = m_fileParser ? m_fileParser->pageByteSum() : 0;
    const QString step = QStringLiteral("Verify Checksum");
    const QString details = ipSerial() + QStringLiteral(" Received Checksum:") + hex32(received)
        + QStringLiteral(" Expected Checksum:") + hex32(expected);
    if (received != expected) {
        endRun(statusLine(FAILED, step, details));
        return;
    }
    reportStatus(COMPLETE, step, details);
    pause(STEP_PAUSE_MS);
    emit signalVerifyChecksumComplete();
}

void Pathway2FirmwareUpdateInterface::handleUpdatedVersion(const QByteArray &data)
{
    m_tries = 0;
    const QString label = QString::fromUtf8(data);
    // An acknowledged label is enough for success: it is not compared with the version read before
    // the update.
    m_firmwareVersionMap.insert(m_serialNumber, label);
    // Removing the head makes the next target current, and the empty list is part of the success
    // test in startFirmwareUpdateSummary.
    if (!m_serialNumberList.isEmpty())
        m_serialNumberList.removeFirst();
    reportStatus(COMPLETE, QStringLiteral("Verify Firmware Version"),
                 ipSerial() + QStringLiteral(" Firmware Version: ") + label);
    reportStatus(QStringLiteral("Status: Firmware Update Complete for Device %1, Remaining Devices: %2")
                     .arg(m_serialNumber)
                     .arg(m_serialNumberList.size()));
    emit signalVerifySoftwareVersionComplete();
}

void Pathway2FirmwareUpdateInterface::handleFirmwareUpdateSetResponse(VexaRdmSetReply *reply, const QString &senderIp,
                                                                      quint16)
{
    // An ACK_TIMER is let through even where isValid() is false, as the page write has to handle
    // it.
    if (!takeReply(reply, senderIp, reply && (reply->isValid() || reply->isAckTimerMsg()), Reply::Set))
        return;
    const QByteArray data = reply->getValue();
    // Only a page write may be answered with ACK_TIMER and then polled; in the other Set steps
    // anything but an ACK is a failed try, its error number taken from the reply's data.
    if (m_step == Step::WriteFirmwarePages && reply->isAckMsg())
        eventWriteFirmwarePageComplete(
            statusLine(QStringLiteral("Page Write Complete"), WRITE_FIRMWARE_PAGES, ipSerialPage()));
    else if (m_step == Step::WriteFirmwarePages && reply->isAckTimerMsg())
        retryAfterAckTimer(bigEndian16(data));
    else if (!reply->isAckMsg())
        failedTry(Failure::Nack, bigEndian16(data));
    else
        handleSetAck();
}

void Pathway2FirmwareUpdateInterface::handleSetAck()
{
    m_tries = 0;
    switch (m_step) {
    case Step::DeviceUnlock:
        reportStatus(COMPLETE, QStringLiteral("Device Unlock"), ipSerial());
        // The pause comes before the signal, so the erase request is held back until it is over;
        // the two cases below do the same.
        pause(UNLOCK_PAUSE_MS);
        emit signalDeviceUnlockComplete();
        break;
    case Step::DeviceErase:
        reportStatus(COMPLETE, QStringLiteral("Erase Device"), ipSerial());
        pauseScaled(ERASE_PAUSE_MS);
        emit signalDeviceEraseComplete();
        break;
    case Step::SendNumberOfFirmwarePages:
        reportStatus(COMPLETE, QStringLiteral("Send Number of Firmware Pages"), ipSerial());
        pause(STEP_PAUSE_MS);
        emit signalSendNumberOfFirmwarePagesComplete();
        break;
    default:
        break;
    }
}

// An unusable Get answer during a Set step says nothing about the open request and costs no try;
// the Set counterpart below works the same way.
void Pathway2FirmwareUpdateInterface::handleInvalidGetResponse()
{
    const StepInfo *step = requestStep(m_step);
    if (step && step->reply == Reply::Get)
        failedTry(Failure::Invalid);
}

void Pathway2FirmwareUpdateInterface::handleInvalidSetResponse()
{
    const StepInfo *step = requestStep(m_step);
    if (step && step->reply == Reply::Set)
        failedTry(Failure::Invalid);
}

void Pathway2FirmwareUpdateInterface::handleStateTimeout()
{
    m_stateTimer.stop();
    if (!m_stateMachine->isRunning())
        return;
    if (m_step == Step::InputSanitization) {
        if (!m_serialNumber.isEmpty())
            return;
        stopDeviceDiscovery();
        endRun(statusLine(QStringLiteral("Timeout"), INPUT_SANITIZATION,
                          QStringLiteral("Cannot discover device at IP:") + m_ipAddress));
        return;
    }
    // AckTimer included: an unanswered queued-message poll is a failed try.
    if (requestStep(m_step)) {
        // Closes the timed-out request, so its late answer is ignored, before failedTry may have
        // it sent again under a new number.
        m_sequenceNumber = 0;
        failedTry(Failure::Timeout);
    }
}

// -------------------------------------------------------- retries and pages

void Pathway2FirmwareUpdateInterface::failedTry(Failure failure, quint16 error)
{
    ++m_tries;
    const StepInfo *step = requestStep(m_step);
    if (!step)
        return;
    // A request that fails each time is sent MAX_TRIES times in all: the last failure brings no
    // repeat.
    const bool limit = m_tries >= MAX_TRIES;
    QString cause = QStringLiteral("Timeout");
    if (failure == Failure::Nack)
        cause = QStringLiteral("Nack Received");
    else if (failure == Failure::Invalid)
        cause =
            step->reply == Reply::Get ? QStringLiteral("Invalid Get Response") : QStringLiteral("Invalid Set Response");
    const QString tries = QStringLiteral(" Tries:") + QString::number(m_tries);

    // Page 0 is skipped once its tries are used up.
    if (limit && m_step == Step::WriteFirmwarePages && m_pageIndex == 0) {
        // Handled like a written page, so page 1 comes next. The same failure on page 1 or later
        // ends the run, and so does one in the AckTimer step, page 0 included.
        eventWriteFirmwarePageComplete(statusLine(cause + QStringLiteral(" (Max Tries Reached) - Forcing Next Page"),
                                                  WRITE_FIRMWARE_PAGES, ipSerialPage() + tries));
        return;
    }
    QString details = ipSerial();
    if (failure == Failure::Nack)
        details += QStringLiteral(" Error:") + QString::number(error);
    if (m_step == Step::WriteFirmwarePages || m_step == Step::AckTimer)
        details += QStringLiteral(" Page:") + QString::number(m_pageIndex);
    details += tries;
    const QString word = limit ? QStringLiteral("Failed - ") + cause + QStringLiteral(" (Max Tries Reached)")
                               : cause + QStringLiteral(" - Retrying");
    const QString text = statusLine(word, step->label, details);
    if (limit) {
        endRun(text);
        return;
    }
    reportStatus(text);
    // Enters the step again through its own signal. For AckTimer this repeats the poll and not the
    // page write.
    emit(this->*step->retry)();
}

// Waits as long as the light asked, ackTimer times ACK_TIMER_UNIT_MS up to the cap, and then
// enters AckTimer, from the page write or from AckTimer itself. An ACK_TIMER is no failure, so
// m_tries stays as it is.
void Pathway2FirmwareUpdateInterface::eventAckTimer(const QString &statusMessage, quint16 ackTimer)
{
    reportStatus(statusMessage);
    // The estimate comes from the device: one wait never exceeds the cap.
    pause(std::min(static_cast<int>(ackTimer) * ACK_TIMER_UNIT_MS, MAX_ACK_TIMER_WAIT_MS));
    emit signalStartAckTimer();
}

void Pathway2FirmwareUpdateInterface::retryAfterAckTimer(quint16 ackTimer)
{
    eventAckTimer(statusLine(QStringLiteral("ACK Timer Received - Retrying"), WRITE_FIRMWARE_PAGES,
                             ipSerial() + QStringLiteral(" Tries:") + QString::number(m_tries)),
                  ackTimer);
}

// Callers build the status text first, so it still names the finished page. The index has to move
// before the signal, which makes startWriteFirmwarePages read it, and m_tries starts from 0 for
// each page.
void Pathway2FirmwareUpdateInterface::eventWriteFirmwarePageComplete(const QString &statusMessage)
{
    reportStatus(statusMessage);
    m_tries = 0;
    ++m_pageIndex;
    pause(STEP_PAUSE_MS);
    emit signalWriteFirmwareSinglePageComplete();
}

// ------------------------------------------------------------------ summary

void Pathway2FirmwareUpdateInterface::startFirmwareUpdateSummary()
{
    // Reached by success, failure and abort alike. The timer, the open request and the discoveries
    // are ended first, so that late answers and timeouts find nothing to act on.
    m_stateTimer.stop();
    m_sequenceNumber = 0;
    stopDiscoveries();

    // Also true when a later light failed: the lights already updated are still listed and
    // reported as finished, while finishRun gets false.
    if (!m_firmwareVersionMap.isEmpty()) {
        reportStatus(QStringLiteral("Status: All Devices Complete"));
        reportStatus(QStringLiteral("\nSummary:"));
        for (auto it = m_firmwareVersionMap.cbegin(); it != m_firmwareVersionMap.cend(); ++it)
            reportStatus(QStringLiteral("Serial: %1, Firmware Version: %2").arg(it.key(), it.value()));
        emit signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, m_firmwareVersionMap.keys());
    }
    m_stateMachine->stop();
    // Success only when the run was not ended early and every target was updated.
    finishRun(!runFailed() && m_serialNumberList.isEmpty() && !m_firmwareVersionMap.isEmpty());
}

// ------------------------------------------------------------------ helpers

void Pathway2FirmwareUpdateInterface::endRun(const QString &text)
{
    if (!text.isEmpty())
        reportStatus(text);
    markRunFailed();
    m_stateTimer.stop();
    emit terminateFirmwareUpdate();
}

QString Pathway2FirmwareUpdateInterface::ipSerial() const
{
    return QStringLiteral("IP:%1 Serial:%2").arg(m_ipAddress, m_serialNumber);
}

QString Pathway2FirmwareUpdateInterface::ipSerialPage() const
{
    return ipSerial() + QStringLiteral(" Page:") + QString::number(m_pageIndex);
}
