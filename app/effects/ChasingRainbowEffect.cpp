#include "ChasingRainbowEffect.h"

#include "CollapsedLightArray.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <algorithm>
#include <cmath>

using ZQColorPickerLib::ZQColorPickerUtils;

ChasingRainbowEffect::ChasingRainbowEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_startcolor(Qt::green)
{
    m_startcolor.getHsv16(&m_startHue, &m_startSaturation, &m_startValue);
    load(element);
}

quint32 ChasingRainbowEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycletime * 1000));
}

bool ChasingRainbowEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    m_startcolor.getHsv16(&m_startHue, &m_startSaturation, &m_startValue);
    return true;
}

void ChasingRainbowEffect::setCycleTime(double seconds)
{
    m_cycletime = seconds;
    reportCycleTime();
}

void ChasingRainbowEffect::setStartColor(ZQColor color)
{
    m_startcolor = color;
    init();
}

void ChasingRainbowEffect::updateEndTime()
{
    if (m_endtype != END_CYCLE_COUNT)
        return;
    m_end = quint32(truncate(double(m_begin) + m_cycletime * 1000 * double(m_endcyclecount)));
    emit endChanged();
}

void ChasingRainbowEffect::internalUpdateLights()
{
    if (!m_lightArray || m_cycletime == 0)
        return;
    const unsigned alpha =
        unsigned(std::clamp<qint64>(truncate((1 - m_transparency) * double(m_startcolor.alpha16())), 0, 65535));
    const double e = double(getTotalElapsedTime());
    m_hueAdvance = int(truncate((360 / m_cycletime) * (e / 1000.0)));
    const qint64 H = m_startHue;
    if (m_reverseColor) {
        qint64 x = H - m_hueAdvance;
        if (x < 0)
            x = (x % 360 + 360) % 360;
        m_hue = double(x);
    } else {
        quint32 x = quint32(H + m_hueAdvance);
        if (x > 360)
            x = (x - 1) % 360 + 1;
        m_hue = double(x);
    }
    const ColorUtils::TintlockProfileID profile = m_startcolor.getTintlockProfileId();
    if (m_hueSlots.empty())
        m_hueSlots.resize(360);
    if (++m_generation == 0) {
        for (HueSlot &slot : m_hueSlots)
            slot.generation = 0;
        m_generation = 1;
    }
    for (int i = 0; i < m_lightArray->nodeCount; ++i) {
        double h;
        if (m_reverseDir) {
            h = m_hue - i * m_groupoffset;
            if (h < 0) {
                const double r = std::fmod(h, 360.0);
                h = r < 0 ? r + 360.0 : 0.0;
            }
        } else {
            h = m_hue + i * m_groupoffset;
            if (h > 360) {
                const double r = std::fmod(h, 360.0);
                h = r == 0 ? 360.0 : r;
            }
        }
        // Out-of-range offsets (NaN, infinite) give the start hue.
        const int hue = std::isfinite(h) ? int(truncate(h)) : int(H);
        HueSlot &slot = m_hueSlots[size_t(((hue % 360) + 360) % 360)];
        if (slot.generation != m_generation) {
            m_color.setHsv16(hue, m_startSaturation, m_startValue, alpha, profile);
            slot.color = m_color;
            slot.screen = ZQColorPickerUtils::getScreenRepresentationColor(m_color);
            slot.generation = m_generation;
        }
        Light **lights = m_lightArray->nodes[i];
        for (int l = 0; l < m_lightArray->nodeLightCounts[i]; ++l)
            contribute(lights[l], slot.color, slot.screen);
    }
}

QDomElement ChasingRainbowEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("startcolor"), m_startcolor.aName());
    appendKey(doc, element, QStringLiteral("reversecolor"), m_reverseColor ? "1" : "0");
    appendKey(doc, element, QStringLiteral("reversedir"), m_reverseDir ? "1" : "0");
    appendKey(doc, element, QStringLiteral("groupoffset"), number(m_groupoffset));
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycletime));
    return element;
}

void ChasingRainbowEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void ChasingRainbowEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 26:
        m_groupoffset = readDouble(value, 0.5);
        break;
    case 27:
        m_reverseDir = readFlag(value);
        break;
    case 28:
        m_reverseColor = readFlag(value);
        break;
    case 29: {
        const ZQColor color(value);
        if (color.isValid()) {
            m_startcolor = color;
            init();
        }
        break;
    }
    case 49:
        m_cycletime = readDouble(value, 5.0);
        reportCycleTime();
        break;
    default:
        break;
    }
}
