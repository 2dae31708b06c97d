#include "ZqCommandSetLimitedMode.h"

#include "network/NetworkManager.h"

ZqCommandSetLimitedMode::ZqCommandSetLimitedMode() = default;
ZqCommandSetLimitedMode::~ZqCommandSetLimitedMode() = default;

bool ZqCommandSetLimitedMode::run()
{
    const zq_command_options_t &options = m_command.options;
    if (options.propertyName == QLatin1String("broadcastType")) {
        if (options.value == QLatin1String("LIMITED")) {
            m_networkManager->setLimitedBroadcastMode(true);
            logInfo(QStringLiteral(" set LIMITED."));
        } else if (options.value == QLatin1String("DIRECT")) {
            m_networkManager->setLimitedBroadcastMode(false);
            logInfo(QStringLiteral(" set DIRECT."));
        }
    }
    emit finished();
    return true;
}
