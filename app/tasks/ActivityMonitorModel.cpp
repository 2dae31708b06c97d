/*
 * Wraps a tree of items for Qt's views: each index carries an item pointer, and getItem turns it
 * back into the item. Jobs are appended under the title row, looked up there by id, and changed
 * either on the item or through the index helpers. State changes made here send no dataChanged, so
 * the caller also has to get the changed rows repainted.
 */
#include "ActivityMonitorModel.h"

#include "ActivityMonitorItem.h"

#include <QStringList>

ActivityMonitorModel::ActivityMonitorModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_rootItem(new ActivityMonitorItem({QStringLiteral("Root")}, ActivityMonitorItem::ROOT, nullptr))
{
    m_titleItem = new ActivityMonitorItem({QStringLiteral("Network activity")}, ActivityMonitorItem::TITLE, m_rootItem);
    m_rootItem->appendChild(m_titleItem);
    m_activityMonitorExpanded = true;
}

// The title row is a child of the root, so deleting the root frees every row still in the tree.
ActivityMonitorModel::~ActivityMonitorModel()
{
    delete m_rootItem;
}

QModelIndex ActivityMonitorModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so a request out of range
    // gives an invalid index.
    if (!hasIndex(row, column, parent))
        return {};
    const ActivityMonitorItem *parentItem = parent.isValid() ? getItem(parent) : m_rootItem;
    ActivityMonitorItem *childItem = parentItem->child(row);
    if (!childItem)
        return {};
    // The index keeps the bare pointer, so it must not be used once the item has been deleted.
    return createIndex(row, column, childItem);
}

QModelIndex ActivityMonitorModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const ActivityMonitorItem *item = getItem(index);
    ActivityMonitorItem *parentItem = item->parentItem();
    // The root is not shown, so the title row reports no parent and becomes a top-level row.
    if (!parentItem || parentItem == m_rootItem)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int ActivityMonitorModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children. An invalid parent has column -1, passes this
    // test and gets the root's count.
    if (parent.column() > 0)
        return 0;
    if (parent.isValid())
        return getItem(parent)->childCount();
    return m_rootItem->childCount();
}

int ActivityMonitorModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

QVariant ActivityMonitorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    return getItem(index)->data(role, 0);
}

QVariant ActivityMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return m_rootItem->getTitle();
    return {};
}

Qt::ItemFlags ActivityMonitorModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Splits the text at line breaks: the first line becomes the title, the second the description,
// and the item ignores further ones. A null parent means the title row. The parent owns the new
// item, so the returned pointer must not be deleted while it is in the tree.
ActivityMonitorItem *ActivityMonitorModel::appendItem(const QString &text, int itemType, ActivityMonitorItem *parent)
{
    QList<QVariant> values;
    const QStringList parts = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (const QString &part : parts)
        values.append(part);
    ActivityMonitorItem *parentItem = parent ? parent : m_titleItem;
    auto *item = new ActivityMonitorItem(values, itemType, parentItem);
    parentItem->appendChild(item);
    // Sent once the item is in the tree, so a directly connected slot can already count it; its
    // task id is still 0 then, as the caller sets it later.
    emit itemAdded();
    return item;
}

// Looks at direct children of the title row only; -1 gives the first of them, and null means no
// match.
ActivityMonitorItem *ActivityMonitorModel::findTaskId(int taskId) const
{
    return m_titleItem->getTask(taskId);
}

// -1 works at both levels, so -1 for both ids gives the first sub-task of the first task.
ActivityMonitorItem *ActivityMonitorModel::findSubTaskId(int subTaskId, int taskId) const
{
    const ActivityMonitorItem *task = findTaskId(taskId);
    return task ? task->getTask(subTaskId) : nullptr;
}

// Works on direct children of the title row; a sub-task stays where it is. The item is detached,
// not deleted, and the model's destructor no longer reaches it.
void ActivityMonitorModel::removeTask(ActivityMonitorItem *row)
{
    m_titleItem->removeChild(row);
}

void ActivityMonitorModel::removeTask(const QModelIndex &index)
{
    if (index.isValid())
        removeTask(getItem(index));
}

// An invalid index stands for the root, so the helpers below need no null check, but setTaskState
// on such an index acts on the root.
ActivityMonitorItem *ActivityMonitorModel::getItem(const QModelIndex &index) const
{
    if (index.isValid()) {
        if (auto *item = static_cast<ActivityMonitorItem *>(index.internalPointer()))
            return item;
    }
    return m_rootItem;
}

ActivityMonitorItem *ActivityMonitorModel::getTitleItem() const
{
    return m_titleItem;
}

int ActivityMonitorModel::getChildCount(const QModelIndex &index) const
{
    return rowCount(index);
}

bool ActivityMonitorModel::isType(const QModelIndex &index, int itemType) const
{
    return getItem(index)->getItemType() == itemType;
}

bool ActivityMonitorModel::isTaskId(const QModelIndex &index, int taskId) const
{
    return getItem(index)->getTaskId() == taskId;
}

bool ActivityMonitorModel::isTaskState(const QModelIndex &index, int state) const
{
    return getItem(index)->getTaskState() == state;
}

void ActivityMonitorModel::setTaskState(const QModelIndex &index, int state)
{
    getItem(index)->setTaskState(state);
}

bool ActivityMonitorModel::isActivityMonitorExpanded() const
{
    return m_activityMonitorExpanded;
}

void ActivityMonitorModel::setActivityMonitorExpanded(bool expanded)
{
    m_activityMonitorExpanded = expanded;
}

// The delegate calls this while painting, in the same view coordinates in which a mouse press
// later arrives.
void ActivityMonitorModel::setItemCmdBtnRect(const QModelIndex &index, int x, int y, int width, int height)
{
    getItem(index)->setCmdBtnRect(x, y, width, height);
}

void ActivityMonitorModel::setItemCancelBtnRect(const QModelIndex &index, int x, int y, int width, int height)
{
    getItem(index)->setCancelBtnRect(x, y, width, height);
}

void ActivityMonitorModel::clearItemCmdBtnY(const QModelIndex &index)
{
    getItem(index)->clearItemCmdBtnY();
}

bool ActivityMonitorModel::itemCmdButtonContains(const QModelIndex &index, const QPoint &point) const
{
    return getItem(index)->cmdButtonContains(point);
}

bool ActivityMonitorModel::itemCancelButtonContains(const QModelIndex &index, const QPoint &point) const
{
    return getItem(index)->cancelButtonContains(point);
}
