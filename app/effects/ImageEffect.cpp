#include "ImageEffect.h"

#include "EffectImageReader.h"
#include "Group.h"
#include "Light.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

using ZQColorPickerLib::ZQColorPickerUtils;

namespace {

// The colour's 8-bit red, green and blue as a pixel holds them.
unsigned rgb24(const ZQColor &color)
{
    return (unsigned(color.red8()) << 16) | (unsigned(color.green8()) << 8) | unsigned(color.blue8());
}

// The four neighbours' pixels (column, row: 00, 01, 10, 11) weighed at
// (dx, dy): their RGB, and the share of those matching the transparent colour.
struct Bilinear
{
    int rgb[3];
    double transparentShare = 0;
};

Bilinear bilinear(const unsigned (&px)[4], double dx, double dy, bool canMatch, unsigned transparentRgb)
{
    const double w00 = (1 - dx) * (1 - dy);
    const double w01 = (1 - dx) * dy;
    const double w10 = dx * (1 - dy);
    const double w11 = dx * dy;
    Bilinear b;
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        b.rgb[k] = int(double((px[0] >> shift) & 0xff) * w00 + double((px[1] >> shift) & 0xff) * w01 +
                       double((px[2] >> shift) & 0xff) * w10 + double((px[3] >> shift) & 0xff) * w11);
    }
    if (canMatch) {
        b.transparentShare = (px[0] == transparentRgb ? w00 : 0) + (px[1] == transparentRgb ? w01 : 0) +
                             (px[2] == transparentRgb ? w10 : 0) + (px[3] == transparentRgb ? w11 : 0);
    }
    return b;
}

} // namespace

ImageEffect::ImageEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_transparentColor(Qt::black)
    , m_bgColor(Qt::black)
{
    load(element);
}

quint32 ImageEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
}

int ImageEffect::pixelOffset(double units)
{
    const double pixels = std::floor(units / UnitsPerPixel);
    if (!(pixels >= std::numeric_limits<int>::min() && pixels <= std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::min();
    return int(pixels);
}

QString ImageEffect::getImageSize() const
{
    return QStringLiteral("%1 x %2").arg(m_imageWidth).arg(m_imageHeight);
}

QString ImageEffect::getOutputSize() const
{
    return QStringLiteral("%1 x %2")
        .arg(truncate(m_maxX - m_minX) / 12 + 1)
        .arg(truncate(m_maxY - m_minY) / 12 + 1);
}

void ImageEffect::loadImage()
{
    m_image = EffectImageReader::read(m_imageFile);
    if (m_image.isNull())
        return;
    m_imageLoaded = true;
    m_imageWidth = m_image.width();
    m_imageHeight = m_image.height();
    emit updateImageSizeLabel(getImageSize());
}

bool ImageEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (m_group) {
        m_lights.assign(m_group);
        m_lightCount = m_lights.size();
        setStartDateTime(m_now);
        if (!m_imageLoaded)
            loadImage();
        setupGeometry();
    } else {
        m_lights.clear();
        m_lightCount = 0;
    }
    return true;
}

void ImageEffect::refreshLights()
{
    refreshGroupLights(m_group, m_lights, m_lightCount);
}

void ImageEffect::setupGeometry()
{
    refreshLightsIfStale();
    if (!m_group)
        return;
    m_group->getBounds(m_minX, m_minY, m_maxX, m_maxY);
    const size_t count = size_t(std::max(m_lightCount, 0));
    m_columnOffset.assign(count, 0);
    m_rowOffset.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        const Geometry g = light->geometry();
        m_columnOffset[i] = pixelOffset((g.x - m_minX) + (m_maxX - m_minX) * -0.5);
        m_rowOffset[i] = pixelOffset((g.y - m_minY) + (m_maxY - m_minY) * -0.5);
    }
    emit updateOutputSizeLabel(getOutputSize());
}

void ImageEffect::internalUpdateLights()
{
    if (!m_imageLoaded || m_lightCount <= 0 || m_lights.isEmpty() || m_columnOffset.size() != size_t(m_lightCount))
        return;
    // A cycle under one millisecond has no period to divide by.
    const qint64 periodMs = truncate(m_cycleTime * 1000);
    if (periodMs <= 0 || periodMs > qint64(4294967295u))
        return;
    const quint32 period = quint32(periodMs);

    const QColor bgScreen = ZQColorPickerUtils::getScreenRepresentationColor(m_bgColor);
    const unsigned bgRgb = rgb24(m_bgColor);

    const quint32 elapsed = quint32(getTotalElapsedTime());
    const double p = double(elapsed % period) / double(period);
    const double s = (m_endScale - m_startScale) * p + m_startScale;
    const double cx = (m_endX - m_startX) * p + m_startX;
    const double cy = (m_endY - m_startY) * p + m_startY;

    // A pixel matches the transparent colour only when that colour is an
    // opaque 8-bit RGB colour of the kind a pixel gives.
    const unsigned transparentRgb = rgb24(m_transparentColor);
    const bool canMatch = m_transparentEnabled && ZQColor(transparentRgb) == m_transparentColor;
    const int W = m_image.width();
    const int H = m_image.height();
    const auto holds = [W, H](qint64 c, qint64 r) { return c >= 0 && r >= 0 && c < W && r < H; };
    const auto pixel = [&](qint64 c, qint64 r) -> unsigned {
        if (!holds(c, r))
            return bgRgb;
        return reinterpret_cast<const QRgb *>(m_image.constScanLine(int(r)))[c] & 0xffffffu;
    };
    const double keep = 1 - m_transparency;

    for (int i = 0; i < m_lightCount; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        const double u = m_columnOffset[size_t(i)] / s + cx;
        const double v = m_rowOffset[size_t(i)] / s + cy;
        const bool finite = std::isfinite(u) && std::isfinite(v) && std::fabs(u) < 4.0e18 && std::fabs(v) < 4.0e18;
        const qint64 c0 = finite ? qint64(std::floor(u)) : -1;
        const qint64 r0 = finite ? qint64(std::floor(v)) : -1;

        if (m_smooth && finite) {
            const unsigned px[4] = {pixel(c0, r0), pixel(c0, r0 + 1), pixel(c0 + 1, r0), pixel(c0 + 1, r0 + 1)};
            const Bilinear mixed = bilinear(px, u - double(c0), v - double(r0), canMatch, transparentRgb);
            const int *rgb = mixed.rgb;
            const double w = mixed.transparentShare;
            ZQColor color((unsigned(rgb[0] & 0xff) << 16) | (unsigned(rgb[1] & 0xff) << 8) | unsigned(rgb[2] & 0xff));
            color.setAlphaF(std::clamp(1 - w, 0.0, 1.0));
            if (m_transparency > 0)
                color.setAlphaF(color.alphaF() * keep);
            QColor screen(rgb[0] & 0xff, rgb[1] & 0xff, rgb[2] & 0xff);
            screen.setAlphaF(float(color.alphaF()));
            contribute(light, color, screen);
        } else if (finite && holds(c0, r0)) {
            const unsigned rgb = pixel(c0, r0);
            ZQColor color(rgb);
            double a = 1;
            if (canMatch && rgb == transparentRgb) {
                a = 0;
                color.setAlphaF(0);
            } else if (m_transparency > 0) {
                a *= keep;
                color.setAlphaF(a);
            }
            QColor screen(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
            screen.setAlphaF(float(a));
            contribute(light, color, screen);
        } else {
            ZQColor color = m_bgColor;
            if (m_transparency > 0)
                color.setAlphaF(color.alphaF() * keep);
            QColor screen = bgScreen;
            screen.setAlphaF(float(color.alphaF()));
            contribute(light, color, screen);
        }
    }
}

void ImageEffect::setImageFile(const QString &path)
{
    m_imageFile = path;
    loadImage();
}

void ImageEffect::setCycleTime(double seconds)
{
    m_cycleTime = seconds;
    reportCycleTime();
}

void ImageEffect::handleLoadClicked()
{
    m_imageLoaded = false;
    init();
}

QDomElement ImageEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("imagefile"), m_imageFile);
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("startx"), number(m_startX));
    appendKey(doc, element, QStringLiteral("starty"), number(m_startY));
    appendKey(doc, element, QStringLiteral("endx"), number(m_endX));
    appendKey(doc, element, QStringLiteral("endy"), number(m_endY));
    appendKey(doc, element, QStringLiteral("startscale"), number(m_startScale));
    appendKey(doc, element, QStringLiteral("endscale"), number(m_endScale));
    appendKey(doc, element, QStringLiteral("smooth"), m_smooth ? "1" : "0");
    appendKey(doc, element, QStringLiteral("transcolor"), m_transparentColor.aName());
    appendKey(doc, element, QStringLiteral("transenabled"), m_transparentEnabled ? "1" : "0");
    appendKey(doc, element, QStringLiteral("bgcolor"), m_bgColor.aName());
    return element;
}

void ImageEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void ImageEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 48:
        setImageFile(value);
        break;
    case 49:
        setCycleTime(readDouble(value, 5.0));
        break;
    case 50:
        m_startX = readDouble(value, 0.0);
        break;
    case 51:
        m_startY = readDouble(value, 0.0);
        break;
    case 52:
        m_endX = readDouble(value, 0.0);
        break;
    case 53:
        m_endY = readDouble(value, 0.0);
        break;
    case 54:
        m_startScale = readDouble(value, 1.0);
        break;
    case 55:
        m_endScale = readDouble(value, 1.0);
        break;
    case 47:
        m_smooth = readFlagOrTrue(value);
        break;
    case 45: {
        const ZQColor color(value);
        m_transparentColor = color.isValid() ? color : ZQColor(Qt::black);
        break;
    }
    case 46:
        m_transparentEnabled = readFlag(value);
        break;
    case 60: {
        const ZQColor color(value);
        m_bgColor = color.isValid() ? color : ZQColor(Qt::black);
        break;
    }
    default:
        break;
    }
}
