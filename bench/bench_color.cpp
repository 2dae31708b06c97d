// Colour model throughput on one core: the first-generation colour-to-DMX
// conversion, the N-channel conversion (pair and pattern search), mixing an
// RGB colour into an RGBAW light, and text round trips of the colour value.
// Each figure is the median of 5 runs; it is printed beside its goal.
//
// Run: build-release/bench/bench_color  (VEXA_BENCH_SECONDS sets one run's
// length, default 0.3)

#include "ColorBenchRuns.h"
#include "ColorUtils.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <sched.h>

namespace {

using colorbench::kColours;
using colorbench::perSecond;
using colorbench::rgbColours;
using colorbench::runSeconds;

// Volatile, so the loops' reads and writes of it have to happen; each timed operation feeds part
// of its result in, which keeps the compiler from dropping the work.
volatile unsigned s_sink = 0;

// The ratio is rate over goal: 4e6 against 5e6 prints 0.80 and "(below goal)". A rate equal to its
// goal counts as met.
void print(const char *what, double rate, double goal)
{
    std::printf("%-44s %12.0f /s   goal %10.0f /s   ratio %5.2f %s\n", what, rate, goal, rate / goal,
                rate >= goal ? "" : "(below goal)");
}

// Builds kColours inputs, each from n + 1 numbers: a fixed 1.0, then one level per channel. The
// levels are whole hundredths from 0.00 to 1.00, and the multiplier k + 3 makes the channels
// differ: i = 50 gives 150 % 101 = 49, so 0.49, for the first and 200 % 101 = 99, so 0.99, for the
// second.
std::vector<ZQColor> nChannelColours(ColorUtils::ChannelConfiguration configuration, int profile)
{
    const int n = ColorUtils::configChannelCount(configuration);
    std::vector<ZQColor> colours;
    for (int i = 0; i < kColours; ++i) {
        QList<double> levels{1.0};
        for (int k = 0; k < n; ++k)
            levels.append(((i * (k + 3)) % 101) / 100.0);
        colours.push_back(ZQColor::fromNChannelF(levels, configuration, ColorUtils::TintlockProfileID(profile), false));
    }
    return colours;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    cpu_set_t one;
    CPU_ZERO(&one);
    // The mask holds just the core the thread is on now, so runs don't migrate between cores. If
    // pinning fails the benchmark goes on, and the heading says so.
    CPU_SET(sched_getcpu(), &one);
    const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    std::printf("bench_color: median of 5 runs of %.2f s each, %s\n", runSeconds(),
                pinned ? "pinned to one core" : "not pinned (sched_setaffinity failed)");

    // The result is unused; calling it here keeps any first-use setup out of the timed runs.
    TristimulusFactory::getInstance();
    const double seconds = runSeconds();

    const std::vector<ZQColor> rgb = rgbColours();
    const std::vector<ZQColor> rgbw = nChannelColours(ColorUtils::RGBW, 3);
    const std::vector<ZQColor> rgbaw = nChannelColours(ColorUtils::RGBAW, 24);
    // Shared by all the DMX cases and overwritten by each call. The widest case, five channels of
    // 2 bytes, needs 10 of the 16.
    unsigned char out[16];

    struct DmxCase
    {
        const char *name;
        const std::vector<ZQColor> *colours;
        int bytes;
    };
    const DmxCase dmxCases[] = {
        {"convertZQColorToDMX RGB, 8-bit", &rgb, 1},     {"convertZQColorToDMX RGB, 16-bit", &rgb, 2},
        {"convertZQColorToDMX RGBW, 8-bit", &rgbw, 1},   {"convertZQColorToDMX RGBW, 16-bit", &rgbw, 2},
        {"convertZQColorToDMX RGBAW, 8-bit", &rgbaw, 1}, {"convertZQColorToDMX RGBAW, 16-bit", &rgbaw, 2},
    };
    for (const DmxCase &c : dmxCases) {
        // perSecond() passes i from 0 to kColours - 1, exactly the size of each colour vector, so
        // the unchecked indexing here and below stays in range.
        const double rate = perSecond(
            [&](int i) {
                ColorUtils::convertZQColorToDMX((*c.colours)[i], out, c.bytes, 0);
                s_sink = s_sink + out[0];
            },
            seconds);
        print(c.name, rate, 5e6);
    }

    const double toRgbw = perSecond(
        [&](int i) {
            const ZQColor n = rgb[i].toNChannel16(ColorUtils::RGBW, ColorUtils::TintlockProfileID(3), 1);
            s_sink = s_sink + unsigned(n.getChannelCount());
        },
        seconds);
    print("toNChannel16 RGB -> RGBW", toRgbw, 1e6);
    const double toRgbaw = perSecond(
        [&](int i) {
            const ZQColor n = rgb[i].toNChannel16(ColorUtils::RGBAW, ColorUtils::TintlockProfileID(24), 1);
            s_sink = s_sink + unsigned(n.getChannelCount());
        },
        seconds);
    print("toNChannel16 RGB -> RGBAW", toRgbaw, 1e6);

    std::vector<ZQColor> overlays = rgb;
    // Works on a copy, so the text runs below still use the unchanged rgb colours. With 256
    // colours, i gives each 8-bit alpha from 0 to 255 once.
    for (int i = 0; i < kColours; ++i)
        overlays[i].setAlpha8(i);
    const double mixes = perSecond(
        [&](int i) {
            const ZQColor m = ZQColor::mix(overlays[i], rgbaw[i], 24, 1.0);
            s_sink = s_sink + unsigned(m.getChannelCount());
        },
        seconds);
    print("mix RGB into an RGBAW light", mixes, 1e6);

    ZQColor back;
    // One operation is a full round trip, writing the text and parsing it back, so the goal of 5e5
    // allows 2 microseconds for both together.
    const double rgbText = perSecond(
        [&](int i) {
            back.setNamedColor(rgb[i].aName());
            s_sink = s_sink + back.red16();
        },
        seconds);
    print("aName + setNamedColor, aRgb form", rgbText, 5e5);
    const double nText = perSecond(
        [&](int i) {
            back.setNamedColor(rgbaw[i].aName());
            s_sink = s_sink + unsigned(back.getChannelCount());
        },
        seconds);
    print("aName + setNamedColor, aNchannel form (5 ch)", nText, 5e5);
    return 0;
}
