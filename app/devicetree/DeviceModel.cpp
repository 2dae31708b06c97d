/*
 * Presents the devices of a MapModel as a Qt tree of networks, data supplies, ports and fixtures,
 * and keeps it current from the map's signals. New lights are queued and inserted in one batch per
 * port, either when the event loop runs again or earlier when a lookup needs them. Changed values
 * are stored at once, but views are told later, with one range per parent. A hash from uid to rows
 * serves the lookups; it and the set of changed rows hold plain item pointers. For that reason uid
 * and type values must go through storeValue, and a subtree must be unindexed before its items are
 * deleted.
 */
#include "DeviceModel.h"

#include "DataSupply.h"
#include "DeviceItem.h"
#include "Light.h"
#include "LightChannelSpan.h"
#include "MapModel.h"
#include "dictionary/ZQUtilities.h"
#include "dictionary/PropertyNames.h"

#include <QDataStream>
#include <QDebug>
#include <QMimeData>

#include <algorithm>
#include <utility>

const QString DeviceModel::FixtureMimeType = QStringLiteral("fixture/x-fixture");

namespace {

// Port rows keep their port number in the uid role, so indexing them would mix small port numbers
// with device uids.
bool isIndexedType(int type)
{
    return type == DeviceItem::DATA_SUPPLY || type == DeviceItem::FIXTURE;
}

// The rows from the top level down to the item.
QList<int> pathOf(const DeviceItem *item)
{
    // The loop stops at the root, which has no parent, so the root gives an empty path. The third
    // fixture on the first port of a first network's second supply gives 0, 1, 0, 2.
    QList<int> path;
    for (; item && item->parent(); item = item->parent())
        path.prepend(item->row());
    return path;
}

// The shown values a device once reported that no reply confirmed since.
int unconfirmedFlags(const DataSupply *supply)
{
    // A missing supply counts as having nothing unconfirmed, so callers may pass the map's lookup
    // result unchecked.
    return supply && supply->reported().unconfirmed(ReportedValues::name()) ? DeviceItem::UnconfirmedName : 0;
}

int unconfirmedFlags(const Light *light)
{
    if (!light)
        return 0;
    // The flags are separate bits, so a light can have its name and its address marked at the same
    // time.
    int flags = light->reported().unconfirmed(ReportedValues::name()) ? DeviceItem::UnconfirmedName : 0;
    if (light->reported().unconfirmed(PROPERTY_DMX_ADDRESS))
        flags |= DeviceItem::UnconfirmedAddress;
    return flags;
}

} // namespace

DeviceModel::DeviceModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(new DeviceItem(nullptr))
{
    // The root is not shown. It stands for the invalid index, and the networks are its children.
    m_root->setData(QStringLiteral("Root"), Qt::DisplayRole, 0);
}

DeviceModel::~DeviceModel()
{
    delete m_root;
}

QModelIndex DeviceModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || !hasIndex(row, column, parent))
        return {};
    DeviceItem *child = getItem(parent)->child(row);
    // The item pointer travels inside the index, and getItem and parent read it back. An index
    // must therefore not be used once its row has been removed.
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex DeviceModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || !index.internalPointer())
        return {};
    // Top-level rows report no parent, because the root has no index of its own. Returning one
    // would show views an extra level.
    DeviceItem *parentItem = static_cast<DeviceItem *>(index.internalPointer())->parent();
    if (!parentItem || parentItem == m_root)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int DeviceModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children.
    if (parent.column() > 0)
        return 0;
    return getItem(parent)->childCount();
}

int DeviceModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

bool DeviceModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) != 0;
}

QVariant DeviceModel::data(const QModelIndex &index, int role) const
{
    // Without this check getItem would answer with the root, and a view would be handed the root's
    // own text.
    if (!index.isValid())
        return {};
    return getItem(index)->data(role, 0);
}

bool DeviceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The root is no row: nothing to store and nothing a view could be told.
    if (!index.isValid())
        return false;
    if (!storeValue(getItem(index), value, role))
        return false;
    // Edits made through this method are announced at once, unlike those from the map's signals,
    // which go through storeDeferred.
    emit dataChanged(index, index);
    return true;
}

bool DeviceModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    Q_UNUSED(section)
    Q_UNUSED(orientation)
    Q_UNUSED(value)
    Q_UNUSED(role)
    return false;
}

QStringList DeviceModel::mimeTypes() const
{
    return {FixtureMimeType};
}

QMimeData *DeviceModel::mimeData(const QModelIndexList &indexes) const
{
    auto *mime = new QMimeData;
    QByteArray records;
    QDataStream stream(&records, QIODevice::WriteOnly);
    QString text;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid())
            continue;
        const DeviceItem *item = getItem(index);
        // Rows of other kinds add nothing, so dragging a network or a port does not bring along
        // the fixtures below it.
        if (item->getDeviceType() != DeviceItem::FIXTURE || !m_mapModel)
            continue;
        const Light *light = m_mapModel->getLight(item->getUID());
        if (!light)
            continue;
        // Each fixture takes 20 bytes: two 64-bit numbers and one 32-bit number. No count is
        // written in front, so three fixtures make 60 bytes and a reader has to read until the
        // data ends. Changing a type or the order changes the format for every reader.
        stream << qint64(light->serialNumber()) << qint64(light->uid())
               << qint32(LightChannelSpan::channelCount(light));
        text += light->name() + QLatin1Char('\t') + light->getSerialNumberString() + QLatin1Char('\t')
            + QString::number(light->channel()) + QLatin1Char('\n');
    }
    mime->setData(FixtureMimeType, records);
    mime->setData(QStringLiteral("text/plain"), text.toLatin1());
    return mime;
}

bool DeviceModel::insertRows(int row, int count, const QModelIndex &parent)
{
    DeviceItem *item = getItem(parent);
    // A row equal to the child count is allowed and appends.
    if (row < 0 || row > item->childCount() || count < 1)
        return false;
    // Qt expects the last row inclusively: row 2 with count 3 announces rows 2 to 4. The end call
    // follows whether or not the insertion worked, since the two must be paired.
    beginInsertRows(parent, row, row + count - 1);
    const bool done = item->insertChildren(row, count);
    endInsertRows();
    return done;
}

bool DeviceModel::removeRows(int row, int count, const QModelIndex &parent)
{
    DeviceItem *item = getItem(parent);
    if (row < 0 || count < 1 || row + count > item->childCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // The items must be taken out of the uid index and the changed set while they still exist.
    // Otherwise a later lookup or flush would follow pointers to deleted items.
    for (int i = row; i < row + count; ++i)
        unindexSubtree(item->child(i));
    const bool done = item->removeChildren(row, count);
    endRemoveRows();
    return done;
}

Qt::ItemFlags DeviceModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Rows in state 5 can be selected but not dragged.
    if (getItem(index)->state() != 5)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

void DeviceModel::setMapModel(MapModel *model)
{
    if (!model)
        return;
    // The old map is cut off first, so its signals no longer reach the tree. This also means that
    // setting the same map twice does not double the connections. Rows already in the tree stay as
    // they are.
    if (m_mapModel)
        disconnect(m_mapModel, nullptr, this, nullptr);
    m_mapModel = model;
    connect(model, &MapModel::newDataSupply, this, &DeviceModel::handleNewDataSupply);
    connect(model, &MapModel::newLight, this, &DeviceModel::handleNewLight);
    connect(model, &MapModel::deletedLight, this, &DeviceModel::handleDeletedLight);
    connect(model, &MapModel::updatedDataSupply, this, &DeviceModel::handleUpdatedDataSupply);
    connect(model, &MapModel::updatedLight, this, &DeviceModel::handleUpdatedLight);
    connect(model, &MapModel::updatedLightProperty, this, &DeviceModel::handleUpdatedLightProperty);
}

MapModel *DeviceModel::getMap() const
{
    return m_mapModel.data();
}

DeviceItem *DeviceModel::getItem(const QModelIndex &index) const
{
    // The result is never null: an invalid index, or one without an item, gives the root. Methods
    // that must not act on the root check the index themselves.
    if (index.isValid()) {
        if (auto *item = static_cast<DeviceItem *>(index.internalPointer()))
            return item;
    }
    return m_root;
}

int DeviceModel::getChildCount(const QModelIndex &index) const
{
    return rowCount(index);
}

int DeviceModel::getGrandChildCount(const QModelIndex &index) const
{
    // Exactly one level is skipped. For a supply whose two ports hold 4 and 6 fixtures the result
    // is 10; for a network it is the number of ports.
    int count = 0;
    for (const DeviceItem *child : getItem(index)->children())
        count += child->childCount();
    return count;
}

bool DeviceModel::isDataSupply(const QModelIndex &index) const
{
    return index.isValid() && getItem(index)->getDeviceType() == DeviceItem::DATA_SUPPLY;
}

bool DeviceModel::isPort(const QModelIndex &index) const
{
    return index.isValid() && getItem(index)->getDeviceType() == DeviceItem::PORT;
}

bool DeviceModel::isFixture(const QModelIndex &index) const
{
    return index.isValid() && getItem(index)->getDeviceType() == DeviceItem::FIXTURE;
}

QModelIndex DeviceModel::getModelIndexByUid(quint64 uid) const
{
    // Callers see the whole tree: the rows still due go in first.
    if (!m_pendingLights.isEmpty() && !m_addingLights)
        const_cast<DeviceModel *>(this)->flushPendingLights();
    // While a flush is running, the lookup answers from the rows present so far, because starting
    // another flush inside it would nest row insertions.
    return indexOfItem(itemByUid(uid));
}

DeviceItem *DeviceModel::itemByUid(quint64 uid) const
{
    // A row still to be added is found too.
    if (m_pendingUids.contains(uid) && !m_addingLights)
        const_cast<DeviceModel *>(this)->flushPendingLights();
    // Network and port rows (uid 0, port numbers) never answer a uid.
    const auto it = m_uidIndex.constFind(uid);
    // A uid without rows is a normal case, and callers must check for null.
    if (it == m_uidIndex.constEnd() || it->isEmpty())
        return nullptr;
    const QList<DeviceItem *> &candidates = *it;
    DeviceItem *first = candidates.first();
    if (candidates.size() > 1) {
        // One uid can have several rows, listed in the order they were indexed. The row that comes
        // first in the tree wins, found by comparing paths: 0, 0, 3 comes before 0, 1.
        QList<int> firstPath = pathOf(first);
        for (int i = 1; i < candidates.size(); ++i) {
            const QList<int> path = pathOf(candidates.at(i));
            if (std::lexicographical_compare(path.cbegin(), path.cend(), firstPath.cbegin(), firstPath.cend())) {
                first = candidates.at(i);
                firstPath = path;
            }
        }
    }
    return first;
}

void DeviceModel::addNetwork(const QString &name, QString ip, QString subnet)
{
    m_networkNames.append(name);
    // A network that is already shown keeps its stored address and subnet; the values passed in
    // this time are not used.
    if (topLevelRow(name))
        return;
    // New networks go in at the top and push the others down. The values are stored before
    // endInsertRows, so views first see the row complete and need no change signal.
    beginInsertRows(QModelIndex(), 0, 0);
    m_root->insertChildren(0, 1);
    DeviceItem *network = m_root->child(0);
    storeValue(network, name, Qt::DisplayRole);
    storeValue(network, name, Qt::ToolTipRole);
    storeValue(network, int(DeviceItem::NETWORK), DeviceItem::TypeRole);
    storeValue(network, ip, DeviceItem::IPAddressRole);
    storeValue(network, subnet, DeviceItem::SubnetRole);
    endInsertRows();
}

bool DeviceModel::removeNetwork(const QString &name)
{
    // Lights still waiting for this network get their rows first and are then removed with it.
    // Left in the queue, they would later look for a supply row that is gone.
    flushPendingLights();
    DeviceItem *network = topLevelRow(name);
    if (!network)
        return false;
    return removeRows(network->row(), 1, QModelIndex());
}

void DeviceModel::handleNewDataSupply(quint64 uid)
{
    if (!m_mapModel)
        return;
    DataSupply *supply = m_mapModel->getDataSupply(uid);
    if (!supply)
        return;
    // A supply new to the map that a row still shows (a file's entry the
    // device replaced, on another network) is shown once, on its own network.
    while (DeviceItem *stale = supplyRow(uid))
        removeRows(stale->row(), 1, indexOfItem(stale->parent()));
    // The network's row is created on demand by its first supply, so the supply always has a
    // parent to go under. The subnet is not known here and stays empty.
    const QString networkName = supply->getNetworkAdapterName();
    addNetwork(networkName, supply->getNetworkAdapter(), QString());
    DeviceItem *network = topLevelRow(networkName);
    if (!network)
        return;
    appendRow(network,
              {{Qt::DisplayRole, supply->name()},
               {Qt::ToolTipRole, supply->name()},
               {DeviceItem::TypeRole, int(DeviceItem::DATA_SUPPLY)},
               {DeviceItem::UidRole, QVariant::fromValue<quint64>(uid)},
               {DeviceItem::SerialNumberRole, ZQUtilities::serialNumberToString(supply->getSerialNumber())},
               {DeviceItem::IPAddressRole, supply->getIPAddress()},
               {DeviceItem::FirmwareVersionRole, supply->getVersionString()},
               {DeviceItem::UnconfirmedRole, unconfirmedFlags(supply)}});
}

void DeviceModel::handleNewLight(quint64 uid)
{
    if (!m_mapModel)
        return;
    Light *light = m_mapModel->getLight(uid);
    if (!light || !m_mapModel->getDataSupply(light->DataSupplyUID()))
        return;
    // A discovery announces lights one by one: their rows go in per port.
    m_pendingLights.append(uid);
    // The set mirrors the list, so the frequent question whether a uid is waiting does not need a
    // search through it.
    m_pendingUids.insert(uid);
    // One queued call serves the whole burst: 300 lights announced before the event loop runs
    // again lead to a single flush.
    if (!m_lightsQueued) {
        m_lightsQueued = true;
        QMetaObject::invokeMethod(this, &DeviceModel::flushPendingLights, Qt::QueuedConnection);
    }
}

void DeviceModel::flushPendingLights()
{
    // A lookup may have flushed already, in which case the queued call finds an empty list and
    // returns.
    m_lightsQueued = false;
    if (m_addingLights || m_pendingLights.isEmpty())
        return;
    // Views react to the insertions below and may look up a uid in doing so. This flag stops such
    // a lookup from starting a second flush in the middle of the first.
    m_addingLights = true;
    // The list is emptied before any row is inserted, so lights announced during the flush collect
    // in a fresh one.
    const QList<quint64> pending = std::exchange(m_pendingLights, {});
    m_pendingUids.clear();
    // Rows per port in arrival order.
    QList<QPair<DeviceItem *, QList<RoleValues>>> batches;
    // Holds each port's position in the batch list. The list is what keeps the ports in arrival
    // order, which a hash alone would not.
    QHash<DeviceItem *, int> batchOfPort;
    for (quint64 uid : pending) {
        // A light may have left the map since it was announced; it then gets no row.
        const Light *light = m_mapModel ? m_mapModel->getLight(uid) : nullptr;
        if (!light)
            continue;
        // This can insert a port row itself, so all ports are settled in this first pass, before
        // any fixture insertion begins.
        DeviceItem *port = portRowFor(light->DataSupplyUID(), light->portNumber());
        if (!port)
            continue;
        QString firmware = light->getProperty(PROPERTY_FIRMWARE_VERSION);
        if (firmware.isEmpty())
            firmware = light->getProperty(PROPERTY_SFT_VERSION);
        // The light's channel counts from 0 and the shown address from 1, so channel 0 appears as
        // address 1.
        const RoleValues values{{Qt::DisplayRole, light->name()},
                                {Qt::ToolTipRole, light->name()},
                                {DeviceItem::UidRole, QVariant::fromValue<quint64>(uid)},
                                {DeviceItem::SerialNumberRole, light->getSerialNumberString()},
                                {DeviceItem::TypeRole, int(DeviceItem::FIXTURE)},
                                {DeviceItem::DMXAddressRole, light->channel() + 1},
                                {DeviceItem::LocationRole, QVariant::fromValue<quint32>(light->getLocationIndex())},
                                {DeviceItem::FirmwareVersionRole, firmware},
                                {DeviceItem::UnconfirmedRole, unconfirmedFlags(light)}};
        auto it = batchOfPort.constFind(port);
        if (it == batchOfPort.constEnd()) {
            batchOfPort.insert(port, batches.size());
            batches.append({port, {values}});
        } else {
            batches[*it].second.append(values);
        }
    }
    for (const auto &batch : std::as_const(batches)) {
        DeviceItem *port = batch.first;
        // Taken just before the insertion, so the batch goes behind the rows already there: with 4
        // rows on the port, a batch of 3 becomes rows 4 to 6.
        const int first = port->childCount();
        const int count = batch.second.size();
        beginInsertRows(indexOfItem(port), first, first + count - 1);
        port->insertChildren(first, count);
        for (int i = 0; i < count; ++i) {
            DeviceItem *item = port->child(first + i);
            for (const auto &value : batch.second.at(i))
                storeValue(item, value.second, value.first);
        }
        endInsertRows();
    }
    m_addingLights = false;
}

DeviceItem *DeviceModel::portRowFor(quint64 supplyUid, quint8 port)
{
    // Ports are numbered from 0 in the data and from 1 in the name, so port 0 is "Port 1". The
    // name is also what identifies an existing port row below, so both uses must build it the same
    // way.
    const QString portName = QStringLiteral("Port %1").arg(int(port) + 1);
    DeviceItem *supply = supplyRow(supplyUid);
    if (!supply) {
        qInfo("DeviceModel::addFixture() DataSupply not found");
        return nullptr;
    }
    for (DeviceItem *child : supply->children()) {
        if (child->displayName() == portName)
            return child;
    }
    qInfo() << "Creating new port" << portName;
    // The uid role receives the port number counted from 0, not a device uid.
    return appendRow(supply,
                     {{Qt::DisplayRole, portName},
                      {Qt::ToolTipRole, portName},
                      {DeviceItem::TypeRole, int(DeviceItem::PORT)},
                      {DeviceItem::UidRole, QVariant::fromValue<quint64>(port)}});
}

void DeviceModel::handleDeletedLight(quint64 uid)
{
    // This lookup flushes waiting lights first, so a light deleted before its row went in does not
    // turn up later. If the map has already dropped it, the flush skips it and there is no row to
    // remove.
    const QModelIndex row = getModelIndexByUid(uid);
    if (row.isValid())
        removeRows(row.row(), 1, row.parent());
}

void DeviceModel::handleUpdatedDataSupply(quint64 uid)
{
    DeviceItem *item = itemByUid(uid);
    if (!item || !m_mapModel)
        return;
    DataSupply *supply = m_mapModel->getDataSupply(uid);
    if (!supply)
        return;
    // Each of these marks the same row as changed, so five new values still lead to one
    // notification.
    storeDeferred(item, supply->name(), Qt::DisplayRole);
    storeDeferred(item, supply->name(), Qt::ToolTipRole);
    storeDeferred(item, supply->getIPAddress(), DeviceItem::IPAddressRole);
    storeDeferred(item, ZQUtilities::serialNumberToString(supply->getSerialNumber()), DeviceItem::SerialNumberRole);
    storeDeferred(item, supply->getVersionString(), DeviceItem::FirmwareVersionRole);
}

void DeviceModel::handleUpdatedLight(quint64 uid)
{
    if (m_pendingUids.contains(uid))
        return; // its row takes the light's values when it is added
    DeviceItem *item = itemByUid(uid);
    if (!item || !m_mapModel)
        return;
    Light *light = m_mapModel->getLight(uid);
    if (!light)
        return;
    // Just the name is refreshed here; address and firmware changes arrive through
    // handleUpdatedLightProperty.
    storeDeferred(item, light->name(), Qt::DisplayRole);
    storeDeferred(item, light->name(), Qt::ToolTipRole);
}

void DeviceModel::handleUpdatedLightProperty(quint64 uid, QString name, QString value)
{
    // Properties without a column in the tree's data are ignored before any lookup. For a light
    // still waiting for its row, the lookup below flushes the queue, so the value has a row to go
    // into.
    int role = 0;
    if (name == PROPERTY_DMX_ADDRESS)
        role = DeviceItem::DMXAddressRole;
    else if (name == PROPERTY_FIRMWARE_VERSION || name == PROPERTY_SFT_VERSION)
        role = DeviceItem::FirmwareVersionRole;
    else
        return;
    if (DeviceItem *item = itemByUid(uid))
        storeDeferred(item, value, role);
}

int DeviceModel::unconfirmedOf(const DeviceItem *item) const
{
    // The marks are taken from the map's device and not from the row, so the row can be brought up
    // to date at any time. Networks and ports have none.
    if (!m_mapModel)
        return 0;
    if (item->getDeviceType() == DeviceItem::DATA_SUPPLY)
        return unconfirmedFlags(m_mapModel->getDataSupply(item->getUID()));
    if (item->getDeviceType() == DeviceItem::FIXTURE)
        return unconfirmedFlags(m_mapModel->getLight(item->getUID()));
    return 0;
}

void DeviceModel::storeDeferred(DeviceItem *item, const QVariant &value, int role)
{
    // Property storms (a read of a whole installation) would otherwise
    // re-sort the proxy once per value.
    if (!storeValue(item, value, role))
        return;
    // Being a set, it holds a row once however many of its values change before the flush.
    m_changedRows.insert(item);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &DeviceModel::flushChangedRows, Qt::QueuedConnection);
    }
}

void DeviceModel::flushChangedRows()
{
    m_flushQueued = false;
    if (m_changedRows.isEmpty())
        return;
    // One range of first and last changed row for each parent. Changes in rows 2, 7 and 4 give a
    // single signal for 2 to 7, which also covers the unchanged rows between them.
    QHash<DeviceItem *, QPair<int, int>> ranges;
    for (DeviceItem *item : std::as_const(m_changedRows)) {
        // A reply marks its values after storing them: the marks are read here.
        storeValue(item, unconfirmedOf(item), DeviceItem::UnconfirmedRole);
        const int row = item->row();
        auto it = ranges.find(item->parent());
        if (it == ranges.end())
            ranges.insert(item->parent(), {row, row});
        else
            *it = {qMin(it->first, row), qMax(it->second, row)};
    }
    // Cleared before the signals go out, so a change stored by a receiver is kept for the next
    // flush instead of being wiped here.
    m_changedRows.clear();
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
        const QModelIndex parent = indexOfItem(it.key());
        emit dataChanged(index(it->first, 0, parent), index(it->second, 0, parent));
    }
}

void DeviceModel::handleClearModel(QString name)
{
    // Waiting lights are added first so that they are cleared too, instead of searching for their
    // supply's row afterwards.
    flushPendingLights();
    DeviceItem *network = topLevelRow(name);
    if (!network)
        return;
    beginResetModel();
    // The name search does not look at the type, hence the check. The network's own row stays; its
    // children go, and they are unindexed before they are deleted.
    if (network->getDeviceType() == DeviceItem::NETWORK) {
        for (DeviceItem *child : network->children())
            unindexSubtree(child);
        network->removeChildren(0, network->childCount());
    }
    endResetModel();
}

QModelIndex DeviceModel::indexOfItem(DeviceItem *item) const
{
    // The root maps to the invalid index, which is what the row insertion calls expect as the
    // parent of top-level rows.
    if (!item || item == m_root)
        return {};
    return createIndex(item->row(), 0, item);
}

DeviceItem *DeviceModel::topLevelRow(const QString &name) const
{
    for (DeviceItem *row : m_root->children()) {
        if (row->displayName() == name)
            return row;
    }
    return nullptr;
}

DeviceItem *DeviceModel::supplyRow(quint64 supplyUid) const
{
    // The first network, in row order, that holds a row of that uid.
    DeviceItem *found = nullptr;
    int foundNetwork = 0;
    int foundRow = 0;
    for (DeviceItem *candidate : m_uidIndex.value(supplyUid)) {
        // Only rows directly below a network count. A fixture that happens to share the uid sits
        // under a port and is passed over.
        DeviceItem *network = candidate->parent();
        if (!network || network->parent() != m_root)
            continue;
        const int networkRow = network->row();
        const int row = candidate->row();
        // The index lists rows in the order they were stored, so the smallest pair of network row
        // and own row is searched for: network 0, row 5 beats network 1, row 0.
        if (!found || networkRow < foundNetwork || (networkRow == foundNetwork && row < foundRow)) {
            found = candidate;
            foundNetwork = networkRow;
            foundRow = row;
        }
    }
    return found;
}

DeviceItem *DeviceModel::appendRow(DeviceItem *parent, const RoleValues &values)
{
    const int row = parent->childCount();
    beginInsertRows(indexOfItem(parent), row, row);
    parent->insertChildren(row, 1);
    DeviceItem *item = parent->child(row);
    // Stored between the begin and end calls, so the new row is complete when views first read it.
    for (const auto &value : values)
        storeValue(item, value.second, value.first);
    endInsertRows();
    return item;
}

bool DeviceModel::storeValue(DeviceItem *item, const QVariant &value, int role)
{
    const bool keyed = role == DeviceItem::UidRole || role == DeviceItem::TypeRole;
    // The item must leave the index under its old uid and type and return under the new ones. Done
    // after the change, the removal would look under the new uid and leave the old entry behind.
    // This also lets a new row receive its type and uid in either order.
    if (keyed)
        unindexItem(item);
    const bool stored = item->setData(value, role, 0);
    if (keyed)
        indexItem(item);
    return stored;
}

void DeviceModel::indexItem(DeviceItem *item)
{
    // A list per uid, because the same device can be shown by more than one row.
    if (isIndexedType(item->getDeviceType()))
        m_uidIndex[item->getUID()].append(item);
}

void DeviceModel::unindexItem(DeviceItem *item)
{
    if (!isIndexedType(item->getDeviceType()))
        return;
    auto it = m_uidIndex.find(item->getUID());
    if (it == m_uidIndex.end())
        return;
    it->removeOne(item);
    // Empty lists are dropped, so uids of removed devices do not pile up in the hash.
    if (it->isEmpty())
        m_uidIndex.erase(it);
}

void DeviceModel::unindexSubtree(DeviceItem *item)
{
    if (!item)
        return;
    unindexItem(item);
    // A row with a change still to be announced may be removed before the flush, which would
    // otherwise read a deleted item.
    m_changedRows.remove(item);
    // The walk goes through ports as well, though they are not indexed themselves, because the
    // fixtures below them are.
    for (DeviceItem *child : item->children())
        unindexSubtree(child);
}
