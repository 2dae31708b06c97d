#include "RandomColorEffect.h"

#include "CollapsedLightArray.h"
#include "EffectRandom.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <algorithm>
#include <cstdlib>

using ZQColorPickerLib::ZQColorPickerUtils;

RandomColorEffect::RandomColorEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_startcolor(Qt::green)
{
    load(element);
}

quint32 RandomColorEffect::getCycleTimeMS() const
{
    return quint32(truncate(double(m_cycleCount) * (m_timePerColor * 1000)));
}

bool RandomColorEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    EffectRandom::reseed();
    m_startcolor.getHsv16(&m_startHue, &m_startSaturation, &m_startValue, &m_startAlpha);
    m_hues.assign(m_cycleCount, 0);
    if (!m_hues.empty())
        m_hues[0] = m_startHue;
    for (size_t i = 1; i < m_hues.size(); ++i)
        m_hues[i] = m_hues[i - 1] + std::rand() % 240 + 60;
    return true;
}

void RandomColorEffect::setStartColor(ZQColor color)
{
    m_startcolor = color;
    init();
}

void RandomColorEffect::setTime(double seconds)
{
    m_timePerColor = seconds;
    reportCycleTime();
}

void RandomColorEffect::setCycleCount(unsigned count)
{
    m_cycleCount = std::min<quint32>(count, MaxCycleCount);
    init();
    reportCycleTime();
}

void RandomColorEffect::internalUpdateLights()
{
    if (!m_group || !m_lightArray || m_timePerColor == 0.0 || m_cycleCount == 0 || m_lightArray->nodeCount == 0)
        return;
    if (m_hues.size() != m_cycleCount)
        return;
    const double T = m_timePerColor * 1000;
    const qint64 step = truncate(T);
    const qint64 cycle = truncate(double(m_cycleCount) * T);
    // No valid step length: nothing to draw.
    if (step <= 0 || cycle <= 0 || step > qint64(4294967295u) || cycle > qint64(4294967295u))
        return;
    quint32 e = quint32(getTotalElapsedTime());
    const quint32 d = quint32(truncate(m_offset * 1000));
    const double a = m_startcolor.alphaF() * (1 - m_transparency);
    const qint64 fadeStart = truncate((m_timePerColor - m_fadetime) * 1000);
    const ColorUtils::TintlockProfileID profile = m_startcolor.getTintlockProfileId();
    // Successive nodes mostly share a step: its two colours and their screen
    // colours are made once per run of nodes. A fading colour depends on the
    // step and the time into it only, so one frame makes each pair once.
    const bool screens = screenColorsWanted();
    quint32 cachedStep = m_cycleCount;
    StepColors colors;
    bool steadyMade = false;
    ZQColor steadyColor;
    QColor steadyScreen;
    if (m_fading.empty())
        m_fading.resize(FadingSlots);
    ++m_fadingFrame;
    for (int p = 0; p < m_lightArray->nodeCount; ++p) {
        e += d;
        const quint32 g = e % quint32(step);
        const quint32 k = std::min<quint32>(quint32(double(e % quint32(cycle)) / T), m_cycleCount - 1);
        const double h = g > quint32(fadeStart) ? (T - double(g)) / (m_fadetime * 1000) : 1.0;
        if (k != cachedStep) {
            cachedStep = k;
            makeStepColors(k, profile, screens, colors);
            steadyMade = false;
        }
        const bool steady = h == 1.0;
        if (steady && steadyMade) {
            contributeNode(p, steadyColor, steadyScreen);
            continue;
        }
        Fading &slot = m_fading[((k * 0x9e3779b1u) ^ (g * 0x85ebca77u)) >> (32 - FadingBits)];
        if (!steady && slot.frame == m_fadingFrame && slot.step == k && slot.into == g) {
            contributeNode(p, slot.color, slot.screen);
            continue;
        }
        ZQColor color;
        QColor screen;
        mixStepColors(colors, h, screens, a, color, screen);
        if (steady) {
            steadyMade = true;
            steadyColor = color;
            steadyScreen = screen;
        } else {
            slot.frame = m_fadingFrame;
            slot.step = k;
            slot.into = g;
            slot.color = color;
            slot.screen = screen;
        }
        contributeNode(p, color, screen);
    }
}

void RandomColorEffect::makeStepColors(quint32 step, ColorUtils::TintlockProfileID profile, bool screens,
                                       StepColors &colors) const
{
    colors.current.setHsv16(m_hues[step], m_startSaturation, m_startValue, m_startAlpha, profile);
    colors.next.setHsv16(m_hues[step + 1 < m_cycleCount ? step + 1 : 0], m_startSaturation, m_startValue,
                         m_startAlpha, profile);
    if (screens) {
        colors.currentScreen = ZQColor(ZQColorPickerUtils::getScreenRepresentationColor(colors.current));
        colors.nextScreen = ZQColor(ZQColorPickerUtils::getScreenRepresentationColor(colors.next));
    }
}

void RandomColorEffect::mixStepColors(const StepColors &colors, double fade, bool screens, double alpha,
                                      ZQColor &color, QColor &screen) const
{
    color = ZQColor::blend(colors.current, colors.next, 1 - fade);
    if (screens) {
        const ZQColor mixed = ZQColor::blend(colors.currentScreen, colors.nextScreen, 1 - fade);
        screen = ZQColorPickerUtils::getScreenRepresentationColor(mixed);
    }
    if (m_transparency > 0) {
        color.setAlphaF(alpha);
        if (screens)
            screen.setAlphaF(alpha);
    }
}

void RandomColorEffect::contributeNode(int node, const ZQColor &color, const QColor &screen)
{
    Light **lights = m_lightArray->nodes[node];
    for (int l = 0; l < m_lightArray->nodeLightCounts[node]; ++l)
        contribute(lights[l], color, screen);
}

QDomElement RandomColorEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("startcolor"), m_startcolor.aName());
    appendKey(doc, element, QStringLiteral("time"), number(m_timePerColor));
    appendKey(doc, element, QStringLiteral("fadetime"), number(m_fadetime));
    appendKey(doc, element, QStringLiteral("cyclecount"), QString::number(m_cycleCount));
    appendKey(doc, element, QStringLiteral("offset"), number(m_offset));
    return element;
}

void RandomColorEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void RandomColorEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 29: {
        const ZQColor color(value);
        setStartColor(color.isValid() ? color : ZQColor(Qt::green));
        break;
    }
    case 33:
        m_timePerColor = readDouble(value, 5.0);
        reportCycleTime();
        break;
    case 56:
        m_fadetime = readDouble(value, 0.5);
        break;
    case 57: {
        // Negative or huge counts are held to the longest cycle.
        bool ok = false;
        const int count = value.toInt(&ok);
        m_cycleCount = !ok ? 10 : count < 0 ? MaxCycleCount : std::min<quint32>(quint32(count), MaxCycleCount);
        init();
        reportCycleTime();
        break;
    }
    case 58:
        m_offset = readDouble(value, 0.0);
        break;
    default:
        break;
    }
}
