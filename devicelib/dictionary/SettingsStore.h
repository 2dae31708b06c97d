#pragma once

#include <QString>

#include <memory>

class QSettings;

// The one settings store of the library and the program that links it: the
// organisation and application names the program set once in its main, and
// the organisation "Orvane" when it set none, so that a setting written where
// the program's documentation says is the one the library reads.
class SettingsStore
{
public:
    static const QString ORGANISATION;

    static QString organisation();
    static QString application();
    static std::unique_ptr<QSettings> open();
};
