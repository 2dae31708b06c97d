#include "firmware/Pathway2FirmwareUpdateInterface.h"

#include "access/VexaReadInterface.h"
#include "access/VexaTimer.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceModelConstants.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "firmware/BinFile.h"
#include "firmware/FirmwareLogging.h"
#include "firmware/UUFile.h"
#include "network/NetworkManager.h"
#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaRdmGetReply.h"
#include "protocol/VexaRdmSetReply.h"

#include <QFileInfo>
#include <QFinalState>
#include <QState>
#include <QStateMachine>
#include <QThread>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint16 LOCKED_MODEL_A = 0x0061;
constexpr quint16 LOCKED_MODEL_B = 0x0062;
constexpr int DEVICE_INFO_LENGTH = 10;   // protocol version, model, category, software version id
constexpr int CHECKSUM_LENGTH = 4;

QByteArray u16BigEndian(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Whether a reply answers the request under way: its sequence number, from
// the light asked.
template <typename Reply>
bool answersRequest(const Reply& reply, quint32 sequenceNumber, const QString& serialNumber)
{
    return sequenceNumber != 0 && reply.getSequenceNumber() == sequenceNumber
           && reply.getSourceUid().compare(ZQUtilities::sanitizeSerialNumber(serialNumber), Qt::CaseInsensitive) == 0;
}

void releaseTimer(VexaTimer* timer, QObject* receiver)
{
    timer->stop();
    timer->disconnect(receiver);
    timer->deleteLater();
}

} // namespace

Pathway2FirmwareUpdateInterface::Pathway2FirmwareUpdateInterface()
    : m_readInterface(VexaReadInterface::getInstance()),
      m_messageProcessor(std::make_unique<VexaMessageProcessor>()),
      m_deviceDictionary(DeviceDictionary::getInstance()),
      m_networkManager(NetworkManager::getInstance())
{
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

    m_status = QStringLiteral("Not Started");
    buildStateMachine();
}

Pathway2FirmwareUpdateInterface::~Pathway2FirmwareUpdateInterface()
{
    disconnectDiscovery();
    disconnectLightDiscovery();
    clearDiscoveryTimers();
}

void Pathway2FirmwareUpdateInterface::buildStateMachine()
{
    m_stateMachine = new QStateMachine(this);
    m_lightDiscoveryState = new QState(m_stateMachine);
    m_inputSanitizationState = new QState(m_stateMachine);
    m_deviceConfigVerifyState = new QState(m_stateMachine);
    m_deviceFirmwareUpdateInitState = new QState(m_stateMachine);
    m_deviceInfoState = new QState(m_stateMachine);
    m_softwareVersionState = new QState(m_stateMachine);
    m_firmwarePageSizeState = new QState(m_stateMachine);
    m_deviceUnlockState = new QState(m_stateMachine);
    m_deviceEraseState = new QState(m_stateMachine);
    m_sendNumberOfFirmwarePagesState = new QState(m_stateMachine);
    m_writeFirmwarePagesState = new QState(m_stateMachine);
    m_verifyChecksumState = new QState(m_stateMachine);
    m_ackTimerState = new QState(m_stateMachine);
    m_deviceResetState = new QState(m_stateMachine);
    m_verifySoftwareVersionState = new QState(m_stateMachine);
    m_summaryState = new QFinalState(m_stateMachine);

    using Self = Pathway2FirmwareUpdateInterface;
    const auto entry = [this](QAbstractState* state, void (Self::*slot)()) {
        connect(state, &QAbstractState::entered, this, slot);
    };
    entry(m_inputSanitizationState, &Self::startInputSanitization);
    entry(m_lightDiscoveryState, &Self::startLightDiscovery);
    entry(m_deviceConfigVerifyState, &Self::startDeviceConfigVerify);
    entry(m_deviceInfoState, &Self::startDeviceInfo);
    entry(m_deviceFirmwareUpdateInitState, &Self::startDeviceFirmwareUpdateInit);
    entry(m_softwareVersionState, &Self::startSoftwareVersion);
    entry(m_firmwarePageSizeState, &Self::startFirmwarePageSize);
    entry(m_deviceUnlockState, &Self::startDeviceUnlock);
    entry(m_deviceEraseState, &Self::startDeviceErase);
    entry(m_sendNumberOfFirmwarePagesState, &Self::startSendNumberOfFirmwarePages);
    entry(m_ackTimerState, &Self::startAckTimer);
    entry(m_writeFirmwarePagesState, &Self::startWriteFirmwarePages);
    entry(m_verifyChecksumState, &Self::startVerifyChecksum);
    entry(m_deviceResetState, &Self::startDeviceReset);
    entry(m_verifySoftwareVersionState, &Self::startVerifySoftwareVersion);
    entry(m_summaryState, &Self::startFirmwareUpdateSummary);

    m_inputSanitizationState->addTransition(this, &Self::signalInputSanitizationComplete, m_lightDiscoveryState);
    m_lightDiscoveryState->addTransition(this, &Self::signalLightDiscoveryComplete, m_deviceConfigVerifyState);
    m_deviceConfigVerifyState->addTransition(this, &Self::signalDeviceInfoInitComplete, m_deviceInfoState);
    m_deviceConfigVerifyState->addTransition(this, &Self::signalDeviceConfigVerifyComplete,
                                             m_deviceFirmwareUpdateInitState);
    m_deviceInfoState->addTransition(this, &Self::signalDeviceInfoComplete, m_deviceConfigVerifyState);
    m_deviceInfoState->addTransition(this, &Self::signalDeviceInfoRetry, m_deviceInfoState);
    m_deviceFirmwareUpdateInitState->addTransition(this, &Self::signalDeviceFirmwareUpdateInitComplete,
                                                   m_softwareVersionState);
    m_deviceFirmwareUpdateInitState->addTransition(this, &Self::signalAllDevicesComplete, m_summaryState);
    m_softwareVersionState->addTransition(this, &Self::signalSoftwareVersionComplete, m_firmwarePageSizeState);
    m_softwareVersionState->addTransition(this, &Self::signalSoftwareVersionRetry, m_softwareVersionState);
    m_firmwarePageSizeState->addTransition(this, &Self::signalFirmwarePageSizeComplete, m_deviceUnlockState);
    m_firmwarePageSizeState->addTransition(this, &Self::signalFirmwarePageSizeRetry, m_firmwarePageSizeState);
    m_deviceUnlockState->addTransition(this, &Self::signalDeviceUnlockComplete, m_deviceEraseState);
    m_deviceUnlockState->addTransition(this, &Self::signalDeviceUnlockRetry, m_deviceUnlockState);
    m_deviceEraseState->addTransition(this, &Self::signalDeviceEraseComplete, m_sendNumberOfFirmwarePagesState);
    m_deviceEraseState->addTransition(this, &Self::signalDeviceEraseRetry, m_deviceEraseState);
    m_sendNumberOfFirmwarePagesState->addTransition(this, &Self::signalSendNumberOfFirmwarePagesComplete,
                                                    m_writeFirmwarePagesState);
    m_sendNumberOfFirmwarePagesState->addTransition(this, &Self::signalSendNumberOfFirmwarePagesRetry,
                                                    m_sendNumberOfFirmwarePagesState);
    m_writeFirmwarePagesState->addTransition(this, &Self::signalWriteFirmwareSinglePageComplete,
                                             m_writeFirmwarePagesState);
    m_writeFirmwarePagesState->addTransition(this, &Self::signalWriteFirmwareSinglePageRetry,
                                             m_writeFirmwarePagesState);
    m_writeFirmwarePagesState->addTransition(this, &Self::signalStartAckTimer, m_ackTimerState);
    m_writeFirmwarePagesState->addTransition(this, &Self::signalWriteFirmwarePagesComplete, m_verifyChecksumState);
    m_ackTimerState->addTransition(this, &Self::signalStartAckTimer, m_ackTimerState);
    m_ackTimerState->addTransition(this, &Self::endOfAckTimer, m_writeFirmwarePagesState);
    m_verifyChecksumState->addTransition(this, &Self::signalVerifyChecksumComplete, m_deviceResetState);
    m_verifyChecksumState->addTransition(this, &Self::signalVerifyChecksumRetry, m_verifyChecksumState);
    m_deviceResetState->addTransition(this, &Self::signalDeviceResetComplete, m_verifySoftwareVersionState);
    m_verifySoftwareVersionState->addTransition(this, &Self::signalVerifySoftwareVersionComplete,
                                                m_deviceFirmwareUpdateInitState);
    m_verifySoftwareVersionState->addTransition(this, &Self::signalVerifySoftwareVersionRetry,
                                                m_verifySoftwareVersionState);

    const QList<QState*> running{m_inputSanitizationState, m_lightDiscoveryState, m_deviceConfigVerifyState,
                                 m_deviceInfoState, m_deviceFirmwareUpdateInitState, m_softwareVersionState,
                                 m_firmwarePageSizeState, m_deviceUnlockState, m_deviceEraseState,
                                 m_sendNumberOfFirmwarePagesState, m_ackTimerState, m_writeFirmwarePagesState,
                                 m_verifyChecksumState, m_deviceResetState, m_verifySoftwareVersionState};
    for (QState* state : running)
        state->addTransition(this, &Self::terminateFirmwareUpdate, m_summaryState);
}

// ------------------------------------------------------------ operations

void Pathway2FirmwareUpdateInterface::updateFirmware(const QString& address, const QStringList& serialNumbers,
                                                     const QString&, const QString& fileName)
{
    updateFirmwareInternal(address, fileName, serialNumbers);
}

void Pathway2FirmwareUpdateInterface::updateFirmware(const QString& address, bool, const QString& fileName)
{
    updateFirmwareInternal(address, fileName, QStringList());
}

void Pathway2FirmwareUpdateInterface::updateFirmwareMulti(const QList<AddressSerialPair>&, const QString&)
{
}

void Pathway2FirmwareUpdateInterface::abort()
{
    if (!m_stateMachine->isRunning())
        return;
    m_failed = true;
    emit terminateFirmwareUpdate();
}

void Pathway2FirmwareUpdateInterface::updateFirmwareInternal(const QString& address, const QString& filePath,
                                                             const QStringList& serialNumbers)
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
    m_firmwareVersionMap.clear();
    m_lightPortMap.clear();
    m_pageSize = DEFAULT_PAGE_SIZE;
    m_pageCount = 0;
    m_pageIndex = 0;
    m_tries = 0;
    m_sequenceNumber = 0;
    m_discoverySequence = 0;
    m_lightDiscoverySequence = 0;
    m_status.clear();
    m_failed = false;
    m_step = Step::Idle;
    for (QString& serial : m_serialNumberList)
        serial = ZQUtilities::sanitizeSerialNumber(serial);

    m_stateMachine->setInitialState(m_inputSanitizationState);
    m_stateMachine->start();
}

// ------------------------------------------------------------ input check

void Pathway2FirmwareUpdateInterface::startInputSanitization()
{
    m_step = Step::InputSanitization;
    disconnectDiscovery();
    m_discoverReplyConnection = connect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this,
                                        &Pathway2FirmwareUpdateInterface::handleDiscoverReply);
    m_stateTimer.start(INPUT_SANITIZATION_TIMEOUT_MS);

    m_discoverySequence = m_readInterface->discoverDevices(m_ipAddress, true);
    const bool discoverySent = m_discoverySequence != 0;
    if (!discoverySent)
        setStatus(QStringLiteral("Status: Failed, State: Input Sanitization, Details - Unable to send discover "
                                 "command to IP:%1").arg(m_ipAddress));

    for (const QString& serial : std::as_const(m_serialNumberList)) {
        const DeviceEntryTypes::DeviceType type =
            m_deviceDictionary->getDeviceType(ZQUtilities::serialNumberToInt(serial));
        if (!m_deviceDictionary->isRDMFixture(type)) {
            endRun(QStringLiteral("Status: Failed, State: Input Sanitization, Details - Serial number list contains "
                                  "different type of device (%1-%2)")
                       .arg(serial)
                       .arg(static_cast<int>(type)));
            return;
        }
    }
    setStatus(QStringLiteral("Status: In Progress, State: Input Sanitization, Details - Serial number list contains "
                             "supported devices. Type: %1").arg(DE_TYPE_NAME_RDM_FIXTURE));

    m_fileParser.reset();
    const QString suffix = QFileInfo(m_filePath).suffix();
    if (suffix.compare(QLatin1String("uu"), Qt::CaseInsensitive) == 0)
        m_fileParser = std::make_unique<UUFile>(m_filePath);
    else if (suffix.compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0)
        m_fileParser = std::make_unique<BinFile>(m_filePath);
    else
        setStatus(QStringLiteral("Status: Failed, State: Input Sanitization, Details - File format is unsupported "
                                 "File: %1").arg(m_filePath));

    if (discoverySent && m_fileParser && m_fileParser->isValid()) {
        setStatus(QStringLiteral("Status: In Progress, State: Input Sanitization, Details - File integrity check "
                                 "passed, File: %1").arg(m_filePath));
        return;
    }
    endRun(QStringLiteral("Status: Failed, State: Input Sanitization, Details - File integrity check failed, "
                          "File: %1").arg(m_filePath));
}

void Pathway2FirmwareUpdateInterface::handleDiscoverReply(quint32 sequenceNumber, const QString& ipAddress,
                                                          const QString& serialNumber, const QString&,
                                                          const QString&, const QString&, const QString&,
                                                          const QString&)
{
    // The reply names its address; only the answer to this run's request counts.
    if (!m_stateMachine->isRunning() || m_step != Step::InputSanitization || m_discoverySequence == 0
        || sequenceNumber != m_discoverySequence || ipAddress.compare(m_ipAddress, Qt::CaseInsensitive) != 0)
        return;
    m_stateTimer.stop();

    const DeviceEntryTypes::DeviceType type =
        m_deviceDictionary->getDeviceType(ZQUtilities::serialNumberToInt(serialNumber));
    if (m_deviceDictionary->isPowerDataSupply(type)) {
        m_serialNumber = serialNumber;
        disconnectDiscovery();
        setStatus(QStringLiteral("Status: Complete, State: Input Sanitization, Details - Valid device discovered at "
                                 "IP:%1 Serial:%2 Type:%3").arg(m_ipAddress, serialNumber, DE_TYPE_NAME_HXU));
        emit signalInputSanitizationComplete();
        return;
    }
    disconnectDiscovery();
    endRun(QStringLiteral("Status: Failed, State: Input Sanitization, Details - Incompatible device discovered at "
                          "IP:%1 (%2-%3)")
               .arg(m_ipAddress, serialNumber)
               .arg(static_cast<int>(type)));
}

// --------------------------------------------------------- light discovery

void Pathway2FirmwareUpdateInterface::startLightDiscovery()
{
    m_step = Step::LightDiscovery;
    m_lightPortMap.clear();
    setStatus(QStringLiteral("Status: In Progress, State: Discover Targets Devices, Details - Discover devices for "
                             "firmware update at IP:%1").arg(m_ipAddress));

    disconnectLightDiscovery();
    m_lightsReplyConnection = connect(m_readInterface, &VexaReadInterface::signalDiscoverLightsReply, this,
                                      &Pathway2FirmwareUpdateInterface::handleDiscoverLightsReply);
    m_lightsCompleteConnection = connect(m_readInterface, &VexaReadInterface::signalDiscoverLightsComplete, this,
                                         &Pathway2FirmwareUpdateInterface::handleDiscoverLightsComplete);

    const quint32 sequenceNumber = m_readInterface->discoverLights(m_ipAddress, 3, 0);
    if (sequenceNumber == 0) {
        disconnectLightDiscovery();
        endRun(QStringLiteral("Status: Failed, State: Device Discovery, Details - No devices specified for firmware "
                              "update at IP:%1").arg(m_ipAddress));
        return;
    }
    m_lightDiscoverySequence = sequenceNumber;

    auto* timer = new VexaTimer(m_ipAddress, sequenceNumber, QByteArray(), QStringLiteral("00000000"), 0,
                                static_cast<quint32>(TimeScale::scaled(LIGHT_DISCOVERY_WINDOW_MS)), 0, false, this);
    m_discoveryTimers.insert(sequenceNumber, timer);
    connect(timer, &VexaTimer::timeout, this, &Pathway2FirmwareUpdateInterface::handleDiscoverLightsTimeout);
    timer->start();
}

void Pathway2FirmwareUpdateInterface::handleDiscoverLightsReply(quint32 sequenceNumber, const QString& ipAddress,
                                                                quint8 port, quint32, const QString& serialNumber,
                                                                const QString&)
{
    // A light counts only when the supply asked reports it for this discovery.
    if (m_step != Step::LightDiscovery || sequenceNumber != m_lightDiscoverySequence || ipAddress != m_ipAddress)
        return;
    VexaTimer* timer = m_discoveryTimers.value(sequenceNumber, nullptr);
    if (timer)
        timer->stop();
    m_lightPortMap.insert(serialNumber, port);
    setStatus(QStringLiteral("Status: In Progress, State: Device Discovery, Details - Lights discovered at IP:%1 "
                             "Serial:%2 Port:%3").arg(m_ipAddress, serialNumber).arg(port));
    if (timer)
        timer->start();
}

void Pathway2FirmwareUpdateInterface::handleDiscoverLightsComplete(quint32 sequenceNumber, const QString& ipAddress)
{
    if (m_step != Step::LightDiscovery || ipAddress != m_ipAddress)
        return;
    if (!finishLightDiscoveryTimer(sequenceNumber))
        return;

    if (m_lightPortMap.isEmpty()) {
        endRun(QStringLiteral("Status: Failed, State: Device Discovery, Details - No devices discovered"));
        return;
    }
    bool missing = false;
    QStringList discovered;
    for (const QString& target : std::as_const(m_serialNumberList)) {
        const QString serial = discoveredSerialOf(m_lightPortMap, target);
        if (serial.isEmpty()) {
            missing = true;
            setStatus(QStringLiteral("Status: In Progress, State: Device Discovery, Details - Target device not "
                                     "discovered: %1").arg(target));
        }
        discovered.append(serial);
    }
    if (missing) {
        endRun(QStringLiteral("Status: Failed, State: Device Discovery, Details - Not all target devices were "
                              "discovered"));
        return;
    }
    // From here on the targets go under the serials the lights report.
    m_serialNumberList = discovered;
    setStatus(QStringLiteral("Status: Complete, State: Device Discovery, Details - Lights discovery complete"));
    emit signalLightDiscoveryComplete();
}

void Pathway2FirmwareUpdateInterface::handleDiscoverLightsTimeout(quint32 sequenceNumber)
{
    if (finishLightDiscoveryTimer(sequenceNumber) && m_step == Step::LightDiscovery)
        endRun(QString());
}

bool Pathway2FirmwareUpdateInterface::finishLightDiscoveryTimer(quint32 sequenceNumber)
{
    if (VexaTimer* timer = m_discoveryTimers.take(sequenceNumber))
        releaseTimer(timer, this);
    if (!m_discoveryTimers.isEmpty())
        return false;
    disconnectLightDiscovery();
    return true;
}

// ------------------------------------------------------ configuration check

void Pathway2FirmwareUpdateInterface::startDeviceConfigVerify()
{
    m_step = Step::DeviceConfigVerify;
    if (!m_lightPortMap.isEmpty()) {
        m_serialNumber = m_lightPortMap.firstKey().trimmed();
        m_port = m_lightPortMap.first();
        m_tries = 0;
        setStatus(QStringLiteral("Status: In Progress, State: Device Config Verify, Details - Reading Device Info "
                                 "for Device %1").arg(m_serialNumber));
        emit signalDeviceInfoInitComplete();
        return;
    }
    if (m_serialNumberList.isEmpty())
        m_serialNumberList = m_deviceInfoMap.keys();

    if (!devicePortConfigurationIsValid()) {
        endRun(QStringLiteral("Status: Failed, State: Device Config Verify, Details - One or more connected devices "
                              "prevent firmware update on the above ports."));
        return;
    }
    if (!allTargetDeviceModelIDsMatch()) {
        endRun(QStringLiteral("Status: Failed, State: Device Config Verify, Details - Target devices are not all the "
                              "same model"));
        return;
    }
    setStatus(QStringLiteral("Status: Complete, State: Device Config Verify, Details - Verified all target devices "
                             "are the same model"));
    setStatus(QStringLiteral("Status: Firmware Updating %1 Device(s)").arg(m_serialNumberList.size()));
    emit signalDeviceConfigVerifyComplete();
}

bool Pathway2FirmwareUpdateInterface::devicePortConfigurationIsValid()
{
    // Per port its devices, the highest serial number first.
    QMap<quint8, QList<QPair<QString, quint16>>> ports;
    for (auto it = m_deviceInfoMap.cbegin(); it != m_deviceInfoMap.cend(); ++it)
        ports[it->port].prepend({it.key(), it->deviceModelID});

    bool valid = true;
    for (auto it = ports.cbegin(); it != ports.cend(); ++it) {
        const QList<QPair<QString, quint16>>& devices = it.value();
        if (devices.size() < 2)
            continue;
        const bool mustBeAlone = std::any_of(devices.cbegin(), devices.cend(), [this](const auto& device) {
            return deviceHasSingleDevicePerPortIssue(device.second);
        });
        if (!mustBeAlone)
            continue;
        valid = false;
        setStatus(QStringLiteral("Status: In Progress, State: Device Config Verify, Details - Too many devices "
                                 "connected on port %1:").arg(it.key()));
        for (const auto& device : devices)
            setStatus(QStringLiteral("Serial Number: %1, Device Model ID: %2").arg(device.first).arg(device.second));
    }
    return valid;
}

bool Pathway2FirmwareUpdateInterface::allTargetDeviceModelIDsMatch()
{
    if (m_serialNumberList.isEmpty())
        return false;
    const QString& first = m_serialNumberList.first();
    const quint16 reference = m_deviceInfoMap.value(first).deviceModelID;
    bool match = true;
    for (const QString& target : std::as_const(m_serialNumberList)) {
        const quint16 model = m_deviceInfoMap.value(target).deviceModelID;
        if (model == reference)
            continue;
        match = false;
        setStatus(QStringLiteral("Status: In Progress, State: Device Config Verify, Details - Target devices are not "
                                 "the same model: %1(ID=%2), %3(ID=%4)")
                      .arg(first)
                      .arg(reference)
                      .arg(target)
                      .arg(model));
    }
    return match;
}

bool Pathway2FirmwareUpdateInterface::deviceHasSingleDevicePerPortIssue(quint16 deviceModelID)
{
    return deviceModelID == LOCKED_MODEL_A || deviceModelID == LOCKED_MODEL_B;
}

// ------------------------------------------------------------ request steps

bool Pathway2FirmwareUpdateInterface::sendPacketToDevice(const QString& ipAddress, const QByteArray& packet,
                                                         bool stopTimerOnFailure)
{
    const bool sent = !packet.isEmpty() && m_networkManager->sendpacket(ipAddress, packet, Protocol::VEXA);
    if (!sent && stopTimerOnFailure)
        m_stateTimer.stop();
    return sent;
}

bool Pathway2FirmwareUpdateInterface::sendRequest(const std::function<QByteArray(quint32)>& build, int timeoutMs,
                                                  const QString& failureText)
{
    m_sequenceNumber = ZQUtilities::getInstance()->getSequenceNumber();
    const QByteArray packet = build(m_sequenceNumber);
    if (timeoutMs > 0)
        m_stateTimer.start(timeoutMs);
    if (sendPacketToDevice(m_ipAddress, packet, true))
        return true;
    endRun(failureText);
    return false;
}

bool Pathway2FirmwareUpdateInterface::sendUploadParamGet(quint8 selector, const QString& failureText)
{
    return sendRequest(
        [this, selector](quint32 sequence) {
            return VexaMessageProcessor::createVexaRdmGetManufacturerUploadParamPacket(sequence, m_serialNumber,
                                                                                      selector, 0);
        },
        REQUEST_TIMEOUT_MS, failureText);
}

bool Pathway2FirmwareUpdateInterface::sendUploadParamSet(quint8 selector, quint16 value, int timeoutMs,
                                                         const QString& failureText)
{
    return sendRequest(
        [this, selector, value](quint32 sequence) {
            return VexaMessageProcessor::createVexaRdmSetManufacturerUploadParamPacket(sequence, m_serialNumber,
                                                                                      selector, value);
        },
        timeoutMs, failureText);
}

void Pathway2FirmwareUpdateInterface::startDeviceInfo()
{
    m_step = Step::DeviceInfo;
    sendRequest(
        [this](quint32 sequence) {
            return VexaMessageProcessor::createVRdmGetPacket(sequence, m_serialNumber, PID_DEVICE_INFO, {});
        },
        REQUEST_TIMEOUT_MS,
        QStringLiteral("Status: Failed, State: Device Info, Details - Unable to send Device Info command to IP:%1 "
                       "Serial:%2").arg(m_ipAddress, m_serialNumber));
}

void Pathway2FirmwareUpdateInterface::startDeviceFirmwareUpdateInit()
{
    m_step = Step::DeviceFirmwareUpdateInit;
    if (m_serialNumberList.isEmpty()) {
        emit signalAllDevicesComplete();
        return;
    }
    m_serialNumber = m_serialNumberList.first().trimmed();
    m_pageCount = 0;
    m_pageIndex = 0;
    m_tries = 0;
    setStatus(QStringLiteral("Status: Starting Firmware Update for Device %1").arg(m_serialNumber));
    emit signalDeviceFirmwareUpdateInitComplete();
}

void Pathway2FirmwareUpdateInterface::startSoftwareVersion()
{
    m_step = Step::SoftwareVersion;
    sendRequest(
        [this](quint32 sequence) {
            return VexaMessageProcessor::createVRdmGetPacket(sequence, m_serialNumber, PID_SOFTWARE_VERSION_LABEL,
                                                             {});
        },
        REQUEST_TIMEOUT_MS,
        QStringLiteral("Status: Failed, State: Software Version, Details - Unable to send Software Version command "
                       "to IP:%1 Serial:%2").arg(m_ipAddress, m_serialNumber));
}

void Pathway2FirmwareUpdateInterface::startFirmwarePageSize()
{
    m_step = Step::FirmwarePageSize;
    sendUploadParamGet(
        UPLOAD_READ_PAGE_SIZE,
        QStringLiteral("Status: Failed, State: Firmware Page Size, Details - Unable to send Get Page Size command to "
                       "IP:%1 Serial:%2").arg(m_ipAddress, m_serialNumber));
}

void Pathway2FirmwareUpdateInterface::startDeviceUnlock()
{
    m_step = Step::DeviceUnlock;
    sendRequest(
        [this](quint32 sequence) {
            const QByteArray code(1, static_cast<char>(VexaDeviceKeys::pathway2UnlockCode()));
            return VexaMessageProcessor::createVRdmSetPacket(sequence, m_serialNumber, PID_DEVICE_UNLOCK, code);
        },
        REQUEST_TIMEOUT_MS,
        QStringLiteral("Status: Failed, State: Device Unlock, Details - Unable to send Device Unlock command to "
                       "IP:%1 Serial:%2").arg(m_ipAddress, m_serialNumber));
}

void Pathway2FirmwareUpdateInterface::startDeviceErase()
{
    m_step = Step::DeviceErase;
    sendUploadParamSet(
        UPLOAD_ERASE, 0, REQUEST_TIMEOUT_MS,
        QStringLiteral("Status: Failed, State: Device Setup, Details - Unable to send Device Erase command to IP:%1 "
                       "Serial:%2").arg(m_ipAddress, m_serialNumber));
}

void Pathway2FirmwareUpdateInterface::startSendNumberOfFirmwarePages()
{
    m_step = Step::SendNumberOfFirmwarePages;
    const quint32 pages = m_fileParser ? m_fileParser->getPageCount() : 0;
    if (pages > 0xFFFF) {
        m_sequenceNumber = 0;
        endRun(QStringLiteral("Status: Failed, State: Send Number of Firmware Pages, Details - Image has too many "
                              "pages for IP:%1 Serial:%2 Pages:%3").arg(m_ipAddress, m_serialNumber).arg(pages));
        return;
    }
    m_pageCount = static_cast<quint16>(pages);
    sendUploadParamSet(
        UPLOAD_NUMBER_OF_PAGES, m_pageCount, REQUEST_TIMEOUT_MS,
        QStringLiteral("Status: Failed, State: Send Number of Firmware Pages, Details - Unable to send Number of "
                       "Pages command to IP:%1 Serial:%2").arg(m_ipAddress, m_serialNumber));
}

void Pathway2FirmwareUpdateInterface::startWriteFirmwarePages()
{
    m_step = Step::WriteFirmwarePages;
    if (m_pageIndex >= m_pageCount) {
        emit signalWriteFirmwarePagesComplete();
        return;
    }
    sendRequest(
        [this](quint32 sequence) {
            const QByteArray data = u16BigEndian(m_pageIndex) + m_fileParser->getUnformattedFilePage(m_pageIndex);
            return VexaMessageProcessor::createVRdmSetPacket(sequence, m_serialNumber, PID_FIRMWARE_PAGE, data);
        },
        REQUEST_TIMEOUT_MS,
        QStringLiteral("Status: Failed, State: Write Firmware Pages, Details - Unable to send Write Firmware Page "
                       "command to IP:%1 Serial:%2 Page:%3").arg(m_ipAddress, m_serialNumber).arg(m_pageIndex));
}

void Pathway2FirmwareUpdateInterface::startAckTimer()
{
    m_step = Step::AckTimer;
    sendRequest(
        [this](quint32 sequence) {
            return VexaMessageProcessor::createVRdmGetPacket(sequence, m_serialNumber, PID_QUEUED_MESSAGE,
                                                             QByteArray(1, char(STATUS_TYPE_ERROR)));
        },
        ACK_TIMER_REQUEST_TIMEOUT_MS,
        QStringLiteral("Status: Failed, State: Write Firmware Pages, Details - Unable to send Write Firmware Page "
                       "command to IP:%1 Serial:%2 Page:%3").arg(m_ipAddress, m_serialNumber).arg(m_pageIndex));
}

void Pathway2FirmwareUpdateInterface::startVerifyChecksum()
{
    m_step = Step::VerifyChecksum;
    sendUploadParamGet(
        UPLOAD_READ_CHECKSUM,
        QStringLiteral("Status: Failed, State: Verify Checksum, Details - Unable to send Get Checksum command to "
                       "IP:%1 Serial:%2").arg(m_ipAddress, m_serialNumber));
}

void Pathway2FirmwareUpdateInterface::startDeviceReset()
{
    m_step = Step::DeviceReset;
    sendUploadParamSet(
        UPLOAD_RESET, 0, 0,
        QStringLiteral("Status: Failed, State: Device Reset, Details - Unable to send Device Reset command to IP:%1 "
                       "Serial:%2").arg(m_ipAddress, m_serialNumber));
    pause(TimeScale::scaled(RESET_WAIT_MS));
    emit signalDeviceResetComplete();
}

void Pathway2FirmwareUpdateInterface::startVerifySoftwareVersion()
{
    m_step = Step::VerifySoftwareVersion;
    sendRequest(
        [this](quint32 sequence) {
            return VexaMessageProcessor::createVRdmGetPacket(sequence, m_serialNumber, PID_SOFTWARE_VERSION_LABEL,
                                                             {});
        },
        REQUEST_TIMEOUT_MS,
        QStringLiteral("Status: Failed, State: Verify Firmware Version, Details - Unable to send Software Version "
                       "command to IP:%1 Serial:%2").arg(m_ipAddress, m_serialNumber));
}

// ------------------------------------------------------------------ replies

void Pathway2FirmwareUpdateInterface::handleFirmwareUpdateGetResponse(VexaRdmGetReply* reply,
                                                                      const QString& senderIp, quint16)
{
    if (!m_stateMachine->isRunning() || senderIp != m_ipAddress)
        return;
    if (reply == nullptr) {
        handleInvalidGetResponse();
        return;
    }
    if (!answersRequest(*reply, m_sequenceNumber, m_serialNumber))
        return;
    if (!reply->isValid()) {
        handleInvalidGetResponse();
        return;
    }
    const quint16 pid = reply->getParameterId();
    const QByteArray data = reply->getValue();
    const bool expected = (m_step == Step::DeviceInfo && pid == PID_DEVICE_INFO)
                          || (m_step == Step::SoftwareVersion && pid == PID_SOFTWARE_VERSION_LABEL)
                          || (m_step == Step::FirmwarePageSize && pid == PID_UPLOAD_PARAMETER)
                          || (m_step == Step::AckTimer && pid == PID_FIRMWARE_PAGE)
                          || (m_step == Step::VerifyChecksum && pid == PID_UPLOAD_PARAMETER)
                          || (m_step == Step::VerifySoftwareVersion && pid == PID_SOFTWARE_VERSION_LABEL);
    if (!expected)
        return;
    m_stateTimer.stop();
    // Each answer is taken once; a copy of it finds no request any more.
    m_sequenceNumber = 0;

    if (m_step == Step::AckTimer) {
        if (reply->isAckMsg()) {
            setStatus(QStringLiteral("Status: Ack message, State: ACK TIMER, Details - %1").arg(ipSerial()));
            setStatus(QStringLiteral("Status: Page Write Complete, State: Write Firmware Pages, Details - %1 Page:%2")
                          .arg(ipSerial())
                          .arg(m_pageIndex));
            m_tries = 0;
            ++m_pageIndex;
            emit endOfAckTimer();
        } else if (reply->isAckTimer()) {
            retryAfterAckTimer(leadingU16(data));
        } else {
            endRun(QStringLiteral("Status: Failed, State: ACK TIMER, Details - %1 Page:%2 Queued response was "
                                  "neither ACK nor ACK_TIMER (type %3)")
                       .arg(ipSerial())
                       .arg(m_pageIndex)
                       .arg(reply->getResponseType()));
        }
        return;
    }

    // A NACK, and an ACK_TIMER or ACK_OVERFLOW that this method never
    // follows up, are failed tries.
    if (!reply->isAckMsg()) {
        failedTry(Failure::Nack, leadingU16(data));
        return;
    }

    switch (m_step) {
    case Step::DeviceInfo: {
        if (data.size() < DEVICE_INFO_LENGTH) {
            failedTry(Failure::Invalid);
            return;
        }
        m_tries = 0;
        DeviceInfo info;
        info.port = m_port;
        info.deviceModelID = qFromBigEndian<quint16>(data.constData() + 2);
        info.softwareVersionID = qFromBigEndian<quint32>(data.constData() + 6);
        setStatus(QStringLiteral("Status: In Progress, State: Device Info, Details - %1 Port:%2 DeviceID: %3 "
                                 "SoftwareID: %4")
                      .arg(ipSerial())
                      .arg(m_port)
                      .arg(info.deviceModelID)
                      .arg(hex32(info.softwareVersionID)));
        m_deviceInfoMap.insert(m_serialNumber, info);
        m_lightPortMap.remove(m_serialNumber);
        emit signalDeviceInfoComplete();
        break;
    }
    case Step::SoftwareVersion:
        m_tries = 0;
        setStatus(QStringLiteral("Status: Complete, State: Firmware Version, Details - %1 Firmware Version: %2")
                      .arg(ipSerial(), QString::fromUtf8(data)));
        emit signalSoftwareVersionComplete();
        break;
    case Step::FirmwarePageSize: {
        // A page size of 0 cannot divide the image: the answer is unusable.
        if (data.isEmpty() || static_cast<quint8>(data.at(0)) == 0) {
            failedTry(Failure::Invalid);
            return;
        }
        m_tries = 0;
        m_pageSize = static_cast<quint8>(data.at(0));
        m_fileParser->setPageSize(m_pageSize);
        setStatus(QStringLiteral("Status: Complete, State: Firmware Page Size, Details - %1 Firmware Page Size: %2")
                      .arg(ipSerial())
                      .arg(m_pageSize));
        pause(STEP_PAUSE_MS);
        emit signalFirmwarePageSizeComplete();
        break;
    }
    case Step::VerifyChecksum: {
        if (data.size() < CHECKSUM_LENGTH) {
            failedTry(Failure::Invalid);
            return;
        }
        m_tries = 0;
        const quint32 received = qFromBigEndian<quint32>(data.constData());
        const quint32 expectedSum = imageChecksum();
        const QString details = QStringLiteral("%1 Received Checksum:%2 Expected Checksum:%3")
                                    .arg(ipSerial(), hex32(received), hex32(expectedSum));
        if (received != expectedSum) {
            endRun(QStringLiteral("Status: Failed, State: Verify Checksum, Details - ") + details);
            return;
        }
        setStatus(QStringLiteral("Status: Complete, State: Verify Checksum, Details - ") + details);
        pause(STEP_PAUSE_MS);
        emit signalVerifyChecksumComplete();
        break;
    }
    case Step::VerifySoftwareVersion: {
        m_tries = 0;
        const QString label = QString::fromUtf8(data);
        m_firmwareVersionMap.insert(m_serialNumber, label);
        if (!m_serialNumberList.isEmpty())
            m_serialNumberList.removeFirst();
        setStatus(QStringLiteral("Status: Complete, State: Verify Firmware Version, Details - %1 Firmware Version: %2")
                      .arg(ipSerial(), label));
        setStatus(QStringLiteral("Status: Firmware Update Complete for Device %1, Remaining Devices: %2")
                      .arg(m_serialNumber)
                      .arg(m_serialNumberList.size()));
        emit signalVerifySoftwareVersionComplete();
        break;
    }
    default:
        break;
    }
}

void Pathway2FirmwareUpdateInterface::handleFirmwareUpdateSetResponse(VexaRdmSetReply* reply,
                                                                      const QString& senderIp, quint16)
{
    if (!m_stateMachine->isRunning() || senderIp != m_ipAddress)
        return;
    if (reply == nullptr) {
        handleInvalidSetResponse();
        return;
    }
    if (!answersRequest(*reply, m_sequenceNumber, m_serialNumber))
        return;
    if (!reply->isValid() && !reply->isAckTimerMsg()) {
        handleInvalidSetResponse();
        return;
    }
    const quint16 pid = reply->getParameterId();
    const QByteArray data = reply->getValue();
    const bool expected = (m_step == Step::DeviceUnlock && pid == PID_DEVICE_UNLOCK)
                          || (m_step == Step::DeviceErase && pid == PID_UPLOAD_PARAMETER)
                          || (m_step == Step::SendNumberOfFirmwarePages && pid == PID_UPLOAD_PARAMETER)
                          || (m_step == Step::WriteFirmwarePages && pid == PID_FIRMWARE_PAGE);
    if (!expected)
        return;
    m_stateTimer.stop();
    m_sequenceNumber = 0;

    if (m_step == Step::WriteFirmwarePages) {
        if (reply->isAckMsg()) {
            m_status = QStringLiteral("Status: Page Write Complete, State: Write Firmware Pages, Details - %1 Page:%2")
                           .arg(ipSerial())
                           .arg(m_pageIndex);
            eventWriteFirmwarePageComplete(m_status);
        } else if (reply->isAckTimerMsg()) {
            retryAfterAckTimer(leadingU16(data));
        } else {
            failedTry(Failure::Nack, leadingU16(data));
        }
        return;
    }
    if (!reply->isAckMsg()) {
        failedTry(Failure::Nack, leadingU16(data));
        return;
    }
    m_tries = 0;
    switch (m_step) {
    case Step::DeviceUnlock:
        setStatus(QStringLiteral("Status: Complete, State: Device Unlock, Details - %1").arg(ipSerial()));
        pause(UNLOCK_PAUSE_MS);
        emit signalDeviceUnlockComplete();
        break;
    case Step::DeviceErase:
        setStatus(QStringLiteral("Status: Complete, State: Erase Device, Details - %1").arg(ipSerial()));
        pause(TimeScale::scaled(ERASE_PAUSE_MS));
        emit signalDeviceEraseComplete();
        break;
    case Step::SendNumberOfFirmwarePages:
        setStatus(QStringLiteral("Status: Complete, State: Send Number of Firmware Pages, Details - %1")
                      .arg(ipSerial()));
        pause(STEP_PAUSE_MS);
        emit signalSendNumberOfFirmwarePagesComplete();
        break;
    default:
        break;
    }
}

void Pathway2FirmwareUpdateInterface::handleInvalidGetResponse()
{
    if (isGetStep(m_step))
        failedTry(Failure::Invalid);
}

void Pathway2FirmwareUpdateInterface::handleInvalidSetResponse()
{
    if (isRequestStep(m_step) && !isGetStep(m_step))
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
        disconnectDiscovery();
        endRun(QStringLiteral("Status: Timeout, State: Input Sanitization, Details - Cannot discover device at IP:%1")
                   .arg(m_ipAddress));
        return;
    }
    // AckTimer included: an unanswered queued-message poll is a failed try.
    if (isRequestStep(m_step)) {
        m_sequenceNumber = 0;
        failedTry(Failure::Timeout);
    }
}

// -------------------------------------------------------- retries and pages

void Pathway2FirmwareUpdateInterface::failedTry(Failure failure, quint16 error)
{
    ++m_tries;
    const bool limit = m_tries >= MAX_TRIES;
    const bool pageForm = m_step == Step::WriteFirmwarePages || m_step == Step::AckTimer;
    const bool get = isGetStep(m_step);

    if (limit && m_step == Step::WriteFirmwarePages && applyHackToFirmwarePage(m_pageIndex)) {
        QString opening;
        switch (failure) {
        case Failure::Nack:
            opening = QStringLiteral("Status: Nack Received (Max Tries Reached) - Forcing Next Page");
            break;
        case Failure::Timeout:
            opening = QStringLiteral("Status: Timeout (Max Tries Reached) - Forcing Next Page");
            break;
        case Failure::Invalid:
            opening = QStringLiteral("Status: Invalid Set Response (Max Tries Reached) - Forcing Next Page");
            break;
        }
        m_status = opening
                   + QStringLiteral(", State: Write Firmware Pages, Details - %1 Page:%2 Tries:%3")
                         .arg(ipSerial())
                         .arg(m_pageIndex)
                         .arg(m_tries);
        eventFirmwarePageCompleteNorroLK27Hack(m_status);
        return;
    }

    QString opening;
    switch (failure) {
    case Failure::Nack:
        opening = limit ? QStringLiteral("Status: Failed - Nack Received (Max Tries Reached), State: ")
                        : QStringLiteral("Status: Nack Received - Retrying, State: ");
        break;
    case Failure::Timeout:
        opening = limit ? QStringLiteral("Status: Failed - Timeout (Max Tries Reached), State: ")
                        : QStringLiteral("Status: Timeout - Retrying, State: ");
        break;
    case Failure::Invalid:
        if (get)
            opening = limit ? QStringLiteral("Status: Failed - Invalid Get Response (Max Tries Reached), State: ")
                            : QStringLiteral("Status: Invalid Get Response - Retrying, State: ");
        else
            opening = limit ? QStringLiteral("Status: Failed - Invalid Set Response (Max Tries Reached), State: ")
                            : QStringLiteral("Status: Invalid Set Response - Retrying, State: ");
        break;
    }
    QString details = QStringLiteral(", Details - ") + ipSerial();
    if (failure == Failure::Nack)
        details += QStringLiteral(" Error:%1").arg(error);
    if (pageForm)
        details += QStringLiteral(" Page:%1").arg(m_pageIndex);
    details += QStringLiteral(" Tries:%1").arg(m_tries);
    const QString text = opening + stepLabel(m_step) + details;

    if (limit) {
        endRun(text);
        return;
    }
    setStatus(text);
    retryCurrentStep();
}

void Pathway2FirmwareUpdateInterface::retryCurrentStep()
{
    switch (m_step) {
    case Step::DeviceInfo:
        emit signalDeviceInfoRetry();
        break;
    case Step::SoftwareVersion:
        emit signalSoftwareVersionRetry();
        break;
    case Step::FirmwarePageSize:
        emit signalFirmwarePageSizeRetry();
        break;
    case Step::DeviceUnlock:
        emit signalDeviceUnlockRetry();
        break;
    case Step::DeviceErase:
        emit signalDeviceEraseRetry();
        break;
    case Step::SendNumberOfFirmwarePages:
        emit signalSendNumberOfFirmwarePagesRetry();
        break;
    case Step::WriteFirmwarePages:
        emit signalWriteFirmwareSinglePageRetry();
        break;
    case Step::AckTimer:
        emit signalStartAckTimer();
        break;
    case Step::VerifyChecksum:
        emit signalVerifyChecksumRetry();
        break;
    case Step::VerifySoftwareVersion:
        emit signalVerifySoftwareVersionRetry();
        break;
    default:
        break;
    }
}

void Pathway2FirmwareUpdateInterface::eventAckTimer(const QString& statusMessage, quint16 ackTimer)
{
    setStatus(QString(statusMessage));
    // The estimate comes from the device: one wait never exceeds the cap.
    pause(std::min(static_cast<int>(ackTimer) * ACK_TIMER_UNIT_MS, MAX_ACK_TIMER_WAIT_MS));
    emit signalStartAckTimer();
}

void Pathway2FirmwareUpdateInterface::retryAfterAckTimer(quint16 ackTimer)
{
    m_status = QStringLiteral("Status: ACK Timer Received - Retrying, State: Write Firmware Pages, Details - "
                              "%1 Tries:%2").arg(ipSerial()).arg(m_tries);
    eventAckTimer(m_status, ackTimer);
}

void Pathway2FirmwareUpdateInterface::eventWriteFirmwarePageComplete(const QString& statusMessage)
{
    setStatus(QString(statusMessage));
    m_tries = 0;
    ++m_pageIndex;
    pause(STEP_PAUSE_MS);
    emit signalWriteFirmwareSinglePageComplete();
}

bool Pathway2FirmwareUpdateInterface::applyHackToFirmwarePage(quint16 firmwarePage)
{
    return firmwarePage == 0;
}

void Pathway2FirmwareUpdateInterface::eventFirmwarePageCompleteNorroLK27Hack(const QString& statusMessage)
{
    eventWriteFirmwarePageComplete(statusMessage);
}

// ------------------------------------------------------------------ summary

void Pathway2FirmwareUpdateInterface::startFirmwareUpdateSummary()
{
    m_step = Step::Summary;
    m_stateTimer.stop();
    m_sequenceNumber = 0;
    disconnectDiscovery();
    disconnectLightDiscovery();
    clearDiscoveryTimers();

    if (!m_firmwareVersionMap.isEmpty()) {
        setStatus(QStringLiteral("Status: All Devices Complete"));
        setStatus(QStringLiteral("\nSummary:"));
        for (auto it = m_firmwareVersionMap.cbegin(); it != m_firmwareVersionMap.cend(); ++it)
            setStatus(QStringLiteral("Serial: %1, Firmware Version: %2").arg(it.key(), it.value()));
        emit signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, m_firmwareVersionMap.keys());
    }
    m_stateMachine->stop();
    // Success only when the run was not ended early and every target was updated.
    const bool success = !m_failed && m_serialNumberList.isEmpty() && !m_firmwareVersionMap.isEmpty();
    emit signalFirmwareUpdateComplete(success);
}

// ------------------------------------------------------------------ helpers

void Pathway2FirmwareUpdateInterface::setStatus(const QString& text)
{
    m_status = text;
    qCDebug(lcFirmwareUpdate).noquote() << "Pathway2FirmwareUpdateInterface:" << m_status;
    emit signalFirmwareUpdateStatus(m_status);
}

void Pathway2FirmwareUpdateInterface::endRun(const QString& text)
{
    if (!text.isEmpty())
        setStatus(text);
    m_failed = true;
    m_stateTimer.stop();
    emit terminateFirmwareUpdate();
}

void Pathway2FirmwareUpdateInterface::disconnectDiscovery()
{
    if (m_discoverReplyConnection)
        disconnect(m_discoverReplyConnection);
    m_discoverReplyConnection = {};
}

void Pathway2FirmwareUpdateInterface::disconnectLightDiscovery()
{
    if (m_lightsReplyConnection)
        disconnect(m_lightsReplyConnection);
    if (m_lightsCompleteConnection)
        disconnect(m_lightsCompleteConnection);
    m_lightsReplyConnection = {};
    m_lightsCompleteConnection = {};
}

void Pathway2FirmwareUpdateInterface::clearDiscoveryTimers()
{
    for (VexaTimer* timer : std::as_const(m_discoveryTimers))
        releaseTimer(timer, this);
    m_discoveryTimers.clear();
}

void Pathway2FirmwareUpdateInterface::pause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

QString Pathway2FirmwareUpdateInterface::ipSerial() const
{
    return QStringLiteral("IP:%1 Serial:%2").arg(m_ipAddress, m_serialNumber);
}

quint32 Pathway2FirmwareUpdateInterface::imageChecksum() const
{
    quint32 sum = 0;
    if (!m_fileParser)
        return sum;
    const quint32 pages = m_fileParser->getPageCount();
    for (quint32 page = 0; page < pages; ++page) {
        const QByteArray bytes = m_fileParser->getUnformattedFilePage(page);
        for (const char byte : bytes)
            sum += static_cast<quint8>(byte);
    }
    return sum;
}

bool Pathway2FirmwareUpdateInterface::isRequestStep(Step step) const
{
    switch (step) {
    case Step::DeviceInfo:
    case Step::SoftwareVersion:
    case Step::FirmwarePageSize:
    case Step::DeviceUnlock:
    case Step::DeviceErase:
    case Step::SendNumberOfFirmwarePages:
    case Step::WriteFirmwarePages:
    case Step::AckTimer:
    case Step::VerifyChecksum:
    case Step::VerifySoftwareVersion:
        return true;
    default:
        return false;
    }
}

bool Pathway2FirmwareUpdateInterface::isGetStep(Step step) const
{
    switch (step) {
    case Step::DeviceInfo:
    case Step::SoftwareVersion:
    case Step::FirmwarePageSize:
    case Step::AckTimer:
    case Step::VerifyChecksum:
    case Step::VerifySoftwareVersion:
        return true;
    default:
        return false;
    }
}

QString Pathway2FirmwareUpdateInterface::stepLabel(Step step)
{
    switch (step) {
    case Step::DeviceInfo:
        return QStringLiteral("Device Info");
    case Step::SoftwareVersion:
        return QStringLiteral("Firmware Version");
    case Step::FirmwarePageSize:
        return QStringLiteral("Firmware Page Size");
    case Step::DeviceUnlock:
        return QStringLiteral("Device Unlock");
    case Step::DeviceErase:
        return QStringLiteral("Device Erase");
    case Step::SendNumberOfFirmwarePages:
        return QStringLiteral("Send Number of Firmware Pages");
    case Step::WriteFirmwarePages:
        return QStringLiteral("Write Firmware Pages");
    case Step::AckTimer:
        return QStringLiteral("ACK TIMER");
    case Step::VerifyChecksum:
        return QStringLiteral("Verify Checksum");
    case Step::VerifySoftwareVersion:
        return QStringLiteral("Verify Firmware Version");
    default:
        return QString();
    }
}

QString Pathway2FirmwareUpdateInterface::hex32(quint32 value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

quint16 Pathway2FirmwareUpdateInterface::leadingU16(const QByteArray& data)
{
    if (data.size() < 2)
        return 0;
    return qFromBigEndian<quint16>(data.constData());
}
