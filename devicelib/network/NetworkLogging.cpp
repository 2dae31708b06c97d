/*
 * Defines the logging category under which the network code's messages appear.
 */
#include "network/NetworkLogging.h"

Q_LOGGING_CATEGORY(lcNetwork, "devicelib.network")
