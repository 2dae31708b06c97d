#pragma once

#include "DeviceControlTaskTypes.h"
#include "DeviceSortFilterProxyModel.h"
#include "LightControlTask.h"

#include <QItemSelection>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

class ActivityMonitorItem;
class ActivityMonitorModel;
class ActivityMonitorViewDelegate;
class DeviceModel;
class DeviceTreeViewDelegate;
class FilterWidget;
class NetworkActivity;
class QAction;
class QTreeView;
class QVBoxLayout;
class SearchWidget;
class SortWidget;

// The device dock: search bar, filter rows, sort bar, the tree of networks,
// supplies, ports and fixtures, and the activity monitor below it.
class DeviceManagementWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceManagementWidget(QWidget *parent = nullptr);
    ~DeviceManagementWidget() override;

    QTreeView *getDeviceTree() const { return m_tree; }
    DeviceModel *getModel() const { return m_model; }
    DeviceSortFilterProxyModel *getProxyModel() const { return m_proxyModel; }
    DeviceTreeViewDelegate *getTreeDelegate() const { return m_treeDelegate; }
    SearchWidget *getSearchWidget() const { return m_searchWidget; }
    SortWidget *getSortWidget() const { return m_sortWidget; }
    QList<FilterWidget *> getFilterWidgets() const { return m_filterWidgets; }
    QTreeView *getActivityMonitorTree() const { return m_activityTree; }
    ActivityMonitorModel *getActivityMonitorModel() const { return m_activityModel; }
    ActivityMonitorViewDelegate *getActivityMonitorDelegate() const { return m_activityDelegate; }

    // Seconds since the epoch for the activity rows' removal; tests put
    // their own clock here.
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

    QAction *getScanSelectedDevices() const { return m_scanSelected; }
    QAction *getScanChildDevices() const { return m_scanChildren; }
    QAction *getScanNetworkDevices() const { return m_scanNetwork; }
    QAction *getScanAllDevices() const { return m_scanAll; }

    bool isRightClickPending() const { return m_rightClickPending; }
    void openRightClickMenu();
    void setSelectionModified();
    void setSelectedLights(QSet<quint64> uids);
    void setSelectedPort(quint64 supplyUid, quint8 port);
    void clearAddressableFlags(quint64 supplyUid);
    void setAddressableStates(quint64 supplyUid, QList<quint8> ports);
    void enableNetwork(const QString &name, bool enable);
    void showAll();
    void sortTree();
    void setSortOrder(bool ascending);
    bool sortAscending() const;
    void setSortRoles(int ethernetRole, int fixtureRole);

    // The values a filter of that kind can take in the rows shown.
    QList<QString> getListOfOptions(int type) const;
    // The number of rows that pass the filters and the search themselves, or
    // -1 while neither is active.
    int countResults() const;
    int resultCount() const { return m_resultCount; }

signals:
    void rightClickOnSelectedItemTriggered();
    void signalAddSelectionToMap();
    void signalAddSelectionAtNextAvailable();
    void signalRemoveSelectionFromMap();

public slots:
    void onTreeItemSingleClicked(QModelIndex proxyIndex);
    void onTreeItemArrowClicked(QModelIndex proxyIndex, bool altKey);
    void onTreeItemRightClicked(QModelIndex proxyIndex, QPoint pos);
    void handleSortOrderChanged(bool ascending);
    void handleSortRoleChanged(int type, int role);
    void handleSearchTextChanged(QString searchText);
    void handleFilterAdded(int type);
    void handleFilterChanged(int type, QVariant value);
    void handleFilterRemoved(int type);
    void showActivityMonitor();
    void startActivityTask(int taskNumber, DeviceControlTaskTypes::DeviceControlType taskType,
                           DeviceControlTaskTypes::DeviceType deviceType);
    void startActivityTaskForLightControl(LightControlTask::LightControlType type, QList<QString> addresses);
    void handleActivityMetrics(int taskNumber, int deviceCount, int remaining, int, int);
    void handleTaskStatus(int taskNumber, const QString &status);
    void onActivityMonitorItemCommandButtonClicked(const QModelIndex &index);
    void onActivityMonitorCancelButtonClicked(const QModelIndex &index);
    void taskDone();
    void handleSelectionChanged(QItemSelection selected, QItemSelection deselected);
    // Recounts once control returns to the event loop, however many changes
    // came before.
    void handleTreeCountChanged();
    void handleDeviceStateChanged(quint64 uid, int state);
    void handleSetTreeFocus();
    void setNetworkMapName(QString networkName, QString mapName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildForm();
    void initializeConnections(DeviceTreeViewDelegate *delegate);
    void initializeSortSearchFilter();
    bool isNetworkEnabled(const QModelIndex &proxyIndex) const;
    void expandCollapseChildren(const QModelIndex &proxyIndex, bool expand);
    QModelIndex findNetwork(const QString &name) const;
    // Source index of the supply row of that uid, or invalid.
    QModelIndex supplyIndex(quint64 supplyUid) const;
    // Visits the shown rows over four levels, depth first in display order.
    template <typename Visit>
    void walkShownRows(Visit visit) const;
    void refreshUnselectedFilterOptions();
    void applyResultCount();
    void initializeConnections(ActivityMonitorViewDelegate *delegate);
    void handleTaskEnd(int taskNumber);
    void failTask(ActivityMonitorItem *task);
    void cancelledTask(ActivityMonitorItem *task);
    void queueTaskForRemoval(ActivityMonitorItem *task);
    // Drops a task row with its sub-rows from the activity model.
    void removeActivityTask(ActivityMonitorItem *task);
    // The activity model tells no view about its rows: bring the view up to
    // date and expand or collapse it as the expanded flag says.
    void refreshActivityView();
    void expandActivityIfFlagged();

    QTreeView *m_tree = nullptr;
    QTreeView *m_activityTree = nullptr;
    SearchWidget *m_searchWidget = nullptr;
    QWidget *m_filterArea = nullptr;
    QVBoxLayout *m_filterLayout = nullptr;
    SortWidget *m_sortWidget = nullptr;
    DeviceModel *m_model = nullptr;
    DeviceSortFilterProxyModel *m_proxyModel = nullptr;
    DeviceTreeViewDelegate *m_treeDelegate = nullptr;
    QAction *m_scanSelected = nullptr;
    QAction *m_scanChildren = nullptr;
    QAction *m_scanNetwork = nullptr;
    QAction *m_scanAll = nullptr;
    NetworkActivity *m_networkActivity = nullptr;
    QPersistentModelIndex m_clickedIndex;
    QPoint m_rightClickPos;
    bool m_rightClickPending = false;
    QList<FilterWidget *> m_filterWidgets;
    QString m_searchText;
    int m_resultCount = -1;
    bool m_usbSelected = false;
    QTimer m_countTimer;
    ActivityMonitorModel *m_activityModel = nullptr;
    ActivityMonitorViewDelegate *m_activityDelegate = nullptr;
    // Finished task rows waiting for removal, with their finish time.
    QList<QPair<ActivityMonitorItem *, qint64>> m_removalQueue;
};
