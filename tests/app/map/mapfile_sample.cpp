// Writes map files for the independent checkers.
//
//   mapfile_sample forms <map file>
//       a model whose values exercise every written number form;
//   mapfile_sample cli <map file> <expected json>
//       an installation of catalogue devices as discovery makes it (supplies
//       whose uid is their serial number) and what the command-line reader
//       must find in it.
#include "DataSupply.h"
#include "Group.h"
#include "Light.h"
#include "MapModel.h"
#include "dictionary/DeviceDictionary.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Creates a light and ties it to its supply from both sides: the light stores the supply's uid,
// and the supply lists the light's uid. The uid therefore has to be set before either addLight()
// call.
Light *newLight(MapModel &model, DataSupply *supply, quint64 serial, const QString &name, int channel, quint8 port = 0)
{
    auto *light = new Light(nullptr);
    light->setUID(model.getUniqueID());
    light->setSerialNumber(serial);
    light->setDataSupplyUID(supply->uid());
    light->setPortNumber(port);
    light->setChannel(channel);
    model.addLight(light);
    supply->addLight(light->uid());
    // Set last: a catalogue light renames itself while it settles.
    light->setName(name);
    return light;
}

// Creates a supply and gives it its identity before the model receives it. The uid and the serial
// number are separate arguments because writeCli() needs supplies where they agree and one where
// they differ.
DataSupply *newSupply(MapModel &model, quint64 uid, quint64 serial, const QString &name, const QString &ip)
{
    DataSupply *supply = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
    supply->setUID(uid);
    supply->setSerialNumber(serial);
    supply->setName(name);
    supply->setIPAddress(QHostAddress(ip));
    model.addDataSupply(supply);
    return supply;
}

// Fills one model with values that are awkward to write, then saves it. The result is 0 on success
// and 1 when saving fails.
int writeForms(const QString &path)
{
    MapModel model;
    // The ampersand here, the angle brackets in "Lobby <north>" and the ampersand in the light's
    // note put characters with a special meaning in markup into ordinary values.
    model.setImageFile("plan & elevation.png");
    model.setPostSync(true);
    DataSupply *supply = newSupply(model, model.getUniqueID(), 0x5A5101000001, "Lobby <north>", "10.0.0.5");
    supply->setMacAddress(QStringLiteral("0a:1b:2c:3d:4e:5f"));
    // This value is above the signed 32-bit limit of 2147483647 but fits an unsigned one, so a
    // signed conversion would show.
    supply->setUniverseNumber(4000000000u);
    supply->setVersion(2);
    supply->setVersionString(QStringLiteral("Orvane :PDS-150e :2.1 :7"));
    supply->setDeviceFamily(QStringLiteral("PDS"));
    // The count comes before the port setters, which address ports by index: indexes 1 and 2 exist
    // only once there are three ports.
    supply->setPortCount(3);
    supply->setPortNumber(1, 2);
    supply->setPortNumber(2, 3);
    supply->setPortType(2, 3);
    supply->setPortFlags(0, 10);
    supply->setPortFlags(1, 0x1F);
    supply->setPortFlags(2, 5);
    supply->setProperty("Device Name", "Lobby");

    // The second supply has an IPv6 address and keeps its default ports.
    DataSupply *broadcast = newSupply(model, model.getUniqueID(), 0x150001, "Broadcast", "fe80::1");
    Q_UNUSED(broadcast)

    Light *a = newLight(model, supply, 26, "Spot 26", 0);
    a->setFixtureCode(-1);
    a->setFixtureUID(a->uid());
    Geometry g;
    g.x = 1.23456789;
    g.y = -2.5;
    g.z = 12.5;
    g.setRotationZAxis(90);
    a->setGeometry(g);
    a->setLightNumber(3);
    a->setTintlockProfileId(3);
    a->setTintlockIoMode(2);
    a->setAdditionalDataValue("note", "front & back");
    a->createNodeID();
    // Channels count from 0, so 509 to 511 are the last three of a 512-channel port.
    Light *b = newLight(model, supply, 0x120001, "Spot 255", 509, 1);
    b->setFixtureCode(255);
    // Both lights now carry the uid of the first one as their fixture uid.
    b->setFixtureUID(a->uid());

    auto *chase = new Group(MULTI_NODE_GROUP, model.getUniqueID(), "Chase");
    // The children are listed against their creation order, so a file that sorts them can be told
    // from one that keeps the order.
    chase->appendChildren({b->uid(), a->uid()});
    chase->setNodeOrder(12);
    model.addGroup(chase);
    model.addGroup(new Group(MULTI_NODE_GROUP, 21317, MapModel::SelectionGroupName));
    return model.saveToFile(path) ? 0 : 1;
}

// Whether the command-line reader gives a light's serial number its network
// form: by the device type of the number, or of a supply serial text that
// occurs in the number's hexadecimal text.
bool readerNetworkForm(quint64 serial, const QStringList &supplyTexts)
{
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    // The number's own device type is the starting point, and it stands when no supply text
    // matches.
    DeviceEntryTypes::DeviceType type = dictionary->getDeviceType(serial);
    const QString hex = QString::number(serial, 16).toUpper();
    // There is no early exit, so the last matching supply decides. Both sides are upper-case
    // hexadecimal because the search is case-sensitive. Of the serials in writeCli() none contains
    // a supply text, so there each light is judged by its own number.
    for (const QString &text : supplyTexts) {
        if (hex.contains(text))
            type = dictionary->getDeviceType(text.toULongLong(nullptr, 16));
    }
    return dictionary->isEthernetDevice(type) || dictionary->isPowerDataSupply(type);
}

// Saves a small installation, then writes the supplies and lights a reader should find in it. The
// expectations are taken from the same objects, so a new light added above enters them without
// further work.
int writeCli(const QString &path, const QString &expectedPath)
{
    MapModel model;
    // Supplies as discovery makes them: uid = serial number.
    DataSupply *lobby = newSupply(model, 0x5A5101000001, 0x5A5101000001, "Lobby, left", "10.0.0.5");
    lobby->setVersionString(QStringLiteral("Orvane :PDS-150e :2.1 :7"));
    lobby->setPortCount(2);
    lobby->setProperty("Device Name", "Lobby, left");
    DataSupply *stage = newSupply(model, 0x5A5101100002, 0x5A5101100002, "Stage", "10.0.0.6");
    stage->setPortCount(1);
    // One made by hand, whose uid is not its serial: the reader cannot tie its
    // lights to it.
    DataSupply *manual = newSupply(model, model.getUniqueID(), 0x5A5101000009, "Manual", "10.0.0.9");

    newLight(model, lobby, 0x00120001, "Spot 1", 0, 0)->setProperty("Dimming Curve", "Square");
    newLight(model, lobby, 0x00120002, "Spot 2", 3, 1);
    newLight(model, lobby, 0x5A5104000001, "Wide serial", 6, 1);
    newLight(model, stage, 0x5A5105100001, "Panel", 0, 0);
    newLight(model, stage, 0x5A5103000001, "Node", 3, 0);
    newLight(model, manual, 0x00120003, "Orphan", 0, 0);

    // The map is saved first, so a failed save leaves no new expectation file behind.
    if (!model.saveToFile(path))
        return 1;

    // The supply made by hand takes part here too, although its lights are left out of the
    // expected list.
    QStringList supplyTexts;
    for (DataSupply *supply : {lobby, stage, manual})
        supplyTexts << QString::number(supply->getSerialNumber(), 16).toUpper();
    QJsonArray supplies;
    QJsonArray lights;
    for (DataSupply *supply : {lobby, stage, manual}) {
        supplies.append(QJsonObject{{"serial", QString::number(supply->getSerialNumber(), 16).toUpper()},
                                    {"address", supply->getIPAddress()},
                                    {"name", supply->name()}});
        const bool tied = supply->uid() == supply->getSerialNumber();
        for (Light *light : supply->getAllLights()) {
            // The supply "Manual" is still listed above, but its light "Orphan" is skipped, which
            // leaves five of the six lights.
            if (!tied)
                continue;
            // The light's number is decimal text while the supply's serial is hexadecimal:
            // 0x00120001 is expected as "1179649".
            lights.append(QJsonObject{{"number", QString::number(light->serialNumber())},
                                      {"network_form", readerNetworkForm(light->serialNumber(), supplyTexts)},
                                      {"address", supply->getIPAddress()},
                                      {"name", light->name()}});
        }
    }
    QFile out(expectedPath);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    const QByteArray json = QJsonDocument(QJsonObject{{"supplies", supplies}, {"lights", lights}}).toJson();
    // write() returns the number of bytes taken or -1, so a short write and an error both end in
    // 1.
    return out.write(json) == json.size() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument count includes the program name. A known command with the wrong number of
    // arguments falls through to the usage text and exit code 2.
    if (args.size() == 3 && args.at(1) == "forms")
        return writeForms(args.at(2));
    if (args.size() == 4 && args.at(1) == "cli")
        return writeCli(args.at(2), args.at(3));
    std::fputs("usage: mapfile_sample forms <map file> | cli <map file> <expected json>\n", stderr);
    return 2;
}
