/*
 * Saves the map model as an XML document and loads such a document back into it. Saving gathers
 * supplies, lights and groups, lets each object write its own element into one byte array and
 * hands the finished text to a checked write. Loading checks markup bounds and nesting before a
 * stream reader fills a node tree, then reads the root's children in document order. A supply or
 * light whose uid the model already holds is merged into the held object, where device-reported
 * values win. The load steps share m_lastError, m_loadedFileDimensions and m_lastLoadReport, and
 * createFromNode emits its signals for new objects only after the last child has been read.
 */
#include "MapModel.h"

#include "DataSupply.h"
#include "Group.h"
#include "Light.h"
#include "MapFileNode.h"
#include "MapFileWriter.h"
#include "dictionary/CheckedSave.h"
#include "dictionary/GuardedFileRead.h"
#include "dictionary/PropertyNames.h"
#include "dictionary/XmlMarkupBounds.h"
#include "dictionary/XmlNesting.h"

#include <QDebug>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

// The map file: writing the model as a document, reading a document into it.

namespace {

// Written into each document built here. On load the file's version is only stored in
// m_mapVersion; createFromNode does not compare it with this one.
const QString MapVersion = QStringLiteral("2.3.1");

} // namespace

// The lists must hold no null pointers, since each entry is dereferenced. total is the scale of
// the progress display, not the number of elements written: callers pass the size of the whole
// model, so a partial save or a skipped selection group leaves the counter short, and the last
// progressUpdated(total) closes the gap.
QByteArray MapModel::buildDocument(const QList<DataSupply *> &supplies, const QList<Light *> &lights,
                                   const QList<Group *> &groups, int total)
{
    QByteArray text;
    // About 540 bytes a light with its group; reserved so that the text
    // grows in few steps.
    text.reserve(qsizetype(1024) + qsizetype(supplies.size()) * 4096 + qsizetype(lights.size()) * 640
                 + qsizetype(groups.size()) * 80);
    MapFileWriter writer(&text);
    writer.open(QLatin1String("map"));
    writer.text(QLatin1String("imagefile"), m_imageFile);
    writer.text(QLatin1String("postsync"), QStringLiteral("0"));
    writer.text(QLatin1String("version"), MapVersion);

    // Reports about once per percent: a total of 250 gives a step of 2, and any total below 200
    // gives 1. Without the lower bound a small model would give 0, and counted would divide by it.
    const int step = std::max(1, total / 100);
    int counter = 0;
    // Called once per element written, so one counter runs on through the supplies, lights and
    // groups.
    auto counted = [&] {
        ++counter;
        if (counter % step == 0)
            emit progressUpdated(counter);
    };
    emit progressStarted(0, total, QStringLiteral("Saving Interfaces..."));
    for (const DataSupply *supply : supplies) {
        supply->writeElement(writer);
        counted();
    }
    emit progressTextChanged(QStringLiteral("Saving Lights..."));
    for (const Light *light : lights) {
        light->writeElement(writer);
        counted();
    }
    emit progressTextChanged(QStringLiteral("Saving Groups..."));
    for (const Group *group : groups) {
        group->writeElement(writer);
        counted();
    }
    writer.close();
    emit progressUpdated(total);
    return text;
}

// m_lastError is emptied first, so an old error does not outlive a successful save. On failure it
// holds the bare reason, while the message also carries the file name.
bool MapModel::writeDocument(const QString &fileName, const QByteArray &text)
{
    m_lastError.clear();
    QString error;
    if (CheckedSave::write(fileName, text, &error))
        return true;
    m_lastError = error;
    emit msg(QStringLiteral("Unable to save map file ") + fileName + QStringLiteral(": ") + error);
    return false;
}

QByteArray MapModel::saveToByteArray()
{
    QList<DataSupply *> supplies = m_supplies.values();
    QList<Light *> lights = m_lights.values();
    // Cells of one fixture share its serial number, so this puts them side by side. std::sort is
    // not stable, so the order of lights with the same serial number is not fixed.
    std::sort(lights.begin(), lights.end(),
              [](const Light *a, const Light *b) { return a->serialNumber() < b->serialNumber(); });
    QList<quint64> groupUids = m_groups.keys();
    std::sort(groupUids.begin(), groupUids.end());
    QList<Group *> groups;
    for (quint64 uid : groupUids) {
        // The selection group sits in m_groups like the others and is told apart by its name
        // alone; it is left out of the document but still counts in the total below.
        Group *group = m_groups.value(uid);
        if (group->name() != SelectionGroupName)
            groups.append(group);
    }
    return buildDocument(supplies, lights, groups, m_lights.size() + m_groups.size() + m_supplies.size());
}

bool MapModel::saveToFile(QString fileName)
{
    return writeDocument(fileName, saveToByteArray());
}

// Saves only the listed supplies and lights, in the order of the uid lists. A uid the model does
// not hold is skipped without notice, and one listed twice is written twice. Groups are not
// narrowed by the selection: each one but the selection group is written, in the container's
// order.
bool MapModel::saveToFile(QString fileName, QList<unsigned long long> supplyUids, QList<unsigned long long> lightUids)
{
    QList<DataSupply *> supplies;
    for (quint64 uid : supplyUids) {
        if (DataSupply *supply = m_supplies.value(uid))
            supplies.append(supply);
    }
    QList<Light *> lights;
    for (quint64 uid : lightUids) {
        if (Light *light = m_lights.value(uid))
            lights.append(light);
    }
    QList<Group *> groups;
    for (Group *group : qAsConst(m_groups)) {
        if (group->name() != SelectionGroupName)
            groups.append(group);
    }
    const int total = m_lights.size() + m_groups.size() + m_supplies.size();
    return writeDocument(fileName, buildDocument(supplies, lights, groups, total));
}

// A false result leaves the model's supplies, lights and groups as they were: the earlier steps do
// not touch them, and createFromNode refuses a wrong root before it reads any child. m_lastError
// then tells the reason.
bool MapModel::loadFromFile(QString fileName, const NetworkInfo &network)
{
    m_loadedFileDimensions = QRect();
    m_lastError.clear();
    emit msg(QStringLiteral("Opening map file: ") + fileName);
    QByteArray data;
    QString reason;
    if (!GuardedFileRead::read(fileName, MaxMapFileBytes, &data, &reason)) {
        qDebug() << "Error: Unable to open file.";
        emit msg(QStringLiteral("Error: Unable to open file."));
        m_lastError = QStringLiteral("The file cannot be loaded: ") + reason + QLatin1Char('.');
        // For a missing file only the general message above goes out; the detailed reason is still
        // left in m_lastError.
        if (QFileInfo::exists(fileName))
            emit msg(m_lastError);
        return false;
    }
    // Checked before any parser reads it, the depth scan's included.
    QString bound;
    if (!XmlMarkupBounds::withinBounds(data, &bound)) {
        m_lastError = QStringLiteral("The file cannot be loaded: ") + bound + QLatin1Char('.');
        emit msg(m_lastError);
        return false;
    }
    // The depth is measured on the raw text, so no tree is built for a document that goes too
    // deep.
    if (!XmlNesting::withinLimit(data)) {
        m_lastError = nestingRefusal();
        emit msg(m_lastError);
        return false;
    }
    QXmlStreamReader reader(data);
    // With namespace processing off, a prefix stays part of the element name and an undeclared one
    // is no parse error. loadFromString keeps the reader's default, which is on.
    reader.setNamespaceProcessing(false);
    MapFileTree tree;
    if (!readNodes(reader, &tree, data.size())) {
        const int line = int(reader.lineNumber());
        const int column = int(reader.columnNumber());
        qDebug() << "Error:" << reader.errorString() << "in line " << line << "column" << column;
        emit msg(QStringLiteral("Error in line: %1, column: %2").arg(line).arg(column));
        m_lastError = notAMapFile(reader.errorString(), line, column);
        return false;
    }
    // The text is not needed once the tree has been read; this drops the local reference to it
    // before the objects are created.
    data.clear();
    emit msg(QStringLiteral("Doc has ") + QString::number(tree.top().size()) + QStringLiteral(" children."));
    // The size is tested first, so createFromNode is reached only when the document has a single
    // top-level node.
    if (tree.top().size() != 1 || !createFromNode(tree.root(), network)) {
        m_lastError = QStringLiteral("The file is not a map file.");
        return false;
    }
    return true;
}

// Follows the path of loadFromFile for text already in memory. The network passed on is an empty
// NetworkInfo, so supplies added this way get an empty adapter address, name and subnet.
bool MapModel::loadFromString(QString text, bool secondary)
{
    Q_UNUSED(secondary)
    m_loadedFileDimensions = QRect();
    m_lastError.clear();
    QString bound;
    if (!XmlMarkupBounds::withinBounds(text, &bound)) {
        m_lastError = QStringLiteral("The file cannot be loaded: ") + bound + QLatin1Char('.');
        emit msg(m_lastError);
        return false;
    }
    if (!XmlNesting::withinLimit(text)) {
        m_lastError = nestingRefusal();
        emit msg(m_lastError);
        return false;
    }
    QXmlStreamReader reader(text);
    MapFileTree tree;
    if (!readNodes(reader, &tree, text.size())) {
        const int line = int(reader.lineNumber());
        const int column = int(reader.columnNumber());
        qDebug() << "... MapModel: fail to setContent to QDomDocument...";
        qDebug() << "... XXX ... errorMsg:" << reader.errorString() << " - errorLine:" << line
                 << " - errorCol:" << column;
        m_lastError = notAMapFile(reader.errorString(), line, column);
        return false;
    }
    emit msg(QStringLiteral("Doc has %1 children.").arg(tree.top().size()));
    if (tree.top().size() != 1 || !createFromNode(tree.root(), NetworkInfo())) {
        m_lastError = QStringLiteral("The text is not a map file.");
        return false;
    }
    return true;
}

// The document's top-level nodes, read without a DOM.
bool MapModel::readNodes(QXmlStreamReader &reader, MapFileTree *tree, qsizetype sizeHint)
{
    // A document without nodes may end without a parser error, so one is raised here and the
    // callers get a message and a position for it as well. This is done only after a successful
    // read, so a real parser error is not replaced.
    if (tree->read(reader, sizeHint) && tree->top().isEmpty())
        reader.raiseError(QStringLiteral("Premature end of document."));
    return !reader.hasError();
}

QString MapModel::nestingRefusal()
{
    return QStringLiteral("The file cannot be loaded: its elements are nested more than %1 levels deep.")
        .arg(XmlNesting::MAX_DEPTH);
}

QString MapModel::notAMapFile(const QString &error, int line, int column)
{
    // The parser's text is filled in last: a percent sign followed by a digit inside it would
    // otherwise be taken for a place marker by a later arg call.
    return QStringLiteral("The file is not a map file: line %1, column %2: %3").arg(line).arg(column).arg(error);
}

// Turns the DOM node into the same kind of tree the stream reader fills, so both ways share
// createFromNode. The tree is a temporary that lives until the return expression is done, which
// covers the whole call. m_lastError and m_loadedFileDimensions are not reset here, unlike in the
// two loaders.
bool MapModel::createFromDomNode(QDomNode node, NetworkInfo network)
{
    return createFromNode(MapFileTree::fromDom(node).root(), network);
}

// Returns false only for a root that is no map element, before anything is changed. From there on
// the load runs to its end: children with unknown tags are passed over, and refused objects do not
// stop it.
bool MapModel::createFromNode(const MapFileNode &node, const NetworkInfo &network)
{
    if (!node.isElement() || node.name() != QLatin1String("map"))
        return false;
    const MapFileNode::Range children = node.children();
    const int n = children.size();
    emit msg(QStringLiteral("Map has %1 children.").arg(n));
    const int step = std::max(1, n / 100);
    emit progressStarted(0, n, QStringLiteral("Loading Map"));

    // These list only what this load added, not what was merged into held objects. They feed the
    // report's counts and the signals at the end, and newSupplies also tells readLightElement
    // which supplies come from this document.
    QList<quint64> newSupplies;
    QList<quint64> newLights;
    QList<quint64> newGroups;
    QHash<quint64, ReportedFixture> reportedFixtures; // built at the first new light
    m_lastLoadReport = LoadReport();
    int i = 0;
    for (const MapFileNode &element : children) {
        if (element.isElement()) {
            const QString &tag = element.name();
            if (tag == QLatin1String("version"))
                m_mapVersion = element.text();
            if (tag == QLatin1String("imagefile"))
                m_imageFile = element.text();
            if (tag == QLatin1String("postsync")) {
                // Text that is not a number counts as off, just like 0; any other number, a
                // negative one included, means on.
                bool ok = false;
                const int value = element.text().toInt(&ok, 10);
                m_postSync = ok && value != 0;
            }
            if (tag == QLatin1String("DataSupply") || tag == QLatin1String("c"))
                readSupplyElement(element, network, &newSupplies);
            if (tag == QLatin1String("light") || tag == QLatin1String("l"))
                readLightElement(element, newSupplies, &reportedFixtures, &newLights);
            if (tag == QLatin1String("group") || tag == QLatin1String("g"))
                readGroupElement(element, &newGroups);
        }
        // i counts each child, elements or not, because n does so too; otherwise the progress
        // would lag behind its scale.
        if (i % step == 0)
            emit progressUpdated(i);
        ++i;
    }
    emit progressUpdated(n);
    // The counts are filled in before the signals below, so a slot that reads the report finds
    // them complete.
    m_lastLoadReport.suppliesAdded = newSupplies.size();
    m_lastLoadReport.lightsAdded = newLights.size();
    // A later group can close a cycle, so this has to wait until the last one is loaded, and it
    // must come before newGroup shows the groups to listeners.
    dropGroupCycles();
    if (!m_imageFile.isEmpty())
        emit newImageFile();
    // Emitted after the loop, supplies first, so a slot that handles a new light can already look
    // up its supply wherever the document placed it.
    for (quint64 uid : qAsConst(newSupplies))
        emit newDataSupply(uid);
    for (quint64 uid : qAsConst(newLights))
        emit newLight(uid);
    for (quint64 uid : qAsConst(newGroups))
        emit newGroup(uid);
    // Goes over the held supplies too, since merging and addLight may have made them grow.
    for (DataSupply *supply : qAsConst(m_supplies))
        supply->shrinkBuffers();
    return true;
}

// One supply per type field the element holds; a supply whose uid the model
// already has only hands its values to the one held, but a value its device
// reported stays, and the file's other value is noted.
void MapModel::readSupplyElement(const MapFileNode &element, const NetworkInfo &network, QList<quint64> *added)
{
    // The whole element is loaded anew for each recognised type child, so two such children make
    // two DataSupply objects from the same data. An element with no such child gives none.
    for (const MapFileNode &kind : element.children()) {
        if (!kind.isElement() || (kind.name() != QLatin1String("type") && kind.name() != QLatin1String("t")))
            continue;
        bool ok = false;
        int type = kind.text().toInt(&ok, 10);
        if (!ok)
            type = 0;
        switch (type) {
        case DATASUPPLY_VEXA_IP:
            emit msg(QStringLiteral("Loading a Vexa IP DataSupply."));
            break;
        case DATASUPPLY_VEXA_BROADCAST:
            emit msg(QStringLiteral("Loading a Vexa Broadcast DataSupply."));
            break;
        case DATASUPPLY_SACN:
        case DATASUPPLY_NETWORK_OUTPUT:
            emit msg(QStringLiteral("Loading a SACN DataSupply."));
            break;
        default:
            // This continue belongs to the for loop, not the switch: no supply is created for a
            // type that is not listed.
            continue;
        }
        auto *supply = new DataSupply(static_cast<DataSupplyTypeEnum>(type), nullptr);
        supply->load(element);
        // On success the supply stays with the model and must not be deleted here; only then does
        // it get the selected adapter. A refused one is used as a source of values if its uid is
        // held, and is deleted at the end of the pass.
        if (loadDataSupply(supply)) {
            supply->setNetworkAdapter(network.adapterAddress);
            supply->setNetworkAdapterName(network.adapterName);
            supply->setNetworkAdapterSubnet(network.subnet);
            added->append(supply->uid());
            continue;
        }
        if (DataSupply *existing = m_supplies.value(supply->uid())) {
            const bool device = existing->reported().any();
            // A reference to one of two report lists: suppliesKept when a device has reported any
            // value of the held supply, suppliesHeld when none has and the file's values are
            // copied over.
            QList<quint64> &held = device ? m_lastLoadReport.suppliesKept : m_lastLoadReport.suppliesHeld;
            if (device) {
                mergeSupply(existing, supply);
            } else {
                existing->copyProperties(supply);
                if (existing->name() != supply->name())
                    existing->setName(supply->name());
            }
            // An element with several types, or a uid repeated in the document, can come here more
            // than once; the uid is listed once.
            if (!held.contains(existing->uid()))
                held.append(existing->uid());
        }
        delete supply;
    }
}

// A light whose uid the model already has only hands on what a sync keeps,
// but a value its device reported stays. A new light that is a cell of a
// fixture whose cells its device reports is held as one of those cells
// while the model holds as many, else not added; any other is added.
void MapModel::readLightElement(const MapFileNode &element, const QList<quint64> &newSupplies,
                                QHash<quint64, ReportedFixture> *reportedFixtures, QList<quint64> *added)
{
    auto *light = new Light(nullptr);
    light->load(element);
    if (Light *existing = m_lights.value(light->uid())) {
        if (existing->reported().any()) {
            // Not loadLight: its address notice would carry the file's address.
            emit msg(QStringLiteral("loadLight: uid already exists"));
            mergeLight(existing, light);
            ++m_lastLoadReport.lightsKept;
        } else {
            loadLight(light); // refused: tells the uid is taken
            existing->copySyncProperties(light);
            ++m_lastLoadReport.lightsHeld;
        }
        delete light;
        return;
    }
    // Scanned once per load, at the first light with an unknown uid and before that light is
    // added, so it sees only lights held before this load. A light with no node id and some
    // reported value becomes the primary of its serial number; lights with a node id are counted
    // as that fixture's cells.
    if (reportedFixtures->isEmpty()) {
        QHash<quint64, int> cells;
        for (const Light *held : qAsConst(m_lights)) {
            if (!held->getNodeID().isNull())
                ++cells[held->serialNumber()];
            else if (held->reported().any())
                (*reportedFixtures)[held->serialNumber()].primary = held;
        }
        for (auto it = reportedFixtures->begin(); it != reportedFixtures->end(); ++it)
            it->heldCells = cells.value(it.key());
        // Keeps the table from being empty when no device has reported anything, so the scan is
        // not repeated for each further light. Its null primary also sends lights with serial
        // number 0 on to loadLight.
        reportedFixtures->insert(0, ReportedFixture()); // built
    }
    const auto fixture = reportedFixtures->find(light->serialNumber());
    // With three held cells and four cells in the file under unknown uids, the first three are
    // counted as kept and the fourth is refused. A light without a node id is refused at once, as
    // the fixture's primary is already held.
    if (fixture != reportedFixtures->end() && fixture->primary) {
        if (!light->getNodeID().isNull() && fixture->fileCells < fixture->heldCells) {
            // The model holds this cell as its device reports it.
            ++fixture->fileCells;
            ++m_lastLoadReport.lightsKept;
        } else {
            ++m_lastLoadReport.lightsRefused;
            m_lastLoadReport.refused.append(
                QStringLiteral("%1, %2: not added: its device reports no such cell of \"%3\"")
                    .arg(light->name(), light->getSerialNumberString(), fixture->primary->name()));
        }
        delete light;
        return;
    }
    if (loadLight(light)) {
        added->append(light->uid());
        // A held supply lists the lights of the file it was read from only.
        DataSupply *owner = m_supplies.value(light->DataSupplyUID());
        if (owner && !newSupplies.contains(owner->uid()))
            owner->addLight(light->uid());
        // Width and height hold the largest coordinate counted from 0, not the spread: lights at x
        // 10 and 40 give a width of 40, not 30. The rectangle starts empty, so coordinates of 0 or
        // less do not count, and neither do lights merged into held ones.
        const Geometry g = light->geometry();
        if (g.x > m_loadedFileDimensions.width())
            m_loadedFileDimensions.setWidth(truncToInt(g.x));
        if (g.y > m_loadedFileDimensions.height())
            m_loadedFileDimensions.setHeight(truncToInt(g.y));
    } else {
        delete light;
    }
}

// One line per supply or light: the file's value, then the device's.
void MapModel::noteDifferences(const QString &name, const QString &serial, const QStringList &values)
{
    if (!values.isEmpty())
        m_lastLoadReport.differences.append(
            QStringLiteral("%1, %2: %3").arg(name, serial, values.join(QStringLiteral("; "))));
}

namespace {
QString deviceValue(const QString &name, const QString &fromFile, const QString &held)
{
    // The three texts are filled in by one call, so a percent sign in a value is not taken for a
    // place marker. A result reads like "Zoom 10 (device: 20)"; PlannedValues lists its values in
    // the same form.
    return QStringLiteral("%1 %2 (device: %3)").arg(name, fromFile, held);
}
} // namespace

// The device's values stay and the file's others are listed; what the device
// did not report takes the file's value.
void MapModel::mergeSupply(DataSupply *held, const DataSupply *fromFile)
{
    const ReportedValues &reported = held->reported();
    QStringList values;
    // Taken before a possible setName, so the line shows the name the supply had before this load.
    const QString shownName = held->name();
    if (held->name() != fromFile->name()) {
        if (reported.has(ReportedValues::name()))
            values.append(
                deviceValue(ReportedValues::shownName(ReportedValues::name()), fromFile->name(), held->name()));
        else
            held->setName(fromFile->name());
    }
    // Sorted so that the same differences are listed in the same order on each load.
    QList<QString> names = fromFile->getPropertiesList();
    std::sort(names.begin(), names.end());
    for (const QString &name : qAsConst(names)) {
        // If the file has 10 and the held supply 20, a reported 20 stays and the 10 is noted; an
        // unreported 20 becomes 10 without a note. Properties that only the held supply has are
        // not visited and stay as they are.
        const QString value = fromFile->getProperty(name);
        if (held->getProperty(name) == value)
            continue;
        if (reported.has(name))
            values.append(deviceValue(name, value, held->getProperty(name)));
        else
            held->setProperty(name, value);
    }
    noteDifferences(shownName, held->getSerialNumberString(), values);
}

// A light's name is the user's: no device reports it, so the file's stays.
void MapModel::mergeLight(Light *held, const Light *fromFile)
{
    const ReportedValues &reported = held->reported();
    QStringList values;
    if (held->name() != fromFile->name())
        held->setName(fromFile->name());
    const bool address = reported.has(PROPERTY_DMX_ADDRESS);
    // channel() counts from 0 and the shown address from 1: channel 11 in the file against a
    // reported 4 is noted as 12 (device: 5).
    if (held->channel() != fromFile->channel()) {
        if (address)
            values.append(deviceValue(PROPERTY_DMX_ADDRESS, QString::number(fromFile->channel() + 1),
                                      QString::number(held->channel() + 1)));
        else
            held->setChannel(fromFile->channel());
    }
    QList<QString> names = fromFile->getPropertiesList();
    std::sort(names.begin(), names.end());
    for (const QString &name : qAsConst(names)) {
        const QString value = fromFile->getProperty(name);
        if (held->getProperty(name) == value)
            continue;
        // The address was settled through channel() above. When it is reported, its property is
        // passed over here, so it is neither overwritten nor listed a second time.
        if (name.compare(PROPERTY_DMX_ADDRESS, Qt::CaseInsensitive) == 0) {
            if (!address)
                held->setProperty(name, value);
        } else if (reported.has(name)) {
            values.append(deviceValue(name, value, held->getProperty(name)));
        } else {
            held->setProperty(name, value);
        }
    }
    noteDifferences(held->name(), held->getSerialNumberString(), values);
}

// A refused group is deleted and nothing of it is merged into a held one, unlike with supplies and
// lights.
void MapModel::readGroupElement(const MapFileNode &element, QList<quint64> *added)
{
    auto *group = new Group(nullptr);
    group->load(element);
    if (loadGroup(group))
        added->append(group->uid());
    else
        delete group;
}
