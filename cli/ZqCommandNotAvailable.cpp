#include "ZqCommandNotAvailable.h"

bool ZqCommandNotAvailable::validate()
{
    logRefusal(QStringLiteral("is not available in this build."));
    return false;
}
