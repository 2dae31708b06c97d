#pragma once

#include "ZqCommandAbstract.h"

#include "dictionary/DeviceEntryTypes.h"

// "set-opcode": writes a raw value to a token, memory address or RDM
// parameter of each listed device. Runs only with the configured access code.
class ZqCommandSetOpcode : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int PAUSE_BETWEEN_WRITES_MS = 250;

    Q_INVOKABLE ZqCommandSetOpcode() = default;

    bool validate() override;
    bool run() override;
    void onCleanup() override {}
    void onExecuteTimerNotify() override {}

    // Whether the write path of the device type carries the value exactly:
    // a decimal byte for DMX fixtures, one 32-bit number for the protocol
    // kinds, one byte or a bracketed list of bytes for the RDM kinds.
    static bool isValueConvertible(DeviceEntryTypes::DeviceType type, const QString &value);
};
