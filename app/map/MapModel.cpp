/*
 * Holds the supplies, lights and groups of one map in three hashes keyed by uid and keeps their
 * links to one another in step. The load functions take an object into its hash, and the add
 * functions build on them and announce the new object. addLight also creates a group under the
 * light's own uid, so deleteLight ends by deleting that group too. Groups cache pointers, so a
 * deletion first clears the caches of the groups that reach the object, found through the
 * child-to-holder index m_holders. Groups that lost a child then wait in m_groupsToRebuild until
 * updateGroups runs.
 */
#include "MapModel.h"

#include "DataSupply.h"
#include "DeviceReply.h"
#include "Group.h"
#include "Light.h"
#include "dictionary/PropertyNames.h"

#include <QDebug>
#include <QTime>

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

const QString MapModel::SelectionGroupName = QStringLiteral("LMS Selection Group");

namespace {

// Capacity the default constructor gives each hash, so that filling it up to this size needs no
// rehashing.
constexpr int ReservedEntries = 15000;
constexpr quint8 PostSyncPortFlag = 4;

// The process-wide uid counter and where its first value comes from.
struct UidCounter
{
    // The last uid tried. It is raised before use, so a seed of 41 makes 42 the first candidate.
    quint64 value = 0;
    bool seeded = false;
    std::function<quint64()> seedSource = [] { return quint64(rand()); };
};

// A function-local static is built on first use and shared by all models in the process, so uids
// go on counting from one model to the next.
UidCounter &uidCounter()
{
    static UidCounter counter;
    return counter;
}

// Lifts the soft limit on open files to the hard limit, which a process may do without extra
// rights. A failure is printed and the program goes on with the old limit.
void raiseOpenFileLimit()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        std::fputs("Assets: getrlimit failed to get file descriptor limit", stdout);
        return;
    }
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        std::fputs("Assets: setrlimit failed to set file descriptor limit", stdout);
}

// Spacing of progress signals, so that a long run sends fewer than 200 of them: 1000 items give a
// step of 10, 250 give 2, 199 give 1. The result is at least 1, even for a total of 0, because
// callers use it as a divisor.
int progressStep(int total)
{
    const int step = total / 100;
    return step < 2 ? 1 : step;
}

} // namespace

// Truncation toward zero, held inside the int range (a file may carry any double).
int MapModel::truncToInt(double value)
{
    // NaN compares false with everything and would slip through both range checks. Converting it,
    // or a value outside the int range, to int is undefined, so these tests come before the cast.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    // Here the value fits: -3.7 becomes -3 and 3.7 becomes 3, while 3e9 has already returned
    // INT_MAX.
    return int(value);
}

MapModel::MapModel()
{
    // The model listens to its own signal, so the group that shares the light's uid follows
    // whenever updatedLight is emitted.
    connect(this, &MapModel::updatedLight, this, &MapModel::handOnUpdatedLight);
    raiseOpenFileLimit();
    m_lights.reserve(ReservedEntries);
    m_supplies.reserve(ReservedEntries);
    m_groups.reserve(ReservedEntries);
    // The default seed source of the uid counter draws from rand, so this has to run before the
    // first getUniqueID to have an effect on uids.
    srand(QTime::currentTime().msec());
    Light::ensureColorCache();
}

// Loads at once, so signals emitted during the load come before a caller can connect to them. The
// result of the load is not passed on here; lastError tells how it went.
MapModel::MapModel(const QString &fileName)
{
    connect(this, &MapModel::updatedLight, this, &MapModel::handOnUpdatedLight);
    Light::ensureColorCache();
    loadFromFile(fileName, NetworkInfo());
}

// Deletes the owned objects without announcing them, unlike clear. erase returns the next
// iterator, which keeps the walk valid while entries go.
MapModel::~MapModel()
{
    for (auto it = m_lights.begin(); it != m_lights.end(); it = m_lights.erase(it))
        delete it.value();
    for (auto it = m_groups.begin(); it != m_groups.end(); it = m_groups.erase(it))
        delete it.value();
    // The list repeats the pointers in m_supplies, so it is emptied before those objects are
    // deleted.
    m_supplyList.clear();
    for (auto it = m_supplies.begin(); it != m_supplies.end(); it = m_supplies.erase(it))
        delete it.value();
}

void MapModel::setUidSeedSource(std::function<quint64()> source)
{
    uidCounter().seedSource = std::move(source);
}

// The old value stays until the next getUniqueID replaces it with a fresh call of the seed source.
void MapModel::resetUidCounter()
{
    uidCounter().seeded = false;
}

// The new supply belongs to the caller until loadDataSupply accepts it. Types not listed here give
// null, so the result needs a check.
DataSupply *MapModel::createDataSupply(DataSupplyTypeEnum type)
{
    switch (type) {
    case DATASUPPLY_VEXA_IP:
    case DATASUPPLY_VEXA_BROADCAST:
    case DATASUPPLY_SACN:
    case DATASUPPLY_NETWORK_OUTPUT:
        return new DataSupply(type, nullptr);
    default:
        return nullptr;
    }
}

// Steps on until no supply, light or group of this model holds the number: with the counter at 41
// and a light under 42, the result is 43. The number is not reserved, but the counter has moved
// on, so the next call gives a different one.
quint64 MapModel::getUniqueID() const
{
    UidCounter &counter = uidCounter();
    if (!counter.seeded) {
        counter.value = counter.seedSource();
        counter.seeded = true;
    }
    do {
        ++counter.value;
    } while (m_supplies.value(counter.value) || m_lights.value(counter.value) || m_groups.value(counter.value));
    return counter.value;
}

// On true the model owns the supply and will delete it; on false, for null or a uid already taken,
// it stays with the caller. loadGroup and loadLight follow the same rule.
bool MapModel::loadDataSupply(DataSupply *supply)
{
    if (!supply)
        return false;
    if (m_supplies.contains(supply->uid())) {
        emit msg(QStringLiteral("loadDataSupply: uid already exists"));
        return false;
    }
    supply->setMap(this);
    m_supplies.insert(supply->uid(), supply);
    m_supplyList.append(supply);
    return true;
}

bool MapModel::loadGroup(Group *group)
{
    if (!group)
        return false;
    if (m_groups.contains(group->uid())) {
        emit msg(QStringLiteral("loadGroup: uid already exists"));
        return false;
    }
    group->setMap(this);
    m_groups.insert(group->uid(), group);
    // The new group may bring children the holder index does not know, so the index is rebuilt at
    // its next use.
    m_holdersValid = false;
    return true;
}

bool MapModel::loadLight(Light *light)
{
    if (!light)
        return false;
    const quint64 uid = light->uid();
    const int channel = light->channel();
    bool inserted = false;
    if (m_lights.contains(uid)) {
        emit msg(QStringLiteral("loadLight: uid already exists"));
    } else {
        light->setMap(this);
        m_lights.insert(uid, light);
        inserted = true;
    }
    // The channel counts from 0 and the announced address from 1, so channel 0 is sent as "1".
    // Widening to qint64 first keeps the addition from overflowing at the largest int.
    emit updatedLightProperty(uid, PROPERTY_DMX_ADDRESS, QString::number(qint64(channel) + 1));
    return inserted;
}

bool MapModel::addDataSupply(DataSupply *supply)
{
    if (!loadDataSupply(supply))
        return false;
    emit newDataSupply(supply->uid());
    return true;
}

// The held supply takes what the device's reply says of it (its kind too,
// so that lookups by address find it) and stands on the network it
// answered on; its lights, values and pending moves stay.
// The rows of the supply and its lights are announced again there.
void MapModel::moveDataSupply(DataSupply *held, const DataSupply *found)
{
    // Comparing the stored pointer with held also refuses a supply that merely carries a uid known
    // to this model but is not the object stored here.
    if (!held || !found || held == found || m_supplies.value(held->uid()) != held)
        return;
    DeviceReply::storeDiscovery(held, found);
    held->setNetworkAdapter(found->getNetworkAdapter());
    held->setNetworkAdapterName(found->getNetworkAdapterName());
    held->setNetworkAdapterSubnet(found->getNetworkAdapterSubnet());
    // The supply is announced before its lights, so a receiver has its row when theirs arrive.
    // Listed uids without a light in the model are skipped.
    emit newDataSupply(held->uid());
    for (quint64 uid : held->getLights()) {
        if (m_lights.contains(uid))
            emit newLight(uid);
    }
}

bool MapModel::addGroup(Group *group)
{
    if (!loadGroup(group))
        return false;
    emit newGroup(group->uid());
    return true;
}

bool MapModel::addLight(Light *light)
{
    if (!loadLight(light))
        return false;
    const quint64 uid = light->uid();
    // The light's own group takes the light's uid, which handOnUpdatedLight and deleteLight rely
    // on to find it. If a group already holds that uid, it stays and the new one is deleted.
    auto *group = new Group(LIGHT_GROUP, uid, light->name());
    group->appendChild(uid);
    if (loadGroup(group))
        emit newGroup(uid);
    else
        delete group;
    emit newLight(uid);
    return true;
}

void MapModel::attachLight(quint64 lightUid, quint64 supplyUid)
{
    Light *light = m_lights.value(lightUid);
    DataSupply *supply = m_supplies.value(supplyUid);
    if (!light || !supply)
        return;
    const quint64 before = light->DataSupplyUID();
    if (before != supplyUid) {
        // The uid the light carried may belong to no supply in the model; then there is nothing to
        // take it out of.
        if (DataSupply *previous = m_supplies.value(before))
            previous->removeLight(lightUid);
        light->setDataSupplyUID(supplyUid);
    }
    supply->addLight(lightUid);
}

// Reaches just the group with the light's own uid; other groups that list the light are not told
// from here.
void MapModel::handOnUpdatedLight(quint64 uid)
{
    if (Group *group = m_groups.value(uid))
        group->handleUpdatedLight(uid);
}

// While removeHeldChild runs, it corrects the index itself, so the group's report is ignored.
// Without the lock, each removal would throw the index away and force a full rebuild.
void MapModel::noteGroupChildrenChanged()
{
    if (!m_holdersLocked)
        m_holdersValid = false;
}

// Builds the reverse of the groups' child lists, from child uid to the groups listing it, so
// deletions need not search every group.
void MapModel::ensureHolders()
{
    if (m_holdersValid)
        return;
    m_holders.clear();
    for (Group *group : qAsConst(m_groups)) {
        for (quint64 child : group->getChildList()) {
            QVector<Group *> &holders = m_holders[child];
            // One group's children are handled in a row, so looking at the last entry is enough to
            // list the group once: children 5, 7, 5 add it to 5 a single time.
            if (holders.isEmpty() || holders.last() != group)
                holders.append(group);
        }
    }
    m_holdersValid = true;
}

// Climbs from a uid to the groups listing it, then to the groups listing those. If light 7 is in
// group A and A is in B, both are returned.
QSet<Group *> MapModel::groupsHolding(quint64 uid)
{
    ensureHolders();
    QSet<Group *> found;
    QList<quint64> pending{uid};
    while (!pending.isEmpty()) {
        const quint64 next = pending.takeLast();
        for (Group *group : m_holders.value(next)) {
            // Following a group just once ends the walk even when groups form a loop. It matters
            // in the plain case too: a light's own group has the light's uid, so that uid comes up
            // again.
            if (!found.contains(group)) {
                found.insert(group);
                pending.append(group->uid());
            }
        }
    }
    return found;
}

void MapModel::invalidateGroupsHolding(quint64 uid)
{
    for (Group *group : groupsHolding(uid))
        group->invalidateCaches();
}

// Call this while the group still exists, as its child list is read. A stale index needs no work,
// because ensureHolders rebuilds it from the groups still stored.
void MapModel::removeFromHolders(Group *group)
{
    if (!m_holdersValid)
        return;
    for (quint64 child : group->getChildList()) {
        auto it = m_holders.find(child);
        if (it != m_holders.end())
            it->removeAll(group);
    }
}

// Removes the first occurrence of uid from a group and keeps the holder
// index in step, so that it never lists a group that no longer holds uid.
bool MapModel::removeHeldChild(Group *group, quint64 uid)
{
    m_holdersLocked = true;
    const bool removed = group->removeChild(uid);
    m_holdersLocked = false;
    // A uid listed twice is still there after one removal, so the group remains one of its
    // holders.
    if (removed && !group->containsGroup(uid)) {
        auto it = m_holders.find(uid);
        if (it != m_holders.end())
            it->removeAll(group);
    }
    return removed;
}

// Groups that lose the light are only noted for rebuilding. The caller runs updateGroups
// afterwards, so deleting many lights rebuilds a shared group once and not once per light.
void MapModel::deleteLight(quint64 uid)
{
    // Sent before the lookup, while a known light can still be fetched by its uid. An unknown uid
    // is announced as well.
    emit deletedLight(uid);
    Light *light = m_lights.value(uid);
    if (!light)
        return;
    // Read now because the light is gone by the time its supply has to drop it.
    const quint64 supplyUid = light->DataSupplyUID();
    // Every group reaching the light, directly or through other groups,
    // holds its pointer in some cache.
    invalidateGroupsHolding(uid);
    m_lights.remove(uid);
    delete light;

    // value returns a copy of the holder list, so removeHeldChild may change the index during the
    // loop. The light's own group is not noted for rebuilding, since it is deleted next.
    for (Group *group : m_holders.value(uid)) {
        if (removeHeldChild(group, uid) && group->uid() != uid)
            m_groupsToRebuild.insert(group);
    }

    deleteGroup(uid);
    if (DataSupply *supply = m_supplies.value(supplyUid))
        supply->removeLight(uid);
}

void MapModel::deleteGroup(quint64 uid)
{
    Group *group = m_groups.value(uid);
    if (!group)
        return;
    // Parents' child pointers may point at the group.
    invalidateGroupsHolding(uid);
    m_groups.remove(uid);
    // A pointer left in this set would be used by updateGroups after the group has been freed.
    m_groupsToRebuild.remove(group);
    // Also takes the group out of its own holder list. A light's group lists its own uid as a
    // child, and without this step the loop below would reach the freed object.
    removeFromHolders(group);
    delete group;

    for (Group *holder : m_holders.value(uid)) {
        if (removeHeldChild(holder, uid))
            m_groupsToRebuild.insert(holder);
    }
    // The group is already gone when this is sent, so receivers have just the uid to work with.
    emit deletedGroup(uid);
}

// With deleteLights false the supply goes alone and its lights stay in the model.
void MapModel::deleteDataSupply(quint64 uid, bool deleteLights)
{
    DataSupply *supply = m_supplies.value(uid);
    if (!supply)
        return;
    if (deleteLights) {
        // Works on its own list, because deleteLight makes the supply drop each light while the
        // loop is running.
        const QList<quint64> lights = supply->getLights();
        const int n = lights.size();
        const int step = progressStep(n);
        emit progressStarted(0, n, QStringLiteral("Deleting DataSupply"));
        for (int k = 1; k <= n; ++k) {
            deleteLight(lights.at(k - 1));
            if (k % step == 0)
                emit progressUpdated(k);
        }
        // Brings the progress to its end when the count is no multiple of the step: 305 lights
        // with a step of 3 report 303 last in the loop.
        emit progressUpdated(n);
    }
    updateGroups();
    emit deletedDataSupply(uid);
    m_supplies.remove(uid);
    m_supplyList.removeOne(supply);
    delete supply;
}

void MapModel::updateGroups()
{
    for (Group *group : qAsConst(m_groupsToRebuild))
        group->updateCollapsedLightArray();
    m_groupsToRebuild.clear();
}

// Empties the model object by object without the link upkeep of the delete functions, since both
// ends of every link go. It returns true in every case.
bool MapModel::clear()
{
    const int total = m_lights.size() + m_groups.size() + m_supplies.size();
    const int step = progressStep(total);
    emit progressStarted(0, total, QStringLiteral("Clearing Map..."));
    int count = 0;
    auto counted = [&] {
        ++count;
        if (count % step == 0)
            emit progressUpdated(count);
    };
    // These hold plain group pointers and are emptied before the groups are deleted.
    m_groupsToRebuild.clear();
    m_holders.clear();
    m_holdersValid = false;
    for (quint64 uid : m_lights.keys()) {
        // take removes the entry before the object is deleted, so a lookup by uid cannot return a
        // freed light. Unlike in deleteLight, the signal follows the deletion. keys gives a
        // separate list, which makes removal during the loop possible.
        delete m_lights.take(uid);
        emit deletedLight(uid);
        counted();
    }
    for (quint64 uid : m_groups.keys()) {
        delete m_groups.take(uid);
        emit deletedGroup(uid);
        counted();
    }
    m_supplyList.clear();
    // Supplies go without a signal of their own; receivers learn of it from clearedMap.
    for (quint64 uid : m_supplies.keys()) {
        delete m_supplies.take(uid);
        counted();
    }
    m_imageFile.clear();
    emit progressUpdated(total);
    emit clearedMap();
    return true;
}

void MapModel::clearImageFile()
{
    m_imageFile.clear();
}

DataSupply *MapModel::getDataSupply(quint64 uid) const
{
    return m_supplies.value(uid);
}

Light *MapModel::getLight(quint64 uid) const
{
    return m_lights.value(uid);
}

Group *MapModel::getGroup(quint64 uid) const
{
    return m_groups.value(uid);
}

// A light without a node ID counts as the primary one of its serial number. If several match, hash
// order decides which is returned.
Light *MapModel::getPrimaryLightBySerialNumber(quint64 serial)
{
    for (Light *light : qAsConst(m_lights)) {
        if (light->serialNumber() == serial && light->getNodeID().isNull())
            return light;
    }
    return nullptr;
}

QList<Light *> MapModel::getAllLightsOnFixture(quint64 serial)
{
    QList<Light *> lights;
    for (Light *light : qAsConst(m_lights)) {
        if (light->serialNumber() == serial)
            lights.append(light);
    }
    // The hash has no useful order, so sorting gives callers a steady sequence.
    std::sort(lights.begin(), lights.end(), Light::compareDMX);
    return lights;
}

// Looks only among the lights of the same supply, and includes the given light itself if it has a
// node ID. Null, or a light whose supply is not in the model, gives an empty list.
QList<Light *> MapModel::getNodeLightsOnFixture(Light *light)
{
    QList<Light *> nodes;
    if (!light)
        return nodes;
    const DataSupply *supply = m_supplies.value(light->DataSupplyUID());
    if (!supply)
        return nodes;
    for (quint64 uid : supply->getLights()) {
        Light *other = m_lights.value(uid);
        if (other && other->serialNumber() == light->serialNumber() && !other->getNodeID().isNull())
            nodes.append(other);
    }
    std::sort(nodes.begin(), nodes.end(), Light::compareDMX);
    return nodes;
}

DataSupply *MapModel::getVexaDataSupplyByIP(const QString &ip) const
{
    for (DataSupply *supply : m_supplies) {
        if (supply->type() == DATASUPPLY_VEXA_IP && supply->getIPAddress() == ip)
            return supply;
    }
    return nullptr;
}

QSet<DataSupply *> MapModel::getDataSupplyOnNIC(QString adapter)
{
    QSet<DataSupply *> found;
    for (DataSupply *supply : qAsConst(m_supplies)) {
        if (supply->getNetworkAdapter() == adapter)
            found.insert(supply);
    }
    return found;
}

QList<DataSupply *> MapModel::getDataSupplyOnNICByNetworkName(QString name)
{
    QSet<DataSupply *> found;
    for (DataSupply *supply : qAsConst(m_supplies)) {
        if (supply->getNetworkAdapterName() == name)
            found.insert(supply);
    }
    return found.values();
}

// Loading a group does not check its name, so several may share one; the first in hash order is
// returned.
Group *MapModel::getGroupByName(const QString &name)
{
    for (Group *group : qAsConst(m_groups)) {
        if (group->name() == name)
            return group;
    }
    return nullptr;
}

QRect MapModel::getLightBoundRect() const
{
    if (m_lights.isEmpty())
        return QRect();
    double minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
    for (const Light *light : m_lights) {
        const Geometry g = light->geometry();
        minX = std::min(minX, g.x);
        minY = std::min(minY, g.y);
        maxX = std::max(maxX, g.x);
        maxY = std::max(maxY, g.y);
    }
    // The size is cut from the exact distance, not taken between cut corners: x from 1.6 to 4.5
    // gives left 1 and width 2. A single light gives a width and height of 0.
    return QRect(truncToInt(minX), truncToInt(minY), truncToInt(maxX - minX), truncToInt(maxY - minY));
}

bool MapModel::isEmpty()
{
    return m_supplies.isEmpty() && m_lights.isEmpty() && m_groups.isEmpty();
}

// Sorts the supplies' lights into groups named by serial number and port counted from 1: serial
// "AB12" with port number 0 gives "AB12.1". Groups are looked up by name first, so a second call
// reuses them and adds only lights they lack.
void MapModel::groupLightsPerHXU(const QList<quint64> &supplyUids)
{
    // Lights of each port group, gathered once per call.
    QHash<Group *, QSet<quint64>> members;
    for (quint64 supplyUid : supplyUids) {
        DataSupply *supply = m_supplies.value(supplyUid);
        if (!supply)
            continue;
        for (Light *light : supply->getAllLights()) {
            const QString name =
                QStringLiteral("%1.%2").arg(supply->getSerialNumberString()).arg(int(light->portNumber()) + 1);
            Group *group = getGroupByName(name);
            if (!group) {
                group = new Group(MULTI_NODE_GROUP, getUniqueID(), name);
                // A refused group still belongs to this function, so it is deleted here and the
                // light is skipped.
                if (!loadGroup(group)) {
                    delete group;
                    continue;
                }
                emit newGroup(group->uid());
            }
            auto it = members.find(group);
            if (it == members.end()) {
                // The set starts from the lights the group already has and grows with each append,
                // which spares collecting them again for every light.
                const QList<quint64> lights = group->getAllLights();
                it = members.insert(group, QSet<quint64>(lights.cbegin(), lights.cend()));
            }
            if (!it->contains(light->uid())) {
                group->appendChild(light->uid());
                it->insert(light->uid());
            }
        }
    }
}

void MapModel::turnOffAllLights()
{
    for (DataSupply *supply : qAsConst(m_supplies))
        supply->lightsOff();
}

void MapModel::updateLightPosition(quint64 uid)
{
    emit updatedLightPosition(uid);
}

// Sets or clears the flag on the supplies of this one type held now; one loaded later does not get
// it from here.
void MapModel::setPostSync(bool on)
{
    m_postSync = on;
    for (DataSupply *supply : qAsConst(m_supplies)) {
        if (supply->type() != DATASUPPLY_VEXA_IP)
            continue;
        if (on)
            supply->appendToPortFlags(PostSyncPortFlag);
        else
            supply->removeFromPortFlags(PostSyncPortFlag);
    }
}

void MapModel::enableOutput(bool on)
{
    m_outputEnabled = on;
    for (DataSupply *supply : qAsConst(m_supplies))
        supply->setOutputEnabled(on);
}

// One frame pass. In simulation the lights are merely reset and no supply is updated.
void MapModel::updateLights()
{
    if (m_sim) {
        for (Light *light : qAsConst(m_lights))
            light->resetProperties();
        return;
    }
    for (DataSupply *supply : qAsConst(m_supplyList))
        supply->updateLights();
    // Sent once per pass, after every supply has had its turn, and only while output is on and
    // there is a supply.
    if (m_outputEnabled && m_postSync && !m_supplies.isEmpty())
        emit signalSendPortOutSync();
}

// Relay mode.

void MapModel::setGroupRelayMode(bool relay, const QList<quint64> &groups)
{
    if (m_sim)
        return;
    // Collects the distinct supplies first, so one shared by several lights or groups is switched
    // once.
    QList<quint64> supplyUids;
    for (quint64 groupUid : groups) {
        const Group *group = m_groups.value(groupUid);
        if (!group)
            continue;
        for (quint64 lightUid : group->getAllLights()) {
            const Light *light = m_lights.value(lightUid);
            if (light && !supplyUids.contains(light->DataSupplyUID()))
                supplyUids.append(light->DataSupplyUID());
        }
    }
    for (quint64 supplyUid : supplyUids) {
        if (DataSupply *supply = m_supplies.value(supplyUid)) {
            supply->setRelayMode(relay);
        } else {
            qDebug() << "Unknown controllerID when setting relay state";
            std::fflush(nullptr);
        }
    }
}

// Supplies that cannot switch relays are listed too; the last field of an entry tells them apart.
void MapModel::getGroupRelayModes(QList<RelayMode> &modes) const
{
    modes.clear();
    for (const DataSupply *supply : m_supplies)
        modes.append(RelayMode{supply->getRelayMode(), supply->uid(), supply->supportsRelayMode()});
}

void MapModel::setDataSupplyRelayMode(bool relay, quint64 supplyUid)
{
    if (m_sim)
        return;
    DataSupply *supply = m_supplies.value(supplyUid);
    if (supply) {
        qDebug() << "MapModel::setDataSupplyRelayMode - set controller[" << supplyUid << "] relay mode["
                 << (relay ? "true" : "false") << "]";
        std::fflush(nullptr);
        supply->setRelayMode(relay);
    } else {
        qDebug() << "MapModel::setDataSupplyRelayMode - unknown controller ID [" << supplyUid << "].";
        std::fflush(nullptr);
    }
}

// False has two meanings: for an unknown supply mode is left untouched, while for one without
// relay support it is filled in all the same.
bool MapModel::getDataSupplyRelayMode(quint64 supplyUid, RelayMode &mode)
{
    const DataSupply *supply = m_supplies.value(supplyUid);
    if (!supply) {
        qDebug() << "MapModel::getDataSupplyRelayMode - unknown controller ID [" << supplyUid << "]";
        std::fflush(nullptr);
        return false;
    }
    mode = RelayMode{supply->getRelayMode(), supply->uid(), supply->supportsRelayMode()};
    return supply->supportsRelayMode();
}

// A group may name, through its children, a group that leads back to it. A
// depth-first walk over the groups that list groups (types below 3) finds
// every child that closes such a loop; dropping those children leaves no cycle.
void MapModel::dropGroupCycles()
{
    // Unseen has to stay first: marks.value gives the zero value for a group not yet entered, and
    // that must read as Unseen.
    enum Mark {
        Unseen,
        OnPath,
        Done
    };
    QHash<const Group *, Mark> marks;
    QList<QPair<Group *, quint64>> loops;
    // One level of the walk, with next as the index of the child to visit. Keeping the levels in a
    // list and not in recursive calls means deep nesting cannot exhaust the call stack.
    struct Frame
    {
        Group *group;
        QList<quint64> children;
        int next;
    };
    for (Group *start : qAsConst(m_groups)) {
        if (start->groupType() >= LIGHT_GROUP || marks.value(start) != Unseen)
            continue;
        QList<Frame> path{{start, start->getChildList(), 0}};
        marks.insert(start, OnPath);
        while (!path.isEmpty()) {
            // This reference points into path and is no longer valid once path grows or shrinks,
            // so nothing reads it after the append or removeLast below.
            Frame &frame = path.last();
            if (frame.next >= frame.children.size()) {
                marks.insert(frame.group, Done);
                path.removeLast();
                continue;
            }
            const quint64 childUid = frame.children.at(frame.next++);
            Group *child = m_groups.value(childUid);
            if (!child || child->groupType() >= LIGHT_GROUP)
                continue;
            const Mark mark = marks.value(child);
            // OnPath means the child is an ancestor or the group itself: with A listing B and B
            // listing A, a walk from A records A as a child to drop from B. A child marked Done
            // was merely reached by a second route, closes no loop and is kept.
            if (mark == OnPath) {
                const QPair<Group *, quint64> loop(frame.group, childUid);
                if (!loops.contains(loop))
                    loops.append(loop);
            } else if (mark == Unseen) {
                marks.insert(child, OnPath);
                Group *group = child;
                path.append(Frame{group, group->getChildList(), 0});
            }
        }
    }
    // Dropping waits until the walk is over, so the child lists do not change under it.
    for (const auto &loop : qAsConst(loops)) {
        // removeChild takes out one occurrence per call, so it is repeated until none is left.
        // That is also why a pair is recorded once, even if the child is listed twice.
        while (loop.first->removeChild(loop.second)) {
        }
        loop.first->invalidateCaches();
        emit msg(
            QStringLiteral("loadGroup: child %1 of group %2 leads back to the group and is dropped")
                .arg(QString::number(loop.second, 16).toUpper(), QString::number(loop.first->uid(), 16).toUpper()));
    }
}
