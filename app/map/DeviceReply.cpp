/*
 * Copies values out of device replies into supplies and lights and keeps the record of marks
 * beside them in step. A store runs the ordinary setter first and marks second, because a setter
 * such as Light::setProperty drops the mark of the key it writes. Discovery passes through
 * storeDiscovery, takeValues or markAll, after which followPrimary can carry a primary light's
 * marks over to its node lights. The two restore families read the last reported value back:
 * restore goes through the store methods and ends marked, restoreUnconfirmed uses the plain
 * setters and ends unmarked. Null objects are ignored throughout.
 */
#include "DeviceReply.h"

#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"
#include "dictionary/PropertyNames.h"

#include <QHostAddress>

namespace {

// A mark that changed while the value did not: its listeners hear of it too.
void tellMarked(Light *light)
{
    if (light->map())
        emit light->map()->updatedLight(light->uid());
    emit light->updatedLight(light->uid());
}

} // namespace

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
    // A changed name is announced by way of setName, so the signal at the end covers just the case
    // where the name stayed the same and became the device's.
    if (supply->name() != name) {
        supply->setName(name);
        supply->reported().mark(ReportedValues::name(), name);
        return;
    }
    // Read before marking, since afterwards the old state is gone; a reply that repeats a name
    // already marked then sends nothing.
    const bool marked = supply->reported().has(ReportedValues::name());
    supply->reported().mark(ReportedValues::name(), name);
    if (!marked)
        emit supply->updatedDataSupply(supply->uid());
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
    // The record holds text, so universe 7 is marked as "7" and restore turns it back with toUInt.
    supply->setUniverseNumber(universe);
    supply->reported().mark(ReportedValues::universe(), QString::number(universe));
}

void DeviceReply::storeAddress(DataSupply *supply, const QString &address)
{
    if (!supply)
        return;
    // The address is compared as text and set only when it differs, but the mark is renewed either
    // way.
    if (supply->getIPAddress() != address)
        supply->setIPAddress(QHostAddress(address));
    supply->reported().mark(ReportedValues::ipAddress(), address);
}

void DeviceReply::storeDiscovery(DataSupply *held, const DataSupply *found)
{
    if (!held || !found)
        return;
    // The reply's kind holds: lookups by address go by it.
    held->setType(found->type());
    // Name, universe and address go through the store methods to gain their marks; family, MAC and
    // version are set without one.
    storeName(held, found->name());
    storeUniverse(held, found->getUniverseNumber());
    held->setDeviceFamily(found->getDeviceFamily());
    storeAddress(held, found->getIPAddress());
    held->setMacAddress(found->getMacString());
    held->setVersion(found->getVersion());
    held->setVersionString(found->getRawVersionString());
}

void DeviceReply::markAll(Light *light, const QStringList &derivedUnconfirmed)
{
    if (!light)
        return;
    auto derived = [&derivedUnconfirmed](const QString &key) {
        return derivedUnconfirmed.contains(key, Qt::CaseInsensitive);
    };
    // Remembered so that listeners are told once, when the address goes from unmarked to marked,
    // and not again for a light that had the mark.
    const bool addressMarked = light->reported().has(PROPERTY_DMX_ADDRESS);
    if (!derived(PROPERTY_DMX_ADDRESS))
        light->reported().mark(PROPERTY_DMX_ADDRESS, QString::number(qint64(light->channel()) + 1));
    // Names in derivedUnconfirmed are passed over, not unmarked: a mark the light already has on
    // such a key stays.
    for (const QString &name : light->getPropertiesList()) {
        if (!derived(name))
            light->reported().mark(name, light->getProperty(name));
    }
    if (!addressMarked && light->reported().has(PROPERTY_DMX_ADDRESS))
        tellMarked(light);
}

void DeviceReply::takeValues(Light *held, const Light *found)
{
    if (!held || !found)
        return;
    for (const QString &name : found->getPropertiesList())
        held->setProperty(name, found->getProperty(name));
    // setChannel moves the light without touching marks, so the address mark has to be settled
    // separately below.
    held->setChannel(found->channel());
    // A value the reply did not give as the device's is no longer the device's here either.
    if (!found->reported().has(PROPERTY_DMX_ADDRESS))
        held->reported().unmark(PROPERTY_DMX_ADDRESS);
    // Noted before add, which can bring in the found light's name mark. The held light keeps its
    // own name, so that mark may stay only if it was there before.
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
    // A node's copy is the device's only where the primary light's value is.
    const ReportedValues &source = primary->reported();
    ReportedValues &marks = node->reported();
    // The start address is left out of the comparison: a node's address normally differs from the
    // primary's, and comparing values would unmark it wrongly. It is handled after the loop by the
    // primary's mark alone.
    for (const QString &name : node->getPropertiesList()) {
        if (name.compare(PROPERTY_DMX_ADDRESS, Qt::CaseInsensitive) == 0)
            continue;
        if (source.has(name) && primary->getProperty(name) == node->getProperty(name))
            marks.mark(name, node->getProperty(name));
        else
            marks.unmark(name);
    }
    // Its start address is counted from the primary light's.
    if (source.has(PROPERTY_DMX_ADDRESS) && node->hasProperty(PROPERTY_DMX_ADDRESS))
        marks.mark(PROPERTY_DMX_ADDRESS, node->getProperty(PROPERTY_DMX_ADDRESS));
    else
        marks.unmark(PROPERTY_DMX_ADDRESS);
    if (source.has(ReportedValues::name()) && node->name() == primary->name())
        marks.mark(ReportedValues::name(), node->name());
    else
        marks.unmark(ReportedValues::name());
    // Being found is only ever passed on; a primary that was not found does not clear it on the
    // node.
    if (source.found())
        marks.markFound();
}

bool DeviceReply::restore(DataSupply *supply, const QString &key)
{
    if (!supply || !supply->reported().known(key))
        return false;
    // Held in a local copy because the store calls below write to the same record.
    const QString value = supply->reported().last(key);
    if (key.compare(ReportedValues::name(), Qt::CaseInsensitive) == 0)
        storeName(supply, value);
    else if (key.compare(ReportedValues::universe(), Qt::CaseInsensitive) == 0)
        storeUniverse(supply, value.toUInt());
    else
        storeProperty(supply, key, value);
    return true;
}

// Lights have no universe key, so apart from the name a key is taken as a property name, the start
// address included.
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

bool DeviceReply::restoreUnconfirmed(DataSupply *supply, const QString &key)
{
    if (!supply || !supply->reported().known(key))
        return false;
    const QString value = supply->reported().last(key);
    // The plain setters leave the value unmarked.
    if (key.compare(ReportedValues::name(), Qt::CaseInsensitive) == 0)
        supply->setName(value);
    else if (key.compare(ReportedValues::universe(), Qt::CaseInsensitive) == 0)
        supply->setUniverseNumber(value.toUInt());
    else
        supply->setProperty(key, value);
    // Unmarked explicitly after the setter, so the result does not depend on which setter ran; the
    // last reported value has been put back, but counts as unconfirmed.
    supply->reported().unmark(key);
    return true;
}

bool DeviceReply::restoreUnconfirmed(Light *light, const QString &key)
{
    if (!light || !light->reported().known(key))
        return false;
    const QString value = light->reported().last(key);
    if (key.compare(ReportedValues::name(), Qt::CaseInsensitive) == 0)
        light->setName(value);
    else
        light->setProperty(key, value);
    // Needed for the name branch too, not just for setProperty, which has already dropped the
    // mark.
    light->reported().unmark(key);
    return true;
}
