#pragma once

#include <QList>
#include <QString>

class DeviceDictionary;
class PropertyMapper;

// The user form of one read reply: the name of the property read at an
// address and its value as shown, plus the further properties some values
// fan out into (startup channels, LED chemistry, model description).
class ReadReplyFormat
{
public:
    struct Property
    {
        QString name;
        QString value;
    };

    ReadReplyFormat(DeviceDictionary *dictionary, PropertyMapper *mapper);

    // `reply` comes in with the received value; an address no token of the
    // device reads leaves the name empty and the value as received. Returns
    // the further properties in the order they are reported.
    QList<Property> format(const QString &serialNumber, quint16 address, Property *reply) const;

private:
    DeviceDictionary *m_deviceDictionary;
    PropertyMapper *m_propertyMapper;
};
