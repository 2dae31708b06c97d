/*
 * Checks MapModel by building small maps of supplies, lights and groups, running one operation on
 * them, and comparing the signals, containers and cached group data that result. The helpers build
 * an object, give it a uid from the model and hand it over; an object the model refuses stays with
 * the caller to delete. Signal recorders are attached after the setup wherever only the tested
 * operation should show. The uid counter is shared by all models in the process, so expected uids
 * are taken from the objects themselves and not written as fixed numbers.
 */
#include "DataSupply.h"
#include "Group.h"
#include "Light.h"
#include "MapModel.h"
#include "ZQColor.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Records the names of the model's add and delete signals in arrival order.
class SignalLog : public QObject
{
public:
    // Signals emitted before construction are missed, so tests create the log once their setup is
    // done. Passing this as context ends the connections with the log, which as a later local dies
    // before the model.
    explicit SignalLog(MapModel &model)
    {
        connect(&model, &MapModel::newGroup, this,
                [this](quint64 uid) { events << qMakePair(QStringLiteral("newGroup"), uid); });
        connect(&model, &MapModel::newLight, this,
                [this](quint64 uid) { events << qMakePair(QStringLiteral("newLight"), uid); });
        connect(&model, &MapModel::deletedGroup, this,
                [this](quint64 uid) { events << qMakePair(QStringLiteral("deletedGroup"), uid); });
        connect(&model, &MapModel::deletedLight, this,
                [this](quint64 uid) { events << qMakePair(QStringLiteral("deletedLight"), uid); });
        // clearedMap carries no uid, so 0 fills the second half of the pair.
        connect(&model, &MapModel::clearedMap, this,
                [this] { events << qMakePair(QStringLiteral("clearedMap"), quint64(0)); });
        // Messages go to a separate list, so a refusal text can be checked without disturbing the
        // order of events.
        connect(&model, &MapModel::msg, this, [this](const QString &s) { messages << s; });
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto &e : events)
            out << e.first;
        return out;
    }
    // Signal name and uid argument of each emission, oldest first.
    QList<QPair<QString, quint64>> events;
    QStringList messages;
};

// Returns a light that is not yet in the model and has no parent, so the caller owns it until
// addLight accepts it. supplyUid sets only the light's side of the link; tests that need the
// supply to list the light also call supply->addLight.
Light *makeLight(MapModel &model, double x = 0, double y = 0, quint64 supplyUid = 0)
{
    auto *light = new Light(nullptr);
    light->setUID(model.getUniqueID());
    light->setDataSupplyUID(supplyUid);
    Geometry g;
    g.x = x;
    g.y = y;
    light->setGeometry(g);
    return light;
}

// Returns the light now held by the model, or null if it was refused, in which case the light is
// already deleted.
Light *addLight(MapModel &model, double x = 0, double y = 0, quint64 supplyUid = 0)
{
    Light *light = makeLight(model, x, y, supplyUid);
    if (!model.addLight(light)) {
        delete light;
        return nullptr;
    }
    return light;
}

// The factory result is used unchecked, so type must be one createDataSupply can build; for others
// it returns null and setUID would crash.
DataSupply *addSupply(MapModel &model, DataSupplyTypeEnum type = DATASUPPLY_VEXA_IP)
{
    DataSupply *supply = MapModel::createDataSupply(type);
    supply->setUID(model.getUniqueID());
    model.addDataSupply(supply);
    return supply;
}

// Children are uids of lights or groups and may repeat. They are appended before the group joins
// the model.
Group *addGroup(MapModel &model, GroupTypeEnum type, const QList<quint64> &children, const QString &name = "G")
{
    auto *group = new Group(type, model.getUniqueID(), name);
    group->appendChildren(children);
    model.addGroup(group);
    return group;
}

// Copies the light pointers of one node into a list, so it can be compared with QCOMPARE. node
// must be below the array's nodeCount, as there is no range check here.
QList<Light *> nodeLights(CollapsedLightArray *array, int node)
{
    QList<Light *> lights;
    for (int i = 0; i < array->nodeLightCounts[node]; ++i)
        lights << array->nodes[node][i];
    return lights;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the one it is named after. Tests build their own models, but the uid counter and the
// open file limit belong to the whole process.
class tst_MapModel : public QObject
{
    Q_OBJECT

private slots:
    void uidsAreConsecutiveAndSkipTakenOnes();
    void addLightCreatesItsOwnGroupFirst();
    void addLightWithTakenUidIsRefused();
    void addRefusesNullAndTakenUids();
    void createDataSupplyTypes_data();
    void createDataSupplyTypes();
    void deleteUnknownLightOnlySignals();
    void deleteLightCascades();
    void deleteLightInvalidatesIndirectHolders();
    void deleteGroupRemovesItFromOtherGroups();
    void clearEmptiesGroupsToRebuild();
    void clearSignalsProgress();
    void clearEmptyModel();
    void deleteDataSupplyWithLightsReportsProgress();
    void deleteDataSupplyKeepingLights();
    void lightBoundRect();
    void nodeLightsOnFixture();
    void lookups();
    void groupLightsPerHXU();
    void postSyncTouchesOnlyUnicastSupplies();
    void simulationModeResetsAndEmitsNothing();
    void postSyncNeedsOutputEnabled();
    void relayModes();
    void raisesOpenFileLimitToHardLimit();
};

void tst_MapModel::uidsAreConsecutiveAndSkipTakenOnes()
{
    MapModel model;
    const quint64 a = model.getUniqueID();
    const quint64 b = model.getUniqueID();
    QCOMPARE(b, a + 1);

    // Take b + 1 (as a light, which brings its own group) and b + 2 (as a group).
    auto *light = new Light(nullptr);
    light->setUID(b + 1);
    QVERIFY(model.addLight(light));
    auto *group = new Group(MULTI_NODE_GROUP, b + 2, "taken");
    QVERIFY(model.addGroup(group));
    // With a = 10 and b = 11, the light takes 12 and the group 13, so the next free value is 14.
    // Uids of lights and groups both count as taken, even when they were not drawn from the
    // counter.
    QCOMPARE(model.getUniqueID(), b + 3);

    // The counter is process-wide: a second model does not hand out used values again.
    MapModel other;
    QVERIFY(other.getUniqueID() > b + 3);
}

void tst_MapModel::addLightCreatesItsOwnGroupFirst()
{
    MapModel model;
    SignalLog log(model);
    Light *light = makeLight(model);
    light->setName("Spot 1");
    const quint64 uid = light->uid();
    QVERIFY(model.addLight(light));

    // A light and its own group share one uid, so the same number finds either, depending on the
    // lookup used.
    Group *own = model.getGroup(uid);
    QVERIFY(own);
    QCOMPARE(own->groupType(), LIGHT_GROUP);
    QCOMPARE(own->name(), QString("Spot 1"));
    QCOMPARE(own->getChildList(), QList<quint64>{uid});
    // The group is announced first, so a newLight handler can rely on newGroup having arrived for
    // that uid.
    QCOMPARE(log.names(), (QStringList{"newGroup", "newLight"}));
    QCOMPARE(log.events.at(0).second, uid);
    QCOMPARE(log.events.at(1).second, uid);

    // The own group follows the light's name.
    light->setName("Renamed");
    QCOMPARE(own->name(), QString("Renamed"));
}

void tst_MapModel::addLightWithTakenUidIsRefused()
{
    MapModel model;
    Light *first = addLight(model);
    QVERIFY(first);
    SignalLog log(model);
    QSignalSpy property(&model, &MapModel::updatedLightProperty);
    auto *second = new Light(nullptr);
    second->setUID(first->uid());
    // Channels count from 0 while the reported DMX address counts from 1, so 9 is expected below
    // as "10".
    second->setChannel(9);
    QVERIFY(!model.addLight(second));
    QCOMPARE(log.messages, QStringList{"loadLight: uid already exists"});
    QVERIFY(log.events.isEmpty());
    // A refused light still causes one property signal, carrying the values of the light that was
    // turned away.
    QCOMPARE(property.count(), 1);
    QCOMPARE(property.at(0).at(1).toString(), QString("DMX Address"));
    QCOMPARE(property.at(0).at(2).toString(), QString("10"));
    // The light added first keeps the uid; the refusal does not replace it.
    QCOMPARE(model.getLight(first->uid()), first);
    delete second;
}

void tst_MapModel::addRefusesNullAndTakenUids()
{
    MapModel model;
    SignalLog log(model);
    QSignalSpy newSupply(&model, &MapModel::newDataSupply);
    // Null is refused silently, whereas a taken uid also produces a message.
    QVERIFY(!model.addDataSupply(nullptr));
    QVERIFY(!model.addGroup(nullptr));
    QVERIFY(!model.addLight(nullptr));
    QVERIFY(log.messages.isEmpty());

    DataSupply *supply = addSupply(model);
    QCOMPARE(newSupply.count(), 1);
    DataSupply *twin = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
    twin->setUID(supply->uid());
    QVERIFY(!model.addDataSupply(twin));
    delete twin;
    Group *group = addGroup(model, MULTI_NODE_GROUP, {});
    auto *groupTwin = new Group(MULTI_NODE_GROUP, group->uid(), "twin");
    QVERIFY(!model.addGroup(groupTwin));
    delete groupTwin;
    QCOMPARE(log.messages, (QStringList{"loadDataSupply: uid already exists", "loadGroup: uid already exists"}));
    QCOMPARE(newSupply.count(), 1);
    // Just the first group is announced. The log does not listen for supplies, which is why
    // newSupply is counted separately.
    QCOMPARE(log.names(), QStringList{"newGroup"});
}

void tst_MapModel::createDataSupplyTypes_data()
{
    // The type travels as a plain int so that rows can hold values the factory does not build.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("made");
    QTest::newRow("2 unicast") << 2 << true;
    QTest::newRow("3 broadcast") << 3 << true;
    QTest::newRow("6 sACN") << 6 << true;
    QTest::newRow("7 network output") << 7 << true;
    QTest::newRow("8 USB") << 8 << false;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("4") << 4 << false;
}

void tst_MapModel::createDataSupplyTypes()
{
    QFETCH(int, type);
    QFETCH(bool, made);
    DataSupply *supply = MapModel::createDataSupply(static_cast<DataSupplyTypeEnum>(type));
    // The pointer is reduced to made or not made, so a null result is a valid outcome for a row
    // and not a failure.
    QCOMPARE(supply != nullptr, made);
    if (supply) {
        QCOMPARE(int(supply->type()), type);
        delete supply;
    }
}

void tst_MapModel::deleteUnknownLightOnlySignals()
{
    MapModel model;
    Light *light = addLight(model);
    SignalLog log(model);
    // A freshly drawn uid is certain to belong to nothing in the model.
    const quint64 unknown = model.getUniqueID();
    model.deleteLight(unknown);
    // deletedLight is emitted even when no such light exists, so handlers must cope with a uid
    // they have never seen. Unknown groups and supplies, tried further down, emit nothing that the
    // log records.
    QCOMPARE(log.names(), QStringList{"deletedLight"});
    QCOMPARE(log.events.at(0).second, unknown);
    QCOMPARE(model.getLights().size(), 1);
    QVERIFY(model.getGroup(light->uid()));
    model.deleteGroup(unknown);
    model.deleteDataSupply(unknown, true);
    QCOMPARE(log.names(), QStringList{"deletedLight"});
}

void tst_MapModel::deleteLightCascades()
{
    MapModel model;
    DataSupply *supply = addSupply(model);
    Light *a = addLight(model, 0, 0, supply->uid());
    Light *b = addLight(model, 0, 0, supply->uid());
    supply->addLight(a->uid());
    supply->addLight(b->uid());
    // Saved up front because a must not be read once deleteLight has run.
    const quint64 uid = a->uid();
    // The list starts as {a, b, a, a}. Removing the light takes the first a and removing its own
    // group takes the next, which leaves {b, a}.
    Group *twice = addGroup(model, MULTI_NODE_GROUP, {uid, b->uid(), uid, uid});
    Group *other = addGroup(model, SINGLE_NODE_GROUP, {b->uid()});

    SignalLog log(model);
    bool lightStillThere = false;
    // The slot runs inside the emission, so it sees the model as handlers do: the light can still
    // be looked up while deletedLight is delivered.
    connect(&model, &MapModel::deletedLight, this, [&](quint64 deleted) { lightStillThere = model.getLight(deleted); });
    model.deleteLight(uid);

    QVERIFY(lightStillThere);
    QCOMPARE(log.names(), (QStringList{"deletedLight", "deletedGroup"}));
    QVERIFY(!model.getLight(uid));
    QVERIFY(!model.getGroup(uid));
    QCOMPARE(supply->getLights(), QList<quint64>{b->uid()});
    // The light and then its own group take one occurrence each.
    QCOMPARE(twice->getChildList(), (QList<quint64>{b->uid(), uid}));
    QCOMPARE(other->getChildList(), QList<quint64>{b->uid()});
    // Only the group that lost a child is queued. other never held the light, and the deleted own
    // group must not be left in the set.
    QCOMPARE(model.groupsToRebuild(), QSet<Group *>{twice});
    model.updateGroups();
    QVERIFY(model.groupsToRebuild().isEmpty());
    // The leftover uid in the child list no longer resolves to a light, so b alone is counted.
    QCOMPARE(twice->getCollapsedLightArray()->lightCount, 1);
}

void tst_MapModel::deleteLightInvalidatesIndirectHolders()
{
    MapModel model;
    Light *a = addLight(model, 1, 1);
    Light *b = addLight(model, 5, 7);
    Light *c = addLight(model, -3, 2);
    // Two of the three lights get the RGBW profile, so it is the most common one until a is
    // deleted. b keeps the profile it was created with, expected below to be generic RGB.
    a->setTintlockProfileId(ColorUtils::ProfileGenericRGBW);
    c->setTintlockProfileId(ColorUtils::ProfileGenericRGBW);
    Group *pair = addGroup(model, SINGLE_NODE_GROUP, {a->uid(), b->uid()});
    // pair is a single node group, so a and b share node 0 of outer and c forms node 1.
    Group *outer = addGroup(model, MULTI_NODE_GROUP, {pair->uid(), c->uid()});

    // Build every cache of the outer group, which holds a only through pair.
    QCOMPARE(outer->getCollapsedLightArray()->lightCount, 3);
    int count = 0;
    // The call writes the array length into count. Order follows the child list, with pair
    // expanded in place.
    QCOMPARE(outer->getFlatLightArray(count)[0], a);
    double minX, minY, maxX, maxY;
    outer->getBounds(minX, minY, maxX, maxY);
    QCOMPARE(minX, -3.0);
    QCOMPARE(outer->getMostCommonLightProfile().profileId, ColorUtils::ProfileGenericRGBW);

    model.deleteLight(a->uid());
    // Deleting only queues the affected groups; updateGroups rebuilds them. outer must be reached
    // although its own child list did not change.
    model.updateGroups();

    CollapsedLightArray *array = outer->getCollapsedLightArray();
    QCOMPARE(array->nodeCount, 2);
    QCOMPARE(nodeLights(array, 0), QList<Light *>{b});
    QCOMPARE(nodeLights(array, 1), QList<Light *>{c});
    Light **flat = outer->getFlatLightArray(count);
    QCOMPARE(count, 2);
    QCOMPARE(flat[0], b);
    QCOMPARE(flat[1], c);
    outer->getBounds(minX, minY, maxX, maxY);
    QCOMPARE(maxY, 7.0);
    // b and c tie; b is met first.
    QCOMPARE(outer->getLightProfiles().size(), 2);
    QCOMPARE(outer->getMostCommonLightProfile().profileId, ColorUtils::ProfileGenericRGB);
}

void tst_MapModel::deleteGroupRemovesItFromOtherGroups()
{
    MapModel model;
    Light *a = addLight(model);
    Group *inner = addGroup(model, SINGLE_NODE_GROUP, {a->uid()});
    Group *outer = addGroup(model, MULTI_NODE_GROUP, {inner->uid(), a->uid()});
    // inner counts as one node and the direct child a as another, which makes 2. Once inner is
    // gone only a's node remains.
    QCOMPARE(outer->getChasingNodeCount(), 2);
    QCOMPARE(outer->getCollapsedLightArray()->nodeCount, 2);
    QSignalSpy deleted(&model, &MapModel::deletedGroup);
    const quint64 innerUid = inner->uid();
    model.deleteGroup(innerUid);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).toULongLong(), innerUid);
    QCOMPARE(outer->getChildList(), QList<quint64>{a->uid()});
    // The deleted group itself must not be queued, only the holder that lost it.
    QCOMPARE(model.groupsToRebuild(), QSet<Group *>{outer});
    model.updateGroups();
    QCOMPARE(outer->getCollapsedLightArray()->nodeCount, 1);
}

void tst_MapModel::clearEmptiesGroupsToRebuild()
{
    MapModel model;
    Light *a = addLight(model);
    Light *b = addLight(model);
    addGroup(model, MULTI_NODE_GROUP, {a->uid(), b->uid()});
    model.deleteLight(a->uid());
    QCOMPARE(model.groupsToRebuild().size(), 1);
    QVERIFY(model.clear());
    // Without emptying the queue, the updateGroups call below would work on groups that have left
    // the model.
    QVERIFY(model.groupsToRebuild().isEmpty());
    model.updateGroups();
    QVERIFY(model.isEmpty());
}

void tst_MapModel::clearSignalsProgress()
{
    MapModel model;
    model.setImageFile("plan.png");
    model.setPostSync(true);
    for (int i = 0; i < 3; ++i)
        addLight(model);
    addSupply(model);
    // 3 lights, 3 own groups, 1 supply.
    SignalLog log(model);
    QSignalSpy started(&model, &MapModel::progressStarted);
    QSignalSpy updated(&model, &MapModel::progressUpdated);
    QVERIFY(model.clear());
    QCOMPARE(started.count(), 1);
    // The maximum is the number of objects to remove: 3 + 3 + 1 = 7.
    QCOMPARE(started.at(0), (QList<QVariant>{0, 7, "Clearing Map..."}));
    QList<int> values;
    for (const auto &args : updated)
        values << args.at(0).toInt();
    // One step is reported per removed object, then the maximum once more as a closing update,
    // hence the second 7.
    QCOMPARE(values, (QList<int>{1, 2, 3, 4, 5, 6, 7, 7}));
    // All lights go before the groups, and clearedMap comes last. The supply leaves no entry
    // because the log does not listen for it.
    QCOMPARE(log.names(),
             (QStringList{"deletedLight", "deletedLight", "deletedLight", "deletedGroup", "deletedGroup",
                          "deletedGroup", "clearedMap"}));
    QVERIFY(model.isEmpty());
    QVERIFY(model.getImageFile().isEmpty());
    // Clearing drops the image file but keeps the post sync setting.
    QVERIFY(model.postSync());
}

void tst_MapModel::clearEmptyModel()
{
    MapModel model;
    QSignalSpy started(&model, &MapModel::progressStarted);
    QSignalSpy updated(&model, &MapModel::progressUpdated);
    QSignalSpy cleared(&model, &MapModel::clearedMap);
    QVERIFY(model.clear());
    // With nothing to remove the range is 0 to 0, yet the start, the closing update and clearedMap
    // are still emitted.
    QCOMPARE(started.at(0), (QList<QVariant>{0, 0, "Clearing Map..."}));
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.at(0).at(0).toInt(), 0);
    QCOMPARE(cleared.count(), 1);
}

void tst_MapModel::deleteDataSupplyWithLightsReportsProgress()
{
    MapModel model;
    DataSupply *supply = addSupply(model);
    QList<quint64> uids;
    for (int i = 0; i < 250; ++i) {
        Light *light = addLight(model, 0, 0, supply->uid());
        supply->addLight(light->uid());
        uids << light->uid();
    }
    Group *port = addGroup(model, MULTI_NODE_GROUP, uids.mid(0, 10));
    // Fills the cache with lights about to be deleted, so that a stale array would show up at the
    // end.
    QCOMPARE(port->getCollapsedLightArray()->lightCount, 10);
    // This light has supply uid 0 and is not in the supply's list, so it must survive the
    // deletion.
    Light *elsewhere = addLight(model);
    port->appendChild(elsewhere->uid());

    QSignalSpy started(&model, &MapModel::progressStarted);
    QSignalSpy updated(&model, &MapModel::progressUpdated);
    QSignalSpy deleted(&model, &MapModel::deletedLight);
    const quint64 supplyUid = supply->uid();
    model.deleteDataSupply(supplyUid, true);

    QCOMPARE(started.at(0), (QList<QVariant>{0, 250, "Deleting DataSupply"}));
    QList<int> values;
    for (const auto &args : updated)
        values << args.at(0).toInt();
    QList<int> expected;
    // Progress is reported after every second light: 2, 4, up to 250, which is 125 updates. The
    // closing update repeats 250 and makes it 126.
    for (int k = 2; k <= 250; k += 2)
        expected << k;
    expected << 250;
    QCOMPARE(values, expected);
    QCOMPARE(deleted.count(), 250);
    QVERIFY(!model.getDataSupply(supplyUid));
    QCOMPARE(model.getLights().size(), 1);
    // Rebuilt by the deletion itself.
    QVERIFY(model.groupsToRebuild().isEmpty());
    QCOMPARE(port->getChildList(), QList<quint64>{elsewhere->uid()});
    QCOMPARE(nodeLights(port->getCollapsedLightArray(), 0), QList<Light *>{elsewhere});
}

void tst_MapModel::deleteDataSupplyKeepingLights()
{
    MapModel model;
    DataSupply *supply = addSupply(model);
    Light *light = addLight(model, 0, 0, supply->uid());
    supply->addLight(light->uid());
    QSignalSpy started(&model, &MapModel::progressStarted);
    const quint64 supplyUid = supply->uid();
    model.deleteDataSupply(supplyUid, false);
    QVERIFY(!model.getDataSupply(supplyUid));
    QCOMPARE(model.getLight(light->uid()), light);
    // The light keeps the uid of the deleted supply, so code following DataSupplyUID must expect
    // to find no supply.
    QCOMPARE(light->DataSupplyUID(), supplyUid);
    QCOMPARE(started.count(), 0);
}

void tst_MapModel::lightBoundRect()
{
    MapModel model;
    QVERIFY(model.getLightBoundRect().isNull());
    addLight(model, 10.7, 5);
    addLight(model, 3.2, -4.9);
    // Coordinates are cut toward zero: 10.7 becomes 10, 3.2 becomes 3 and -4.9 becomes -4, where
    // rounding down would give -5. Width is 10 - 3 = 7 and height 5 - (-4) = 9.
    QCOMPARE(model.getLightBoundRect(), QRect(3, -4, 7, 9));
}

void tst_MapModel::nodeLightsOnFixture()
{
    MapModel model;
    DataSupply *supply = addSupply(model);
    // Links a light to the supply from both sides. Serial, channel and node ID are set before the
    // light joins the model.
    auto fixtureLight = [&](int channel, bool node, quint64 serial = 0x120001) {
        Light *light = makeLight(model, 0, 0, supply->uid());
        light->setSerialNumber(serial);
        light->setChannel(channel);
        if (node)
            light->createNodeID();
        model.addLight(light);
        supply->addLight(light->uid());
        return light;
    };
    Light *primary = fixtureLight(0, false);
    // Added in the order 9, 3, 6, so the expected 3, 6, 9 shows that results are sorted by channel
    // and not by insertion.
    Light *n9 = fixtureLight(9, true);
    Light *n3 = fixtureLight(3, true);
    Light *n6 = fixtureLight(6, true);
    fixtureLight(12, true, 0x120002);

    QCOMPARE(model.getNodeLightsOnFixture(primary), (QList<Light *>{n3, n6, n9}));
    QCOMPARE(model.getNodeLightsOnFixture(n6), (QList<Light *>{n3, n6, n9}));
    QCOMPARE(model.getAllLightsOnFixture(0x120001), (QList<Light *>{primary, n3, n6, n9}));
    QCOMPARE(model.getPrimaryLightBySerialNumber(0x120001), primary);
    // The only light with this serial has a node ID, so it does not count as a primary light.
    QVERIFY(!model.getPrimaryLightBySerialNumber(0x120002));
    QVERIFY(model.getNodeLightsOnFixture(nullptr).isEmpty());
    // The supply uid given here belongs to no supply, so there is no fixture to search.
    Light *orphan = addLight(model, 0, 0, model.getUniqueID());
    QVERIFY(model.getNodeLightsOnFixture(orphan).isEmpty());
}

void tst_MapModel::lookups()
{
    MapModel model;
    DataSupply *unicast = addSupply(model, DATASUPPLY_VEXA_IP);
    unicast->setIPAddress(QHostAddress("10.0.0.5"));
    unicast->setNetworkAdapter("10.0.0.1");
    unicast->setNetworkAdapterName("eth0");
    DataSupply *broadcast = addSupply(model, DATASUPPLY_VEXA_BROADCAST);
    broadcast->setIPAddress(QHostAddress("10.0.0.6"));
    broadcast->setNetworkAdapter("10.0.0.1");
    broadcast->setNetworkAdapterName("eth0");

    QCOMPARE(model.getVexaDataSupplyByIP("10.0.0.5"), unicast);
    // The lookup by IP ignores the broadcast supply, while the adapter lookups below return both
    // types.
    QVERIFY(!model.getVexaDataSupplyByIP("10.0.0.6"));
    QCOMPARE(model.getDataSupplyOnNIC("10.0.0.1"), (QSet<DataSupply *>{unicast, broadcast}));
    QVERIFY(model.getDataSupplyOnNIC("10.0.0.2").isEmpty());
    QCOMPARE(model.getDataSupplyOnNICByNetworkName("eth0").size(), 2);
    QVERIFY(model.getDataSupplyOnNICByNetworkName("ETH0").isEmpty());

    Group *named = addGroup(model, MULTI_NODE_GROUP, {}, "Stage");
    QCOMPARE(model.getGroupByName("Stage"), named);
    QVERIFY(!model.getGroupByName("stage"));

    MapModel onlyGroup;
    QVERIFY(onlyGroup.isEmpty());
    addGroup(onlyGroup, MULTI_NODE_GROUP, {});
    QVERIFY(!onlyGroup.isEmpty());

    QSignalSpy position(&model, &MapModel::updatedLightPosition);
    // This model holds no lights at all, so the signal is emitted without the uid having to exist.
    model.updateLightPosition(77);
    QCOMPARE(position.count(), 1);
}

void tst_MapModel::groupLightsPerHXU()
{
    MapModel model;
    DataSupply *supply = addSupply(model);
    supply->setSerialNumber(0x5A5101000001);
    supply->setPortCount(2);
    QList<Light *> lights;
    // Ports count from 0 but the group names from 1: lights 0 and 2 land in the group ending in
    // ".1", light 1 in the one ending in ".2".
    for (int port : {0, 1, 0}) {
        Light *light = addLight(model, 0, 0, supply->uid());
        light->setPortNumber(quint8(port));
        supply->addLight(light->uid());
        lights << light;
    }
    QSignalSpy newGroup(&model, &MapModel::newGroup);
    // The second uid matches no supply and must be skipped without adding a group.
    const QList<quint64> supplies{supply->uid(), model.getUniqueID()};
    model.groupLightsPerHXU(supplies);
    QCOMPARE(newGroup.count(), 2);
    const QString text = supply->getSerialNumberString();
    Group *first = model.getGroupByName(text + ".1");
    Group *second = model.getGroupByName(text + ".2");
    QVERIFY(first && second);
    QCOMPARE(first->groupType(), MULTI_NODE_GROUP);
    QCOMPARE(first->getChildList(), (QList<quint64>{lights[0]->uid(), lights[2]->uid()}));
    QCOMPARE(second->getChildList(), QList<quint64>{lights[1]->uid()});

    const int groups = model.getGroups().size();
    // A repeated run must neither create the groups again nor append the same lights twice.
    model.groupLightsPerHXU(supplies);
    QCOMPARE(newGroup.count(), 2);
    QCOMPARE(model.getGroups().size(), groups);
    QCOMPARE(first->getChildList().size(), 2);
}

void tst_MapModel::postSyncTouchesOnlyUnicastSupplies()
{
    MapModel model;
    QList<DataSupply *> others;
    DataSupply *unicast = addSupply(model, DATASUPPLY_VEXA_IP);
    unicast->setPortCount(2);
    // Port 1 starts with flag 1 and port 0 with none, so the test can tell whether existing flags
    // survive.
    unicast->setPortFlags(1, 1);
    for (DataSupplyTypeEnum type : {DATASUPPLY_VEXA_BROADCAST, DATASUPPLY_SACN, DATASUPPLY_NETWORK_OUTPUT}) {
        DataSupply *supply = addSupply(model, type);
        supply->setPortFlags(0, 1);
        others << supply;
    }
    // Built directly because createDataSupply returns null for USB.
    auto *usb = new DataSupply(DATASUPPLY_USB, nullptr);
    usb->setUID(model.getUniqueID());
    usb->setPortFlags(0, 1);
    QVERIFY(model.addDataSupply(usb));
    others << usb;

    model.setPostSync(true);
    QVERIFY(model.postSync());
    // Turning sync on adds 4 to the flags of each port: 0 becomes 4 and 1 becomes 5. Turning it
    // off takes the 4 away again, so port 1 returns to 1.
    QCOMPARE(unicast->getPortFlags(0), 4u);
    QCOMPARE(unicast->getPortFlags(1), 5u);
    for (DataSupply *supply : others)
        QCOMPARE(supply->getPortFlags(0), 1u);
    model.setPostSync(false);
    QCOMPARE(unicast->getPortFlags(1), 1u);
}

void tst_MapModel::simulationModeResetsAndEmitsNothing()
{
    MapModel model;
    DataSupply *supply = addSupply(model);
    supply->setVersion(2);
    Light *light = addLight(model, 0, 0, supply->uid());
    supply->addLight(light->uid());
    model.enableOutput(true);
    model.setPostSync(true);
    QSignalSpy portOut(&model, &MapModel::signalSendPortOut);
    QSignalSpy sync(&model, &MapModel::signalSendPortOutSync);

    model.setSim(true);
    light->addZQColorProperty(ZQColor::fromRgbF(1, 0, 0, 1), 5, 1, 1);
    model.updateLights();
    QCOMPARE(portOut.count(), 0);
    QCOMPARE(sync.count(), 0);
    // Reset: the next contribution is again the frame's first.
    light->addZQColorProperty(ZQColor::fromRgbF(0, 0, 1, 1), 1, 1, 1);
    // The first contribution passed 5 where this one passes 1. Reading 1 shows that updateLights
    // reset the light even though simulation sent nothing; a leftover 5 would show here.
    QCOMPARE(light->getPriority(), 1);

    model.setSim(false);
    // Output and post sync were enabled before the simulation and still apply after it, so one
    // update now emits both signals.
    model.updateLights();
    QCOMPARE(portOut.count(), 1);
    QCOMPARE(sync.count(), 1);
}

void tst_MapModel::postSyncNeedsOutputEnabled()
{
    MapModel model;
    QSignalSpy sync(&model, &MapModel::signalSendPortOutSync);
    model.setPostSync(true);
    model.enableOutput(true);
    model.updateLights();
    QCOMPARE(sync.count(), 0); // no supply
    DataSupply *supply = addSupply(model);
    // The switch is passed on to the supplies already in the model, as the checks on
    // getOutputEnabled show. Sync needs a supply, post sync and enabled output together.
    model.enableOutput(false);
    QVERIFY(!supply->getOutputEnabled());
    model.updateLights();
    QCOMPARE(sync.count(), 0);
    model.enableOutput(true);
    QVERIFY(supply->getOutputEnabled());
    model.updateLights();
    QCOMPARE(sync.count(), 1);
}

void tst_MapModel::relayModes()
{
    MapModel model;
    DataSupply *supply = addSupply(model);
    Light *light = addLight(model, 0, 0, supply->uid());
    supply->addLight(light->uid());
    Group *group = addGroup(model, MULTI_NODE_GROUP, {light->uid()});

    // The list starts with two blank entries; ending with one shows that the call replaces the
    // contents instead of appending.
    QList<RelayMode> modes{RelayMode{}, RelayMode{}};
    model.getGroupRelayModes(modes);
    QCOMPARE(modes.size(), 1);
    QCOMPARE(modes.at(0).uid, supply->uid());
    QVERIFY(modes.at(0).supported);
    QVERIFY(!modes.at(0).relayMode);

    // Must precede the call that logs, and the test fails if the message does not arrive, so this
    // also checks that the warning is given.
    QTest::ignoreMessage(QtWarningMsg, "Support for setting relay mode is not available");
    model.setGroupRelayMode(true, {group->uid()});
    QVERIFY(!supply->getRelayMode());

    RelayMode mode;
    // A marker value: still finding 5 after the failed lookup shows that mode is left untouched.
    mode.uid = 5;
    const quint64 unknown = model.getUniqueID();
    QTest::ignoreMessage(
        QtDebugMsg,
        qPrintable(QString("MapModel::getDataSupplyRelayMode - unknown controller ID [ %1 ]").arg(unknown)));
    QVERIFY(!model.getDataSupplyRelayMode(unknown, mode));
    QCOMPARE(mode.uid, quint64(5));
    QVERIFY(model.getDataSupplyRelayMode(supply->uid(), mode));
    QCOMPARE(mode.uid, supply->uid());

    // Simulation mode changes nothing and logs nothing.
    model.setSim(true);
    model.setGroupRelayMode(true, {group->uid()});
    model.setDataSupplyRelayMode(true, unknown);
}

void tst_MapModel::raisesOpenFileLimitToHardLimit()
{
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (prlimit.isEmpty())
        QSKIP("prlimit is not installed");
    struct rlimit limit;
    // The original limits are kept in limit, since the hard value is compared again at the end.
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max < 64)
        QSKIP("no finite hard limit to raise to");
    // Start below the hard limit so the raise shows.
    struct rlimit lowered = limit;
    // Only the soft limit is lowered. With the hard limit unchanged, a process may raise the soft
    // one again without special rights.
    lowered.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);

    // Constructing the model is the step under test; it should lift the soft limit from 64 to the
    // hard limit.
    MapModel model;

    QProcess process;
    // The pid passed is that of this test process, so the tool reports its limits and not those
    // the child itself runs with.
    process.start(prlimit,
                  {"--pid", QString::number(getpid()), "--nofile", "--raw", "--noheadings", "--output", "SOFT,HARD"});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    // Collapsing the whitespace removes padding and the final newline, leaving exactly the soft
    // and the hard value.
    const QStringList fields = QString::fromLatin1(process.readAllStandardOutput()).simplified().split(' ');
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0), fields.at(1));
    QCOMPARE(fields.at(1).toULongLong(), quint64(limit.rlim_max));
}

// Supplies main with an application object. The moc include has to follow because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_MAIN(tst_MapModel)
#include "tst_MapModel.moc"
