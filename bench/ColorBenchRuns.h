#pragma once

// Timing shared by the colour benchmarks: run length, median rates and the
// RGB colour set they convert.

#include "ZQColor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace colorbench {

constexpr int kColours = 256;

// One run's length in seconds: VEXA_BENCH_SECONDS, default 0.3.
inline double runSeconds()
{
    const char *env = std::getenv("VEXA_BENCH_SECONDS");
    const double v = env ? std::atof(env) : 0.0;
    return v > 0 ? v : 0.3;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Operations per second of `op(i)`, median of 5 runs of about `seconds` each.
inline double perSecond(const std::function<void(int)> &op, double seconds)
{
    std::vector<double> rates;
    for (int run = 0; run < 5; ++run) {
        long long count = 0;
        const auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        do {
            for (int i = 0; i < 1000; ++i)
                op(int(count++ % kColours));
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (elapsed < seconds);
        rates.push_back(count / elapsed);
    }
    return median(rates);
}

inline std::vector<ZQColor> rgbColours()
{
    std::vector<ZQColor> colours;
    for (int i = 0; i < kColours; ++i) {
        ZQColor c;
        c.setHsvF((i * 37 % 360) / 360.0, 0.3 + 0.7 * (i % 7) / 6.0, 0.5 + 0.5 * (i % 5) / 4.0);
        colours.push_back(c.toRgb16());
    }
    return colours;
}

} // namespace colorbench
