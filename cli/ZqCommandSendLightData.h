#pragma once

#include "ZqCommandAbstract.h"

// "send-lightdata": one DMX frame to one device as a port-out packet.
class ZqCommandSendLightData : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int DMX_FRAME_SIZE = 512;

    Q_INVOKABLE ZqCommandSendLightData() = default;

    int argumentUse() const override { return USES_ADDRESS; }

    bool validate() override;
    bool run() override;
    void onCleanup() override {}
    void onExecuteTimerNotify() override {}

    // The frame of --frame: one byte per comma-separated piece (brackets
    // removed, low 8 bits), padded with zeros to at least 512 bytes.
    static QByteArray buildFrame(const QString &frame);
};
