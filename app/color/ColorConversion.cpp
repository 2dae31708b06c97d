/*
 * Turns a colour held as channel values into DMX for a light with different channels. Source
 * values pass through a dimming curve to linear levels, are summed to a chromaticity, moved
 * towards the target's gamut by GamutHull, then split into target channel levels by a small
 * simplex solver and sent through the target's curve. Brightness travels separately, taken from
 * the highest source channel, and is multiplied in at the end. Dimming values use the range 0 to
 * 65535 whatever the DMX width. Channel data comes from TristimulusFactory, and the solver works
 * in a tableau on the stack.
 */
#include "ColorConversion.h"

#include "GamutHull.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr int kMaxPoints = ColorConversion::MaxSolverChannels;
constexpr int kMaxRows = kMaxPoints + 2;
constexpr double kEpsilon = 1e-13;
constexpr int kUniversalProfile = ColorUtils::ProfileUniversal;
using QuadTable = GamutHull::QuadTable;

// Curve arguments are plain ints compared with these values. Both curve dispatchers answer 0 for
// any other number, so an unknown curve leaves the channel dark.
enum CurveType {
    LinearCurve = 0,
    NormalCurve = 1,
    TungstenCurve = 2
};

// Square and linear coefficients of the Normal curve, and b squared as held.
constexpr double kNormalA16 = 1.42532e-5;
constexpr double kNormalB16 = 0.065916102;
constexpr double kNormalBB16 = 0.004344932502874405;
// A dimming value is a * v * v + b * v. For 8-bit DMX 255 that is 0.94141 * 65025 + 16.94044 *
// 255, which rounds to 65535, the full level.
constexpr double kNormalA8 = 0.941410046234329;
constexpr double kNormalB8 = 16.94043821;
constexpr double kNormalBB8 = 286.978446746828;

// Coefficients of a * v * v + b * v + c, with v the DMX value and the result a dimming value.
struct Quadratic
{
    double a, b, c;
};
// Tungsten pieces: 16-bit then 8-bit.
constexpr Quadratic kTungsten16[3] = {
    {1.98106e-6, 0.001960957, 0.0}, {3.31921e-6, -0.002559114, -2.461538462}, {1.99032e-5, -0.32874127, 1598.1231188}};
// The first piece ends at DMX 15 with dimming value 37 and the second at DMX 40 with 322. The
// inverse picks its piece by those two results, so its limits must change together with these
// coefficients.
constexpr Quadratic kTungsten8[3] = {{0.130846713, 0.503965975, 0.0},
                                     {0.219230769, -0.657692308, -2.461538462},
                                     {1.314585714, -84.48650649, 1598.123118}};

// Half away from zero into 0..limit; not a number gives 0.
quint16 roundTo16(double v, int limit = 65535)
{
    // Written as a negation because every comparison with not-a-number is false; a test for v <=
    // 0.0 would let it through to the cast.
    if (!(v > 0.0))
        return 0;
    const double r = std::round(v);
    return r >= limit ? quint16(limit) : quint16(r);
}

ColorUtils::TintlockProfileID profileId(quint64 profile)
{
    // Ids from ProfileCount upwards fall back to generic RGB, so the lookups that follow work with
    // an id below the count.
    return profile < quint64(ColorUtils::ProfileCount) ? ColorUtils::TintlockProfileID(profile)
                                                       : ColorUtils::ProfileGenericRGB;
}

Tristimulus *setFor(quint64 profile, bool tintLock)
{
    // Tint lock selects another gamut type, so one profile can have different channel data with it
    // on and off. The callers here use the returned pointer without deleting it.
    const auto id = profileId(profile);
    return TristimulusFactory::getInstance()->getTristimulus(id,
                                                             ColorUtils::nChannelConfigurationForTintlockProfileID(id),
                                                             ColorUtils::gamutTypeFromTintLockEnabled(tintLock));
}

bool isWhiteOnly(ColorUtils::ChannelConfiguration c)
{
    // These configurations bypass the colour mapping: passthrough hands them the source values
    // directly, and profileValidForConversion rejects them.
    switch (c) {
    case ColorUtils::SingleChannel:
    case ColorUtils::yW2:
    case ColorUtils::yW3:
    case ColorUtils::xW3:
    case ColorUtils::xW2:
    case ColorUtils::yW4:
        return true;
    default:
        return false;
    }
}


// ------------------------------------------------------------ simplex

using Tableau = ColorConversion::Tableau;
using AnswerRows = ColorConversion::AnswerRows;
using FixedColumns = ColorConversion::FixedColumns;

// Phase one's tableau: the channels' X, Y and Z as balance rows, the target
// (x, y) at the channels' summed luminance (nudged off zero), the objective.
void setUpTableau(Tableau &t, const double *X, const double *Y, const double *Z, int n, QPointF point)
{
    // Asking for the luminance of all channels at full fixes the scale of the target. With a sum
    // of 100 and the point (0.25, 0.25), X is 100, Y is 100 and Z is 0.5 * 100 / 0.25 = 200. The
    // point's y must not be zero, as X and Z divide by it.
    double Ysum = 0.0;
    for (int i = 0; i < n; ++i)
        Ysum += Y[i];
    const double x = point.x(), y = point.y();
    double Xt = Ysum * x / y, Yt = Ysum, Zt = (1.0 - x - y) * Ysum / y;
    // The ratio test in findPivotRow accepts only positive ratios, so a target of exactly zero,
    // such as Z when x + y is 1, could not be pivoted on.
    const double e = Yt / 10000000.0;
    Xt += e;
    Yt += e;
    Zt += e;

    // Row 0 is the objective, rows 1 to n belong to the channels and rows n + 1 to n + 3 balance
    // X, Y and Z. The last column holds the right-hand sides, and column n stays zero until phase
    // two. Three channels need 7 rows and 5 columns.
    t.reset(n + 4, n + 2);
    const int last = n + 1;
    for (int i = 0; i < n; ++i) {
        t[n + 1][i] = X[i];
        t[n + 2][i] = Y[i];
        t[n + 3][i] = Z[i];
        // The objective is minus the sum of the balance rows, so its right-hand side climbs to
        // zero as the three balances are met.
        t[0][i] = -(X[i] + Y[i] + Z[i]);
        // Eliminating a channel's column also changes this row, leaving minus the channel's level
        // on the right-hand side. Phase two finds the strongest channel from that.
        t[i + 1][i] = 1.0;
    }
    t[n + 1][last] = Xt;
    t[n + 2][last] = Yt;
    t[n + 3][last] = Zt;
    t[0][last] = -(Xt + Yt + Zt);
}

// The channel levels of the final basis, relative to the objective when
// dimensionless.
void readLevels(const Tableau &t, const AnswerRows &answer, int n, bool dimensionless, double *level)
{
    const int last = n + 1;
    for (int k = 0; k < n; ++k) {
        const int r = answer.row[k];
        // The pivot step does not scale its row, so the right-hand side must be divided by the
        // channel's own entry. Row 0 is never a pivot row in solve and stands for a channel
        // outside the basis, whose level is zero.
        level[k] = r == 0 ? 0.0 : t[r][last] / t[r][k];
    }
    if (dimensionless) {
        // After phase two's set-up the objective's right-hand side is minus the highest level, so
        // the division brings the strongest channel to 1. Levels 0.2, 0.5 and 0.8 with an
        // objective of -0.8 become 0.25, 0.625 and 1.
        const double objective = t[0][last];
        for (int k = 0; k < n; ++k)
            level[k] = -level[k] / objective;
    }
}

// Levels of n channels for (x, y); false when n does not fit the tableau.
bool solve(const double *X, const double *Y, const double *Z, int n, QPointF point, bool dimensionless, double *level)
{
    // Cleared first so that the early returns leave all channels dark. The array needs room for n
    // entries.
    std::fill(level, level + n, 0.0);
    if (n <= 0 || n > kMaxPoints)
        return false;
    Tableau t;
    setUpTableau(t, X, Y, Z, n, point);
    const int last = n + 1;
    AnswerRows answer;
    answer.size = n + 2;
    std::fill(answer.row, answer.row + answer.size, 0);
    FixedColumns fixed;
    fixed.size = n;
    std::fill(fixed.fixed, fixed.fixed + n, false);

    // The tolerance follows the size of the starting error, because rounding leaves a residue
    // instead of an exact zero.
    const double tol = std::sqrt(std::fabs(t[0][last])) * 1e-12;
    // Caps the pivots of each phase, so rounding or cycling cannot keep the loops running.
    const int limit = 2 * n;

    // Phase one: reach a feasible basis over the three balance rows.
    int lastPivotRow = -1;
    bool negatives = true;
    bool feasible = false;
    for (int step = 0; step < limit; ++step) {
        const int column = ColorConversion::findPivotColumn(t, fixed);
        // Only balance rows may be chosen here. The channel rows start with a zero right-hand side
        // and then carry negated levels, so they set no limit yet.
        const int row = ColorConversion::findPivotRow(t, column, n + 1);
        lastPivotRow = row;
        ColorConversion::pivot(t, row, column, answer);
        if (t[0][last] > -tol) {
            t[0][last] = 0.0;
            for (int j = 0; j <= n - 2; ++j) {
                // A column that still has a cost here would upset the balances if it entered the
                // basis later, so phase two must leave it out. Residues within the tolerance
                // become true zeros, or they would look like costs.
                if (std::fabs(t[0][j]) > tol)
                    fixed.fixed[j] = true;
                else
                    t[0][j] = 0.0;
            }
            feasible = true;
            break;
        }
        negatives = ColorConversion::detectNegatives(t, fixed);
        if (!negatives)
            break;
    }
    // No column could reduce the remaining error, so no mix without negative levels gives this
    // colour. The levels stay zero, and the result is still true because n was usable.
    if (!feasible && !negatives)
        return true; // outside what the channels can mix

    // Phase two set-up.
    int F = -1;
    // Finds the row with the most negative right-hand side, which is the channel with the highest
    // level. Phase two lowers that peak while keeping the colour, a choice that exists only when
    // more than one mix gives the same colour.
    double most = 0.0;
    for (int r = 1; r <= n + 1; ++r) {
        if (t[r][last] < most) {
            most = t[r][last];
            F = r;
        }
    }
    // Without a negative right-hand side, the row of the last phase one pivot is used; it is -1 if
    // that step found no row.
    if (F < 0)
        F = lastPivotRow;
    if (F < 0)
        return true;
    // Makes the peak level the new objective. Its right-hand side was set to zero when phase one
    // succeeded, so it now holds minus the peak.
    for (int j = 0; j < t.columns; ++j)
        t[0][j] += t[F][j];
    // Measures each other channel against the peak. For levels 0.2, 0.5 and 0.8 the first two
    // right-hand sides go from -0.2 and -0.5 to 0.6 and 0.3, the room each channel has below the
    // peak.
    for (int r = 1; r <= n; ++r) {
        if (r == F)
            continue;
        for (int j = 0; j < t.columns; ++j)
            t[r][j] -= t[F][j];
    }
    t[F][n] = 1.0;

    for (int step = 0; step < limit && ColorConversion::detectNegatives(t, fixed); ++step) {
        const int column = ColorConversion::findPivotColumn(t, fixed);
        // The search now starts at row 1, so the channel rows limit the step as well as the
        // balance rows.
        const int row = ColorConversion::findPivotRow(t, column, 1);
        ColorConversion::pivot(t, row, column, answer);
        if (std::fabs(t[0][last]) < kEpsilon)
            break;
    }

    readLevels(t, answer, n, dimensionless, level);
    return true;
}

int solveForSet(const Tristimulus *set, QPointF point, bool dimensionless, double *level)
{
    const QList<double> &X = set->getX();
    const QList<double> &Y = set->getY();
    const QList<double> &Z = set->getZ();
    const int n = set->numChannels();
    // The count is returned with level untouched, so callers must compare it with kMaxPoints
    // before reading any level.
    if (n > kMaxPoints)
        return n;
    double x[kMaxPoints], y[kMaxPoints], z[kMaxPoints];
    // Lists shorter than the channel count are filled up with zeros, which makes such a channel
    // add nothing to that component.
    for (int i = 0; i < n; ++i) {
        x[i] = i < X.size() ? X[i] : 0.0;
        y[i] = i < Y.size() ? Y[i] : 0.0;
        z[i] = i < Z.size() ? Z[i] : 0.0;
    }
    solve(x, y, z, n, point, dimensionless, level);
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// Tableau

bool ColorConversion::Tableau::reset(int rowCount, int columnCount)
{
    // The limits are exactly what solve needs for the largest channel count, n + 4 rows and n + 2
    // columns. A refused size leaves the previous size and cells as they were.
    if (rowCount < 0 || columnCount < 0 || rowCount > MaxSolverChannels + 4 || columnCount > MaxSolverChannels + 2)
        return false;
    rows = rowCount;
    columns = columnCount;
    // Only the cells in use are cleared; the rest of the array keeps old contents.
    for (int r = 0; r < rows; ++r)
        std::fill(cell[r], cell[r] + columns, 0.0);
    return true;
}

// ---------------------------------------------------------------------------
// Entry point

void ColorConversion::convertZQColorToDMX(const ZQColor &color, QByteArray &output, quint64 targetProfile,
                                          bool targetTintLock, int bytesPerChannel, int targetCurve,
                                          quint8 targetChannelCount)
{
    const int n = ColorUtils::configChannelCount(color.getChannelConfiguration());
    // At least three values are kept so that the RGB branch can always fill its three slots; with
    // more channels the others stay 0.
    const int d = n >= 4 ? n : 3;
    DmxList source(d, 0);
    if (color.spec() == ZQColor::Rgb) {
        source[0] = quint16(color.red8());
        source[1] = quint16(color.green8());
        source[2] = quint16(color.blue8());
    } else {
        QList<int> values;
        if (color.spec() == ZQColor::NChannel)
            color.getNChannel8(&values);
        else
            color.toNChannel16(color.getChannelConfiguration(), color.getTintlockProfileId(), 1).getNChannel8(&values);
        // values[0] is the alpha.
        for (int i = 0; i < d && i + 1 < values.size(); ++i)
            source[i] = quint16(values[i + 1]);
    }
    // A profile id of 0 counts as unset and becomes the universal profile, for source and target
    // alike.
    quint64 sourceProfile = quint64(quint32(color.getTintlockProfileId()));
    if (sourceProfile == 0)
        sourceProfile = kUniversalProfile;
    // Tint lock on the source counts only for colours that already hold channel values; values
    // derived from another form are treated as unlocked.
    const bool sourceTintLock = color.spec() == ZQColor::NChannel && color.getTintlockEnabled();
    if (targetProfile == 0)
        targetProfile = kUniversalProfile;
    // Must be exactly 0 or 1, because passthrough compares it directly with the source's 16-bit
    // flag.
    const int target16 = bytesPerChannel == 1 ? 0 : 1;

    const DmxList result =
        tintlock3Calculation(source, sourceProfile, sourceTintLock, 0, LinearCurve, quint8(d), targetProfile,
                             targetTintLock, target16, targetCurve, targetChannelCount, true, true);

    // Any width other than 1 writes two bytes, high byte first, so 258 becomes the bytes 1 and 2.
    const int width = bytesPerChannel == 1 ? 1 : 2;
    output.resize(result.size() * width);
    char *out = output.data();
    for (quint16 v : result) {
        if (width == 2)
            *out++ = char(v >> 8);
        *out++ = char(v & 0xFF);
    }
}

ColorConversion::DmxList ColorConversion::tintlock3Calculation(const DmxList &sourceValues, quint64 sourceProfile,
                                                               bool sourceTintLock, int sourceIs16Bit, int sourceCurve,
                                                               quint8 sourceChannelCount, quint64 targetProfile,
                                                               bool targetTintLock, int targetIs16Bit, int targetCurve,
                                                               quint8 targetChannelCount, bool dimensionlessLevels,
                                                               bool allowPassthrough)
{
    const auto targetConfiguration = ColorUtils::nChannelConfigurationForTintlockProfileID(profileId(targetProfile));
    const int targetCount = ColorUtils::configChannelCount(targetConfiguration);

    DmxList result;
    // Copying avoids the rounding of a full conversion when both ends are set up alike. Callers
    // that always need the conversion pass false.
    if (allowPassthrough
        && passthrough(sourceProfile, sourceIs16Bit, sourceCurve, sourceTintLock, sourceChannelCount, targetProfile,
                       targetIs16Bit, targetCurve, targetTintLock, targetChannelCount)) {
        result = sourceValues;
        // A white-only light may differ in resolution: keep the level, not the number.
        const bool from16 = sourceIs16Bit != 0, to16 = targetIs16Bit != 0;
        // Multiplying by 257 maps 255 to 65535 exactly, and 128 to 32896. On the way back, adding
        // 128 before dividing rounds to the nearest step, so 32896 gives 33024 / 257 = 128.
        if (!from16 && to16) {
            for (quint16 &v : result)
                v = v > 255 ? 65535 : quint16(v * 257);
        } else if (from16 && !to16) {
            for (quint16 &v : result)
                v = quint16((v + 128) / 257);
        }
    } else {
        const QPointF xy = interpretInputColor(sourceValues, sourceProfile, sourceTintLock, sourceIs16Bit, sourceCurve,
                                               sourceChannelCount);
        const double brightness =
            interpretBrightness(sourceValues, sourceIs16Bit, sourceCurve, targetTintLock, targetIs16Bit, targetCurve);
        // Source and target both need their own tint lock flag here, since it decides which gamut
        // each side is mapped with.
        const QPointF mapped =
            applyChameleonAlgorithm(sourceProfile, sourceTintLock, targetProfile, targetTintLock, xy);
        result = calculateOutputDMX(targetProfile, targetTintLock, targetIs16Bit, targetCurve, mapped, brightness,
                                    dimensionlessLevels);
    }
    // One value per channel of the light's configuration.
    if (targetCount > 0)
        result.resize(targetCount, 0);
    return result;
}

bool ColorConversion::passthrough(quint64 sourceProfile, int sourceIs16Bit, int sourceCurve, bool sourceTintLock,
                                  int sourceChannelCount, quint64 targetProfile, int targetIs16Bit, int targetCurve,
                                  bool targetTintLock, int targetChannelCount)
{
    // Profiles are compared as given, before the fallback for unknown ids. A white-only target
    // passes even if nothing else matches.
    if (sourceProfile == targetProfile && sourceTintLock == targetTintLock && sourceIs16Bit == targetIs16Bit
        && sourceCurve == targetCurve && sourceChannelCount == targetChannelCount)
        return true;
    return isWhiteOnly(ColorUtils::nChannelConfigurationForTintlockProfileID(profileId(targetProfile)));
}

// ---------------------------------------------------------------------------
// Reading the source

QPointF ColorConversion::interpretInputColor(const DmxList &values, quint64 profile, bool tintLock, int is16Bit,
                                             int curve, quint8 channelCount)
{
    const Tristimulus *set = setFor(profile, tintLock);
    const QList<double> &X = set->getX();
    const QList<double> &Y = set->getY();
    const QList<double> &Z = set->getZ();
    double sx = 0.0, sy = 0.0, sz = 0.0;
    // Values beyond the stated channel count are ignored, and a short list simply contributes
    // fewer channels.
    const int count = std::min<int>(channelCount, int(values.size()));
    for (int i = 0; i < count; ++i) {
        const double level = getDimmingValueFromDMX(values[i], is16Bit, curve, tintLock) / 65535.0;
        if (i < X.size())
            sx += level * X[i];
        if (i < Y.size())
            sy += level * Y[i];
        if (i < Z.size())
            sz += level * Z[i];
    }
    const double sum = sx + sy + sz;
    // With all channels at zero this is 0 / 0. The output is still dark, because the brightness is
    // then 0 and roundTo16 turns not-a-number into 0.
    QPointF xy(sx / sum, sy / sum);
    projectCoordinatesOntoRGLine(xy, profile, tintLock);
    return xy;
}

double ColorConversion::interpretBrightness(const DmxList &values, int sourceIs16Bit, int sourceCurve,
                                            bool targetTintLock, int targetIs16Bit, int targetCurve)
{
    // The peak goes out through the target's curve and back, so it lands on a step the target can
    // show. With tint lock the way back uses the Normal curve: a linear 8-bit peak of 128 becomes
    // dimming value 17592, or 0.268. calculateOutputDMX applies the Normal curve too, so a channel
    // at level 1 ends at DMX 128 again.
    const quint16 peak = maxDimmingLevelFromDMX(values, sourceIs16Bit, sourceCurve);
    const quint16 dmx = getDMXFromDimmingValue(peak, targetIs16Bit, targetCurve);
    return getDimmingValueFromDMX(dmx, targetIs16Bit, targetCurve, targetTintLock) / 65535.0;
}

ColorConversion::DmxList ColorConversion::calculateOutputDMX(quint64 targetProfile, bool targetTintLock,
                                                             int targetIs16Bit, int targetCurve, QPointF chromaticity,
                                                             double brightness, bool dimensionlessLevels)
{
    double level[kMaxPoints];
    const Tristimulus *set = setFor(targetProfile, targetTintLock);
    const int n = solveForSet(set, chromaticity, dimensionlessLevels, level);
    DmxList out(n, 0);
    // The solver wrote no levels for this many channels, so the zeros are returned before level is
    // read.
    if (n > kMaxPoints)
        return out;
    // getDMXFromDimmingValue knows nothing of tint lock, so its switch to the Normal curve has to
    // be made here.
    const int curve = targetTintLock ? NormalCurve : targetCurve;
    for (int i = 0; i < n; ++i)
        out[i] = getDMXFromDimmingValue(roundTo16(level[i] * brightness * 65535.0), targetIs16Bit, curve);
    return out;
}

QList<double> ColorConversion::dimmingLevelsFromDMX(const DmxList &values, int is16Bit, int curve, bool tintLock)
{
    QList<double> levels;
    levels.reserve(values.size());
    for (quint16 v : values)
        levels.append(getDimmingValueFromDMX(v, is16Bit, curve, tintLock) / 65535.0);
    return levels;
}

quint16 ColorConversion::maxDimmingLevelFromDMX(const DmxList &values, int is16Bit, int curve)
{
    if (values.isEmpty())
        return 0;
    // Converting only the highest value is enough because the curves rise with DMX. Tint lock is
    // passed as false, so the source is read with the curve given.
    return getDimmingValueFromDMX(*std::max_element(values.begin(), values.end()), is16Bit, curve, false);
}

QList<double> ColorConversion::unmodifiedTargetFixtureTristimulusXYZ(const QList<double> &levels, quint64 profile,
                                                                     bool tintLock, quint8 channelCount)
{
    const Tristimulus *set = setFor(profile, tintLock);
    double sum[3] = {0.0, 0.0, 0.0};
    const QList<double> *lists[3] = {&set->getX(), &set->getY(), &set->getZ()};
    for (int i = 0; i < channelCount; ++i) {
        // Channels without a level count as dark, and those without tristimulus data are skipped.
        const double level = i < levels.size() ? levels[i] : 0.0;
        for (int k = 0; k < 3; ++k)
            if (i < lists[k]->size())
                sum[k] += level * lists[k]->at(i);
    }
    return {sum[0], sum[1], sum[2]};
}

QPointF ColorConversion::convertFixtureTristimulusXYZtoChromaticity(const QList<double> &xyz)
{
    // Fewer than three components give the point (0, 0). The sum of the three must not be zero.
    if (xyz.size() < 3)
        return QPointF();
    const double sum = xyz[0] + xyz[1] + xyz[2];
    return QPointF(xyz[0] / sum, xyz[1] / sum);
}

void ColorConversion::projectCoordinatesOntoRGLine(QPointF &point, quint64 profile, bool tintLock)
{
    QPointF p[kMaxPoints];
    // The line runs through the first two gamut points; with fewer there is no line and the point
    // stays unchanged.
    if (GamutHull::points(setFor(profile, tintLock), p) < 2)
        return;
    const QPointF red = p[0], green = p[1];
    // A vertical line has no finite slope, so a flat line through the first point is used instead.
    const double t = green.x() == red.x() ? 0.0 : (green.y() - red.y()) / (green.x() - red.x());
    const double f = red.y() - t * red.x();
    const double v = point.y() - (t * point.x() + f);
    // Only points above the line are moved, to the foot of the perpendicular. For the line y = 1 -
    // x and the point (0.5, 0.7), v is 0.2, x becomes 0.5 - 0.1 = 0.4 and y becomes 0.6. The x
    // must be set first, as y is computed from the new one.
    if (v > 0) {
        point.setX(point.x() + v * t / (t * t + 1.0));
        point.setY(t * point.x() + f);
    }
}

// ---------------------------------------------------------------------------
// Curves

quint16 ColorConversion::getDMXFromDimmingValue(quint16 dimmingValue, int is16Bit, int curve)
{
    switch (curve) {
    case LinearCurve:
        return getDMXFromLinearDimmingValue(dimmingValue, is16Bit ? 1 : 0);
    case NormalCurve:
        return getDMXFromNormalDimmingValue(dimmingValue, is16Bit ? 1 : 0);
    case TungstenCurve:
        return getDMXFromTungstenDimmingValue(dimmingValue, is16Bit ? 1 : 0);
    default:
        return 0;
    }
}

quint16 ColorConversion::getDMXFromLinearDimmingValue(quint16 dimmingValue, quint8 is16Bit)
{
    if (is16Bit)
        return dimmingValue;
    // Scales to 0 to 255 with rounding, so 32896 gives 128 and undoes the factor of 257 used in
    // the other direction.
    return roundTo16(dimmingValue * 255.0 / 65535.0, 255);
}

quint16 ColorConversion::getDMXFromNormalDimmingValue(quint16 dimmingValue, quint8 is16Bit)
{
    const double a = is16Bit ? kNormalA16 : kNormalA8;
    const double b = is16Bit ? kNormalB16 : kNormalB8;
    const double bb = is16Bit ? kNormalBB16 : kNormalBB8;
    // Takes the positive root of a * v * v + b * v = dimming value. For 8 bits, 17592 gives
    // (257.94 - 16.94) / 1.8828, which rounds to 128.
    return roundTo16((std::sqrt(4.0 * a * dimmingValue + bb) - b) / (2.0 * a), is16Bit ? 65535 : 255);
}

quint16 ColorConversion::getDMXFromTungstenDimmingValue(quint16 dimmingValue, quint8 is16Bit)
{
    // Zero needs its own answer, as the root for D - 0.5 below would be taken of a negative
    // number.
    if (dimmingValue == 0)
        return 0;
    const Quadratic *pieces = is16Bit ? kTungsten16 : kTungsten8;
    // The piece is chosen by dimming value at either DMX width, since both sets of pieces meet at
    // the same levels.
    const Quadratic &q = dimmingValue < 38 ? pieces[0] : dimmingValue <= 322 ? pieces[1] : pieces[2];
    const double D = dimmingValue;
    const double bb = q.b * q.b;
    // Solves for D + 0.5 and D - 0.5, the edges of the range that rounds to D, and uses the mean
    // of the two roots. For 8 bits, D = 322 gives (16.881 + 0.658) / 0.4385, which is 40.
    const double low = std::sqrt(bb - 4.0 * q.a * (q.c - D - 0.5));
    const double high = std::sqrt(bb - 4.0 * q.a * (q.c - D + 0.5));
    return roundTo16(((low + high) / 2.0 - q.b) / (2.0 * q.a), is16Bit ? 65535 : 255);
}

quint16 ColorConversion::getDimmingValueFromDMX(quint16 dmx, int is16Bit, int curve, bool tintLock)
{
    // Tint lock overrides the curve given. The opposite direction has no such argument, so its
    // callers must choose the Normal curve themselves.
    switch (tintLock ? int(NormalCurve) : curve) {
    case LinearCurve:
        return getLinearDimmingValueFromDMX(dmx, is16Bit);
    case NormalCurve:
        return getNormalDimmingValueFromDMX(dmx, is16Bit);
    case TungstenCurve:
        return getTungstenDimmingValueFromDMX(dmx, is16Bit);
    default:
        return 0;
    }
}

quint16 ColorConversion::getLinearDimmingValueFromDMX(quint16 dmx, int is16Bit)
{
    if (is16Bit)
        return dmx;
    // An 8-bit value above 255 is treated as dark, not as full, which also keeps the product
    // within 16 bits.
    return dmx > 255 ? 0 : quint16(257 * dmx);
}

quint16 ColorConversion::getNormalDimmingValueFromDMX(quint16 dmx, int is16Bit)
{
    const double v = dmx;
    if (is16Bit)
        return roundTo16(kNormalA16 * v * v + kNormalB16 * v);
    if (dmx > 255)
        return 0;
    return roundTo16(kNormalA8 * v * v + kNormalB8 * v);
}

quint16 ColorConversion::getTungstenDimmingValueFromDMX(quint16 dmx, int is16Bit)
{
    const double v = dmx;
    const Quadratic *q;
    if (is16Bit) {
        // The 16-bit limits follow the 8-bit ones: 15 * 257 = 3855 and 40 * 257 = 10280 are the
        // last values of the first two pieces.
        q = dmx < 3856 ? &kTungsten16[0] : dmx < 10281 ? &kTungsten16[1] : &kTungsten16[2];
    } else {
        if (dmx > 255)
            return 0;
        q = dmx < 16 ? &kTungsten8[0] : dmx < 41 ? &kTungsten8[1] : &kTungsten8[2];
    }
    return roundTo16(q->a * v * v + q->b * v + q->c);
}

double ColorConversion::dimmingLevelScaleFactor(quint16 dmx, int is16Bit, int curve, bool tintLock)
{
    return getDimmingValueFromDMX(dmx, is16Bit, curve, tintLock) / 65535.0;
}

ColorConversion::DmxList ColorConversion::getScaledDimmingLevels(const QList<double> &levels, double scale)
{
    DmxList out;
    out.reserve(levels.size());
    for (double level : levels)
        out.append(roundTo16(level * scale * 65535.0));
    return out;
}

ColorConversion::DmxList ColorConversion::applyReverseNormalDimming(const DmxList &dimmingValues, int is16Bit,
                                                                    int curve, bool tintLock)
{
    DmxList out;
    out.reserve(dimmingValues.size());
    for (quint16 v : dimmingValues)
        out.append(getDMXFromDimmingValue(v, is16Bit, tintLock ? int(NormalCurve) : curve));
    return out;
}

Tristimulus *ColorConversion::getGamut(quint64 profile, bool tintLock)
{
    return setFor(profile, tintLock);
}

bool ColorConversion::profileValidForConversion(ColorUtils::TintlockProfileID profile)
{
    return !isWhiteOnly(ColorUtils::nChannelConfigurationForTintlockProfileID(profile));
}

QPointF ColorConversion::outputColorWithSmoothBlending(quint64 sourceProfile, bool sourceTintLock,
                                                       quint64 targetProfile, bool targetTintLock, QPointF chromaticity)
{
    return applyChameleonAlgorithm(sourceProfile, sourceTintLock, targetProfile, targetTintLock, chromaticity);
}

QList<double> ColorConversion::tintlockMathematical(quint64 profile, bool tintLock, QPointF chromaticity,
                                                    bool dimensionlessLevels)
{
    return solveChannelLevels(profile, tintLock, chromaticity, dimensionlessLevels);
}

// ---------------------------------------------------------------------------
// Hull and chameleon mapping

const ColorConversion::PointList &ColorConversion::referenceTriangle()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const PointList triangle = {QPointF(0.587366134, 0.346709835), QPointF(0.260791461, 0.572128096),
                                       QPointF(0.23236083, 0.226062406)};
    return triangle;
}

QPointF ColorConversion::applyChameleonAlgorithm(quint64 sourceProfile, bool sourceTintLock, quint64 targetProfile,
                                                 bool targetTintLock, QPointF point)
{
    QPointF source[kMaxPoints], target[kMaxPoints];
    const int ns = GamutHull::points(setFor(sourceProfile, sourceTintLock), source);
    const int nt = GamutHull::points(setFor(targetProfile, targetTintLock), target);
    return GamutHull::chameleon(source, ns, target, nt, point);
}

QPointF ColorConversion::applyChameleonAlgorithm(const PointList &source, const PointList &target, QPointF point)
{
    // Longer lists are cut to kMaxPoints, the same limit as the arrays in the overload that takes
    // profiles.
    return GamutHull::chameleon(source.constData(), std::min<int>(source.size(), kMaxPoints), target.constData(),
                     std::min<int>(target.size(), kMaxPoints), point);
}

ColorConversion::PointList ColorConversion::convertGamutToXYCoordinates(const Tristimulus *set)
{
    QPointF p[kMaxPoints];
    // A null set gives an empty list.
    const int n = set ? GamutHull::points(set, p) : 0;
    return PointList(p, p + n);
}

QList<int> ColorConversion::findRightmostPointIndex(const PointList &points)
{
    // The result is not an index but a list as long as the input, with 0 at the rightmost point
    // and -1 elsewhere. When several points share the largest x, the first of them is marked.
    QList<int> order(points.size(), -1);
    int best = 0;
    for (int i = 0; i < points.size(); ++i)
        if (points[i].x() > points[best].x())
            best = i;
    if (!points.isEmpty())
        order[best] = 0;
    return order;
}

QList<int> ColorConversion::discoverConvexHull(const PointList &points, const QList<int> &order, int mode, int current)
{
    // The walk writes into this copy, so the caller's order stays as it was. The shorter of the
    // two lists sets how many points take part.
    QList<int> result = order;
    const int n = std::min<int>(points.size(), result.size());
    GamutHull::hullWalk(points.constData(), n, result.data(), mode, current);
    return result;
}

QList<int> ColorConversion::discoverRGBAIndexes(const PointList &points)
{
    QList<int> idx(4, -1);
    GamutHull::rgbaIndexes(points.constData(), int(points.size()), idx.data());
    return idx;
}

QList<QList<double>> ColorConversion::calculateQuadrilateralPoints(const PointList &target, const QList<int> &hull,
                                                                   const QList<int> &primaries, const PointList &source)
{
    const int nt = std::min<int>({int(target.size()), int(hull.size()), kMaxPoints});
    // Three primaries and three source points are the minimum; otherwise the table is empty. A
    // missing fourth primary is passed as -1.
    if (primaries.size() < 3 || source.size() < 3 || nt == 0)
        return {};
    QuadTable table;
    int p[4] = {primaries[0], primaries[1], primaries[2], primaries.size() > 3 ? primaries[3] : -1};
    GamutHull::quadTable(target.constData(), nt, hull.constData(), p, source.constData(), table, false);
    QList<QList<double>> rows;
    for (int j = 0; j < table.rows; ++j)
        rows.append(QList<double>(table.row[j], table.row[j] + 6));
    return rows;
}

QPointF ColorConversion::quadMapping(const QList<QList<double>> &table, int firstRow, QPointF point)
{
    QuadTable t;
    // Surplus rows are dropped and short rows are filled with zeros, so six values are defined for
    // every row that is used.
    t.rows = std::min<int>(table.size(), kMaxRows + 1);
    for (int j = 0; j < t.rows; ++j)
        for (int k = 0; k < 6; ++k)
            t.row[j][k] = k < table[j].size() ? table[j][k] : 0.0;
    return GamutHull::mapThroughTable(t, firstRow, point);
}

QPointF ColorConversion::findRightmostPoint(const PointList &points)
{
    if (points.isEmpty())
        return QPointF();
    QPointF best = points[0];
    for (const QPointF &p : points)
        if (right(p, best))
            best = p;
    return best;
}

bool ColorConversion::right(QPointF a, QPointF b)
{
    // Points with equal x are ordered by y, the lower one counting as further right, so the result
    // does not depend on list order as it does in findRightmostPointIndex.
    return a.x() > b.x() || (a.x() == b.x() && a.y() < b.y());
}

QPointF ColorConversion::getCenterOfGamut(const PointList &points)
{
    // The centre is the mean of the first three points; further points do not affect it.
    if (points.size() < 3)
        return QPointF();
    return (points[0] + points[1] + points[2]) / 3.0;
}

// ---------------------------------------------------------------------------
// Solver

QList<double> ColorConversion::solveChannelLevels(quint64 profile, bool tintLock, QPointF point,
                                                  bool dimensionlessLevels)
{
    double level[kMaxPoints];
    const int n = solveForSet(setFor(profile, tintLock), point, dimensionlessLevels, level);
    if (n > kMaxPoints)
        return QList<double>(n, 0.0);
    return QList<double>(level, level + n);
}

QList<double> ColorConversion::solveChannelLevels(const QList<double> &X, const QList<double> &Y,
                                                  const QList<double> &Z, QPointF point, bool dimensionlessLevels)
{
    // The shortest list sets the channel count, so no list is read past its end. Too many channels
    // give that many zeros, and an empty list gives an empty result.
    const int n = int(std::min({X.size(), Y.size(), Z.size()}));
    if (n > kMaxPoints)
        return QList<double>(n, 0.0);
    double level[kMaxPoints];
    solve(X.constData(), Y.constData(), Z.constData(), n, point, dimensionlessLevels, level);
    return QList<double>(level, level + n);
}

int ColorConversion::findPivotColumn(const Tableau &t, const FixedColumns &fixed)
{
    int best = -1;
    double most = 0.0;
    // Picks the most negative objective entry among the columns still free, the first one on a
    // tie. The size of the fixed list keeps the search within the channel columns. A result of -1
    // means nothing is left to improve.
    for (int j = 0; j < fixed.size && j < t.columns; ++j) {
        if (!fixed.fixed[j] && t[0][j] < most) {
            most = t[0][j];
            best = j;
        }
    }
    return best;
}

int ColorConversion::findPivotRow(const Tableau &t, int column, int firstRow)
{
    if (column < 0 || column >= t.columns)
        return -1;
    const int last = t.columns - 1;
    int best = -1;
    double minimum = 1.7976931348623e308;
    for (int r = std::max(firstRow, 0); r < t.rows; ++r) {
        // A zero entry means this row does not limit the column, and it could not be divided by.
        if (t[r][column] == 0.0)
            continue;
        const double ratio = t[r][last] / t[r][column];
        // The smallest positive ratio is the furthest the channel can rise before a row reaches
        // its limit. On a tie the later row wins. If no row qualifies the result is -1, which the
        // pivot step ignores.
        if (ratio > kEpsilon && ratio <= minimum) {
            minimum = ratio;
            best = r;
        }
    }
    return best;
}

void ColorConversion::pivot(Tableau &t, int row, int column, AnswerRows &answerRows)
{
    if (row < 0 || column < 0 || row >= t.rows || column >= t.columns)
        return;
    const double p = t[row][column];
    for (int i = 0; i < t.rows; ++i) {
        if (i == row)
            continue;
        // The factor has to be taken before the entry is cleared. Adding the scaled pivot row
        // makes the column zero in all other rows, the objective included.
        const double factor = -t[i][column] / p;
        t[i][column] = 0.0;
        for (int j = 0; j < t.columns; ++j) {
            if (j == column)
                continue;
            double v = t[row][j] * factor + t[i][j];
            // Rounding residue is set to true zero, or the sign tests on the objective and the
            // zero test in findPivotRow would react to it.
            if (v != 0.0 && std::fabs(v) < kEpsilon)
                v = 0.0;
            t[i][j] = v;
        }
    }
    if (column < answerRows.size)
        updateAnswerRows(answerRows, row, column);
}

bool ColorConversion::detectNegatives(const Tableau &t, const FixedColumns &fixed)
{
    // True as long as another pivot could still improve the objective; fixed columns are ignored,
    // just as in findPivotColumn.
    for (int j = 0; j < fixed.size && j < t.columns; ++j)
        if (!fixed.fixed[j] && t[0][j] < 0.0)
            return true;
    return false;
}

void ColorConversion::updateAnswerRows(AnswerRows &answerRows, int row, int column)
{
    if (column < 0 || column >= answerRows.size)
        return;
    // A row can carry only one channel, so the one that held it leaves the basis before the new
    // one is entered. If channel 2 held row 5 and channel 0 takes it, channel 2 goes back to 0 and
    // reads as dark.
    for (int k = 0; k < answerRows.size; ++k)
        if (answerRows.row[k] == row)
            answerRows.row[k] = 0;
    answerRows.row[column] = row;
}
