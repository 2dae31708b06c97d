#include "ZqCommandNotAvailable.h"

bool ZqCommandNotAvailable::validate()
{
    logRefusal(tr("is not available in this build."));
    return false;
}
