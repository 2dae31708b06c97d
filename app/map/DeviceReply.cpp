#include "DeviceReply.h"

#include "DataSupply.h"
#include "Light.h"
#include "dictionary/PropertyNames.h"

#include <QHostAddress>

void DeviceReply::storeProperty(DataSupply *supply, const QString &name, const QString &value)
{
    if (!supply)
        return;
    supply->setProperty(name, value);
    supply->reported().mark(name, value);
}

void DeviceReply::storeProperty(Light *light, const QString &name, const QString &value)
{
    if (!light)
        return;
    light->setProperty(name, value);
    light->reported().mark(name, value);
}

void DeviceReply::storeName(DataSupply *supply, const QString &name)
{
    if (!supply)
        return;
    if (supply->name() != name)
        supply->setName(name);
    supply->reported().mark(ReportedValues::name(), name);
}

void DeviceReply::storeName(Light *light, const QString &name)
{
    if (!light)
        return;
    light->setName(name);
    light->reported().mark(ReportedValues::name(), name);
}

void DeviceReply::storeUniverse(DataSupply *supply, quint32 universe)
{
    if (!supply)
        return;
    supply->setUniverseNumber(universe);
    supply->reported().mark(ReportedValues::universe(), QString::number(universe));
}

void DeviceReply::storeDiscovery(DataSupply *held, const DataSupply *found)
{
    if (!held || !found)
        return;
    // The reply's kind holds: lookups by address go by it.
    held->setType(found->type());
    storeName(held, found->name());
    storeUniverse(held, found->getUniverseNumber());
    held->setDeviceFamily(found->getDeviceFamily());
    if (held->getIPAddress() != found->getIPAddress())
        held->setIPAddress(QHostAddress(found->getIPAddress()));
    held->setMacAddress(found->getMacString());
    held->setVersion(found->getVersion());
    held->setVersionString(found->getRawVersionString());
}

void DeviceReply::markAll(Light *light)
{
    if (!light)
        return;
    light->reported().mark(PROPERTY_DMX_ADDRESS, QString::number(qint64(light->channel()) + 1));
    for (const QString &name : light->getPropertiesList())
        light->reported().mark(name, light->getProperty(name));
}

void DeviceReply::takeValues(Light *held, const Light *found)
{
    if (!held || !found)
        return;
    for (const QString &name : found->getPropertiesList())
        held->setProperty(name, found->getProperty(name));
    held->setChannel(found->channel());
    const bool deviceName = held->reported().has(ReportedValues::name());
    held->reported().add(found->reported());
    if (!deviceName)
        held->reported().unmark(ReportedValues::name());
}

void DeviceReply::markFound(Light *light)
{
    if (light)
        light->reported().markFound();
}

void DeviceReply::followPrimary(Light *node, const Light *primary)
{
    if (!node || !primary)
        return;
    markAll(node);
    node->reported().add(primary->reported());
}

bool DeviceReply::restore(DataSupply *supply, const QString &key)
{
    if (!supply || !supply->reported().known(key))
        return false;
    const QString value = supply->reported().last(key);
    if (key.compare(ReportedValues::name(), Qt::CaseInsensitive) == 0)
        storeName(supply, value);
    else if (key.compare(ReportedValues::universe(), Qt::CaseInsensitive) == 0)
        storeUniverse(supply, value.toUInt());
    else
        storeProperty(supply, key, value);
    return true;
}

bool DeviceReply::restore(Light *light, const QString &key)
{
    if (!light || !light->reported().known(key))
        return false;
    const QString value = light->reported().last(key);
    if (key.compare(ReportedValues::name(), Qt::CaseInsensitive) == 0)
        storeName(light, value);
    else
        storeProperty(light, key, value);
    return true;
}
