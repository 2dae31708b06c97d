#pragma once

#include "CCTCoordinateValidator.h"
#include "ZQColor.h"

#include <QCache>
#include <QColor>
#include <QLinearGradient>
#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QRectF>
#include <QString>

#include <memory>

class QImage;
class QPainter;

// Which QColor shows a colour value on screen. Whites (Yxy colours, and
// N-channel colours shown by chromaticity) in or near the valid white area
// take hue and saturation from a pre-rendered image of that area, so every
// swatch shows a white as the white picker's canvas does. Builds the canvas
// image and the black-body strip. One instance, GUI thread only, no locks.
class ColorScreenRepresentation
{
public:
    static ColorScreenRepresentation *instance();
    // Destroys the instance; the next instance() builds a new one.
    static void requestDelete();

    static constexpr int ScreenCacheLimit = 4096;
    static constexpr int ImageWidth = 1600;

    // On-screen colours.
    QColor getScreenRepresentationColor(const ZQColor &color);
    QColor getScreenRepresentationColor(const ZQColor &color, ZQColor::Spec spec);
    QColor getxyScreenRepresentationColor(const ZQColor &color);
    QColor getNChannelScreenRepresentationColor(const ZQColor &color);
    QColor getColorForCCTTint(int cct, int tint);
    static ZQColor getDefaultRGBSwatchColor();
    static ZQColor getDefaultxySwatchColor();
    ZQColor getClosestValidxyColor(const ZQColor &color) const;

    // The valid area.
    bool isNChannelColorWithinValidxyArea(const ZQColor &color) const;
    bool xypointIsWithinValidxyArea(QPointF xy, bool expanded) const;
    bool xyPointIsWithinExpandedValidxyArea(QPointF xy) const;
    QPointF getClosestxyPointInValidxyArea(QPointF xy) const;
    QPoint getClosestBasePointInValidxyScreenArea(QPoint p) const;
    bool pointIsWithinValidxyScreenArea(QPoint p) const;
    int getMaxValidTintForCCT(int cct) const;
    static int numIsoLines() { return CCTCoordinateValidator::numIsoLines(); }
    static CCTCoordinateValidator::IsoLineAttributes getIsoLineAttributes(int index);
    const CCTCoordinateValidator &validator() const { return m_validator; }

    // Constants and geometry in the frame of the screen image.
    static int getMinCCT() { return CCTCoordinateValidator::getMinCCT(); }
    static int getMaxCCT() { return CCTCoordinateValidator::getMaxCCT(); }
    static int getCCTStepSize() { return CCTCoordinateValidator::getCCTStepSize(); }
    static int getGradientStepSize() { return 10; }
    static int getMinTint() { return CCTCoordinateValidator::getMinTint(); }
    static int getMaxTint() { return CCTCoordinateValidator::getMaxTint(); }
    static int getGradientWidth() { return int(10 * 1.2); }
    static int getGradientEdgeTint() { return int(32767 * 0.03); }
    static bool getxyFromCCTAndTint(int cct, int tint, double &x, double &y);
    QPoint getPointFromCCT(int cct, QImage *image) const;
    QPoint getPointFromCCTAndTint(int cct, int tint, QImage *image) const;
    QPoint getPointFromCCTAndUnboundedTint(int cct, int tint, QImage *image) const;
    QPoint getPointFromxy(double x, double y, QImage *image) const;
    void getxyFromPoint(QPoint p, double &x, double &y, QImage *image) const;
    QRectF getxyRect() const { return m_validRect; }
    static double getxyRectWidth(QRectF rect);
    static double getxyRectHeight(QRectF rect);
    // Owned by the representation; copy before drawing on it.
    QImage *getImage() const { return m_screenImage.get(); }
    QImage *getLookupImage() const { return m_lookupImage.get(); }
    QImage *getBBCStrip() const { return m_bbcStrip.get(); }
    QLinearGradient getBBCGradient() const { return m_bbcGradient; }

    // The screen and lookup images in the form the cache file keeps them,
    // and back; decoding refuses anything but two images of the given size.
    static QByteArray encodeCachedImages(const QImage &screen, const QImage &lookup);
    static bool decodeCachedImages(const QByteArray &data, QSize size, QImage *screen, QImage *lookup);
    // The folder the images are kept in once drawn (none unless set: the
    // program sets the user's cache folder), and the file in it.
    static void setImageCacheFolder(const QString &folder);
    static QString cachedImagesPath();

    // Image building (done by the constructor).
    void createScreenImage();
    void createBBCGradient(QImage *image);
    void drawGamutSubImage(QImage *image);
    static QRectF getGamutSubImageRect(const QImage &image);
    void drawCCTGradients(QImage *image, int lowCCT, int highCCT, double saturationFactor);
    void drawCCTInteriorGradient(QImage *image, QPainter &painter, int cctA, int cctB, int tint,
                                 double saturationFactor);
    static void drawCCTGradient(QPainter &painter, const QPolygon &polygon, QPoint start, QPoint end,
                                const QColor &startColor, const QColor &endColor);
    static QColor getCCTGradientColor(int cct, int tint, double saturationFactor);
    static QColor getMaxCCTGradientColor(int cct, int tint, double saturationFactor);
    QColor getMinCCTGradientColor(int cct) const;

    // Offline rendering of a gamut image from the colour value's own
    // conversion (white where a chromaticity is not displayable).
    bool createAndSaveGamutImage(const QString &path);
    static std::unique_ptr<QImage> createBaseImage(int width, QRectF xyRect);
    void fillGamutColors(QImage *image) const;
    void setGamutColor(QImage *image, int x, int y) const;
    static QColor getGamutColor(double x, double y);

    // Screen-colour cache figures.
    int cacheSize() const { return m_cache.size(); }
    quint64 cacheLookups() const { return m_cacheLookups; }
    quint64 cacheHits() const { return m_cacheHits; }

private:
    ColorScreenRepresentation();
    ~ColorScreenRepresentation();
    ColorScreenRepresentation(const ColorScreenRepresentation &) = delete;
    ColorScreenRepresentation &operator=(const ColorScreenRepresentation &) = delete;

    CCTCoordinateValidator m_validator;
    QRectF m_validRect;
    QRectF m_fullRect;
    std::unique_ptr<QImage> m_screenImage;
    std::unique_ptr<QImage> m_lookupImage;
    std::unique_ptr<QImage> m_gamutImage;
    QLinearGradient m_bbcGradient;
    std::unique_ptr<QImage> m_bbcStrip;
    // Least recently used entries leave first; the colours stay the same.
    QCache<QString, QColor> m_cache;
    quint64 m_cacheLookups = 0;
    quint64 m_cacheHits = 0;

    static ColorScreenRepresentation *m_instance;
    static QString s_cacheFolder;
};
