#pragma once

#include "ZqCommandAbstract.h"

// "send-lightdata": one DMX frame to one device as a port-out packet. Both
// -i and --frame are required; "[]" is the all-zero frame; more than 512
// values are refused.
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
    // removed), padded with zeros to at least 512 bytes; no pieces give the
    // all-zero frame. A piece that is not a number of 0 to 255 gives an empty
    // array and, when asked, that piece in `badPiece`.
    static QByteArray buildFrame(const QString &frame, QString *badPiece = nullptr);
};
