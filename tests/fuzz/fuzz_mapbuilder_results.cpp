// Arbitrary bytes as a run of device results into the map builder: supplies,
// ports and fixtures found, property values read (the texts the devices
// deliver) and read and write ends, in the order the bytes give. The model
// must stay consistent: every light a supply lists is held, every held light
// names a held supply.

#include "DataSupply.h"
#include "Light.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "TristimulusFactory.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Spends the input as a script of steps: one byte modulo 7 picks an action and the bytes after it
// supply the arguments. Four of the actions emit NetworkActivity signals, the others call
// MapBuilder directly. Serials, addresses and property names come from small pools, so separate
// steps often meet on the same supply or fixture. When the steps end, the model's lights are
// walked, and one whose supply cannot be found aborts the run.
void silentMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

const char *const kNames[] = {"DMX Address",          "Pixel Cell Count",        "Physical Pixel Count",
                              "Resolution",           "EasyLock Mode",           "LED Chemistry",
                              "Connected LED Chemistry", "Base Light Number",    "Device Model Description",
                              "dmx address"};
const char *const kValues[] = {"0", "1", "10", "512", "513", "65535", "-1", "16 bit", "4-Ch In/Out", "RGBW",
                               "RGBA", "99999999999", "", "x"};

class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    // Gives 0 once the input is used up, so a step cut short still finishes, with zero arguments,
    // and nothing is read past the end.
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    QString text()
    {
        const uint8_t pick = next();
        // Picks below 200 take a listed value: 17 % 14 = 3 gives "512". The rest take up to 11 raw
        // bytes: 200 % 12 = 8 asks for eight, 204 % 12 = 0 gives an empty text.
        if (pick < 200)
            return QString::fromLatin1(kValues[pick % (sizeof kValues / sizeof *kValues)]);
        QByteArray raw;
        for (int n = pick % 12; n > 0 && !atEnd(); --n)
            raw.append(char(next()));
        return QString::fromLatin1(raw);
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

QString address(int index)
{
    return QStringLiteral("10.0.0.%1").arg(2 + index % 4);
}

quint64 supplySerial(int index)
{
    return 0x00150001ull + quint64(index % 4);
}

// A supply's serial, a fixture's, or a channel-addressed light's model uid.
quint64 deviceSerial(uint8_t pick)
{
    switch (pick % 3) {
    case 0:
        return supplySerial(pick / 3);
    case 1:
        return 0x00120000ull + (pick / 3) % 16;
    default:
        // The supply serial sits above the low 16 bits, which hold 257 to 264 and so never carry
        // into it: pick 14 gives supply 0x00150001 and 258, together 0x1500010102.
        return (supplySerial(pick / 3) << 16) + 257 + (pick / 12) % 8;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Static because QCoreApplication must outlive this call and serve every input.
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(silentMessages);
    TristimulusFactory::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new model and builder for each input keep one run's lights out of the next; the
    // NetworkActivity instance is shared between runs.
    MapModel model;
    MapBuilder builder;
    builder.setMapModel(&model);
    NetworkActivity *activity = NetworkActivity::getInstance();
    Bytes in(data, size);
    // The cap counts steps, not bytes, and bounds the work a long input can cause.
    for (int step = 0; step < 256 && !in.atEnd(); ++step) {
        switch (in.next() % 7) {
        case 0: {
            const int index = in.next();
            auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
            supply->setUID(supplySerial(index));
            supply->setSerialNumber(supplySerial(index));
            supply->setIPAddress(QHostAddress(address(index)));
            supply->setVersionString(in.text());
            emit activity->signalDiscoveredHXU(supply);
            break;
        }
        case 1: {
            const int index = in.next();
            QMap<quint8, quint8> ports;
            for (int n = in.next() % 9; n > 0; --n)
                ports.insert(in.next(), in.next());
            emit activity->signalDiscoveredHXUPorts(address(index), ports);
            break;
        }
        case 2: {
            const int index = in.next();
            QList<Light *> lights;
            for (int n = in.next() % 9; n > 0; --n) {
                const uint8_t pick = in.next();
                const quint64 uid = pick < 128 ? 257 + pick % 16 : 0x00120000ull + pick % 16;
                auto *light = new Light(nullptr);
                light->setUID(uid);
                light->setSerialNumber(uid);
                // Set before the append, so the channels run 0, 3, 6 by list position, and a null
                // entry uses up its three as well.
                light->setChannel(3 * int(lights.size()));
                // Every pick divisible by 17 puts a null in the list, to test receivers with a
                // missing light; the unused light is deleted here because the list does not hold
                // it.
                lights.append(pick % 17 == 0 ? nullptr : light);
                if (pick % 17 == 0)
                    delete light;
            }
            emit activity->signalDiscoveredFixtures(address(index), lights);
            break;
        }
        case 3: {
            const quint64 serial = deviceSerial(in.next());
            const QString name = QString::fromLatin1(kNames[in.next() % (sizeof kNames / sizeof *kNames)]);
            // The reply comes from the first supply's address whatever the serial, so it can name
            // a device of another supply. Serials travel as hexadecimal text.
            emit activity->signalReadReply(address(0), QString::number(serial, 16), name, in.text());
            break;
        }
        case 4:
            builder.handleDeviceReadEnd(QString::number(deviceSerial(in.next()), 16), 2);
            break;
        case 5:
            builder.handleDeviceWriteEnd(QString::number(deviceSerial(in.next()), 16), 2);
            break;
        default: {
            Geometry g;
            g.x = 12.0 * (in.next() % 8);
            const quint64 supply = supplySerial(in.next());
            if (in.next() % 2)
                builder.insertedLight(supply, g);
            else
                builder.removedLight(supply, g);
            break;
        }
        }
    }
    for (Light *light : model.getLights()) {
        if (!model.getDataSupply(light->DataSupplyUID()))
            std::abort();
    }
    // Detaches the builder while the model still exists, before both locals are destroyed.
    builder.setMapModel(nullptr);
    return 0;
}
