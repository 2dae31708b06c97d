/*
 * Checks how a group of child uids is turned into lights and chase nodes, and how it is edited,
 * measured and stored as XML. A fixture parses short texts such as "1(2(A,B),C)" into groups
 * registered in a model, and turns the collapsed array back into similar text for comparison.
 * Groups hold only uids, so children must be in that model before a walk can find them. The
 * collapsed array is cached, so after changing the children of a group it has to be rebuilt before
 * it is compared.
 */
#include "Group.h"
#include "Light.h"
#include "MapModel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A model with lights A, B, C (each with its own group) and groups built from
// a small description: "1(A,B)" is a type 1 group of A and B.
class Fixture
{
public:
    Fixture()
    {
        for (const QString &name : {"A", "B", "C"}) {
            auto *light = new Light(nullptr);
            light->setUID(model.getUniqueID());
            light->setName(name);
            model.addLight(light);
            lights.insert(name, light);
        }
    }

    // Parses "T(child,child,...)" where a child is a light name or a nested group.
    Group *build(const QString &text)
    {
        // The position is shared by reference through all nested parse calls, so each call
        // continues where the inner one stopped.
        int pos = 0;
        return parse(text, pos);
    }

    // Nodes are separated by spaces and lights by commas, so two nodes read "(A,B) (C)". An array
    // without nodes gives an empty string, and a null slot is spelled out so that it shows in the
    // comparison.
    QString describe(CollapsedLightArray *array) const
    {
        QStringList nodes;
        for (int n = 0; n < array->nodeCount; ++n) {
            QStringList names;
            for (int i = 0; i < array->nodeLightCounts[n]; ++i)
                names << (array->nodes[n][i] ? array->nodes[n][i]->name() : QStringLiteral("null"));
            nodes << "(" + names.join(",") + ")";
        }
        return nodes.join(" ");
    }

    MapModel model;
    QHash<QString, Light *> lights;

private:
    // Expects well-formed text with a one-digit type, a closing bracket and light names known to
    // the fixture, since nothing here checks for them. For "1(2(A,B),C)" the outer call meets the
    // digit 2, recurses, and resumes at the comma before C.
    Group *parse(const QString &text, int &pos)
    {
        const int type = text.at(pos).digitValue();
        pos += 2; // digit and '('
        auto *group = new Group(static_cast<GroupTypeEnum>(type), model.getUniqueID(), "g");
        while (text.at(pos) != ')') {
            if (text.at(pos).isDigit()) {
                // The nested call registers its group in the model before returning, so the uid
                // stored here can already be resolved.
                group->appendChild(parse(text, pos)->uid());
            } else {
                group->appendChild(lights.value(text.at(pos))->uid());
                ++pos;
            }
            if (text.at(pos) == ',')
                ++pos;
        }
        // Stepping past the closing bracket leaves the caller on a comma or on its own bracket,
        // which its loop expects.
        ++pos;
        model.addGroup(group);
        return group;
    }
};

} // namespace

class tst_Group : public QObject
{
    Q_OBJECT

private slots:
    void chaseNodes_data();
    void chaseNodes();
    void withoutModel();
    void unknownChildrenAreSkipped();
    void removeChild();
    void childChangesSignal();
    void swapChildren();
    void mostCommonProfile();
    void nodeOrderNames_data();
    void nodeOrderNames();
    void boundsWithoutLights();
    void boundsTruncate();
    void cyclesEndTheWalks();
    void element();
    void readElement_data();
    void readElement();
};

void tst_Group::chaseNodes_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<QString>("collapsed");
    QTest::addColumn<int>("allLights");

    // A type 1 group makes a node of each light and takes over the nodes of a nested type 1 group,
    // while a nested type 2 group counts as one node. That is why wrapping A and B in type 1 gives
    // 3 nodes and in type 2 gives 2.
    QTest::newRow("type 1 of A, B, C") << "1(A,B,C)" << 3 << "(A) (B) (C)" << 3;
    QTest::newRow("type 1 of type 1 of A and B, and C") << "1(1(A,B),C)" << 3 << "(A) (B) (C)" << 3;
    QTest::newRow("type 1 of type 2 of A and B, and C") << "1(2(A,B),C)" << 2 << "(A,B) (C)" << 3;
    QTest::newRow("type 2 of A, B, C") << "2(A,B,C)" << 1 << "(A,B,C)" << 3;
    QTest::newRow("type 1 of a one-node type 1") << "1(1(2(A,B)),C)" << 2 << "(A,B) (C)" << 3;
    QTest::newRow("type 2 of nested type 1") << "2(1(A,B),C)" << 1 << "(A,B,C)" << 3;
    QTest::newRow("duplicates stay") << "1(A,A)" << 2 << "(A) (A)" << 2;
    QTest::newRow("empty type 1") << "1()" << 0 << "" << 0;
    QTest::newRow("empty type 1 inside type 1") << "1(1(),A)" << 1 << "(A)" << 1;
    // Outside types 1 and 2 the node count is 1 while the collapsed array is empty, so code must
    // not use that count to index the array.
    QTest::newRow("type 0 from a file") << "0(A,B)" << 1 << "" << 2;
    QTest::newRow("type 5 from a file") << "5(A,B)" << 1 << "" << 1;
}

void tst_Group::chaseNodes()
{
    QFETCH(QString, group);
    QFETCH(int, nodes);
    QFETCH(QString, collapsed);
    QFETCH(int, allLights);
    Fixture f;
    Group *g = f.build(group);
    QCOMPARE(g->getChasingNodeCount(), nodes);
    CollapsedLightArray *array = g->getCollapsedLightArray();
    QCOMPARE(f.describe(array), collapsed);
    int lightCount = 0;
    for (int n = 0; n < array->nodeCount; ++n)
        lightCount += array->nodeLightCounts[n];
    // The total counts light entries over all nodes, not distinct lights: "1(A,A)" gives 2.
    QCOMPARE(array->lightCount, lightCount);
    QCOMPARE(g->getAllLights().size(), allLights);
    // The array stays cached until rebuilt.
    QCOMPARE(g->getCollapsedLightArray(), array);
}

void tst_Group::withoutModel()
{
    Group multi(MULTI_NODE_GROUP, 7, "loose");
    multi.appendChild(8);
    QVERIFY(multi.getAllLights().isEmpty());
    // Without a model a type 1 group cannot count its nodes and returns -1, whereas a type 2 group
    // is one node by definition. The collapsed array is still a valid object with zero nodes, so
    // callers can read it.
    QCOMPARE(multi.getChasingNodeCount(), -1);
    QCOMPARE(multi.getCollapsedLightArray()->nodeCount, 0);
    Group single(SINGLE_NODE_GROUP, 9, "loose");
    QCOMPARE(single.getChasingNodeCount(), 1);
    QCOMPARE(single.getCollapsedLightArray()->nodeCount, 0);
    // Starting from -1 shows that the method itself writes the zero.
    int count = -1;
    multi.getFlatLightArray(count);
    QCOMPARE(count, 0);
}

void tst_Group::unknownChildrenAreSkipped()
{
    Fixture f;
    Group *single = f.build("2(A,B)");
    // This uid is handed out by the model but never registered, so it cannot clash with a real
    // child and resolves to nothing.
    const quint64 unknown = f.model.getUniqueID();
    single->appendChild(unknown);
    single->updateCollapsedLightArray();
    QCOMPARE(f.describe(single->getCollapsedLightArray()), QString("(A,B)"));
    Group *multi = f.build("1(C)");
    multi->appendChild(unknown);
    // The unresolved child does not leave an empty node behind, otherwise the count would be 2.
    QCOMPARE(multi->getChasingNodeCount(), 1);
    QCOMPARE(multi->getAllLights(), QList<quint64>{f.lights["C"]->uid()});
    int count = 0;
    Light **flat = multi->getFlatLightArray(count);
    QCOMPARE(count, 1);
    QCOMPARE(flat[0], f.lights["C"]);
}

void tst_Group::removeChild()
{
    Group group(MULTI_NODE_GROUP, 1, "g");
    group.appendChildren({5, 6, 5});
    QSignalSpy updated(&group, &Group::updatedGroup);
    QVERIFY(group.removeChild(5));
    // Only the first match goes, so {5, 6, 5} becomes {6, 5} and the uid 5 is still found below.
    // Removing an absent uid returns false and stays silent.
    QCOMPARE(group.getChildList(), (QList<quint64>{6, 5}));
    QCOMPARE(updated.count(), 1);
    QVERIFY(!group.removeChild(9));
    QCOMPARE(updated.count(), 1);
    QVERIFY(group.containsGroup(5));
    QVERIFY(!group.containsGroup(9));
    group.removeAllChildren();
    group.removeAllChildren();
    // Clearing signals each time, even when the list is already empty: one removal plus two clears
    // make 3.
    QCOMPARE(updated.count(), 3);
}

void tst_Group::childChangesSignal()
{
    Group group(MULTI_NODE_GROUP, 3, "g");
    QSignalSpy updated(&group, &Group::updatedGroup);
    group.appendChild(1);
    group.appendChildren({2, 2});
    group.swapChildren(QList<quint64>{4});
    group.setName("n");
    group.setGroupType(SINGLE_NODE_GROUP);
    group.setNodeOrder(7);
    // Six setters run but only five signals arrive, so not every change is announced. Each signal
    // carries the uid of the group.
    QCOMPARE(updated.count(), 5);
    for (const auto &args : updated)
        QCOMPARE(args.at(0).toULongLong(), quint64(3));
    group.setUID(4);
    // The signal reports uid 4 and not 3, so it is sent after the new value has been stored.
    QCOMPARE(updated.last().at(0).toULongLong(), quint64(4));
}

void tst_Group::swapChildren()
{
    Fixture f;
    Group *g = f.build("1(A)");
    // The new list replaces the old one and keeps its order. Null pointers are dropped, which
    // leaves C and B.
    g->swapChildren(QList<Light *>{f.lights["C"], nullptr, f.lights["B"]});
    QCOMPARE(g->getChildList(), (QList<quint64>{f.lights["C"]->uid(), f.lights["B"]->uid()}));
    g->updateCollapsedLightArray();
    QCOMPARE(f.describe(g->getCollapsedLightArray()), QString("(C) (B)"));
}

void tst_Group::mostCommonProfile()
{
    Fixture f;
    auto *d = new Light(nullptr);
    d->setUID(f.model.getUniqueID());
    f.model.addLight(d);
    f.lights["A"]->setTintlockProfileId(ColorUtils::ProfileGenericRGB);
    f.lights["B"]->setTintlockProfileId(ColorUtils::ProfileGenericRGBW);
    f.lights["C"]->setTintlockProfileId(ColorUtils::ProfileGenericRGBW);
    d->setTintlockProfileId(ColorUtils::ProfileGenericRGB);
    // P, Q, Q, P: P is met first.
    Group *g = f.build("1(A,B,C)");
    g->appendChild(d->uid());
    const LightProfile most = g->getMostCommonLightProfile();
    // Both profiles occur twice, and the tie goes to the one met first, the RGB profile of light
    // A. The list of profiles holds each kind once, hence 2 for four lights.
    QCOMPARE(most.profileId, ColorUtils::ProfileGenericRGB);
    QCOMPARE(g->getLightProfiles().size(), 2);

    // yW3 with two-channel input counts as yW2.
    f.lights["A"]->setYWInputMode(0);
    f.lights["A"]->setTintlockProfileId(ColorUtils::ProfileYW3Channel);
    Group *yw = f.build("2(A)");
    QCOMPARE(yw->getMostCommonLightProfile().profileId, ColorUtils::ProfileYW2Channel);

    Group *none = f.build("1()");
    // With no lights there is nothing to count, and the result is marked by a profile id of -1
    // with tintlock switched off. Callers have to expect that id.
    QCOMPARE(none->getMostCommonLightProfile().profileId, static_cast<ColorUtils::TintlockProfileID>(-1));
    QVERIFY(!none->getMostCommonLightProfile().tintlockEnabled);
}

void tst_Group::nodeOrderNames_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "Top";
    QTest::newRow("7") << 7 << "Top Right";
    QTest::newRow("14") << 14 << "Right";
    QTest::newRow("19") << 19 << "Bottom Right";
    QTest::newRow("20") << 20 << "Bottom";
    QTest::newRow("29") << 29 << "Bottom Left";
    QTest::newRow("30") << 30 << "Left";
    QTest::newRow("39") << 39 << "Top Left";
    QTest::newRow("40") << 40 << "Click order";
    QTest::newRow("41") << 41 << "";
    QTest::newRow("-1") << -1 << "";
}

void tst_Group::nodeOrderNames()
{
    QFETCH(int, order);
    QFETCH(QString, name);
    Group group(MULTI_NODE_GROUP, 1, "g");
    // A new group starts at 40, the click order. An empty name for 41 and -1 therefore also shows
    // that the setter did not fall back to this default.
    QCOMPARE(group.getNodeOrder(), 40);
    group.setNodeOrder(order);
    QCOMPARE(group.getNodeOrderName(), name);
}

void tst_Group::boundsWithoutLights()
{
    Fixture f;
    Group *g = f.build("1()");
    double minX, minY, maxX, maxY;
    g->getBounds(minX, minY, maxX, maxY);
    // The search starts from inverted limits, and without lights they come back unchanged. A
    // minimum above the maximum is the sign of an empty group, so a width computed from it would
    // be negative.
    QCOMPARE(minX, 2147483647.0);
    QCOMPARE(minY, 2147483647.0);
    QCOMPARE(maxX, -2147483647.0);
    QCOMPARE(maxY, -2147483647.0);
}

void tst_Group::boundsTruncate()
{
    Fixture f;
    const QList<QPointF> points{{10.7, 5.9}, {3.2, -4.9}, {-1.5, 2}};
    int i = 0;
    for (const QString &name : {"A", "B", "C"}) {
        Geometry g;
        g.x = points.at(i).x();
        g.y = points.at(i).y();
        f.lights[name]->setGeometry(g);
        ++i;
    }
    Group *g = f.build("1(A,2(B,C))");
    double minX, minY, maxX, maxY;
    g->getBounds(minX, minY, maxX, maxY);
    // Coordinates are cut towards zero, not rounded down: -1.5 becomes -1 and -4.9 becomes -4. The
    // box can therefore lie slightly inside the real positions. B and C count although they sit in
    // a nested group.
    QCOMPARE(minX, -1.0);
    QCOMPARE(minY, -4.0);
    QCOMPARE(maxX, 10.0);
    QCOMPARE(maxY, 5.0);
}

void tst_Group::cyclesEndTheWalks()
{
    Fixture f;
    Group *inner = f.build("2(A)");
    Group *outer = f.build("1(B)");
    // The two groups now contain each other, and the inner one also contains itself. Walks have to
    // remember the groups they are inside of, or they would recurse without end.
    outer->appendChild(inner->uid());
    inner->appendChild(outer->uid());
    inner->appendChild(inner->uid());
    QCOMPARE(outer->getAllLights().size(), 2);
    QCOMPARE(inner->getAllLights().size(), 2);
    QCOMPARE(outer->getChasingNodeCount(), 2);
    CollapsedLightArray *array = outer->getCollapsedLightArray();
    // The inner group is collapsed into the second node, and its way back to the outer one is cut,
    // so B does not appear there again.
    QCOMPARE(f.describe(array), QString("(B) (A)"));
    // Which lights a cut cycle still shows depends on the caches met; the
    // walk ends and shows both lights.
    inner->updateCollapsedLightArray();
    QVERIFY(inner->getCollapsedLightArray()->lightCount >= 2);
    double minX, minY, maxX, maxY;
    // The values are not compared; the point is that the call returns at all.
    outer->getBounds(minX, minY, maxX, maxY);
    QCOMPARE(outer->getLightProfiles().size(), 1);

    Group *self = f.build("1(C)");
    self->appendChild(self->uid());
    // The reference to itself adds no node, so only C is counted.
    QCOMPARE(self->getChasingNodeCount(), 1);
    self->updateCollapsedLightArray();
    QCOMPARE(f.describe(self->getCollapsedLightArray()), QString("(C)"));
}

void tst_Group::element()
{
    Group group(SINGLE_NODE_GROUP, 0x1A2B, "Stage <left> & \"right\"");
    group.setNodeOrder(12);
    group.appendChildren({0xFF, 0x10, 0xFF});
    QDomDocument doc;
    const QDomElement element = group.getDomElement(doc);
    QCOMPARE(element.tagName(), QString("g"));
    QStringList tags, texts;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        tags << child.tagName();
        texts << child.text();
    }
    // The order of the tags is fixed, with one c element per child. Uids are written as upper-case
    // hex without a prefix, type and node order as decimal, and the repeated child FF survives
    // writing and reading.
    QCOMPARE(tags, (QStringList{"t", "s", "n", "o", "c", "c", "c"}));
    QCOMPARE(texts, (QStringList{"2", "1A2B", "Stage <left> & \"right\"", "12", "FF", "10", "FF"}));

    QDomElement copy = element;
    Group read(&copy);
    QCOMPARE(read.groupType(), SINGLE_NODE_GROUP);
    QCOMPARE(read.uid(), quint64(0x1A2B));
    QCOMPARE(read.name(), group.name());
    QCOMPARE(read.getNodeOrder(), 12);
    QCOMPARE(read.getChildList(), group.getChildList());
}

void tst_Group::readElement_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("type");
    QTest::addColumn<quint64>("uid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<quint64>>("children");

    // An absent uid element leaves 0, while one that is empty or unreadable gives 0xFFFFFFFF, so
    // the two cases can be told apart.
    QTest::newRow("empty keeps the defaults") << "<g/>" << 0 << quint64(0) << "New Group" << 40 << QList<quint64>{};
    QTest::newRow("long tags, lower-case hex")
        << "<g><type>1</type><self>ab</self><name>N</name><child>c</child><o>3</o></g>" << 1 << quint64(0xAB) << "N"
        << 3 << QList<quint64>{0xC};
    // Each field fails in its own way: the type becomes 0, an unreadable child is dropped while
    // the valid 1F stays, and the node order keeps 40.
    QTest::newRow("malformed numbers") << "<g><t>x</t><s>zz</s><c>q</c><c>1F</c><o>-</o></g>" << 0
                                       << quint64(0xFFFFFFFF) << "New Group" << 40 << QList<quint64>{0x1F};
    QTest::newRow("empty elements") << "<g><t/><s/><n/><c/><o/></g>" << 0 << quint64(0xFFFFFFFF) << "" << 40
                                    << QList<quint64>{};
    QTest::newRow("unknown and ignored tags") << "<g><g>5</g><group>6</group><x>7</x><t>2</t></g>" << 2 << quint64(0)
                                              << "New Group" << 40 << QList<quint64>{};
    // The number is stored without a range check, so later code has to cope with types outside the
    // enumeration.
    QTest::newRow("type outside the enumeration")
        << "<g><t>9</t></g>" << 9 << quint64(0) << "New Group" << 40 << QList<quint64>{};
}

void tst_Group::readElement()
{
    QFETCH(QString, xml);
    QFETCH(int, type);
    QFETCH(quint64, uid);
    QFETCH(QString, name);
    QFETCH(int, order);
    QFETCH(QList<quint64>, children);
    QDomDocument doc;
    QVERIFY(doc.setContent(xml));
    QDomElement element = doc.documentElement();
    Group group(&element);
    QCOMPARE(int(group.groupType()), type);
    QCOMPARE(group.uid(), uid);
    QCOMPARE(group.name(), name);
    QCOMPARE(group.getNodeOrder(), order);
    QCOMPARE(group.getChildList(), children);
}

QTEST_MAIN(tst_Group)
#include "tst_Group.moc"
