#pragma once

#include "ZqCommandAbstract.h"

#include <memory>

class ZqMapProcessor;

// "load-map": one offline record per supply and fixture of a map file.
class ZqCommandLoadMap : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int EXECUTE_TIMEOUT_MS = 3000;

    Q_INVOKABLE ZqCommandLoadMap();
    ~ZqCommandLoadMap() override;

    int argumentUse() const override { return 0; }
    // Reads a file only.
    QList<Protocol> socketsNeeded() const override { return {}; }

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override {}

private:
    std::unique_ptr<ZqMapProcessor> m_processor;
};
