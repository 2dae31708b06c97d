#include "CliSettings.h"

#include <QSettings>

QString CliSettings::setOpcodeSecret()
{
    QSettings settings(ORGANISATION, APPLICATION);
    return settings.value(KEY_SETOPCODE_SECRET, DEFAULT_SETOPCODE_SECRET).toString();
}
