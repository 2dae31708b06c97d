/*
 * Drives a MapModel through saving and loading map documents and checks the bytes written, the
 * objects read back, the signals sent and the refusals. Most cases fill a model with the small
 * builder functions, write it to a file in a shared temporary folder or to a byte array, and read
 * it into another model while a Recorder notes what that model announces. The Recorder must be
 * attached before the call under test, since it sees nothing sent earlier. Two cases hold the
 * streaming writer and reader against the DOM classes, and others set up full disks, size limits,
 * odd file types and extreme nesting. Table-driven cases take their rows from the function of the
 * same name ending in _data.
 */
#include "DataSupply.h"
#include "Group.h"
#include "Light.h"
#include "MapFileNode.h"
#include "MapModel.h"
#include "XmlDoctypeForms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace {

// The process's peak resident memory so far.
long peakResidentKb()
{
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark that does not fall when memory
    // is freed, so the difference of two calls shows just the growth beyond the earlier peak: work
    // that fits in memory the process once held counts as zero.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The model's load and save signals, in arrival order, as short texts.
class Recorder : public QObject
{
public:
    // Passing this as the context object ties each connection to the recorder, so a recorder that
    // dies before its model leaves no lambda writing into dead lists. Lambdas also spare the class
    // a Q_OBJECT macro, as it declares no signals or slots. The lists are separate, so order is
    // kept within a list but not between, say, a message and a progress value.
    explicit Recorder(MapModel &model)
    {
        connect(&model, &MapModel::msg, this, [this](const QString &s) { messages << s; });
        connect(&model, &MapModel::newDataSupply, this, [this](quint64 uid) { news << "c:" + hex(uid); });
        connect(&model, &MapModel::newLight, this, [this](quint64 uid) { news << "l:" + hex(uid); });
        connect(&model, &MapModel::newGroup, this, [this](quint64 uid) { news << "g:" + hex(uid); });
        // The file name the signal may carry is dropped. Tests look for the bare word "image", and
        // read the name itself from the model.
        connect(&model, &MapModel::newImageFile, this, [this] { news << "image"; });
        connect(&model, &MapModel::progressStarted, this, [this](int min, int max, const QString &text) {
            progress << QString("start %1 %2 %3").arg(min).arg(max).arg(text);
        });
        // Numbers go to their own list, apart from the start and text entries in progress, so a
        // test can compare the whole run of values with a computed one.
        connect(&model, &MapModel::progressUpdated, this, [this](int value) { values << value; });
        connect(&model, &MapModel::progressTextChanged, this, [this](const QString &text) { progress << text; });
        connect(&model, &MapModel::updatedLightProperty, this,
                [this](quint64, const QString &name, const QString &value) { properties << name + "=" + value; });
    }
    // Lower case, with no padding or prefix: uid 0x10 gives "10", so its group shows up in news as
    // "g:10".
    static QString hex(quint64 uid) { return QString::number(uid, 16); }

    QStringList messages;
    QStringList news;
    QStringList progress;
    QList<int> values;
    QStringList properties;
};

// Builds a light, gives it a fresh uid from the model and hands it over once its fields are set.
// The model then also holds a light group under the same uid, which the counts in the tests rely
// on: two lights and one extra group make three groups. Naming a supply here does not enter the
// light in the supply's own list; tests that need that link call addLight on the supply as well.
Light *addLight(MapModel &model, const QString &name, quint64 serial, double x, double y, quint64 supplyUid = 0)
{
    auto *light = new Light(nullptr);
    light->setUID(model.getUniqueID());
    light->setName(name);
    light->setSerialNumber(serial);
    light->setDataSupplyUID(supplyUid);
    Geometry g;
    g.x = x;
    g.y = y;
    light->setGeometry(g);
    model.addLight(light);
    return light;
}

// Counterpart of addLight for supplies. The model's factory picks the object for the type, and the
// uid has to be set here before the supply is added, because the tests look supplies up by it
// afterwards.
DataSupply *addSupply(MapModel &model, DataSupplyTypeEnum type, const QString &name)
{
    DataSupply *supply = MapModel::createDataSupply(type);
    supply->setUID(model.getUniqueID());
    supply->setName(name);
    model.addDataSupply(supply);
    return supply;
}

QString wrap(const QString &children)
{
    return "<map>" + children + "</map>";
}

// The multiples of step up to and including total: step 2 and total 6 give 2, 4, 6, while total 5
// gives 2, 4. The step must be above zero, or the loop does not end.
QList<int> evenSteps(int step, int total)
{
    QList<int> out;
    for (int k = step; k <= total; k += step)
        out << k;
    return out;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with initTestCase before the
// others, and runs a case once for each row its _data partner adds. A new case must be declared
// among these slots to be run. The cases share nothing but the temporary folder, as each builds
// its own models.
class tst_MapFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveThenLoadGivesTheModelBack();
    void fileLayout();
    void emptyMapLoads();
    void refusedDocuments_data();
    void refusedDocuments();
    void ignoredTopLevelElements();
    void headerRules_data();
    void headerRules();
    void supplyKinds_data();
    void supplyKinds();
    void loadingTwiceMerges();
    void elementsWithoutUidMerge();
    void namesSharedByTheElementKinds();
    void loadedDimensions_data();
    void loadedDimensions();
    void saveProgress_data();
    void saveProgress();
    void saveChosenObjects();
    void selectionGroupIsNotWritten();
    void saveFailures();
    void unwritableDataKeysAreLeftOut();
    void cyclesReadFromAFileAreDropped();
    void fileErrors();
    void constructorReadsTheFile();
    void saveLoadSaveKeepsEveryField_data();
    void saveLoadSaveKeepsEveryField();
    void writtenAsQDomWritesIt_data();
    void writtenAsQDomWritesIt();
    void fullDiskKeepsTheEarlierMap();
    void refusedFiles_data();
    void refusedFiles();
    void readAsQDomReadsIt_data();
    void readAsQDomReadsIt();
    void treeReaderBoundsItsDepth_data();
    void treeReaderBoundsItsDepth();

private:
    // Lives as long as the test object and is deleted with its contents at the end. Because files
    // stay there between cases, each case uses its own file names; rows of one case may overwrite
    // the file of the row before.
    QTemporaryDir m_dir;
};

void tst_MapFile::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the remaining cases, so none of them runs
    // without a folder to write to.
    QVERIFY(m_dir.isValid());
}

void tst_MapFile::saveThenLoadGivesTheModelBack()
{
    MapModel model;
    model.setImageFile("floor plan.png");
    model.setPostSync(true);
    DataSupply *unicast = addSupply(model, DATASUPPLY_VEXA_IP, "Lobby");
    unicast->setSerialNumber(0x5A5101000001);
    unicast->setIPAddress(QHostAddress("10.0.0.5"));
    DataSupply *broadcast = addSupply(model, DATASUPPLY_VEXA_BROADCAST, "Stage");
    Light *a = addLight(model, "A", 0x120001, 12.7, 1.5, unicast->uid());
    Light *b = addLight(model, "B", 0x120002, 3.0, 3.2, unicast->uid());
    unicast->addLight(a->uid());
    unicast->addLight(b->uid());
    auto *chase = new Group(MULTI_NODE_GROUP, model.getUniqueID(), "Chase");
    // Child b stands in the list twice and before a, so a reader or writer that sorted the
    // children or folded duplicates would show in the comparison of the child lists below.
    chase->appendChildren({b->uid(), a->uid(), b->uid()});
    chase->setNodeOrder(7);
    model.addGroup(chase);
    // This group has the reserved selection name and so must stay out of the file. It is the
    // reason the loaded model is expected to hold three groups, those of the two lights and the
    // chase, and not four.
    auto *selection = new Group(MULTI_NODE_GROUP, 21317, MapModel::SelectionGroupName);
    selection->appendChild(a->uid());
    model.addGroup(selection);

    const QString path = m_dir.filePath("roundtrip.map");
    QVERIFY(model.saveToFile(path));
    QVERIFY(model.postSync()); // the saver changes nothing

    MapModel loaded;
    Recorder recorder(loaded);
    const NetworkInfo network{"eth1", "255.255.255.0", "10.0.0.1"};
    QVERIFY(loaded.loadFromFile(path, network));

    QCOMPARE(loaded.getImageFile(), QString("floor plan.png"));
    QCOMPARE(loaded.getMapVersion(), QString("2.3.1"));
    // The source model had this flag on, but the file does not carry that over: the loaded model
    // has it off.
    QVERIFY(!loaded.postSync());
    QCOMPARE(QSet<quint64>(loaded.getDataSupplys().keyBegin(), loaded.getDataSupplys().keyEnd()),
             (QSet<quint64>{unicast->uid(), broadcast->uid()}));
    QCOMPARE(QSet<quint64>(loaded.getLights().keyBegin(), loaded.getLights().keyEnd()),
             (QSet<quint64>{a->uid(), b->uid()}));
    QCOMPARE(QSet<quint64>(loaded.getGroups().keyBegin(), loaded.getGroups().keyEnd()),
             (QSet<quint64>{a->uid(), b->uid(), chase->uid()}));
    QVERIFY(!loaded.getGroupByName(MapModel::SelectionGroupName));

    const DataSupply *supply = loaded.getDataSupply(unicast->uid());
    QCOMPARE(supply->name(), QString("Lobby"));
    QCOMPARE(supply->type(), DATASUPPLY_VEXA_IP);
    QCOMPARE(supply->getLights(), (QList<quint64>{a->uid(), b->uid()}));
    // The adapter fields come from the NetworkInfo given to the load call, not from the file. The
    // source supply was never given any.
    QCOMPARE(supply->getNetworkAdapter(), network.adapterAddress);
    QCOMPARE(supply->getNetworkAdapterName(), network.adapterName);
    QCOMPARE(supply->getNetworkAdapterSubnet(), network.subnet);
    QCOMPARE(loaded.getDataSupply(broadcast->uid())->type(), DATASUPPLY_VEXA_BROADCAST);
    QCOMPARE(loaded.getLight(a->uid())->name(), QString("A"));
    QCOMPARE(loaded.getLight(b->uid())->DataSupplyUID(), unicast->uid());
    const Group *group = loaded.getGroup(chase->uid());
    QCOMPARE(group->name(), QString("Chase"));
    QCOMPARE(group->groupType(), MULTI_NODE_GROUP);
    QCOMPARE(group->getNodeOrder(), 7);
    QCOMPARE(group->getChildList(), chase->getChildList());
    QCOMPARE(loaded.getGroup(a->uid())->groupType(), LIGHT_GROUP);

    // The largest x and the largest y are taken separately and cut to whole numbers: 12.7 from
    // light A gives the width 12, and 3.2 from light B gives the height 3.
    QCOMPARE(loaded.loadedFileDimensions(), QRect(0, 0, 12, 3));

    // Supplies first, then lights, then groups, each in file order; the
    // lights were written by serial number and the groups by uid.
    QStringList supplies, lights, groups;
    QCOMPARE(recorder.news.first(), QString("image"));
    // Skips the image entry and sorts the rest into three lists. A supply arriving after a light
    // or group, or a light arriving after a group, fails at once with the whole sequence printed.
    for (const QString &entry : recorder.news.mid(1)) {
        if (entry.startsWith("c:"))
            QVERIFY2(lights.isEmpty() && groups.isEmpty(), qPrintable(recorder.news.join(" ")));
        if (entry.startsWith("l:"))
            QVERIFY2(groups.isEmpty(), qPrintable(recorder.news.join(" ")));
        (entry.startsWith("c:") ? supplies : entry.startsWith("l:") ? lights : groups) << entry;
    }
    QCOMPARE(lights, (QStringList{"l:" + Recorder::hex(a->uid()), "l:" + Recorder::hex(b->uid())}));
    // The groups made for lights A and B share their uids, so they are sorted together with the
    // chase and are not expected ahead of it.
    QList<quint64> groupUids{a->uid(), b->uid(), chase->uid()};
    std::sort(groupUids.begin(), groupUids.end());
    QStringList expectedGroups;
    for (quint64 uid : groupUids)
        expectedGroups << "g:" + Recorder::hex(uid);
    QCOMPARE(groups, expectedGroups);
    // Supplies are checked by number alone; this case does not fix the order among them.
    QCOMPARE(supplies.size(), 2);

    QVERIFY(recorder.messages.contains("Map has 10 children.")); // 3 header + 2 + 2 + 3
    for (const QString &message : recorder.messages)
        QVERIFY2(!message.contains("already exists") && !message.contains("leads back"), qPrintable(message));
}

void tst_MapFile::fileLayout()
{
    MapModel model;
    DataSupply *supply = addSupply(model, DATASUPPLY_VEXA_IP, "S");
    Light *light = addLight(model, "L", 26, 1, 1, supply->uid());
    supply->addLight(light->uid());
    const QByteArray text = model.saveToByteArray();
    // No declaration; one root with the header first; one blank per level.
    QVERIFY(text.startsWith(
        "<map>\n <imagefile></imagefile>\n <postsync>0</postsync>\n <version>2.3.1</version>\n <c>\n  <t>2</t>"));
    QVERIFY(text.trimmed().endsWith("</map>"));
    QDomDocument doc;
    // Parsing the text with QDom checks the sequence of elements without depending on the details
    // inside them. The "g" at the end comes from the light, as no group was added by hand.
    QVERIFY(doc.setContent(text));
    QStringList tags;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags << e.tagName();
    QCOMPARE(tags, (QStringList{"imagefile", "postsync", "version", "c", "l", "g"}));
}

void tst_MapFile::emptyMapLoads()
{
    MapModel model;
    Recorder recorder(model);
    QVERIFY(model.loadFromString("<map/>", false));
    QCOMPARE(recorder.messages, (QStringList{"Doc has 1 children.", "Map has 0 children."}));
    // With no children the range runs from 0 to 0, and a single progress value of 0 still arrives,
    // so a progress display started here is also finished.
    QCOMPARE(recorder.progress, QStringList{"start 0 0 Loading Map"});
    QCOMPARE(recorder.values, QList<int>{0});
    QVERIFY(model.isEmpty());
    QVERIFY(recorder.news.isEmpty());
}

// The root has to be the one child of the document and be named "map" in lower case. A well-formed
// text gets as far as reporting its child count, so a comment before the root gives "Doc has 2
// children." and a refusal. Text that does not parse stops before that count, hence the empty
// message lists.
void tst_MapFile::refusedDocuments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    const QString supply = "<c><t>2</t><s>10</s></c>";
    QTest::newRow("comment beside the root")
        << "<!-- saved --><map>" + supply + "</map>" << QStringList{"Doc has 2 children."};
    QTest::newRow("root Map") << "<Map>" + supply + "</Map>" << QStringList{"Doc has 1 children."};
    QTest::newRow("root MAP") << "<MAP>" + supply + "</MAP>" << QStringList{"Doc has 1 children."};
    QTest::newRow("not well-formed") << "<map>" + supply << QStringList{};
    QTest::newRow("empty text") << "" << QStringList{};
}

void tst_MapFile::refusedDocuments()
{
    QFETCH(QString, text);
    QFETCH(QStringList, messages);
    MapModel model;
    model.setImageFile("kept.png");
    Recorder recorder(model);
    QVERIFY(!model.loadFromString(text, false));
    QCOMPARE(recorder.messages, messages);
    QVERIFY(model.isEmpty());
    // A refused document must leave the model untouched: the image name set beforehand survives,
    // and progress is not even started.
    QCOMPARE(model.getImageFile(), QString("kept.png"));
    QVERIFY(recorder.progress.isEmpty());
}

void tst_MapFile::ignoredTopLevelElements()
{
    MapModel model;
    // Tag names are matched by exact case and spelling. "C", "Light" and "Group" are skipped like
    // the unknown element, the loose text and the comment, while the "g" behind them is still
    // read, so a skipped node does not end the load.
    QVERIFY(model.loadFromString(wrap("<C><t>2</t></C><Light><s>1</s></Light><Group><s>2</s></Group>"
                                      "<unknown/>text<!-- note --><g><s>5</s><group>7</group></g>"),
                                 false));
    QCOMPARE(model.getLights().size(), 0);
    QCOMPARE(model.getDataSupplys().size(), 0);
    QCOMPARE(model.getGroups().size(), 1);
    QVERIFY(model.getGroup(5));
}

// Header elements may stand anywhere under the root and a later one replaces an earlier one. The
// postsync text is read as a number: 7 turns the flag on, while 0, an empty element and a word
// leave it off. An image signal is expected for a non-empty name, and just one when two names
// follow each other, so it has to come after both were read.
void tst_MapFile::headerRules_data()
{
    QTest::addColumn<QString>("children");
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("postSync");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("imageSignal");

    QTest::newRow("postsync 1, header last")
        << "<g><s>1</s></g><version>9.9</version><imagefile>a.png</imagefile><postsync>1</postsync>"
        << "a.png" << true << "9.9" << true;
    QTest::newRow("second imagefile replaces the first") << "<imagefile>a.png</imagefile><imagefile>b.png</imagefile>"
                                                         << "b.png" << false << "" << true;
    QTest::newRow("postsync word") << "<postsync>yes</postsync>"
                                   << "" << false << "" << false;
    QTest::newRow("postsync empty") << "<postsync/>"
                                    << "" << false << "" << false;
    QTest::newRow("postsync 0") << "<postsync>0</postsync>"
                                << "" << false << "" << false;
    QTest::newRow("postsync 7") << "<postsync>7</postsync>"
                                << "" << true << "" << false;
    QTest::newRow("empty imagefile") << "<imagefile/>"
                                     << "" << false << "" << false;
}

void tst_MapFile::headerRules()
{
    QFETCH(QString, children);
    QFETCH(QString, image);
    QFETCH(bool, postSync);
    QFETCH(QString, version);
    QFETCH(bool, imageSignal);
    MapModel model;
    DataSupply *supply = addSupply(model, DATASUPPLY_VEXA_IP, "S");
    // Rows with a "postsync" element start from the other value.
    model.setPostSync(children.contains("postsync") ? !postSync : false);
    // Taken after setPostSync, so that whatever that call does to the port flags is already in the
    // reference value and the comparison at the end measures the load alone.
    const quint32 flags = supply->getPortFlags(0);
    QSignalSpy newImage(&model, &MapModel::newImageFile);
    QVERIFY(model.loadFromString(wrap(children), false));
    QCOMPARE(model.getImageFile(), image);
    QCOMPARE(model.postSync(), postSync);
    QCOMPARE(model.getMapVersion(), version);
    QCOMPARE(newImage.count(), imageSignal ? 1 : 0);
    // The flag is set directly: port flags keep what they had.
    QCOMPARE(supply->getPortFlags(0), flags);
}

// The number in the kind element chooses the supply: 2 and 3 give the two Vexa forms, 6 and 7 both
// give SACN, and 8, a word or a missing kind give no supply and no message. Short and long tag
// names are both understood, as the row for kind 3 shows.
void tst_MapFile::supplyKinds_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("supplies");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("kind 2") << "<c><t>2</t><s>A1</s></c>" << 1 << QStringList{"Loading a Vexa IP DataSupply."};
    QTest::newRow("kind 3, long tags") << "<DataSupply><type>3</type><self>A1</self></DataSupply>" << 1
                                       << QStringList{"Loading a Vexa Broadcast DataSupply."};
    QTest::newRow("kind 6") << "<c><t>6</t><s>A1</s></c>" << 1 << QStringList{"Loading a SACN DataSupply."};
    QTest::newRow("kind 7") << "<c><t>7</t><s>A1</s></c>" << 1 << QStringList{"Loading a SACN DataSupply."};
    QTest::newRow("kind 8") << "<c><t>8</t><s>A1</s></c>" << 0 << QStringList{};
    QTest::newRow("kind word") << "<c><t>two</t><s>A1</s></c>" << 0 << QStringList{};
    QTest::newRow("no kind") << "<c><s>A1</s></c>" << 0 << QStringList{};
    // Each kind element starts a supply of its own. Here both end up with uid A1, so the second is
    // reported as already present and one supply remains.
    QTest::newRow("two kinds") << "<c><t>2</t><t>3</t><s>A1</s></c>" << 1
                               << QStringList{"Loading a Vexa IP DataSupply.", "Loading a Vexa Broadcast DataSupply.",
                                              "loadDataSupply: uid already exists"};
}

void tst_MapFile::supplyKinds()
{
    QFETCH(QString, element);
    QFETCH(int, supplies);
    QFETCH(QStringList, messages);
    MapModel model;
    Recorder recorder(model);
    QVERIFY(model.loadFromString(wrap(element), false));
    QCOMPARE(model.getDataSupplys().size(), supplies);
    // The first two messages are the child counts of the document and the root; the rows list what
    // follows them.
    QCOMPARE(recorder.messages.mid(2), messages);
}

void tst_MapFile::loadingTwiceMerges()
{
    MapModel source;
    DataSupply *supply = addSupply(source, DATASUPPLY_VEXA_IP, "S");
    Light *a = addLight(source, "A", 1, 0, 0, supply->uid());
    a->setChannel(4);
    Light *b = addLight(source, "B", 2, 0, 0, supply->uid());
    supply->addLight(a->uid());
    supply->addLight(b->uid());
    const QString path = m_dir.filePath("twice.map");
    QVERIFY(source.saveToFile(path));

    MapModel model;
    QVERIFY(model.loadFromFile(path, NetworkInfo()));
    // A local change made between the two loads, to see which side wins: the second load puts "A"
    // back.
    model.getLight(a->uid())->setName("renamed here");
    Recorder recorder(model);
    QVERIFY(model.loadFromFile(path, NetworkInfo()));
    // Objects already held are updated in place, so no arrival signals are sent the second time.
    // The messages count one supply, two lights and the two groups belonging to those lights.
    QVERIFY(recorder.news.isEmpty());
    QCOMPARE(recorder.messages.count("loadDataSupply: uid already exists"), 1);
    QCOMPARE(recorder.messages.count("loadLight: uid already exists"), 2);
    QCOMPARE(recorder.messages.count("loadGroup: uid already exists"), 2);
    QCOMPARE(model.getLights().size(), 2);
    QCOMPARE(model.getGroups().size(), 2);
    QCOMPARE(model.getDataSupplys().size(), 1);
    // The channel is counted from zero but announced from one: channel 4 of light A is sent as 5,
    // and light B, which was never given a channel, as 1.
    QVERIFY(recorder.properties.contains("DMX Address=5"));
    QVERIFY(recorder.properties.contains("DMX Address=1"));
    // The held light took the file's values.
    QCOMPARE(model.getLight(a->uid())->name(), QString("A"));
}

// Elements without a uid fall back to one shared default within their kind, so the second of each
// pair meets the first and is merged. What merging does differs: the light takes the later name
// "two", while the group keeps its first name "x".
void tst_MapFile::elementsWithoutUidMerge()
{
    MapModel model;
    Recorder recorder(model);
    QVERIFY(model.loadFromString(wrap("<c><t>2</t><n>first</n></c><c><t>2</t><n>second</n></c>"
                                      "<l><n>one</n></l><l><n>two</n></l><g><n>x</n></g><g><n>y</n></g>"),
                                 false));
    QCOMPARE(model.getDataSupplys().size(), 1);
    QCOMPARE(model.getLights().size(), 1);
    QCOMPARE(model.getGroups().size(), 1);
    QVERIFY(recorder.messages.contains("loadDataSupply: uid already exists"));
    QVERIFY(recorder.messages.contains("loadLight: uid already exists"));
    QVERIFY(recorder.messages.contains("loadGroup: uid already exists"));
    QCOMPARE(model.getDataSupplys().begin().value()->uid(), quint64(0xFFFFFFFF));
    QCOMPARE(model.getLights().begin().value()->name(), QString("two"));
    QCOMPARE(model.getGroups().begin().value()->name(), QString("x"));
}

// "t", "s", "n" and "c" mean something else in a supply, a light and a
// group: read in turns, each kind reads its own meaning.
void tst_MapFile::namesSharedByTheElementKinds()
{
    MapModel model;
    // Groups, lights and supplies alternate, so a meaning carried over from one element to the
    // next would land in the wrong field: "c" is a child in a group but the supply in a light, and
    // "t" is a group type or a supply kind. The uids are hexadecimal, so the text 50 is looked up
    // as 0x50. The groups also name lights that come later in the text.
    QVERIFY(model.loadFromString(wrap("<g><t>1</t><s>50</s><n>G1</n><c>B1</c><c>B2</c></g>"
                                      "<l><s>B1</s><n>L1</n><c>A1</c></l>"
                                      "<c><t>2</t><s>A1</s><n>S1</n><l>B1</l></c>"
                                      "<g><t>2</t><s>51</s><n>G2</n><c>B2</c></g>"
                                      "<l><s>B2</s><n>L2</n><c>A2</c></l>"
                                      "<c><t>6</t><s>A2</s><n>S2</n><l>B2</l></c>"),
                                 false));
    const Group *first = model.getGroup(0x50);
    const Group *second = model.getGroup(0x51);
    QVERIFY(first && second);
    QCOMPARE(first->name(), QString("G1"));
    QCOMPARE(first->groupType(), MULTI_NODE_GROUP);
    QCOMPARE(first->getChildList(), (QList<quint64>{0xB1, 0xB2}));
    QCOMPARE(second->name(), QString("G2"));
    QCOMPARE(second->groupType(), SINGLE_NODE_GROUP);
    QCOMPARE(second->getChildList(), (QList<quint64>{0xB2}));
    for (const auto &[light, name, supply] : {std::tuple(0xB1, "L1", 0xA1), std::tuple(0xB2, "L2", 0xA2)}) {
        QVERIFY(model.getLight(light));
        QCOMPARE(model.getLight(light)->name(), QString(name));
        QCOMPARE(model.getLight(light)->DataSupplyUID(), quint64(supply));
    }
    QVERIFY(model.getDataSupply(0xA1) && model.getDataSupply(0xA2));
    QCOMPARE(model.getDataSupply(0xA1)->name(), QString("S1"));
    QCOMPARE(model.getDataSupply(0xA1)->type(), DATASUPPLY_VEXA_IP);
    QCOMPARE(model.getDataSupply(0xA1)->getLights(), (QList<quint64>{0xB1}));
    QCOMPARE(model.getDataSupply(0xA2)->name(), QString("S2"));
    QCOMPARE(model.getDataSupply(0xA2)->type(), DATASUPPLY_SACN);
}

// Coordinates are cut, not rounded, and never bring the size below zero. In the third row the x
// values 7.9 and 2 give 7, and the y values -3 and 4.5 give 4. A value too large for an int is
// held at INT_MAX, and one that is not a number counts as 0, so neither reaches an undefined
// conversion to int.
void tst_MapFile::loadedDimensions_data()
{
    QTest::addColumn<QString>("lights");
    QTest::addColumn<QRect>("dimensions");
    QTest::newRow("no lights") << "" << QRect();
    QTest::newRow("below one") << "<l><s>1</s><x>0.5</x><y>0.9</y></l>" << QRect(0, 0, 0, 0);
    QTest::newRow("largest wins") << "<l><s>1</s><x>7.9</x><y>-3</y></l><l><s>2</s><x>2</x><y>4.5</y></l>"
                                  << QRect(0, 0, 7, 4);
    QTest::newRow("huge values") << "<l><s>1</s><x>1e300</x><y>nan</y></l>" << QRect(0, 0, INT_MAX, 0);
}

void tst_MapFile::loadedDimensions()
{
    QFETCH(QString, lights);
    QFETCH(QRect, dimensions);
    MapModel model;
    QVERIFY(model.loadFromString(wrap(lights), false));
    QCOMPARE(model.loadedFileDimensions().topLeft(), QPoint(0, 0));
    QCOMPARE(model.loadedFileDimensions().width(), dimensions.width());
    QCOMPARE(model.loadedFileDimensions().height(), dimensions.height());
}

// A light counts twice, for itself and its group: 125 lights make 250 objects, reported in steps
// of 2, and 49 lights with one supply make 99, reported one by one.
void tst_MapFile::saveProgress_data()
{
    QTest::addColumn<int>("lights");
    QTest::addColumn<int>("supplies");
    QTest::addColumn<int>("step");
    QTest::newRow("250 objects") << 125 << 0 << 2;
    QTest::newRow("99 objects") << 49 << 1 << 1;
}

void tst_MapFile::saveProgress()
{
    QFETCH(int, lights);
    QFETCH(int, supplies);
    QFETCH(int, step);
    MapModel model;
    for (int i = 0; i < lights; ++i)
        addLight(model, "L", quint64(i), 0, 0);
    for (int i = 0; i < supplies; ++i)
        addSupply(model, DATASUPPLY_VEXA_IP, "S");
    const int total = 2 * lights + supplies;
    Recorder recorder(model);
    QVERIFY(model.saveToFile(m_dir.filePath("progress.map")));
    QCOMPARE(
        recorder.progress,
        (QStringList{QString("start 0 %1 Saving Interfaces...").arg(total), "Saving Lights...", "Saving Groups..."}));
    // The total is reported once more at the end, even if the steps already reached it: for 250
    // objects the run is 2, 4 and so on to 250, then 250 again.
    QCOMPARE(recorder.values, evenSteps(step, total) << total);
}

void tst_MapFile::saveChosenObjects()
{
    MapModel model;
    DataSupply *s1 = addSupply(model, DATASUPPLY_VEXA_IP, "one");
    DataSupply *s2 = addSupply(model, DATASUPPLY_VEXA_IP, "two");
    Light *high = addLight(model, "high", 900, 0, 0, s1->uid());
    Light *low = addLight(model, "low", 100, 0, 0, s1->uid());
    addLight(model, "left out", 50, 0, 0, s2->uid());
    const quint64 unknown = model.getUniqueID();
    Recorder recorder(model);
    const QString path = m_dir.filePath("chosen.map");
    // The objects are written in the order of the two lists, where a save of the whole model sorts
    // lights by serial number and would put "low" first. The unknown uid in each list is passed
    // over without a message.
    QVERIFY(model.saveToFile(path, {s2->uid(), unknown, s1->uid()}, {high->uid(), unknown, low->uid()}));
    QVERIFY(recorder.messages.isEmpty());
    // Total stays the whole model: 2 supplies, 3 lights, 3 groups.
    QCOMPARE(recorder.progress.first(), QString("start 0 8 Saving Interfaces..."));
    // Seven objects are written: two supplies, two lights and three groups. The uids not found
    // take no step, and the closing report of the total adds the 8.
    QCOMPARE(recorder.values, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&file));
    QStringList names;
    int groups = 0;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == "c" || e.tagName() == "l")
            names << e.firstChildElement("n").text();
        groups += e.tagName() == "g";
    }
    QCOMPARE(names, (QStringList{"two", "one", "high", "low"}));
    // Choosing lights does not limit the groups: the group of the light that was left out is in
    // the file too.
    QCOMPARE(groups, 3);
}

// The selection group is recognised by its exact name, so the lower-case variant is an ordinary
// group and must be written. Both ways of saving are tried, the whole model and the chosen objects
// with empty lists, as each has to leave the group out.
void tst_MapFile::selectionGroupIsNotWritten()
{
    MapModel model;
    model.addGroup(new Group(MULTI_NODE_GROUP, 21317, "LMS Selection Group"));
    model.addGroup(new Group(MULTI_NODE_GROUP, model.getUniqueID(), "lms selection group"));
    const QByteArray whole = model.saveToByteArray();
    QVERIFY(!whole.contains("<n>LMS Selection Group</n>"));
    QVERIFY(whole.contains("<n>lms selection group</n>"));
    const QString path = m_dir.filePath("selection.map");
    QVERIFY(model.saveToFile(path, {}, {}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray chosen = file.readAll();
    QVERIFY(!chosen.contains("<n>LMS Selection Group</n>"));
    QVERIFY(chosen.contains("<n>lms selection group</n>"));
}

void tst_MapFile::saveFailures()
{
    MapModel model;
    for (int i = 0; i < 50; ++i)
        addLight(model, "A light with a long enough name to fill the file", quint64(i), i, i);
    QSignalSpy updated(&model, &MapModel::progressUpdated);
    QVERIFY(!model.saveToFile(m_dir.filePath("no such folder/map.xml")));
    // Fifty lights with their groups make 100 objects, so the last value equals the total even
    // though the file could not be created.
    QCOMPARE(updated.last().at(0).toInt(), 100); // progress ran to the end
    QVERIFY(!model.saveToFile(m_dir.filePath("no such folder/map.xml"), {}, {}));

    // A write that fails half-way (file size limit) reports failure and
    // leaves the previous file as it was.
    const QString path = m_dir.filePath("kept.map");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<map/>");
    }
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 2048;
    // A write past the file size limit sends SIGXFSZ, which by default ends the process. With the
    // signal ignored the write fails with an error instead, and that error is what the saver has
    // to report.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept in a variable because a failing QVERIFY returns from the function at
    // once. The limit and the signal handler must be put back first, or the later cases would run
    // with a limit of 2048 bytes.
    const bool saved2k = model.saveToFile(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // Confirms that the map really is larger than the limit. A shorter one would have fitted, and
    // the case would prove nothing about failing writes.
    QVERIFY(model.saveToByteArray().size() > 2048);
    QVERIFY(!saved2k);
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("<map/>"));
    QVERIFY(model.saveToFile(path));
}

void tst_MapFile::unwritableDataKeysAreLeftOut()
{
    // Text and comment nodes among the additional data are read as entries
    // whose keys are no element names; the saved file must still read.
    MapModel model;
    QVERIFY(model.loadFromString(wrap("<l><s>1</s><additional_data>loose text<a>1</a><!-- c --><b>2</b>"
                                      "</additional_data></l>"),
                                 false));
    // A name with a blank cannot be an element name, so writing this entry would make the whole
    // file unreadable. It is dropped from the file, while its writable neighbours "a" and "b" come
    // back.
    model.getLight(1)->setAdditionalDataValue("two words", "x");
    const QByteArray saved = model.saveToByteArray();
    MapModel reread;
    QVERIFY2(reread.loadFromString(QString::fromUtf8(saved), false), saved.constData());
    const Light *light = reread.getLight(1);
    QVERIFY(light);
    QCOMPARE(light->getAdditionalDataValue("a"), QString("1"));
    QCOMPARE(light->getAdditionalDataValue("b"), QString("2"));
    QVERIFY(!light->hasAdditionaDataItem("two words"));
}

void tst_MapFile::cyclesReadFromAFileAreDropped()
{
    MapModel model;
    Recorder recorder(model);
    // 10 and 20 name each other; 30 names itself; 40 is an ordinary light group.
    QVERIFY(model.loadFromString(wrap("<l><s>40</s></l>"
                                      "<g><t>1</t><s>10</s><c>20</c><c>40</c></g>"
                                      "<g><t>2</t><s>20</s><c>10</c><c>10</c></g>"
                                      "<g><t>1</t><s>30</s><c>30</c><c>40</c></g>"
                                      "<g><t>3</t><s>40</s><c>40</c></g>"),
                                 false));
    QStringList dropped;
    for (const QString &m : recorder.messages) {
        if (m.contains("leads back"))
            dropped << m;
    }
    // One message for the pair 10 and 20, and one for 30 naming itself. Although 20 names 10
    // twice, the loop is reported once.
    QCOMPARE(dropped.size(), 2);
    Group *g10 = model.getGroup(0x10);
    Group *g20 = model.getGroup(0x20);
    Group *g30 = model.getGroup(0x30);
    // At most one direction may remain between the two groups; the case leaves open which of the
    // links is dropped.
    QVERIFY(!(g10->containsGroup(0x20) && g20->containsGroup(0x10)));
    QCOMPARE(g30->getChildList(), QList<quint64>{0x40});
    QCOMPARE(model.getGroup(0x40)->getChildList(), QList<quint64>{0x40});
    QCOMPARE(g10->getAllLights(), QList<quint64>{0x40});
    QCOMPARE(g30->getChasingNodeCount(), 1);
    QCOMPARE(g30->getCollapsedLightArray()->lightCount, 1);
    // The new-group signals still come, after the drop.
    QCOMPARE(recorder.news.count("g:10"), 1);
    QVERIFY(recorder.messages.indexOf(dropped.first()) < recorder.messages.size());
}

void tst_MapFile::fileErrors()
{
    MapModel model;
    Recorder recorder(model);
    const QString missing = m_dir.filePath("missing.map");
    // Besides hiding the expected debug line, ignoreMessage makes the case fail if that exact line
    // is not printed.
    QTest::ignoreMessage(QtDebugMsg, "Error: Unable to open file.");
    QVERIFY(!model.loadFromFile(missing, NetworkInfo()));
    QCOMPARE(recorder.messages, (QStringList{"Opening map file: " + missing, "Error: Unable to open file."}));

    const QString broken = m_dir.filePath("broken.map");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<map>\n<c><t>2</t></map>");
    file.close();
    recorder.messages.clear();
    QVERIFY(!model.loadFromFile(broken, NetworkInfo()));
    QCOMPARE(recorder.messages.size(), 2);
    QVERIFY2(recorder.messages.at(1).startsWith("Error in line: 2, column: "), qPrintable(recorder.messages.at(1)));
    QVERIFY(model.isEmpty());

    // Opening the same file for writing again empties it, so just the new text remains. It is
    // well-formed but has a comment beside the root, which refuses a file just as it refuses a
    // string.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<!-- a --><map/>");
    file.close();
    recorder.messages.clear();
    QVERIFY(!model.loadFromFile(broken, NetworkInfo()));
    QCOMPARE(recorder.messages.last(), QString("Doc has 2 children."));
}

void tst_MapFile::constructorReadsTheFile()
{
    MapModel source;
    addLight(source, "only", 7, 3, 4);
    const QString path = m_dir.filePath("constructor.map");
    QVERIFY(source.saveToFile(path));
    // The constructor taking a path loads the file itself and gives no result to test, so success
    // is seen from the light that arrives.
    MapModel model(path);
    QCOMPARE(model.getLights().size(), 1);
    QCOMPARE(model.getLights().begin().value()->name(), QString("only"));
    QVERIFY(!model.getSim());
    QVERIFY(!model.getUseTintlock3());
}

// The written column holds the three names as they should come back, joined by "|", so no value in
// a row may contain that character. Characters XML 1.0 cannot hold are dropped: "Cove", \x07, " 1"
// and a tab come back as "Cove 1" and the tab. Tab, carriage return and line feed are allowed and
// must survive.
void tst_MapFile::saveLoadSaveKeepsEveryField_data()
{
    QTest::addColumn<QString>("supplyName");
    QTest::addColumn<QString>("lightName");
    QTest::addColumn<QString>("deviceName"); // a property value
    QTest::addColumn<QString>("written"); // the three as they come back
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("bufferSize");
    QTest::newRow("plain") << "Lobby"
                           << "Cove 1"
                           << "Stage left"
                           << "Lobby|Cove 1|Stage left" << 10u << 300;
    // The first literal is split because a hex escape takes in as many hex digits as follow it:
    // joined to "by", \x01 would be read as \x01b, a different character.
    QTest::newRow("control characters from a device") << QString("Lob\x01"
                                                                 "by\x1F")
                                                      << QString("Cove\x07 1\t")
                                                      << QString("Stage\x0B"
                                                                 "left\r\n")
                                                      << "Lobby|Cove 1\t|Stageleft\r\n"
                                                      << 0x1Bu << 1536;
    // A surrogate without its partner and U+FFFF are not XML characters and vanish, leaving "xy".
    // The emoji is a proper surrogate pair and must be kept whole, so the filter has to look at
    // pairs and not at single code units.
    QTest::newRow("markup, unpaired surrogate, U+FFFF")
        << QString("A<B>&C]]>") << QString("x") + QChar(0xD800) + QString("y") + QChar(0xFFFF)
        << QString::fromUtf8("St\u00e4ge \U0001F600") << QString::fromUtf8("A<B>&C]]>|xy|St\u00e4ge \U0001F600")
        << 0xFFFBu << 512;
}

// Every field of a supply and a light: save, load into an empty model, save
// again; the two files are the same and the values come back.
void tst_MapFile::saveLoadSaveKeepsEveryField()
{
    QFETCH(QString, supplyName);
    QFETCH(QString, lightName);
    QFETCH(QString, deviceName);
    QFETCH(QString, written);
    QFETCH(quint32, flags);
    QFETCH(int, bufferSize);
    const QStringList back = written.split('|');

    MapModel model;
    model.setImageFile("plan.png");
    DataSupply *supply = addSupply(model, DATASUPPLY_VEXA_IP, supplyName);
    supply->setSerialNumber(0x00150001); // a supply model the dictionary knows
    supply->setIPAddress(QHostAddress("10.1.2.3"));
    // Given in lower case and expected back in upper case.
    supply->setMacAddress(QStringLiteral("aa:bb:cc:dd:ee:0f"));
    // Above 2147483647, the largest signed 32-bit number, so passing through a signed int on the
    // way to the file or back would show.
    supply->setUniverseNumber(4000000000u);
    supply->setDMXBufSize(bufferSize);
    supply->setVersion(3);
    supply->setVersionString("Orvane: PDS: 2.3.1: 77");
    supply->setDeviceFamily("PDS");
    supply->setPortCount(3);
    supply->setPortNumber(2, 9);
    supply->setPortType(1, 3);
    supply->setPortFlags(0, flags);
    supply->setPortFlags(1, 27);
    supply->setProperty("Device Name", deviceName);
    // The x value has more decimals than the file keeps and is expected back as 10.123457. Once
    // rounded it must stay the same, or the second file would differ from the first.
    Light *light = addLight(model, lightName, 0x00120001, 10.1234567, -3.5, supply->uid());
    supply->addLight(light->uid());
    light->setPortNumber(3);
    light->setLightNumber(77);
    light->setFixtureUID(0x44);
    light->setFixtureCode(-300);
    light->setChannel(123);
    light->setTintlockProfileId(5);
    light->setTintlockIoMode(3);
    light->setAdditionalDataValue("note", deviceName);
    light->setProperty("Dimming Curve", "Square Law");

    const QString path = m_dir.filePath("everything.map");
    QVERIFY(model.saveToFile(path));
    MapModel loaded;
    QVERIFY2(loaded.loadFromFile(path, NetworkInfo()), qPrintable(loaded.lastError()));
    const QString again = m_dir.filePath("everything-again.map");
    QVERIFY(loaded.saveToFile(again));
    QFile first(path);
    QFile second(again);
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    // Equal bytes show that a second trip changes nothing, but a field missing from both files
    // would go unnoticed. That is why the values are compared one by one below.
    QCOMPARE(second.readAll(), first.readAll());

    const DataSupply *s = loaded.getDataSupply(supply->uid());
    QVERIFY(s);
    QCOMPARE(s->name(), back.at(0));
    QCOMPARE(s->type(), DATASUPPLY_VEXA_IP);
    QCOMPARE(s->getSerialNumber(), quint64(0x00150001));
    QCOMPARE(s->getIPAddress(), QString("10.1.2.3"));
    QCOMPARE(s->getMacString(), QString("AA:BB:CC:DD:EE:0F"));
    QCOMPARE(s->getUniverseNumber(), 4000000000u);
    QCOMPARE(s->getDMXBufSize(), bufferSize);
    QCOMPARE(s->getVersion(), quint16(3));
    QCOMPARE(s->getRawVersionString(), QString("Orvane: PDS: 2.3.1: 77"));
    QCOMPARE(s->getDeviceFamily(), QString("PDS"));
    QCOMPARE(s->getPortCount(), quint8(3));
    QCOMPARE(s->getPortNumber(2), quint8(9));
    QCOMPARE(s->getPortType(1), quint8(3));
    // The mask clears the bit of value 4. None of the rows sets it: 10 is 1010 in binary and 0x1B
    // is 11011, so their flags come back whole.
    QCOMPARE(s->getPortFlags(0), flags & 0xFFFBu);
    QCOMPARE(s->getPortFlags(1), 27u);
    QCOMPARE(s->getLights(), QList<quint64>{light->uid()});
    QCOMPARE(s->getProperty("Device Name"), back.at(2));

    const Light *l = loaded.getLight(light->uid());
    QVERIFY(l);
    QCOMPARE(l->name(), back.at(1));
    QCOMPARE(l->serialNumber(), quint64(0x00120001));
    QCOMPARE(l->DataSupplyUID(), supply->uid());
    QCOMPARE(l->portNumber(), quint8(3));
    QCOMPARE(l->lightNumber(), 77u);
    QCOMPARE(l->fixtureUID(), quint64(0x44));
    QCOMPARE(l->fixtureCode(), -300);
    QCOMPARE(l->channel(), 123);
    QCOMPARE(l->geometry().x, 10.123457);
    QCOMPARE(l->geometry().y, -3.5);
    QCOMPARE(l->getTintlockProfileId(), 5);
    QCOMPARE(l->getTintlockIoMode(), 3);
    QCOMPARE(l->getAdditionalDataValue("note"), back.at(2));
    QCOMPARE(l->getProperty("Dimming Curve"), QString("Square Law"));
    // The group that belongs to a light carries the light's name, with the same characters
    // removed.
    QCOMPARE(loaded.getGroup(light->uid())->name(), back.at(1));
}

// The texts are chosen for places where two writers could escape differently: quotes, the end mark
// of a CDATA section, a carriage return, and an ampersand that already looks like a reference and
// must be escaped again to come back as typed. An empty text is expected as a start and an end
// tag, not as one self-closing tag.
void tst_MapFile::writtenAsQDomWritesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("markup") << "a<b>c&d\"e'f";
    QTest::newRow("CDATA end") << "x]]>y]>z>";
    QTest::newRow("white space") << " tab\tline\nreturn\r\n ";
    QTest::newRow("beyond ASCII") << QString::fromUtf8("Bühne € \U0001F600");
    QTest::newRow("entity-like") << "&amp; &#x41;";
}

// The bytes written are those QDom gives for the same elements, indented
// one blank a level: the file reads the same to everyone who read it before.
void tst_MapFile::writtenAsQDomWritesIt()
{
    QFETCH(QString, text);
    MapModel model;
    model.setImageFile(text);
    DataSupply *supply = addSupply(model, DATASUPPLY_SACN, text);
    supply->setSerialNumber(0x00150001);
    supply->setPortCount(0);
    supply->setProperty("Device Name", text);
    Light *light = addLight(model, text, 0x00120001, 1, 2, supply->uid());
    light->setAdditionalDataValue("k", text);
    supply->addLight(light->uid());
    auto *group = new Group(MULTI_NODE_GROUP, model.getUniqueID(), text);
    group->appendChildren({light->uid(), light->uid()});
    model.addGroup(group);

    // Builds the expected document by hand in the saver's order: the three header elements, the
    // supply, the light, then the groups by ascending uid. Each object's own getDomElement
    // supplies its part, so a field added to the streaming writer has to be added there as well.
    QDomDocument doc;
    QDomElement root = doc.createElement("map");
    doc.appendChild(root);
    for (const char *tag : {"imagefile", "postsync", "version"}) {
        QDomElement e = doc.createElement(tag);
        // The tag is a plain char pointer, so it is compared through QByteArray, which looks at
        // the characters and not at the address.
        e.appendChild(doc.createTextNode(tag == QByteArray("imagefile")      ? text
                                             : tag == QByteArray("postsync") ? QString("0")
                                                                             : QString("2.3.1")));
        root.appendChild(e);
    }
    root.appendChild(supply->getDomElement(doc));
    root.appendChild(light->getDomElement(doc));
    QList<quint64> groupUids = model.getGroups().keys();
    std::sort(groupUids.begin(), groupUids.end());
    for (quint64 uid : groupUids)
        root.appendChild(model.getGroup(uid)->getDomElement(doc));
    QCOMPARE(QString::fromUtf8(model.saveToByteArray()), QString::fromUtf8(doc.toByteArray(1)));
}

// A save onto a disk that is full keeps the file that was there and says so.
void tst_MapFile::fullDiskKeepsTheEarlierMap()
{
    const QString mountPoint = m_dir.filePath("tiny");
    QVERIFY(QDir().mkpath(mountPoint));
    // Mounting needs rights an ordinary user lacks, so the case is skipped where it fails. A small
    // disk of its own is needed because filling the real one would disturb everything else running
    // there.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}) != 0)
        QSKIP("cannot mount a tmpfs here");
    // Runs on each way out, including an early return from a failed check. The guard is declared
    // before the files, and locals are destroyed in reverse order, so the files are closed by the
    // time the disk is unmounted.
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {mountPoint}); });

    MapModel model;
    for (int i = 0; i < 12; ++i)
        addLight(model, "A light", quint64(i), i, i);
    const QByteArray text = model.saveToByteArray();
    // A text this small waits in the buffer while it is written, so the writes seem to succeed and
    // the lack of space appears when the buffer is flushed. A saver that looked just at its writes
    // would report success here.
    QVERIFY(text.size() > 4096 && text.size() < 16384); // within QSaveFile's buffer
    const QString path = mountPoint + "/plan.map";
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<map/>");
    }
    // Fill the disk to the brim.
    QFile filler(mountPoint + "/filler");
    // Unbuffered writes reach the disk at once, so the first short or failed write, and with it
    // the end of the loop, means the space is really used up.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size()) {
    }
    filler.close();

    Recorder recorder(model);
    QVERIFY(!model.saveToFile(path));
    QVERIFY(!model.lastError().isEmpty());
    QVERIFY2(recorder.messages.last().startsWith("Unable to save map file " + path + ": "),
             qPrintable(recorder.messages.join('|')));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("<map/>"));
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // found.
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "plan.map"}));

    // With room again the same model saves to the same path, and the error text of the failed
    // attempt must be gone.
    QVERIFY(QFile::remove(mountPoint + "/filler"));
    QVERIFY(model.saveToFile(path));
    QVERIFY(model.lastError().isEmpty());
}

// The kind column tells the case what to create at the path. For "nested" the prolog goes in front
// of the deep document; for "content" it is the whole file. Each row also fixes the exact reason
// given to the user.
void tst_MapFile::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("prolog");
    QTest::addColumn<QString>("reason");
    const QString tooDeep = "The file cannot be loaded: its elements are nested more than 256 levels deep.";
    QTest::newRow("200 000 nested groups") << "nested" << QByteArray() << tooDeep;
    for (const auto &doctype : xmlDoctypeForms("map"))
        QTest::addRow("nested after a doctype, %s", doctype.first.constData()) << "nested" << doctype.second << tooDeep;
    QTest::newRow("folder") << "folder" << QByteArray() << "The file cannot be loaded: it is a folder.";
    QTest::newRow("link to /dev/zero") << "zero" << QByteArray()
                                       << "The file cannot be loaded: it is not a regular file.";
    QTest::newRow("named pipe") << "pipe" << QByteArray() << "The file cannot be loaded: it is not a regular file.";
    QTest::newRow("larger than any installation")
        << "large" << QByteArray() << "The file cannot be loaded: it is larger than 64 MB.";
    // The whole file: what a parser would expand before any bound is looked
    // at (the first of them 1 MB, which a parser makes gigabytes).
    const QString declares = "The file cannot be loaded: its document type declares entities or attribute lists.";
    const QString wide = "The file cannot be loaded: an element holds more than 64 attributes.";
    for (const auto &form : xmlExpansionForms("map", "l", 1024 * 1024))
        QTest::addRow("%s", form.first.constData())
            << "content" << form.second << (form.first.contains("many attributes") ? wide : declares);
    const QByteArray light = "<map><l><s>B1</s><n>L</n><sn>1179649</sn></l></map>";
    for (const auto &doctype : xmlDeclaringDoctypeForms("map"))
        QTest::addRow("doctype declaring, %s", doctype.first.constData())
            << "content" << doctype.second + light << declares;
    // The helper gives an empty element, which is opened up so that it can hold a serial number.
    // With 65 attributes it is one over the limit of 64.
    QTest::newRow("light of 65 attributes")
        << "content"
        << "<map>" + xmlElementWithAttributes("l", 65).replace("/>", "><sn>1</sn></l>") + "</map>" << wide;
}

// Files no map can be are refused before they are parsed, and say why; the
// model stays as it was. A nested document is refused as a text too.
void tst_MapFile::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, prolog);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath("refused-" + kind);
    // About 1.4 MB of text: 200000 opening tags of three bytes and as many closing tags of four.
    // It is small enough to pass the size limit, so the refusal has to come from the depth.
    const QByteArray nested =
        prolog + "<map>" + QByteArray("<g>").repeated(200000) + QByteArray("</g>").repeated(200000) + "</map>";
    if (kind == "nested" || kind == "content") {
        const QByteArray &data = kind == "nested" ? nested : prolog;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), data.size());
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "zero") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "pipe") {
        // Opening a pipe for reading waits until someone writes to it, so a loader that opened the
        // path before looking at its type would hang here. The link to /dev/zero is similar, as
        // reading it never reaches an end.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit. Resizing leaves a hole, so the file has the full length but
        // takes up almost no disk space.
        QVERIFY(file.resize(MapModel::MaxMapFileBytes + 1)); // sparse
    }
    MapModel model;
    addLight(model, "kept", 1, 0, 0);
    Recorder recorder(model);
    // Taken after the test's own large text has been built, so that its memory does not count
    // against the loader. The bound at the end, 300 * 1024 kilobytes, is 300 MB.
    const long peakBefore = peakResidentKb();
    QVERIFY(!model.loadFromFile(path, NetworkInfo()));
    QCOMPARE(model.lastError(), reason);
    QCOMPARE(recorder.messages.last(), reason);
    QCOMPARE(model.getLights().size(), 1);
    if (kind == "nested" || kind == "content") {
        // The folder, the device, the pipe and the large file exist just as files, so these two
        // kinds are the ones that can also be given as text.
        QVERIFY(!model.loadFromString(QString::fromUtf8(kind == "nested" ? nested : prolog), false));
        QCOMPARE(model.lastError(), reason);
        QCOMPARE(model.getLights().size(), 1);
    }
    // Refused before the cost: the process's peak grew by little.
    QVERIFY2(peakResidentKb() - peakBefore < 300 * 1024, qPrintable(QString::number(peakResidentKb() - peakBefore)));
}

void tst_MapFile::readAsQDomReadsIt_data()
{
    QTest::addColumn<QString>("text");
    // In the supply, %1 takes the ports and %2 the properties; in the light, the name, the channel
    // and the additional data. The rows put comments, instructions, loose text and CDATA sections
    // in places where a stream reader meets them as separate events.
    const QString supply = "<c><t>2</t><s>A1</s><n>S</n><pl>%1</pl><l>B1</l>"
                           "<properties>%2</properties></c>";
    const QString light = "<l><s>B1</s><n>%1</n><c>A1</c><sn>1179649</sn><ch>%2</ch>"
                          "<additional_data>%3</additional_data></l>";
    QTest::newRow("plain") << wrap(supply.arg("<p><pn>2</pn></p>", "<DEVICE_NAME>x</DEVICE_NAME>")
                                   + light.arg("L", "4", "<k>v</k>"));
    QTest::newRow("XML declaration") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + wrap(light.arg("L", "4", ""));
    QTest::newRow("document type") << "<!DOCTYPE map>\n" + wrap(light.arg("L", "4", ""));
    QTest::newRow("comment and instruction among ports")
        << wrap(supply.arg("<p><pn>1</pn></p><!-- c --><?pi x?><p><pn>3</pn><pf>27</pf></p>", ""));
    QTest::newRow("text among ports and properties")
        << wrap(supply.arg("loose<p><pn>1</pn></p>", "words<DEVICE_NAME>y</DEVICE_NAME>"));
    QTest::newRow("CDATA, references, comments in texts")
        << wrap("<imagefile><![CDATA[a<b]]>.png</imagefile>"
                + light.arg("x&amp;y&#x41;<!-- c -->z", "<![CDATA[7]]>", "<k>a<!--c-->b</k>"));
    QTest::newRow("white space only") << wrap(light.arg("   ", " 4 ", "<k>  </k><m>\n</m>"));
    QTest::newRow("text beside the elements") << wrap("words" + light.arg("L", "4", "") + "<!-- end -->");
    QTest::newRow("two kinds in a supply") << wrap("<c><t>2</t><s>A1</s><t>3</t><n>twice</n></c>");
    // The header texts are split over nested elements. QDom joins the text of all descendants, so
    // the version reads as 2.3.1, and the stream reader has to gather it in the same way.
    QTest::newRow("header inside elements") << wrap("<version>2.<b>3</b>.1</version><postsync><x>1</x></postsync>");
    QTest::newRow("namespaces") << "<map xmlns:q=\"urn:q\"><q:l><s>1</s></q:l>" + light.arg("L", "4", "") + "</map>";
}

// The stream reader gives what the DOM reader gave for the same text.
void tst_MapFile::readAsQDomReadsIt()
{
    QFETCH(QString, text);
    MapModel viaDom;
    Recorder domMessages(viaDom);
    QDomDocument doc;
    // The second argument turns on namespace processing, so prefixed names are split the way a
    // stream reader splits them. Without it the "q:l" element would look different to the two
    // readers.
    QVERIFY(doc.setContent(text, true));
    // The DOM path starts at the root element, so the rule that the root is the document's one
    // child has to be applied here by hand.
    const bool domOk = doc.childNodes().count() == 1 && viaDom.createFromDomNode(doc.firstChild(), NetworkInfo());

    MapModel viaStream;
    Recorder streamMessages(viaStream);
    const bool streamOk = viaStream.loadFromString(text, false);
    QCOMPARE(streamOk, domOk);
    // Saving both models turns the comparison into one of text, covering the fields the file holds
    // without naming them. The rows therefore state no expected result; the DOM reader supplies
    // it.
    QCOMPARE(QString::fromUtf8(viaStream.saveToByteArray()), QString::fromUtf8(viaDom.saveToByteArray()));
    QCOMPARE(streamMessages.messages.mid(1), domMessages.messages); // less "Doc has 1 children."
    QCOMPARE(streamMessages.news, domMessages.news);
}

// 256 levels are the last depth accepted and 257 the first refused. The deepest row checks that
// the reader gives up early, since following 200000 levels by recursion could exhaust the stack.
void tst_MapFile::treeReaderBoundsItsDepth_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("read");
    QTest::newRow("256 levels") << 256 << true;
    QTest::newRow("257 levels") << 257 << false;
    QTest::newRow("200 000 levels") << 200000 << false;
}

// The tree reader refuses what is nested too deep itself, without a
// measure taken before it.
void tst_MapFile::treeReaderBoundsItsDepth()
{
    QFETCH(int, depth);
    QFETCH(bool, read);
    const QByteArray text = QByteArray("<g>").repeated(depth) + QByteArray("</g>").repeated(depth);
    QXmlStreamReader reader(text);
    MapFileTree tree;
    QCOMPARE(tree.read(reader), read);
    // The nested elements form one chain, so exactly one element stands at the top. On refusal the
    // reason is found in the stream reader's own error text, where the caller sees it like any
    // parse error.
    if (read)
        QCOMPARE(tree.top().size(), 1);
    else
        QCOMPARE(reader.errorString(), QStringLiteral("Elements are nested more than 256 levels deep."));
}

// Supplies main with an application object and runs the slots. The moc output has to be included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_MapFile)
#include "tst_MapFile.moc"
