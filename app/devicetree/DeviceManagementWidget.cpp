#include "DeviceManagementWidget.h"

#include "DeviceItem.h"
#include "DeviceModel.h"
#include "DeviceSortModel.h"

#include <QAction>
#include <QCursor>
#include <QItemSelection>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
constexpr quint64 NoSupply = 0xFFFFFFFFu;

void setAddressable(QStandardItem *item, int value)
{
    item->setData(value, DeviceItem::AddressableRole);
}
} // namespace

DeviceManagementWidget::DeviceManagementWidget(QWidget *parent)
    : QWidget(parent)
    , m_tree(new QTreeView(this))
    , m_model(new DeviceModel(this))
    , m_proxy(new DeviceSortModel(this))
    , m_contextMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("DeviceManagementWidget"));
    m_tree->setObjectName(QStringLiteral("treeViewDevices"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_proxy->setSourceModel(m_model);
    m_tree->setModel(m_proxy);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    m_scanSelected = m_contextMenu->addAction(tr("Read properties"));
    m_scanChildren = m_contextMenu->addAction(tr("Discover fixtures"));
    m_scanNetwork = m_contextMenu->addAction(tr("Discover HXU"));
    m_scanAll = m_contextMenu->addAction(tr("Discover All"));
}

QTreeView *DeviceManagementWidget::getDeviceTree() const
{
    return m_tree;
}

DeviceModel *DeviceManagementWidget::getModel() const
{
    return m_model;
}

QSortFilterProxyModel *DeviceManagementWidget::getProxyModel() const
{
    return m_proxy;
}

void DeviceManagementWidget::sortTree()
{
    m_proxy->sort(0, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void DeviceManagementWidget::setSortRoles(int supplyRole, int fixtureRole)
{
    m_proxy->setSupplySortRole(supplyRole);
    m_proxy->setFixtureSortRole(fixtureRole);
    sortTree();
}

void DeviceManagementWidget::setSortOrder(bool ascending)
{
    if (m_ascending == ascending)
        return;
    m_ascending = ascending;
    sortTree();
}

bool DeviceManagementWidget::sortAscending() const
{
    return m_ascending;
}

QAction *DeviceManagementWidget::getScanSelectedDevices() const
{
    return m_scanSelected;
}

QAction *DeviceManagementWidget::getScanChildDevices() const
{
    return m_scanChildren;
}

QAction *DeviceManagementWidget::getScanNetworkDevices() const
{
    return m_scanNetwork;
}

QAction *DeviceManagementWidget::getScanAllDevices() const
{
    return m_scanAll;
}

void DeviceManagementWidget::setNetworkMapName(const QString &network, const QString &mapName)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        if (item->text().startsWith(network)) {
            item->setData(mapName, DeviceItem::NetworkMapNameRole);
            return;
        }
    }
}

void DeviceManagementWidget::setSelectionModified()
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows) {
        const QModelIndex source = m_proxy->mapToSource(row);
        if (source.data(DeviceItem::TypeRole).toInt() != DeviceItem::PORT)
            m_model->setData(source, true, DeviceItem::ModifiedRole);
    }
}

void DeviceManagementWidget::setSelectedLights(const QSet<quint64> &fixtures)
{
    const QSignalBlocker blocker(this);
    QItemSelection selection;
    for (quint64 uid : fixtures) {
        const QModelIndex row = m_proxy->mapFromSource(m_model->getModelIndexByUid(uid));
        if (row.isValid())
            selection.select(row, row);
    }
    m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DeviceManagementWidget::setSelectedPort(quint64 supplyUid, quint8 port)
{
    const QSignalBlocker blocker(this);
    m_tree->selectionModel()->clearSelection();
    QStandardItem *supply = supplyItem(supplyUid);
    if (!supply || port < 1 || supply->rowCount() < port)
        return;
    const QModelIndex row = m_proxy->mapFromSource(supply->child(port - 1)->index());
    m_tree->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DeviceManagementWidget::clearAddressableFlags(quint64 supplyUid)
{
    QStandardItem *supply = supplyItem(supplyUid);
    if (!supply)
        return;
    setAddressable(supply, 0);
    for (int p = 0; p < supply->rowCount(); ++p) {
        QStandardItem *portRow = supply->child(p);
        setAddressable(portRow, 0);
        for (int f = 0; f < portRow->rowCount(); ++f)
            setAddressable(portRow->child(f), 0);
    }
}

void DeviceManagementWidget::setAddressableStates(quint64 supplyUid, const QList<quint8> &ports)
{
    QStandardItem *supply = supplyItem(supplyUid);
    if (!supply)
        return;
    setAddressable(supply, 1);
    for (int p = 0; p < supply->rowCount(); ++p) {
        const int value = ports.contains(quint8(p + 1)) ? 1 : 2;
        QStandardItem *portRow = supply->child(p);
        setAddressable(portRow, value);
        for (int f = 0; f < portRow->rowCount(); ++f)
            setAddressable(portRow->child(f), value);
    }
}

void DeviceManagementWidget::openRightClickMenu()
{
    m_rightClickPending = false;
    m_contextMenu->popup(QCursor::pos());
}

void DeviceManagementWidget::handleSetTreeFocus()
{
    m_tree->setFocus(Qt::ShortcutFocusReason);
}

void DeviceManagementWidget::handleTaskStatus(int taskNumber, const QString &status)
{
    Q_UNUSED(taskNumber)
    Q_UNUSED(status)
}

void DeviceManagementWidget::handleDeviceStateChanged(quint64 uid, int state)
{
    const QModelIndex row = m_model->getModelIndexByUid(uid);
    if (!row.isValid())
        return;
    m_model->setData(row, state, DeviceItem::StatusRole);
    m_model->setData(row, false, DeviceItem::ModifiedRole);
}

QStandardItem *DeviceManagementWidget::supplyItem(quint64 supplyUid) const
{
    if (supplyUid == NoSupply)
        return nullptr;
    QStandardItem *item = m_model->itemFromIndex(m_model->getModelIndexByUid(supplyUid));
    if (!item || item->data(DeviceItem::TypeRole).toInt() != DeviceItem::DATA_SUPPLY)
        return nullptr;
    return item;
}
