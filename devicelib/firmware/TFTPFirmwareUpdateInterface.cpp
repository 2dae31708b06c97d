/*
 * Updates devices one after another: each is sent the image file over TFTP, restarts, is
 * discovered again and must then report the version found in the file. A state machine takes each
 * queued target through checks, write request, data and rediscovery and returns to the checks for
 * the next one; an empty queue or a cancel leads to the summary. During the data phase an
 * AnswerChain can answer acknowledgements on the socket's side, so the counts kept here may lag
 * and are brought level before decisions that depend on them. The states share one single-shot
 * timer, and m_retryCount says whether the packet in hand is a repeat.
 */
#include "firmware/TFTPFirmwareUpdateInterface.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareLogging.h"
#include "firmware/IntelHex.h"
#include "firmware/TFTPDataPacket.h"
#include "firmware/TFTPHeader.h"
#include "firmware/TFTPWriteRequest.h"
#include "network/AnswerChain.h"
#include "network/NetworkManager.h"

#include <QFile>
#include <QFinalState>
#include <QState>
#include <QStateMachine>

namespace {

// Matched against the dictionary's device name in sanitizeCurrentDevice, where this model is let
// through without the major version check.
const QString PORTFEED_PLUS_NAME = QStringLiteral("Portfeed Plus");

} // namespace

TFTPFirmwareUpdateInterface::TFTPFirmwareUpdateInterface()
    : m_stateTimer(this)
{
    registerMetaTypes();
    m_readInterface = VexaReadInterface::getInstance();
    m_networkManager = NetworkManager::getInstance();
    m_deviceDictionary = DeviceDictionary::getInstance();

    // Both connections last as long as the object, so datagrams and refusals also arrive between
    // runs and from other addresses. The two handlers therefore check the machine, the state and
    // the sender before they act.
    connect(m_networkManager, &NetworkManager::tftpMessageReceived, this,
            &TFTPFirmwareUpdateInterface::handleMessageReceived);
    connect(m_networkManager, &NetworkManager::tftpUnreachable, this, &TFTPFirmwareUpdateInterface::handleUnreachable);

    m_stateMachine = new QStateMachine(this);
    m_discoverState = new QState(m_stateMachine);
    m_inputSanitizationState = new QState(m_stateMachine);
    m_writeRequestState = new QState(m_stateMachine);
    m_sendDataState = new QState(m_stateMachine);
    m_finalState = new QFinalState(m_stateMachine);

    m_inputSanitizationState->addTransition(this, &TFTPFirmwareUpdateInterface::signalStartWriteReqState,
                                            m_writeRequestState);
    // An empty queue takes this way as well, so terminateFirmwareUpdate is the normal end of a run
    // and not only that of a cancelled one.
    m_inputSanitizationState->addTransition(this, &TFTPFirmwareUpdateInterface::terminateFirmwareUpdate, m_finalState);
    m_writeRequestState->addTransition(this, &TFTPFirmwareUpdateInterface::signalStartSendDataState, m_sendDataState);
    m_writeRequestState->addTransition(this, &TFTPFirmwareUpdateInterface::signalCheckNextDevice,
                                       m_inputSanitizationState);
    // Two ways lead on from sending: to rediscovery when the file was delivered or may have been,
    // and back to the checks for the next device when the transfer failed.
    m_sendDataState->addTransition(this, &TFTPFirmwareUpdateInterface::signalStartDiscoverState, m_discoverState);
    m_sendDataState->addTransition(this, &TFTPFirmwareUpdateInterface::signalCheckNextDevice, m_inputSanitizationState);
    m_discoverState->addTransition(this, &TFTPFirmwareUpdateInterface::signalCheckNextDevice, m_inputSanitizationState);
    // A cancel ends the run from any state.
    for (QState *state : {m_writeRequestState, m_sendDataState, m_discoverState})
        state->addTransition(this, &TFTPFirmwareUpdateInterface::terminateFirmwareUpdate, m_finalState);

    connect(m_inputSanitizationState, &QState::entered, this, &TFTPFirmwareUpdateInterface::startInputSanitization);
    connect(m_writeRequestState, &QState::entered, this, &TFTPFirmwareUpdateInterface::startWriteReqState);
    connect(m_sendDataState, &QState::entered, this, &TFTPFirmwareUpdateInterface::startSendDataState);
    connect(m_discoverState, &QState::entered, this, &TFTPFirmwareUpdateInterface::discoverDevicesState);
    connect(m_finalState, &QFinalState::entered, this, &TFTPFirmwareUpdateInterface::startFirmwareUpdateSummary);

    // One expiry is one event: whoever repeats a packet has to start the timer again.
    m_stateTimer.setSingleShot(true);
    connect(&m_stateTimer, &QTimer::timeout, this, &TFTPFirmwareUpdateInterface::handleStateTimeout);
}

TFTPFirmwareUpdateInterface::~TFTPFirmwareUpdateInterface()
{
    stopAnswers();
    disconnectDiscoverReplies();
}

// Queues a single target. One address is one device here, so only the first serial number is taken
// and the others are not looked at; an empty list leaves the serial empty.
void TFTPFirmwareUpdateInterface::updateFirmware(const QString &address, const QStringList &serialNumbers,
                                                 const QString &, const QString &fileName)
{
    m_deviceQueue.append({address, serialNumbers.isEmpty() ? QString() : serialNumbers.first()});
    m_filePath = fileName;
    startUpdateProcess();
}

void TFTPFirmwareUpdateInterface::updateFirmware(const QString &address, bool, const QString &fileName)
{
    m_deviceQueue.append({address, QString()});
    m_filePath = fileName;
    startUpdateProcess();
}

void TFTPFirmwareUpdateInterface::updateFirmwareMulti(const QList<AddressSerialPair> &targets, const QString &fileName)
{
    // The list takes the place of the queue, whereas the two single-target calls add to it. The
    // file path is likewise one for the whole queue and not kept with each target.
    m_deviceQueue = targets;
    m_filePath = fileName;
    startUpdateProcess();
}

// Ends an open run early; a second call changes nothing. What the device has to be told depends on
// the state, so cancelIn does the work for the active one. If none of the three waiting states is
// active, the flag alone stays set and the next entry slot finds it.
void TFTPFirmwareUpdateInterface::abort()
{
    if (!runOpen() || m_cancel != Cancel::None)
        return;
    m_cancel = Cancel::Requested;
    // Before the first state, the machine's first entry does it.
    if (!m_stateMachine->isRunning())
        return;
    for (const QState *state : {m_writeRequestState, m_sendDataState, m_discoverState}) {
        if (state->active()) {
            cancelIn(state);
            return;
        }
    }
    // Input sanitisation is never waited in: the state it leaves for does it.
}

// Called first in the entry slot of each working state, which returns at once when the answer is
// true. Without a cancel it does nothing and says false. The first call after a request tells the
// device, reports it and empties the queue; later calls only signal the end again.
bool TFTPFirmwareUpdateInterface::cancelIn(const QState *state)
{
    if (m_cancel == Cancel::None)
        return false;
    // The cancel has been dealt with, but a transition signalled earlier can still bring the
    // machine into another state. Only the end is signalled here, so the device is not reported
    // and listed a second time.
    if (m_cancel == Cancel::Done) {
        emit terminateFirmwareUpdate();
        return true;
    }
    m_cancel = Cancel::Done;
    m_stateTimer.stop();
    // The socket sends no further block before the device hears the end,
    // and the count takes in what its chain got and this thread did not,
    // up to the moment the end leaves.
    const qsizetype packets = m_dataPackets.size();
    // Takes the chain's count only if it is ahead of the one kept here, and never beyond the
    // number of packets. With 40 counted here, 43 in the chain and 50 packets in all, the result
    // is 43.
    const auto countAcknowledged = [&] {
        if (m_answers && state == m_sendDataState)
            m_ackedPackets =
                static_cast<qint32>(qMax<qsizetype>(m_ackedPackets, qMin(m_answers->acknowledgedCount(), packets)));
    };
    if (m_answers)
        m_answers->hold();
    countAcknowledged();
    disconnectDiscoverReplies();
    const QString device =
        QStringLiteral("IP:%1 Serial:%2").arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber);
    QString line;
    bool awaitRequestAnswer = false;
    if (state == m_sendDataState && m_ackedPackets >= packets && packets > 0) {
        // With all packets acknowledged there is no transfer left to end, so no error packet is
        // sent. The test for more than 0 packets matters because 0 of 0 would otherwise pass as a
        // file fully delivered.
        line = statusLine(QStringLiteral("Failed"), QStringLiteral("Send Data"),
                          QStringLiteral("Update cancelled for %1 after all %2 packets were acknowledged, before its "
                                         "version was checked")
                              .arg(device)
                              .arg(packets));
    } else if (state == m_sendDataState) {
        // RFC 1350: an ERROR packet ends the transfer; it is not acknowledged.
        // The held chain has the socket read what came before it leaves.
        sendToDevice(TFTPHeader::errorDatagram(CANCEL_ERROR_CODE, QByteArrayLiteral("Update cancelled")),
                     m_transferPort, m_answers);
        countAcknowledged();
        line = statusLine(QStringLiteral("Failed"), QStringLiteral("Send Data"),
                          QStringLiteral("Update cancelled for %1: the transfer was ended with TFTP error %2 after "
                                         "%3 of %4 packets were acknowledged")
                              .arg(device)
                              .arg(CANCEL_ERROR_CODE)
                              .arg(m_ackedPackets)
                              .arg(packets));
    } else if (state == m_writeRequestState) {
        line = statusLine(QStringLiteral("Failed"), QStringLiteral("Write Request"),
                          QStringLiteral("Update cancelled for %1 before the transfer began").arg(device));
        // The server may have taken the request: its transfer id is known
        // only from its acknowledgement.
        if (m_requestSent) {
            // Keeping the address makes answerCancelledRequest look out for the late
            // acknowledgement. When no request has left, none can come, and the run ends without a
            // wait.
            m_cancelledRequestIp = m_currentDevice.ipAddress;
            awaitRequestAnswer = true;
        }
    } else if (state == m_discoverState) {
        line = statusLine(QStringLiteral("Failed"), QStringLiteral("Discover"),
                          QStringLiteral("Update cancelled for %1 before its version was checked").arg(device));
    }
    // The chain is dropped only now because the error packet above was handed to the socket
    // together with it.
    stopAnswers();
    // The line stays empty when the cancel is met on entry to input sanitisation. No device is in
    // hand there: the previous one has already been put in one of the result lists and the next is
    // still in the queue.
    if (!line.isEmpty()) {
        reportStatus(line);
        m_failedDevices.append(m_currentDevice);
    }
    dropQueueOnCancel();
    if (awaitRequestAnswer) {
        // This wait has an end: either the acknowledgement comes and answerCancelledRequest
        // signals the end of the run, or handleStateTimeout does.
        m_stateTimer.start(STATE_TIMEOUT_MS);
        return true;
    }
    emit terminateFirmwareUpdate();
    return true;
}

// Closes a transfer that a server opened for a request cancelled meanwhile. An acknowledgement of
// block 0 shows that it did, and the port it came from is the transfer id the error must go to.
// The address is kept until the next run starts, so an acknowledgement arriving after the end of
// the run is still answered. True means the datagram has been used up.
bool TFTPFirmwareUpdateInterface::answerCancelledRequest(const QByteArray &datagram, const QString &senderIp,
                                                         quint16 senderPort)
{
    quint16 block = 0;
    if (m_cancelledRequestIp.isEmpty() || senderIp != m_cancelledRequestIp || !TFTPHeader::ackBlock(datagram, &block)
        || block != 0)
        return false;
    m_networkManager->sendpacket(m_cancelledRequestIp,
                                 TFTPHeader::errorDatagram(CANCEL_ERROR_CODE, QByteArrayLiteral("Update cancelled")),
                                 Protocol::TFTP, senderPort);
    // The cancelled run waited for this answer.
    if (m_stateMachine->isRunning() && m_writeRequestState->active() && m_cancel == Cancel::Done) {
        m_stateTimer.stop();
        emit terminateFirmwareUpdate();
    }
    return true;
}

void TFTPFirmwareUpdateInterface::dropQueueOnCancel()
{
    while (!m_deviceQueue.isEmpty()) {
        const AddressSerialPair target = m_deviceQueue.takeFirst();
        TFTPFirmwareUpdateRecord record;
        record.ipAddress = target.first;
        record.serialNumber = target.second;
        // Counted as if it had been taken up, which keeps the summary's sum right: three targets
        // of which one was updated and two dropped give a count of 3 against 1 update.
        ++m_targetCount;
        reportStatus(QStringLiteral("Failed"), QStringLiteral("Input sanitization"),
                     QStringLiteral("Update cancelled for IP:%1 Serial:%2 before it was started")
                         .arg(record.ipAddress, record.serialNumber));
        m_failedDevices.append(record);
    }
}

// Starts a run unless one is going on. The results, counters and cancel state of the last run are
// cleared here and not at its end, so they stay readable until then.
void TFTPFirmwareUpdateInterface::startUpdateProcess()
{
    if (m_stateMachine->isRunning()) {
        // The queue has grown; the running machine takes the new targets up.
        return;
    }
    m_retryCount = 0;
    m_targetCount = 0;
    m_cancel = Cancel::None;
    m_cancelledRequestIp.clear();
    m_notDiscoveredDevices.clear();
    m_failedDevices.clear();
    m_updatedDevices.clear();
    beginRun();
    m_stateMachine->setInitialState(m_inputSanitizationState);
    // start() only schedules the machine, which enters its first state from the event loop. That
    // is why abort() can meet a run that is open while the machine is not yet running.
    m_stateMachine->start();
}

// The socket's side may hold its own share of the chain, so letting go of the pointer would not
// end it: it is told to stop first. Calling this without a chain does nothing, which lets every
// way out of a transfer use it.
void TFTPFirmwareUpdateInterface::stopAnswers()
{
    if (m_answers) {
        m_answers->stop();
        m_answers.reset();
    }
}

// The common end of a device that failed: timer and chain are stopped before the report, so
// nothing of its transfer goes on. sanitizeCurrentDevice passes false for the signal because it
// runs inside the loop of startInputSanitization, which takes up the next target itself; that
// state has no transition for signalCheckNextDevice.
void TFTPFirmwareUpdateInterface::failDevice(const QString &status, bool nextDeviceBySignal)
{
    m_stateTimer.stop();
    stopAnswers();
    reportStatus(status);
    m_failedDevices.append(m_currentDevice);
    if (nextDeviceBySignal)
        emit signalCheckNextDevice();
}

bool TFTPFirmwareUpdateInterface::sendToDevice(const QByteArray &datagram, quint16 port,
                                               std::shared_ptr<AnswerChain> chain)
{
    // An empty datagram is what TFTPDataPacket::datagram returns for a block it cannot build, so
    // it counts as a failed send.
    if (datagram.isEmpty())
        return false;
    return m_networkManager->sendpacket(m_currentDevice.ipAddress, datagram, Protocol::TFTP, port, std::move(chain));
}

// --- Input sanitisation ----------------------------------------------------

void TFTPFirmwareUpdateInterface::startInputSanitization()
{
    // On the first entry this also picks up a cancel requested before the machine was running.
    if (cancelIn(m_inputSanitizationState))
        return;
    // A device that fails here is recorded and the next one taken up at once.
    while (!m_deviceQueue.isEmpty()) {
        const AddressSerialPair target = m_deviceQueue.takeFirst();
        // A new record clears type, name and version of the previous device, and Pending has the
        // file read again for this one.
        m_currentDevice = TFTPFirmwareUpdateRecord();
        m_fileRead = FileRead::Pending;
        m_currentDevice.ipAddress = target.first;
        m_currentDevice.serialNumber = target.second;
        ++m_targetCount;
        // Every device starts with the full retry budget.
        m_retryCount = 0;
        // The timing learnt from one device says nothing about the next. With -1 as the round
        // trip, retransmitIntervalMs falls back to its initial value.
        m_roundTripMs = -1;
        m_keptWaitMs = 0;
        m_repeatWaitMs = 0;
        m_requestSent = false;
        emit signalUpdateFirmwareState(FIRMWARE_UPDATE_STARTED, {m_currentDevice.serialNumber});
        reportStatus(QStringLiteral("Start"), QStringLiteral("Input sanitization"),
                     QStringLiteral("Starting input sanitization for IP:%1 Serial:%2")
                         .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber));
        // True means signalStartWriteReqState has been emitted. The machine follows it after this
        // slot returns, so no further target may be taken from the queue.
        if (sanitizeCurrentDevice())
            return;
    }
    // The queue is empty and no device was started, be it because all are done or because the last
    // ones failed their checks.
    emit terminateFirmwareUpdate();
}

// Checks the file against the device before anything is sent to it. The dictionary gives file
// layout, magic value and major version by serial number, so the file is parsed anew for each
// target. The first check that fails records the device as failed and returns false; on success
// the write request has been signalled.
bool TFTPFirmwareUpdateInterface::sanitizeCurrentDevice()
{
    TFTPFirmwareUpdateRecord &device = m_currentDevice;
    const QString &ip = device.ipAddress;
    const QString &serial = device.serialNumber;

    device.serialNumberValue = ZQUtilities::serialNumberToInt(serial);
    device.deviceType = m_deviceDictionary->getDeviceType(device.serialNumberValue);
    device.deviceName = m_deviceDictionary->getDeviceName(device.serialNumberValue);

    const quint64 sn = device.serialNumberValue;
    const quint32 wordSize = m_deviceDictionary->getFirmwareFileWordSize(sn);
    const quint32 wordCount = m_deviceDictionary->getFirmwareFileWordCount(sn);
    const quint32 pageSize = m_deviceDictionary->getFirmwareFilePageSize(sn);
    m_hexFile =
        std::make_unique<IntelHex>(m_filePath, wordSize, wordCount, pageSize == 0 ? DEFAULT_PAGE_SIZE : pageSize);

    if (!m_hexFile->isValid()) {
        failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Input sanitization State"),
                              QStringLiteral("Bad hex file for IP:%1 Serial:%2").arg(ip, serial)),
                   false);
        return false;
    }

    const auto type = device.deviceType;
    if (!m_deviceDictionary->isPowerDataSupply(type) && !m_deviceDictionary->isEthernetDevice(type)
        && !m_deviceDictionary->isEthernetFixture(type) && !m_deviceDictionary->isKeypad(type)) {
        failDevice(QStringLiteral("Status: Failed, State: Input sanitization, Details -Bad type of IP:%1 "
                                  "Serial:%2")
                       .arg(ip, serial),
                   false);
        return false;
    }

    // The magic value sits at a place the dictionary names for this device, so an image made for
    // another kind of device is turned away here, before the write request.
    const quint32 magic = m_hexFile->getUint32AtAddress(m_deviceDictionary->getFirmwareFileMagicLocation(sn));
    if (magic != m_deviceDictionary->getFirmwareFileMagicFlag(sn)) {
        failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Input sanitization State"),
                              QStringLiteral("MagicValue fail for IP:%1 Serial:%2").arg(ip, serial)),
                   false);
        return false;
    }

    // Kept in the record because handleDiscoverReply compares it with what the device reports
    // after its restart.
    device.firmwareVersion = m_hexFile->getUint32AtAddress(m_deviceDictionary->getFirmwareFileVersionLocation(sn));

    // This model goes on without the major version check. Its full version is still compared after
    // the restart.
    if (device.deviceName == PORTFEED_PLUS_NAME) {
        emit signalStartWriteReqState();
        return true;
    }

    const quint16 major = m_deviceDictionary->getFirmwareFileFirmwareMajorVersion(sn);
    // The major version is held in bits 16 to 23 of the version word: 0x00020105 gives 2.
    if (((device.firmwareVersion >> 16) & 0xFF) == major) {
        reportStatus(QStringLiteral("Success"), QStringLiteral("Input sanitization State"),
                     QStringLiteral("Input sanitization done for IP:%1 Serial:%2").arg(ip, serial));
        emit signalStartWriteReqState();
        return true;
    }

    failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Input sanitization State"),
                          QStringLiteral("firmware Major Version fail for IP:%1 Serial:%2").arg(ip, serial)),
               false);
    return false;
}

// --- Write request -----------------------------------------------------------

void TFTPFirmwareUpdateInterface::startWriteReqState()
{
    // Runs on entry and again from handleStateTimeout for each repeat, so every step here must
    // bear repetition. The file is read in the first pass only, as m_fileRead is no longer Pending
    // after it. A file that cannot be read is not reported here but by startSendDataState.
    if (cancelIn(m_writeRequestState))
        return;
    stopAnswers();
    // Without its port the socket never delivers the device's answers.
    const QString bindError = m_networkManager->tftpBindError();
    if (!bindError.isEmpty()) {
        failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Write Request"),
                              QStringLiteral("Unable to bind UDP port %1 for IP:%2 Serial:%3: %4")
                                  .arg(TFTP_PORT)
                                  .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber, bindError)));
        return;
    }
    // The blocks are ready before the device is asked to take them.
    if (m_fileRead == FileRead::Pending)
        prepareDataPackets();
    reportStatus(QStringLiteral("Status: Success, State: Write Request, Details: Sending Write Request Packet "
                                "to IP:%1 Serial:%2")
                     .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber));
    // Each request starts at the well-known port again; the port of the transfer is learnt only
    // from the answer.
    m_transferPort = TFTP_PORT;
    m_stateTimer.start(STATE_TIMEOUT_MS);
    // The request is timed as block 0, the number its acknowledgement carries.
    timeSend(0);
    TFTPWriteRequest request;
    // Set ahead of the send, so that a cancel or a refusal arriving from then on finds the request
    // marked as out.
    m_requestSent = true;
    if (!sendToDevice(request.serialize(), TFTP_PORT)) {
        // Not a failure by itself: the time-out repeats the request.
        reportStatus(QStringLiteral("Failed"), QStringLiteral("Start Write Request State"),
                     QStringLiteral("Send packet to device IP:%1 Serial:%2")
                         .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber));
    }
}

// --- Replies -----------------------------------------------------------------

void TFTPFirmwareUpdateInterface::handleMessageReceived(QByteArray datagram, const QString &senderIp,
                                                        quint16 senderPort)
{
    // Has to come first: the checks below drop whatever arrives when the run is cancelled or over,
    // and that is just when this acknowledgement is expected.
    if (answerCancelledRequest(datagram, senderIp, senderPort))
        return;
    // Only the address is compared here. The port is checked per state, because the answer to a
    // write request may come from a port not known before.
    if (!m_stateMachine->isRunning() || m_cancel != Cancel::None || senderIp != m_currentDevice.ipAddress)
        return;
    const TFTPHeader header(datagram);

    // A repeat of the last block that meets a server which has ended the
    // transfer (its final acknowledgement was lost) draws an error, from a
    // new transfer id or, where the server's transfer id is port 69, from a
    // new server on it.
    if (header.getOpCode() == TFTPHeader::OPCODE_ERROR && m_sendDataState->active() && lastBlockRepeated()) {
        // One pass of arg(): the device's text is not read for place markers.
        leaveForVersionCheck(QStringLiteral("Packet %1 of %1 to %2 was not acknowledged, and its repeat was answered "
                                            "with TFTP error %3 from port %4: the transfer had ended there")
                                 .arg(QString::number(m_packetCount), m_currentDevice.serialNumber,
                                      TFTPHeader::errorText(datagram), QString::number(senderPort)));
        return;
    }

    // The device ends the transfer: no retry can change its answer.
    if (header.getOpCode() == TFTPHeader::OPCODE_ERROR
        && (m_writeRequestState->active() || (m_sendDataState->active() && senderPort == m_transferPort))) {
        failDevice(statusLine(
            QStringLiteral("Failed"),
            m_writeRequestState->active() ? QStringLiteral("Write Request") : QStringLiteral("Send Data"),
            QStringLiteral("Device IP:%1 Serial:%2 ended the transfer with TFTP error %3")
                .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber, TFTPHeader::errorText(datagram))));
        return;
    }

    if (m_writeRequestState->active()) {
        if (header.getOpCode() != TFTPHeader::OPCODE_ACK)
            return;
        m_stateTimer.stop();
        // RFC 6298 5.7: a request sent again gives no round trip, and its
        // wait is kept for the first blocks.
        if (m_retryCount != 0)
            m_repeatWaitMs = STATE_TIMEOUT_MS;
        m_retryCount = 0;
        // After a repeated request measureRoundTrip gives -1, and the wait set above becomes the
        // kept one: the first block then waits at least STATE_TIMEOUT_MS. After a request sent
        // once, its round trip sets the wait of the first block.
        takeAcknowledgement(measureRoundTrip(0));
        // RFC 1350: the rest of the transfer goes to the port the answer came from.
        m_transferPort = senderPort;
        emit signalStartSendDataState();
        return;
    }

    if (m_sendDataState->active()) {
        // Another port means another transfer, such as one a server opened for a repeated request.
        // Its sender is told so, while count and timer of the transfer in hand stay as they are.
        if (senderPort != m_transferPort) {
            answerUnknownTransferId(datagram, senderPort);
            return;
        }
        quint16 block = 0;
        // Anything else from the transfer port is stray and changes nothing.
        if (TFTPHeader::ackBlock(datagram, &block))
            handleDataAck(block);
    }
}

void TFTPFirmwareUpdateInterface::handleUnreachable(const QString &address, quint16 port, bool refused,
                                                    const QString &reason)
{
    // A destination that is not reached now may be later (host or network
    // unreachable): the repeats go on. One that refuses the datagram ends
    // what waits for its answer.
    if (!refused || !m_stateMachine->isRunning() || m_cancel != Cancel::None || address != m_currentDevice.ipAddress)
        return;
    // The port alone is not enough: until this device's request has left, a refusal from the same
    // address can only belong to something sent earlier.
    if (m_writeRequestState->active() && m_requestSent && port == TFTP_PORT) {
        failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Write Request"),
                              QStringLiteral("Write request to IP:%1 Serial:%2 was refused: %3")
                                  .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber, reason)));
        return;
    }
    if (!m_sendDataState->active() || port != m_transferPort)
        return;
    // The socket's chain may have gone further than this thread knows.
    catchUpWithAnswers(m_packetCount);
    // Once level with the chain, the refusal may turn out to have come after the last
    // acknowledgement, and the transfer is complete. Catching up also sets m_retryCount to 0, so
    // the check for a repeated last block below speaks of the block really in hand.
    if (m_ackedPackets >= m_packetCount) {
        completeTransfer();
        return;
    }
    // The repeat of the last block finds the transfer ended: its first send
    // went through, and only the acknowledgement was lost.
    if (lastBlockRepeated()) {
        leaveForVersionCheck(QStringLiteral("Packet %1 of %1 to %2 was not acknowledged, and its repeat drew %3: the "
                                            "transfer had ended there")
                                 .arg(QString::number(m_packetCount), m_currentDevice.serialNumber, reason));
        return;
    }
    failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Send Data"),
                          QStringLiteral("Packet %1 of %2 unable to send to %3: %4")
                              .arg(QString::number(m_ackedPackets + 1), QString::number(m_packetCount),
                                   m_currentDevice.serialNumber, reason)));
}

// Handles an acknowledgement that reached this thread. The count is brought level with the chain
// first, because only then can the block number be told as the next one expected or as an old one.
void TFTPFirmwareUpdateInterface::handleDataAck(quint16 block)
{
    // The socket's chain may have answered later acknowledgements already.
    const bool caughtUp = catchUpWithAnswers(m_packetCount);
    // Block numbers are 16 bits wide and wrap after 65535.
    if (m_ackedPackets < m_packetCount && block == static_cast<quint16>(m_ackedPackets + 1)) {
        // The comparison follows the wrap: with 65535 blocks acknowledged the next is the 65536th,
        // which carries the number 0.
        m_stateTimer.stop();
        m_retryCount = 0;
        takeAcknowledgement(measureRoundTrip(block));
        ++m_ackedPackets;
        // True tells sendFirmwareFileChunk that the chain may already have sent the next packet in
        // answer to this acknowledgement.
        sendFirmwareFileChunk(true);
        return;
    }
    // A repeated or older acknowledgement: never a resend (RFC 1123 4.2.3.1).
    if (caughtUp)
        waitAfterCatchUp();
}

// Sets the timer for the block the chain sent last, after the counts have been brought level.
// Callers use it when the catch-up moved the count, which also put m_retryCount back to 0, so the
// wait is that of a first send.
void TFTPFirmwareUpdateInterface::waitAfterCatchUp()
{
    // This thread may have been held since it last looked: never send a
    // block the chain has had acknowledged meanwhile.
    catchUpWithAnswers(m_packetCount);
    if (m_ackedPackets >= m_packetCount) {
        completeTransfer();
        return;
    }
    // The block in hand left the socket's thread when the chain last answered.
    const qint64 remaining = blockWaitMs(0) - (m_answers ? m_answers->msSinceLastAnswer() : 0);
    // The wait runs from the chain's last answer and not from now: of a 1000 ms wait with the
    // answer 300 ms ago, 700 ms are left. If nothing is left the block is overdue and repeated at
    // once.
    if (remaining > 0) {
        m_stateTimer.start(static_cast<int>(remaining));
        return;
    }
    m_stateTimer.stop();
    retrySendFileChunk();
}

void TFTPFirmwareUpdateInterface::answerUnknownTransferId(const QByteArray &datagram, quint16 senderPort)
{
    // An error is never answered, so two peers cannot keep each other busy.
    if (TFTPHeader(datagram).getOpCode() == TFTPHeader::OPCODE_ERROR)
        return;
    // Goes to the stray sender's own port and without the chain, so the transfer in hand does not
    // notice it.
    sendToDevice(TFTPHeader::errorDatagram(TFTPHeader::ERROR_UNKNOWN_TID, QByteArrayLiteral("Unknown transfer ID")),
                 senderPort);
}

// The wait for an acknowledgement, by the number of repeats already made of this packet. Suppose a
// state time-out of 1000 ms, a first wait of 200 ms and a cap of 10000 ms: the repeats then wait
// 1000, 2000, 4000, 8000 and from the fifth on 10000 ms. With a first wait of 900 ms the first
// repeat waits 1800 ms, as twice the first wait is then the longer.
int TFTPFirmwareUpdateInterface::blockWaitMs(int repeat) const
{
    // RFC 6298 5.5: a backed-off wait is kept for the next blocks.
    const int first = qMax(retransmitIntervalMs(), m_keptWaitMs);
    if (repeat <= 0)
        return first;
    // RFC 1123 4.2.3.2: exponential backoff, from the state time-out or
    // from the first wait, whichever is longer.
    const int doublings = qMin(repeat - 1, 8);
    // The doublings are limited and the first wait is cut to the cap before it is shifted, which
    // keeps the shifted values bounded; the outer qMin then cuts the result.
    return qMin(qMax(STATE_TIMEOUT_MS << doublings, qMin(first, REPEAT_WAIT_MAX_MS) << (doublings + 1)),
                REPEAT_WAIT_MAX_MS);
}

int TFTPFirmwareUpdateInterface::retransmitIntervalMs() const
{
    // Only a negative value means that nothing was measured. A round trip of 0 ms is a real one
    // and leads to RETRANSMIT_MIN_MS by the bound below.
    if (m_roundTripMs < 0)
        return RETRANSMIT_INITIAL_MS;
    const qint64 wait = RETRANSMIT_ROUND_TRIPS * m_roundTripMs;
    return static_cast<int>(qBound(qint64(RETRANSMIT_MIN_MS), wait, qint64(REPEAT_WAIT_MAX_MS)));
}

// Sets the wait for the blocks to come from one acknowledgement. A measured round trip goes into
// the mean and ends any kept wait. Without one, the wait of the last repeat is kept if there was a
// repeat; otherwise nothing changes.
void TFTPFirmwareUpdateInterface::takeAcknowledgement(qint64 sampleMs)
{
    if (sampleMs >= 0) {
        takeRoundTrip(sampleMs);
        m_keptWaitMs = 0;
    } else if (m_repeatWaitMs > 0) {
        // Karn's rule: no round trip from a block sent again, so its last
        // wait stays until a block sent once gives one.
        m_keptWaitMs = m_repeatWaitMs;
    }
    m_repeatWaitMs = 0;
}

// Notes which block the clock runs for. A repeat clears the note, since its acknowledgement could
// belong to either send and would give a false round trip.
void TFTPFirmwareUpdateInterface::timeSend(qint32 block)
{
    if (m_retryCount != 0) {
        m_timedBlock = -1;
        return;
    }
    m_timedBlock = block;
    m_sendClock.start();
}

// Gives the time since the block was sent, or -1 if that block is not being timed. The note is
// cleared on use, so a second acknowledgement of the same block gives no second sample. Only the
// low 16 bits are compared, as block 65536 comes back as 0.
qint64 TFTPFirmwareUpdateInterface::measureRoundTrip(quint16 block)
{
    if (m_timedBlock < 0 || static_cast<quint16>(m_timedBlock) != block)
        return -1;
    m_timedBlock = -1;
    return m_sendClock.elapsed();
}

void TFTPFirmwareUpdateInterface::takeRoundTrip(qint64 sampleMs)
{
    if (sampleMs < 0)
        return;
    // The first sample is taken as it is, later ones count for one eighth: a mean of 80 ms and a
    // sample of 160 ms give (560 + 160) / 8 = 90 ms.
    m_roundTripMs = m_roundTripMs < 0 ? sampleMs : (7 * m_roundTripMs + sampleMs) / 8;
}

// --- Send data -------------------------------------------------------------

QList<QByteArray> TFTPFirmwareUpdateInterface::buildDataPackets(const QByteArray &file)
{
    QList<QByteArray> packets;
    // The count is exact: 1300 bytes give 2 full blocks and one of 276 bytes, 1024 bytes give 2
    // full blocks and an empty one.
    packets.reserve(file.size() / BLOCK_SIZE + 1);
    // Numbering starts at 1, since 0 acknowledges the write request. The 16-bit counter wraps to 0
    // after 65535, which is what handleDataAck compares with.
    quint16 block = 1;
    qsizetype offset = 0;
    do {
        const QByteArrayView piece =
            QByteArrayView(file).sliced(offset, qMin<qsizetype>(BLOCK_SIZE, file.size() - offset));
        packets.append(TFTPDataPacket::datagram(block, piece));
        offset += BLOCK_SIZE;
        ++block;
        // Ends with a block shorter than 512 bytes, empty when the length is a multiple of 512.
        if (piece.size() < BLOCK_SIZE)
            break;
    } while (true);
    return packets;
}

// Reads the file and makes from it the packets and the chain's steps. The outcome is left in
// m_fileRead and not reported, as the caller in the write request state goes on with the request
// in any case.
void TFTPFirmwareUpdateInterface::prepareDataPackets()
{
    // Cleared before the read, so that a failure leaves no packets of the previous device behind.
    m_dataPackets.clear();
    m_steps.clear();
    QByteArray bytes;
    QString reason;
    if (!FirmwareImageFile::read(m_filePath, &bytes, &reason)) {
        qCWarning(lcFirmwareImage).noquote() << "TFTP: image file refused:" << reason;
        m_fileRead = FileRead::OpenFailed;
        return;
    }
    if (bytes.isEmpty()) {
        m_fileRead = FileRead::Empty;
        return;
    }
    m_dataPackets = buildDataPackets(bytes);
    // Step i: the acknowledgement of block i + 1 is answered with packet
    // i + 1; that of the last block is only recorded.
    m_steps.reserve(m_dataPackets.size());
    for (qsizetype i = 0; i < m_dataPackets.size(); ++i) {
        const quint16 block = static_cast<quint16>(i + 1);
        // The acknowledgement the chain is to wait for, byte by byte with the high byte first:
        // block 300 ends in 0x01 0x2C.
        const char ack[4] = {0, static_cast<char>(TFTPHeader::OPCODE_ACK), static_cast<char>(block >> 8),
                             static_cast<char>(block & 0xFF)};
        m_steps.append({QByteArray(ack, 4), i + 1 < m_dataPackets.size() ? m_dataPackets.at(i + 1) : QByteArray()});
    }
    m_fileRead = FileRead::Ready;
}

void TFTPFirmwareUpdateInterface::startSendDataState()
{
    // Must come before cancelIn, which words its report by this count and would otherwise use that
    // of the previous device.
    m_ackedPackets = 0;
    if (cancelIn(m_sendDataState))
        return;
    reportStatus(QStringLiteral("Status: Success, State: Send Data, Details: Entering state for IP:%1 Serial:%2")
                     .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber));
    if (m_fileRead == FileRead::Pending)
        prepareDataPackets();
    const FileRead read = m_fileRead;
    // The next device reads the file again.
    m_fileRead = FileRead::Pending;
    if (read == FileRead::OpenFailed) {
        failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Send Data"),
                              QStringLiteral("Failed to open Hex file for IP:%1  Serial:%2")
                                  .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber)));
        return;
    }
    if (read == FileRead::Empty) {
        failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Send Data"),
                              QStringLiteral("Intel Hex file is empty IP:%1  Serial:%2")
                                  .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber)));
        return;
    }
    m_packetCount = static_cast<qint32>(m_dataPackets.size());
    m_packetLineHead = statusLine(QStringLiteral("Success"), QStringLiteral("Send Data"), QStringLiteral("Packet "));
    m_packetLineTail = QStringLiteral(" of %1 sent to ").arg(m_packetCount) + m_currentDevice.serialNumber;
    m_ackedPackets = 0;
    // Each transfer gets a chain of its own, bound to the port the device answered from. It takes
    // the steps over, while m_dataPackets stays here for the first packet and for repeats.
    m_answers = std::make_shared<AnswerChain>(m_currentDevice.ipAddress, m_transferPort, std::move(m_steps));
    // What a moved-from list still holds is not promised, so it is emptied outright.
    m_steps.clear();
    sendFirmwareFileChunk();
}

// Sees to the packet at index m_ackedPackets, which is block m_ackedPackets + 1: sends it or finds
// that the chain has done so, and reports it. afterAck is true when an acknowledgement led here
// and false for the first packet and for repeats. When no packet is left, the transfer is
// complete.
void TFTPFirmwareUpdateInterface::sendFirmwareFileChunk(bool afterAck)
{
    const int wait = blockWaitMs(m_retryCount);
    m_stateTimer.start(wait);
    // Remembered for takeAcknowledgement, which keeps this wait for the following blocks if the
    // repeat's acknowledgement gives no round trip.
    if (m_retryCount != 0)
        m_repeatWaitMs = wait;
    const qint32 i = m_ackedPackets;
    if (i < m_packetCount) {
        const QByteArray &packet = m_dataPackets.at(i);
        if (packet.isEmpty()) {
            failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Send Data"),
                                  QStringLiteral("Tried to send an invalid or empty message with index %1 to %2")
                                      .arg(i)
                                      .arg(m_currentDevice.serialNumber)));
            return;
        }
        // Packet i answers step i - 1 of the chain; the first packet starts it.
        bool sent = false;
        // If the chain has answered the step, the packet is out and sending it here would double
        // it. If the chain tried and failed, the device is given up below. In the remaining case
        // this thread sends the packet itself.
        if (afterAck && m_answers && m_answers->answered(i - 1))
            sent = true;
        else if (afterAck && m_answers && m_answers->failed(i - 1))
            sent = false;
        else {
            // The acknowledgement of a block sent again comes back to this
            // thread, which then waits no longer than for a first send.
            if (m_retryCount != 0 && m_answers)
                m_answers->handOn(i);
            // Only sends made by this thread are timed here; for its own the chain supplies
            // roundTripMs, which catchUpWithAnswers reads.
            timeSend(i + 1);
            sent = sendToDevice(packet, m_transferPort, i == 0 && !afterAck ? m_answers : nullptr);
        }
        if (sent && m_retryCount != 0) {
            reportStatus(QStringLiteral("Timeout - Retrying"), QStringLiteral("Send Data"),
                         QStringLiteral("Packet %1 of %2 sent again to %3, repeat %4 of %5")
                             .arg(i + 1)
                             .arg(m_packetCount)
                             .arg(m_currentDevice.serialNumber)
                             .arg(m_retryCount)
                             .arg(MAX_RETRIES + 1));
            // Answered by the socket before it was told to hand that on.
            if (m_answers && m_answers->answered(i) && catchUpWithAnswers(m_packetCount))
                waitAfterCatchUp();
        } else if (sent) {
            reportPacketSent(i);
        } else {
            failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Send Data"),
                                  QStringLiteral("Send packet failed for %1").arg(m_currentDevice.serialNumber)));
        }
        return;
    }
    completeTransfer();
}

// Ends the sending once every block is acknowledged. The device is not yet counted as updated:
// that takes a matching version in handleDiscoverReply.
void TFTPFirmwareUpdateInterface::completeTransfer()
{
    m_stateTimer.stop();
    stopAnswers();
    reportStatus(QStringLiteral("Success"), QStringLiteral("Send Data State"),
                 QStringLiteral("Firmware update completed - 100% for %1 : %2")
                     .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber));
    emit signalStartDiscoverState();
}

// Leaves the send state when it cannot be known whether the last block or only its acknowledgement
// was lost. The device goes into no result list yet, since rediscovery settles it: updated, failed
// or not discovered.
void TFTPFirmwareUpdateInterface::leaveForVersionCheck(const QString &details)
{
    m_stateTimer.stop();
    stopAnswers();
    reportStatus(QStringLiteral("Timeout"), QStringLiteral("Send Data"),
                 details
                     + QStringLiteral("; the device may have stored the whole file, its version after the "
                                      "restart decides"));
    emit signalStartDiscoverState();
}

// True when only the last block is open and it has been sent more than once: with 3 packets, 2 are
// acknowledged and block 3 was repeated. Errors and refusals are then no proof of a failure.
bool TFTPFirmwareUpdateInterface::lastBlockRepeated() const
{
    return m_packetCount > 0 && m_ackedPackets + 1 == m_packetCount && m_retryCount > 0;
}

void TFTPFirmwareUpdateInterface::reportPacketSent(qint32 index)
{
    // One line per block: only the number is made anew.
    reportStatus(m_packetLineHead + QString::number(index + 1) + m_packetLineTail);
}

// Brings m_ackedPackets up to the steps the chain has answered, at most to acked, and reports the
// packets it sent meanwhile. From 5 counted here and 8 answered steps of a longer file, the count
// goes to 8 and packets 7, 8 and 9 are reported. True means the count moved, so the running timer
// no longer fits the block in hand.
bool TFTPFirmwareUpdateInterface::catchUpWithAnswers(qsizetype acked)
{
    if (!m_answers)
        return false;
    // Step k answered: block k + 1 was acknowledged and packet k + 1 sent
    // (none after the last block). The chain goes on while this thread
    // reports, so its count is read anew for each step.
    bool counted = false;
    while (m_answers && m_ackedPackets < qMin(acked, m_answers->answeredCount())) {
        // Read before the count goes up, because step k holds the round trip of block k + 1.
        takeAcknowledgement(m_answers->roundTripMs(m_ackedPackets));
        ++m_ackedPackets;
        // The block now in hand was sent by the chain and is no repeat, and the clock of this
        // thread belongs to an older block.
        m_retryCount = 0;
        m_timedBlock = -1;
        counted = true;
        if (m_ackedPackets < m_packetCount)
            reportPacketSent(m_ackedPackets);
    }
    return counted;
}

// Repeats the packet in hand or gives it up. The count is tested before it is raised, so a limit
// of 3 would allow 4 repeats, 5 sends with the first. When they are used up, a missing last block
// leads to the version check and an earlier one to failure.
void TFTPFirmwareUpdateInterface::retrySendFileChunk()
{
    if (m_retryCount <= MAX_RETRIES) {
        ++m_retryCount;
        sendFirmwareFileChunk();
        return;
    }
    if (m_ackedPackets + 1 == m_packetCount) {
        leaveForVersionCheck(QStringLiteral("Packet %1 of %1 to %2 was not acknowledged after %3 sends")
                                 .arg(m_packetCount)
                                 .arg(m_currentDevice.serialNumber)
                                 .arg(MAX_RETRIES + 2));
        return;
    }
    failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Send Data"),
                          QStringLiteral("Packet %1 of %2 unable to send to %3")
                              .arg(m_ackedPackets + 1)
                              .arg(m_packetCount)
                              .arg(m_currentDevice.serialNumber)));
}

// --- Time-outs ---------------------------------------------------------------

void TFTPFirmwareUpdateInterface::handleStateTimeout()
{
    // The timer is shared, so what its expiry means is read from the active state.
    if (!m_stateMachine->isRunning())
        return;
    // The cancelled request drew no acknowledgement in time.
    if (m_cancel == Cancel::Done && m_writeRequestState->active()) {
        emit terminateFirmwareUpdate();
        return;
    }
    // A cancelled run repeats nothing, even if an expiry was already on its way.
    if (m_cancel != Cancel::None)
        return;
    if (m_writeRequestState->active()) {
        if (m_retryCount <= MAX_RETRIES) {
            ++m_retryCount;
            // The entry slot is called directly and the state is not entered anew, so the raised
            // retry count and the packets already made are kept.
            startWriteReqState();
            return;
        }
        failDevice(statusLine(QStringLiteral("Failed"), QStringLiteral("Write Request"),
                              QStringLiteral("Reached max number of retries for %1 : %2")
                                  .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber)));
        return;
    }
    if (m_sendDataState->active()) {
        // Acknowledgements the socket answered and kept count as received.
        if (catchUpWithAnswers(m_packetCount)) {
            waitAfterCatchUp();
            return;
        }
        retrySendFileChunk();
        return;
    }
    if (m_discoverState->active()) {
        // Rediscovery gets one try. Dropping the connection keeps a late reply from reaching a
        // device already listed as not discovered.
        disconnectDiscoverReplies();
        reportStatus(QStringLiteral("Failed"), QStringLiteral("Discover"),
                     QStringLiteral("Discover timeout for %1 : %2")
                         .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber));
        m_notDiscoveredDevices.append(m_currentDevice);
        emit signalCheckNextDevice();
    }
}

// --- Rediscovery -------------------------------------------------------------

void TFTPFirmwareUpdateInterface::connectDiscoverReplies()
{
    // The flag keeps the connection single, as a second connect would deliver each reply twice.
    if (m_discoverConnected)
        return;
    connect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this,
            &TFTPFirmwareUpdateInterface::handleDiscoverReply);
    m_discoverConnected = true;
}

void TFTPFirmwareUpdateInterface::disconnectDiscoverReplies()
{
    if (!m_discoverConnected)
        return;
    disconnect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this,
               &TFTPFirmwareUpdateInterface::handleDiscoverReply);
    m_discoverConnected = false;
}

void TFTPFirmwareUpdateInterface::discoverDevicesState()
{
    if (cancelIn(m_discoverState))
        return;
    reportStatus(QStringLiteral("Success"), QStringLiteral("Discover device"),
                 QStringLiteral("Discovering device %1").arg(m_currentDevice.serialNumber));
    // The device restarts with its new firmware.
    pauseScaled(REBOOT_WAIT_MS);

    // Connected after the pause, so that no reply from before the restart is taken, and before the
    // command, so that a quick reply is not missed.
    connectDiscoverReplies();
    m_stateTimer.start(STATE_TIMEOUT_MS);
    // A result of 0 is taken as no command sent. No reply can follow, so the device is listed at
    // once without waiting for the time-out.
    if (m_readInterface->discoverDevices(m_currentDevice.ipAddress, true) == 0) {
        m_stateTimer.stop();
        reportStatus(QStringLiteral("Failed"), QStringLiteral("Discover Devices State"),
                     QStringLiteral("Unable to send discover command to IP:%1").arg(m_currentDevice.ipAddress));
        m_notDiscoveredDevices.append(m_currentDevice);
        disconnectDiscoverReplies();
        emit signalCheckNextDevice();
    }
}

// Compares serial numbers by value, so that two ways of writing one serial still match. Only if
// either has the value 0 does the text decide, without regard to case.
bool TFTPFirmwareUpdateInterface::isSameSerial(const QString &reported) const
{
    const quint64 value = ZQUtilities::serialNumberToInt(reported);
    if (value != 0 && m_currentDevice.serialNumberValue != 0)
        return value == m_currentDevice.serialNumberValue;
    return reported.compare(m_currentDevice.serialNumber, Qt::CaseInsensitive) == 0;
}

// Decides about the device in hand from its discovery reply. Address and serial must both match,
// as the signal can also bring other devices. The version text may have several lines, and one
// line beginning with V whose number equals the file's version is enough.
void TFTPFirmwareUpdateInterface::handleDiscoverReply(quint32, const QString &ipAddress, const QString &serialNumber,
                                                      QString, QString, QString, const QString &versionString,
                                                      const QString &)
{
    if (!m_stateMachine->isRunning() || !m_discoverState->active())
        return;
    if (ipAddress.compare(m_currentDevice.ipAddress, Qt::CaseInsensitive) != 0 || !isSameSerial(serialNumber))
        return;

    // This reply settles the device one way or the other; with timer and connection gone, neither
    // an expiry nor a second reply can count it again.
    m_stateTimer.stop();
    disconnectDiscoverReplies();
    reportStatus(QStringLiteral("Status: Success, State: Discover device, Details: Device discovered, IP:%1 "
                                "Serial:%2")
                     .arg(m_currentDevice.ipAddress, m_currentDevice.serialNumber));

    QString reported;
    const QStringList lines = versionString.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('V'), Qt::CaseInsensitive))
            continue;
        // The whole version word is compared as one decimal number: a file version of 0x00020105
        // matches the line V131333. Text with dots does not convert, and the search goes on with
        // the next line.
        reported = line.mid(1).trimmed();
        bool ok = false;
        const quint32 version = reported.toUInt(&ok, 10);
        if (ok && version == m_currentDevice.firmwareVersion) {
            m_updatedDevices.append(m_currentDevice);
            // A finished device is listed without the colons of its serial text.
            emit signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED,
                                           {QString(m_currentDevice.serialNumber).remove(QLatin1Char(':'))});
            emit signalCheckNextDevice();
            return;
        }
    }
    // The reported value is that of the last line beginning with V, or empty if there was none.
    failDevice(QStringLiteral("Status: Failed, State: Discover device, Details: Version checked fail for "
                              "Serial:%1, file version: %2 - device version %3")
                   .arg(m_currentDevice.serialNumber)
                   .arg(m_currentDevice.firmwareVersion)
                   .arg(reported));
}

// --- Summary -------------------------------------------------------------------

void TFTPFirmwareUpdateInterface::startFirmwareUpdateSummary()
{
    // Cancelled runs come here too, so whatever a state may have left open is closed first.
    m_stateTimer.stop();
    disconnectDiscoverReplies();
    reportStatus(QStringLiteral("Status: Success, State: FINISH SUMMARY"));

    auto listLine = [](const QString &head, const QList<TFTPFirmwareUpdateRecord> &devices) {
        QString line = head;
        for (const TFTPFirmwareUpdateRecord &device : devices)
            line += device.serialNumber + QStringLiteral("  ");
        return line;
    };
    if (!m_notDiscoveredDevices.isEmpty())
        reportStatus(listLine(QStringLiteral("Status: Failed, Not Discovered devices:"), m_notDiscoveredDevices));
    if (!m_failedDevices.isEmpty())
        reportStatus(listLine(QStringLiteral("Status: Failed, Devices with errors:"), m_failedDevices));
    if (!m_updatedDevices.isEmpty())
        reportStatus(listLine(QStringLiteral("Status: Success, Devices with success updates: "), m_updatedDevices));
    reportStatus(QStringLiteral("Finish"), QStringLiteral("End"), QStringLiteral("Update Finish"));

    // True only when every device taken up was updated.
    const bool success =
        m_notDiscoveredDevices.isEmpty() && m_failedDevices.isEmpty() && m_updatedDevices.size() == m_targetCount;
    // Comes after the last status line and closes the run that beginRun opened. Three targets with
    // two updated and one failed give false.
    finishRun(success);
}
