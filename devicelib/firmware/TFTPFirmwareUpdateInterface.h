#pragma once

#include "firmware/TFTPFirmwareUpdateRecord.h"
#include "firmware/VexaFirmwareUpdateInterface.h"
#include "network/AnswerChain.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include <memory>

class DeviceDictionary;
class IntelHex;
class NetworkManager;
class QFinalState;
class QState;
class QStateMachine;
class VexaReadInterface;

// Firmware update by TFTP (RFC 1350) for supplies, Ethernet devices,
// Ethernet fixtures and keypads. For each queued device: check the Intel HEX
// file against the model, write it as "firmware" in 512-byte blocks, wait
// for the restart, rediscover the device and compare its version.
class TFTPFirmwareUpdateInterface : public VexaFirmwareUpdateInterface
{
    Q_OBJECT

public:
    static constexpr int STATE_TIMEOUT_MS = 2000;
    static constexpr int MAX_RETRIES = 4; // a packet goes out at most 6 times
    // The first wait for a data block's acknowledgement adapts to the round
    // trip (RFC 1123 4.2.3.2): this many round trips, within
    // RETRANSMIT_MIN_MS..REPEAT_WAIT_MAX_MS, and RETRANSMIT_INITIAL_MS while
    // no round trip was measured. The wait after the first repeat of a
    // block is STATE_TIMEOUT_MS, or twice the first wait when that is
    // longer, and doubles after each further repeat up to
    // REPEAT_WAIT_MAX_MS, so that a device with a retransmission timer of
    // its own gets its turn. After a repeat, the last wait is the least
    // first wait of the next blocks until a block sent once gives a round
    // trip (RFC 6298 5.5-5.7).
    static constexpr int RETRANSMIT_ROUND_TRIPS = 4;
    static constexpr int RETRANSMIT_MIN_MS = 300;
    static constexpr int RETRANSMIT_INITIAL_MS = 1000;
    static constexpr int REPEAT_WAIT_MAX_MS = 8000;
    // ERROR code 0 (not defined) and the text sent to the device on a cancel.
    static constexpr quint16 CANCEL_ERROR_CODE = 0;
    static constexpr int REBOOT_WAIT_MS = 10000; // scaled by TimeScale
    static constexpr int BLOCK_SIZE = 512;
    static constexpr quint16 TFTP_PORT = 69;
    static constexpr unsigned int DEFAULT_PAGE_SIZE = 16;

    TFTPFirmwareUpdateInterface();
    ~TFTPFirmwareUpdateInterface() override;

    void updateFirmware(const QString &address, const QStringList &serialNumbers, const QString &secondaryDevice,
                        const QString &fileName) override;
    void updateFirmware(const QString &address, bool discover, const QString &fileName) override;
    void updateFirmwareMulti(const QList<AddressSerialPair> &targets, const QString &fileName) override;
    // Ends the run: a transfer under way is ended with an ERROR packet to
    // the device, the device and those still queued count as failed, and the
    // summary follows.
    void abort() override;

    // The wait after the `repeat`-th send again of a data block (0: its first send).
    int blockWaitMs(int repeat) const;

    // The file's bytes as serialised data packets, blocks numbered from 1;
    // a file whose length is a multiple of 512 ends with an empty block.
    static QList<QByteArray> buildDataPackets(const QByteArray &file);

signals:
    void terminateFirmwareUpdate();
    void signalStartDiscoverState();
    void signalCheckNextDevice();
    void signalStartWriteReqState();
    void signalStartSendDataState();

public slots:
    void handleMessageReceived(QByteArray datagram, const QString &senderIp, quint16 senderPort);
    // An ICMP error for a datagram sent to `address`:`port`.
    void handleUnreachable(const QString &address, quint16 port, bool refused, const QString &reason);
    void handleDiscoverReply(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                             QString macAddress, QString vexaVersion, QString universe, const QString &versionString,
                             const QString &idString);
    void handleStateTimeout();
    void startInputSanitization();
    void discoverDevicesState();
    void startWriteReqState();
    void startSendDataState();
    void startFirmwareUpdateSummary();

private:
    void startUpdateProcess();
    // True when the device passed; false when it failed (already recorded).
    bool sanitizeCurrentDevice();
    // Reads the file and makes its data packets and the chain's steps.
    void prepareDataPackets();
    // `afterAck`: the acknowledgement of the previous packet has just come,
    // which the socket's answer chain may already have answered with this one.
    void sendFirmwareFileChunk(bool afterAck = false);
    void stopAnswers();
    void reportPacketSent(qint32 index);
    // Counts the acknowledgements up to `acked` blocks that the socket's
    // chain answered without handing them on, each packet reported as sent
    // and each round trip the chain measured taken in; true when any was
    // counted. The chain's progress is read again after every report, which
    // may hold this thread.
    bool catchUpWithAnswers(qsizetype acked);
    // Every block acknowledged: on to the rediscovery.
    void completeTransfer();
    // RFC 1350 6: the last block went without acknowledgement, yet the
    // device may have stored the whole file; the rediscovery and its
    // version check decide. `details` says what happened.
    void leaveForVersionCheck(const QString &details);
    // The last block is in hand and has been sent again.
    bool lastBlockRepeated() const;
    void retrySendFileChunk();
    // An acknowledgement from the device's transfer port in the send-data state.
    void handleDataAck(quint16 block);
    // RFC 1350: a datagram from another port of the device gets ERROR 5 and
    // does not touch the transfer.
    void answerUnknownTransferId(const QByteArray &datagram, quint16 senderPort);
    // The first wait for the acknowledgement of a data block.
    int retransmitIntervalMs() const;
    // After a catch-up: catches up again with what the chain did meanwhile,
    // then waits what remains of the first wait since the socket's chain
    // last sent a block, or sends again when nothing remains.
    void waitAfterCatchUp();
    // A requested cancel, done in `state` (the one active or being entered):
    // records the device, drops the queue and ends the run. True when the
    // run is being cancelled, so the state must do nothing else. After a
    // write request the run ends once the device's acknowledgement of it
    // has been answered with ERROR 0, or after STATE_TIMEOUT_MS.
    bool cancelIn(const QState *state);
    // An acknowledgement of a cancelled write request: ERROR 0 to its
    // transfer id, so that the server stops repeating it. True when the
    // datagram was one.
    bool answerCancelledRequest(const QByteArray &datagram, const QString &senderIp, quint16 senderPort);
    // The devices still queued, each recorded as failed without a start.
    void dropQueueOnCancel();
    // Starts the round-trip clock for `block` (0: the write request); a
    // repeated send measures nothing (Karn's rule).
    void timeSend(qint32 block);
    // The round trip of `block` when its send was timed, else -1.
    qint64 measureRoundTrip(quint16 block);
    void takeRoundTrip(qint64 sampleMs);
    // An accepted acknowledgement and its round trip (-1: none): a round
    // trip ends a kept wait, a block sent again keeps its last wait.
    void takeAcknowledgement(qint64 sampleMs);
    void failDevice(const QString &status, bool nextDeviceBySignal = true);
    void connectDiscoverReplies();
    void disconnectDiscoverReplies();
    bool sendToDevice(const QByteArray &datagram, quint16 port, std::shared_ptr<AnswerChain> chain = nullptr);
    bool isSameSerial(const QString &reported) const;

    VexaReadInterface *m_readInterface = nullptr;
    NetworkManager *m_networkManager = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    QStateMachine *m_stateMachine = nullptr;
    QState *m_discoverState = nullptr;
    QState *m_inputSanitizationState = nullptr;
    QState *m_writeRequestState = nullptr;
    QState *m_sendDataState = nullptr;
    QFinalState *m_finalState = nullptr;
    QTimer m_stateTimer;
    TFTPFirmwareUpdateRecord m_currentDevice;
    QString m_filePath;
    QList<AddressSerialPair> m_deviceQueue;
    QList<TFTPFirmwareUpdateRecord> m_notDiscoveredDevices;
    QList<TFTPFirmwareUpdateRecord> m_failedDevices;
    QList<TFTPFirmwareUpdateRecord> m_updatedDevices;
    std::unique_ptr<IntelHex> m_hexFile;
    qint32 m_packetCount = 0;
    // The packet status line around the packet number, set for each transfer.
    QString m_packetLineHead;
    QString m_packetLineTail;
    qint32 m_ackedPackets = 0;
    QList<QByteArray> m_dataPackets;
    // How the file read went for the current device; the packets are made
    // before the write request, so that the first block follows its
    // acknowledgement at once.
    enum class FileRead {
        Pending,
        Ready,
        OpenFailed,
        Empty
    };
    FileRead m_fileRead = FileRead::Pending;
    QList<AnswerChain::Step> m_steps;
    qint32 m_retryCount = 0;
    // The block whose first send the clock times, or -1.
    qint32 m_timedBlock = -1;
    QElapsedTimer m_sendClock;
    // Smoothed round trip of the current device in ms, or -1.
    qint64 m_roundTripMs = -1;
    // The backed-off wait kept after a block sent again (0: none), and the
    // wait of the last repeat of the block in hand (0: not repeated).
    int m_keptWaitMs = 0;
    int m_repeatWaitMs = 0;
    // Port the device answered the write request from (its transfer id):
    // data blocks go there.
    quint16 m_transferPort = TFTP_PORT;
    // Devices taken up in this run.
    qint32 m_targetCount = 0;
    // A write request went to the current device.
    bool m_requestSent = false;
    // After a cancel in the write-request state: the device whose
    // acknowledgements of the request get ERROR 0, until the next run.
    QString m_cancelledRequestIp;
    bool m_discoverConnected = false;
    // Asked for by abort(); done once, in the state the machine is in.
    enum class Cancel {
        None,
        Requested,
        Done
    };
    Cancel m_cancel = Cancel::None;
    // Sends packet i + 1 from the socket's thread as soon as block i is
    // acknowledged; the state machine follows and reports each packet.
    std::shared_ptr<AnswerChain> m_answers;
};
