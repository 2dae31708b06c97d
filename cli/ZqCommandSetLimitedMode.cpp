#include "ZqCommandSetLimitedMode.h"

#include "network/NetworkManager.h"

ZqCommandSetLimitedMode::ZqCommandSetLimitedMode() = default;
ZqCommandSetLimitedMode::~ZqCommandSetLimitedMode() = default;

bool ZqCommandSetLimitedMode::validate()
{
    const zq_command_options_t &options = m_command.options;
    if (options.propertyName != QLatin1String("broadcastType")) {
        logRefusal(tr("has no property \"%1\": it sets broadcastType; nothing was set.").arg(options.propertyName));
        return false;
    }
    if (options.value != QLatin1String("LIMITED") && options.value != QLatin1String("DIRECT")) {
        logRefusal(tr("cannot set broadcastType to \"%1\": it is LIMITED or DIRECT; nothing was set.")
                       .arg(options.value));
        return false;
    }
    return true;
}

bool ZqCommandSetLimitedMode::run()
{
    const bool limited = m_command.options.value == QLatin1String("LIMITED");
    m_networkManager->setLimitedBroadcastMode(limited);
    logInfo(limited ? QStringLiteral(" set LIMITED.") : QStringLiteral(" set DIRECT."));
    emit finished();
    return true;
}
