#include "access/AccessLogging.h"

Q_LOGGING_CATEGORY(lcDeviceAccess, "devicelib.access")
