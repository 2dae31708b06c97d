/*
 * Defines the two logging categories, one for image files and one for updates.
 */
#include "firmware/FirmwareLogging.h"

Q_LOGGING_CATEGORY(lcFirmwareImage, "devicelib.firmware.image")
Q_LOGGING_CATEGORY(lcFirmwareUpdate, "devicelib.firmware.update")
