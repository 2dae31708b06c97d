#pragma once

#include "ColorUtils.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>

class QDataStream;
class QDebug;
class QLinearGradient;
class QMimeData;

// The colour value of the desktop program, passed by value. It holds one of
// four colour models (its spec) with 32-bit precision per component: 8-bit
// values are stored as v * 0x01010101, 16-bit values as v * 65537 and
// floating values as trunc(f * 4294967295 + 0.5). Beside the colour it
// carries the fixture's channel configuration, its colour profile id and the
// colour-consistency (tint lock) flag.
//
// A failed range check leaves the invalid colour (spec Invalid, full alpha,
// configuration RGB, profile 0, flag off, components zero) and, where noted,
// logs a warning naming the operation. An invalid colour equals no colour.
class ZQColor
{
public:
    enum Spec {
        Invalid = 0,
        Rgb = 1,
        Hsv = 2,
        Yxy = 3,
        NChannel = 4
    };

    static constexpr int MaxChannels = 8;

    ZQColor() noexcept;
    ZQColor(unsigned r, unsigned g, unsigned b, unsigned a); // 16-bit
    ZQColor(double x, double y); // Yxy with Y = 1
    ZQColor(const QColor &color);
    ZQColor(const char *name);
    ZQColor(const QString &name);
    ZQColor(Qt::GlobalColor color);
    ZQColor(unsigned int rgb); // 0xAARRGGBB, alpha byte ignored
    ZQColor(const ZQColor &) = default;
    ZQColor &operator=(const ZQColor &) = default;
    ZQColor &operator=(const QColor &color);
    ZQColor &operator=(Qt::GlobalColor color);

    Spec spec() const { return m_spec; }
    bool isValid() const { return m_spec != Invalid; }

    ColorUtils::ChannelConfiguration getChannelConfiguration() const { return m_channelConfiguration; }
    void setChannelConfiguration(ColorUtils::ChannelConfiguration configuration)
    {
        m_channelConfiguration = configuration;
    }
    ColorUtils::TintlockProfileID getTintlockProfileId() const { return m_profileId; }
    void setTintlockProfileId(ColorUtils::TintlockProfileID profile) { m_profileId = profile; }
    bool getTintlockEnabled() const { return m_tintLockEnabled; }
    void setTintlockEnabled(bool enabled) { m_tintLockEnabled = enabled; }

    // N-channel layout: number of channel values and the screen rendering
    // hint (1: shown by chromaticity, 0: through the RGB conversion).
    int getChannelCount() const;
    unsigned getRenderType() const;
    void setRenderType(unsigned renderType);

    // Alpha.
    int alpha8() const { return int(m_alpha >> 24); }
    unsigned alpha16() const { return m_alpha >> 16; }
    double alphaF() const { return m_alpha / 4294967295.0; }
    quint32 alpha32() const { return m_alpha; }
    void setAlpha8(int alpha);
    void setAlpha16(unsigned alpha);
    void setAlphaF(double alpha);

    // RGB components (other specs read through toRgb16()).
    int red8() const;
    int green8() const;
    int blue8() const;
    unsigned red16() const;
    unsigned green16() const;
    unsigned blue16() const;
    double redF() const;
    double greenF() const;
    double blueF() const;

    // HSV components (other specs read through toHsv16()). hue8 and hue16
    // give whole degrees, -1 for an achromatic colour.
    int hue8() const;
    int saturation8();
    int value8();
    int hue16() const;
    unsigned saturation16() const;
    unsigned value16() const;
    double hueF() const;
    double saturationF() const;
    double valueF() const;

    unsigned int rgb();
    unsigned int rgba();
    static unsigned int toRgb(const ZQColor &color);
    QColor getQColor() const;

    bool isBlack() const;
    bool allNChannelsBlack() const;
    void setToBlack();

    bool operator==(const ZQColor &other) const;
    bool operator!=(const ZQColor &other) const { return !(*this == other); }

    // Text forms.
    QString name() const;
    QString name8() const;
    QString nameFull8() const;
    QString aName() const;
    void setNamedColor(const QString &text);

    QMimeData *mimeData() const;

    // Conversions; each returns a new colour.
    ZQColor toRgb16() const;
    ZQColor toHsv16() const;
    ZQColor toYxy(ColorUtils::ChannelConfiguration configuration = ColorUtils::ChannelConfiguration(0),
                  ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(-1)) const;
    ZQColor toNChannel16(ColorUtils::ChannelConfiguration configuration, ColorUtils::TintlockProfileID profile,
                         int gamutType) const;
    ZQColor convertTo(Spec spec, ColorUtils::ChannelConfiguration configuration, ColorUtils::TintlockProfileID profile,
                      int gamutType) const;

    // RGB model.
    void setRgb8(int r, int g, int b, int a = 255,
                 ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void setRgb16(unsigned r, unsigned g, unsigned b, unsigned a = 65535,
                  ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void setRgb16(const unsigned *rgb, ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void setRgbF(double r, double g, double b, double a = 1.0,
                 ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void setQColor(const QColor &color);
    static ZQColor fromRgb(unsigned int argb);
    static ZQColor fromRgba(unsigned int argb);
    static ZQColor fromRgb8(int r, int g, int b, int a = 255,
                            ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    static ZQColor fromRgb16(unsigned r, unsigned g, unsigned b, unsigned a = 65535,
                             ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    static ZQColor fromRgbF(double r, double g, double b, double a = 1.0,
                            ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void getRgb16(unsigned *r, unsigned *g, unsigned *b, unsigned *a = nullptr) const;
    void getRgbF(double *r, double *g, double *b, double *a = nullptr) const;

    void setRed8(int red);
    void setGreen8(int green);
    void setBlue8(int blue);
    void setRed16(unsigned red);
    void setGreen16(unsigned green);
    void setBlue16(unsigned blue);
    void setRedF(double red);
    void setGreenF(double green);
    void setBlueF(double blue);

    // HSV model; hues in whole degrees (8/16-bit) or turn fractions (F).
    void setHsv8(int h, int s, int v, int a = 255,
                 ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void setHsv16(int h, unsigned s, unsigned v, unsigned a = 65535,
                  ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void setHsvF(double h, double s, double v, double a = 1.0,
                 ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    static ZQColor fromHsv8(int h, int s, int v, int a = 255,
                            ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    static ZQColor fromHsv16(int h, unsigned s, unsigned v, unsigned a = 65535,
                             ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    static ZQColor fromHsvF(double h, double s, double v, double a = 1.0,
                            ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void getHsv16(int *h, unsigned *s, unsigned *v, unsigned *a = nullptr) const;
    void getHsvF(double *h, double *s, double *v, double *a = nullptr) const;

    // Yxy model.
    void setYxy8(double Y, double x, double y, int a = 255,
                 ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void setYxy16(double Y, double x, double y, unsigned a = 65535,
                  ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void setYxyF(double Y, double x, double y, double a = 1.0,
                 ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    static ZQColor fromxyY(double x, double y, double Y,
                           ColorUtils::TintlockProfileID profile = ColorUtils::TintlockProfileID(0));
    void getYxy16(double *Y, double *x, double *y, unsigned *a = nullptr) const;
    void getYxy8(double *Y, double *x, double *y, int *a = nullptr) const;
    void getYxyF(double *Y, double *x, double *y, double *a = nullptr) const;
    double getY() const;
    double getx() const;
    double gety() const;
    void setY(double Y);
    void setx(double x);
    void sety(double y);

    // N-channel model. Lists hold the alpha first, then the channel values.
    void setNChannel8(const QList<int> &values, ColorUtils::ChannelConfiguration configuration,
                      ColorUtils::TintlockProfileID profile, bool tintLockEnabled);
    void setNChannel16(const QList<unsigned int> &values, ColorUtils::ChannelConfiguration configuration,
                       ColorUtils::TintlockProfileID profile, bool tintLockEnabled);
    void setNChannelF(const QList<double> &values, ColorUtils::ChannelConfiguration configuration,
                      ColorUtils::TintlockProfileID profile, bool tintLockEnabled);
    static ZQColor fromNChannel8(const QList<int> &values, ColorUtils::ChannelConfiguration configuration,
                                 ColorUtils::TintlockProfileID profile, bool tintLockEnabled);
    static ZQColor fromNChannel16(const QList<unsigned int> &values, ColorUtils::ChannelConfiguration configuration,
                                  ColorUtils::TintlockProfileID profile, bool tintLockEnabled);
    static ZQColor fromNChannelF(const QList<double> &values, ColorUtils::ChannelConfiguration configuration,
                                 ColorUtils::TintlockProfileID profile, bool tintLockEnabled);
    void getNChannel8(QList<int> *values) const;
    void getNChannel16(QList<unsigned int> *values) const;
    void getNChannelF(QList<double> *values) const;
    // out[0] the alpha, out[1..8] the eight channel words as fractions.
    void getNChannelF_fast(double *out) const;

    // Blending and mixing.
    static ZQColor mix(const ZQColor &a, const ZQColor &b, int mode, double t);
    static ZQColor blend(const ZQColor &from, const ZQColor &to, double t);
    static ZQColor premultiply(const ZQColor &color);
    static ZQColor unpremultiply(const ZQColor &color);
    static ZQColor colorFromGradient(const QLinearGradient &gradient, double position);

    // Data-stream form, in the stream's byte order (54 bytes):
    //   qint8 spec, qint32 channel configuration, qint32 profile id,
    //   quint8 flag (0 or 1), quint32 alpha word, then the 40-byte component
    //   block: Rgb/Hsv: red (hue, signed), green (saturation), blue (value)
    //   and seven zero words; Yxy: Y, x, y as IEEE 754 binary64 bit patterns
    //   (quint64) and four zero words; NChannel: channel count, render type
    //   and the eight channel words; Invalid: ten zero words.
    friend QDataStream &operator<<(QDataStream &stream, const ZQColor &color);
    friend QDataStream &operator>>(QDataStream &stream, ZQColor &color);
    friend QDebug operator<<(QDebug debug, const ZQColor &color);
    friend size_t qHash(const ZQColor &color, size_t seed) noexcept;

private:
    struct RgbComponents
    {
        quint32 red, green, blue;
    };
    struct HsvComponents
    {
        qint32 hue; // hundredths of a degree, -1 achromatic
        quint32 saturation, value;
    };
    struct YxyComponents
    {
        double Y, x, y;
    };
    struct NChannelComponents
    {
        quint32 channelCount;
        quint32 renderType;
        quint32 channels[MaxChannels];
    };
    union Components
    {
        RgbComponents rgb;
        HsvComponents hsv;
        YxyComponents yxy;
        NChannelComponents nch;
        quint32 words[10];
    };
    static_assert(sizeof(Components) == 40, "component block is 40 bytes");

    void invalidate();
    void clearComponents();
    // Stores alpha and channel words (count <= MaxChannels) as an N-channel colour.
    void storeNChannel(quint32 alpha, const quint32 *channels, int count,
                       ColorUtils::ChannelConfiguration configuration, ColorUtils::TintlockProfileID profile,
                       bool tintLockEnabled);
    void storeNChannelF(const double *levels, int count, ColorUtils::ChannelConfiguration configuration,
                        ColorUtils::TintlockProfileID profile, bool tintLockEnabled);
    void storeRgbWords(quint32 r, quint32 g, quint32 b, quint32 a);
    // Hue in hundredths of a degree (-1 for none), the others as words.
    void storeHsvWords(qint32 hue, quint32 s, quint32 v, quint32 a, ColorUtils::TintlockProfileID profile);
    void setRgbComponent(int index, quint32 word, int bits);
    void setYxyComponent(int index, double value);
    bool setNamedColorTagged(const QString &text);
    void setNamedColorHex(QStringView digits);
    ZQColor toWhiteChannels(ColorUtils::ChannelConfiguration configuration,
                            ColorUtils::TintlockProfileID profile) const;
    // The RGB words of this colour: its own for Invalid and Rgb, else those of toRgb16().
    RgbComponents rgbWords() const;
    HsvComponents hsvWords() const;

    ColorUtils::ChannelConfiguration m_channelConfiguration;
    ColorUtils::TintlockProfileID m_profileId;
    bool m_tintLockEnabled;
    Spec m_spec;
    quint32 m_alpha;
    Components m_components;
};

size_t qHash(const ZQColor &color, size_t seed = 0) noexcept;
QDataStream &operator<<(QDataStream &stream, const ZQColor &color);
QDataStream &operator>>(QDataStream &stream, ZQColor &color);
QDebug operator<<(QDebug debug, const ZQColor &color);

Q_DECLARE_METATYPE(ZQColor)
