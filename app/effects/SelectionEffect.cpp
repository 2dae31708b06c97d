#include "SelectionEffect.h"

#include "CollapsedLightArray.h"
#include "DataSupply.h"
#include "Group.h"
#include "Light.h"
#include "MapModel.h"

SelectionEffect::SelectionEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
    , m_fgColor(Qt::red)
    , m_bgColor(Qt::black)
{
    m_selection.reserve(ReservedLights);
    load(element);
}

bool SelectionEffect::init()
{
    m_selection.clear();
    m_selection.reserve(ReservedLights);
    if (m_model) {
        const QHash<quint64, Light *> lights = m_model->getLights();
        for (auto it = lights.constBegin(); it != lights.constEnd(); ++it)
            m_selection.insert(it.key(), false);
    }
    m_highlightOn = false;
    m_highlightPosition = 0;
    return true;
}

void SelectionEffect::setFgColor(ZQColor color)
{
    m_fgColor = color;
    init();
}

void SelectionEffect::setBgColor(ZQColor color)
{
    m_bgColor = color;
    init();
}

void SelectionEffect::setLightSelected(quint64 uid, bool selected)
{
    m_highlightOn = false;
    auto it = m_selection.find(uid);
    if (it == m_selection.end())
        return;
    it.value() = selected;
    emit lightSelectionChanged(uid, selected);
}

void SelectionEffect::setGroupSelected(quint64 gid, bool selected)
{
    m_highlightOn = false;
    Group *group = m_model ? m_model->getGroup(gid) : nullptr;
    CollapsedLightArray *array = group ? group->getCollapsedLightArray() : nullptr;
    if (!array)
        return;
    for (int n = 0; n < array->nodeCount; ++n) {
        for (int l = 0; l < array->nodeLightCounts[n]; ++l) {
            if (Light *light = array->nodes[n][l])
                setLightSelected(light->uid(), selected);
        }
    }
}

void SelectionEffect::setDataSupplySelected(quint64 uid, bool selected)
{
    m_highlightOn = false;
    DataSupply *supply = m_model ? m_model->getDataSupply(uid) : nullptr;
    if (!supply)
        return;
    const QList<quint64> lights = supply->getLights();
    for (quint64 light : lights)
        setLightSelected(light, selected);
}

void SelectionEffect::selectAll()
{
    for (auto it = m_selection.begin(); it != m_selection.end(); ++it) {
        it.value() = true;
        emit lightSelectionChanged(it.key(), true);
    }
}

void SelectionEffect::clearSelection()
{
    for (auto it = m_selection.begin(); it != m_selection.end(); ++it) {
        it.value() = false;
        emit lightSelectionChanged(it.key(), false);
    }
}

void SelectionEffect::highlightGroup(quint64 gid)
{
    m_highlightGroup = m_model ? m_model->getGroup(gid) : nullptr;
    if (!m_highlightGroup)
        return;
    m_highlightOwner = m_highlightGroup;
    m_highlightArray = m_highlightGroup->getCollapsedLightArray();
    m_highlightPosition = 0;
    m_highlightOn = true;
}

void SelectionEffect::handleNewLight(quint64 uid)
{
    if (m_model && m_model->getLight(uid))
        m_selection.insert(uid, false);
}

void SelectionEffect::handleUpdatedLight(quint64)
{
    init();
}

void SelectionEffect::handleDeletedLight(quint64 uid)
{
    m_selection.remove(uid);
}

void SelectionEffect::handleClearedMap()
{
    m_selection.clear();
}

void SelectionEffect::internalUpdateLights()
{
    m_highlightArray = m_highlightOwner ? m_highlightOwner->getCollapsedLightArray() : nullptr;
    const int positions = m_highlightArray ? m_highlightArray->nodeCount : 0;
    if (m_highlightOn) {
        m_highlightPosition = m_highlightPosition + 1 < positions ? m_highlightPosition + 1 : 0;
        clearSelection();
        if (positions > 0) {
            Light **lights = m_highlightArray->nodes[m_highlightPosition];
            for (int l = 0; l < m_highlightArray->nodeLightCounts[m_highlightPosition]; ++l) {
                if (!lights[l])
                    continue;
                auto it = m_selection.find(lights[l]->uid());
                if (it != m_selection.end())
                    it.value() = true;
            }
        }
    }
    if (!m_model)
        return;
    const QHash<quint64, Light *> lights = m_model->getLights();
    // The table's order is not the lights' order in memory: the lights a few
    // entries ahead are asked for while one is handed its colour.
    constexpr int kAhead = 6;
    auto ahead = lights.constBegin();
    for (int i = 0; i < kAhead && ahead != lights.constEnd(); ++i, ++ahead) {
        if (ahead.value())
            ahead.value()->prefetchColorFields();
    }
    for (auto it = lights.constBegin(); it != lights.constEnd(); ++it) {
        if (ahead != lights.constEnd()) {
            if (ahead.value())
                ahead.value()->prefetchColorFields();
            ++ahead;
        }
        if (!it.value())
            continue;
        contributeColor(it.value(), m_selection.value(it.key(), false) ? m_fgColor : m_bgColor, m_transparency);
    }
}

QDomElement SelectionEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("fgcolor"), m_fgColor.aName());
    appendKey(doc, element, QStringLiteral("bgcolor"), m_bgColor.aName());
    return element;
}

void SelectionEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void SelectionEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 59: {
        const ZQColor color(value);
        setFgColor(color.isValid() ? color : ZQColor(Qt::red));
        break;
    }
    case 60: {
        const ZQColor color(value);
        setBgColor(color.isValid() ? color : ZQColor(Qt::black));
        break;
    }
    default:
        break;
    }
}
