// Prints colour-model tables and conversion results as JSON on standard
// output, for the Python checkers beside this file.
//   colordump curves | sets | nchannel | cct

#include "CCTUtils.h"
#include "ColorUtils.h"
#include "Curve.h"
#include "CurveFactory.h"
#include "GammaCurveTungsten.h"
#include "GammaCurveZQNormal.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

namespace {

// Calls f for 0 to size - 1 in order, so the position in the array is the input value. The result
// of f only has to convert to a QJsonValue.
template <typename F>
QJsonArray table(int size, F f)
{
    QJsonArray a;
    for (int i = 0; i < size; ++i)
        a.append(f(i));
    return a;
}

QJsonArray doubles(const QList<double> &list)
{
    QJsonArray a;
    for (double v : list)
        a.append(v);
    return a;
}

// Dumps each table in full: 256 entries for 8-bit inputs and 65536 for 16-bit ones. A checker can
// therefore compare every possible input without interpolating, and the casts to quint16 lose
// nothing because i stops at 65535.
QJsonObject curves()
{
    QJsonObject o;
    // Id 1 is compared as the normal curve and id 2 as the tungsten curve; the key names below
    // depend on this pairing.
    const Curve *normal = CurveFactory::Instance()->getCurve(1);
    const Curve *tungsten = CurveFactory::Instance()->getCurve(2);
    o["normalPoints"] = table(256, [](int i) { return GammaCurveZQNormal::points()[i]; });
    o["tungstenPoints"] = table(256, [](int i) { return GammaCurveTungsten::points()[i]; });
    // The lambdas capture the curve pointers by reference, which is fine because table() calls
    // them before it returns.
    o["normal16"] = table(65536, [&](int i) { return normal->table16()[i]; });
    o["normal8"] = table(256, [&](int i) { return normal->table8()[i]; });
    o["tungsten16"] = table(65536, [&](int i) { return tungsten->table16()[i]; });
    o["tungsten8"] = table(256, [&](int i) { return tungsten->table8()[i]; });
    using CU = ColorUtils;
    o["linear8"] = table(65536, [](int i) { return CU::pwm16ToMNormDLinearRes8(quint16(i)); });
    o["norm8"] = table(65536, [](int i) { return CU::pwm16ToMNormDNormRes8(quint16(i)); });
    o["norm16"] = table(65536, [](int i) { return CU::pwm16ToMNormDNormRes16(quint16(i)); });
    o["tungsten8Dmx"] = table(65536, [](int i) { return CU::pwm16ToMNormDTungstenRes8(quint16(i)); });
    o["tungsten16Dmx"] = table(65536, [](int i) { return CU::pwm16ToMNormDTungstenRes16(quint16(i)); });
    o["lut16BitToBit"] = table(65536, [](int i) { return CU::lut16BitToBit(quint16(i)); });
    o["squareLaw"] = table(65536, [](int i) { return CU::dmx16ToSquareLawDimRatio(quint16(i)); });
    o["tungstenRatio"] = table(65536, [](int i) { return CU::dmx16ToTungstenDimRatio(quint16(i)); });
    return o;
}

// Builds one entry per profile id, holding its channel configuration and, under the keys "0" and
// "1", the channel set for each gamut flag. QJsonObject keeps its keys sorted as text, so "10"
// comes before "2" and readers should look ids up by key, not by position.
QJsonObject sets()
{
    QJsonObject o;
    TristimulusFactory *factory = TristimulusFactory::getInstance();
    for (int id = 0; id <= 54; ++id) {
        const auto pid = ColorUtils::TintlockProfileID(id);
        QJsonObject entry;
        entry["configuration"] = int(ColorUtils::nChannelConfigurationForTintlockProfileID(pid));
        for (int gamut = 0; gamut < 2; ++gamut) {
            const Tristimulus *set =
                factory->getTristimulus(pid, ColorUtils::nChannelConfigurationForTintlockProfileID(pid), gamut);
            QJsonObject s;
            s["names"] = QJsonArray::fromStringList(set->getChannelNames());
            s["X"] = doubles(set->getX());
            s["Y"] = doubles(set->getY());
            s["Z"] = doubles(set->getZ());
            // The points are stored as [x, y] pairs in the order vertices() returns them.
            QJsonArray vertices;
            for (const QPointF &p : set->vertices())
                vertices.append(QJsonArray{p.x(), p.y()});
            s["triangle"] = vertices;
            entry[QString::number(gamut)] = s;
        }
        o[QString::number(id)] = entry;
    }
    return o;
}

// Conversions over a chromaticity grid for every profile, gamut type and clip flag.
QJsonArray nchannel()
{
    // Gives 55 profiles x 2 gamuts x 2 clip flags x 195 grid points = 42900 rows. Each row carries
    // its own inputs, so a checker does not need to know the loop order.
    QJsonArray rows;
    for (int id = 0; id <= 54; ++id) {
        const auto pid = ColorUtils::TintlockProfileID(id);
        const auto configuration = ColorUtils::nChannelConfigurationForTintlockProfileID(pid);
        // The number of levels depends on the profile's configuration, so rows differ in the
        // length of their last element.
        const int n = ColorUtils::configChannelCount(configuration);
        for (int gamut = 0; gamut < 2; ++gamut) {
            for (int clip = 0; clip < 2; ++clip) {
                for (int xi = 0; xi <= 12; ++xi) {
                    for (int yi = 0; yi <= 14; ++yi) {
                        // The order is Y, x, y. Y stays at 0.8 while x runs from 0.12 to 0.66 in
                        // 13 steps and y from 0.04 to 0.74 in 15. The far corner has x + y = 1.4,
                        // which no real colour can have, so out-of-gamut input is covered too.
                        const double yxy[3] = {0.8, 0.12 + 0.045 * xi, 0.04 + 0.05 * yi};
                        // Sized before the call, because the conversion receives only a pointer to
                        // the list and the configuration.
                        QList<double> levels(n);
                        ColorUtils::convertYxyToNChannel(yxy, &levels, configuration, pid, gamut, clip, {0.0, 0});
                        rows.append(QJsonArray{id, gamut, clip, yxy[0], yxy[1], yxy[2], doubles(levels)});
                    }
                }
            }
        }
    }
    return rows;
}

// Writes the region table, with five u, v points per region, and beside it the x, y results, so
// that a checker can recompute the second from the first.
QJsonObject cct()
{
    QJsonObject o;
    QJsonArray regions;
    for (int i = 0; i < CCTUtils::RegionCount; ++i) {
        const CCTUtils::CCTRegion &r = CCTUtils::region(i);
        regions.append(QJsonObject{{"start", r.startCCT},
                                   {"end", r.endCCT},
                                   {"p1", QJsonArray{r.p1u, r.p1v}},
                                   {"p2", QJsonArray{r.p2u, r.p2v}},
                                   {"p3", QJsonArray{r.p3u, r.p3v}},
                                   {"p4", QJsonArray{r.p4u, r.p4v}},
                                   {"p5", QJsonArray{r.p5u, r.p5v}}});
    }
    o["regions"] = regions;
    QJsonArray forward;
    // Both ends are included: (11000 - 1900) / 10 + 1 = 911 samples.
    for (int cct = 1900; cct <= 11000; cct += 10) {
        double x, y;
        CCTUtils::getxyFromCCT(cct, x, y);
        forward.append(QJsonArray{cct, x, y});
    }
    o["locus"] = forward;
    return o;
}

} // namespace

// Builds the chosen document completely in memory and writes it in one go, so standard output
// holds a single JSON document or nothing. Arguments after the first are ignored.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TristimulusFactory::getInstance();
    // Without an argument the name is empty, matches no mode and ends in the usage message.
    const QString what = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    QJsonDocument doc;
    if (what == QLatin1String("curves"))
        doc = QJsonDocument(curves());
    else if (what == QLatin1String("sets"))
        doc = QJsonDocument(sets());
    else if (what == QLatin1String("nchannel"))
        doc = QJsonDocument(nchannel());
    else if (what == QLatin1String("cct"))
        doc = QJsonDocument(cct());
    else {
        // Goes to standard error with exit code 2, so a script reading standard output does not
        // take the message for JSON.
        std::fprintf(stderr, "usage: colordump curves|sets|nchannel|cct\n");
        return 2;
    }
    const QByteArray json = doc.toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
