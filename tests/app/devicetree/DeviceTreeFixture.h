/*
 * Fills in a heap-made DataSupply or Light and hands it to the map, returning the object if the
 * map takes it and nullptr if it refuses. A light names its supply by UID, not by pointer.
 */
#pragma once

// Small builders for the device tree tests: supplies and lights offered to a
// real MapModel, whose signals fill the tree.
#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"

#include <QHostAddress>

namespace DeviceTreeFixture {

inline DataSupply *addSupply(MapModel &map, quint64 uid, const QString &name, const QString &ip,
                             const QString &network = QStringLiteral("eth0"),
                             const QString &adapter = QStringLiteral("192.168.1.10"),
                             DataSupplyTypeEnum type = DATASUPPLY_VEXA_IP)
{
    // No parent is given, so this function must delete the supply itself if the map turns it down.
    auto *supply = new DataSupply(type, nullptr);
    supply->setUID(uid);
    supply->setSerialNumber(uid);
    supply->setName(name);
    // An empty ip leaves the address unset, as the USB supply needs.
    if (!ip.isEmpty())
        supply->setIPAddress(QHostAddress(ip));
    supply->setNetworkAdapterName(network);
    supply->setNetworkAdapter(adapter);
    if (!map.addDataSupply(supply)) {
        delete supply;
        return nullptr;
    }
    return supply;
}

inline Light *addLight(MapModel &map, quint64 supplyUid, quint64 uid, quint8 port, const QString &name, int channel = 0,
                       quint64 serial = 0)
{
    auto *light = new Light(nullptr);
    light->setUID(uid);
    // A serial of 0 stands for the uid: uid 0x7002 without a serial gets serial 0x7002.
    light->setSerialNumber(serial ? serial : uid);
    light->setName(name);
    light->setDataSupplyUID(supplyUid);
    light->setPortNumber(port);
    light->setChannel(channel);
    if (!map.addLight(light)) {
        delete light;
        return nullptr;
    }
    return light;
}

} // namespace DeviceTreeFixture
