#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class DataSupply;
class Light;

// The one road by which what a device replied enters the map: each call
// stores the values a discovery or read reply carries and marks them as the
// device's (ReportedValues). Every other setter leaves a value the user's.
class DeviceReply
{
public:
    static void storeProperty(DataSupply *supply, const QString &name, const QString &value);
    static void storeProperty(Light *light, const QString &name, const QString &value);
    static void storeName(DataSupply *supply, const QString &name);
    static void storeName(Light *light, const QString &name);
    static void storeUniverse(DataSupply *supply, quint32 universe);
    static void storeAddress(DataSupply *supply, const QString &address);
    // What a discovery reply says of a supply: kind, name, universe,
    // address, MAC, family and version. `held` takes them from the reply's object `found`.
    static void storeDiscovery(DataSupply *held, const DataSupply *found);
    // A light the reply made holds the device's values, but for those
    // derived from a value no reply confirmed (keys in `derivedUnconfirmed`).
    static void markAll(Light *light, const QStringList &derivedUnconfirmed = {});
    // A held light takes what a reply's light gives (its values, its start
    // channel and their marks), not its name or place.
    static void takeValues(Light *held, const Light *found);
    // A discovery listed the light (its values may still be the user's).
    static void markFound(Light *light);
    // Node lights copy their primary light: a copied value is the device's
    // only where the primary light's is.
    static void followPrimary(Light *node, const Light *primary);
    // Puts back what the device last said of a key (a property name, or
    // ReportedValues::name() / universe()); false when it never said.
    static bool restore(DataSupply *supply, const QString &key);
    static bool restore(Light *light, const QString &key);
    // The same, not as the device's: a write asked another value and no
    // reply said which one the device holds; the next reply settles it.
    static bool restoreUnconfirmed(DataSupply *supply, const QString &key);
    static bool restoreUnconfirmed(Light *light, const QString &key);
};
