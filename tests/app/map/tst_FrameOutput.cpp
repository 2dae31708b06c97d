// Per-frame pass of a supply: port buffers from the lights, the frame signal
// chosen by protocol version, supply type and port type, port lengths, the
// fill command and the frame recording.
#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

// QSignalSpy records from the moment it is constructed, so a Spies object built after the set-up
// counts what the call under test emits and nothing earlier. The supply pointer must be valid, as
// each member connects to it at once.
struct Spies
{
    explicit Spies(DataSupply *s)
        : dmx(s, &DataSupply::signalSendDmxFrame)
        , broadcastDmx(s, &DataSupply::signalSendBroadcastDmxFrame)
        , portOut(s, &DataSupply::signalSendPortOut)
        , broadcastPortOut(s, &DataSupply::signalSendBroadcastPortOut)
        , sacn(s, &DataSupply::signalSendSACNData)
        , artNet(s, &DataSupply::signalSendArtNetData)
        , usb(s, &DataSupply::signalSendBufferByUSBPortIndex)
    {
    }

    // Name of every signal that fired, with its count.
    QStringList fired() const
    {
        // The order of names follows the table below, not the order of emission, so a comparison
        // with a fixed list stays stable. Two port-out signals give the single entry "portOutx2".
        QStringList names;
        const QList<QPair<QString, const QSignalSpy *>> all = {
            {"dmx", &dmx},         {"broadcastDmx", &broadcastDmx},
            {"portOut", &portOut}, {"broadcastPortOut", &broadcastPortOut},
            {"sacn", &sacn},       {"artNet", &artNet},
            {"usb", &usb}};
        // A silent signal leaves no entry, so an empty list means that none of the seven fired.
        for (const auto &entry : all) {
            if (entry.second->count() > 0)
                names.append(QStringLiteral("%1x%2").arg(entry.first).arg(entry.second->count()));
        }
        return names;
    }

    // The constructor's initialisers follow this declaration order, which is the order in which
    // the members are really built.
    QSignalSpy dmx, broadcastDmx, portOut, broadcastPortOut, sacn, artNet, usb;
};

// One supply registered in a model, together with the lights added to it. The light pointers are
// kept in order of creation so that a test can repaint them all or reach one by index.
struct Rig
{
    MapModel model;
    DataSupply *supply = nullptr;
    QList<Light *> lights;

    // The defaults give version 2 and one port. The uid is set before the supply enters the model
    // and before any light copies it through addLight.
    explicit Rig(DataSupplyTypeEnum type, quint16 version = 2, int ports = 1)
    {
        supply = new DataSupply(type, nullptr);
        supply->setUID(0x7000);
        supply->setVersion(version);
        supply->setPortCount(quint8(ports));
        supply->setIPAddress(QHostAddress(QStringLiteral("10.0.0.7")));
        supply->setUniverseNumber(9);
        supply->setSerialNumber(0x1234);
        model.addDataSupply(supply);
    }

    // Links both directions: the light stores the supply's uid, and the supply lists the light's
    // uid, which it looks up through the model. Channel and port both count from zero, so channel
    // 2 starts at byte 2 of the frame and port 0 stands for port number 1.
    Light *addLight(int channel, quint8 zeroBasedPort = 0)
    {
        Light *light = new Light();
        // Counting up from 0x8000 keeps the uids distinct within one Rig and apart from the
        // supply's 0x7000.
        light->setUID(0x8000 + quint64(lights.size()));
        light->setDataSupplyUID(supply->uid());
        light->setPortNumber(zeroBasedPort);
        light->setChannel(channel);
        light->setLightNumber(quint32(10 + lights.size()));
        model.addLight(light);
        supply->addLight(light->uid());
        lights.append(light);
        return light;
    }

    // Old properties are cleared first so that the new colour does not mix with an earlier one. A
    // frame pass resets the lights it writes, so a test that wants colour in several frames has to
    // paint before each of them.
    void paint(const ZQColor &colour)
    {
        for (Light *light : lights) {
            light->resetProperties();
            light->addZQColorProperty(colour, 1, 1.0, 1.0);
        }
    }
};

// Works for every spied signal because the frame bytes are the last argument in each, whatever
// comes before them. The row must be below the spy's count.
QByteArray dataArg(const QSignalSpy &spy, int row = 0)
{
    return spy.at(row).last().toByteArray();
}

} // namespace

class tst_FrameOutput : public QObject
{
    Q_OBJECT

private slots:
    void signalBySupply_data();
    void signalBySupply();
    void nothingWithoutLights();
    void usbWithoutLightsSendsZeros();
    void portOutFlags();
    void gatesOfMissingAndDisabled();
    void onlyFirstPortAtVersion1();
    void redirectedPorts();
    void lightsResetAfterFrame();
    void lightListedTwice();
    void shrinkBuffers();
    void shrinkBuffersThroughRedirect();
    void portWithoutLightsAfterShrink_data();
    void portWithoutLightsAfterShrink();
    void fillCommand();
    void recording();
    void recordingRefusals();
    void recordingOnFullDisk();
};

void tst_FrameOutput::signalBySupply_data()
{
    // Version and type travel as plain numbers and are cast when the Rig is built. At version 0
    // the port type matters too: supply type 2 gives Art-Net with port type 7 and nothing with
    // port type 1.
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("portType");
    QTest::addColumn<QStringList>("fired");
    QTest::newRow("v2 unicast") << 2 << 2 << 1 << QStringList{"portOutx1"};
    QTest::newRow("v3 unicast sACN kind") << 3 << 6 << 1 << QStringList{"portOutx1"};
    QTest::newRow("v2 broadcast") << 2 << 3 << 1 << QStringList{"broadcastPortOutx1"};
    QTest::newRow("v1 unicast") << 1 << 2 << 1 << QStringList{"dmxx1"};
    QTest::newRow("v1 broadcast") << 1 << 3 << 1 << QStringList{"broadcastDmxx1"};
    QTest::newRow("v0 usb") << 0 << 8 << 1 << QStringList{"usbx1"};
    QTest::newRow("v0 art-net port") << 0 << 2 << 7 << QStringList{"artNetx1"};
    QTest::newRow("v0 sACN port") << 0 << 7 << 6 << QStringList{"sacnx1"};
    QTest::newRow("v0 other port") << 0 << 2 << 1 << QStringList{};
    QTest::newRow("v4") << 4 << 2 << 1 << QStringList{};
}

void tst_FrameOutput::signalBySupply()
{
    QFETCH(int, version);
    QFETCH(int, type);
    QFETCH(int, portType);
    // The braces matter: with parentheses, both arguments could be read as parameter declarations,
    // and the line would declare a function named rig instead of an object.
    Rig rig{DataSupplyTypeEnum(type), quint16(version)};
    rig.supply->setPortType(0, quint8(portType));
    rig.addLight(2);
    rig.paint(ZQColor::fromRgb8(255, 0, 9));
    Spies spies(rig.supply);
    QSignalSpy relayed(&rig.model, &MapModel::signalSendPortOut);
    rig.supply->setMap(&rig.model); // set again: still one relay
    // The result is true in every row, including the two where no signal fires, so a true return
    // does not prove that something was sent.
    QVERIFY(rig.supply->updateLights());
    QTEST(spies.fired(), "fired");

    // The light starts at channel 2, so red 255 lands in byte 2, green 0 in byte 3 and blue 9 in
    // byte 4. Without a call to shrinkBuffers the frame has the full 512 bytes.
    QByteArray expected(512, '\0');
    expected[2] = char(0xFF);
    expected[4] = 9;
    // The list of fired signals has already been compared, so these conditions only pick the
    // argument checks that suit the row and cannot hide a signal that failed to fire.
    if (spies.portOut.count()) {
        const QList<QVariant> args = spies.portOut.first();
        QCOMPARE(args.at(0).toString(), QStringLiteral("10.0.0.7"));
        QCOMPARE(args.at(1).toUInt(), 0xFFFFFFFFu);
        // Port-out carries the port number, which is 1 for index 0, whereas the USB signal below
        // carries the index itself, 0.
        QCOMPARE(args.at(2).toUInt(), 1u);
        QCOMPARE(dataArg(spies.portOut), expected);
        QCOMPARE(relayed.count(), 1); // the model relays it under the same name
    }
    if (spies.broadcastDmx.count()) {
        // The broadcast form is addressed by the universe number, 9 from the Rig, in its first
        // argument.
        QCOMPARE(spies.broadcastDmx.first().at(0).toUInt(), 9u);
        QCOMPARE(dataArg(spies.broadcastDmx), expected);
    }
    if (spies.dmx.count())
        QCOMPARE(dataArg(spies.dmx), expected);
    if (spies.usb.count()) {
        QCOMPARE(spies.usb.first().at(0).toULongLong(), 0x1234ull);
        QCOMPARE(spies.usb.first().at(1).toInt(), 0);
        QCOMPARE(dataArg(spies.usb), expected);
    }
    if (spies.artNet.count())
        QCOMPARE(dataArg(spies.artNet), expected);
    if (spies.sacn.count())
        QCOMPARE(dataArg(spies.sacn), expected);
}

void tst_FrameOutput::nothingWithoutLights()
{
    Rig rig(DATASUPPLY_VEXA_IP);
    // The supply lists one uid, but the model cannot resolve it, so the pass counts no light and
    // returns false without a signal.
    rig.supply->addLight(0xDEAD); // unknown to the model
    Spies spies(rig.supply);
    QVERIFY(!rig.supply->updateLights());
    QVERIFY(spies.fired().isEmpty());

    // With zero ports there is nowhere to write, so both the frame pass and the fill command fail
    // even though a known light is listed.
    Rig noPorts(DATASUPPLY_VEXA_IP, 2, 0);
    noPorts.addLight(0);
    Spies none(noPorts.supply);
    QVERIFY(!noPorts.supply->updateLights());
    QVERIFY(!noPorts.supply->setAllLights(255));
    QVERIFY(none.fired().isEmpty());
}

// Unlike the IP supply in the previous test, a USB supply sends with an empty light list: one
// frame per port, full length and all zero, with the port index as second argument.
void tst_FrameOutput::usbWithoutLightsSendsZeros()
{
    Rig rig(DATASUPPLY_USB, 0, 2);
    Spies spies(rig.supply);
    QVERIFY(rig.supply->updateLights());
    QCOMPARE(spies.usb.count(), 2);
    QCOMPARE(dataArg(spies.usb, 1), QByteArray(512, '\0'));
    QCOMPARE(spies.usb.at(1).at(1).toInt(), 1);
}

// Unicast merges the priority into the flags above the low four bits: priority 5 shifted left by
// four is 0x50, and with port flags 0x04 that makes 0x54. Broadcast sends the port flags alone.
void tst_FrameOutput::portOutFlags()
{
    for (DataSupplyTypeEnum type : {DATASUPPLY_VEXA_IP, DATASUPPLY_VEXA_BROADCAST}) {
        Rig rig(type);
        rig.addLight(0);
        rig.supply->setPriority(5);
        rig.supply->setPortFlags(0, 0x0004);
        rig.paint(ZQColor(Qt::white));
        Spies spies(rig.supply);
        rig.supply->updateLights();
        // The flags are argument 3 of the unicast signal but argument 2 of the broadcast one, so
        // the two cases need different indexes.
        if (type == DATASUPPLY_VEXA_IP)
            QCOMPARE(spies.portOut.first().at(3).toUInt(), 0x0054u);
        else
            QCOMPARE(spies.broadcastPortOut.first().at(2).toUInt(), 0x0004u);
    }
}

// Being disabled and missing stops the version 1 frame but not the version 2 unicast one. Both
// states are set together, so this does not tell which of them holds version 1 back. For broadcast
// at version 2, being disabled is enough to stop the output.
void tst_FrameOutput::gatesOfMissingAndDisabled()
{
    for (int version : {1, 2}) {
        Rig rig(DATASUPPLY_VEXA_IP, quint16(version));
        rig.addLight(0);
        rig.supply->setOutputEnabled(false);
        rig.supply->setMissing(true);
        Spies spies(rig.supply);
        rig.supply->updateLights();
        QCOMPARE(spies.portOut.count(), version == 2 ? 1 : 0);
        QCOMPARE(spies.dmx.count(), 0);
    }
    Rig broadcast(DATASUPPLY_VEXA_BROADCAST, 2);
    broadcast.addLight(0);
    broadcast.supply->setOutputEnabled(false);
    Spies spies(broadcast.supply);
    broadcast.supply->updateLights();
    QVERIFY(spies.fired().isEmpty());
}

// At version 1 a supply with two ports sends a single frame, the one for index 0. The white light
// sits on index 1, so none of its bytes may show up in that frame.
void tst_FrameOutput::onlyFirstPortAtVersion1()
{
    Rig rig(DATASUPPLY_VEXA_IP, 1, 2);
    rig.addLight(0, 1);
    rig.paint(ZQColor(Qt::white));
    Spies spies(rig.supply);
    rig.supply->updateLights();
    QCOMPARE(spies.dmx.count(), 1);
    QCOMPARE(dataArg(spies.dmx), QByteArray(512, '\0')); // the light is on the second port
}

void tst_FrameOutput::redirectedPorts()
{
    Rig rig(DATASUPPLY_VEXA_IP, 2, 2);
    // Index 1 now carries port number 3. The redirect table is built after the number is set and
    // before the pass, which uses it to turn a light's port number into a buffer index.
    rig.supply->setPortNumber(1, 3);
    rig.supply->buildPortRedirect();
    rig.addLight(0, 0); // port number 1: index 0
    rig.addLight(3, 2); // port number 3: index 1
    rig.addLight(6, 1); // port number 2: no such port, skipped
    rig.addLight(9, 3); // port number 4: outside the table, skipped
    rig.paint(ZQColor(Qt::white));
    Spies spies(rig.supply);
    rig.supply->updateLights();
    QCOMPARE(spies.portOut.count(), 2);
    const QByteArray first = dataArg(spies.portOut, 0);
    const QByteArray second = dataArg(spies.portOut, 1);
    // A white light fills three channels, so 512 minus 3 leaves 509 zero bytes. The exact count
    // also proves that neither skipped light leaked into this buffer.
    QCOMPARE(first.count('\0'), 509);
    QCOMPARE(first.mid(0, 3), QByteArray(3, char(0xFF)));
    QCOMPARE(second.count('\0'), 509);
    QCOMPARE(second.mid(3, 3), QByteArray(3, char(0xFF)));
    // The signal names the port by its number, 3, and not by its position, which would give 2.
    QCOMPARE(spies.portOut.at(1).at(2).toUInt(), 3u);
    // The skipped lights keep this frame's colour; the written ones are reset.
    QVERIFY(rig.lights[2]->getZQColor().red8() == 255);
    QCOMPARE(rig.lights[0]->getZQColor().alpha8(), 0);
}

// After the pass the colour is fully transparent and the screen colour black, so a light that
// nobody paints again adds nothing to the next frame.
void tst_FrameOutput::lightsResetAfterFrame()
{
    Rig rig(DATASUPPLY_VEXA_IP);
    Light *light = rig.addLight(0);
    rig.paint(ZQColor(Qt::red));
    rig.supply->updateLights();
    QCOMPARE(light->getZQColor().alpha8(), 0);
    QCOMPARE(light->getScreenColor(), QColor(Qt::black));
}

void tst_FrameOutput::lightListedTwice()
{
    // A loaded list may name a light twice: both entries write this frame's
    // colour, and only then is the light reset.
    Rig rig(DATASUPPLY_VEXA_IP);
    Light *light = rig.addLight(3);
    rig.addLight(0);
    QDomDocument doc(QStringLiteral("map"));
    // The uid is written in base 16 because that is how the loader reads it. Loading adds to the
    // entry made by addLight instead of replacing it, which gives the count of 2 checked below.
    QVERIFY(doc.setContent(QStringLiteral("<c><l>%1</l></c>").arg(light->uid(), 0, 16)));
    QDomElement element = doc.documentElement();
    rig.supply->load(&element);
    QCOMPARE(rig.supply->getLights().count(light->uid()), 2);
    rig.paint(ZQColor(Qt::blue));
    Spies spies(rig.supply);
    QVERIFY(rig.supply->updateLights());
    QCOMPARE(spies.portOut.count(), 1);
    const QByteArray data = dataArg(spies.portOut);
    // Bytes 0 to 2 belong to the other light and bytes 3 to 5 to the doubled one. Resetting right
    // after the first entry would let the second overwrite those last three with zeros.
    QCOMPARE(data.mid(0, 6), QByteArray::fromHex("0000ff0000ff"));
    QCOMPARE(light->getZQColor().alpha8(), 0);
}

// Each length covers the last used channel but moves in steps: 24 channels fit exactly in 24,
// while 25 need 40. The third port uses all 512 channels, which is also the upper limit.
void tst_FrameOutput::shrinkBuffers()
{
    Rig rig(DATASUPPLY_VEXA_IP, 2, 3);
    rig.addLight(21, 0); // ends at 23
    rig.addLight(22, 1); // ends at 24
    rig.addLight(509, 2); // ends at 511: capped at 512
    rig.supply->shrinkBuffers();
    QCOMPARE(rig.supply->getPortLength(0), 24u);
    QCOMPARE(rig.supply->getPortLength(1), 40u);
    QCOMPARE(rig.supply->getPortLength(2), 512u);
    Spies spies(rig.supply);
    rig.supply->updateLights();
    // The next pass sends frames cut to the new lengths, even for lights that were never painted.
    QCOMPARE(dataArg(spies.portOut, 0).size(), 24);
    QCOMPARE(dataArg(spies.portOut, 1).size(), 40);
    QCOMPARE(dataArg(spies.portOut, 2).size(), 512);
    // This is a zero-based channel, so 24 means that 25 channels are in use. Index 5 does not
    // exist on a supply with three ports and gives -1.
    QCOMPARE(rig.supply->getPortLastUsedChannel(1), 24);
    QCOMPARE(rig.supply->getPortLastUsedChannel(5), -1);
}

void tst_FrameOutput::shrinkBuffersThroughRedirect()
{
    Rig rig(DATASUPPLY_VEXA_IP, 2, 2);
    // The two numbers are swapped, so a length computed by plain index would land on the wrong
    // port. The light at channel 100 ends at 102, and those 103 channels round up to 118.
    rig.supply->setPortNumber(0, 2);
    rig.supply->setPortNumber(1, 1);
    rig.supply->buildPortRedirect();
    rig.addLight(100, 0); // port number 1 is index 1
    rig.addLight(30, 5); // no port numbered 6
    rig.supply->shrinkBuffers();
    // Index 0 has port number 2, which no light uses, and the light on port number 6 is dropped
    // instead of being counted here, so the length falls to zero.
    QCOMPARE(rig.supply->getPortLength(0), 0u);
    QCOMPARE(rig.supply->getPortLength(1), 118u);
}

void tst_FrameOutput::portWithoutLightsAfterShrink_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("portType");
    QTest::addColumn<int>("size"); // -1: nothing sent
    // After shrinking, the second port has length 0 and each output treats that differently:
    // unicast port-out skips the port, broadcast falls back to 512 bytes, and the others send an
    // empty frame.
    QTest::newRow("unicast port-out") << 2 << 2 << 1 << -1;
    QTest::newRow("broadcast port-out") << 2 << 3 << 1 << 512;
    QTest::newRow("sACN") << 0 << 2 << 6 << 0;
    QTest::newRow("Art-Net") << 0 << 2 << 7 << 0;
    QTest::newRow("usb") << 0 << 8 << 1 << 0;
}

void tst_FrameOutput::portWithoutLightsAfterShrink()
{
    QFETCH(int, version);
    QFETCH(int, type);
    QFETCH(int, portType);
    QFETCH(int, size);
    // The literal third argument keeps this line from being read as a function declaration, so
    // parentheses work here.
    Rig rig(DataSupplyTypeEnum(type), quint16(version), 2);
    rig.supply->setPortType(1, quint8(portType));
    rig.supply->setPortType(0, quint8(portType));
    rig.addLight(0, 0);
    rig.supply->shrinkBuffers();
    Spies spies(rig.supply);
    rig.supply->updateLights();
    // The supply type is tested before the port type because the broadcast and USB rows use port
    // type 1, which selects nothing by itself.
    QSignalSpy *spy = &spies.portOut;
    if (type == 3)
        spy = &spies.broadcastPortOut;
    else if (type == 8)
        spy = &spies.usb;
    else if (portType == 6)
        spy = &spies.sacn;
    else if (portType == 7)
        spy = &spies.artNet;
    if (size < 0) {
        // The single signal is the frame of the first port, which still has a light.
        QCOMPARE(spy->count(), 1);
    } else {
        QCOMPARE(spy->count(), 2);
        QCOMPARE(dataArg(*spy, 1).size(), size);
    }
}

// The fill command needs no lights. At version 2 it sends unicast port-out for each port even on a
// broadcast supply, at version 1 one frame in total, and at version 0 it fails.
void tst_FrameOutput::fillCommand()
{
    Rig v2(DATASUPPLY_VEXA_BROADCAST, 2, 2);
    v2.supply->setPortFlags(1, 0x13);
    Spies spies(v2.supply);
    QVERIFY(v2.supply->lightsOn());
    QCOMPARE(spies.fired(), QStringList{"portOutx2"});
    // The second argument is 0 here, while a frame pass sends 0xFFFFFFFF in that place. The flags
    // 0x13 pass through unchanged.
    QCOMPARE(spies.portOut.at(1).at(1).toUInt(), 0u);
    QCOMPARE(spies.portOut.at(1).at(3).toUInt(), 0x13u);
    QCOMPARE(dataArg(spies.portOut, 1), QByteArray(512, char(0xFF)));

    Rig v1(DATASUPPLY_VEXA_IP, 1, 2);
    Spies one(v1.supply);
    QVERIFY(v1.supply->lightsOff());
    QCOMPARE(one.fired(), QStringList{"dmxx1"});
    QCOMPARE(dataArg(one.dmx), QByteArray(512, '\0'));

    Rig v0(DATASUPPLY_VEXA_IP, 0);
    QVERIFY(!v0.supply->setAllLights(1));
}

void tst_FrameOutput::recording()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("frames.bin");
    Rig rig(DATASUPPLY_VEXA_IP);
    for (int i = 0; i < 3; ++i)
        rig.addLight(3 * i);
    rig.supply->addLight(0xDEAD); // unknown: neither counted nor written
    QSignalSpy messages(rig.supply, &DataSupply::msg);
    // The message spy is already listening, yet the total of 11 at the end leaves no room for a
    // message from opening the recording.
    QVERIFY(rig.supply->setMode(DATASUPPLY_MODE_RECORD, path));
    Spies spies(rig.supply);
    for (int frame = 0; frame < 10; ++frame) {
        rig.paint(ZQColor::fromRgb8(frame, 2 * frame, 3 * frame));
        QVERIFY(rig.supply->updateLights());
    }
    // While recording, frames go to the file and not to the outputs, although updateLights still
    // returns true.
    QVERIFY(spies.fired().isEmpty());
    QVERIFY(!QFile::exists(path) || QFile(path).size() == 0); // written when the recording closes
    // Going back to live mode closes the recording and writes it out, so lastRecordingSaved is
    // meaningful only after this call.
    QVERIFY(rig.supply->setMode(DATASUPPLY_MODE_LIVE, QString()));
    QVERIFY(rig.supply->lastRecordingSaved());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The size is a 16-byte header, 4 bytes for each of 3 lights, then 10 frames of 3 lights with
    // 3 bytes each: 16 + 12 + 90 = 118.
    QCOMPARE(bytes.size(), 118);
    QCOMPARE(bytes.left(16).toHex(' '), QByteArray("ed fe eb be 0a 00 00 00 03 00 00 00 ef be ad de"));
    // The block after the header holds the light numbers as 32-bit little-endian values. The Rig
    // numbers its lights from 10, so offset 16 holds 10 and offset 24 holds 12.
    QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 16), 10);
    QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 24), 12);
    QCOMPARE(bytes.mid(28 + 9 * 5, 3), QByteArray("\x05\x0a\x0f", 3)); // frame 5, first light
    QCOMPARE(messages.count(), 10 + 1); // one per frame, one at the close

    // A second recording is appended to the file.
    QVERIFY(rig.supply->setMode(DATASUPPLY_MODE_RECORD, path));
    rig.supply->updateLights();
    QVERIFY(rig.supply->setMode(DATASUPPLY_MODE_LIVE, QString()));
    file.close();
    // Reopening by path makes the size that of the file as the second recording left it: the old
    // 118 bytes plus a new header, light table and one frame of 9 bytes.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), 118 + 16 + 12 + 9);
}

// Taking each message off the spy leaves the next check with only the message of the latest call.
// A refused change leaves the supply in live mode, and a mode value outside the known ones is
// refused as well.
void tst_FrameOutput::recordingRefusals()
{
    Rig rig(DATASUPPLY_VEXA_IP);
    QSignalSpy messages(rig.supply, &DataSupply::msg);
    QVERIFY(!rig.supply->setMode(DATASUPPLY_MODE_RECORD, QString()));
    QCOMPARE(messages.takeFirst().at(0).toString(), QStringLiteral("No filename specified"));
    QVERIFY(!rig.supply->setMode(DATASUPPLY_MODE_RECORD, "/nonexistent-folder/frames.bin"));
    QCOMPARE(messages.takeFirst().at(0).toString(), QStringLiteral("Unable to open file for write"));
    QCOMPARE(rig.supply->getMode(), DATASUPPLY_MODE_LIVE);
    QVERIFY(!rig.supply->setMode(DataSupplyModeEnum(5), QString()));
}

void tst_FrameOutput::recordingOnFullDisk()
{
    // A short recording (it stays in the file's buffer until the commit)
    // onto a disk filled to the brim: the earlier recordings are kept and
    // the recording is not reported as saved.
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("brim");
    QVERIFY(QDir().mkpath(mountPoint));
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}) != 0)
        QSKIP("cannot mount a tmpfs here");
    // Declared after the temporary directory and therefore run before its removal, so the mount is
    // gone when the directory is deleted. The files and the Rig below are destroyed earlier still.
    const auto unmount = qScopeGuard([&]() { QProcess::execute("umount", {mountPoint}); });
    const QString path = mountPoint + "/frames.bin";
    const QByteArray earlier(100, 'e');
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        file.close();
        QFile filler(mountPoint + "/filler");
        // Without buffering, a full disk shows up in the write call itself. Whole blocks go first,
        // then single bytes use up whatever a block no longer fits into.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write(block.left(1)) == 1) {
        }
    }
    Rig rig(DATASUPPLY_VEXA_IP);
    rig.addLight(0);
    QSignalSpy messages(rig.supply, &DataSupply::msg);
    QVERIFY(rig.supply->setMode(DATASUPPLY_MODE_RECORD, path));
    rig.supply->updateLights();
    // The mode change succeeds although the save failed, so the outcome has to be read from
    // lastRecordingSaved and the last message.
    QVERIFY(rig.supply->setMode(DATASUPPLY_MODE_LIVE, QString()));
    QVERIFY(!rig.supply->lastRecordingSaved());
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Unable to open file for write"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), earlier);
    // No half-written extra file may remain beside the two. The parentheses keep the macro from
    // splitting the braced list at its comma.
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files), (QStringList{"filler", "frames.bin"}));
}

// The class with Q_OBJECT is declared in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(tst_FrameOutput)
#include "tst_FrameOutput.moc"
