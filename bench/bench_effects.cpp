// Effect engine speed (one core, no network): engine ticks that run one
// effect of each kind on 1 000, 10 000 and 15 000 lights through a root
// timeline, with the map model composing every frame into port buffers that
// a counting sink receives; the animation also without preload, reading and
// decoding three 256 x 256 PNG frames per tick. Then the frame clock over ten
// minutes of simulated time with late ticks, and the intervals after a
// one-second pause.
#include "ChasingRainbowEffect.h"
#include "CrossFadeEffect.h"
#include "CustomRainbowEffect.h"
#include "DataSupply.h"
#include "EffectClock.h"
#include "EffectEngine.h"
#include "EngineTimer.h"
#include "FixedColorEffect.h"
#include "FixedWhiteEffect.h"
#include "FlashEffect.h"
#include "Group.h"
#include "ImageEffect.h"
#include "Light.h"
#include "MapModel.h"
#include "MetaEffect.h"
#include "RandomColorEffect.h"
#include "SelectionEffect.h"
#include "SparkleEffect.h"
#include "SparkleGroupEffect.h"
#include "StreakEffect.h"
#include "SweepEffect.h"
#include "TristimulusFactory.h"
#include "WhiteCrossFadeEffect.h"
#include "XYBurstEffect.h"
#include "XYSpiralEffect.h"
#include "XYTextEffect.h"

#include "BenchLoad.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTickGoalMs = 2.3; // 10 % of a 44 Hz frame
constexpr double kDecodingGoalMs = 10.0; // the animation reading its files
// Lies outside the range 0 to 17 used for the other kinds, so it cannot be taken for one of them.
constexpr int kAnimationNoPreload = 100; // case id of the animation without preload
constexpr int kWarmTicks = 5;
constexpr int kTimedTicks = 100;
// Differs from the ids populate() hands out for the table's cases: lights run up to 15001 there
// and the supply gets 100001.
constexpr quint64 kSelection = 21317;

// Asks nothing of the event loop: the bench calls the ticks itself.
class ManualTimer : public EngineTimer
{
public:
    // Stores the request and schedules nothing. clockFigures() reads the interval back to learn
    // how long the engine wants to wait, and moves its simulated time by that much.
    void start(int intervalMs) override
    {
        m_interval = intervalMs;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }

private:
    int m_interval = 0;
    bool m_active = false;
};

// Turns simulated milliseconds into a date on a fixed origin, so runs see the same times whatever
// the wall clock says. UTC keeps daylight-saving shifts out.
QDateTime at(qint64 ms)
{
    static const QDateTime origin = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);
    return origin.addMSecs(ms);
}

// 8-bit RGB lights, 170 to a port, 200 ports to a supply, each its own node
// of one selection group.
void populate(MapModel &model, int count)
{
    constexpr int kPerPort = 170;
    constexpr int kPortsPerSupply = 200;
    // Rounds up, so a partly filled last port counts: 1000 lights need 6 ports, 15 000 need 89.
    const int portsNeeded = (count + kPerPort - 1) / kPerPort;
    quint64 uid = 1;
    DataSupply *supply = nullptr;
    QList<quint64> nodes;
    for (int i = 0; i < count; ++i) {
        const int globalPort = i / kPerPort;
        const int port = globalPort % kPortsPerSupply;
        // The port number is 0 for 170 lights in a row; the second test picks the first of them,
        // so a new supply starts once per 34 000 lights. Light 0 passes both tests, which sets the
        // supply pointer before its first use below.
        if (port == 0 && i % kPerPort == 0) {
            supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
            supply->setUID(100000 + uid++);
            supply->setVersion(2);
            // A full supply has 200 ports and the last one gets the remainder: with 15 000 lights
            // the one supply has 89.
            supply->setPortCount(quint8(std::min(kPortsPerSupply, portsNeeded - globalPort)));
            supply->setIPAddress(QHostAddress(quint32(0x0A000000u + uid)));
            model.addDataSupply(supply);
        }
        auto *light = new Light();
        light->setUID(uid++);
        Geometry g; // a grid 150 lights wide, 10 map units apart
        // Light 151 lands in column 1 of row 1, at x 10, y 10.
        g.x = (i % 150) * 10;
        g.y = (i / 150) * 10;
        light->setGeometry(g);
        light->setDataSupplyUID(supply->uid());
        light->setPortNumber(quint8(port));
        // Three channels per light: the last light of a port starts at 169 * 3 = 507 and ends at
        // 509, inside a 512-byte frame.
        light->setChannel((i % kPerPort) * 3);
        light->resetProperties();
        model.addLight(light);
        supply->addLight(light->uid());
        nodes.append(light->uid());
    }
    auto *selection = new Group(MULTI_NODE_GROUP, kSelection, MapModel::SelectionGroupName);
    model.addGroup(selection);
    // The children are named by id, and by now all those lights have been added to the model.
    selection->appendChildren(nodes);
}

// Twelve 256 x 256 frames of three drawings and a still image, drawn once.
// Without preload a tick on a middle frame reads and decodes three files.
struct Pictures
{
    Pictures()
    {
        // The directory has to exist before the saves below, as QImage does not create one. The
        // temporary directory is already usable here, because members are built before the
        // constructor body runs.
        QDir().mkpath(frames());
        for (int f = 0; f < 12; ++f) {
            QImage image(256, 256, QImage::Format_RGB32);
            QPainter p(&image);
            // Sixteen stripes, shifted by 80 in red and 40 in blue from one drawing to the next.
            // The red sum wraps at 256, so the colour stays valid: y 240 in the third drawing
            // gives 400, which becomes 144.
            for (int y = 0; y < 256; y += 16)
                p.fillRect(0, y, 256, 16, QColor((y + 80 * (f % 3)) % 256, 255 - y, 40 * (f % 3)));
            // The painter has to let go of the image before it is saved.
            p.end();
            image.save(frames() + QStringLiteral("/frame%1.png").arg(f + 1));
            if (f == 0)
                image.save(still());
        }
    }
    QString frames() const { return dir.filePath("frames"); }
    QString still() const { return dir.filePath("still.png"); }
    QTemporaryDir dir;
};

const Pictures &pictures()
{
    // Drawn on the first call and then shared by later cases. That call comes from makeKind(),
    // before any tick is timed, so writing the files costs no figure. The directory is removed
    // when the program ends.
    static const Pictures p;
    return p;
}

// Builds the effect for a case id on the selection group and hands it to the caller, who has to
// delete it; tickFigures() holds it in a unique_ptr. The ids here, in kindName() and in the list
// in main() must be kept in step.
Effect *makeKind(int id, MapModel *model)
{
    switch (id) {
    case 5:
    case kAnimationNoPreload: {
        auto *e = new FlashEffect(model, kSelection, nullptr);
        // Both animation cases share this code and differ in this flag alone.
        e->setPreload(id == 5);
        e->setFps(40); // a frame per tick, blended with both neighbours
        e->setAnimationDir(pictures().frames());
        return e;
    }
    case 6: {
        auto *e = new ImageEffect(model, kSelection, nullptr);
        e->setImageFile(pictures().still());
        e->setEndX(200);
        e->setEndScale(2);
        return e;
    }
    case 8: {
        auto *e = new RandomColorEffect(model, kSelection, nullptr);
        e->setStartColor(ZQColor(Qt::red));
        e->setOffset(0.05);
        e->setTime(0.5);
        return e;
    }
    case 9: {
        auto *e = new SparkleEffect(model, kSelection, nullptr);
        e->setDensity(200);
        return e;
    }
    case 10: {
        auto *e = new SparkleGroupEffect(model, kSelection, nullptr);
        e->setDensity(200);
        return e;
    }
    case 14:
        return new XYBurstEffect(model, kSelection, nullptr);
    case 15:
        return new XYSpiralEffect(model, kSelection, nullptr);
    case 16: {
        auto *e = new XYTextEffect(model, kSelection, nullptr);
        e->setText(QStringLiteral("Lumaset"));
        return e;
    }
    case 17:
        return new SelectionEffect(model, kSelection, nullptr);
    case 0:
        return new FixedColorEffect(model, kSelection, nullptr);
    case 1: {
        auto *e = new ChasingRainbowEffect(model, kSelection, nullptr);
        e->setStartColor(ZQColor(Qt::red));
        e->setGroupOffset(0.7);
        return e;
    }
    case 2:
        return new CrossFadeEffect(model, kSelection, nullptr);
    case 3: {
        auto *e = new CustomRainbowEffect(model, kSelection, nullptr);
        for (Qt::GlobalColor c : {Qt::red, Qt::green, Qt::blue, Qt::yellow}) {
            auto *entry = new colorEntry;
            entry->color = ZQColor(c);
            e->addColorEntryItem(entry);
        }
        e->setGroupOffset(0.01);
        return e;
    }
    case 4:
        return new FixedWhiteEffect(model, kSelection, nullptr);
    case 13: {
        auto *e = new WhiteCrossFadeEffect(model, kSelection, nullptr);
        e->setTemperatureStart(0);
        e->setTemperatureEnd(510);
        return e;
    }
    case 11: {
        auto *e = new StreakEffect(model, kSelection, nullptr);
        e->setWidth(40);
        e->setFwdTail(20);
        e->setRevTail(30);
        e->setWrap(true);
        return e;
    }
    // Case 12 of the table arrives here, as does any id without a case of its own.
    default:
        return new SweepEffect(model, kSelection, nullptr);
    }
}

// Falls back to "Sweep" for unlisted ids just as makeKind() falls back to the sweep effect, so
// label and effect agree for those too.
const char *kindName(int id)
{
    switch (id) {
    case 0:
        return "Fixed Color";
    case 1:
        return "Chasing Rainbow";
    case 2:
        return "Cross Fade";
    case 3:
        return "Custom Rainbow";
    case 4:
        return "White Fixed Color";
    case 11:
        return "Streak";
    case 13:
        return "White Cross Fade";
    case 5:
        return "Animation";
    case kAnimationNoPreload:
        return "Animation (files)";
    case 6:
        return "Image Scroll";
    case 8:
        return "Random Color";
    case 9:
        return "Sparkle";
    case 10:
        return "Sparkle Group";
    case 14:
        return "XYBurst";
    case 15:
        return "XYSpiral";
    case 16:
        return "Text";
    case 17:
        return "Selection";
    default:
        return "Sweep";
    }
}

// Both times are in microseconds. The frame count is a total over the whole case, warm-up ticks
// included, not a figure per tick.
struct Figures
{
    double median;
    double p99;
    long long frames;
};

// Times one kind at one size on a model of its own, so nothing carries over from the case before.
// Each tick goes through the engine, which runs the root and its one child and has the model send
// its port frames.
Figures tickFigures(int kind, int lights)
{
    MapModel model;
    populate(model, lights);
    long long frames = 0;
    // The connection has no receiver object, so the lambda runs directly inside the emit. The sink
    // therefore adds just an increment per frame to the timed tick.
    QObject::connect(&model, &MapModel::signalSendPortOut,
                     [&frames](QString, quint32, quint8, quint16, quint16, QByteArray) { ++frames; });
    // Declared after the model and before the root, so destruction runs root, effect, model, and
    // the effect never outlives the model it points to.
    std::unique_ptr<Effect> effect(makeKind(kind, &model));
    effect->init();
    if (auto *selection = qobject_cast<SelectionEffect *>(effect.get()))
        selection->highlightGroup(kSelection); // the walk: every light re-marked per tick
    // Set before the effect joins the root and the root works out its times. Read as milliseconds
    // it is an hour, far past the 2625 ms the 105 ticks cover, so the effect is still running at
    // the last tick.
    effect->setEndFixedTime(3600000);
    MetaEffect root(&model, ~quint64(0), nullptr);
    root.addChild(effect.get());
    root.updateEffectTimes();
    root.init();
    root.setStartDateTime(at(0));
    EffectEngine engine(&model, nullptr, 25, new ManualTimer);
    engine.addEffect(&root);

    // An optional breakdown: five extra ticks call the two halves of the work separately. The loop
    // below then starts again at 25 ms, and port frames sent here also go into the count.
    if (qEnvironmentVariableIsSet("VEXA_BENCH_EFFECTS_SPLIT")) {
        for (int tick = 0; tick < 5; ++tick) {
            const auto start = Clock::now();
            root.updateLights(at(25 * (tick + 1)), unsigned(tick));
            const auto mid = Clock::now();
            model.updateLights();
            std::printf("  effects %.1f us, composition %.1f us\n",
                        std::chrono::duration<double, std::micro>(mid - start).count(),
                        std::chrono::duration<double, std::micro>(Clock::now() - mid).count());
        }
    }
    std::vector<double> us;
    for (int tick = 0; tick < kWarmTicks + kTimedTicks; ++tick) {
        const auto start = Clock::now();
        // Simulated time moves on 25 ms per tick however long the tick really took, so slow
        // machines compute the same moments of the effect as fast ones.
        engine.handleTimer(at(25 * (tick + 1)));
        const double t = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        // The first five ticks run in full but are not recorded, which keeps first-use costs out
        // of the percentiles.
        if (tick >= kWarmTicks)
            us.push_back(t);
    }
    // The effect belongs to the unique_ptr above, so it is taken out of the root before either is
    // destroyed.
    root.removeEffect(effect.get());
    std::sort(us.begin(), us.end());
    // With 100 timed ticks the median is index 50 and the 99th percentile index 99, which is the
    // slowest tick. The min keeps the index inside the list for other tick counts.
    return {us[us.size() / 2], us[std::min(us.size() - 1, size_t(double(us.size()) * 0.99))], frames};
}

// The per-light floor of a tick: each light's colour looked up in a table
// of 360 colours and its three bytes written into its port's buffer.
double floorMicros(int lights)
{
    // Rounds the port count up as populate() does. The copies share one block until first written,
    // so data() below makes the real buffers during the first tick, which is a warm-up tick and
    // not recorded.
    std::vector<QByteArray> ports(size_t((lights + 169) / 170), QByteArray(512, 0));
    std::vector<QRgb> table(360);
    for (int h = 0; h < 360; ++h)
        table[size_t(h)] = QColor::fromHsv(h, 255, 255).rgb();
    std::vector<double> us;
    for (int tick = 0; tick < kWarmTicks + kTimedTicks; ++tick) {
        const auto start = Clock::now();
        for (int i = 0; i < lights; ++i) {
            // Adding the tick shifts the colours by one entry each time, so successive ticks write
            // different bytes.
            const QRgb c = table[size_t((i + tick) % 360)];
            // Light 171 is the second light of port 1 and writes at offset 3.
            char *b = ports[size_t(i / 170)].data() + (i % 170) * 3;
            b[0] = char(qRed(c));
            b[1] = char(qGreen(c));
            b[2] = char(qBlue(c));
        }
        const double t = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (tick >= kWarmTicks)
            us.push_back(t);
    }
    // Reading a result through a volatile keeps the optimiser from removing the buffer writes as
    // unused.
    volatile char keep = ports.front().at(0);
    (void)keep;
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

// Plays the part of the timer: it reads the interval the engine asked for, moves simulated time by
// it plus some lateness and calls the tick. No real waiting takes place.
void clockFigures()
{
    qint64 now = 0;
    // Installed before the engine is built, so the engine never sees real time. The lambda holds a
    // reference to now: changing the variable moves the clock, and the source must be reset before
    // the variable goes out of scope.
    EffectClock::setSource([&now] { return at(now); });
    MapModel model;
    auto *timer = new ManualTimer;
    EffectEngine engine(&model, nullptr, 25, timer);
    // The fixed seed gives the same lateness on each run, so figures can be compared between
    // builds.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> late(0, 3);

    // Ten minutes of simulated time: each tick comes 0 to 3 ms after the
    // moment the engine asked for.
    constexpr qint64 kSpan = 600000;
    long long ticks = 0;
    qint64 last = 0;
    double sumIntervals = 0;
    while (now + timer->interval() <= kSpan) {
        now += timer->interval() + late(random);
        // The loop test leaves the lateness out: at 599 974 ms an interval of 25 still fits, but 3
        // ms late makes 600 002, and that tick is not counted.
        if (now > kSpan)
            break;
        engine.handleTimer(at(now));
        sumIntervals += double(now - last);
        last = now;
        ++ticks;
    }
    // An engine that just waited 25 ms after each tick would add the average lateness of 1.5 ms
    // every time: a mean of 26.5 ms and about 22 640 frames. A mean near 25 ms shows that the
    // engine makes up for late ticks.
    const double mean = sumIntervals / double(ticks);
    std::printf("\nclock, 10 min simulated, ticks late by 0..3 ms (seeded)\n");
    std::printf("  frames %lld against 24000 (difference %lld, goal within 2)\n", ticks, ticks - 24000);
    std::printf("  mean interval %.4f ms against 25 ms (%.3f %%, goal within 0.1 %%)\n", mean,
                100.0 * (mean - 25.0) / 25.0);

    engine.setPaused(true);
    // Time moves while the engine is paused, so on resuming 40 frame times have gone by without a
    // tick. The intervals printed next show whether it tries to catch up with a burst of short
    // ones.
    now += 1000;
    engine.setPaused(false);
    std::printf("  intervals asked after a 1 s pause:");
    int shortRun = 0;
    int longestShortRun = 0;
    for (int i = 0; i < 12; ++i) {
        const int interval = timer->interval();
        std::printf(" %d", interval);
        // Counts consecutive short intervals and starts over at the first of 20 ms or more: 10,
        // 15, 25, 5 gives a longest run of 2.
        shortRun = interval < 20 ? shortRun + 1 : 0;
        longestShortRun = std::max(longestShortRun, shortRun);
        now += interval + late(random);
        engine.handleTimer(at(now));
    }
    std::printf("\n  longest run of intervals under 20 ms: %d (goal 0)\n", longestShortRun);
    // The source refers to a local variable of this function, so it has to go before the return.
    EffectClock::resetSource();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Pins to the core the thread is on now, so the scheduler cannot move it between ticks. This
    // comes before any measurement; a failure is reported in the heading and the bench goes on.
    CPU_SET(sched_getcpu(), &one);
    const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    std::printf("bench_effects: %d ticks per case (after %d warm-up ticks), %s\n", kTimedTicks, kWarmTicks,
                pinned ? "pinned to one core" : "not pinned (sched_setaffinity failed)");
    // The shared factory and the colour cache are set up here, so the first case does not pay for
    // them.
    TristimulusFactory::getInstance();
    Light::ensureColorCache();
    // As the program runs without a light simulation open; VEXA_BENCH_EFFECTS_SIMULATION=1
    // mixes the lights' on-screen colours as an open simulation makes it.
    const bool simulation = qEnvironmentVariableIsSet("VEXA_BENCH_EFFECTS_SIMULATION");
    // Being set is what counts, not the value: a setting of 0 also turns the simulation on.
    Effect::setScreenColorsShown(simulation);
    std::printf("%s\n", simulation ? "with a light simulation open" : "no light simulation open");

    // bench_effects tick <type id> <lights> times one case only (for profiling).
    const QStringList args = app.arguments();
    // Four arguments including the program name. Text that is not a number converts to 0, which as
    // a type id means Fixed Color; id 100 selects the animation without preload.
    if (args.size() == 4 && args.at(1) == QLatin1String("tick")) {
        const Figures f = tickFigures(args.at(2).toInt(), args.at(3).toInt());
        const double floor = floorMicros(args.at(3).toInt());
        std::printf("median %.1f us, p99 %.1f us; budget %.0f us (ratio %.2f), floor %.1f us (ratio %.1f); load "
                    "average %s\n",
                    f.median, f.p99, kTickGoalMs * 1000, f.median / 1000.0 / kTickGoalMs, floor,
                    floor > 0 ? f.median / floor : 0.0, qPrintable(BenchLoad::average()));
        return 0;
    }

    // Measured once, at 15 000 lights, which is why the rows for the smaller sizes carry no
    // ratios.
    const double floor = floorMicros(15000);
    std::printf("load average %s; per-light floor at 15 000 lights (table colour, 3 bytes into a port buffer): "
                "%.1f us\n",
                qPrintable(BenchLoad::average()), floor);
    std::printf("\n%-18s %7s %12s %12s %10s %8s %7s %s\n", "kind", "lights", "median us", "p99 us", "frames", "goal ms",
                "/goal", "/floor");
    for (int kind : {0, 1, 2, 3, 4, 11, 12, 13, 5, 6, 8, 9, 10, 14, 15, 16, 17, kAnimationNoPreload}) {
        const double goal = kind == kAnimationNoPreload ? kDecodingGoalMs : kTickGoalMs;
        for (int lights : {1000, 10000, 15000}) {
            const Figures f = tickFigures(kind, lights);
            // The median is in microseconds and the goal in milliseconds: 1150 us against 2.3 ms
            // prints as 0.50.
            if (lights == 15000)
                std::printf("%-18s %7d %12.1f %12.1f %10lld %8.1f %7.2f %.1f\n", kindName(kind), lights, f.median,
                            f.p99, f.frames, goal, f.median / 1000.0 / goal, floor > 0 ? f.median / floor : 0.0);
            else
                std::printf("%-18s %7d %12.1f %12.1f %10lld\n", kindName(kind), lights, f.median, f.p99, f.frames);
            // Shows each row as soon as it is measured, also when the output goes to a pipe or a
            // file.
            std::fflush(stdout);
        }
    }
    std::printf("load average at the end %s\n", qPrintable(BenchLoad::average()));
    clockFigures();
    return 0;
}
