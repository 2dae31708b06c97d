/*
 * Declares the logging categories that image readers and update code write to.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFirmwareImage)
Q_DECLARE_LOGGING_CATEGORY(lcFirmwareUpdate)
