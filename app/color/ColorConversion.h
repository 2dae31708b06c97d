#pragma once

#include "ColorUtils.h"

#include <QByteArray>
#include <QList>
#include <QPointF>

class Tristimulus;
class ZQColor;

// Target-fixture colour conversion: a colour made for one fixture profile is
// read as a chromaticity and a brightness, mapped into the gamut of the light
// that shows it and solved into that light's channel levels. Static only.
//
// A fixture side is (profile, colour-consistency flag, 16-bit flag, curve,
// channel count); curves are 0 linear, 1 normal, 2 tungsten.
class ColorConversion
{
public:
    using DmxList = QList<quint16>;
    using PointList = QList<QPointF>;

    // Simplex tableau with fixed storage: n channels give n + 4 rows of
    // n + 2 columns (channel columns, the phase-two column, the right side).
    static constexpr int MaxSolverChannels = 16;
    struct Tableau
    {
        int rows = 0;
        int columns = 0;
        double cell[MaxSolverChannels + 4][MaxSolverChannels + 2];
        double *operator[](int row) { return cell[row]; }
        const double *operator[](int row) const { return cell[row]; }
        // rows x columns of zeros; false when the size does not fit.
        bool reset(int rowCount, int columnCount);
    };
    struct AnswerRows
    {
        int size = 0;
        int row[MaxSolverChannels + 2];
    };
    struct FixedColumns
    {
        int size = 0;
        bool fixed[MaxSolverChannels];
    };

    ColorConversion() = delete;

    // Entry point of the lights: writes the light's channel values to `output`
    // (1 byte per value, or 2 high byte first).
    static void convertZQColorToDMX(const ZQColor &color, QByteArray &output, quint64 targetProfile,
                                    bool targetTintLock, int bytesPerChannel, int targetCurve,
                                    quint8 targetChannelCount);

    static DmxList tintlock3Calculation(const DmxList &sourceValues, quint64 sourceProfile, bool sourceTintLock,
                                        int sourceIs16Bit, int sourceCurve, quint8 sourceChannelCount,
                                        quint64 targetProfile, bool targetTintLock, int targetIs16Bit, int targetCurve,
                                        quint8 targetChannelCount, bool dimensionlessLevels, bool allowPassthrough);
    static bool passthrough(quint64 sourceProfile, int sourceIs16Bit, int sourceCurve, bool sourceTintLock,
                            int sourceChannelCount, quint64 targetProfile, int targetIs16Bit, int targetCurve,
                            bool targetTintLock, int targetChannelCount);

    static QPointF interpretInputColor(const DmxList &values, quint64 profile, bool tintLock, int is16Bit, int curve,
                                       quint8 channelCount);
    static double interpretBrightness(const DmxList &values, int sourceIs16Bit, int sourceCurve, bool targetTintLock,
                                      int targetIs16Bit, int targetCurve);
    static DmxList calculateOutputDMX(quint64 targetProfile, bool targetTintLock, int targetIs16Bit, int targetCurve,
                                      QPointF chromaticity, double brightness, bool dimensionlessLevels);

    static QList<double> dimmingLevelsFromDMX(const DmxList &values, int is16Bit, int curve, bool tintLock);
    static quint16 maxDimmingLevelFromDMX(const DmxList &values, int is16Bit, int curve);
    static QList<double> unmodifiedTargetFixtureTristimulusXYZ(const QList<double> &levels, quint64 profile,
                                                               bool tintLock, quint8 channelCount);
    static QPointF convertFixtureTristimulusXYZtoChromaticity(const QList<double> &xyz);
    static void projectCoordinatesOntoRGLine(QPointF &point, quint64 profile, bool tintLock);

    // Inverse curves: dimming value (0..65535) to DMX value.
    static quint16 getDMXFromDimmingValue(quint16 dimmingValue, int is16Bit, int curve);
    static quint16 getDMXFromLinearDimmingValue(quint16 dimmingValue, quint8 is16Bit);
    static quint16 getDMXFromNormalDimmingValue(quint16 dimmingValue, quint8 is16Bit);
    static quint16 getDMXFromTungstenDimmingValue(quint16 dimmingValue, quint8 is16Bit);

    // Forward curves: DMX value to dimming value; the flag selects Normal.
    static quint16 getDimmingValueFromDMX(quint16 dmx, int is16Bit, int curve, bool tintLock);
    static quint16 getLinearDimmingValueFromDMX(quint16 dmx, int is16Bit);
    static quint16 getNormalDimmingValueFromDMX(quint16 dmx, int is16Bit);
    static quint16 getTungstenDimmingValueFromDMX(quint16 dmx, int is16Bit);
    static double dimmingLevelScaleFactor(quint16 dmx, int is16Bit, int curve, bool tintLock);
    static DmxList getScaledDimmingLevels(const QList<double> &levels, double scale);
    static DmxList applyReverseNormalDimming(const DmxList &dimmingValues, int is16Bit, int curve, bool tintLock);

    static Tristimulus *getGamut(quint64 profile, bool tintLock);
    static bool profileValidForConversion(ColorUtils::TintlockProfileID profile);
    static QPointF outputColorWithSmoothBlending(quint64 sourceProfile, bool sourceTintLock, quint64 targetProfile,
                                                 bool targetTintLock, QPointF chromaticity);
    static QList<double> tintlockMathematical(quint64 profile, bool tintLock, QPointF chromaticity,
                                              bool dimensionlessLevels);

    // Gamut hull and chameleon mapping.
    static QPointF applyChameleonAlgorithm(quint64 sourceProfile, bool sourceTintLock, quint64 targetProfile,
                                           bool targetTintLock, QPointF point);
    // The same over channel chromaticities (source red, green, blue first).
    static QPointF applyChameleonAlgorithm(const PointList &source, const PointList &target, QPointF point);
    static const PointList &referenceTriangle();
    static PointList convertGamutToXYCoordinates(const Tristimulus *set);
    static QList<int> findRightmostPointIndex(const PointList &points);
    static QList<int> discoverConvexHull(const PointList &points, const QList<int> &order, int mode, int current);
    static QList<int> discoverRGBAIndexes(const PointList &points);
    static QList<QList<double>> calculateQuadrilateralPoints(const PointList &target, const QList<int> &hull,
                                                             const QList<int> &primaries, const PointList &source);
    static QPointF quadMapping(const QList<QList<double>> &table, int firstRow, QPointF point);
    static QPointF findRightmostPoint(const PointList &points);
    static bool right(QPointF a, QPointF b);
    static QPointF getCenterOfGamut(const PointList &points);

    // Channel solver: two-phase simplex over the channels' XYZ values.
    static QList<double> solveChannelLevels(quint64 profile, bool tintLock, QPointF point, bool dimensionlessLevels);
    // The same over explicit channel XYZ lists (at most MaxSolverChannels).
    static QList<double> solveChannelLevels(const QList<double> &X, const QList<double> &Y, const QList<double> &Z,
                                            QPointF point, bool dimensionlessLevels);
    static int findPivotColumn(const Tableau &tableau, const FixedColumns &fixed);
    static int findPivotRow(const Tableau &tableau, int column, int firstRow);
    static void pivot(Tableau &tableau, int row, int column, AnswerRows &answerRows);
    static bool detectNegatives(const Tableau &tableau, const FixedColumns &fixed);
    static void updateAnswerRows(AnswerRows &answerRows, int row, int column);
};
