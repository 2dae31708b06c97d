#include "XYTextEffect.h"

#include "Group.h"
#include "Light.h"
#include "MapModel.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

XYTextEffect::XYTextEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_fgColor(Qt::red)
    , m_bgColor(Qt::black)
{
    load(element);
}

quint32 XYTextEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
}

bool XYTextEffect::init()
{
    Group *group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (!group) {
        m_lights.clear();
        m_lightCount = 0;
        return true;
    }
    m_lights.assign(group);
    m_lightCount = m_lights.size();
    setStartDateTime(m_now);
    repaintText();
    setupGeometry();
    return true;
}

void XYTextEffect::refreshLights()
{
    if (!m_model || !m_model->getGroup(m_gid)) {
        m_lights.clear();
        m_lightCount = 0;
        return;
    }
    m_lights.resolve(m_model);
}

void XYTextEffect::repaintText()
{
    QFont font;
    if (!m_fontName.isEmpty())
        font.setFamily(m_fontName);
    font.setWeight(m_bold ? QFont::Bold : QFont::Normal);
    font.setItalic(m_italic);
    if (m_fontSize > 0)
        font.setPixelSize(int(m_fontSize));
    m_font = font;
    if (m_fontSize == 0)
        return;
    const QRect rect = QFontMetrics(m_font).boundingRect(m_text);
    m_textWidth = rect.right() - rect.left() + 1;
    m_textHeight = rect.bottom() - rect.top() + 1;
    if (m_textWidth <= 0 || m_textHeight <= 0)
        return;
    if (qint64(m_textWidth) * qint64(m_textHeight) * 4 > MaxImageBytes)
        return;
    QImage image(m_textWidth, m_textHeight, QImage::Format_RGB32);
    if (image.isNull())
        return;
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(m_font);
    // The rectangle's left edge on column 0, its top on row 1: drawn at x 0
    // a text whose ink starts right of its origin lost its right end.
    painter.drawText(QPoint(-rect.left(), 1 - rect.top()), m_text);
    painter.end();
    m_textImage = image;
}

void XYTextEffect::setupGeometry()
{
    qint64 minX = 2147483647;
    qint64 minY = 2147483647;
    qint64 maxX = -2147483647;
    qint64 maxY = -2147483647;
    for (Light *light : m_lights) {
        if (!light)
            continue;
        const Geometry g = light->geometry();
        if (g.y < double(minY))
            minY = truncate(g.y);
        if (g.y > double(maxY))
            maxY = truncate(g.y);
        if (g.x < double(minX))
            minX = truncate(g.x);
        if (g.x > double(maxX))
            maxX = truncate(g.x);
    }
    m_minX = clampToInt(minX);
    m_minY = clampToInt(minY);
    m_maxX = clampToInt(maxX);
    m_maxY = clampToInt(maxY);
    m_imageWidth = m_textImage.width();
    m_imageHeight = m_textImage.height();
    m_lightColumn.assign(size_t(m_lights.size()), 0);
    m_lightRow.assign(size_t(m_lights.size()), 0);
    const double spanX = double(m_maxX) - double(m_minX);
    const double spanY = double(m_maxY) - double(m_minY);
    const double side = double(m_fontSize) - 1;
    for (size_t i = 0; i < size_t(m_lights.size()); ++i) {
        Light *light = m_lights[int(i)];
        if (!light || m_imageHeight == 0)
            continue;
        const Geometry g = light->geometry();
        // A group without width or height puts its lights at 0 on that axis.
        const double rx = spanX == 0 ? 0.0 : (g.x - double(m_minX)) / spanX;
        const double ry = spanY == 0 ? 0.0 : (g.y - double(m_minY)) / spanY;
        m_lightColumn[i] = clampToInt(truncate(side * rx));
        m_lightRow[i] = clampToInt(truncate(side * ry));
    }
}

QRgb XYTextEffect::getSmoothedPixel(int x, int y) const
{
    const QRect bounds = m_textImage.rect();
    if (!bounds.contains(x, y) || !bounds.contains(x - 1, y - 1) || !bounds.contains(x + 1, y + 1))
        return m_textImage.pixel(x, y);
    int r = 0;
    int g = 0;
    int b = 0;
    for (int yy = y - 1; yy <= y + 1; ++yy) {
        const QRgb *line = reinterpret_cast<const QRgb *>(m_textImage.constScanLine(yy));
        for (int xx = x - 1; xx <= x + 1; ++xx) {
            r += qRed(line[xx]);
            g += qGreen(line[xx]);
            b += qBlue(line[xx]);
        }
    }
    return qRgb(r / 9, g / 9, b / 9);
}

void XYTextEffect::internalUpdateLights()
{
    // No cycle length or no window size: nothing to draw.
    const qint64 period = truncate(m_cycleTime * 1000);
    if (m_fontSize == 0 || !(m_cycleTime > 0) || period <= 0 || period > qint64(4294967295u))
        return;
    const quint32 position = quint32(getTotalElapsedTime()) % quint32(period);
    const double progress = double(position) / (m_cycleTime * 1000);
    const int W = m_imageWidth;
    const int H = m_imageHeight;
    m_scrollOffset = double(H + W) * progress - H;
    if (m_lightCount <= 0 || m_lightColumn.size() != size_t(m_lights.size()))
        return;

    const qint64 d = qint64(H) - qint64(m_fontSize);
    const double t = m_transparency;
    const int fr = m_fgColor.red(), fg = m_fgColor.green(), fb = m_fgColor.blue();
    const int br = m_bgColor.red(), bgG = m_bgColor.green(), bb = m_bgColor.blue();
    const auto share = [this, t](double m) {
        if (m_fgTransparency && m_bgTransparency)
            return 1.0;
        if (m_fgTransparency)
            return 1 - (1 - t) * (1 - m);
        if (m_bgTransparency)
            return 1 - (1 - t) * m;
        return t;
    };
    const bool holdsImage = !m_textImage.isNull() && m_textImage.width() == W && m_textImage.height() == H;
    for (size_t i = 0; i < size_t(m_lights.size()); ++i) {
        Light *light = m_lights[int(i)];
        if (!light)
            continue;
        const qint64 c = truncate(m_lightColumn[i] + m_scrollOffset) - (m_scrollOffset <= 0 ? 1 : 0) + d;
        const qint64 r = qint64(m_lightRow[i]) + d;
        double m = 0;
        if (holdsImage && c >= 0 && r >= 0 && c < W && r < H) {
            const QRgb p = m_smooth ? getSmoothedPixel(int(c), int(r))
                                    : reinterpret_cast<const QRgb *>(m_textImage.constScanLine(int(r)))[c];
            m = qRed(p) > 64 ? 1.0 : 0.0;
        }
        // Outside the image the background's flag holds as inside it.
        const int red = int((fr - br) * m + br);
        const int green = int((fg - bgG) * m + bgG);
        const int blue = int((fb - bb) * m + bb);
        const double tr = share(m);
        ZQColor color((unsigned(red & 0xff) << 16) | (unsigned(green & 0xff) << 8) | unsigned(blue & 0xff));
        color.setAlphaF(1 - tr);
        contributeColor(light, color, tr);
    }
}

void XYTextEffect::setText(const QString &text)
{
    m_text = text;
    init();
}

void XYTextEffect::setFontName(const QString &name)
{
    m_fontName = name;
    init();
}

void XYTextEffect::setFontSize(unsigned size)
{
    m_fontSize = std::min<quint32>(size, MaxFontSize);
    init();
}

void XYTextEffect::setFontBold(bool on)
{
    m_bold = on;
    init();
}

void XYTextEffect::setFontItalic(bool on)
{
    m_italic = on;
    init();
}

void XYTextEffect::setFgColor(QColor color)
{
    m_fgColor = color;
    init();
}

void XYTextEffect::setFgTransparency(bool on)
{
    m_fgTransparency = on;
    init();
}

void XYTextEffect::setBgColor(QColor color)
{
    m_bgColor = color;
    init();
}

void XYTextEffect::setBgTransparency(bool on)
{
    m_bgTransparency = on;
    init();
}

void XYTextEffect::setCycleTime(double seconds)
{
    m_cycleTime = seconds;
    reportCycleTime();
}

QDomElement XYTextEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("text"), m_text);
    appendKey(doc, element, QStringLiteral("font"), m_fontName);
    appendKey(doc, element, QStringLiteral("fontsize"), QString::number(m_fontSize));
    appendKey(doc, element, QStringLiteral("bold"), m_bold ? "1" : "0");
    appendKey(doc, element, QStringLiteral("italic"), m_italic ? "1" : "0");
    appendKey(doc, element, QStringLiteral("smooth"), m_smooth ? "1" : "0");
    appendKey(doc, element, QStringLiteral("fgcolor"), m_fgColor.name());
    appendKey(doc, element, QStringLiteral("fgtrans"), m_fgTransparency ? "1" : "0");
    appendKey(doc, element, QStringLiteral("bgcolor"), m_bgColor.name());
    appendKey(doc, element, QStringLiteral("bgtrans"), m_bgTransparency ? "1" : "0");
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    return element;
}

void XYTextEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void XYTextEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 89:
        setText(value);
        break;
    case 90:
        setFontName(value);
        break;
    case 91:
        // Negative and huge sizes are held to the largest size.
        setFontSize(readSignedBits(value, 100));
        break;
    case 92:
        setFontBold(readFlag(value));
        break;
    case 93:
        setFontItalic(readFlag(value));
        break;
    case 47:
        m_smooth = readFlag(value);
        break;
    case 59: {
        const QColor color = readQColor(value);
        setFgColor(color.isValid() ? color : QColor(Qt::red));
        break;
    }
    case 65:
        setFgTransparency(readFlag(value));
        break;
    case 60: {
        const QColor color = readQColor(value);
        setBgColor(color.isValid() ? color : QColor(Qt::black));
        break;
    }
    case 66:
        setBgTransparency(readFlag(value));
        break;
    case 49:
        setCycleTime(readDouble(value, 5.0));
        break;
    default:
        break;
    }
}
