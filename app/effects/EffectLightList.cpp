#include "EffectLightList.h"

#include "Group.h"
#include "Light.h"
#include "MapModel.h"

void EffectLightList::assign(Group *group)
{
    clear();
    if (!group)
        return;
    int count = 0;
    Light **flat = group->getFlatLightArray(count);
    if (!flat || count <= 0)
        return;
    m_lights.assign(flat, flat + count);
    m_uids.reserve(m_lights.size());
    for (const Light *light : m_lights)
        m_uids.push_back(light ? light->uid() : 0);
}

void EffectLightList::assign(const QList<Light *> &lights)
{
    clear();
    m_lights.assign(lights.begin(), lights.end());
    m_uids.reserve(m_lights.size());
    for (const Light *light : m_lights)
        m_uids.push_back(light ? light->uid() : 0);
}

void EffectLightList::clear()
{
    m_lights.clear();
    m_uids.clear();
}

void EffectLightList::resolve(const MapModel *model)
{
    for (size_t i = 0; i < m_lights.size(); ++i)
        m_lights[i] = model && m_lights[i] ? model->getLight(m_uids[i]) : nullptr;
}
