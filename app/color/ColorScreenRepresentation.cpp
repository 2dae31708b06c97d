#include "ColorScreenRepresentation.h"

#include "CCTImageUtils.h"
#include "CCTUtils.h"

#include "dictionary/CheckedSave.h"
#include "dictionary/GuardedFileRead.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

// Generated for the "ColorPicker" resource bundle.
int qInitResources_ColorPicker();

namespace {

const char *const kGamutResource = ":/RGBGamut.png";
constexpr int kGamutWidth = 2400;
constexpr double kDuvLimit = 0.001;

// The cache file: magic, version, the Qt version that drew the images, their
// size, then each image's premultiplied pixels compressed.
constexpr quint32 kCacheMagic = 0x56435349; // "VCSI"
constexpr quint32 kCacheVersion = 1;
constexpr qint64 kCacheFileLimit = 64 * 1024 * 1024;

bool decodeImage(const QByteArray &packed, QSize size, QImage *image)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    // qUncompress's first four bytes give the length: checked before it
    // allocates anything.
    if (packed.size() < 4 || qFromBigEndian<quint32>(packed.constData()) != quint32(bytes))
        return false;
    const QByteArray pixels = qUncompress(packed);
    if (pixels.size() != bytes)
        return false;
    QImage decoded(size, QImage::Format_ARGB32_Premultiplied);
    if (decoded.isNull())
        return false;
    const qsizetype row = qsizetype(size.width()) * 4;
    for (int y = 0; y < size.height(); ++y)
        memcpy(decoded.scanLine(y), pixels.constData() + y * row, size_t(row));
    *image = decoded;
    return true;
}

QByteArray encodeImage(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qsizetype row = qsizetype(pixels.width()) * 4;
    QByteArray raw;
    raw.resize(row * pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        memcpy(raw.data() + y * row, pixels.constScanLine(y), size_t(row));
    return qCompress(raw, 1);
}

QColor pixelAt(const QImage &image, QPoint p)
{
    const QPoint q(qBound(0, p.x(), image.width() - 1), qBound(0, p.y(), image.height() - 1));
    return QColor(image.pixel(q));
}

} // namespace

ColorScreenRepresentation *ColorScreenRepresentation::m_instance = nullptr;
QString ColorScreenRepresentation::s_cacheFolder;

ColorScreenRepresentation *ColorScreenRepresentation::instance()
{
    if (!m_instance)
        m_instance = new ColorScreenRepresentation();
    return m_instance;
}

void ColorScreenRepresentation::requestDelete()
{
    delete m_instance;
    m_instance = nullptr;
}

ColorScreenRepresentation::ColorScreenRepresentation()
    : m_validRect(0.235, 0.475, 0.305, -0.23)
    , m_fullRect(0.1, 0.65, 0.6, -0.65)
    , m_cache(ScreenCacheLimit)
{
    qInitResources_ColorPicker();
    createScreenImage();
    m_validator.calculateValidxyArea(m_screenImage.get(), m_validRect);
}

ColorScreenRepresentation::~ColorScreenRepresentation() = default;

// ---------------------------------------------------------------------------
// On-screen colours

QColor ColorScreenRepresentation::getScreenRepresentationColor(const ZQColor &color)
{
    return getScreenRepresentationColor(color, color.spec());
}

QColor ColorScreenRepresentation::getScreenRepresentationColor(const ZQColor &color, ZQColor::Spec spec)
{
    switch (spec) {
    case ZQColor::Yxy: {
        const QPointF xy(color.getx(), color.gety());
        if (xyPointIsWithinExpandedValidxyArea(xy))
            return getxyScreenRepresentationColor(color);
        return color.getQColor();
    }
    case ZQColor::NChannel:
        if (color.getRenderType() == 1 && isNChannelColorWithinValidxyArea(color))
            return getxyScreenRepresentationColor(color);
        return color.getQColor();
    default:
        return color.getQColor();
    }
}

QColor ColorScreenRepresentation::getxyScreenRepresentationColor(const ZQColor &color)
{
    const QString key = color.aName();
    ++m_cacheLookups;
    if (const QColor *cached = m_cache.object(key)) {
        ++m_cacheHits;
        return *cached;
    }
    int cct = 0, tint = 0;
    if (!CCTUtils::getCCTAndTintFromxy(color.getx(), color.gety(), cct, tint))
        cct = tint = 0;
    const int used = std::min(tint, getMaxValidTintForCCT(cct));
    const QPoint p = CCTImageUtils::getPointFromCCTAndTint(cct, used, m_validRect, m_lookupImage->rect());
    const QColor q = pixelAt(*m_lookupImage, p);
    // Brightness from the colour's Y; fromHsvF takes 0..1 only.
    const float value = float(qBound(0.0, color.getY(), 1.0));
    const QColor result = QColor::fromHsvF(q.hueF(), q.saturationF(), value, float(color.alpha32() / 4294967295.0));
    m_cache.insert(key, new QColor(result));
    return result;
}

QColor ColorScreenRepresentation::getNChannelScreenRepresentationColor(const ZQColor &color)
{
    if (isNChannelColorWithinValidxyArea(color))
        return getxyScreenRepresentationColor(color);
    return color.getQColor();
}

QColor ColorScreenRepresentation::getColorForCCTTint(int cct, int tint)
{
    const QColor c = pixelAt(*m_lookupImage, getPointFromCCTAndTint(cct, tint, m_lookupImage.get()));
    return QColor(c.red(), c.green(), c.blue());
}

ZQColor ColorScreenRepresentation::getDefaultRGBSwatchColor()
{
    return ZQColor(QColor(Qt::white));
}

ZQColor ColorScreenRepresentation::getDefaultxySwatchColor()
{
    double x = 0.0, y = 0.0;
    CCTUtils::getxyFromCCTAndTint(4000, 0, x, y);
    ZQColor color;
    color.setx(x);
    color.sety(y);
    color.setY(1.0);
    return color;
}

ZQColor ColorScreenRepresentation::getClosestValidxyColor(const ZQColor &color) const
{
    const QPointF p = getClosestxyPointInValidxyArea(QPointF(color.getx(), color.gety()));
    ZQColor result;
    result.setYxyF(color.getY(), p.x(), p.y(), color.alpha32() / 4294967295.0, ColorUtils::ProfileGenericRGB);
    return result;
}

// ---------------------------------------------------------------------------
// The valid area

bool ColorScreenRepresentation::isNChannelColorWithinValidxyArea(const ZQColor &color) const
{
    if (color.isBlack())
        return true;
    const ZQColor yxy = color.toYxy(ColorUtils::ChannelConfiguration(0), ColorUtils::TintlockProfileID(-1));
    return xyPointIsWithinExpandedValidxyArea(QPointF(yxy.getx(), yxy.gety()));
}

bool ColorScreenRepresentation::xypointIsWithinValidxyArea(QPointF xy, bool expanded) const
{
    return expanded ? xyPointIsWithinExpandedValidxyArea(xy) : m_validator.xypointIsWithinValidxyArea(xy);
}

bool ColorScreenRepresentation::xyPointIsWithinExpandedValidxyArea(QPointF xy) const
{
    const QPointF nearest = m_validator.getClosestxyPointInValidxyArea(xy);
    return CCTUtils::getDuvFromxy(xy.x(), xy.y(), nearest.x(), nearest.y()) < kDuvLimit;
}

QPointF ColorScreenRepresentation::getClosestxyPointInValidxyArea(QPointF xy) const
{
    return m_validator.getClosestxyPointInValidxyArea(xy);
}

QPoint ColorScreenRepresentation::getClosestBasePointInValidxyScreenArea(QPoint p) const
{
    return m_validator.getClosestBasePointInValidxyScreenArea(p);
}

bool ColorScreenRepresentation::pointIsWithinValidxyScreenArea(QPoint p) const
{
    return m_validator.pointIsWithinValidxyScreenArea(p);
}

int ColorScreenRepresentation::getMaxValidTintForCCT(int cct) const
{
    return m_validator.getMaxValidTintForCCT(cct);
}

CCTCoordinateValidator::IsoLineAttributes ColorScreenRepresentation::getIsoLineAttributes(int index)
{
    return CCTCoordinateValidator::getIsoLineAttributes(index);
}

// ---------------------------------------------------------------------------
// Geometry

bool ColorScreenRepresentation::getxyFromCCTAndTint(int cct, int tint, double &x, double &y)
{
    return CCTUtils::getxyFromCCTAndTint(cct, tint, x, y);
}

QPoint ColorScreenRepresentation::getPointFromCCT(int cct, QImage *image) const
{
    return CCTImageUtils::getPointFromCCT(cct, m_validRect, image->rect());
}

QPoint ColorScreenRepresentation::getPointFromCCTAndTint(int cct, int tint, QImage *image) const
{
    return CCTImageUtils::getPointFromCCTAndTint(cct, tint, m_validRect, image->rect());
}

QPoint ColorScreenRepresentation::getPointFromCCTAndUnboundedTint(int cct, int tint, QImage *image) const
{
    return CCTImageUtils::getPointFromCCTAndUnboundedTint(cct, tint, m_validRect, image->rect());
}

QPoint ColorScreenRepresentation::getPointFromxy(double x, double y, QImage *image) const
{
    return CCTImageUtils::getPointFromxy(x, y, m_validRect, image->rect());
}

void ColorScreenRepresentation::getxyFromPoint(QPoint p, double &x, double &y, QImage *image) const
{
    CCTImageUtils::getxyFromPoint(x, y, m_validRect, p, image->rect());
}

double ColorScreenRepresentation::getxyRectWidth(QRectF rect)
{
    return CCTImageUtils::getxyRectWidth(rect);
}

double ColorScreenRepresentation::getxyRectHeight(QRectF rect)
{
    return CCTImageUtils::getxyRectHeight(rect);
}

// ---------------------------------------------------------------------------
// Images

void ColorScreenRepresentation::setImageCacheFolder(const QString &folder)
{
    s_cacheFolder = folder;
}

QString ColorScreenRepresentation::cachedImagesPath()
{
    return s_cacheFolder.isEmpty() ? QString() : s_cacheFolder + QStringLiteral("/colour-screen-images.bin");
}

QByteArray ColorScreenRepresentation::encodeCachedImages(const QImage &screen, const QImage &lookup)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << kCacheMagic << kCacheVersion << quint32(QT_VERSION) << quint32(screen.width()) << quint32(screen.height())
        << encodeImage(screen) << encodeImage(lookup);
    return data;
}

bool ColorScreenRepresentation::decodeCachedImages(const QByteArray &data, QSize size, QImage *screen, QImage *lookup)
{
    QDataStream in(data);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 magic = 0, version = 0, qt = 0, width = 0, height = 0;
    in >> magic >> version >> qt >> width >> height;
    if (in.status() != QDataStream::Ok || magic != kCacheMagic || version != kCacheVersion || qt != QT_VERSION
        || width != quint32(size.width()) || height != quint32(size.height()))
        return false;
    QByteArray packedScreen, packedLookup;
    in >> packedScreen >> packedLookup;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    QImage first, second;
    if (!decodeImage(packedScreen, size, &first) || !decodeImage(packedLookup, size, &second))
        return false;
    *screen = first;
    *lookup = second;
    return true;
}

void ColorScreenRepresentation::createScreenImage()
{
    if (m_screenImage)
        return;
    const int height = int(ImageWidth * 0.23 / 0.305);
    // The images are the same on every run: drawn once, then read from the
    // cache folder.
    const QString cache = cachedImagesPath();
    QByteArray cached;
    QImage screen, lookup;
    if (!cache.isEmpty() && GuardedFileRead::read(cache, kCacheFileLimit, &cached, nullptr)
        && decodeCachedImages(cached, QSize(ImageWidth, height), &screen, &lookup)) {
        m_screenImage = std::make_unique<QImage>(screen);
        m_lookupImage = std::make_unique<QImage>(lookup);
        createBBCGradient(m_screenImage.get());
        return;
    }
    m_screenImage = std::make_unique<QImage>(ImageWidth, height, QImage::Format_ARGB32_Premultiplied);
    m_screenImage->fill(Qt::transparent);
    drawGamutSubImage(m_screenImage.get());
    createBBCGradient(m_screenImage.get());
    drawCCTGradients(m_screenImage.get(), getMinCCT() + getCCTStepSize(), getMaxCCT(), 0.85);

    m_lookupImage = std::make_unique<QImage>(ImageWidth, height, QImage::Format_ARGB32_Premultiplied);
    m_lookupImage->fill(Qt::transparent);
    drawGamutSubImage(m_lookupImage.get());
    drawCCTGradients(m_lookupImage.get(), getMinCCT() - 5 * getCCTStepSize(), getMaxCCT() + 50 * getCCTStepSize(),
                     0.25);
    if (!cache.isEmpty() && QDir().mkpath(QFileInfo(cache).absolutePath()))
        CheckedSave::write(cache, encodeCachedImages(*m_screenImage, *m_lookupImage));
}

void ColorScreenRepresentation::createBBCGradient(QImage *image)
{
    if (m_bbcStrip)
        return;
    m_bbcStrip = std::make_unique<QImage>(image->width(), 10, QImage::Format_ARGB32_Premultiplied);
    m_bbcGradient = QLinearGradient(0, 0, 1, 0);
    m_bbcGradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    auto stop = [](int cct) { return (10000.0 - cct) / (10000.0 - 2000.0); };
    m_bbcGradient.setColorAt(stop(10000), QColor(0xCC, 0xE5, 0xFF));
    m_bbcGradient.setColorAt(stop(4000), QColor(0xFF, 0xFF, 0xFF));
    m_bbcGradient.setColorAt(stop(2700), QColor(0xFF, 0xE5, 0xCA));
    m_bbcGradient.setColorAt(stop(2000), QColor(0xFF, 0xAF, 0x66));
    QPainter painter(m_bbcStrip.get());
    painter.fillRect(m_bbcStrip->rect(), QBrush(m_bbcGradient));
}

void ColorScreenRepresentation::drawGamutSubImage(QImage *image)
{
    const QImage gamut(QString::fromLatin1(kGamutResource));
    if (gamut.isNull()) {
        qWarning("ColorScreenRepresentation: gamut image %s missing", kGamutResource);
        return;
    }
    QPainter painter(image);
    painter.drawImage(QRectF(image->rect()), gamut, getGamutSubImageRect(gamut));
}

QRectF ColorScreenRepresentation::getGamutSubImageRect(const QImage &image)
{
    const double W = image.width(), H = image.height();
    return QRectF(0.225 * W, H - 0.7307692307692307 * H, 0.5083333333333334 * W, 0.3538461538461538 * H);
}

void ColorScreenRepresentation::drawCCTGradients(QImage *image, int lowCCT, int highCCT, double saturationFactor)
{
    QPainter painter(image);
    painter.setPen(Qt::NoPen);
    const int edge = getMinTint() - getGradientEdgeTint();
    if (highCCT <= lowCCT)
        return;
    int a = highCCT;
    do {
        drawCCTInteriorGradient(image, painter, a, a - getGradientWidth(),
                                getMaxValidTintForCCT(a) + getGradientEdgeTint(), saturationFactor);
        drawCCTInteriorGradient(image, painter, a, a - getGradientWidth(), edge, saturationFactor);
        a -= getGradientStepSize();
    } while (a > lowCCT);
}

void ColorScreenRepresentation::drawCCTInteriorGradient(QImage *image, QPainter &painter, int cctA, int cctB, int tint,
                                                        double saturationFactor)
{
    const QPoint p0 = getPointFromCCTAndUnboundedTint(cctA, 0, image);
    const QPoint p1 = getPointFromCCTAndUnboundedTint(cctA, tint, image);
    const QPoint p2 = getPointFromCCTAndUnboundedTint(cctB, 0, image);
    const QPoint p3 = getPointFromCCTAndUnboundedTint(cctB, tint, image);
    const QPolygon polygon({p0, p1, p3, p2, p0});
    const QPoint start = CCTImageUtils::roundPoint(QPointF(p1 + p3) / 2.0);
    const QPoint end = CCTImageUtils::roundPoint(QPointF(p0 + p2) / 2.0);
    drawCCTGradient(painter, polygon, start, end, getCCTGradientColor(cctA, tint, saturationFactor),
                    getMinCCTGradientColor(cctB));
}

void ColorScreenRepresentation::drawCCTGradient(QPainter &painter, const QPolygon &polygon, QPoint start, QPoint end,
                                                const QColor &startColor, const QColor &endColor)
{
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0.0, startColor);
    gradient.setColorAt(1.0, endColor);
    painter.setBrush(gradient);
    painter.drawPolygon(polygon, Qt::OddEvenFill);
}

QColor ColorScreenRepresentation::getCCTGradientColor(int cct, int tint, double saturationFactor)
{
    double x = 0.0, y = 0.0;
    CCTUtils::getxyFromCCTAndTint(cct, tint, x, y);
    const QColor q = CCTCoordinateValidator::unitYxyScreenColor(x, y);
    return QColor::fromHsv(q.hue(), int(q.saturation() * saturationFactor), q.value(), 255);
}

QColor ColorScreenRepresentation::getMaxCCTGradientColor(int cct, int tint, double saturationFactor)
{
    return getCCTGradientColor(cct, tint, saturationFactor);
}

QColor ColorScreenRepresentation::getMinCCTGradientColor(int cct) const
{
    const int width = m_bbcStrip->width();
    const int c = qBound(getMinCCT(), cct, getMaxCCT());
    int px = int(width * double(getMaxCCT() - c) / (getMaxCCT() - getMinCCT()));
    px = std::min(px, width - 2);
    if (px < 3)
        px = 2;
    return QColor(m_bbcStrip->pixel(px, 5));
}

// ---------------------------------------------------------------------------
// Offline gamut rendering

bool ColorScreenRepresentation::createAndSaveGamutImage(const QString &path)
{
    if (!m_gamutImage) {
        m_gamutImage = createBaseImage(kGamutWidth, m_fullRect);
        m_gamutImage->fill(Qt::white);
        fillGamutColors(m_gamutImage.get());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!m_gamutImage->save(&file, "PNG", 75)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::unique_ptr<QImage> ColorScreenRepresentation::createBaseImage(int width, QRectF xyRect)
{
    const int height = int(width * std::fabs(xyRect.height()) / std::fabs(xyRect.width()));
    return std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
}

void ColorScreenRepresentation::fillGamutColors(QImage *image) const
{
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            setGamutColor(image, x, y);
}

void ColorScreenRepresentation::setGamutColor(QImage *image, int x, int y) const
{
    double cx = 0.0, cy = 0.0;
    CCTImageUtils::getxyFromPoint(cx, cy, m_fullRect, QPoint(x, y), image->rect());
    const QColor c = getGamutColor(cx, cy);
    if (c != QColor(Qt::black))
        image->setPixelColor(x, y, c);
}

QColor ColorScreenRepresentation::getGamutColor(double x, double y)
{
    return CCTCoordinateValidator::unitYxyScreenColor(x, y);
}
