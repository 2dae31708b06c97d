#pragma once

#include "ZqCommandAbstract.h"

// Stands for the command words whose commands this build does not carry.
class ZqCommandNotAvailable : public ZqCommandAbstract
{
    Q_OBJECT

public:
    Q_INVOKABLE ZqCommandNotAvailable() = default;

    int argumentUse() const override { return 0; }

    bool validate() override;
    bool run() override { return false; }
    void onCleanup() override {}
    void onExecuteTimerNotify() override {}
};
