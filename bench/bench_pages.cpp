// Test and effects pages, offscreen, one core. Each run prints its figures
// beside a goal and beside a floor measured in the same run:
//   lightsim: one repaint tick of the light simulation with 15 000 dots (the
//             tick that repaints, and the view's paint of it); floor: the
//             same brushes set straight on 15 000 bare ellipse items;
//   testframe: a Test page change (the brightness slider) until the frame
//             leaves through the task layer; floor: the map's fillBuffer
//             and a copy of the 512 bytes; beside it the cells' text
//             layout the change leaves to the next event-loop turn.
// Runs are named; give names on the command line to run only those.
#include "DmxMapChannelTextItem.h"
#include "DmxMapScene.h"
#include <QAbstractGraphicsShapeItem>
#include "LightSim.h"
#include "SimLight.h"
#include "TestPage.h"

#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"
#include "NetworkActivity.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHostAddress>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double usSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void printLine(const char *what, double value, double goal, double floor)
{
    std::printf("%-48s %10.1f us", what, value);
    if (goal > 0)
        std::printf("   goal %8.1f us (%.2f x goal)", goal, value / goal);
    if (floor > 0)
        std::printf("   floor %9.1f us (%.1f x floor)", floor, value / floor);
    std::printf("\n");
    std::fflush(stdout);
}

constexpr int kDots = 15000;
constexpr int kTicks = 40;

void benchLightSim()
{
    MapModel model;
    auto *supply = new DataSupply(DataSupplyTypeEnum(2), nullptr);
    supply->setUID(1);
    supply->setIPAddress(QHostAddress(QStringLiteral("10.0.0.2")));
    supply->setPortCount(8);
    model.addDataSupply(supply);
    QList<Light *> lights;
    for (int i = 0; i < kDots; ++i) {
        auto *light = new Light(nullptr);
        light->setUID(quint64(100 + i));
        light->setDataSupplyUID(1);
        light->setPortNumber(quint8(i % 8));
        Geometry g;
        g.x = (i % 150) * 12.0;
        g.y = (i / 150) * 12.0;
        light->setGeometry(g);
        model.addLight(light);
        supply->addLight(light->uid());
        lights.append(light);
    }
    LightSim sim(&model, nullptr, QStringLiteral("Light Simulation"), false);
    sim.setAttribute(Qt::WA_DeleteOnClose, false);
    sim.resize(1000, 800);
    sim.show();
    QCoreApplication::processEvents();
    sim.setRefreshCount(1);
    auto start = Clock::now();
    sim.handleSelectedDevicesChanged({}, {{1, -1}}, {});
    const double selectUs = usSince(start);

    std::vector<double> ticks, paints, floors;
    for (int t = 0; t < kTicks; ++t) {
        // New colours, as a running effect gives them each tick.
        for (int i = 0; i < kDots; ++i)
            lights.at(i)->setScreenColor(QColor::fromHsv((i + t * 37) % 360, 255, 255), 10 + t);
        // Refresh count 1: of two engine ticks, one only counts and one
        // repaints; both are timed together.
        start = Clock::now();
        sim.updateLights();
        sim.updateLights();
        ticks.push_back(usSince(start));
        start = Clock::now();
        sim.view()->viewport()->repaint();
        paints.push_back(usSince(start));
    }

    // The brushes alone on the window's own dots (a scene with a view).
    std::vector<double> sameItems;
    for (int t = 0; t < kTicks; ++t) {
        start = Clock::now();
        for (int i = 0; i < kDots; ++i)
            sim.simLight(quint64(100 + i))
                ->item()
                ->setBrush(QBrush(QColor::fromHsv((i + t * 7) % 360, 255, 128), Qt::SolidPattern));
        sameItems.push_back(usSince(start));
    }
    // Floor: the brushes alone, on bare items of a scene without a view.
    QGraphicsScene bare;
    std::vector<QGraphicsEllipseItem *> items;
    for (int i = 0; i < kDots; ++i)
        items.push_back(bare.addEllipse(0, 0, 10, 10));
    for (int t = 0; t < kTicks; ++t) {
        start = Clock::now();
        for (int i = 0; i < kDots; ++i)
            items[size_t(i)]->setBrush(QBrush(lights.at(i)->getScreenColor(), Qt::SolidPattern));
        floors.push_back(usSince(start));
        for (int i = 0; i < kDots; ++i)
            lights.at(i)->setScreenColor(QColor::fromHsv((i + t * 53) % 360, 200, 255), 1000 + t);
    }
    std::printf("light simulation, %d dots (select took %.0f us)\n", kDots, selectUs);
    printLine("  repaint tick (updateLights)", median(ticks), 2300, median(floors));
    printLine("  brushes alone on the window's dots", median(sameItems), 2300, median(floors));
    printLine("  view paint of the tick", median(paints), 2300, 0);
    printLine("  tick and paint", median(ticks) + median(paints), 2300, median(floors));
}

void benchTestFrame()
{
    MapModel model;
    auto *supply = new DataSupply(DataSupplyTypeEnum(2), nullptr);
    supply->setUID(1);
    supply->setIPAddress(QHostAddress(QStringLiteral("10.0.0.2")));
    supply->setPortCount(1);
    model.addDataSupply(supply);
    TestPage page;
    page.setMapModel(&model);
    page.resize(1200, 800);
    page.show();
    page.handleSelectedDevicesChanged({}, {{1, 0}}, {});
    page.findChild<QPushButton *>(QStringLiteral("m_allOnButton"))->click();
    QCoreApplication::processEvents();
    auto *slider = page.findChild<QSlider *>(QStringLiteral("m_dmxValueSlider"));

    Clock::time_point start;
    std::vector<double> changes;
    QByteArray last;
    const auto connection = QObject::connect(NetworkActivity::getInstance(),
                                             &NetworkActivity::forwardFrameDataForLightOutput,
                                             [&](const QByteArray &frame) {
                                                 changes.push_back(usSince(start));
                                                 last = frame;
                                             });
    for (int i = 0; i < 400; ++i) {
        start = Clock::now();
        slider->setValue(i % 2 ? 40 : 80);
    }
    QObject::disconnect(connection);

    // The page's own share: fill the frame from the map and hand it on.
    std::vector<double> own;
    for (int i = 0; i < 400; ++i) {
        start = Clock::now();
        page.handleDmxOutputChanged();
        own.push_back(usSince(start));
    }
    // The map's share of a brightness change: relabelling its 512 cells.
    std::vector<double> relabel;
    for (int i = 0; i < 100; ++i) {
        start = Clock::now();
        page.scene()->handleBrightnessChanged(i % 2 ? 0.4 : 0.8);
        relabel.push_back(usSince(start));
    }
    // The cells' text layout that a change leaves to the next event-loop
    // turn (not part of the frame's way out).
    std::vector<double> layout;
    for (int i = 0; i < 100; ++i) {
        page.scene()->handleBrightnessChanged(i % 2 ? 0.4 : 0.8);
        start = Clock::now();
        DmxMapChannelTextItem::syncPendingTexts();
        layout.push_back(usSince(start));
    }
    // A value box at "12 Channel Fixtures": 42 or 43 cells change.
    page.findChild<QComboBox *>(QStringLiteral("m_channelsComboBox"))->setCurrentIndex(11);
    auto *box = page.findChild<QSpinBox *>(QStringLiteral("m_channelTwelveSpinBox"));
    std::vector<double> values;
    const auto valueConnection = QObject::connect(NetworkActivity::getInstance(),
                                                  &NetworkActivity::forwardFrameDataForLightOutput,
                                                  [&](const QByteArray &) { values.push_back(usSince(start)); });
    for (int i = 0; i < 200; ++i) {
        start = Clock::now();
        box->setValue(i % 2 ? 17 : 230);
    }
    QObject::disconnect(valueConnection);

    std::vector<double> floors;
    QByteArray frame(512, '\0');
    for (int i = 0; i < 400; ++i) {
        start = Clock::now();
        page.scene()->fillBuffer(reinterpret_cast<unsigned char *>(frame.data()));
        QByteArray copy(frame);
        copy.detach();
        floors.push_back(usSince(start));
    }
    std::printf("test page, 512 selected cells (last frame byte 0 = %d)\n", int(quint8(last.at(0))));
    printLine("  brightness change to forwarded frame", median(changes), 200, median(floors));
    printLine("    of it the map relabelling 512 cells", median(relabel), 200, 0);
    printLine("    of it the page: frame built and handed on", median(own), 200, median(floors));
    printLine("  value box (43 cells) to forwarded frame", median(values), 200, median(floors));
    printLine("  later, on the event loop: 512 cells' text layout", median(layout), 0, 0);
}

struct Run
{
    const char *name;
    std::function<void()> run;
};

// Further runs of the pages join this table.
const std::vector<Run> &runs()
{
    static const std::vector<Run> table = {
        {"lightsim", benchLightSim},
        {"testframe", benchTestFrame},
    };
    return table;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QStringList wanted = QCoreApplication::arguments().mid(1);
    for (const Run &run : runs()) {
        if (wanted.isEmpty() || wanted.contains(QLatin1String(run.name)))
            run.run();
    }
    return 0;
}
