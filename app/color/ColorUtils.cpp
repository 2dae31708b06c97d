/*
 * Turns colours into per-channel fixture levels and output bytes, and channel levels back into
 * colours. convertZQColorToYxy reduces a colour to a strength and an (x, y) chromaticity, and
 * convertYxyToNChannel searches for levels that reproduce it. The strength is the largest channel
 * ratio rather than a luminance, so the search result is simply scaled by it. Levels become 16-bit
 * or 8-bit output in applyCurve, applyCurve16 and the pwm functions. Closeness to one channel's
 * own colour travels separately, as a SaturationBlend. Profiles, channel tables and curves come
 * from shared factories; the only state kept here is a cached name map.
 */
#include "ColorUtils.h"

#include "Curve.h"
#include "CurveFactory.h"
#include "TintLockProfile.h"
#include "TintlockProfileFactory.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

// The profile queries below all go through here and test the pointer for null, each with its own
// fallback, so a new query needs the same test.
TintLockProfile *profileFor(ColorUtils::TintlockProfileID id)
{
    return TintlockProfileFactory::instance()->getProfile(id);
}

// A level or PWM value outside its range wraps to 16 bits; NaN gives 0.
unsigned short wrap16(double v)
{
    // The negated test also catches NaN, which fails every ordering comparison. Huge values stop
    // here too, because converting a double that does not fit a qint64 is undefined.
    if (!(std::fabs(v) < 1e15))
        return 0;
    // Going through qint64 drops the fraction toward zero and then keeps the low 16 bits: 65536
    // becomes 0 and -1 becomes 65535. Callers that want rounding must add it first.
    return static_cast<unsigned short>(static_cast<qint64>(v));
}

// Inverts a curve p = a*x*x + b*x + c: returns the x that belongs to pwm, rounded and held to
// 0..top. The constants come prepared, with k1 = 4a, k2 = b squared and k3 = 2a, so they can only
// be changed together. In pwm16ToMNormDNormRes8, for example, a is 0.941203; a pwm of 65535 gives
// s of about 497.0 and x of about 255.03, which the limit brings to 255.
float quadraticMember(unsigned short pwm, float c, float k1, float k2, float b, float k3, float top)
{
    const float p = pwm;
    const float s = std::sqrt(k1 * (p - c) + k2);
    float x = (s - b) / k3;
    // Falls back to the other root when the first is not positive. A negative square root argument
    // makes both roots NaN, and these negated tests turn that into 0.
    if (!(x > 0.0f)) {
        x = (-b - s) / k3;
        if (!(x > 0.0f))
            x = 0.0f;
    }
    x = std::min(x, top);
    return std::floor(std::max(x, 0.0f) + 0.5f);
}

// A channel table may be shorter than the channel count; a missing entry then counts as giving no
// light.
double valueAt(const QList<double> &list, int i)
{
    return i < list.size() ? list[i] : 0.0;
}

// CIE 1976 u'v' from tristimulus values. All-zero input divides 0 by 0 and gives NaN, which fails
// any later distance comparison.
void uvPrimeFromXYZ(double X, double Y, double Z, double &u, double &v)
{
    const double d = X + 15.0 * Y + 3.0 * Z;
    u = 4.0 * X / d;
    v = 9.0 * Y / d;
}

// Same u'v' plane, reached from (x, y): x = y = 1/3 gives d = 6.333, u = 0.2105 and v = 0.4737.
void uvPrimeFromxy(double x, double y, double &u, double &v)
{
    const double d = 12.0 * y - 2.0 * x + 3.0;
    u = 4.0 * x / d;
    v = 9.0 * y / d;
}

// Exact inverse of uvPrimeFromxy: u = 0.2105 and v = 0.4737 give d = 5.684 and lead back to x = y
// = 1/3.
void xyFromuvPrime(double u, double v, double &x, double &y)
{
    const double d = 6.0 * u - 16.0 * v + 12.0;
    x = 9.0 * u / d;
    y = 4.0 * v / d;
}

} // namespace

// ---------------------------------------------------------------- profiles

QList<ColorUtils::TintlockProfileID> ColorUtils::tintlockProfileIDList(bool all)
{
    QList<TintlockProfileID> ids;
    // The bound is the last profile id, one below ProfileCount, and has to grow with it. Ids
    // without an enumerator of their own are included through the cast.
    for (int i = 0; i <= 54; ++i) {
        if (!all && (i == ProfileSingleChannel || i == ProfileUniversal))
            continue;
        ids.append(TintlockProfileID(i));
    }
    return ids;
}

// Names come in the order of tintlockProfileIDList(all), so an index into one list fits the other
// when both get the same flag.
QStringList ColorUtils::tintlockProfileIDNameList(bool all)
{
    QStringList names;
    for (TintlockProfileID id : tintlockProfileIDList(all))
        names.append(tintlockProfileIDName(id));
    return names;
}

QString ColorUtils::tintlockProfileIDName(TintlockProfileID id)
{
    TintLockProfile *profile = profileFor(id);
    return profile ? profile->name() : QString();
}

QMap<ColorUtils::TintlockProfileID, QString> ColorUtils::tintlockProfileIDNameMap()
{
    // Filled on the first call and kept for the life of the program, so a profile name that
    // changes later does not show up here. All ids are in it, including the two that the short
    // list leaves out.
    static QMap<TintlockProfileID, QString> map;
    if (map.isEmpty()) {
        for (TintlockProfileID id : tintlockProfileIDList(true))
            map.insert(id, tintlockProfileIDName(id));
    }
    return map;
}

// An id without a profile answers RGB, so callers that ask configChannelCount get 3 instead of 0.
ColorUtils::ChannelConfiguration ColorUtils::nChannelConfigurationForTintlockProfileID(TintlockProfileID id)
{
    TintLockProfile *profile = profileFor(id);
    return profile ? profile->getChannelConfiguration() : RGB;
}

// The number selects a dimming law: convertZQColorToYxy and applyCurve16 treat 1 as square law and
// 2 as tungsten. The fallback 0 is linear.
int ColorUtils::defaultCurveTypeForTintlockProfileID(TintlockProfileID id)
{
    TintLockProfile *profile = profileFor(id);
    return profile ? profile->getDefaultOnboardCurve() : 0;
}

ColorUtils::IOModeID ColorUtils::defaultIOModeIDForTintlockProfileID(TintlockProfileID id)
{
    TintLockProfile *profile = profileFor(id);
    return profile ? profile->getDefaultIOModeID() : IOMode3ChRGB;
}

QList<ColorUtils::IOModeID> ColorUtils::ioModesForTintlockProfileID(TintlockProfileID id)
{
    TintLockProfile *profile = profileFor(id);
    return profile ? profile->getAvailableIOModeIDs() : QList<IOModeID>{IOMode3ChRGB};
}

// ioMode is cast to IOModeID without a range check; without a profile the answer is false.
bool ColorUtils::defaultTintLockEnabled(TintlockProfileID id, int ioMode)
{
    TintLockProfile *profile = profileFor(id);
    return profile && profile->getDefaultIsTintlockEnabled(IOModeID(ioMode));
}

QString ColorUtils::nameForChannelConfiguration(ChannelConfiguration configuration)
{
    // There is no default label, so a compiler can warn when a new configuration is not handled.
    // Values outside the enum drop through to the text below.
    switch (configuration) {
    case RGB:
        return QStringLiteral("RGB");
    case RGBAW:
        return QStringLiteral("RGBAW");
    case RGBW:
        return QStringLiteral("RGBW");
    case SingleChannel:
        return QStringLiteral("Single Channel");
    case RGBWW:
        return QStringLiteral("RGBWW");
    case RGBA:
        return QStringLiteral("RGBA");
    case yW2:
        return QStringLiteral("yW2");
    case yW3:
        return QStringLiteral("yW3");
    case xW3:
        return QStringLiteral("xW3");
    case xW2:
        return QStringLiteral("xW2");
    case yW4:
        return QStringLiteral("yW4");
    }
    return QStringLiteral("Unknown");
}

int ColorUtils::configChannelCount(ChannelConfiguration configuration)
{
    // The 0 after the switch marks an unknown configuration, and the conversions below take it as
    // a reason to do nothing. The largest count is 5; the work arrays in this file have 8 channel
    // slots and would have to grow with anything larger.
    switch (configuration) {
    case RGB:
    case yW3:
    case xW3:
        return 3;
    case RGBAW:
    case RGBWW:
        return 5;
    case RGBW:
    case RGBA:
    case yW4:
        return 4;
    case SingleChannel:
        return 1;
    case yW2:
    case xW2:
        return 2;
    }
    return 0;
}

// ---------------------------------------------------------- output resolution

void ColorUtils::nChannelFToPWM(const double *levels, unsigned short *pwm, int count)
{
    // Rounds to the nearest step but does not clamp: 1.0 gives 65535, while 1.5 gives 98303, which
    // wraps to 32767. Levels must be within 0..1 beforehand.
    for (int i = 0; i < count; ++i)
        pwm[i] = wrap16(std::floor(levels[i] * 65535.0 + 0.5));
}

unsigned char ColorUtils::pwm16ToMNormDLinearRes8(unsigned short pwm)
{
    // 257 is 65535 / 255, so full scale maps to full scale. The halves round up: 128 still gives 0
    // and 129 gives 1.
    return static_cast<unsigned char>(std::floor(pwm / 257.0 + 0.5));
}

unsigned char ColorUtils::pwm16ToMNormDNormRes8(unsigned short pwm)
{
    if (pwm == 0)
        return 0;
    return static_cast<unsigned char>(
        quadraticMember(pwm, -0.065865f, 3.764812f, 286.82813f, 16.936f, 1.882406f, 255.0f));
}

// Same square-law inverse as the 8-bit variant, with the fit scaled to a result range of 0..65535.
unsigned short ColorUtils::pwm16ToMNormDNormRes16(unsigned short pwm)
{
    // The offset of the fit is slightly negative, so without this shortcut a pwm of 0 would come
    // out as 1 and a dark channel would not be fully off.
    if (pwm == 0)
        return 0;
    return static_cast<unsigned short>(
        quadraticMember(pwm, -0.065865f, 5.7e-5f, 0.0043425467f, 0.065898f, 2.85e-5f, 65535.0f));
}

// Works in three pieces: tiny values pass through, then two quadratic fits take over. The fits
// meet at the switch: 321 gives about 40.1 in the first and 322 about 39.9 in the second, both
// rounded to 40.
unsigned char ColorUtils::pwm16ToMNormDTungstenRes8(unsigned short pwm)
{
    // Below about 3.2 the square root argument of the first fit is negative, so 1 to 3 would
    // otherwise all become 0.
    if (pwm <= 4)
        return static_cast<unsigned char>(pwm);
    if (pwm <= 321)
        return static_cast<unsigned char>(
            quadraticMember(pwm, 4.339f, 0.887316f, 1.004004f, -1.002f, 0.443658f, 255.0f));
    return static_cast<unsigned char>(quadraticMember(pwm, 1573.0f, 5.24f, 6989.461f, -83.603f, 2.62f, 255.0f));
}

unsigned short ColorUtils::pwm16ToMNormDTungstenRes16(unsigned short pwm)
{
    // Uses the same break points as the 8-bit variant; the fit constants belong to these ranges
    // and cannot be moved on their own.
    if (pwm <= 4)
        return pwm;
    if (pwm <= 321)
        return static_cast<unsigned short>(
            quadraticMember(pwm, 4.339f, 1.3436e-5f, 1.5209999e-5f, -0.0039f, 6.718e-6f, 65535.0f));
    return static_cast<unsigned short>(
        quadraticMember(pwm, 1573.0f, 7.9316e-5f, 0.105822034f, -0.325303f, 3.9658e-5f, 65535.0f));
}

void ColorUtils::pwmToMNormDLinearRes8(const unsigned short *pwm, unsigned char *out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = pwm16ToMNormDLinearRes8(pwm[i]);
}

// Linear at full resolution needs no arithmetic; the copy exists so that applyCurve16 can treat
// its three laws alike.
void ColorUtils::pwmToMNormDLinearRes16(const unsigned short *pwm, unsigned short *out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = pwm[i];
}

void ColorUtils::pwmToMNormDNormRes8(const unsigned short *pwm, unsigned char *out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = pwm16ToMNormDNormRes8(pwm[i]);
}

void ColorUtils::pwmToMNormDNormRes16(const unsigned short *pwm, unsigned short *out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = pwm16ToMNormDNormRes16(pwm[i]);
}

void ColorUtils::pwmToMNormDTungstenRes8(const unsigned short *pwm, unsigned char *out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = pwm16ToMNormDTungstenRes8(pwm[i]);
}

void ColorUtils::pwmToMNormDTungstenRes16(const unsigned short *pwm, unsigned short *out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = pwm16ToMNormDTungstenRes16(pwm[i]);
}

// Two routes: a Yxy colour is rounded to 16 bits and sent through one of the pwm fits, while other
// kinds go through a Curve object from the factory. The caller provides count entries in out.
void ColorUtils::applyCurve16(int count, const double *levels, unsigned short *out, int curveType, int spec)
{
    if (count <= 0)
        return;
    if (spec == ZQColor::Yxy) {
        // Up to 16 channels stay on the stack; a larger count makes the array allocate.
        QVarLengthArray<unsigned short, 16> pwm(count);
        nChannelFToPWM(levels, pwm.data(), count);
        switch (curveType) {
        case 0:
            pwmToMNormDLinearRes16(pwm.data(), out, count);
            break;
        case 1:
            pwmToMNormDNormRes16(pwm.data(), out, count);
            break;
        case 2:
            pwmToMNormDTungstenRes16(pwm.data(), out, count);
            break;
        // An unknown curve number writes nothing, so out keeps what the caller had in it.
        default:
            break;
        }
        return;
    }
    // On this route levels are truncated, not rounded: 0.5 gives 32767 here and 32768 on the Yxy
    // route.
    const Curve *curve = CurveFactory::Instance()->getCurve(curveType);
    for (int i = 0; i < count; ++i)
        curve->applyCurve(wrap16(levels[i] * 65535.0), &out[i]);
}

// Close to pwm16ToMNormDNormRes8, but with slightly different constants and a result cut down
// instead of rounded: 1000 gives x of about 24.8, hence 24 here and 25 there.
unsigned char ColorUtils::lut16BitToBit(unsigned short level)
{
    const double s = std::sqrt(3.7648 * level + 286.861969);
    double x = (s - 16.937) / 1.8824;
    if (!(x > 0.0)) {
        x = (-16.937 - s) / 1.8824;
        if (!(x > 0.0))
            x = 0.0;
    }
    x = std::min(255.0, x);
    return static_cast<unsigned char>(static_cast<int>(x));
}

// Solves a*x*x + b*x + c = y for x with the same root choice, limits and rounding as
// quadraticMember, but from the plain coefficients. It divides by 2a, so a must not be 0. With a =
// 1, b = c = 0 and y = 9 the root s is 6 and x is 3.
float ColorUtils::quadraticSolver(float a, float b, float c, float y, float top)
{
    const float s = std::sqrt(b * b - 4.0f * a * (c - y));
    float x = (s - b) / (2.0f * a);
    if (!(x > 0.0f)) {
        x = (-b - s) / (2.0f * a);
        if (!(x > 0.0f))
            x = 0.0f;
    }
    x = std::min(top, x);
    return std::floor(std::max(0.0f, x) + 0.5f);
}

// Widens a frame by repeating its start: 3 bytes become 5 by adding the first two, and 6 bytes
// become 10 by adding the first four, which is the same step for two-byte values. Any other size
// returns an empty list.
QList<unsigned char> ColorUtils::expandFor5Channels(QList<unsigned char> &frame)
{
    QList<unsigned char> out;
    if (frame.size() == 3) {
        out = frame;
        out << frame[0] << frame[1];
    } else if (frame.size() == 6) {
        out = frame;
        out << frame[0] << frame[1] << frame[2] << frame[3];
    }
    return out;
}

// Folds a and w into the three primaries: a counts fully in red and 0.4 in green, w fully in all
// three. The sums are then scaled so that their largest equals the largest input, which is also
// the fourth value. With r = w = 1 and the rest 0, the sums 2, 1, 1 are halved to 1, 0.5, 0.5.
QList<double> ColorUtils::calculateRGBBrightness(double r, double g, double b, double a, double w)
{
    const double R = r + a + w;
    const double G = g + 0.4 * a + w;
    const double B = b + w;
    const double maxIn = std::max({r, g, b, a, w});
    const double maxOut = std::max({R, G, B});
    const double s = maxOut > 0.0 ? maxIn / maxOut : 0.0;
    return {R * s, G * s, B * s, maxIn};
}

// Distance from p to the segment v-w, not to the endless line through it; the closest point is
// handed back in nearest.
double ColorUtils::minDistance(QPointF v, QPointF w, QPointF p, QPointF &nearest)
{
    const double l2 = length_squared(v, w);
    // Both ends coincide, so there is no direction to project on and the division below would be
    // by zero.
    if (l2 == 0.0) {
        nearest = v;
        return distance(p, v);
    }
    // Position of the projection along the segment, 0 at v and 1 at w. Anything outside is held to
    // the nearer end.
    const double t = ((p.x() - v.x()) * (w.x() - v.x()) + (p.y() - v.y()) * (w.y() - v.y())) / l2;
    if (t < 0.0)
        nearest = v;
    else if (t > 1.0)
        nearest = w;
    else
        nearest = QPointF(v.x() + t * (w.x() - v.x()), v.y() + t * (w.y() - v.y()));
    return distance(p, nearest);
}

double length_squared(QPointF a, QPointF b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return std::fabs(dx * dx + dy * dy);
}

double distance(QPointF a, QPointF b)
{
    return std::sqrt(length_squared(a, b));
}

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// ------------------------------------------------------------------ helpers

int ColorUtils::gamutTypeFromTintLockEnabled(bool tintLockEnabled)
{
    // These numbers are passed on as the gamutType argument when a channel table is fetched, so
    // they must agree with TristimulusFactory.
    return tintLockEnabled ? 0 : 1;
}

// Evaluates a fitted polynomial that turns a level into a light ratio of 0..1; half level, 32768,
// gives about 0.27.
double ColorUtils::dmx16ToSquareLawDimRatio(unsigned short dmx)
{
    const double v = dmx;
    const double v2 = v * v;
    const double p = 1.674e-18 * v2 * v2 - 2.11838e-13 * v2 * v + 1.4257e-5 * v2 + 0.065828 * v - 4.8488e-5;
    // At 65535 the polynomial reaches nearly 65517, so this limit makes full level exactly 1. The
    // lower clamp removes the small negative offset at level 0.
    const float limit = 65516.0f;
    const float clamped = std::min(std::max(static_cast<float>(p), 0.0f), limit);
    return double(clamped) / double(limit);
}

// Tungsten counterpart of dmx16ToSquareLawDimRatio, of seventh degree and darker in the middle:
// 32768 gives about 0.18.
double ColorUtils::dmx16ToTungstenDimRatio(unsigned short dmx)
{
    const double v = dmx;
    const double v2 = v * v;
    const double v3 = v2 * v;
    const double v4 = v2 * v2;
    const double p = 3.7684e-29 * v4 * v3 - 9.555e-24 * v3 * v3 + 1.045e-18 * v4 * v - 6.1689e-14 * v4 + 2.031e-9 * v3
        - 1.6217e-5 * v2 - 9.38789e-10 * v - 4.64192e-16;
    const float limit = 65535.0f;
    // The fit dips below zero at low levels, for example about -112 at 10000, and such levels
    // count as dark. It also overshoots 65535 at full level, so both clamps are needed.
    const float clamped = std::min(std::max(static_cast<float>(p), 0.0f), limit);
    return double(clamped) / double(limit);
}

// The first result is the largest of X, Y and Z, not Y itself, while x and y are the usual shares
// of the sum: (2, 1, 1) gives 2, 0.5, 0.25.
void ColorUtils::convertXYZtoYxy(const double *xyz, double *yxy)
{
    const double X = xyz[0], Y = xyz[1], Z = xyz[2];
    // Written with negations so that NaN counts as no light too; this also keeps an all-zero sum
    // from being divided by.
    if (!(X > 0.0) && !(Y > 0.0) && !(Z > 0.0)) {
        yxy[0] = yxy[1] = yxy[2] = 0.0;
        return;
    }
    double largest = X;
    if (Y > largest)
        largest = Y;
    if (Z > largest)
        largest = Z;
    const double sum = X + Y + Z;
    yxy[0] = largest;
    yxy[1] = X / sum;
    yxy[2] = Y / sum;
}

// Copies the first value and converts only the chromaticity; the results are u' and v', not the
// older u and v.
void ColorUtils::ConvertYxyToYuv(const double *yxy, double *yuv)
{
    yuv[0] = yxy[0];
    uvPrimeFromxy(yxy[1], yxy[2], yuv[1], yuv[2]);
}

// Solves two equations in a and b, each row holding two factors and a right-hand side. Rows (2, 1,
// 5) and (1, 3, 10) give f1 = 0.5, a reduced second row of 2.5 and 7.5, and so b = 3 and a = 1.
// Rows are not swapped, so m[0][0] must not be 0.
void ColorUtils::gaussianEliminationTwoByThree(const double m[2][3], double &a, double &b)
{
    // The factors are kept in float while the rest is double, so changing their type shifts the
    // last digits of the results.
    const float f1 = static_cast<float>(m[1][0] / m[0][0]);
    const double m11 = m[1][1] - f1 * m[0][1];
    const double m12 = m[1][2] - f1 * m[0][2];
    const float f2 = static_cast<float>(m[0][1] / m11);
    // f1 is rounded, so the eliminated entry is not exactly 0; what remains of it is carried into
    // this divisor.
    const double m00 = m[0][0] - f2 * (m[1][0] - f1 * m[0][0]);
    const double m02 = m[0][2] - f2 * m12;
    const float r0 = static_cast<float>(1.0 / m00);
    const float r1 = static_cast<float>(1.0 / m11);
    a = r0 * m02;
    b = r1 * m12;
}

// Both ends of 0..1 are allowed, and an empty list passes.
bool ColorUtils::validateDimmingRatio(const double *ratios, int count)
{
    for (int i = 0; i < count; ++i) {
        if (ratios[i] < 0.0 || ratios[i] > 1.0)
            return false;
    }
    return true;
}

// -------------------------------------------------------------- conversions

void ColorUtils::convertZQColorToYxy(const ZQColor &color, double *yxy)
{
    if (color.spec() == ZQColor::Yxy) {
        yxy[0] = color.getY();
        yxy[1] = color.getx();
        yxy[2] = color.gety();
        return;
    }
    // Set before any early return, so black and unknown colours leave defined zeros.
    yxy[0] = yxy[1] = yxy[2] = 0.0;

    double levels[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int count = 0;
    if (color.spec() == ZQColor::Rgb || color.spec() == ZQColor::Hsv) {
        color.getRgbF(&levels[0], &levels[1], &levels[2]);
        count = 3;
    } else if (color.spec() == ZQColor::NChannel) {
        // Channel values start at index 1 in this layout; slot 0 is not a channel and is skipped
        // below.
        double words[9];
        color.getNChannelF_fast(words);
        switch (color.getChannelConfiguration()) {
        case yW2:
        case xW2:
            // The tables of the two-channel configurations keep their channels at entries 0 and 2.
            // The levels are spread the same way, with count 3 and a zero between, so that one
            // loop serves all configurations.
            levels[0] = words[1];
            levels[2] = words[2];
            count = 3;
            break;
        default:
            count = configChannelCount(color.getChannelConfiguration());
            for (int k = 0; k < count; ++k)
                levels[k] = words[k + 1];
            break;
        }
    }
    // No channels (an invalid colour, an unknown configuration): zeros.
    if (count == 0 || color.isBlack())
        return;

    // The table must match the colour's own profile, configuration and gamut type, because the
    // same levels give another chromaticity with another set.
    const Tristimulus *set =
        TristimulusFactory::getInstance()->getTristimulus(color.getTintlockProfileId(), color.getChannelConfiguration(),
                                                          gamutTypeFromTintLockEnabled(color.getTintlockEnabled()));
    const int curve = defaultCurveTypeForTintlockProfileID(color.getTintlockProfileId());
    double Y = 0.0, X = 0.0, Ysum = 0.0, Z = 0.0;
    for (int k = 0; k < count; ++k) {
        // Levels are drive values, so the profile's dimming law turns them into light ratios
        // before mixing. For curve 0 the level is used as it is.
        double ratio = levels[k];
        if (curve == 2)
            ratio = dmx16ToTungstenDimRatio(wrap16(levels[k] * 65535.0));
        else if (curve == 1)
            ratio = dmx16ToSquareLawDimRatio(wrap16(levels[k] * 65535.0));
        X += ratio * valueAt(set->getX(), k);
        Ysum += ratio * valueAt(set->getY(), k);
        Z += ratio * valueAt(set->getZ(), k);
        // Y is the strongest single ratio, which convertYxyToNChannel later multiplies back in;
        // the real Y sum goes into Ysum and serves the chromaticity only.
        Y = std::max(Y, ratio);
    }
    const double sum = X + Ysum + Z;
    yxy[0] = Y;
    yxy[1] = X / sum;
    yxy[2] = Ysum / sum;
}

// Tells how close a colour lies to the colour of one single channel: 1 on it, falling to 0 at a
// u'v' distance of 0.025. The first channel within reach is returned, not the nearest, so the
// table order matters.
ColorUtils::SaturationBlend ColorUtils::calculateSaturationBlending(const double *yxy,
                                                                    ChannelConfiguration configuration,
                                                                    TintlockProfileID profile, int gamutType)
{
    const int n = configChannelCount(configuration);
    if (n == 0)
        return {0.0, 0};
    const Tristimulus *set = TristimulusFactory::getInstance()->getTristimulus(profile, configuration, gamutType);
    double tu, tv;
    uvPrimeFromxy(yxy[1], yxy[2], tu, tv);
    for (int k = 0; k < n; ++k) {
        if (k >= set->getX().size() || k >= set->getY().size() || k >= set->getZ().size())
            break;
        double u, v;
        uvPrimeFromXYZ(set->getX()[k], set->getY()[k], set->getZ()[k], u, v);
        const double d2 = (u - tu) * (u - tu) + (v - tv) * (v - tv);
        // Squared distances avoid a root for channels out of reach. A channel with all-zero values
        // has a NaN distance and fails here.
        if (d2 < 0.025 * 0.025) {
            // Distance as a share of the radius: 0.01 / 0.025 is 0.4, which makes a blend of 0.6.
            const double d = std::sqrt(d2) / 0.025;
            if (d < 1.0)
                return {1.0 - d, k};
        }
    }
    // An amount of 0 means no channel is close; the index 0 beside it then carries no meaning.
    return {0.0, 0};
}

// Moves a chromaticity so that it lies as close to the chosen channel as the source colour did to
// its own. Only yxy[1] and yxy[2] change.
void ColorUtils::applySaturationBlending(double *yxy, SaturationBlend source, SaturationBlend target,
                                         ChannelConfiguration configuration, TintlockProfileID profile, int gamutType)
{
    // A source this far from a pure channel has next to no closeness to carry over.
    if (source.first == 0.0 || source.first < 0.025)
        return;
    // The target already sits at least as close to a channel, so moving it would not add
    // saturation.
    if (source.first <= target.first)
        return;
    if (configChannelCount(configuration) == 0)
        return;
    const Tristimulus *set = TristimulusFactory::getInstance()->getTristimulus(profile, configuration, gamutType);
    const int index = source.second;
    // The index was found in the source's table and the table here may be shorter, so it is
    // checked against all three lists.
    if (index < 0 || index >= set->getX().size() || index >= set->getY().size() || index >= set->getZ().size())
        return;
    double du, dv, fu, fv;
    uvPrimeFromxy(yxy[1], yxy[2], du, dv);
    uvPrimeFromXYZ(set->getX()[index], set->getY()[index], set->getZ()[index], fu, fv);
    const double length = std::hypot(du - fu, dv - fv);
    double nu = fu, nv = fv;
    // Keeps the direction from the channel to the colour and sets the distance to (1 - blend) *
    // 0.025, so a blend of 0.6 ends 0.01 away. With length 0 there is no direction, and the
    // channel's own chromaticity is used.
    if (length > 0.0) {
        const double c = (1.0 - source.first) * 0.025 / length;
        nu = c * du + (1.0 - c) * fu;
        nv = c * dv + (1.0 - c) * fv;
    }
    xyFromuvPrime(nu, nv, yxy[1], yxy[2]);
}

namespace {

// Two channels sit at entries 0 and 2 of the set: the mix nearest (x, y) on
// the line between their chromaticities, the larger level at 1.
void twoChannelLevels(const QList<double> &X, const QList<double> &Yv, const QList<double> &Z, double x, double y,
                      double &la, double &lb)
{
    const double sa = valueAt(X, 0) + valueAt(Yv, 0) + valueAt(Z, 0);
    const double sb = valueAt(X, 2) + valueAt(Yv, 2) + valueAt(Z, 2);
    la = 0.0;
    lb = 0.0;
    // Chromaticity needs a positive sum. If only one channel gives light it runs alone at 1, and
    // if neither does both levels stay 0.
    if (sa > 0.0 && sb > 0.0) {
        const QPointF ca(valueAt(X, 0) / sa, valueAt(Yv, 0) / sa);
        const QPointF cb(valueAt(X, 2) / sb, valueAt(Yv, 2) / sb);
        QPointF nearest;
        ColorUtils::minDistance(ca, cb, QPointF(x, y), nearest);
        const double span = length_squared(ca, cb);
        // Share of the second channel in the mix, as the part of the line from ca covered by
        // nearest. A NaN target also ends up as 0 through the next test.
        double w = span > 0.0 ? std::sqrt(length_squared(ca, nearest) / span) : 0.0;
        if (!(w >= 0.0))
            w = 0.0;
        w = std::min(w, 1.0);
        // Shares count in units of X + Y + Z, so each is divided by its channel's sum: with sums 2
        // and 1 and w = 0.5 the levels are 0.25 and 0.5, scaled afterwards to 0.5 and 1.
        la = (1.0 - w) / sa;
        lb = w / sb;
        const double top = std::max(la, lb);
        if (top > 0.0) {
            la /= top;
            lb /= top;
        }
    } else if (sa > 0.0) {
        la = 1.0;
    } else if (sb > 0.0) {
        lb = 1.0;
    }
}

// Levels of n channels (3 or more) for (x, y) of the most light: each pair of
// channels solved with the others at 0 or 1; best holds n levels.
void brightestChannelLevels(int n, const QList<double> &X, const QList<double> &Yv, const QList<double> &Z, double x,
                            double y, double *best)
{
    const double z = 1.0 - x - y;
    // Q and P measure how far each channel is from the wanted Y/X and Y/Z ratios. A mix has the
    // chromaticity (x, y) when its level-weighted sums of Q and of P are both 0. The arrays limit
    // n to 8.
    double Q[8], P[8], Yk[8];
    for (int k = 0; k < n; ++k) {
        Yk[k] = valueAt(Yv, k);
        Q[k] = (y / x) * valueAt(X, k) - Yk[k];
        P[k] = (y / z) * valueAt(Z, k) - Yk[k];
    }

    double bestY = 0.0;
    int others[8];
    // Two equations leave at most two levels that need to lie strictly between 0 and 1 at the
    // optimum, so the other n - 2 are tried as on or off. With 5 channels that is 10 pairs with 7
    // patterns each.
    const int patterns = (1 << (n - 2)) - 1;
    for (int a = 0; a < n - 1; ++a) {
        for (int b = a + 1; b < n; ++b) {
            int o = 0;
            for (int k = 0; k < n; ++k) {
                if (k != a && k != b)
                    others[o++] = k;
            }
            // Elimination factors of the pair, shared by its patterns.
            const double m00 = Q[a], m01 = Q[b], m10 = P[a], m11 = P[b];
            // Same elimination as gaussianEliminationTwoByThree, split so that only the right-hand
            // side is redone for each pattern.
            const float f1 = static_cast<float>(m10 / m00);
            const double m11p = m11 - f1 * m01;
            const float f2 = static_cast<float>(m01 / m11p);
            const double m00p = m00 - f2 * (m10 - f1 * m00);
            const float r0 = static_cast<float>(1.0 / m00p);
            const float r1 = static_cast<float>(1.0 / m11p);
            // Pattern 0, with all others off, is left out: its right-hand side is zero, which a
            // regular pair solves only with both levels at 0. Every solution found therefore has
            // some channel at full.
            for (int m = 1; m <= patterns; ++m) {
                // The channels that are on move to the right-hand side with reversed sign. Ceiling
                // is an upper bound on the light of this pattern, with the pair counted at full.
                double q = 0.0, p = 0.0, ceiling = std::max(Yk[a], 0.0) + std::max(Yk[b], 0.0);
                for (int j = 0; j < o; ++j) {
                    if (m & (1 << j)) {
                        q -= Q[others[j]];
                        p -= P[others[j]];
                        ceiling += Yk[others[j]];
                    }
                }
                // Not even all of its channels at full could beat the best so far.
                if (ceiling * (1.0 + 1e-9) <= bestY)
                    continue;
                const double m12p = p - f1 * q;
                const double m02p = q - f2 * m12p;
                double la = r0 * m02p;
                double lb = r1 * m12p;
                // Rounding can push an exact 0 or 1 slightly outside the range; without this
                // tolerance, colours on the gamut edge could lose their only solution.
                if (la > -0.00005 && la < 0.0)
                    la = 0.0;
                else if (la > 1.0 && la < 1.00005)
                    la = 1.0;
                if (lb > -0.00005 && lb < 0.0)
                    lb = 0.0;
                else if (lb > 1.0 && lb < 1.00005)
                    lb = 1.0;
                // The other channels sit at 0 or 1; only the pair can leave the range.
                if (la < 0.0 || la > 1.0 || lb < 0.0 || lb > 1.0)
                    continue;
                double L[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                for (int j = 0; j < o; ++j)
                    L[others[j]] = (m & (1 << j)) ? 1.0 : 0.0;
                L[a] = la;
                L[b] = lb;
                double lum = 0.0;
                for (int k = 0; k < n; ++k)
                    lum += L[k] * Yk[k];
                if (lum > bestY) { // a sum that is not a number never wins
                    bestY = lum;
                    // best is written only on an improvement, so the caller must clear it first;
                    // it stays all zero when no mix fits.
                    std::copy(L, L + n, best);
                }
            }
        }
    }
}

} // namespace

// Finds the levels in three steps: bring the target into the gamut if asked, restore the closeness
// to a channel given in blend, then solve for the mix and scale it by yxy[0]. An unknown
// configuration or a null list leaves everything as it was.
void ColorUtils::convertYxyToNChannel(const double *yxy, QList<double> *levels, ChannelConfiguration configuration,
                                      TintlockProfileID profile, int gamutType, bool clipToGamut, SaturationBlend blend)
{
    const int n = configChannelCount(configuration);
    if (n == 0 || !levels)
        return;
    // A short list is grown; a longer one keeps its surplus entries untouched.
    if (levels->size() < n)
        levels->resize(n);

    const Tristimulus *set = TristimulusFactory::getInstance()->getTristimulus(profile, configuration, gamutType);
    double target[3] = {yxy[0], yxy[1], yxy[2]};
    if (clipToGamut)
        set->closestPtOnGamut(yxy[1], yxy[2], target[1], target[2]);
    // Measured after the gamut clip, since the clip can move the point, and the comparison must
    // concern the chromaticity that is going to be mixed.
    const SaturationBlend targetBlend = calculateSaturationBlending(target, configuration, profile, gamutType);
    applySaturationBlending(target, blend, targetBlend, configuration, profile, gamutType);

    // The mixes found below are relative to full drive, so multiplying by this strength dims all
    // channels alike and keeps the chromaticity.
    const double Y = yxy[0];
    if (n == 1) {
        (*levels)[0] = Y;
        return;
    }

    const QList<double> &X = set->getX();
    const QList<double> &Yv = set->getY();
    const QList<double> &Z = set->getZ();
    const double x = target[1];
    const double y = target[2];

    if (n == 2) {
        double la, lb;
        // The two results are packed into entries 0 and 1, although the table holds these channels
        // at 0 and 2.
        twoChannelLevels(X, Yv, Z, x, y, la, lb);
        (*levels)[0] = la * Y;
        (*levels)[1] = lb * Y;
        return;
    }

    // Must start at zero, because the search leaves it alone when the target cannot be mixed.
    double best[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    brightestChannelLevels(n, X, Yv, Z, x, y, best);
    for (int k = 0; k < n; ++k)
        (*levels)[k] = best[k] * Y;
}

void ColorUtils::convertZQColorToDMX(const ZQColor &color, unsigned char *out, int bytesPerChannel,
                                     int /*dimmingCurve*/)
{
    const int n = configChannelCount(color.getChannelConfiguration());
    // Slot 0 is not a channel in either layout, hence the levels + 1 below. For colours read as
    // RGB, channels after the third stay 0.
    double levels[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (color.spec() == ZQColor::NChannel)
        color.getNChannelF_fast(levels);
    else
        color.getRgbF(&levels[1], &levels[2], &levels[3], &levels[0]);
    // The curve number is fixed at 0; the dimmingCurve argument has no effect on the bytes.
    applyCurve(n, bytesPerChannel, levels + 1, out, 0, color.spec());
}

// Writes count values of one or two bytes, high byte first. The curve applies only to colours that
// are not Yxy; Yxy levels are rounded and written straight.
void ColorUtils::applyCurve(int count, int bytesPerChannel, const double *levels, unsigned char *out, int curveType,
                            int spec)
{
    if (spec != ZQColor::Yxy) {
        const Curve *curve = CurveFactory::Instance()->getCurve(curveType);
        if (bytesPerChannel == 2) {
            for (int i = 0; i < count; ++i) {
                unsigned short value;
                curve->applyCurve(wrap16(levels[i] * 65535.0), &value);
                out[2 * i] = static_cast<unsigned char>(value >> 8);
                out[2 * i + 1] = static_cast<unsigned char>(value & 0xFF);
            }
        } else if (bytesPerChannel == 1) {
            // One-byte output is scaled and rounded to 0..255 before the curve, and the type of
            // the out pointer picks the matching applyCurve overload. Two-byte output is truncated
            // instead.
            for (int i = 0; i < count; ++i)
                curve->applyCurve(wrap16(std::round(levels[i] * 255.0)), &out[i]);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        // A level of 0.5 gives 32768, written as bytes 128 and 0, or as the single byte 128.
        const unsigned short p = wrap16(std::floor(levels[i] * 65535.0 + 0.5));
        if (bytesPerChannel == 2) {
            out[2 * i] = static_cast<unsigned char>(p >> 8);
            out[2 * i + 1] = static_cast<unsigned char>(p & 0xFF);
        } else {
            out[i] = static_cast<unsigned char>(std::floor(p / 257.0 + 0.5));
        }
    }
}

// ------------------------------------------------------------------ overlay

void ColorUtils::updateColor(ZQColor &target, const ZQColor &overlay)
{
    // A black target is replaced however faint the overlay is, alpha included. Otherwise the
    // overlay replaces it from about 99.6 percent of the 32-bit alpha range upward.
    if (target.isBlack() || overlay.alpha32() >= 4278190080u) {
        target = overlay;
        return;
    }
    // Components can only be mixed when both colours use the same kind, configuration, profile and
    // tint lock setting, so the target is brought to the overlay's form first.
    if (target.getChannelConfiguration() != overlay.getChannelConfiguration()
        || target.getTintlockProfileId() != overlay.getTintlockProfileId() || target.spec() != overlay.spec()
        || target.getTintlockEnabled() != overlay.getTintlockEnabled()) {
        target = target.convertTo(overlay.spec(), overlay.getChannelConfiguration(), overlay.getTintlockProfileId(),
                                  gamutTypeFromTintLockEnabled(overlay.getTintlockEnabled()));
    }
    // Weight of the overlay, 0 to 1, used in a linear mix; the mixed result is then stored as
    // opaque in the Yxy and RGB cases.
    const double t = overlay.alpha32() / 4294967295.0;
    if (overlay.spec() == ZQColor::Yxy) {
        const double Y = target.getY() * (1.0 - t) + overlay.getY() * t;
        const double x = target.getx() * (1.0 - t) + overlay.getx() * t;
        const double y = target.gety() * (1.0 - t) + overlay.gety() * t;
        target.setYxyF(Y, x, y, 1.0, ProfileGenericRGB);
    } else if (overlay.getChannelConfiguration() == RGB) {
        // The cast drops the fraction: 1000 and 3000 at t = 0.25 give 1500.
        const auto mixed = [t](unsigned a, unsigned b) { return static_cast<unsigned>(a * (1.0 - t) + b * t); };
        target.setRgb16(mixed(target.red16(), overlay.red16()), mixed(target.green16(), overlay.green16()),
                        mixed(target.blue16(), overlay.blue16()), 65535, ProfileGenericRGB);
    } else {
        QList<unsigned int> mine, theirs;
        target.getNChannel16(&mine);
        overlay.getNChannel16(&theirs);
        // Starts at 1 because slot 0 is not a channel, and stops at the shorter list, so any
        // further entries of the target stay as they are.
        for (int i = 1; i < theirs.size() && i < mine.size(); ++i)
            mine[i] = static_cast<unsigned>(theirs[i] * t + mine[i] * (1.0 - t));
        target.setNChannel16(mine, target.getChannelConfiguration(), ProfileGenericRGB, true);
    }
}
