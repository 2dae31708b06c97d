#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

class DeviceDictionary;
class PropertyMapper;

// Which properties a device offers, by display name, from its description
// and the property catalogue; a name list stored under a key filters the
// answers asked with that key. Safe to use from any thread.
class DevicePropertyLists
{
public:
    DevicePropertyLists(DeviceDictionary *dictionary, PropertyMapper *mapper);

    QList<QString> propertyList(const QString &serialNumber, int key) const;
    QList<QString> propertyList(const QString &serialNumber, const QString &productCode, int key) const;
    QList<QString> secondaryPropertyList(const QString &serialNumber, const QString &modelId, int key) const;
    QList<QString> propertyListByCategory(const QString &serialNumber, const QString &category, int key) const;
    QHash<QString, QString> propertyOptions(const QString &serialNumber, const QString &propertyName) const;
    void setPropertyList(int key, const QList<QString> &names);

private:
    QList<QString> filterByKey(QList<QString> names, int key) const;
    // The property names of the tokens, leaving out (and logging) tokens without meta data.
    QList<QString> namesWithMetaData(const QList<QString> &tokens) const;

    DeviceDictionary *m_deviceDictionary;
    PropertyMapper *m_propertyMapper;
    mutable QMutex m_mutex;
    QMap<int, QList<QString>> m_propertyLists;
};
