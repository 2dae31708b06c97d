#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class MapModel;

// The values of a model that no device had reported (a plan's, a file's or
// the user's), taken before a discovery; afterwards it names those that a
// device's reply replaced, one line per supply or light in the form the
// map load lists the file's other values in.
class PlannedValues
{
public:
    // Adds the values of every object not yet held; what is held stays.
    void take(const MapModel &model);
    // The lines for the values now reported with another value; those
    // values are no longer held, so each is named once.
    QStringList replaced(MapModel &model);
    void clear();
    bool isEmpty() const { return m_supplies.isEmpty() && m_lights.isEmpty(); }

private:
    struct Entry
    {
        QString name;
        QString serial;
        quint64 serialNumber = 0;
        bool primary = false;
        QHash<QString, QString> values; // by key: the name, the address, the properties
    };

    QHash<quint64, Entry> m_supplies;
    QHash<quint64, Entry> m_lights;
};
