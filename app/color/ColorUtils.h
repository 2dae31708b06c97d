/*
 * Declares the shared vocabulary of channel configurations, profile ids and IO modes, together
 * with the static functions that work on them. The functions fall into four groups: profile
 * queries, conversion of levels to output values, conversion between colours and channel levels,
 * and the overlay mix. The class holds no data, so calls need no object. Buffers passed as
 * pointers belong to the caller, who must also size them, since the functions see only a count.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>

// A forward declaration is enough because colours appear here only by reference; code that uses
// their members must include ZQColor.h.
class ZQColor;

// Static colour arithmetic: channel configurations and profile lookups,
// output-resolution conversions and the first-generation colour-to-DMX path.
class ColorUtils
{
public:
    // The fixed underlying type makes a cast from any 32-bit integer well defined, so functions
    // that take this enum also have an answer for values not listed. A new entry needs a case in
    // configChannelCount, otherwise it counts as 0 channels and the conversions skip it.
    enum ChannelConfiguration : qint32 {
        RGB = 1,
        RGBAW = 2,
        RGBW = 3,
        SingleChannel = 4,
        RGBWW = 5,
        RGBA = 6,
        yW2 = 7,
        yW3 = 8,
        xW3 = 9,
        xW2 = 10,
        yW4 = 11
    };

    // Fixture colour profile id, 0 to 54; any other id answers as profile 0.
    enum TintlockProfileID : qint32 {
        ProfileGenericRGB = 0,
        ProfileGenericRGBW = 3,
        ProfileSingleChannel = 4,
        ProfileGenericRGBA = 23,
        ProfileGenericRGBAW = 24,
        ProfileYW3Channel = 26,
        ProfileYW2Channel = 27,
        ProfileXW3Channel = 28,
        ProfileFourWhite = 40,
        ProfileUniversal = 48,
        ProfileUniversalRGBA = 52,
        ProfileUniversalRGBW = 53,
        ProfileUniversalVelura = 54,
        // One past the last id, not a profile itself. The loop in tintlockProfileIDList uses its
        // own number and has to follow a change here.
        ProfileCount = 55
    };

    // Channel layout with which a fixture of a profile is driven.
    enum IOModeID : qint32 {
        IOMode3ChRGB = 0,
        IOMode4ChRGBA = 1,
        IOMode4ChRGBW = 2,
        IOMode5ChRGBAW = 3,
        IOMode5ChFiveColor = 4,
        IOMode3to4RGBAConsistent = 5,
        IOMode3to4RGBWConsistent = 6,
        IOModeRGBAW = 7,
        IOMode3to5Consistent = 8,
        IOMode1ChIntensity = 9,
        IOMode3to4FourColorConsistent = 10,
        IOMode4ChFourColor = 11,
        IOMode3to4RGBA = 12,
        IOMode3to4RGBW = 13,
        IOMode4ChFixedRGBA = 14,
        IOMode4ChFixedRGBW = 15,
        IOMode2ChYW2 = 16,
        IOMode3ChYW3 = 17,
        IOMode3ChXW3 = 18,
        IOMode2ChXW2 = 19,
        IOMode2ChWhitePair = 20,
        IOModeUnused21 = 21,
        IOModeFourWhite = 22,
        IOModeFourWhite3toN = 23,
        IOModeFourWhiteDescription = 24
    };

    // (blend amount 0..1, index of the channel the colour lies close to)
    using SaturationBlend = QPair<double, int>;

    ColorUtils() {}

    // Profile table lookups
    static QList<TintlockProfileID> tintlockProfileIDList(bool all);
    static QStringList tintlockProfileIDNameList(bool all);
    static QString tintlockProfileIDName(TintlockProfileID id);
    static QMap<TintlockProfileID, QString> tintlockProfileIDNameMap();
    static ChannelConfiguration nChannelConfigurationForTintlockProfileID(TintlockProfileID id);
    // 0 is linear, 1 square law and 2 tungsten, the numbers applyCurve16 takes as curveType for
    // Yxy colours.
    static int defaultCurveTypeForTintlockProfileID(TintlockProfileID id);
    static IOModeID defaultIOModeIDForTintlockProfileID(TintlockProfileID id);
    static QList<IOModeID> ioModesForTintlockProfileID(TintlockProfileID id);
    static bool defaultTintLockEnabled(TintlockProfileID id, int ioMode);
    static QString nameForChannelConfiguration(ChannelConfiguration configuration);
    // Returns 0 for an unknown configuration, so check it before using it as a divisor or a buffer
    // size.
    static int configChannelCount(ChannelConfiguration configuration);

    // Output resolution
    static void nChannelFToPWM(const double *levels, unsigned short *pwm, int count);
    // The array versions call the single-value function of the same law for each entry; out needs
    // room for count entries.
    static void pwmToMNormDLinearRes8(const unsigned short *pwm, unsigned char *out, int count);
    static void pwmToMNormDLinearRes16(const unsigned short *pwm, unsigned short *out, int count);
    static void pwmToMNormDNormRes8(const unsigned short *pwm, unsigned char *out, int count);
    static void pwmToMNormDNormRes16(const unsigned short *pwm, unsigned short *out, int count);
    static void pwmToMNormDTungstenRes8(const unsigned short *pwm, unsigned char *out, int count);
    static void pwmToMNormDTungstenRes16(const unsigned short *pwm, unsigned short *out, int count);
    // The single-value versions take a linear 16-bit light value and return the drive value that
    // produces it under the named law.
    static unsigned char pwm16ToMNormDLinearRes8(unsigned short pwm);
    static unsigned char pwm16ToMNormDNormRes8(unsigned short pwm);
    static unsigned short pwm16ToMNormDNormRes16(unsigned short pwm);
    static unsigned char pwm16ToMNormDTungstenRes8(unsigned short pwm);
    static unsigned short pwm16ToMNormDTungstenRes16(unsigned short pwm);
    // spec is a ZQColor kind and decides how curveType is read: as one of three built-in laws for
    // Yxy, as a CurveFactory number otherwise.
    static void applyCurve16(int count, const double *levels, unsigned short *out, int curveType, int spec);
    static unsigned char lut16BitToBit(unsigned short level);
    static float quadraticSolver(float a, float b, float c, float y, float top);
    // The frame is only read, although it is taken by non-const reference.
    static QList<unsigned char> expandFor5Channels(QList<unsigned char> &frame);
    // Returns four values: red, green, blue and the largest input.
    static QList<double> calculateRGBBrightness(double r, double g, double b, double a, double w);
    static double minDistance(QPointF v, QPointF w, QPointF p, QPointF &nearest);

    // Helpers of the colour-to-DMX conversion
    static int gamutTypeFromTintLockEnabled(bool tintLockEnabled);
    // These two go the opposite way to the pwm functions, from a drive level to the share of light
    // it gives.
    static double dmx16ToSquareLawDimRatio(unsigned short dmx);
    static double dmx16ToTungstenDimRatio(unsigned short dmx);
    // Arrays of three on both sides; the result order is strength, x, y.
    static void convertXYZtoYxy(const double *xyz, double *yxy);
    static void ConvertYxyToYuv(const double *yxy, double *yuv);
    static void gaussianEliminationTwoByThree(const double m[2][3], double &a, double &b);
    static bool validateDimmingRatio(const double *ratios, int count);

    // Conversions
    static void convertZQColorToYxy(const ZQColor &color, double *yxy);
    // The usual sequence is to call this for the source colour and pass the result as blend to
    // convertYxyToNChannel, which compares it with the blend of the target.
    static SaturationBlend calculateSaturationBlending(const double *yxy, ChannelConfiguration configuration,
                                                       TintlockProfileID profile, int gamutType);
    // Here source is the closeness to reproduce and target the closeness already present; the
    // colour is moved only if source is the larger.
    static void applySaturationBlending(double *yxy, SaturationBlend source, SaturationBlend target,
                                        ChannelConfiguration configuration, TintlockProfileID profile, int gamutType);
    // `levels` must already hold configChannelCount(configuration) entries.
    static void convertYxyToNChannel(const double *yxy, QList<double> *levels, ChannelConfiguration configuration,
                                     TintlockProfileID profile, int gamutType, bool clipToGamut, SaturationBlend blend);
    // Writes configChannelCount(colour's configuration) values of 1 or 2 bytes
    // (high byte first); `out` must hold that many.
    static void convertZQColorToDMX(const ZQColor &color, unsigned char *out, int bytesPerChannel, int dimmingCurve);
    // levels points at the first channel, so callers holding a nine-slot array pass it advanced by
    // one.
    static void applyCurve(int count, int bytesPerChannel, const double *levels, unsigned char *out, int curveType,
                           int spec);

    // Lays `overlay` over `target` in place.
    static void updateColor(ZQColor &target, const ZQColor &overlay);
};

// Plane geometry on chromaticity points
double length_squared(QPointF a, QPointF b);
// A free function with the name of std::distance; a using directive for std could make calls to it
// ambiguous.
double distance(QPointF a, QPointF b);
double dot(QPointF a, QPointF b);
