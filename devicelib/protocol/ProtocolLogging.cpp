/*
 * Defines the protocol log category; logging rules select it by this string.
 */
#include "protocol/ProtocolLogging.h"

Q_LOGGING_CATEGORY(lcVexaProtocol, "devicelib.protocol")
