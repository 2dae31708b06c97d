// Settings page speed (offscreen, one core), with the delivered catalogue:
// page construction; loading 500 and 2 000 selected fixtures and 100
// selected supplies; 10 000 model-change reports with 500 fixtures selected;
// ApplyAll of three properties on 500 fixtures (pauses at time scale 0); the
// busy wait's CPU time against its wall time.
//
// Model reads: the property texts the page reads for one load (selected
// devices x the names each holds). Floor in the same run: the same texts
// read and compared straight from the model objects, with no page.
#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"
#include "PropertyComboBox.h"
#include "PropertySpinBox.h"
#include "PropertyWidget.h"
#include "SettingsPage.h"
#include "dictionary/TimeScale.h"

#include <QApplication>
#include <QComboBox>
#include <QHostAddress>
#include <QSpinBox>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Read from the steady clock, so a change of the system time cannot bend a figure. The fraction is
// kept, since some floors may come in under one millisecond.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each fixture is given these same ten texts, so before a test edits a device the fold finds one
// shared value for each of these names, not a mixed one.
const QHash<QString, QString> kLightTexts = {
    {"Dimming Curve", "Linear"}, {"Resolution", "8 bit"}, {"LED Chemistry", "RGB"}, {"DMX Address", "1"},
    {"Color Control Mode", "N-Ch In/Out"}, {"Scale Factor", "255"}, {"Startup Channel 1", "0"},
    {"Startup Channel 2", "0"}, {"Startup Channel 3", "0"}, {"Firmware Version", "1.2"}};

const QHash<QString, QString> kSupplyTexts = {{"DMX Mode", "8 bit"},       {"Subnet Mask", "255.255.255.0"},
                                              {"Default Gateway", "16820416"}, {"Power Mode", "Normal"},
                                              {"Number of Ports", "2"},    {"Fan Speed", "100"}};

// A filled model together with the uids the page needs for a selection. Both lists are in the form
// handleSelectedDevicesChanged takes, so the tests pass them on unchanged.
struct Net
{
    MapModel model;
    QList<quint64> lights;
    QList<QPair<quint64, int>> supplies;

    // Supplies go in before fixtures, so the supply uid a fixture names already belongs to a
    // supply handed to the model.
    Net(int fixtures, int supplyCount)
    {
        for (int s = 0; s < supplyCount; ++s) {
            auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
            supply->setUID(0x1000 + s);
            supply->setSerialNumber(0x1000 + s);
            // The third octet steps up after 200 supplies, which keeps the last one in range: s =
            // 199 gives 0 and 201, s = 200 gives 1 and 2.
            supply->setIPAddress(QHostAddress(QStringLiteral("10.0.%1.%2").arg(s / 200).arg(2 + s % 200)));
            supply->setName(QStringLiteral("Supply"));
            supply->setPortCount(2);
            for (auto it = kSupplyTexts.cbegin(); it != kSupplyTexts.cend(); ++it)
                supply->setProperty(it.key(), it.value());
            model.addDataSupply(supply);
            supplies << qMakePair(supply->uid(), 0);
        }
        for (int i = 0; i < fixtures; ++i) {
            auto *light = new Light(nullptr);
            // Fixture uids start at 0x100000, far above the supplies' 0x1000 + s, so the two
            // ranges do not meet at the sizes used here.
            light->setUID(0x100000 + i);
            light->setSerialNumber(0xA0000000ull + i);
            light->setName(QStringLiteral("Fixture"));
            // Spreads fixtures over the supplies in turn: with 4 supplies, fixture 5 gets 0x1001.
            // qMax keeps the modulo from dividing by zero when there are no supplies.
            light->setDataSupplyUID(0x1000 + i % qMax(1, supplyCount));
            for (auto it = kLightTexts.cbegin(); it != kLightTexts.cend(); ++it)
                light->setProperty(it.key(), it.value());
            // Channels run from 0 to 499 and then repeat, so fixture 500 shares channel 0 with
            // fixture 0.
            light->setChannel(i % 500);
            model.addLight(light);
            lights << light->uid();
        }
    }
};

// The page's comparison work without the page: every text of every device
// read and folded into one shared value per name.
double floorMs(Net &net, bool lights, int *reads)
{
    const auto start = Clock::now();
    QHash<QString, QString> common;
    int n = 0;
    // Folds one device into the shared values. A name not met before is stored as it is; a later
    // differing text turns it into "--". Linear, Linear, Square gives Linear, Linear, "--", and it
    // stays "--" when Linear comes again.
    auto foldAll = [&](const QList<QString> &names, auto getter, bool first) {
        for (const QString &name : names) {
            const QString value = getter(name);
            ++n;
            auto it = common.find(name);
            if (first || it == common.end())
                common.insert(name, value);
            else if (*it != value)
                *it = QStringLiteral("--");
        }
    };
    bool first = true;
    if (lights) {
        for (quint64 uid : net.lights) {
            Light *l = net.model.getLight(uid);
            foldAll(l->getPropertiesList(), [l](const QString &name) { return l->getProperty(name); }, first);
            first = false;
        }
    } else {
        for (const auto &row : net.supplies) {
            DataSupply *s = net.model.getDataSupply(row.first);
            foldAll(s->getPropertiesList(), [s](const QString &name) { return s->getProperty(name); }, first);
            first = false;
        }
    }
    *reads = n;
    return msSince(start);
}

// The selection is emptied before the clock starts, so each repeat loads from nothing instead of
// selecting what is already shown. The smallest time is returned, being the one least disturbed by
// other work on the machine.
double timeLoad(SettingsPage &page, Net &net, bool lights, int repeats)
{
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        page.handleSelectedDevicesChanged({}, {}, {});
        const auto start = Clock::now();
        if (lights)
            page.handleSelectedDevicesChanged(net.lights, {}, {});
        else
            page.handleSelectedDevicesChanged({}, net.supplies, {});
        best = qMin(best, msSince(start));
    }
    return best;
}

void loadFigure(const char *what, int fixtures, int supplies, bool lights, double goal)
{
    // Net is declared before the page, so the page is destroyed first, while the model it was
    // given still exists. Keep this order.
    Net net(fixtures, supplies);
    SettingsPage page;
    page.setMapModel(&net.model);
    page.setActive(true);
    page.resize(700, 1400);
    page.show();
    const double ms = timeLoad(page, net, lights, 5);
    // floorMs overwrites this count on each pass, so after five passes it holds the reads of one
    // load, not of five.
    int reads = 0;
    // The floor is also the best of five, so the ratio compares best with best.
    double floor = 1e300;
    for (int r = 0; r < 5; ++r)
        floor = qMin(floor, floorMs(net, lights, &reads));
    std::printf("%-34s %9.2f ms  goal %6.0f ms  model reads %7d  floor %7.2f ms  ratio %6.1f\n", what, ms, goal,
                reads, floor, floor > 0 ? ms / floor : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("bench_settings: Settings page, delivered catalogue, offscreen\n");

    // Construction: the first page also builds the catalogue and the
    // dictionary; the figure is the best of the later ones.
    {
        const auto first = Clock::now();
        // Stays alive to the end of the block, so the later pages are built while a first one
        // exists.
        auto warm = std::make_unique<SettingsPage>();
        const double firstMs = msSince(first);
        double best = 1e300;
        // The time is taken before the loop body ends, so the page's destructor is not part of the
        // figure.
        for (int r = 0; r < 5; ++r) {
            const auto start = Clock::now();
            SettingsPage page;
            best = qMin(best, msSince(start));
        }
        std::printf("%-34s %9.2f ms  goal %6.0f ms  (first, with singletons: %.2f ms)\n", "page construction", best,
                    300.0, firstMs);
    }

    // The goals grow in step with the fixtures: 30 ms for 500 and 120 ms for 2000, four times
    // both.
    loadFigure("load 500 fixtures", 500, 4, true, 30);
    loadFigure("load 2000 fixtures", 2000, 4, true, 120);
    loadFigure("load 100 supplies", 0, 100, false, 20);

    // 10 000 model-change reports while 500 fixtures are selected: the page
    // folds a burst into one reload.
    {
        Net net(500, 4);
        SettingsPage page;
        page.setMapModel(&net.model);
        page.setActive(true);
        page.show();
        page.handleSelectedDevicesChanged(net.lights, {}, {});
        Light *one = net.model.getLight(net.lights.first());
        const auto start = Clock::now();
        for (int i = 0; i < 10000; ++i) {
            // The text alternates, so each write is a real change: i = 0 writes Square over
            // Linear. The last one, i = 9999, is odd and writes Linear, which makes this fixture
            // agree with the other 499 again; the editor should then show Linear and not a mixed
            // value.
            one->setProperty(QStringLiteral("Dimming Curve"), (i & 1) ? QStringLiteral("Linear")
                                                                      : QStringLiteral("Square"));
            // Called 10 000 times, while the event loop gets a turn after each hundredth call, 100
            // times in the loop.
            page.refreshCurrentPage();
            if (i % 100 == 99)
                QCoreApplication::processEvents(); // replies arrive in bursts
        }
        // One more turn before the clock is read, so work posted by the last burst is counted too.
        QCoreApplication::processEvents();
        const double ms = msSince(start);
        auto *curve = page.lightPropertyEditors().value(QStringLiteral("Dimming Curve"));
        const QString shown = curve ? curve->findChild<QComboBox *>()->currentText() : QString();
        std::printf("%-34s %9.2f ms  goal %6.0f ms  (reloads folded per burst of 100; shows \"%s\")\n",
                    "10000 model changes, 500 selected", ms, 2000.0, qPrintable(shown));
    }

    // ApplyAll of three properties on 500 fixtures, pauses at scale 0.
    {
        // The factor is set through a static call and outlives this page, so the block puts it
        // back to 1.0 at its end, before the busy wait is measured.
        TimeScale::setFactor(0.0);
        Net net(500, 4);
        SettingsPage page;
        page.setMapModel(&net.model);
        page.setActive(true);
        page.show();
        page.handleSelectedDevicesChanged(net.lights, {}, {});
        int requests = 0;
        QObject::connect(&page, &SettingsPage::signalPropertiesChanged, [&requests] { ++requests; });
        const auto &editors = page.lightPropertyEditors();
        // The edits go through the child widgets, as a user's would, and are finished before the
        // clock starts. Square, 128 and 20 all differ from the fixtures' Linear, 255 and 1, so
        // there are three changes to apply.
        editors.value(QStringLiteral("Dimming Curve"))->findChild<QComboBox *>()->setCurrentText("Square");
        editors.value(QStringLiteral("Scale Factor"))->findChild<QSpinBox *>()->setValue(128);
        page.dmxAddressEditor()->findChild<QSpinBox *>()->setValue(20);
        const auto start = Clock::now();
        const bool ok = page.ApplyAll();
        const double ms = msSince(start);
        // Floor: the same three texts set on the same lights directly.
        const auto floorStart = Clock::now();
        // These texts differ from the ones just entered in the editors (127 against 128, 21
        // against 20), so the direct writes do not merely repeat the applied values.
        for (quint64 uid : net.lights) {
            Light *l = net.model.getLight(uid);
            l->setProperty(QStringLiteral("Dimming Curve"), QStringLiteral("Linear"));
            l->setProperty(QStringLiteral("Scale Factor"), QStringLiteral("127"));
            l->setProperty(QStringLiteral("DMX Address"), QStringLiteral("21"));
        }
        const double floor = msSince(floorStart);
        std::printf("%-34s %9.2f ms  goal %6.0f ms  applied %d, requests %d  floor %7.2f ms  ratio %6.1f\n",
                    "ApplyAll 3 properties x 500", ms, 50.0, ok, requests, floor, floor > 0 ? ms / floor : 0.0);
        TimeScale::setFactor(1.0);
    }

    // Busy wait: CPU time over wall time.
    {
        SettingsPage page;
        // std::clock counts the processor time of the whole process. A wait that sleeps uses
        // little of it, while one that spins comes near the wall time: 5 ms of CPU in 500 ms of
        // wall time is 1 % of a core.
        const std::clock_t cpu = std::clock();
        const auto start = Clock::now();
        page.handleWaitTimer(500, QString());
        const double wall = msSince(start);
        const double cpuMs = 1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC;
        std::printf("%-34s %9.2f ms wall  %7.2f ms cpu  (%.1f %% of a core)\n", "busy wait 500 ms", wall, cpuMs,
                    wall > 0 ? 100.0 * cpuMs / wall : 0.0);
    }
    // The goals are printed for the reader and not checked, so a missed goal does not change the
    // exit code.
    return 0;
}
