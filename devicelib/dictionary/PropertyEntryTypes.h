#pragma once

#include <QObject>

namespace PropertyEntryTypes {
Q_NAMESPACE

// Which catalogue a property comes from and so how it is accessed.
enum TokenType : qint32 {
    VEXA_TOKEN = 0, // read and written with the Vexa protocol's own messages
    RDM_TOKEN = 1, // read and written with RDM requests
};
Q_ENUM_NS(TokenType)

} // namespace PropertyEntryTypes
