#include "MetaEffect.h"

#include "EffectFactory.h"
#include "Light.h"
#include "MapModel.h"

#include <QTextStream>

#include <algorithm>

int MetaEffect::s_loadDepth = 0;
bool MetaEffect::s_nestingRefused = false;

MetaEffect::MetaEffect(MapModel *model, quint64 gid, QDomElement *element)
    : Effect(model, gid)
{
    m_name = QStringLiteral("Meta Effect");
    m_running = true;
    load(element);
}

MetaEffect::~MetaEffect() = default;

bool MetaEffect::nestingRefused()
{
    return s_nestingRefused;
}

void MetaEffect::resetNestingRefused()
{
    s_nestingRefused = false;
}

QDomElement MetaEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    appendKey(doc, element, QStringLiteral("brightness"), number(m_brightness));
    appendKey(doc, element, QStringLiteral("loop"), m_loop ? "1" : "0");
    appendKey(doc, element, QStringLiteral("version"), QStringLiteral("2.3.1"));
    for (Effect *child : qAsConst(m_effects))
        element.appendChild(child->getDomElement(doc));
    return element;
}

void MetaEffect::load(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    if (s_loadDepth >= MaxNesting) {
        // Too deep: the common keys only, and none of the children.
        baseClassLoad(element);
        s_nestingRefused = true;
        return;
    }
    ++s_loadDepth;
    loadKeys(element);
    --s_loadDepth;
}

// Only elements count; a nested "effect" becomes a child when the factory
// knows its type.
void MetaEffect::readChild(const QDomNode &node, int key)
{
    if (!node.isElement())
        return;
    if (key != 1) {
        Effect::readChild(node, key);
        return;
    }
    QDomNode effect = node;
    if (Effect *child = EffectFactory::getEffectFromDom(&effect, m_model))
        addChild(child);
}

void MetaEffect::readKey(int key, const QString &value)
{
    if (key == 23) {
        m_brightness = readDouble(value, 1.0);
    } else if (key == 24) {
        bool ok = false;
        const int t = value.toInt(&ok);
        m_loop = !(ok && t == 0);
    }
}

void MetaEffect::internalSave(QTextStream &stream)
{
    for (Effect *child : qAsConst(m_effects))
        child->save(stream);
}

QList<quint64> MetaEffect::groupList() const
{
    QList<quint64> gids;
    for (Effect *child : m_effects)
        gids.append(child->m_gid);
    return gids;
}

quint32 MetaEffect::getCycleTimeMS() const
{
    return m_end - m_begin;
}

void MetaEffect::resetStartDateTime()
{
    m_restart = true;
}

void MetaEffect::resetTransparency(double t)
{
    refreshLightsIfStale();
    for (Light *light : m_lights) {
        if (light)
            light->setTransparency(t);
    }
}

void MetaEffect::addChild(Effect *e)
{
    if (!e)
        qFatal("MetaEffect::addChild: null child");
    if (e->m_eid == NoEid) {
        quint32 largest = 0;
        bool any = false;
        for (Effect *child : qAsConst(m_effects)) {
            if (!any || child->m_eid > largest)
                largest = child->m_eid;
            any = true;
        }
        e->m_eid = any ? largest + 1 : 1;
    }
    m_effects.append(e);
    sortEffects();
    // An effect the page takes out and adds again is connected once.
    connect(e, &Effect::cycleTimeChanged, this, &MetaEffect::updateEffectTimes, Qt::UniqueConnection);
    updateEndTime();
}

void MetaEffect::insertEffect(Effect *e)
{
    if (!e || m_effects.contains(e))
        return;
    m_effects.append(e);
}

void MetaEffect::removeEffect(Effect *e)
{
    if (!e)
        return;
    m_effects.removeAll(e);
    disconnect(e, &Effect::cycleTimeChanged, this, &MetaEffect::updateEffectTimes);
    if (m_effectHash.value(e->m_eid) == e)
        m_effectHash.remove(e->m_eid);
}

void MetaEffect::deleteAllChildren()
{
    m_effectHash.clear();
    const QList<Effect *> children = m_effects;
    m_effects.clear();
    for (Effect *child : children) {
        if (auto *meta = qobject_cast<MetaEffect *>(child))
            meta->deleteAllChildren();
        delete child;
    }
}

void MetaEffect::clearEffectHash()
{
    m_effectHash.clear();
}

Effect *MetaEffect::getEffect(unsigned int eid) const
{
    return findChild(eid);
}

Effect *MetaEffect::findChild(quint32 eid) const
{
    for (Effect *child : m_effects) {
        if (child->m_eid == eid)
            return child;
    }
    return nullptr;
}

Effect *MetaEffect::getCurrentEffect(quint64 t) const
{
    for (Effect *child : m_effects) {
        if (child->m_begin <= t && t < child->m_end)
            return child;
    }
    return nullptr;
}

bool MetaEffect::compareItems(Effect *a, Effect *b)
{
    return a->m_priority < b->m_priority;
}

void MetaEffect::sortEffects()
{
    std::sort(m_effects.begin(), m_effects.end(), compareItems);
}

void MetaEffect::initChildren()
{
    for (Effect *child : qAsConst(m_effects))
        child->init();
}

void MetaEffect::stopChildren()
{
    for (Effect *child : qAsConst(m_effects))
        child->m_running = false;
}

bool MetaEffect::init()
{
    m_begin = 0;
    emit beginChanged();
    quint32 latest = 0;
    for (Effect *child : qAsConst(m_effects))
        latest = std::max(latest, child->m_end);
    m_end = latest;
    emit endChanged();
    sortEffects();
    setStartDateTime();
    if (m_model)
        m_lights.assign(m_model->getLights().values());
    else
        m_lights.clear();
    return true;
}

void MetaEffect::refreshLights()
{
    m_lights.resolve(m_model);
}

void MetaEffect::updateEndTime()
{
    quint32 latest = 0;
    for (Effect *child : qAsConst(m_effects))
        latest = std::max(latest, child->m_end);
    if (latest == m_end)
        return;
    m_end = latest;
    emit endChanged();
    emit cycleTimeChanged(getCycleTimeMS());
}

void MetaEffect::updateEffectTimes()
{
    m_effectHash.clear();
    m_computing.clear();
    const QList<Effect *> children = m_effects;
    for (Effect *child : children)
        updateEffectTime(child);
    updateEndTime();
    emit updateEffectTimesComplete();
}

quint32 MetaEffect::linkedTime(Effect *e, Effect *link, bool followBegin, double offset)
{
    Q_UNUSED(e);
    // A link back into a chain still being computed closes a cycle: it
    // counts as 0 for this pass and the settings stay as they are.
    if (m_computing.contains(link))
        return 0;
    updateEffectTime(link);
    const double x = double(followBegin ? link->m_begin : link->m_end) + offset;
    return x >= 0 ? quint32(truncate(x)) : 0;
}

void MetaEffect::updateEffectTime(Effect *e)
{
    if (!e || m_effectHash.contains(e->m_eid))
        return;
    m_computing.insert(e);

    switch (e->m_starttype) {
    case START_FIXED:
        e->m_begin = e->m_startfixedtime;
        emit e->beginChanged();
        break;
    case START_LINKED:
        if (Effect *link = findChild(e->m_startlinkeid)) {
            e->m_begin = linkedTime(e, link, e->m_startlinkstart, e->m_startlinkoffset);
            emit e->beginChanged();
        } else {
            e->m_starttype = START_FIXED;
            e->m_startfixedtime = 0;
            e->m_begin = 0;
            emit e->beginChanged();
        }
        break;
    default:
        break;
    }

    switch (e->m_endtype) {
    case END_FIXED:
        e->m_end = e->m_begin + e->m_endfixedtime;
        emit e->endChanged();
        break;
    case END_CYCLE_COUNT:
        e->m_end = e->m_begin + quint32(truncate(double(e->m_endcyclecount) * double(e->getCycleTimeMS())));
        emit e->endChanged();
        break;
    case END_LINKED:
        if (Effect *link = findChild(e->m_endlinkeid)) {
            e->m_end = linkedTime(e, link, e->m_endlinkstart, e->m_endlinkoffset);
            emit e->endChanged();
        } else {
            e->m_endtype = END_FIXED;
            e->m_endfixedtime = 0;
            e->m_end = e->m_begin;
            emit e->endChanged();
        }
        break;
    default:
        break;
    }

    m_computing.remove(e);
    m_effectHash.insert(e->m_eid, e);
}

void MetaEffect::internalUpdateLights()
{
    const qint64 total = getTotalElapsedTime();
    bool restarted = false;
    if (m_restart || (m_loop && total >= qint64(m_end))) {
        setStartDateTime();
        // After a pause longer than a cycle the previous frame lies past
        // the end: the new cycle starts at this frame, not in a gap.
        if (m_end > 0 && getTotalElapsedTime() >= qint64(m_end))
            setStartDateTime(m_now);
        m_restart = false;
        restarted = true;
    }
    const quint32 t = quint32(getTotalElapsedTime());

    const QList<Effect *> children = m_effects;
    for (Effect *child : children) {
        if (restarted)
            child->setStartDateTime(m_now);
        child->m_transparency = m_transparency;
        if (t < child->m_begin || t >= child->m_end) {
            if (child->m_running)
                child->m_transparency = 0.0;
            child->m_running = false;
        } else {
            if (!child->m_running) {
                child->setStartDateTime(m_now.addMSecs(qint32(child->m_begin - t)));
                child->m_running = true;
            }
            const quint32 f = t - child->m_begin;
            const quint32 g = child->m_end - t;
            if (f < child->m_fadein)
                child->m_transparency = 1.0 - double(f) / double(child->m_fadein);
            if (g < child->m_fadeout)
                child->m_transparency = 1.0 - double(g) / double(child->m_fadeout);
        }
        const quint32 kept = child->m_priority;
        child->m_priority = kept + m_priority;
        child->updateLights(m_now, m_frame, m_recorder);
        child->m_priority = kept;
    }

    if (m_brightness < 1.0) {
        for (Light *light : m_lights) {
            if (light)
                light->setBrightness(m_brightness);
        }
    }
    emit internalUpdateLightsComplete();
}
