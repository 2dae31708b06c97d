/*
 * Declares the tree model that the activity view reads and to which the delegate writes button
 * areas back. Callers add jobs with appendItem, keep the returned item or find it again by id, and
 * change its state there or by index. Items live as long as the model unless they are taken out of
 * the tree.
 */
#pragma once

#include <QAbstractItemModel>
#include <QPoint>

class ActivityMonitorItem;

// The activity monitor's tree: an invisible root, the title row
// "Network activity", one task row per job and its sub-task rows. One column.
// The owner brings views up to date (see itemAdded); the model sends no row
// insertion or removal notifications.
class ActivityMonitorModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ActivityMonitorModel(QObject *parent = nullptr);
    ~ActivityMonitorModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    ActivityMonitorItem *appendItem(const QString &text, int itemType, ActivityMonitorItem *parent = nullptr);
    ActivityMonitorItem *findTaskId(int taskId) const;
    ActivityMonitorItem *findSubTaskId(int subTaskId, int taskId) const;
    void removeTask(ActivityMonitorItem *row);
    // An invalid index is ignored.
    void removeTask(const QModelIndex &index);
    ActivityMonitorItem *getItem(const QModelIndex &index) const;
    ActivityMonitorItem *getTitleItem() const;
    int getChildCount(const QModelIndex &index) const;

    bool isType(const QModelIndex &index, int itemType) const;
    bool isTaskId(const QModelIndex &index, int taskId) const;
    bool isTaskState(const QModelIndex &index, int state) const;
    void setTaskState(const QModelIndex &index, int state);

    bool isActivityMonitorExpanded() const;
    // Only stores the flag; no view is told to open or close.
    void setActivityMonitorExpanded(bool expanded);

    void setItemCmdBtnRect(const QModelIndex &index, int x, int y, int width, int height);
    void setItemCancelBtnRect(const QModelIndex &index, int x, int y, int width, int height);
    void clearItemCmdBtnY(const QModelIndex &index);
    bool itemCmdButtonContains(const QModelIndex &index, const QPoint &point) const;
    bool itemCancelButtonContains(const QModelIndex &index, const QPoint &point) const;

signals:
    // Sent once per appendItem. It carries no item, so a slot has to look at the tree itself.
    void itemAdded();

private:
    // Owns the rows of the tree, the title row included.
    ActivityMonitorItem *m_rootItem = nullptr;
    // A shortcut to a child of the root; it is freed with the root and must not be deleted by
    // itself.
    ActivityMonitorItem *m_titleItem = nullptr;
    bool m_activityMonitorExpanded = true;
};
