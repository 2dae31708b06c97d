#pragma once

#include <QLoggingCategory>

// Log category of the device-access layer (reads, writes, discovery).
Q_DECLARE_LOGGING_CATEGORY(lcDeviceAccess)
