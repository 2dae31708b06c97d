/*
 * Defines the logging category that the device dictionary's messages go to.
 */
#include "dictionary/DeviceDictionaryLogging.h"

Q_LOGGING_CATEGORY(lcDeviceDictionary, "devicelib.dictionary")
