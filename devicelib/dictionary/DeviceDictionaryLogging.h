#pragma once

#include <QLoggingCategory>

// Device description files and the device dictionary.
Q_DECLARE_LOGGING_CATEGORY(lcDeviceDictionary)
