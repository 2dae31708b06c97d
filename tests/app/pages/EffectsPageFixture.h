#pragma once

// Doubles and a small installation for the Effects page tests: a recorder of
// everything the page hands the task layer (the forward signals of the task
// layer singleton and the page's pause and resume lists, in one ordered
// log), a keypad double that opens no keypad client, and a map model with
// supplies, ports and lights built by hand.

#include "DataSupply.h"
#include "dictionary/DeviceDictionary.h"
#include "EffectsPage.h"
#include "EffectsPageKeypad.h"
#include "Light.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "dictionary/PropertyMapper.h"
#include "ZQColorLibrary.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

// One thing the page asked of the task layer.
struct TaskCall
{
    QString name; // "dmx", "portOut", "usb", "pauseDevice", "resumeDevice", "pauseLight", "resumeLight"
    QString ip;
    quint64 serial = 0;
    int port = -1;
    QByteArray data;
    QStringList addresses;
};

class TaskLayerRecorder : public QObject
{
    Q_OBJECT

public:
    explicit TaskLayerRecorder(EffectsPage *page)
    {
        NetworkActivity *activity = NetworkActivity::getInstance();
        connect(activity, &NetworkActivity::forwardSendDmxFrame, this,
                [this](QString ip, quint16, quint16, QByteArray data) { add({"dmx", ip, 0, -1, data, {}}); });
        connect(activity, &NetworkActivity::forwardSendPortOutFrames, this,
                [this](const QList<VexaLightDataInterface::PortOutFrame> &frames) {
                    ++batches;
                    for (const VexaLightDataInterface::PortOutFrame &frame : frames)
                        add({"portOut", frame.destination, 0, int(frame.port), frame.data, {}});
                });
        connect(activity, &NetworkActivity::forwardSendBufferByUSBPortIndex, this,
                [this](quint64 serial, int port, QByteArray data) { add({"usb", {}, serial, port, data, {}}); });
        connect(page, &EffectsPage::signalPauseDeviceControl, this,
                [this](const QList<QString> &a) { add({"pauseDevice", {}, 0, -1, {}, a}); });
        connect(page, &EffectsPage::signalResumeDeviceControl, this,
                [this](const QList<QString> &a) { add({"resumeDevice", {}, 0, -1, {}, a}); });
        connect(page, &EffectsPage::signalPauseLightControl, this,
                [this](const QList<QString> &a) { add({"pauseLight", {}, 0, -1, {}, a}); });
        connect(page, &EffectsPage::signalResumeLightControl, this,
                [this](const QList<QString> &a) { add({"resumeLight", {}, 0, -1, {}, a}); });
    }

    QList<TaskCall> calls;
    int batches = 0; // port-out hand-overs

    QList<TaskCall> named(const QString &name) const
    {
        QList<TaskCall> out;
        for (const TaskCall &call : calls)
            if (call.name == name)
                out.append(call);
        return out;
    }
    int count(const QString &name) const { return int(named(name).size()); }
    // "name addresses" lines of the pause and resume calls, in order.
    QStringList controlLog() const
    {
        QStringList out;
        for (const TaskCall &call : calls)
            if (!call.addresses.isEmpty() || call.name.startsWith(QLatin1String("pause"))
                || call.name.startsWith(QLatin1String("resume")))
                out.append(call.name + QLatin1Char(' ') + call.addresses.join(QLatin1Char(',')));
        return out;
    }
    void clear()
    {
        calls.clear();
        batches = 0;
    }

private:
    void add(const TaskCall &call) { calls.append(call); }
};

class FakeKeypad : public EffectsPageKeypad
{
public:
    FakeKeypad() { EffectsPageKeypad::setInstance(this); }
    ~FakeKeypad() override { EffectsPageKeypad::setInstance(nullptr); }

    QWidget *createEffectsPage() override
    {
        ++created;
        return new QWidget;
    }
    void initializeToActiveScene(QWidget *) override { ++initialized; }
    void setAddress(const QString &address) override { addresses.append(address); }

    int initialized = 0;
    int created = 0;
    QStringList addresses;
};

// A model the page runs on. Lights made here are "read" (they hold every
// property their model has) unless asked otherwise.
class PagesRig
{
public:
    static constexpr quint64 LightSerial = 0x00120001; // a three-channel fixture of the dictionary
    static constexpr quint64 KeypadSerial = 0xFDB60001;

    PagesRig() { ZQColorLibrary::setApplicationSupportRoot(m_libraryDir.path()); }

    DataSupply *addSupply(quint64 uid, const QString &ip, int ports, quint16 version = 2,
                          DataSupplyTypeEnum type = DATASUPPLY_VEXA_IP, quint64 serial = 0)
    {
        auto *supply = new DataSupply(type, nullptr);
        supply->setUID(uid);
        supply->setVersion(version);
        supply->setPortCount(quint8(ports));
        for (int i = 0; i < ports; ++i)
            supply->setPortNumber(i, quint8(i + 1));
        supply->setIPAddress(QHostAddress(ip));
        supply->setSerialNumber(serial ? serial : uid);
        supply->setNetworkAdapter(QStringLiteral("10.0.0.1"));
        supply->setOutputEnabled(true);
        model.addDataSupply(supply);
        return supply;
    }

    Light *addLight(quint64 uid, DataSupply *supply, quint8 zeroBasedPort, int dmxAddress, bool read = true)
    {
        auto *light = new Light();
        light->setUID(uid);
        light->setSerialNumber(LightSerial + uid);
        light->setDataSupplyUID(supply->uid());
        light->setPortNumber(zeroBasedPort);
        light->setChannel(dmxAddress - 1);
        // An unread fixture lacks even its address.
        if (read)
            light->setProperty(QStringLiteral("DMX Address"), QString::number(dmxAddress));
        model.addLight(light);
        supply->addLight(light->uid());
        if (read)
            markRead(light);
        return light;
    }

    // Gives the light a value for every property its device model has.
    static void markRead(Light *light)
    {
        DeviceDictionary *dictionary = DeviceDictionary::getInstance();
        PropertyMapper *mapper = PropertyMapper::getInstance();
        QStringList tokens = dictionary->getTokenList(light->serialNumber());
        tokens += dictionary->getStaticTokenList(light->serialNumber());
        for (const QString &token : std::as_const(tokens)) {
            const QString name = mapper->getPropertyName(token);
            if (!name.isEmpty() && !light->hasProperty(name))
                light->setProperty(name, QStringLiteral("0"));
        }
    }

    MapModel model;

private:
    QTemporaryDir m_libraryDir;
};
