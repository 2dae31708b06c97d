#include "DeviceModel.h"

#include "DeviceItem.h"

DeviceModel::DeviceModel(QObject *parent)
    : QStandardItemModel(parent)
{
    setItemPrototype(new DeviceItem);
    setColumnCount(1);
}

void DeviceModel::setMapModel(MapModel *model)
{
    if (model)
        m_mapModel = model;
}

MapModel *DeviceModel::getMapModel() const
{
    return m_mapModel;
}

void DeviceModel::addNetwork(const QString &name, const QString &address, const QString &subnet)
{
    m_networkNames.append(name);
    for (int row = 0; row < rowCount(); ++row) {
        if (item(row)->text() == name)
            return;
    }
    auto *network = new DeviceItem(name);
    network->setToolTip(name);
    network->setData(DeviceItem::NETWORK, DeviceItem::TypeRole);
    network->setData(address, DeviceItem::IPAddressRole);
    network->setData(subnet, DeviceItem::SubnetRole);
    insertRow(0, network);
}

bool DeviceModel::removeNetwork(const QString &name)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (item(row)->text().startsWith(name))
            return removeRow(row);
    }
    return false;
}

QStringList DeviceModel::networkNames() const
{
    return m_networkNames;
}

DeviceItem *DeviceModel::getItem(const QModelIndex &index) const
{
    return dynamic_cast<DeviceItem *>(itemFromIndex(index));
}

QModelIndex DeviceModel::getModelIndexByUid(quint64 uid) const
{
    if (rowCount() == 0)
        return {};
    const QModelIndexList hits =
        match(index(0, 0), DeviceItem::UidRole, QVariant::fromValue(uid), -1, Qt::MatchExactly | Qt::MatchRecursive);
    for (const QModelIndex &hit : hits) {
        const int type = hit.data(DeviceItem::TypeRole).toInt();
        if (type == DeviceItem::DATA_SUPPLY || type == DeviceItem::FIXTURE)
            return hit;
    }
    return {};
}

void DeviceModel::handleClearModel(const QString &text)
{
    for (int row = 0; row < rowCount(); ++row) {
        QStandardItem *network = item(row);
        if (network->text() == text) {
            network->removeRows(0, network->rowCount());
            return;
        }
    }
}
