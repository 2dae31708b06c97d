/*
 * Builds small map models by hand and writes down what a page sends out, so that a test can
 * compare the two. A test fills an Installation with supplies first and lights second, because
 * each light is tied to an existing supply, and can turn chosen ports into output targets with
 * targetsFor. A TaskLayerRecorder is made before the page is driven, since it holds just what is
 * emitted after it connects. Page signals and singleton signals land in one list, so their
 * relative order can be checked as well as their content.
 */
#pragma once

// Shared helpers of the Test page and light simulation tests: a small
// installation in a map model, and a recorder of what the page hands the
// task layer (every forward... emission and every pause and resume list, in
// one ordered log).
#include "DataSupply.h"
#include "Light.h"
#include "LightControlTask.h"
#include "MapModel.h"
#include "NetworkActivity.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>

namespace TestPageKit {

// The bundled Liberation Sans at 10 points for every widget of the test.
inline void useFixedFont()
{
    // The files must be registered before the family is named below; otherwise Qt would quietly
    // substitute another font and text sizes would vary by machine. A QApplication must already
    // exist.
    for (const QString &name : QDir(QStringLiteral(":/fonts/Resources/")).entryList(QDir::Files))
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Resources/") + name);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
}

// Serial number of the wall keypad model (its description file's range).
constexpr quint64 KEYPAD_SERIAL = 0xFDB60010;

// Supplies and lights are handed to the model, and the returned pointers let a test adjust them
// afterwards.
struct Installation
{
    MapModel model;

    DataSupply *addSupply(quint64 uid, const QString &ip, int ports, quint64 serial = 0x00150001,
                          const QString &adapter = QStringLiteral("10.0.0.1"), int version = 1)
    {
        auto *supply = new DataSupply(DataSupplyTypeEnum(2), nullptr);
        supply->setUID(uid);
        supply->setSerialNumber(serial);
        supply->setIPAddress(QHostAddress(ip));
        // The count is narrowed to eight bits, so ports must stay within 0 to 255.
        supply->setPortCount(quint8(ports));
        supply->setNetworkAdapter(adapter);
        supply->setVersion(quint16(version));
        model.addDataSupply(supply);
        return supply;
    }

    // Links both ways: the light stores the supply's uid and the supply lists the light's uid. The
    // port index is zero-based, and the serial number equals the uid, so choosing a uid also
    // chooses the serial number.
    Light *addLight(quint64 uid, DataSupply *supply, int portIndex, double x = 0, double y = 0)
    {
        auto *light = new Light(nullptr);
        light->setUID(uid);
        light->setSerialNumber(uid);
        light->setName(QStringLiteral("Light %1").arg(uid));
        light->setDataSupplyUID(supply->uid());
        light->setPortNumber(quint8(portIndex));
        Geometry geometry;
        geometry.x = x;
        geometry.y = y;
        light->setGeometry(geometry);
        model.addLight(light);
        supply->addLight(uid);
        return light;
    }
};

// The output targets the main window compiles for (supply, zero-based port).
inline QList<LightControlTask::OutputInterface> targetsFor(MapModel &model,
                                                           const QList<QPair<quint64, int>> &ports)
{
    QList<LightControlTask::OutputInterface> targets;
    for (const auto &entry : ports) {
        // Every uid in the list must already be in the model, as the supply is used at once.
        const DataSupply *supply = model.getDataSupply(entry.first);
        LightControlTask::OutputInterface target;
        // A USB supply has no IP address to send to, so its uid in decimal stands in: uid 0x10
        // gives "16".
        target.address = supply->isUsbType() ? QString::number(supply->uid()) : supply->getIPAddress();
        target.serialNumber = supply->getSerialNumber();
        target.interfaceType = supply->isUsbType() ? LightControlTask::USB : LightControlTask::ETHERNET;
        target.protocol = supply->getVersion() >= 2 ? LightControlTask::Vexa_v2 : LightControlTask::Vexa_v1;
        // Targets count ports from 1, so entry (uid, 0) becomes port 1.
        target.port = quint8(entry.second + 1);
        targets.append(target);
    }
    return targets;
}

// One entry per emission: its name and arguments.
struct Emission
{
    QString name;
    QVariantList arguments;
};

// Records the task layer's forward... signals and the page's pause and
// resume lists, in the order they leave.
class TaskLayerRecorder : public QObject
{
public:
    // A template lets one recorder serve any page class that has the four signals connected below.
    // With no signals or slots of its own, the class needs no Q_OBJECT.
    template <typename Page>
    explicit TaskLayerRecorder(Page *page)
    {
        NetworkActivity *activity = NetworkActivity::getInstance();
        connect(activity, &NetworkActivity::forwardFrameDataForLightOutput, this,
                [this](const QByteArray &frame) { log.append({QStringLiteral("frame"), {frame}}); });
        connect(activity, &NetworkActivity::forwardSendDmxFrame, this,
                [this](const QString &ip, quint16 code, quint16 timer, const QByteArray &data) {
                    log.append({QStringLiteral("dmx"), {ip, code, timer, data}});
                });
        connect(activity, &NetworkActivity::forwardSendBufferByUSBPortIndex, this,
                [this](quint64 serial, int port, const QByteArray &data) {
                    log.append({QStringLiteral("usb"), {serial, port, data}});
                });
        connect(page, &Page::signalPauseDeviceControl, this, [this](const QList<QString> &addresses) {
            log.append({QStringLiteral("pause"), {QStringList(addresses)}});
        });
        connect(page, &Page::signalResumeDeviceControl, this, [this](const QList<QString> &addresses) {
            log.append({QStringLiteral("resume"), {QStringList(addresses)}});
        });
        connect(page, &Page::signalClearAddressableState, this,
                [this] { log.append({QStringLiteral("clearAddressable"), {}}); });
        connect(page, &Page::signalAddressablePortChanged, this, [this](quint64 uid, const QList<quint8> &ports) {
            QList<int> numbers;
            for (quint8 port : ports)
                numbers.append(port);
            // Sorted so that tests need not depend on the order the page lists ports in: {3, 1} is
            // logged as {1, 3}.
            std::sort(numbers.begin(), numbers.end());
            log.append({QStringLiteral("addressable"), {uid, QVariant::fromValue(numbers)}});
        });
    }

    QList<Emission> named(const QString &name) const
    {
        QList<Emission> out;
        for (const Emission &e : log)
            if (e.name == name)
                out.append(e);
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Emission &e : log)
            out.append(e.name);
        return out;
    }
    QList<QByteArray> frames() const
    {
        QList<QByteArray> out;
        for (const Emission &e : named(QStringLiteral("frame")))
            out.append(e.arguments.first().toByteArray());
        return out;
    }
    // The address lists of pauses or resumes, each sorted.
    QList<QStringList> lists(const QString &name) const
    {
        // Use this with "pause" or "resume", whose first argument is an address list. Sorting
        // within each list leaves the order of the emissions themselves unchanged.
        QList<QStringList> out;
        for (const Emission &e : named(name)) {
            QStringList list = e.arguments.first().toStringList();
            list.sort();
            out.append(list);
        }
        return out;
    }
    void clear() { log.clear(); }

    QList<Emission> log;
};

} // namespace TestPageKit
