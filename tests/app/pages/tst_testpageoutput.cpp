// The Test page's frame through the real task layer and light-output task to
// a recording output backend (network senders and the USB interface): the
// selected ports get the current test frame again and again, each by its
// kind; a port that leaves the selection gets its black frames and then
// nothing.
#include "DmxMapScene.h"
#include "TestPage.h"
#include "TestPageKit.h"

#include "app/tasks/FakeTaskBackend.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>

using TestPageKit::Installation;
using Ports = QList<QPair<quint64, int>>;

namespace {
constexpr quint64 V1 = 0xA1;
constexpr quint64 V2 = 0xB1;
constexpr quint64 USB = 0xC1;
constexpr quint64 USB_SERIAL = 0x00AB00CD;

int countFrames(const QList<FakeLightBackend::Sent> &sent, const QByteArray &frame)
{
    int n = 0;
    for (const FakeLightBackend::Sent &s : sent)
        n += s.frame == frame ? 1 : 0;
    return n;
}
} // namespace

class tst_TestPageOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void selectedPortsGetTheFrame();

private:
    QList<FakeLightBackend::Sent> sentTo(const QString &kind, const QString &address, int port = -1,
                                         quint64 serial = 0) const
    {
        QList<FakeLightBackend::Sent> out;
        for (const FakeLightBackend::Sent &s : m_backend.sent(kind)) {
            if ((address.isEmpty() || s.address == address) && (port < 0 || s.port == port)
                && (serial == 0 || s.serial == serial))
                out.append(s);
        }
        return out;
    }

    FakeLightBackend m_backend;
};

void tst_TestPageOutput::initTestCase()
{
    LightOutputBackend::setInstance(&m_backend);
    NetworkActivity::getInstance()->createLightControlTask();
}

void tst_TestPageOutput::cleanupTestCase()
{
    NetworkActivity::getInstance()->stopLightControlTask();
    LightOutputBackend::setInstance(nullptr);
}

void tst_TestPageOutput::selectedPortsGetTheFrame()
{
    Installation net;
    net.addSupply(V1, QStringLiteral("10.0.0.11"), 1, 0x00150001, QStringLiteral("10.0.0.1"), 1);
    net.addSupply(V2, QStringLiteral("10.0.0.12"), 2, 0x00150002, QStringLiteral("10.0.0.1"), 2);
    auto *usb = new DataSupply(DataSupplyTypeEnum(8), nullptr);
    usb->setUID(USB);
    usb->setSerialNumber(USB_SERIAL);
    usb->setPortCount(1);
    net.model.addDataSupply(usb);

    NetworkActivity *activity = NetworkActivity::getInstance();
    TestPage page;
    page.setMapModel(&net.model);
    const Ports ports{{V1, 0}, {V2, 0}, {V2, 1}, {USB, 0}};
    // What the main window does on a selection: the targets, then the page.
    emit activity->forwardOutputInterfaceForLightOutput(TestPageKit::targetsFor(net.model, ports));
    page.handleSelectedDevicesChanged({}, ports, {});
    page.setActive(true);
    page.initialize();
    emit activity->forwardActivePageIndex(2);
    page.findChild<QSlider *>(QStringLiteral("m_dmxValueSlider"))->setValue(50);
    page.findChild<QPushButton *>(QStringLiteral("m_allOnButton"))->click();
    const QByteArray frame = page.testFrame();
    QCOMPARE(frame, QByteArray(512, char(127)));

    QTRY_VERIFY_WITH_TIMEOUT(countFrames(sentTo(QStringLiteral("dmx"), QStringLiteral("10.0.0.11")), frame) >= 4
                                 && countFrames(sentTo(QStringLiteral("portout"), QStringLiteral("10.0.0.12"), 1), frame)
                                     >= 4
                                 && countFrames(sentTo(QStringLiteral("portout"), QStringLiteral("10.0.0.12"), 2), frame)
                                     >= 4
                                 && countFrames(sentTo(QStringLiteral("usbframe"), QString(), 1, USB_SERIAL), frame)
                                     >= 4,
                             5000);
    for (const FakeLightBackend::Sent &s : sentTo(QStringLiteral("usbframe"), QString()))
        QCOMPARE(s.frame.size(), 512);

    // One more change: the next frames carry it.
    page.findChild<QSlider *>(QStringLiteral("m_dmxValueSlider"))->setValue(100);
    const QByteArray full(512, char(255));
    QTRY_VERIFY_WITH_TIMEOUT(countFrames(sentTo(QStringLiteral("dmx"), QStringLiteral("10.0.0.11")), full) >= 2, 5000);

    // The first port-out port and the USB port leave the selection.
    const Ports kept{{V1, 0}, {V2, 1}};
    emit activity->forwardOutputInterfaceForLightOutput(TestPageKit::targetsFor(net.model, kept));
    page.handleSelectedDevicesChanged({}, kept, {});
    QTest::qWait(400); // black frames of the released ports
    m_backend.clear();
    QTest::qWait(300);
    QVERIFY(sentTo(QStringLiteral("portout"), QStringLiteral("10.0.0.12"), 1).isEmpty());
    QVERIFY(sentTo(QStringLiteral("usbframe"), QString()).isEmpty());
    QVERIFY(countFrames(sentTo(QStringLiteral("portout"), QStringLiteral("10.0.0.12"), 2), full) >= 4);
    QVERIFY(countFrames(sentTo(QStringLiteral("dmx"), QStringLiteral("10.0.0.11")), full) >= 4);

    // Another page: the test frame stops.
    emit activity->forwardActivePageIndex(0);
    QTest::qWait(200);
    m_backend.clear();
    QTest::qWait(200);
    QCOMPARE(m_backend.sent().size(), 0);
}

QTEST_MAIN(tst_TestPageOutput)
#include "tst_testpageoutput.moc"
