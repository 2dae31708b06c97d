#pragma once

#include "ZqCommandAbstract.h"

// "broadcast-mode": -p broadcastType -v LIMITED sends the process's Vexa
// broadcasts to 255.255.255.255, -v DIRECT to the interface's directed
// broadcast address. Any other pair is refused.
class ZqCommandSetLimitedMode : public ZqCommandAbstract
{
    Q_OBJECT

public:
    Q_INVOKABLE ZqCommandSetLimitedMode();
    ~ZqCommandSetLimitedMode() override;

    int argumentUse() const override { return 0; }

    bool validate() override;
    bool run() override;
    void onCleanup() override {}
    void onExecuteTimerNotify() override {}
};
