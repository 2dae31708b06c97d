#include "TimedFadeEffect.h"

#include "Group.h"
#include "MapModel.h"

TimedFadeEffect::TimedFadeEffect(MapModel *model, quint64 gid)
    : Effect(model, gid)
{
}

quint32 TimedFadeEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_time * 1000));
}

bool TimedFadeEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    m_lightArray = m_group ? m_group->getCollapsedLightArray() : nullptr;
    return true;
}

void TimedFadeEffect::setTime(double seconds)
{
    m_time = seconds;
    reportCycleTime();
}

void TimedFadeEffect::appendFadeKeys(QDomDocument &doc, QDomElement &element) const
{
    appendKey(doc, element, QStringLiteral("starttrans"), m_starttrans ? "1" : "0");
    appendKey(doc, element, QStringLiteral("endtrans"), m_endtrans ? "1" : "0");
    appendKey(doc, element, QStringLiteral("time"), number(m_time));
}

void TimedFadeEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void TimedFadeEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 31:
        m_starttrans = readFlag(value);
        break;
    case 32:
        m_endtrans = readFlag(value);
        break;
    case 33:
        m_time = readDouble(value, 5.0);
        reportCycleTime();
        break;
    default:
        break;
    }
}
