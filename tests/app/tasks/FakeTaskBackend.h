/*
 * Lets tests stand in for the network, USB and firmware side of the tasks. The device backend acts
 * as a factory: the code under test asks it for engines and firmware methods, and it keeps guarded
 * pointers to them, so a test can fetch one by index and complete it. Calls land in a log as names
 * with variant arguments, while the light backend keeps one timed record per send. Results come
 * from plain fields that a test sets beforehand. Calls may arrive from several threads, so the
 * lists sit behind mutexes and are handed out as copies.
 */
#pragma once

// Scripted doubles for the task layer's seams: a scan engine, a firmware
// method, the device-control backend and the light-output backend. Every
// call is recorded; tests emit the doubles' signals to drive the tasks.

#include "DeviceControlBackend.h"
#include "LightOutputBackend.h"
#include "TaskScanEngine.h"

#include "firmware/VexaFirmwareUpdateInterface.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSemaphore>
#include <QVariantList>

#include <functional>

struct Call
{
    QString name;
    QVariantList arguments;
};

class CallLog
{
public:
    void add(const QString &name, const QVariantList &arguments = {})
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append({name, arguments});
    }
    QList<Call> all() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Works on the copy from all() and takes no lock itself: QMutex is not recursive, so holding
    // it while calling all() would deadlock. Calls keep their recording order, and an unknown name
    // gives an empty list.
    QList<Call> named(const QString &name) const
    {
        QList<Call> result;
        for (const Call &call : all())
            if (call.name == name)
                result.append(call);
        return result;
    }
    int count(const QString &name) const { return int(named(name).size()); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
};

// Scan calls are recorded and nothing else happens, so a scan stays open until complete() or
// abort() is called.
class FakeScanEngine : public TaskScanEngine
{
    Q_OBJECT

public:
    void setScanId(const QString &id) override
    {
        scanId = id;
        calls.add(QStringLiteral("setScanId"), {id});
    }
    void scan(const QStringList &categories, int propertyListId) override
    {
        calls.add(QStringLiteral("scan"), {categories, propertyListId});
    }
    void scanEthernetDevices(const QStringList &categories, int propertyListId) override
    {
        calls.add(QStringLiteral("scanEthernetDevices"), {categories, propertyListId});
    }
    void scanLights(const QStringList &addresses, const QStringList &categories, int propertyListId) override
    {
        calls.add(QStringLiteral("scanLights"), {addresses, categories, propertyListId});
    }
    void readDevices(const QList<Device> &devices, const QStringList &categories, int propertyListId) override
    {
        QVariantList pairs;
        for (const Device &device : devices)
            pairs.append(QStringList{device.first, device.second});
        calls.add(QStringLiteral("readDevices"), {pairs, categories, propertyListId});
    }
    void pause(const QStringList &addresses) override { calls.add(QStringLiteral("pause"), {addresses}); }
    void resume(const QStringList &addresses) override { calls.add(QStringLiteral("resume"), {addresses}); }
    // Fails at once, inside the call: the log signal and the failed signal go out before abort()
    // returns. With scanId "7" the log text is "Scan Failed scanId=7".
    void abort() override
    {
        calls.add(QStringLiteral("abort"));
        emit signalLog(QStringLiteral("Scan Failed scanId=") + scanId);
        emit signalScanFailed(scanId);
    }
    // As the library's engine ends a scan that carries an id.
    void complete() { emit signalScanComplete(scanId); }

    QString scanId;
    CallLog calls;
};

class FakeFirmwareMethod : public VexaFirmwareUpdateInterface
{
    Q_OBJECT

public:
    // Reports progress before returning, so listeners must be connected before the call. No
    // completion follows until finish() is called.
    void updateFirmware(const QString &address, const QStringList &serialNumbers, const QString &secondaryDevice,
                        const QString &fileName) override
    {
        calls.add(QStringLiteral("updateFirmware"), {address, serialNumbers, secondaryDevice, fileName});
        emit signalFirmwareUpdateStatus(QStringLiteral("Status: In Progress, State: Start, Details - ") + address);
    }
    void updateFirmware(const QString &address, bool discover, const QString &fileName) override
    {
        // This overload is logged under its own name, so tests can tell the two forms apart.
        calls.add(QStringLiteral("updateFirmwareDiscover"), {address, discover, fileName});
    }
    // The multi form does nothing and leaves no record.
    void updateFirmwareMulti(const QList<AddressSerialPair> &, const QString &) override {}
    // Only recorded: unlike the scan engine's abort(), it emits no signal.
    void abort() override { calls.add(QStringLiteral("abort")); }
    void finish(bool success) { emit signalFirmwareUpdateComplete(success); }

    CallLog calls;
};

class FakeDeviceBackend : public DeviceControlBackend
{
    Q_OBJECT

public:
    TaskScanEngine *createScanEngine(bool limitedBroadcast) override
    {
        // The engine has no parent and is never deleted here; the list keeps a QPointer, which
        // turns null once the engine is gone.
        auto *engine = new FakeScanEngine;
        QMutexLocker lock(&mutex);
        engines.append(engine);
        calls.add(QStringLiteral("createScanEngine"), {limitedBroadcast});
        return engine;
    }
    VexaFirmwareUpdateInterface *createFirmwareUpdater(int updateType) override
    {
        calls.add(QStringLiteral("createFirmwareUpdater"), {updateType});
        // Types 1 to 4 give a method; 0 or 5, for example, give null, though the request has been
        // logged. In the good case too the log entry comes first, so wait for methodCount() before
        // fetching a method.
        if (updateType < 1 || updateType > 4)
            return nullptr;
        auto *method = new FakeFirmwareMethod;
        QMutexLocker lock(&mutex);
        methods.append(method);
        return method;
    }
    int firmwareUpdateType(quint64 serialNumber, const QString &secondaryName) override
    {
        calls.add(QStringLiteral("firmwareUpdateType"), {serialNumber, secondaryName});
        return updateType;
    }
    QString multiWrite(const QHash<QString, QList<QString>> &devices, const QHash<QString, QString> &properties,
                       QList<VexaWriteInterface::NotSent> *notSent) override
    {
        // Logged before the gate, so a test can see that a write has begun while it is still held.
        // With blockWrites set, each release() of writeGate lets one write through.
        calls.add(QStringLiteral("multiWrite"), {QVariant::fromValue(devices), QVariant::fromValue(properties)});
        if (blockWrites)
            writeGate.acquire();
        if (notSent)
            *notSent = writesNotSent;
        return writeResult;
    }
    quint32 setName(const QString &address, const QString &name) override
    {
        calls.add(QStringLiteral("setName"), {address, name});
        return sendResult;
    }
    quint32 setDMXUniverse(const QString &address, const QString &universe) override
    {
        calls.add(QStringLiteral("setDMXUniverse"), {address, universe});
        return sendResult;
    }
    quint32 setIpAddress(const QString &target, const QString &newAddress, const QString &macText) override
    {
        calls.add(QStringLiteral("setIpAddress"), {target, newAddress, macText});
        return sendResult;
    }
    bool limitedBroadcastMode() override { return limitedBroadcast; }
    QString selectedNicIp() override { return QStringLiteral("10.0.0.1"); }
    QMap<QString, QString> interfaceInfo(const QString &address) override
    {
        if (address != QLatin1String("10.0.0.1"))
            return {};
        return {{QStringLiteral("name"), QStringLiteral("veth0")},
                {QStringLiteral("sub_mask"), QStringLiteral("255.0.0.0")}};
    }
    bool interfaceUsable(const QString &) override { return usable; }
    void reportSendFailure() override { calls.add(QStringLiteral("reportSendFailure")); }
    void usbDiscoverDevices() override
    {
        calls.add(QStringLiteral("usbDiscoverDevices"));
        // The hook runs inside the call, after logging, and can emit replies at once. An empty
        // std::function must be skipped, as calling it throws.
        if (onUsbDiscoverDevices)
            onUsbDiscoverDevices();
    }
    void usbDiscoverLights() override
    {
        calls.add(QStringLiteral("usbDiscoverLights"));
        if (onUsbDiscoverLights)
            onUsbDiscoverLights();
    }
    int usbFixturePortReportCount() override { return usbReports; }
    void usbReadFromDevices(const QList<quint64> &serialNumbers) override
    {
        // Each serial number becomes an argument of its own, so the call's argument count is the
        // number of devices.
        QVariantList list;
        for (const quint64 serial : serialNumbers)
            list.append(serial);
        calls.add(QStringLiteral("usbReadFromDevices"), list);
    }
    void usbReadFromFixtures(const QList<SerialPair> &fixtures) override
    {
        QVariantList list;
        // The explicit QVariant keeps each pair as one nested entry. Appending the QVariantList
        // itself would pick the overload that joins lists and would flatten the pairs.
        for (const SerialPair &pair : fixtures)
            list.append(QVariant(QVariantList{pair.first, pair.second}));
        calls.add(QStringLiteral("usbReadFromFixtures"), list);
    }
    bool usbUpdateProperties(quint64 serialNumber, const QHash<QString, QString> &properties) override
    {
        calls.add(QStringLiteral("usbUpdateProperties"), {serialNumber, QVariant::fromValue(properties)});
        return usbWriteResult;
    }
    bool usbUpdateLightListProperties(const QList<SerialPair> &fixtures,
                                      const QHash<QString, QString> &properties) override
    {
        QVariantList list;
        for (const SerialPair &pair : fixtures)
            list.append(QVariant(QVariantList{pair.first, pair.second}));
        calls.add(QStringLiteral("usbUpdateLightListProperties"), {list, QVariant::fromValue(properties)});
        return usbWriteResult;
    }
    bool usbDeviceAttached(quint64 serialNumber) override { return attachedUsb.contains(serialNumber); }

    // Every live task listens to the discovery replies.
    int listeners() const
    {
        // receivers() is protected in QObject and counts the connections to the signal. The
        // signature must match the declared signal, as it is looked up as text.
        return receivers(SIGNAL(
            signalDiscoverReply(quint32, QString, QString, QString, QString, QString, QString, QString, QString)));
    }
    FakeScanEngine *engine(int index) const
    {
        QMutexLocker lock(&mutex);
        // Null if the engine has not been created yet or has already been deleted; callers have to
        // check.
        return index < engines.size() ? engines.at(index).data() : nullptr;
    }
    int engineCount() const
    {
        QMutexLocker lock(&mutex);
        return int(engines.size());
    }
    FakeFirmwareMethod *method(int index) const
    {
        QMutexLocker lock(&mutex);
        return index < methods.size() ? methods.at(index).data() : nullptr;
    }
    int methodCount() const
    {
        QMutexLocker lock(&mutex);
        return int(methods.size());
    }
    // Every scan engine completes and every firmware method finishes
    // successfully, each on its own thread.
    void finishAll() const
    {
        // Completion is queued to the object's own thread, so that thread needs a running event
        // loop, and work may still be pending when this returns. Count and fetch lock separately;
        // a list emptied in between just gives null.
        for (int i = 0; i < engineCount(); ++i) {
            if (FakeScanEngine *engine = this->engine(i))
                QMetaObject::invokeMethod(
                    engine, [engine] { engine->complete(); }, Qt::QueuedConnection);
        }
        for (int i = 0; i < methodCount(); ++i) {
            if (FakeFirmwareMethod *method = this->method(i))
                QMetaObject::invokeMethod(
                    method, [method] { method->finish(true); }, Qt::QueuedConnection);
        }
    }
    void reset()
    {
        // Forgets engines and methods without deleting them. The answers and hooks below keep the
        // values a test has set.
        QMutexLocker lock(&mutex);
        engines.clear();
        methods.clear();
        calls.clear();
    }

    // Guards engines and methods; calls has its own lock. The answer fields below are read without
    // it, so set them before other threads can call in.
    mutable QMutex mutex;
    QList<QPointer<FakeScanEngine>> engines;
    QList<QPointer<FakeFirmwareMethod>> methods;
    CallLog calls;
    int updateType = 3;
    QString writeResult = QStringLiteral("Completed");
    QList<VexaWriteInterface::NotSent> writesNotSent;
    bool blockWrites = false;
    QSemaphore writeGate;
    quint32 sendResult = 42;
    bool limitedBroadcast = false;
    int usbReports = -1;
    bool usbWriteResult = true;
    QList<quint64> attachedUsb;
    std::function<void()> onUsbDiscoverDevices;
    std::function<void()> onUsbDiscoverLights;
    // What interfaceUsable answers.
    bool usable = true;
};

class FakeLightBackend : public LightOutputBackend
{
public:
    // The send methods fill this by position, so the order of the fields matters: a new field
    // belongs at the end, where its default applies.
    struct Sent
    {
        QString kind; // dmx, portout, portoutfull, identify, usbframe, usblive, usbidentify
        QString address;
        // The fixture's serial number for identify and usbidentify, the device's for usbframe and
        // usblive, 0 for network frames.
        quint64 serial = 0;
        int port = 0;
        quint32 universe = 0;
        int flags = 0;
        int timer = 0;
        int startCode = 0;
        QByteArray frame;
        bool on = false;
        bool highlight = false;
        // Milliseconds since the backend was constructed, taken under the lock, so the values
        // never decrease along the list.
        qint64 atMs = 0;
        int batch = 0; // number of the sendPortOutFrames call, 0 for single sends
    };

    FakeLightBackend() { clock.start(); }

    bool sendDMXLightData(const QString &address, const QByteArray &frame, quint8 flags, quint8 port,
                          quint16 timerValue, quint32 universe) override
    {
        add({QStringLiteral("dmx"), address, 0, port, universe, flags, timerValue, 0, frame});
        return true;
    }
    bool sendPortOutLightData(const QString &address, quint8 port, const QByteArray &frame, quint8 priority, bool, bool,
                              bool) override
    {
        // The short form has no universe or start code: 0xFFFFFFFF and 0 are recorded in their
        // place, and the priority goes into flags. The three bools are not kept.
        add({QStringLiteral("portout"), address, 0, port, 0xFFFFFFFFu, priority, 0, 0, frame});
        return true;
    }
    bool sendPortOutLightData(const QString &address, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                              const QByteArray &frame) override
    {
        add({QStringLiteral("portoutfull"), address, 0, port, universe, flags, 0, startCode, frame});
        return true;
    }
    // A batch frame with the short form's fields is what the short form
    // sends, so it is recorded as one.
    QList<bool> sendPortOutFrames(const QList<VexaLightDataInterface::PortOutFrame> &frames) override
    {
        // Held for the whole batch, so its frames stay together in the list. add() takes the same
        // non-recursive mutex, which is why the records are appended directly.
        QMutexLocker lock(&mutex);
        ++m_batches;
        for (const VexaLightDataInterface::PortOutFrame &frame : frames) {
            // Universe 0xFFFFFFFF, flags 0 and start code 0 make it portout; universe 5 with the
            // same zeros makes it portoutfull.
            const bool shortForm = frame.universe == 0xFFFFFFFFu && frame.flags == 0 && frame.startCode == 0;
            Sent sent{shortForm ? QStringLiteral("portout") : QStringLiteral("portoutfull"),
                      frame.destination,
                      0,
                      frame.port,
                      frame.universe,
                      frame.flags,
                      0,
                      frame.startCode,
                      frame.data};
            sent.batch = m_batches;
            sent.atMs = clock.elapsed();
            m_sent.append(sent);
        }
        return QList<bool>(frames.size(), true);
    }
    bool identifyLight(const QString &address, const QString &serialNumber, bool on, bool useHighlight) override
    {
        // The serial number is read as hexadecimal, so "1F" is recorded as 31; text that is not a
        // number gives 0.
        Sent sent{QStringLiteral("identify"), address, serialNumber.toULongLong(nullptr, 16)};
        sent.on = on;
        sent.highlight = useHighlight;
        add(sent);
        return true;
    }
    void usbSendBufferByPortIndex(quint64 serialNumber, int portIndex, quint32 startCode, const QByteArray &frame,
                                  int length) override
    {
        add({QStringLiteral("usbframe"), QString(), serialNumber, portIndex, 0, 0, 0, int(startCode),
             frame.left(length)});
    }
    void usbLivePlay(quint64 serialNumber, int port, const QByteArray &frame, int length) override
    {
        add({QStringLiteral("usblive"), QString(), serialNumber, port, 0, 0, 0, 0, frame.left(length)});
    }
    void usbIdentifyLight(quint64 serialNumber, int port, quint64 fixture, bool on) override
    {
        // The fixture goes into serial and the device into universe, which holds just the low 32
        // bits: 0x100000002 is recorded as 2.
        Sent sent{QStringLiteral("usbidentify"), QString(), fixture, port};
        sent.on = on;
        sent.universe = quint32(serialNumber);
        add(sent);
    }
    int deviceType(quint64 serialNumber) override { return types.value(serialNumber, 0); }

    QList<Sent> sent(const QString &kind = QString()) const
    {
        QMutexLocker lock(&mutex);
        QList<Sent> result;
        for (const Sent &item : m_sent)
            if (kind.isEmpty() || item.kind == kind)
                result.append(item);
        return result;
    }
    void clear()
    {
        QMutexLocker lock(&mutex);
        // m_batches runs on, so batch numbers stay distinct across a clear().
        m_sent.clear();
    }

    QHash<quint64, int> types;
    mutable QMutex mutex;

private:
    void add(Sent item)
    {
        QMutexLocker lock(&mutex);
        item.atMs = clock.elapsed();
        m_sent.append(item);
    }

    QElapsedTimer clock;
    QList<Sent> m_sent;
    int m_batches = 0;
};
