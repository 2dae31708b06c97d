#include "DeviceModel.h"

#include "DataSupply.h"
#include "DeviceItem.h"
#include "Light.h"
#include "LightChannelSpan.h"
#include "MapModel.h"
#include "dictionary/ZQUtilities.h"

#include <QDataStream>
#include <QDebug>
#include <QMimeData>

#include <algorithm>

const QString DeviceModel::FixtureMimeType = QStringLiteral("fixture/x-fixture");

namespace {

bool isIndexedType(int type)
{
    return type == DeviceItem::DATA_SUPPLY || type == DeviceItem::FIXTURE;
}

// The rows from the top level down to the item.
QList<int> pathOf(const DeviceItem *item)
{
    QList<int> path;
    for (; item && item->parent(); item = item->parent())
        path.prepend(item->row());
    return path;
}

} // namespace

DeviceModel::DeviceModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(new DeviceItem(nullptr))
{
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
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex DeviceModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || !index.internalPointer())
        return {};
    DeviceItem *parentItem = static_cast<DeviceItem *>(index.internalPointer())->parent();
    if (!parentItem || parentItem == m_root)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int DeviceModel::rowCount(const QModelIndex &parent) const
{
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
        if (item->getDeviceType() != DeviceItem::FIXTURE || !m_mapModel)
            continue;
        const Light *light = m_mapModel->getLight(item->getUID());
        if (!light)
            continue;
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
    if (row < 0 || row > item->childCount() || count < 1)
        return false;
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
    if (getItem(index)->state() != 5)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

void DeviceModel::setMapModel(MapModel *model)
{
    if (!model)
        return;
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

DeviceItem *DeviceModel::getItem(const QModelIndex &index) const
{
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
    // Network and port rows (uid 0, port numbers) never answer a uid.
    const QList<DeviceItem *> candidates = m_uidIndex.value(uid);
    if (candidates.isEmpty())
        return {};
    DeviceItem *first = candidates.first();
    if (candidates.size() > 1) {
        QList<int> firstPath = pathOf(first);
        for (int i = 1; i < candidates.size(); ++i) {
            const QList<int> path = pathOf(candidates.at(i));
            if (std::lexicographical_compare(path.cbegin(), path.cend(), firstPath.cbegin(), firstPath.cend())) {
                first = candidates.at(i);
                firstPath = path;
            }
        }
    }
    return indexOfItem(first);
}

void DeviceModel::addNetwork(const QString &name, QString ip, QString subnet)
{
    m_networkNames.append(name);
    if (topLevelRow(name))
        return;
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
               {DeviceItem::FirmwareVersionRole, supply->getVersionString()}});
}

void DeviceModel::handleNewLight(quint64 uid)
{
    if (!m_mapModel)
        return;
    Light *light = m_mapModel->getLight(uid);
    if (!light || !m_mapModel->getDataSupply(light->DataSupplyUID()))
        return;
    QString firmware = light->getProperty(QStringLiteral("Firmware Version"));
    if (firmware.isEmpty())
        firmware = light->getProperty(QStringLiteral("SFT Version"));
    addFixture(light->DataSupplyUID(), uid, light->portNumber(), light->name(), light->getSerialNumberString(),
               light->channel() + 1, firmware, quint32(light->getLocationIndex()));
}

void DeviceModel::addFixture(quint64 supplyUid, quint64 uid, quint8 port, const QString &name, const QString &serial,
                             int dmxAddress, const QString &firmware, quint32 location)
{
    const QString portName = QStringLiteral("Port %1").arg(int(port) + 1);
    DeviceItem *supply = supplyRow(supplyUid);
    if (!supply) {
        qInfo("DeviceModel::addFixture() DataSupply not found");
        return;
    }
    DeviceItem *portItem = nullptr;
    for (DeviceItem *child : supply->children()) {
        if (child->displayName() == portName) {
            portItem = child;
            break;
        }
    }
    if (!portItem) {
        qInfo() << "Creating new port" << portName;
        portItem = appendRow(supply,
                             {{Qt::DisplayRole, portName},
                              {Qt::ToolTipRole, portName},
                              {DeviceItem::TypeRole, int(DeviceItem::PORT)},
                              {DeviceItem::UidRole, QVariant::fromValue<quint64>(port)}});
    }
    appendRow(portItem,
              {{Qt::DisplayRole, name},
               {Qt::ToolTipRole, name},
               {DeviceItem::UidRole, QVariant::fromValue<quint64>(uid)},
               {DeviceItem::SerialNumberRole, serial},
               {DeviceItem::TypeRole, int(DeviceItem::FIXTURE)},
               {DeviceItem::DMXAddressRole, dmxAddress},
               {DeviceItem::LocationRole, QVariant::fromValue<quint32>(location)},
               {DeviceItem::FirmwareVersionRole, firmware}});
}

void DeviceModel::handleDeletedLight(quint64 uid)
{
    const QModelIndex row = getModelIndexByUid(uid);
    if (row.isValid())
        removeRows(row.row(), 1, row.parent());
}

void DeviceModel::handleUpdatedDataSupply(quint64 uid)
{
    const QModelIndex row = getModelIndexByUid(uid);
    if (!row.isValid() || !m_mapModel)
        return;
    DataSupply *supply = m_mapModel->getDataSupply(uid);
    if (!supply)
        return;
    setData(row, supply->name(), Qt::DisplayRole);
    setData(row, supply->name(), Qt::ToolTipRole);
    setData(row, supply->getIPAddress(), DeviceItem::IPAddressRole);
    setData(row, ZQUtilities::serialNumberToString(supply->getSerialNumber()), DeviceItem::SerialNumberRole);
    setData(row, supply->getVersionString(), DeviceItem::FirmwareVersionRole);
}

void DeviceModel::handleUpdatedLight(quint64 uid)
{
    const QModelIndex row = getModelIndexByUid(uid);
    if (!row.isValid() || !m_mapModel)
        return;
    Light *light = m_mapModel->getLight(uid);
    if (!light)
        return;
    setData(row, light->name(), Qt::DisplayRole);
    setData(row, light->name(), Qt::ToolTipRole);
}

void DeviceModel::handleUpdatedLightProperty(quint64 uid, QString name, QString value)
{
    int role = 0;
    if (name == QLatin1String("DMX Address"))
        role = DeviceItem::DMXAddressRole;
    else if (name == QLatin1String("Firmware Version") || name == QLatin1String("SFT Version"))
        role = DeviceItem::FirmwareVersionRole;
    else
        return;
    const QModelIndex row = getModelIndexByUid(uid);
    if (row.isValid())
        setData(row, value, role);
}

void DeviceModel::handleClearModel(QString name)
{
    DeviceItem *network = topLevelRow(name);
    if (!network)
        return;
    beginResetModel();
    if (network->getDeviceType() == DeviceItem::NETWORK) {
        for (DeviceItem *child : network->children())
            unindexSubtree(child);
        network->removeChildren(0, network->childCount());
    }
    endResetModel();
}

QModelIndex DeviceModel::indexOfItem(DeviceItem *item) const
{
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
        DeviceItem *network = candidate->parent();
        if (!network || network->parent() != m_root)
            continue;
        const int networkRow = network->row();
        const int row = candidate->row();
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
    for (const auto &value : values)
        storeValue(item, value.second, value.first);
    endInsertRows();
    return item;
}

bool DeviceModel::storeValue(DeviceItem *item, const QVariant &value, int role)
{
    const bool keyed = role == DeviceItem::UidRole || role == DeviceItem::TypeRole;
    if (keyed)
        unindexItem(item);
    const bool stored = item->setData(value, role, 0);
    if (keyed)
        indexItem(item);
    return stored;
}

void DeviceModel::indexItem(DeviceItem *item)
{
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
    if (it->isEmpty())
        m_uidIndex.erase(it);
}

void DeviceModel::unindexSubtree(DeviceItem *item)
{
    if (!item)
        return;
    unindexItem(item);
    for (DeviceItem *child : item->children())
        unindexSubtree(child);
}
