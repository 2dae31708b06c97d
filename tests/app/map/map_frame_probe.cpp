// Writes and reads map-model files for the Python checks beside it:
//   map_frame_probe record <file>    a recording of 10 frames of 3 lights
//   map_frame_probe elements <file>  a map whose supply and lights carry the number-form cases
//   map_frame_probe read <file>      loads a map and prints its supplies and lights as JSON
#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

namespace {

// Builds a supply with three lights in memory, switches it to recording and plays ten frames
// through it. The exit code is 0 only when the supply reports its last recording as saved; a
// refused start gives 1.
int record(const QString &path)
{
    MapModel model;
    auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    supply->setUID(0x700);
    supply->setVersion(2);
    model.addDataSupply(supply);
    for (int i = 0; i < 3; ++i) {
        auto *light = new Light();
        light->setUID(0x800 + quint64(i));
        light->setDataSupplyUID(supply->uid());
        // Channels are 0, 3 and 6, so each light has three channels to itself.
        light->setChannel(3 * i);
        light->setLightNumber(quint32(10 + i));
        model.addLight(light);
        supply->addLight(light->uid());
    }
    if (!supply->setMode(DATASUPPLY_MODE_RECORD, path))
        return 1;
    for (int frame = 0; frame < 10; ++frame) {
        // The supply is handed only light uids above, so the Light objects come back through
        // getAllLights(), which needs both supply and lights to be in the model.
        for (Light *light : supply->getAllLights()) {
            const int n = int(light->lightNumber());
            // Each colour identifies its frame and light: frame 4 of light 11 is (4, 11, 80). The
            // last frame gives 20 * 9 = 180, so the modulo does not wrap within ten frames.
            light->addZQColorProperty(ZQColor::fromRgb8(frame, n, 20 * frame % 256), 1, 1.0, 1.0);
        }
        // Called once per frame, after all three lights have their new colour, so that a frame
        // holds no mix of old and new colours.
        supply->updateLights();
    }
    // Recording has to end before the result is asked for on the next line.
    supply->setMode(DATASUPPLY_MODE_LIVE, QString());
    return supply->lastRecordingSaved() ? 0 : 1;
}

int elements(const QString &path)
{
    MapModel model;
    auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    supply->setUID(0xA1B2C3);
    supply->setSerialNumber(0x150001);
    supply->setPortCount(3);
    supply->setPortFlags(0, 10);
    // 0x1F is 31 in decimal, a value whose hexadecimal and decimal texts differ.
    supply->setPortFlags(1, 0x1F);
    supply->setPortFlags(2, 5);
    model.addDataSupply(supply);
    // The codes take a negative, a large and a zero value. The x values have more than six
    // decimals, an exact short fraction, and a negative so small that six decimals would round it
    // to zero.
    const struct
    {
        quint64 serial;
        int fixtureCode;
        double x;
    } cases[] = {{26, -1, 1.23456789}, {27, 255, 12.5}, {28, 0, -0.0000004}};
    quint64 uid = 0xB000;
    for (const auto &c : cases) {
        auto *light = new Light();
        light->setUID(uid++);
        light->setSerialNumber(c.serial);
        light->setFixtureCode(c.fixtureCode);
        light->setDataSupplyUID(supply->uid());
        Geometry g;
        g.x = c.x;
        light->setGeometry(g);
        model.addLight(light);
        supply->addLight(light->uid());
    }
    return model.saveToFile(path) ? 0 : 1;
}

int read(const QString &path)
{
    MapModel model;
    if (!model.loadFromFile(path, NetworkInfo()))
        return 1;
    QJsonArray supplies;
    for (DataSupply *supply : model.getDataSupplys()) {
        QJsonArray ports;
        for (int i = 0; i < supply->getPortCount(); ++i) {
            // The cast is needed because QJsonValue has no constructor for an unsigned 32-bit
            // number, and the conversion would be ambiguous.
            ports.append(QJsonObject{{"number", supply->getPortNumber(i)},
                                     {"type", supply->getPortType(i)},
                                     {"startCode", supply->getPortStartCode(i)},
                                     {"flags", qint64(supply->getPortFlags(i))}});
        }
        // The uid goes out as hexadecimal text without a prefix, so 0xA1B2C3 prints as "a1b2c3".
        // Text keeps all 64 bits, while a JSON number read as a double is exact only up to 2^53.
        supplies.append(QJsonObject{{"uid", QString::number(supply->uid(), 16)},
                                    {"ip", supply->getIPAddress()},
                                    {"mac", supply->getMacString()},
                                    {"dmxBufferSize", supply->getDMXBufSize()},
                                    {"ports", ports}});
    }
    QJsonArray lights;
    for (Light *light : model.getLights()) {
        lights.append(QJsonObject{{"uid", QString::number(light->uid(), 16)},
                                  {"serial", QString::number(light->serialNumber())},
                                  {"fixtureCode", light->fixtureCode()},
                                  {"x", light->geometry().x},
                                  {"port", light->portNumber()},
                                  {"channel", light->channel()}});
    }
    QTextStream(stdout)
        << QJsonDocument(QJsonObject{{"supplies", supplies}, {"lights", lights}}).toJson(QJsonDocument::Compact)
        << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: map_frame_probe record|elements|read <file>\n");
        return 2;
    }
    if (args.at(1) == QLatin1String("record"))
        return record(args.at(2));
    if (args.at(1) == QLatin1String("elements"))
        return elements(args.at(2));
    if (args.at(1) == QLatin1String("read"))
        return read(args.at(2));
    // An unknown command also ends with 2, but without the usage text.
    return 2;
}
