#pragma once

#include <QLoggingCategory>

// Log category of the Vexa message classes and the message processor.
Q_DECLARE_LOGGING_CATEGORY(lcVexaProtocol)
