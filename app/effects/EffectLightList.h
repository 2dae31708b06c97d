#pragma once

#include <QList>
#include <QtGlobal>

#include <vector>

class Group;
class Light;
class MapModel;

// The lights an effect draws on, in its group's flat order, with their uids.
// The list is the effect's own copy: the group frees its arrays when the
// model deletes a light, and `resolve` looks each light up again by uid
// (a deleted one becomes null, so its index and the kind's per-light data
// stay in step).
class EffectLightList
{
public:
    void assign(Group *group);
    void assign(const QList<Light *> &lights);
    void clear();
    void resolve(const MapModel *model);

    int size() const { return int(m_lights.size()); }
    bool isEmpty() const { return m_lights.empty(); }
    Light *operator[](int i) const { return m_lights[size_t(i)]; }
    std::vector<Light *>::const_iterator begin() const { return m_lights.begin(); }
    std::vector<Light *>::const_iterator end() const { return m_lights.end(); }

private:
    std::vector<Light *> m_lights;
    std::vector<quint64> m_uids;
};
