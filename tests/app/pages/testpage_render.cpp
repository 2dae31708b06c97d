// Review renders (run under a virtual X server by render-testpage.sh): the
// light simulation with a sweep over thirty fixtures, and the Test page with
// grouped values and with its no-output message. Prints, for the check, the
// window position of the sweep head's dot and its expected colour.
#include "DmxMapChannel.h"
#include "DmxMapChannelTextItem.h"
#include "DmxMapScene.h"
#include "LightSim.h"
#include "SimLight.h"
#include "TestPage.h"
#include "TestPageKit.h"

#include <QAbstractGraphicsShapeItem>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {
constexpr int kFixtures = 30;
// Index of the fixture at the head of the sweep. main() prints this fixture's position and colour
// for the check.
constexpr int kHead = 17;

// Prints the result for each picture and returns it, so that main() can go on to the next one and
// still report the failure.
bool save(QWidget *widget, const QString &path)
{
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// A sweep frame: the head in red over a blue ground, a tail fading back.
QColor sweepColor(int index)
{
    const QColor ground(0, 40, 255);
    const QColor head(255, 0, 0);
    // Counts how far a fixture trails the head; fixtures ahead of it come out negative and keep
    // the ground colour.
    const int behind = kHead - index;
    if (behind < 0 || behind > 6)
        return ground;
    // The share of the head colour falls by a seventh per fixture, from 1 at the head to 1/7 six
    // behind. For index 14, three behind, it is 4/7, which gives red 145, green 17 and blue 109.
    const double t = 1.0 - behind / 7.0;
    return QColor(int(ground.red() + (head.red() - ground.red()) * t),
                  int(ground.green() + (head.green() - ground.green()) * t),
                  int(ground.blue() + (head.blue() - ground.blue()) * t));
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPageKit::useFixedFont();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("testpage-renders");
    QDir().mkpath(out);
    bool ok = true;

    TestPageKit::Installation net;
    DataSupply *supply = net.addSupply(0xA1, QStringLiteral("10.0.0.11"), 2);
    for (int i = 0; i < kFixtures; ++i) {
        // An arc of fixtures across the plan.
        const double angle = M_PI * i / (kFixtures - 1);
        // The angle runs from 0 to pi, so x goes from 20 to 380 while y rises from 190 towards 40
        // in the middle and returns. The lights alternate between the supply's two ports.
        net.addLight(quint64(0x100 + i), supply, i % 2, 200 - 180 * std::cos(angle), 190 - 150 * std::sin(angle));
    }

    {
        LightSim sim(&net.model, nullptr, QStringLiteral("Light Simulation"), false);
        // The window lives on the stack, so closing it must not delete it.
        sim.setAttribute(Qt::WA_DeleteOnClose, false);
        QColor canvas(48, 48, 48);
        sim.setCanvasColor(canvas);
        sim.resize(520, 360);
        // Port index -1 selects the whole supply, so the lights on both ports are shown.
        sim.handleSelectedDevicesChanged({}, {{0xA1, -1}}, {});
        sim.show();
        if (!QTest::qWaitForWindowExposed(&sim))
            std::printf("window not exposed\n");
        for (int i = 0; i < kFixtures; ++i)
            net.model.getLight(quint64(0x100 + i))->setScreenColor(sweepColor(i), 10);
        for (int tick = 0; tick < 5; ++tick)
            sim.updateLights();
        QTest::qWait(100);
        // The dot's centre goes from scene to viewport and then to window coordinates, because the
        // saved picture is a grab of the whole window.
        const QRectF dot = sim.simLight(quint64(0x100 + kHead))->item()->sceneBoundingRect();
        const QPoint inView = sim.view()->mapFromScene(dot.center());
        const QPoint inWindow = sim.view()->viewport()->mapTo(&sim, inView);
        const QColor head = sweepColor(kHead);
        std::printf("head-dot %d %d %d %d %d\n", inWindow.x(), inWindow.y(), head.red(), head.green(), head.blue());
        // save() stands before the && so that an earlier failure does not keep this picture from
        // being written.
        ok = save(&sim, out + QStringLiteral("/lightsim-sweep.png")) && ok;
    }

    {
        TestPage page;
        page.setMapModel(&net.model);
        page.resize(1000, 640);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            std::printf("window not exposed\n");
        page.handleSelectedDevicesChanged({}, {{0xA1, 0}}, {});
        page.findChild<QComboBox *>(QStringLiteral("m_channelsComboBox"))->setCurrentIndex(2);
        page.findChild<QSpinBox *>(QStringLiteral("m_channelTwoSpinBox"))->setValue(128);
        page.findChild<QSpinBox *>(QStringLiteral("m_channelThreeSpinBox"))->setValue(0);
        page.findChild<QSlider *>(QStringLiteral("m_dmxValueSlider"))->setValue(50);
        page.findChild<QPushButton *>(QStringLiteral("m_allOnButton"))->click();
        for (int ch : {4, 5})
            page.scene()->baseChannel(ch)->setSelected(false);
        DmxMapChannelTextItem *item = page.scene()->baseChannel(9)->textItem();
        // Types a value into one channel as a user would: open the text for input, replace it,
        // then confirm with Return. The key goes to the scene, and sendEvent() handles it before
        // returning, so the event can live on the stack.
        item->enableUserInput();
        item->setPlainText(QStringLiteral("200"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(page.scene(), &enter);
        QTest::qWait(100);
        ok = save(&page, out + QStringLiteral("/testpage-values.png")) && ok;
        // An empty selection leaves the page without output, which brings up the message for the
        // last picture.
        page.handleSelectedDevicesChanged({}, {}, {});
        QTest::qWait(50);
        ok = save(&page, out + QStringLiteral("/testpage-nooutput.png")) && ok;
    }
    return ok ? 0 : 1;
}
