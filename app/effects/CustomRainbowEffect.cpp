#include "CustomRainbowEffect.h"

#include "CollapsedLightArray.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <algorithm>

using ZQColorPickerLib::ZQColorPickerUtils;

CustomRainbowEffect::CustomRainbowEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
{
    load(element);
}

CustomRainbowEffect::~CustomRainbowEffect()
{
    qDeleteAll(m_palette);
}

quint32 CustomRainbowEffect::getCycleTimeMS() const
{
    quint32 total = 0;
    for (const colorEntry *entry : m_palette)
        total += quint32(truncate((entry->duration + entry->fade) * 1000));
    return total;
}

bool CustomRainbowEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    refreshCycleTime();
    return true;
}

void CustomRainbowEffect::refreshCycleTime()
{
    m_totalTime = getCycleTimeMS();
    emit cycleTimeChanged(m_totalTime);
}

void CustomRainbowEffect::setGroupOffset(double seconds)
{
    m_groupOffset = seconds;
    init();
}

void CustomRainbowEffect::freeEntriesNotIn(const QList<colorEntry *> &keep)
{
    for (colorEntry *entry : qAsConst(m_palette)) {
        if (!keep.contains(entry))
            delete entry;
    }
}

void CustomRainbowEffect::setPaletteColors(QList<colorEntry *> list)
{
    list.removeAll(nullptr);
    freeEntriesNotIn(list);
    m_palette = list;
    init();
}

void CustomRainbowEffect::addColorEntryItem(colorEntry *entry)
{
    if (entry)
        m_palette.append(entry);
    init();
}

void CustomRainbowEffect::removeColorEntryItem(int index)
{
    if (inPalette(index)) {
        colorEntry *entry = m_palette.takeAt(index);
        if (!m_palette.contains(entry))
            delete entry;
    }
    init();
}

void CustomRainbowEffect::setReverseDir(bool reverse)
{
    m_reverseDir = reverse;
    std::reverse(m_palette.begin(), m_palette.end());
    init();
}

void CustomRainbowEffect::setColorEntryItemColor(int index, ZQColor color)
{
    if (!inPalette(index))
        return;
    m_palette.at(index)->color = color;
    reportCycleTime();
}

ZQColor CustomRainbowEffect::getColorEntryItemColor(int index) const
{
    return inPalette(index) ? m_palette.at(index)->color : ZQColor(Qt::black);
}

void CustomRainbowEffect::setColorEntryItemTransparency(int index, double t)
{
    if (inPalette(index))
        m_palette.at(index)->transparency = t;
}

double CustomRainbowEffect::getColorEntryItemTransparency(int index) const
{
    return inPalette(index) ? m_palette.at(index)->transparency : 0;
}

void CustomRainbowEffect::setColorEntryItemWhite(int index, int white)
{
    if (inPalette(index) && white >= 0 && white <= 255)
        m_palette.at(index)->white = white;
}

int CustomRainbowEffect::getColorEntryItemWhite(int index) const
{
    return inPalette(index) ? m_palette.at(index)->white : 0;
}

void CustomRainbowEffect::setColorEntryItemDuration(int index, double seconds)
{
    if (inPalette(index)) {
        m_palette.at(index)->duration = seconds;
        reportCycleTime();
    }
    refreshCycleTime();
}

double CustomRainbowEffect::getColorEntryItemDuration(int index) const
{
    return inPalette(index) ? m_palette.at(index)->duration : 1.0;
}

void CustomRainbowEffect::setColorEntryItemFade(int index, double seconds)
{
    if (inPalette(index)) {
        m_palette.at(index)->fade = seconds;
        reportCycleTime();
    }
    refreshCycleTime();
}

double CustomRainbowEffect::getColorEntryItemFade(int index) const
{
    return inPalette(index) ? m_palette.at(index)->fade : 0.5;
}

void CustomRainbowEffect::internalUpdateLights()
{
    if (!m_group || m_totalTime == 0 || !m_lightArray)
        return;
    const quint32 e = quint32(getTotalElapsedTime());
    if (e >= m_totalTime)
        setStartDateTime();
    if (m_lightArray->nodeCount == 0 || m_palette.isEmpty())
        return;
    quint32 p = e % m_totalTime;
    const int count = m_palette.size();
    m_entryScreens.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        m_entryScreens[size_t(i)] = ZQColorPickerUtils::getScreenRepresentationColor(m_palette.at(i)->color);
    m_drawn.clear();
    for (int k = 0; k < m_lightArray->nodeCount; ++k) {
        // Offsets accumulate node by node; a negative offset wraps backwards.
        const qint64 shifted = truncate(m_groupOffset * 1000 + double(p));
        qint64 wrapped = shifted % qint64(m_totalTime);
        if (wrapped < 0)
            wrapped += m_totalTime;
        p = quint32(wrapped);

        auto drawn = m_drawn.constFind(p);
        if (drawn == m_drawn.constEnd()) {
            int current = count - 1;
            int next = current;
            double r = 0;
            quint32 s = 0;
            for (int i = 0; i < count; ++i) {
                const colorEntry *entry = m_palette.at(i);
                s += quint32(truncate(entry->duration * 1000 + 0.5));
                if (p < s) {
                    current = next = i;
                    r = 0;
                    break;
                }
                s += quint32(truncate(entry->fade * 1000 + 0.5));
                if (p < s) {
                    current = i;
                    next = (i + 1) % count;
                    r = double(s - p) / (entry->fade * 1000);
                    break;
                }
            }
            Drawn d;
            d.color = ZQColor::blend(m_palette.at(current)->color, m_palette.at(next)->color, 1 - r);
            d.screen = ZQColorPickerUtils::getScreenRepresentationColor(
                ZQColor::blend(ZQColor(m_entryScreens[size_t(current)]), ZQColor(m_entryScreens[size_t(next)]), 1 - r));
            if (m_transparency > 0) {
                const double a = d.color.alphaF() * (1.0 - m_transparency);
                d.color.setAlphaF(a);
                d.screen.setAlphaF(a);
            }
            drawn = m_drawn.insert(p, d);
        }
        Light **lights = m_lightArray->nodes[k];
        for (int i = 0; i < m_lightArray->nodeLightCounts[k]; ++i)
            contribute(lights[i], drawn->color, drawn->screen);
    }
}

QDomElement CustomRainbowEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("groupoffset"), number(m_groupOffset));
    for (int n = 0; n < m_palette.size(); ++n) {
        const colorEntry *entry = m_palette.at(n);
        const QString index = QString::number(n);
        appendKey(doc, element, "color_" + index, entry->color.aName());
        appendKey(doc, element, "duration_" + index, number(entry->duration));
        appendKey(doc, element, "fade_" + index, number(entry->fade));
        appendKey(doc, element, "white_" + index, QString::number(entry->white));
        appendKey(doc, element, "trans_" + index, number(entry->transparency));
    }
    return element;
}

void CustomRainbowEffect::load(QDomElement *element)
{
    loadKeys(element);
}

// The palette keys are not in the key table: "<part>_<index>", an index
// that does not parse naming entry 0 and the next index adding an entry.
void CustomRainbowEffect::readChild(const QDomNode &node, int key)
{
    const QString name = node.nodeName();
    const int underscore = name.indexOf(QLatin1Char('_'));
    if (underscore < 0) {
        Effect::readChild(node, key);
        return;
    }
    bool ok = false;
    int index = name.mid(name.lastIndexOf(QLatin1Char('_')) + 1).toInt(&ok);
    if (!ok)
        index = 0;
    if (index == m_palette.size()) {
        m_palette.append(new colorEntry);
        init();
    }
    if (inPalette(index))
        readPaletteKey(m_palette.at(index), name.left(underscore), node.firstChild().nodeValue());
}

void CustomRainbowEffect::readPaletteKey(colorEntry *entry, const QString &part, const QString &value)
{
    if (part.contains(QLatin1String("color"))) {
        const ZQColor color(value);
        entry->color = color.isValid() ? color : ZQColor(Qt::red);
        reportCycleTime();
    } else if (part.contains(QLatin1String("duration"))) {
        entry->duration = readDouble(value, 1.0);
        reportCycleTime();
        refreshCycleTime();
    } else if (part.contains(QLatin1String("fade"))) {
        entry->fade = readDouble(value, 0.5);
        reportCycleTime();
        refreshCycleTime();
    } else if (part.contains(QLatin1String("white"))) {
        const uint white = readUInt(value, 0);
        if (white <= 255)
            entry->white = int(white);
    } else if (part.contains(QLatin1String("trans"))) {
        entry->transparency = readDouble(value, 0);
    }
}

void CustomRainbowEffect::readKey(int key, const QString &value)
{
    if (key != 26)
        return;
    m_groupOffset = readDouble(value, 1.0);
    init();
}
