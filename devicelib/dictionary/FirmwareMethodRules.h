#pragma once

#include "dictionary/DeviceEntryTypes.h"
#include "dictionary/FirmwareTypes.h"

#include <QList>
#include <QString>

#include <utility>

// The firmware update method of a model whose description names none, from
// its type, name and serial number.
class FirmwareMethodRules
{
public:
    FirmwareMethodRules();

    FirmwareUpdateType methodFor(DeviceEntryTypes::DeviceType type, const QString &name, quint64 serial) const;
    // Serial numbers of the ZQDMX2 fixtures (the four ranges).
    bool isZQDMX2Fixture(quint64 serial) const;

private:
    bool inRange(int index, quint64 serial) const;

    QList<std::pair<quint64, quint64>> m_zqdmxRanges; // ranges 1 to 4
};
