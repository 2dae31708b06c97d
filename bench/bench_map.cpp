// Map model speed (one core, no network): one frame of light output for
// 1 000, 5 000 and 15 000 lights; saving and loading a 15 000-light map file;
// deleting a supply with its lights and clearing the model; memory per light.
//
// A frame is what the effect engine drives: every light's addZQColorProperty
// and setScreenColor, then MapModel::updateLights (composition into the port
// buffers and one frame signal per port). The colours change every frame, as
// in a running effect: "1 colour" gives all lights one new colour per frame,
// "8 colours" eight new ones, "distinct" a new colour for every light.
#include "DataSupply.h"
#include "Light.h"
#include "LightColorMemo.h"
#include "MapModel.h"
#include "TristimulusFactory.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <malloc.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameGoalMs = 2.3; // 10 % of a 44 Hz frame
constexpr double kDistinctGoalMs = 22.7; // one 44 Hz frame
constexpr double kFileGoalMs = 600; // save and load together
constexpr double kModelGoalMs = 1000; // deleting or clearing 15 000 lights
constexpr double kBytesPerLightGoal = 4096;
constexpr int kWarmFrames = 2;
constexpr int kRuns = 5;
int g_frameRuns = kRuns; // frames timed per case
bool g_split = false; // print the parts of each frame

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct LightSetup
{
    const char *name;
    unsigned chemistry;
    unsigned resolution;
    bool duplication;
    int profile;
    int channels; // DMX slots per light
};

const LightSetup kRgb8{"8-bit RGB", 0, 1, false, 0, 3};
const LightSetup kRgbaw16Dup{"16-bit RGBAW dup", 3, 0, true, 24, 20};

// Property names are the catalogue's texts, shared by every light that has them.
const QString &propertyName(int p)
{
    static const QStringList names = [] {
        QStringList list;
        for (int i = 0; i < 20; ++i)
            list.append(QStringLiteral("Bench Property %1").arg(i));
        return list;
    }();
    return names.at(p);
}

// Lights spread over supplies of 200 ports each, as many per port as fit.
void populate(MapModel &model, int count, const LightSetup &setup, int properties = 0)
{
    constexpr int kPortsPerSupply = 200;
    const int perPort = 512 / setup.channels;
    const int portsNeeded = (count + perPort - 1) / perPort;
    quint64 uid = 1;
    DataSupply *supply = nullptr;
    for (int i = 0; i < count; ++i) {
        const int globalPort = i / perPort;
        const int port = globalPort % kPortsPerSupply;
        const int slot = i % perPort;
        if (port == 0 && slot == 0) {
            supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
            supply->setUID(uid++);
            supply->setVersion(2);
            supply->setPortCount(quint8(std::min(kPortsPerSupply, portsNeeded - globalPort)));
            supply->setIPAddress(QHostAddress(quint32(0x0A000000u + uid)));
            supply->setSerialNumber(0x150000 + uid);
            model.addDataSupply(supply);
        }
        auto *light = new Light();
        light->setUID(uid++);
        light->setName(QStringLiteral("Light %1").arg(i));
        light->setSerialNumber(0x120000 + quint64(i));
        light->setDataSupplyUID(supply->uid());
        light->setPortNumber(quint8(port));
        light->setLedChemistry(setup.chemistry);
        light->setResolution(setup.resolution);
        light->setTrevikMultiChannelEnabled(setup.duplication);
        if (setup.profile != 0) {
            // The profile comes from the catalogue's chemistry text when there
            // is one; these lights carry theirs directly.
            light->removeProperty(QStringLiteral("LED Chemistry"));
            light->setTintlockProfileId(setup.profile);
        }
        light->setChannel(slot * setup.channels);
        for (int p = 0; p < properties; ++p)
            light->setProperty(propertyName(p), QString::number(p * 1000 + i));
        light->resetProperties();
        model.addLight(light);
        supply->addLight(light->uid());
    }
}

struct FrameColours
{
    std::vector<ZQColor> colour;
    std::vector<QColor> screen;
};

// Colours never used in an earlier frame.
FrameColours frameColours(int frame, int lights, int distinct)
{
    FrameColours f;
    f.colour.resize(size_t(lights));
    f.screen.resize(size_t(lights));
    const int n = distinct > 0 ? distinct : lights;
    std::vector<ZQColor> set(static_cast<size_t>(n));
    std::vector<QColor> screen(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const long long serial = (long long)frame * n + k;
        const double h = double(serial % 3600) / 3600.0;
        const double s = 0.4 + 0.6 * double((serial / 3600) % 97) / 96.0;
        const double v = 0.3 + 0.7 * double((serial / 349201) % 89 + 1) / 89.0;
        set[size_t(k)] = ZQColor::fromHsvF(h, s, v).toRgb16();
        screen[size_t(k)] = set[size_t(k)].getQColor();
    }
    for (int i = 0; i < lights; ++i) {
        f.colour[size_t(i)] = set[size_t(i % n)];
        f.screen[size_t(i)] = screen[size_t(i % n)];
    }
    return f;
}

double frameMs(int lights, const LightSetup &setup, int distinct, bool tintlock3)
{
    MapModel model;
    model.setUseTintlock3(tintlock3);
    populate(model, lights, setup);
    std::vector<Light *> all;
    for (Light *light : model.getLights())
        all.push_back(light);
    std::sort(all.begin(), all.end(), [](Light *a, Light *b) { return a->uid() < b->uid(); });
    Light::colorCache()->clear();
    LightColorMemo::clear();

    std::vector<double> times;
    for (int frame = 0; frame < kWarmFrames + g_frameRuns; ++frame) {
        const FrameColours c = frameColours(frame + 1000 * int(tintlock3), lights, distinct);
        const auto start = Clock::now();
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->addZQColorProperty(c.colour[i], 1, 1.0, 1.0);
        const double addMs = msSince(start);
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->setScreenColor(c.screen[i], 1);
        const double screenMs = msSince(start) - addMs;
        model.updateLights();
        const double ms = msSince(start);
        if (g_split && frame >= kWarmFrames)
            std::printf("  add %.3f  screen %.3f  output %.3f ms\n", addMs, screenMs, ms - addMs - screenMs);
        if (frame >= kWarmFrames)
            times.push_back(ms);
    }
    return median(times);
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Saving and loading a map of 15 000 lights with 20 properties each, beside
// the Qt readers and writers on the same document: QDom serialising it (a
// document already built) and QXmlStreamReader reading it through.
void fileFigures()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.map");
    MapModel model;
    populate(model, 15000, kRgb8, 20);
    // Wall and thread CPU time of each run: on a loaded machine the CPU
    // time leaves out the waits for a core.
    struct Times
    {
        std::vector<double> wall, cpu;
    };
    struct Span
    {
        Clock::time_point wall = Clock::now();
        double cpu = cpuMs();
        void into(Times &t) const
        {
            t.wall.push_back(msSince(wall));
            t.cpu.push_back(cpuMs() - cpu);
        }
    };
    Times save, load, domWrite, streamRead;
    for (int run = 0; run < kRuns; ++run) {
        Span span;
        const bool saved = model.saveToFile(path);
        span.into(save);
        if (!saved)
            std::printf("save failed\n");
        MapModel loaded;
        span = Span();
        const bool ok = loaded.loadFromFile(path, NetworkInfo());
        span.into(load);
        if (!ok || loaded.getLights().size() != 15000)
            std::printf("load failed\n");
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::printf("cannot read %s\n", qPrintable(path));
    QDomDocument doc;
    doc.setContent(file.readAll());
    for (int run = 0; run < kRuns; ++run) {
        const QString peerPath = dir.filePath("peer.map");
        Span span;
        QFile out(peerPath);
        const bool written = out.open(QIODevice::WriteOnly) && out.write(doc.toByteArray(1)) > 0;
        out.close();
        span.into(domWrite);
        if (!written)
            std::printf("QDom write failed\n");

        span = Span();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(in.readAll());
        qint64 elements = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        }
        span.into(streamRead);
        if (reader.hasError() || elements == 0)
            std::printf("QXmlStreamReader parse failed\n");
    }
    std::printf("\nmap file, 15000 lights with 20 properties (%lld bytes), median of %d\n",
                (long long)QFileInfo(path).size(), kRuns);
    for (bool cpu : {false, true}) {
        auto pick = [cpu](const Times &t) { return median(cpu ? t.cpu : t.wall); };
        const double s = pick(save), l = pick(load), w = pick(domWrite), r = pick(streamRead);
        const char *unit = cpu ? "ms CPU " : "ms wall";
        std::printf("%-14s %8.1f %s  peer QDom write       %8.1f  ratio %.2f\n", "saveToFile", s, unit, w, s / w);
        std::printf("%-14s %8.1f %s  peer QXmlStreamReader %8.1f  ratio %.2f\n", "loadFromFile", l, unit, r, l / r);
        std::printf("%-14s %8.1f %s  goal %6.0f                 ratio %.2f\n", "save + load", s + l, unit, kFileGoalMs,
                    (s + l) / kFileGoalMs);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    std::printf("bench_map: median of %d frames (after %d warm-up frames), %s\n", kRuns, kWarmFrames,
                pinned ? "pinned to one core" : "not pinned (sched_setaffinity failed)");
    TristimulusFactory::getInstance();
    Light::ensureColorCache();

    // bench_map frame <0: 8-bit RGB | 1: 16-bit RGBAW> <colours, 0 distinct> <tintlock3 0|1> <lights>
    // [frames] times one case only (for profiling).
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args.at(1) == QLatin1String("frame")) {
        if (args.size() > 6)
            g_frameRuns = std::max(1, args.at(6).toInt());
        g_split = qEnvironmentVariableIsSet("VEXA_BENCH_MAP_SPLIT");
        const LightSetup &setup = args.at(2).toInt() ? kRgbaw16Dup : kRgb8;
        std::printf("%s: %.3f ms\n", setup.name,
                    frameMs(args.at(5).toInt(), setup, args.at(3).toInt(), args.at(4).toInt() != 0));
        return 0;
    }

    // bench_map file: the map file figures only.
    if (args.size() >= 2 && args.at(1) == QLatin1String("file")) {
        fileFigures();
        return 0;
    }

    std::printf("\n%-18s %-10s %7s %-9s %10s %8s %s\n", "lights", "colours", "count", "tintlock3", "frame ms",
                "goal ms", "ratio");
    const struct
    {
        const char *name;
        int distinct;
    } colourSets[] = {{"1", 1}, {"8", 8}, {"distinct", 0}};
    for (const LightSetup *setup : {&kRgb8, &kRgbaw16Dup}) {
        for (const auto &set : colourSets) {
            for (bool tintlock3 : {false, true}) {
                for (int lights : {1000, 5000, 15000}) {
                    const double ms = frameMs(lights, *setup, set.distinct, tintlock3);
                    const bool distinct = set.distinct == 0;
                    // Distinct colours have a goal on the legacy path only.
                    const double goal = distinct ? (tintlock3 ? 0 : kDistinctGoalMs) : kFrameGoalMs;
                    if (lights == 15000 && goal > 0)
                        std::printf("%-18s %-10s %7d %-9s %10.3f %8.1f %.2f\n", setup->name, set.name, lights,
                                    tintlock3 ? "on" : "off", ms, goal, ms / goal);
                    else
                        std::printf("%-18s %-10s %7d %-9s %10.3f\n", setup->name, set.name, lights,
                                    tintlock3 ? "on" : "off", ms);
                    std::fflush(stdout);
                }
            }
        }
    }

    fileFigures();

    // Deleting and clearing 15 000 lights.
    {
        std::vector<double> del, clr;
        for (int run = 0; run < kRuns; ++run) {
            MapModel model;
            populate(model, 15000, kRgb8);
            // One supply holding every light: move them all onto the first.
            DataSupply *first = model.getDataSupply(1);
            for (Light *light : model.getLights()) {
                if (light->DataSupplyUID() != first->uid()) {
                    light->setDataSupplyUID(first->uid());
                    first->addLight(light->uid());
                }
            }
            auto start = Clock::now();
            model.deleteDataSupply(first->uid(), true);
            del.push_back(msSince(start));
            if (!model.getLights().isEmpty())
                std::printf("delete left lights\n");

            MapModel full;
            populate(full, 15000, kRgb8);
            start = Clock::now();
            full.clear();
            clr.push_back(msSince(start));
        }
        std::printf("\n%-30s %10.1f ms  goal %6.0f ms  ratio %.2f\n", "deleteDataSupply(uid, true)", median(del),
                    kModelGoalMs, median(del) / kModelGoalMs);
        std::printf("%-30s %10.1f ms  goal %6.0f ms  ratio %.2f\n", "clear", median(clr), kModelGoalMs,
                    median(clr) / kModelGoalMs);
    }

    // Memory per light: the light, its own group and 20 properties.
    {
        malloc_trim(0);
        const size_t before = heapInUse();
        auto model = std::make_unique<MapModel>();
        populate(*model, 15000, kRgb8, 20);
        const size_t after = heapInUse();
        const double perLight = double(after - before) / 15000.0;
        std::printf("\n%-30s %10.0f bytes  goal %6.0f  ratio %.2f\n", "memory per light", perLight, kBytesPerLightGoal,
                    perLight / kBytesPerLightGoal);
        model.reset();
        malloc_trim(0);
        // Of which the light itself with its 20 properties, without model or group.
        const size_t bare = heapInUse();
        std::vector<std::unique_ptr<Light>> lights;
        for (int i = 0; i < 15000; ++i) {
            auto light = std::make_unique<Light>();
            light->setLedChemistry(0);
            light->setChannel(3 * (i % 170));
            for (int p = 0; p < 20; ++p)
                light->setProperty(propertyName(p), QString::number(p * 1000 + i));
            lights.push_back(std::move(light));
        }
        std::printf("%-30s %10.0f bytes\n", "  of which the light alone", double(heapInUse() - bare) / 15000.0);
    }
    // The results the memo holds after the last frame set.
    const LightColorMemo::Held held = LightColorMemo::held();
    std::printf("\nmemo (last frame set): %d mix, %d screen and %d screen-step results held\n", held.mix, held.screen,
                held.screenMix);
    return 0;
}
