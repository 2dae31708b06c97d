#pragma once

#include "ZqCommandAbstract.h"

#include <memory>

class VexaFirmwareUpdateInterface;
class ZqInterruptWatcher;

// "firmware-update": updates the devices named by -s, reached through the
// device at -i, with the image file -f, by the method that the device
// dictionary assigns to the first serial number. Every status line of the
// method is logged; the command ends with the method's completion, or when
// the method has been silent for longer than its longest wait. SIGINT and
// SIGTERM during the run abort the method (and stop an image read under
// way) and end the command with EXIT_OPERATION_FAILED, as does a run that
// fails or times out.
class ZqCommandFirmwareUpdate : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int EXECUTE_TIMEOUT_MS = 10000;
    static constexpr int STATUS_TIMEOUT_MS = 15000;
    // Added to the method's longest silent wait.
    static constexpr int SILENCE_MARGIN_MS = 5000;
    // How long an interrupted run waits for the method to end after abort().
    static constexpr int ABORT_WAIT_MS = 5000;

    Q_INVOKABLE ZqCommandFirmwareUpdate();
    ~ZqCommandFirmwareUpdate() override;

    int argumentUse() const override { return USES_ADDRESS | USES_DEVICE_SERIAL; }

    // The Vexa socket, and for the TFTP method the TFTP socket; known once
    // validate() has chosen the method.
    QList<Protocol> socketsNeeded() const override;
    bool validate() override;
    bool run() override;
    // The update object lives on (a timed-out run is not stopped) but reports no more.
    void onCleanup() override;
    void onExecuteTimerNotify() override;

    // Why the image file cannot be used ("does not exist", "is a folder",
    // "is not a regular file", "cannot be read (...)"), or an empty text.
    // The file is opened without waiting, so a pipe never holds it up.
    static QString imageFileProblem(const QString &path);
    // The step named by a status line ("State: <step>, ..."), or an empty text.
    static QString stepOf(const QString &statusLine);

public slots:
    void handleFirmwareUpdateEnd(bool success);
    void handleFirmwareUpdateStatus(QString message);
    void handleInterrupt(int signalNumber);

private:
    void endNow();
    // "at step "<step>"", or "before its first step".
    QString whereText() const;

    // A command time-out (before scaling) that is at least `commandMs` and
    // outlasts the method's longest silent wait.
    int inactivityTimeout(int commandMs) const;

    std::unique_ptr<VexaFirmwareUpdateInterface> m_updater;
    std::unique_ptr<ZqInterruptWatcher> m_interruptWatcher;
    QString m_step;
    int m_methodSilenceMs = 0;
    bool m_tftpMethod = false;
    bool m_ended = false;
    bool m_interrupted = false;
};
