// Target-fixture colour conversion and screen colours on one core: whole
// conversions across profile pairs (no light cache), channel solves, the cold
// construction of the screen representation and its colour cache after an
// animated white sweep. Each figure is the median of 5 runs, printed beside
// its goal.
//
// Run: build/bench/bench_color_target  (VEXA_BENCH_SECONDS sets one run's
// length, default 0.3)

#include "CCTUtils.h"
#include "ColorBenchRuns.h"
#include "ColorConversion.h"
#include "ColorScreenRepresentation.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QByteArray>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <sched.h>

namespace {

using colorbench::kColours;
using colorbench::median;
using colorbench::perSecond;
using colorbench::rgbColours;
using colorbench::runSeconds;

// Volatile, so the stores cannot be optimised away and the timed calls keep a use for their
// results.
volatile unsigned s_sink = 0;

// The ratio is rate / goal, so higher is better: 600 000 /s against a goal of 500 000 prints 1.20.
// Reaching the goal exactly counts as meeting it.
void printRate(const char *what, double rate, double goal)
{
    std::printf("%-52s %12.0f /s   goal >= %9.0f /s   ratio %5.2f %s\n", what, rate, goal, rate / goal,
                rate >= goal ? "" : "(below goal)");
}

// Each colour gets a leading 1.0 and then four channel levels. The multipliers 3, 4, 5 and 6 make
// the channels step at different speeds, and the remainder by 101 keeps each level within 0.00 to
// 1.00. Colour 1 gets 0.03, 0.04, 0.05, 0.06; colour 40 gets 0.19, 0.59, 0.99, 0.38.
std::vector<ZQColor> rgbaColours()
{
    std::vector<ZQColor> colours;
    for (int i = 0; i < kColours; ++i) {
        QList<double> levels{1.0};
        for (int k = 0; k < 4; ++k)
            levels.append(((i * (k + 3)) % 101) / 100.0);
        colours.push_back(ZQColor::fromNChannelF(levels, ColorUtils::RGBA, ColorUtils::ProfileGenericRGBA, false));
    }
    return colours;
}

} // namespace

int main(int argc, char **argv)
{
    // Must run before QGuiApplication is constructed, because the platform plugin is chosen there.
    // A value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Pins the calling thread to the core it is running on at this moment; pid 0 means the caller.
    // Threads it starts later inherit the mask.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    const double seconds = runSeconds();
    std::printf("bench_color_target: median of 5 runs of %.2f s each, %s\n", seconds,
                pinned ? "pinned to one core" : "not pinned (sched_setaffinity failed)");

    // Called here so that anything built on the first call stays outside the timed runs.
    TristimulusFactory::getInstance();
    const std::vector<ZQColor> rgb = rgbColours();
    const std::vector<ZQColor> rgba = rgbaColours();

    struct Case
    {
        const char *name;
        const std::vector<ZQColor> *colours;
        int profile;
        bool tintLock;
        // 1 goes with the 8-bit cases and 2 with the 16-bit ones.
        int bytes;
        int curve;
        int channels;
    };
    const Case cases[] = {
        {"RGB -> RGBW (3), 8-bit, linear", &rgb, 3, false, 1, 0, 4},
        {"RGB -> RGBW (3), 16-bit, linear", &rgb, 3, false, 2, 0, 4},
        {"RGBA (23) -> four-colour Velura (13), 8-bit", &rgba, 13, true, 1, 1, 4},
        {"RGBA (23) -> four-colour Velura (13), 16-bit", &rgba, 13, true, 2, 1, 4},
        {"RGB -> five-colour RGBAW (1), 8-bit, tungsten", &rgb, 1, false, 1, 2, 5},
        {"RGB -> five-colour RGBAW (1), 16-bit, tungsten", &rgb, 1, false, 2, 2, 5},
    };
    // One array is handed to every conversion, so the timed lambda does not construct its own.
    QByteArray out;
    // Larger than any real rate, so the first case always replaces it.
    double slowest = 1e300;
    for (const Case &c : cases) {
        const double rate = perSecond(
            [&](int i) {
                // The index is not checked here: perSecond must pass an i below the size of the
                // colour list.
                ColorConversion::convertZQColorToDMX((*c.colours)[i], out, quint64(c.profile), c.tintLock, c.bytes,
                                                     c.curve, quint8(c.channels));
                s_sink = s_sink + unsigned(out.size());
            },
            seconds);
        printRate(c.name, rate, 5e5);
        slowest = std::min(slowest, rate);
    }
    // At the goal rate of 500 000 /s this gives 15 000 / 500 000 * 1000 = 30 ms, so both goals say
    // the same thing.
    std::printf("%-52s %12.1f ms   goal ~ 30 ms (15 000 lights at the slowest pair)\n",
                "frame of 15 000 changed lights", 15000.0 / slowest * 1000.0);

    std::vector<QPointF> points;
    // Lays the points out on a grid 16 wide, with x from 0.22 to 0.52. For i = 17 the column and
    // row are both 1, giving x = 0.24 and y of about 0.237.
    for (int i = 0; i < kColours; ++i)
        points.emplace_back(0.22 + 0.3 * (i % 16) / 15.0, 0.22 + 0.25 * (i / 16) / 15.0);
    struct SolveCase
    {
        const char *name;
        int profile;
    };
    for (const SolveCase &s :
         {SolveCase{"solveChannelLevels generic RGB (3 ch)", 0}, SolveCase{"solveChannelLevels RGBW (4 ch)", 3},
          SolveCase{"solveChannelLevels RGBAW (5 ch)", 1}}) {
        const double rate = perSecond(
            [&](int i) {
                const QList<double> levels =
                    ColorConversion::solveChannelLevels(quint64(s.profile), false, points[i], true);
                s_sink = s_sink + unsigned(levels.size());
            },
            seconds);
        printRate(s.name, rate, 1e6);
    }

    std::vector<double> builds;
    for (int run = 0; run < 5; ++run) {
        // Comes before the clock starts, so disposing of the old instance is not timed. The figure
        // is a cold one only if the following instance() has to build anew.
        ColorScreenRepresentation::requestDelete();
        const auto start = std::chrono::steady_clock::now();
        ColorScreenRepresentation::instance();
        builds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double build = median(builds);
    std::printf("%-52s %12.1f ms   goal <  %9.0f ms    ratio %5.2f %s\n", "ColorScreenRepresentation cold construction",
                build, 500.0, build / 500.0, build < 500.0 ? "" : "(above goal)");

    // Animated white sweep: 2000 to 10000 K in 10 K steps at 64 intensities, twice.
    ColorScreenRepresentation::requestDelete();
    // This pointer is used until the end of main, so no further requestDelete() may follow.
    ColorScreenRepresentation *rep = ColorScreenRepresentation::instance();
    const auto sweepStart = std::chrono::steady_clock::now();
    long long lookups = 0;
    // One pass covers 801 temperatures at 64 levels, 51 264 colours. The second pass repeats them
    // in the same order, for 102 528 lookups in total.
    for (int pass = 0; pass < 2; ++pass) {
        for (int level = 1; level <= 64; ++level) {
            for (int cct = 2000; cct <= 10000; cct += 10) {
                double x = 0.0, y = 0.0;
                CCTUtils::getxyFromCCTAndTint(cct, 0, x, y);
                ZQColor c;
                // Levels run from 1/64 to 1.0; zero intensity is left out.
                c.setYxyF(level / 64.0, x, y);
                s_sink = s_sink + unsigned(rep->getScreenRepresentationColor(c).red());
                ++lookups;
            }
        }
    }
    // Covers the whole loop, so the rate printed from it includes the temperature conversion and
    // setYxyF as well as the lookup.
    const double sweepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sweepStart).count();
    std::printf("%-52s %12d      bound %9d       ratio %5.2f %s\n", "screen-colour cache entries after the sweep",
                rep->cacheSize(), ColorScreenRepresentation::ScreenCacheLimit,
                double(rep->cacheSize()) / ColorScreenRepresentation::ScreenCacheLimit,
                rep->cacheSize() <= ColorScreenRepresentation::ScreenCacheLimit ? "(held at its bound)"
                                                                                : "(above bound)");
    std::printf("%-52s %11.1f %%      (%llu hits of %llu lookups; %lld colours, 51 264 distinct)\n",
                "screen-colour cache hit rate", 100.0 * double(rep->cacheHits()) / double(rep->cacheLookups()),
                static_cast<unsigned long long>(rep->cacheHits()), static_cast<unsigned long long>(rep->cacheLookups()),
                lookups);
    std::printf("%-52s %12.0f /s\n", "sweep screen colours", lookups / sweepSeconds);
    // Repaints of one screenful of swatches hit the cache.
    const double repaint = perSecond(
        [&](int i) {
            // Reuses inputs of the sweep: 2000 + 30 * i falls on its 10 K steps (i = 255 gives
            // 9650 K), and 0.75 is its level 48 of 64.
            double x = 0.0, y = 0.0;
            CCTUtils::getxyFromCCTAndTint(2000 + 30 * i, 0, x, y);
            ZQColor c;
            c.setYxyF(0.75, x, y);
            s_sink = s_sink + unsigned(rep->getScreenRepresentationColor(c).red());
        },
        seconds);
    // The counters were not reset, so this hit rate covers the sweep and the repaints together.
    std::printf("%-52s %12.0f /s   (256 swatches repainted; hit rate now %.1f %%)\n", "cached screen colours", repaint,
                100.0 * double(rep->cacheHits()) / double(rep->cacheLookups()));
    // Missed goals are only printed; they do not change the exit code.
    return 0;
}
