#include "FlashEffect.h"

#include "EffectImageReader.h"
#include "Group.h"
#include "Light.h"
#include "MapModel.h"

#include <QCollator>
#include <QDir>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

// A pixel index from a real coordinate; beyond the int range it is -1,
// which no image holds.
int pixelIndex(double v)
{
    const qint64 t = Effect::truncate(v);
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max())
        return -1;
    return int(t);
}

// Relative place of v between lo and hi; 0 when the span has no size.
double relative(double v, double lo, double hi)
{
    const double span = hi - lo;
    return span == 0 ? 0.0 : (v - lo) / span;
}

} // namespace

FlashEffect::FlashEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_transparentColor(Qt::black)
{
    load(element);
}

quint32 FlashEffect::getCycleTimeMS() const
{
    if (m_fps == 0)
        return 0;
    return quint32(truncate(double(m_frameCount) * 1000.0 / double(m_fps)));
}

quint32 FlashEffect::framePeriod() const
{
    return m_fps == 0 ? 0 : 1000u / m_fps;
}

bool FlashEffect::compareFileNames(const QString &a, const QString &b)
{
    // Runs of digits compare by their value (the collator's numeric mode is
    // not available with every collation backend), the rest by the collator
    // of the default locale.
    static const QCollator collator{QLocale()};
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a.at(i).isDigit();
        const bool digitB = b.at(j).isDigit();
        qsizetype ei = i;
        qsizetype ej = j;
        while (ei < a.size() && a.at(ei).isDigit() == digitA)
            ++ei;
        while (ej < b.size() && b.at(ej).isDigit() == digitB)
            ++ej;
        QStringView runA = QStringView(a).mid(i, ei - i);
        QStringView runB = QStringView(b).mid(j, ej - j);
        int order = 0;
        if (digitA && digitB) {
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            order = runA.size() != runB.size() ? (runA.size() < runB.size() ? -1 : 1) : runA.compare(runB);
        } else {
            order = collator.compare(runA, runB);
        }
        if (order != 0)
            return order < 0;
        i = ei;
        j = ej;
    }
    if ((i < a.size()) != (j < b.size()))
        return i >= a.size();
    return collator.compare(a, b) < 0;
}

bool FlashEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (m_group) {
        m_lights.assign(m_group);
        m_lightCount = m_lights.size();
        setStartDateTime(m_now);
    } else {
        m_lights.clear();
        m_lightCount = 0;
    }
    loadFrames();
    return true;
}

void FlashEffect::refreshLights()
{
    refreshGroupLights(m_group, m_lights, m_lightCount);
}

void FlashEffect::loadFrames()
{
    m_currentFrame = 0;
    if (m_animationDir.isEmpty()) {
        m_frameCount = 0;
        m_animationLoaded = false;
        return;
    }
    const QDir dir(m_animationDir);
    QStringList files = dir.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        m_frameCount = 0;
        m_animationLoaded = false;
        return;
    }
    m_frameCount = int(files.size());
    m_frames.assign(size_t(m_frameCount), QByteArray());
    std::sort(files.begin(), files.end(), compareFileNames);
    m_fileList = files;

    const QString prefix = dir.path() + QLatin1Char('/');
    const QImage first = EffectImageReader::read(prefix + m_fileList.first());
    setupGeometry(first);
    m_frames[0] = getFrameData(first);
    m_framePathPrefix = prefix;
    m_animationLoaded = false;

    if (m_preload) {
        emit initializeProgressDialog(m_frameCount);
        for (int i = 1; i < m_frameCount; ++i) {
            emit updateProgressDialog(i);
            m_frames[size_t(i)] = getFrameData(EffectImageReader::read(prefix + m_fileList.at(i)));
        }
        emit updateProgressDialog(m_frameCount);
    }
    m_animationLoaded = true;
    emit updateFrameCount(QString::number(m_frameCount));
    m_imageWidth = first.width();
    m_imageHeight = first.height();
    m_imageSizeText = QStringLiteral("%1 x %2").arg(m_imageWidth).arg(m_imageHeight);
    emit updateImageSize(m_imageSizeText);
    emit cycleTimeChanged(getCycleTimeMS());
}

void FlashEffect::setupGeometry(const QImage &image)
{
    refreshLightsIfStale();
    if (m_frameCount == 0 || !m_group)
        return;
    m_group->getBounds(m_minX, m_minY, m_maxX, m_maxY);
    const int W = image.width();
    const int H = image.height();
    m_pixelColumn.assign(size_t(std::max(m_lightCount, 0)), -1);
    m_pixelRow.assign(size_t(std::max(m_lightCount, 0)), -1);
    for (int i = 0; i < m_lightCount; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        const Geometry g = light->geometry();
        m_pixelColumn[size_t(i)] = pixelIndex((W - 1) * (relative(g.x, m_minX, m_maxX) * m_scale) + m_xOffset);
        m_pixelRow[size_t(i)] = pixelIndex((H - 1) * (relative(g.y, m_minY, m_maxY) * m_scale) + m_yOffset);
    }
    m_outputSizeText =
        QStringLiteral("%1 x %2").arg(truncate(m_maxX - m_minX)).arg(truncate(m_maxY - m_minY));
    emit updateOutputSize(m_outputSizeText);
}

QByteArray FlashEffect::getFrameData(const QImage &image) const
{
    const int count = std::max(m_lightCount, 0);
    QByteArray data(count * 3, '\0');
    const bool sized = m_pixelColumn.size() == size_t(count) && m_pixelRow.size() == size_t(count);
    if (image.isNull() || !sized)
        return data;
    char *out = data.data();
    for (int i = 0; i < count; ++i) {
        const int x = m_pixelColumn[size_t(i)];
        const int y = m_pixelRow[size_t(i)];
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
            continue;
        const QRgb p = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
        out[3 * i] = char(qRed(p));
        out[3 * i + 1] = char(qGreen(p));
        out[3 * i + 2] = char(qBlue(p));
    }
    return data;
}

QByteArray FlashEffect::frameFromFile(int frame)
{
    m_workImage = EffectImageReader::read(m_framePathPrefix + m_fileList.value(frame));
    return getFrameData(m_workImage);
}

void FlashEffect::internalUpdateLights()
{
    if (!m_animationLoaded || m_frameCount <= 0 || m_frames.size() != size_t(m_frameCount))
        return;
    // A frame rate of 0 or above 1000 has no frame length.
    const quint32 period = framePeriod();
    if (period == 0)
        return;
    const quint32 elapsed = quint32(getTotalElapsedTime());
    qint64 frame = elapsed / period;
    if (frame >= m_frameCount) {
        frame = 0;
        setStartDateTime();
    }
    m_currentFrame = int(frame);

    const int count = std::max(m_lightCount, 0);
    const bool hasPrevious = frame >= 1;
    const bool hasNext = frame < m_frameCount - 1;
    QByteArray current;
    QByteArray previous;
    QByteArray next;
    if (m_preload) {
        current = m_frames[size_t(frame)];
        if (hasPrevious)
            previous = m_frames[size_t(frame - 1)];
        if (hasNext)
            next = m_frames[size_t(frame + 1)];
    } else {
        current = frameFromFile(int(frame));
        if (m_smooth) {
            if (hasPrevious)
                previous = frameFromFile(int(frame - 1));
            if (hasNext)
                next = frameFromFile(int(frame + 1));
        }
    }
    if (current.size() != count * 3)
        return;
    const bool blend =
        m_smooth && hasPrevious && hasNext && previous.size() == count * 3 && next.size() == count * 3;

    // A pixel matches the transparent colour only when that colour is an
    // opaque 8-bit RGB colour of the kind a pixel gives.
    const unsigned transparentRgb = (unsigned(m_transparentColor.red8()) << 16) |
                                    (unsigned(m_transparentColor.green8()) << 8) |
                                    unsigned(m_transparentColor.blue8());
    const bool canMatch = m_transparentEnabled && ZQColor(transparentRgb) == m_transparentColor;

    const uchar *cur = reinterpret_cast<const uchar *>(current.constData());
    const uchar *prev = reinterpret_cast<const uchar *>(previous.constData());
    const uchar *nxt = reinterpret_cast<const uchar *>(next.constData());
    for (int i = 0; i < count; ++i) {
        Light *light = m_lights[i];
        if (!light)
            continue;
        int rgb[3];
        for (int c = 0; c < 3; ++c) {
            const int k = 3 * i + c;
            rgb[c] = blend ? int(nxt[k] * 0.25 + (prev[k] * 0.25 + cur[k] * 0.5)) : cur[k];
        }
        const unsigned packed = (unsigned(rgb[0]) << 16) | (unsigned(rgb[1]) << 8) | unsigned(rgb[2]);
        ZQColor color(packed);
        double a = 1.0;
        if (canMatch && packed == transparentRgb) {
            a = 0;
            color.setAlphaF(0);
        } else if (m_transparency > 0) {
            a *= 1 - m_transparency;
            color.setAlphaF(a);
        }
        QColor screen(rgb[0], rgb[1], rgb[2]);
        screen.setAlphaF(float(a));
        contribute(light, color, screen);
    }
    if (!m_preload)
        m_workImage = QImage();
}

void FlashEffect::setAnimationDir(const QString &dir)
{
    if (dir == m_animationDir)
        return;
    m_animationDir = dir;
    reportCycleTime();
}

void FlashEffect::setPreload(bool on)
{
    if (on == m_preload)
        return;
    m_preload = on;
    init();
}

void FlashEffect::setFps(unsigned fps)
{
    if (fps == m_fps)
        return;
    m_fps = fps;
    reportCycleTime();
}

void FlashEffect::setXOffset(double x)
{
    if (x == m_xOffset)
        return;
    m_xOffset = x;
    init();
}

void FlashEffect::setYOffset(double y)
{
    if (y == m_yOffset)
        return;
    m_yOffset = y;
    init();
}

void FlashEffect::setScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    init();
}

void FlashEffect::setTransparentColor(ZQColor color)
{
    if (color.aName() != m_transparentColor.aName())
        m_transparentColor = color;
}

void FlashEffect::setLoadButton(QVariant)
{
    handleLoadClicked();
}

void FlashEffect::handleLoadClicked()
{
    m_animationLoaded = false;
    init();
}

QDomElement FlashEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("animationdir"), m_animationDir);
    appendKey(doc, element, QStringLiteral("preload"), m_preload ? "1" : "0");
    appendKey(doc, element, QStringLiteral("fps"), QString::number(m_fps));
    appendKey(doc, element, QStringLiteral("xoffset"), number(m_xOffset));
    appendKey(doc, element, QStringLiteral("yoffset"), number(m_yOffset));
    appendKey(doc, element, QStringLiteral("scale"), number(m_scale));
    appendKey(doc, element, QStringLiteral("transcolor"), m_transparentColor.aName());
    appendKey(doc, element, QStringLiteral("transenabled"), m_transparentEnabled ? "1" : "0");
    appendKey(doc, element, QStringLiteral("smooth"), m_smooth ? "1" : "0");
    return element;
}

void FlashEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void FlashEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 39:
        setAnimationDir(value);
        break;
    case 40:
        setPreload(readFlag(value));
        break;
    case 41:
        setFps(readSignedBits(value, 40));
        break;
    case 42:
        setXOffset(readDouble(value, 0.0));
        break;
    case 43:
        setYOffset(readDouble(value, 0.0));
        break;
    case 44:
        setScale(readDouble(value, 1.0));
        break;
    case 45: {
        const ZQColor color(value);
        if (color.isValid())
            setTransparentColor(color);
        break;
    }
    case 46:
        m_transparentEnabled = readFlag(value);
        break;
    case 47:
        m_smooth = readFlagOrTrue(value);
        break;
    default:
        break;
    }
}
