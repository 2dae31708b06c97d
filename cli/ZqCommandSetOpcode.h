#pragma once

#include "ZqCommandAbstract.h"

#include "dictionary/DeviceEntryTypes.h"

// "set-opcode": writes a raw value to a token, memory address or RDM
// parameter of each listed device, one after the other with a pause between
// writes. Runs only with the configured access code. A write that is not
// sent ends the command with EXIT_OPERATION_FAILED.
class ZqCommandSetOpcode : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int PAUSE_BETWEEN_WRITES_MS = 250;
    // Restarted after every write.
    static constexpr int EXECUTE_TIMEOUT_MS = 5000;

    Q_INVOKABLE ZqCommandSetOpcode() = default;

    int argumentUse() const override { return USES_ADDRESS | USES_DEVICE_SERIAL; }

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override;

    // Whether the write path of the device type carries the value exactly:
    // a decimal byte for DMX fixtures, one 32-bit number for the protocol
    // kinds, one byte or a bracketed list of bytes for the RDM kinds.
    static bool isValueConvertible(DeviceEntryTypes::DeviceType type, const QString &value);

private:
    void writeNext();

    QTimer *m_pauseTimer = nullptr;
    quint16 m_opcode = 0;
    bool m_done = false;
};
