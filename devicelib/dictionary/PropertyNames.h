#pragma once

#include <QString>

// Property names the programs look up by name, beside the catalogue: the
// map's device mark, address programming, the CSV exchange and the pages
// spell them from here.
inline const QString PROPERTY_DMX_ADDRESS = QStringLiteral("DMX Address");
