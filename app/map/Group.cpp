/*
 * Turns a group's list of child uids into the light arrays, bounds and profile counts that effects
 * work from. Reads are lazy: a getter builds its cache from the model on first use, going from
 * uids to child pointers to the collapsed array of nodes, and keeps it until an update call or
 * invalidateCaches. The recursive builders share a `visited` set holding the current path, so
 * groups that contain each other end the walk. Changes to the child list go through
 * childrenChanged, which marks the child pointers stale and tells the model. Loading and writing
 * use the same short tags, with uids in hexadecimal.
 */
#include "Group.h"

#include "Light.h"
#include "MapFileNode.h"
#include "MapFileWriter.h"
#include "MapModel.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

// Also the order used when a file's value is not a number; the table below names it "Click order".
constexpr int DefaultNodeOrder = 40;
// Stands in for a uid whose text does not read as hexadecimal.
constexpr quint64 MalformedUid = 0xFFFFFFFFULL;
// Minimums start at this value and maximums at its negative, so the first light replaces them all.
// A group without lights keeps minimum above maximum, which is how a caller can tell.
constexpr double BoundsStart = 2147483647.0;

// Node-order number to starting point name; built once per run.
const QHash<int, QString> &startingPointNames()
{
    static const QHash<int, QString> names = [] {
        const QStringList sides = {QStringLiteral("Top"),    QStringLiteral("Top Right"),
                                   QStringLiteral("Right"),  QStringLiteral("Bottom Right"),
                                   QStringLiteral("Bottom"), QStringLiteral("Bottom Left"),
                                   QStringLiteral("Left"),   QStringLiteral("Top Left")};
        QHash<int, QString> table;
        // Five orders share a side: 0 to 4 give "Top", 12 gives 12 / 5 = 2, "Right", and 39 gives
        // 7, "Top Left".
        for (int i = 0; i < 40; ++i)
            table.insert(i, sides.at(i / 5));
        table.insert(40, QStringLiteral("Click order"));
        return table;
    }();
    return names;
}

// Ids the tag table maps to, so that a short tag and its long form reach the same case in load.
enum GroupField {
    FieldType = 1,
    FieldGroup = 2,
    FieldUid = 3,
    FieldName = 4,
    FieldChild = 5,
    FieldNodeOrder = 6
};

// A type below 3 lists groups; type 3 and above list a light's uid.
bool listsGroups(const Group *group)
{
    // Type 0, which load stores for unreadable text, also counts as listing groups.
    return group->groupType() < LIGHT_GROUP;
}

} // namespace

const QHash<QString, int> Group::s_parseMap = Group::initParseMap();

QHash<QString, int> Group::initParseMap()
{
    return {
        {QStringLiteral("t"), FieldType},      {QStringLiteral("type"), FieldType},  {QStringLiteral("g"), FieldGroup},
        {QStringLiteral("group"), FieldGroup}, {QStringLiteral("s"), FieldUid},      {QStringLiteral("self"), FieldUid},
        {QStringLiteral("n"), FieldName},      {QStringLiteral("name"), FieldName},  {QStringLiteral("c"), FieldChild},
        {QStringLiteral("child"), FieldChild}, {QStringLiteral("o"), FieldNodeOrder}};
}

// The default name stays when the element has no name tag or the pointer is null. No map is set
// yet, so the notifications here reach no model.
Group::Group(QDomElement *element)
    : m_name(QStringLiteral("New Group"))
{
    load(element);
    initStartingPointMap();
    notifyUpdated();
}

Group::Group(GroupTypeEnum type, quint64 uid, const QString &name)
    : m_groupType(type)
    , m_uid(uid)
    , m_name(name)
{
    initStartingPointMap();
    notifyUpdated();
}

// Frees the pointer arrays, not the groups and lights they point to; those are not owned here.
Group::~Group()
{
    delete m_collapsedLightArray;
    clearChildPointers();
    clearFlatLightArray();
}

void Group::initStartingPointMap()
{
    // QHash shares its data until written, so a group's copy of the table costs little more than a
    // pointer.
    m_startingPointNames = startingPointNames();
}

// The model hands its updatedLight to the group of that uid itself
// (MapModel::handOnUpdatedLight): one connection per model, not one per group,
// so a light's update costs one lookup instead of a call into every group.
// The group's own update reaches the model by a direct call, not a connection
// per group.
bool Group::setMap(MapModel *map)
{
    m_map = map;
    return true;
}

void Group::notifyUpdated()
{
    // The model's signal goes out before the group's own, so model listeners react first.
    if (m_map)
        emit m_map->updatedGroup(m_uid);
    emit updatedGroup(m_uid);
}

void Group::setUID(quint64 uid)
{
    m_uid = uid;
    notifyUpdated();
}

void Group::setName(const QString &name)
{
    m_name = name;
    notifyUpdated();
}

void Group::setGroupType(GroupTypeEnum type)
{
    m_groupType = type;
    notifyUpdated();
}

void Group::setNodeOrder(int order)
{
    m_nodeOrder = order;
}

QString Group::getNodeOrderName() const
{
    // An order outside 0 to 40 gives an empty name.
    return m_startingPointNames.value(m_nodeOrder);
}

// Common end of the calls that edit the child list. By itself it drops just the child pointers;
// collapsed and flat arrays, bounds and profiles last until invalidateCaches or their own update
// call.
void Group::childrenChanged()
{
    m_childPointersValid = false;
    if (m_map)
        m_map->noteGroupChildrenChanged();
    notifyUpdated();
}

bool Group::appendChild(quint64 uid)
{
    // Duplicates are accepted, and a uid listed twice contributes its lights twice.
    m_children.append(uid);
    childrenChanged();
    return true;
}

bool Group::appendChildren(QList<quint64> uids)
{
    m_children.append(uids);
    childrenChanged();
    return true;
}

bool Group::removeChild(quint64 uid)
{
    // Takes out the first occurrence. An absent uid changes nothing and sends no notification.
    if (!m_children.removeOne(uid))
        return false;
    childrenChanged();
    return true;
}

void Group::removeAllChildren()
{
    m_children.clear();
    childrenChanged();
}

// Replaces the whole list with the given one; nothing is handed back.
bool Group::swapChildren(QList<quint64> uids)
{
    m_children = uids;
    childrenChanged();
    return true;
}

bool Group::swapChildren(QList<Light *> lights)
{
    m_children.clear();
    for (const Light *light : lights) {
        // Null entries are skipped, so the new list can be shorter than the one passed in.
        if (light)
            m_children.append(light->uid());
    }
    childrenChanged();
    return true;
}

bool Group::containsGroup(quint64 uid) const
{
    // Looks at direct children only and does not descend into them.
    return m_children.contains(uid);
}

// Walks below keep the groups on the current path in `visited`: a group met
// again through its own children contributes nothing, so a cycle ends the
// descent instead of recursing without end.
void Group::collectLights(QList<quint64> &out, QSet<const Group *> &visited) const
{
    // A light's group ends the descent with its first child uid; without children it adds nothing.
    if (!listsGroups(this)) {
        if (!m_children.isEmpty())
            out.append(m_children.first());
        return;
    }
    visited.insert(this);
    // The map must be set here; getAllLights returns early without one.
    for (quint64 child : m_children) {
        const Group *group = m_map->getGroup(child);
        if (group && !visited.contains(group))
            group->collectLights(out, visited);
    }
    // Removed on the way out because the set is a path, not a list of everything seen. If A holds
    // B and C and both hold D, D's light is collected twice, once along each path.
    visited.remove(this);
}

QList<quint64> Group::getAllLights() const
{
    QList<quint64> lights;
    if (!m_map)
        return lights;
    QSet<const Group *> visited;
    collectLights(lights, visited);
    return lights;
}

// A group that is not multi node is one node however many lights it has; a multi node group sums
// its children. One light group, one single node group of five lights and a nested multi node
// group of three light groups give 1 + 1 + 3 = 5. Without a map a multi node group answers -1.
int Group::chasingNodeCount(QSet<const Group *> &visited) const
{
    if (m_groupType != MULTI_NODE_GROUP)
        return 1;
    if (!m_map)
        return -1;
    visited.insert(this);
    int count = 0;
    for (quint64 child : m_children) {
        const Group *group = m_map->getGroup(child);
        if (group && !visited.contains(group))
            count += group->chasingNodeCount(visited);
    }
    visited.remove(this);
    return count;
}

int Group::getChasingNodeCount() const
{
    QSet<const Group *> visited;
    return chasingNodeCount(visited);
}

void Group::clearChildPointers()
{
    delete[] m_childPointers;
    m_childPointers = nullptr;
    m_childPointerCount = 0;
    m_singleLight = nullptr;
}

// What the pointers mean depends on the type: the flattened nodes of a multi node group, the
// direct children of a single node group, and for a light group no pointers but the light itself.
void Group::buildChildPointers(QSet<const Group *> &visited)
{
    clearChildPointers();
    if (m_map) {
        QVector<Group *> pointers;
        if (m_groupType == MULTI_NODE_GROUP) {
            visited.insert(this);
            for (quint64 child : m_children) {
                Group *group = m_map->getGroup(child);
                if (!group || visited.contains(group))
                    continue;
                // A child that is one node is kept as it stands, including a nested multi node
                // group with a single node, which buildCollapsedLightArray merges later. A child
                // with three nodes is replaced by its own three pointers, and an empty one adds
                // none.
                if (group->chasingNodeCount(visited) == 1) {
                    pointers.append(group);
                    continue;
                }
                if (!group->m_childPointersValid)
                    group->buildChildPointers(visited);
                for (int i = 0; i < group->m_childPointerCount; ++i)
                    pointers.append(group->m_childPointers[i]);
            }
            visited.remove(this);
        } else if (m_groupType == SINGLE_NODE_GROUP) {
            // A uid the model does not know can leave a null pointer here, so readers of the array
            // check for null.
            for (quint64 child : m_children)
                pointers.append(m_map->getGroup(child));
        } else if (m_groupType == LIGHT_GROUP) {
            m_singleLight = m_map->getLight(m_uid);
        }
        // With nothing to point at, the array stays null and the count 0.
        if (!pointers.isEmpty()) {
            m_childPointerCount = pointers.size();
            m_childPointers = new Group *[m_childPointerCount];
            std::copy(pointers.cbegin(), pointers.cend(), m_childPointers);
        }
    }
    m_childPointersValid = true;
}

void Group::createChildPointers()
{
    QSet<const Group *> visited;
    buildChildPointers(visited);
}

// Builds on first use within a walk already under way; passing `visited` on is what keeps cycles
// from recursing.
CollapsedLightArray *Group::collapsedFor(QSet<const Group *> &visited)
{
    if (!m_collapsedLightArray)
        buildCollapsedLightArray(visited);
    return m_collapsedLightArray;
}

// The result reads as nodes[i][k], light k of node i, with nodeLightCounts[i] lights in node i.
// Rebuilding deletes the former array, so a pointer obtained earlier from getCollapsedLightArray
// must not be used afterwards.
void Group::buildCollapsedLightArray(QSet<const Group *> &visited)
{
    if (!m_childPointersValid)
        buildChildPointers(visited);
    auto *array = new CollapsedLightArray;
    visited.insert(this);
    if (m_groupType == MULTI_NODE_GROUP) {
        QVector<QVector<Light *>> nodes;
        for (int i = 0; i < m_childPointerCount; ++i) {
            Group *node = m_childPointers[i];
            QVector<Light *> lights;
            if (node && !visited.contains(node)) {
                CollapsedLightArray *nodeArray;
                if (node->m_groupType == MULTI_NODE_GROUP) {
                    // Its lights form one node here.
                    node->m_groupType = SINGLE_NODE_GROUP;
                    // Child pointers belong to the type they were built for, so they are discarded
                    // at both switches: once to build the node's direct children as one node, once
                    // so that the next use builds them again as a multi node group.
                    node->m_childPointersValid = false;
                    node->buildCollapsedLightArray(visited);
                    node->m_groupType = MULTI_NODE_GROUP;
                    node->m_childPointersValid = false;
                    nodeArray = node->m_collapsedLightArray;
                } else {
                    nodeArray = node->collapsedFor(visited);
                }
                // Node 0 holds all lights of this child, because the child counts as one node
                // here.
                if (nodeArray->nodeCount > 0) {
                    for (int k = 0; k < nodeArray->nodeLightCounts[0]; ++k)
                        lights.append(nodeArray->nodes[0][k]);
                }
            }
            // Appended even when empty, so node i keeps matching child pointer i.
            nodes.append(lights);
        }
        array->nodeCount = nodes.size();
        if (array->nodeCount > 0) {
            array->nodeLightCounts = new int[array->nodeCount];
            array->nodes = new Light **[array->nodeCount];
            for (int i = 0; i < array->nodeCount; ++i) {
                const QVector<Light *> &lights = nodes.at(i);
                array->nodeLightCounts[i] = lights.size();
                array->nodes[i] = new Light *[lights.size()];
                std::copy(lights.cbegin(), lights.cend(), array->nodes[i]);
                array->lightCount += lights.size();
            }
        }
    } else if (m_groupType == SINGLE_NODE_GROUP) {
        // Lights are joined in child order, node by node: children with nodes of 2 and 3 lights
        // give one node of 5.
        QVector<Light *> lights;
        for (int i = 0; i < m_childPointerCount; ++i) {
            Group *child = m_childPointers[i];
            if (!child || visited.contains(child))
                continue;
            const CollapsedLightArray *childArray = child->collapsedFor(visited);
            for (int n = 0; n < childArray->nodeCount; ++n) {
                for (int k = 0; k < childArray->nodeLightCounts[n]; ++k)
                    lights.append(childArray->nodes[n][k]);
            }
        }
        // With a map even a group without lights has one node, of length 0; without a map there is
        // no node at all.
        if (m_map) {
            array->nodeCount = 1;
            array->nodeLightCounts = new int[1]{int(lights.size())};
            array->nodes = new Light **[1];
            array->nodes[0] = new Light *[lights.size()];
            std::copy(lights.cbegin(), lights.cend(), array->nodes[0]);
            array->lightCount = lights.size();
        }
    } else if (m_groupType == LIGHT_GROUP) {
        // The light pointer is null when the model has no light of this uid, so users of the array
        // must check it.
        if (m_map) {
            array->nodeCount = 1;
            array->lightCount = 1;
            array->nodeLightCounts = new int[1]{1};
            array->nodes = new Light **[1];
            array->nodes[0] = new Light *[1] { m_singleLight };
        }
    }
    visited.remove(this);
    // The old array is replaced only once the new one is complete.
    delete m_collapsedLightArray;
    m_collapsedLightArray = array;
}

// Builds anew even if an array exists, whereas getCollapsedLightArray returns the cached one.
void Group::updateCollapsedLightArray()
{
    QSet<const Group *> visited;
    buildCollapsedLightArray(visited);
}

CollapsedLightArray *Group::getCollapsedLightArray()
{
    QSet<const Group *> visited;
    return collapsedFor(visited);
}

void Group::clearFlatLightArray()
{
    delete[] m_flatLightArray;
    m_flatLightArray = nullptr;
    m_flatLightCount = 0;
    m_flatLightArrayValid = false;
}

void Group::updateFlatLightArray()
{
    clearFlatLightArray();
    const QList<quint64> uids = getAllLights();
    m_flatLightCount = uids.size();
    // At least one slot is allocated, so an empty group hands out a non-null pointer with count 0.
    // Unknown uids keep their place as null entries.
    m_flatLightArray = new Light *[std::max<qsizetype>(1, uids.size())];
    for (int i = 0; i < uids.size(); ++i)
        m_flatLightArray[i] = m_map ? m_map->getLight(uids.at(i)) : nullptr;
    m_flatLightArrayValid = true;
}

// The array stays the group's: callers must not delete it, and it ends with the next
// updateFlatLightArray or invalidateCaches.
Light **Group::getFlatLightArray(int &count)
{
    if (!m_flatLightArrayValid)
        updateFlatLightArray();
    count = m_flatLightCount;
    return m_flatLightArray;
}

// Coordinates are cut toward zero, so lights at x 3.7 and 12.9 give 3 and 12, and -3.7 gives -3.
// Uids without a light are skipped.
void Group::updateBounds()
{
    m_minX = m_minY = BoundsStart;
    m_maxX = m_maxY = -BoundsStart;
    if (m_map) {
        for (quint64 uid : getAllLights()) {
            const Light *light = m_map->getLight(uid);
            if (!light)
                continue;
            const Geometry g = light->geometry();
            if (g.y < m_minY)
                m_minY = std::trunc(g.y);
            if (g.y > m_maxY)
                m_maxY = std::trunc(g.y);
            if (g.x < m_minX)
                m_minX = std::trunc(g.x);
            if (g.x > m_maxX)
                m_maxX = std::trunc(g.x);
        }
    }
    m_boundsValid = true;
}

// Cached bounds do not follow moved lights; updateBounds or invalidateCaches has to come first.
void Group::getBounds(double &minX, double &minY, double &maxX, double &maxY)
{
    if (!m_boundsValid)
        updateBounds();
    minX = m_minX;
    minY = m_minY;
    maxX = m_maxX;
    maxY = m_maxY;
}

QList<LightProfile> Group::getLightProfiles()
{
    // An empty list doubles as "not built", so a group without lights is counted again at each
    // call.
    if (!m_lightProfiles.isEmpty())
        return m_lightProfiles;
    m_lightProfileCounts.clear();
    if (m_map) {
        for (quint64 uid : getAllLights()) {
            const Light *light = m_map->getLight(uid);
            if (!light)
                continue;
            LightProfile profile;
            int id = light->getTintlockProfileId();
            // A three-channel YW light in input mode 0 is counted as the two-channel profile.
            if (id == ColorUtils::ProfileYW3Channel && light->getYWInputMode() == 0)
                id = ColorUtils::ProfileYW2Channel;
            profile.profileId = static_cast<ColorUtils::TintlockProfileID>(id);
            profile.tintlockEnabled = light->getTintlockEnabled();
            // The counts list runs parallel to the profile list: the same index in both means the
            // same profile.
            const int index = m_lightProfiles.indexOf(profile);
            if (index >= 0) {
                ++m_lightProfileCounts[index];
            } else {
                m_lightProfiles.append(profile);
                m_lightProfileCounts.append(1);
            }
        }
    }
    m_mostCommonProfile = LightProfile();
    int best = 0;
    for (int i = 0; i < m_lightProfiles.size(); ++i) {
        // The strict comparison lets the first profile met win a tie: counts 2, 3, 3 pick the
        // second.
        if (m_lightProfileCounts.at(i) > best) {
            best = m_lightProfileCounts.at(i);
            m_mostCommonProfile = m_lightProfiles.at(i);
        }
    }
    return m_lightProfiles;
}

LightProfile Group::getMostCommonLightProfile()
{
    // A profile id of -1 means none has been determined yet.
    if (m_mostCommonProfile.profileId != -1)
        return m_mostCommonProfile;
    getLightProfiles();
    return m_mostCommonProfile;
}

// Ends the life of the arrays handed out before, so callers must fetch them again.
void Group::invalidateCaches()
{
    delete m_collapsedLightArray;
    m_collapsedLightArray = nullptr;
    clearChildPointers();
    m_childPointersValid = false;
    clearFlatLightArray();
    m_boundsValid = false;
    m_lightProfiles.clear();
    m_lightProfileCounts.clear();
    m_mostCommonProfile = LightProfile();
}

void Group::handleUpdatedLight(quint64 uid)
{
    // Only a light's own group carries the light's uid, so other groups ignore the call and keep
    // their names.
    if (uid != m_uid || !m_map)
        return;
    const Light *light = m_map->getLight(uid);
    if (!light)
        return;
    m_name = light->name();
    notifyUpdated();
}

QDomElement Group::getDomElement(QDomDocument doc) const
{
    MapFileWriter writer(doc);
    writeElement(writer);
    return writer.element();
}

// Number and order are written in decimal and uids in hexadecimal, matching the bases load reads
// with. Children keep their order.
void Group::writeElement(MapFileWriter &writer) const
{
    writer.open(QLatin1String("g"));
    writer.number(QLatin1String("t"), int(m_groupType));
    writer.hex(QLatin1String("s"), m_uid);
    writer.text(QLatin1String("n"), m_name);
    writer.number(QLatin1String("o"), m_nodeOrder);
    for (quint64 child : m_children)
        writer.hex(QLatin1String("c"), child);
    writer.close();
}

void Group::load(QDomElement *element)
{
    // A null pointer or null element leaves the group as it was, without a notification.
    if (element && !element->isNull())
        load(MapFileTree::fromDom(*element).root());
}

// Children are appended to those already held, in file order. Unreadable text gives type 0,
// MalformedUid or the default order, while an unreadable child is dropped.
void Group::load(const MapFileNode &element)
{
    bool ok = false;
    for (const MapFileNode &node : element.children()) {
        const QStringView text = node.firstChildValue();
        switch (node.tag(s_parseMap)) {
        case FieldType: {
            const int type = text.toInt(&ok, 10);
            m_groupType = static_cast<GroupTypeEnum>(ok ? type : 0);
            break;
        }
        case FieldUid: {
            const quint64 uid = text.toULongLong(&ok, 16);
            m_uid = ok ? uid : MalformedUid;
            break;
        }
        case FieldName:
            m_name = text.toString();
            break;
        case FieldChild: {
            const quint64 child = text.toULongLong(&ok, 16);
            if (ok)
                m_children.append(child);
            break;
        }
        case FieldNodeOrder: {
            const int order = text.toInt(&ok, 10);
            m_nodeOrder = ok ? order : DefaultNodeOrder;
            break;
        }
        // The "g" and "group" tags have a field id but carry no value for a group, so they end
        // here.
        default:
            break;
        }
    }
    m_childPointersValid = false;
    notifyUpdated();
}
