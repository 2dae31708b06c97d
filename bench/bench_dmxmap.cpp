// DMX map editor speed (offscreen, one core): placing 512 one-channel lights
// with "Use current address" and distributing them; one full repaint of the
// map (grab) at 50, 100 and 200 % with a full map and with one 510-cell
// fixture; the test page's fillBuffer. Each figure is printed beside its
// goal and beside a floor measured in the same run (an empty view of the
// same size for repaints, a plain 512-byte copy for the frame).
#include "AddressPage.h"
#include "AddressingTestKit.h"
#include "DmxMapChannel.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so the caller's list keeps its order. It must not be empty. Five runs
// give index 2, the third smallest time; an even count would give the upper of the two middle
// values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kRuns = 5;

// The goal is a divisor and must not be zero. A floor of 0 stands for "none measured": it leaves
// that column out and avoids dividing by it.
void printLine(const char *what, double value, const char *unit, double goal, double floor)
{
    std::printf("%-44s %9.3f %s   goal %7.1f %s (%.2f x goal)", what, value, unit, goal, unit, value / goal);
    if (floor > 0)
        std::printf("   floor %8.3f (%.1f x floor)", floor, value / floor);
    std::printf("\n");
}

// Member order matters: page is destroyed before net, so the model it was given outlives it.
struct Rig
{
    AddressingTestKit::Installation net;
    AddressPage page;

    Rig(int lights, int channels)
    {
        // Lights are laid end to end: 512 lights of one channel start at 0 to 511, a single
        // 510-channel light starts at 0. The added index keeps the ids distinct.
        for (int i = 0; i < lights; ++i)
            net.addLight(channels, i * channels, 0, 0x1200010000ULL + quint64(i));
        page.setMapModel(&net.model);
        page.resize(1300, 900);
        page.show();
        page.setActive(true);
        page.handleTreeViewSelectedDataSupplysChanged(net.supply->uid(), 0);
    }
};

double placeMs()
{
    std::vector<double> runs;
    for (int r = 0; r < kRuns; ++r) {
        // Placing fills the map, so each run needs a new rig; it is built before the clock starts
        // and its cost stays out of the figure.
        Rig rig(512, 1);
        const auto start = Clock::now();
        // The slot is looked up by its name at run time, so a rename in the page has to be
        // repeated here by hand. Page and caller share a thread, so the call returns after the
        // work is done and the clock covers all of it.
        QMetaObject::invokeMethod(&rig.page, "addAllFixturesToMap");
        runs.push_back(msSince(start));
    }
    return median(runs);
}

double distributeMs()
{
    Rig rig(512, 1);
    QMetaObject::invokeMethod(&rig.page, "addAllFixturesToMap");
    std::vector<double> runs;
    for (int r = 0; r < kRuns; ++r) {
        // Sends the fixtures back to one place outside the timed span; otherwise the second and
        // later runs would distribute fixtures that are already spread out.
        QMetaObject::invokeMethod(&rig.page, "moveAllFixturesTo", Q_ARG(int, 0));
        const auto start = Clock::now();
        QMetaObject::invokeMethod(&rig.page, "distributeAllFixtures");
        runs.push_back(msSince(start));
    }
    return median(runs);
}

double repaintMs(QWidget *view)
{
    // One untimed grab first, so that layout and other first-paint work does not fall into the
    // first timed run.
    view->grab();
    std::vector<double> runs;
    for (int r = 0; r < kRuns; ++r) {
        const auto start = Clock::now();
        view->grab();
        runs.push_back(msSince(start));
    }
    return median(runs);
}

void repaints(const char *label, int lights, int channels)
{
    Rig rig(lights, channels);
    QMetaObject::invokeMethod(&rig.page, "addAllFixturesToMap");
    // Found by object name, which must match the one set in the page.
    auto *zoom = rig.page.findChild<QComboBox *>("zoomComboBox");
    QGraphicsScene empty;
    QGraphicsView plain(&empty);
    // The empty view takes the map view's size, so the floor paints the same number of pixels.
    plain.resize(rig.page.mapView()->size());
    plain.show();
    const double floor = repaintMs(&plain);
    for (const char *level : {"50%", "100%", "200%"}) {
        zoom->setCurrentText(QString::fromLatin1(level));
        // Lets work queued by the zoom change finish before the repaint is timed.
        QCoreApplication::processEvents();
        char what[96];
        std::snprintf(what, sizeof what, "repaint %s at %s", label, level);
        // The tighter 50 ms goal applies to the 510-cell fixture at 200 % alone; the other five
        // cases get 100 ms.
        const double goal = (channels == 510 && std::strcmp(level, "200%") == 0) ? 50 : 100;
        printLine(what, repaintMs(rig.page.mapView()), "ms", goal, floor);
    }
}

void frame()
{
    DmxMapScene scene(true);
    DmxMapView view;
    view.setScene(&scene);
    scene.createBaseChannels(1);
    scene.setSelectedAllBaseChannels(true);
    unsigned char buffer[512];
    constexpr int calls = 1000;
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        scene.fillBuffer(buffer);
    // Milliseconds for all calls become microseconds for one: 2 ms over 1000 calls is 2 us.
    const double us = msSince(start) * 1000 / calls;

    unsigned char values[512];
    for (int i = 0; i < 512; ++i)
        values[i] = static_cast<unsigned char>(i);
    // The volatile sum reads a byte after each copy, so the optimiser cannot drop the copies as
    // unused.
    volatile unsigned sink = 0;
    start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        std::memcpy(buffer, values, sizeof buffer);
        sink = sink + buffer[i % 512];
    }
    const double floor = msSince(start) * 1000 / calls;
    printLine("fillBuffer per call (1 000 calls)", us, "us", 50, floor);
}
} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which chooses its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AddressingTestKit::useFixedFont();
    std::printf("DMX map editor (offscreen; medians of %d runs; figures move with the machine's load)\n", kRuns);
    printLine("place 512 one-channel lights (current address)", placeMs(), "ms", 200, 0);
    printLine("distribute 512 one-channel lights", distributeMs(), "ms", 20, 0);
    repaints("full map (512 x 1)", 512, 1);
    repaints("one 510-cell fixture", 1, 510);
    frame();
    return 0;
}
