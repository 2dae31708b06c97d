#pragma once

#include <QList>
#include <QSet>
#include <QWidget>

class DeviceModel;
class DeviceSortModel;
class QAction;
class QMenu;
class QSortFilterProxyModel;
class QTreeView;

// The device dock's widget: the tree of networks, supplies, ports and
// fixtures over DeviceModel through a sort-and-filter proxy, and its context
// commands. Search, sort and filter bars and the activity monitor come later.
class DeviceManagementWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceManagementWidget(QWidget *parent = nullptr);

    QTreeView *getDeviceTree() const;
    DeviceModel *getModel() const;
    QSortFilterProxyModel *getProxyModel() const;

    void sortTree();
    void setSortRoles(int supplyRole, int fixtureRole);
    void setSortOrder(bool ascending);
    bool sortAscending() const;

    QAction *getScanSelectedDevices() const;
    QAction *getScanChildDevices() const;
    QAction *getScanNetworkDevices() const;
    QAction *getScanAllDevices() const;

    void setNetworkMapName(const QString &network, const QString &mapName);
    void setSelectionModified();
    void setSelectedLights(const QSet<quint64> &fixtures);
    void setSelectedPort(quint64 supplyUid, quint8 port);
    void clearAddressableFlags(quint64 supplyUid);
    void setAddressableStates(quint64 supplyUid, const QList<quint8> &ports);
    void openRightClickMenu();

public slots:
    void handleSetTreeFocus();
    void handleTaskStatus(int taskNumber, const QString &status);
    void handleDeviceStateChanged(quint64 uid, int state);

signals:
    void rightClickOnSelectedItemTriggered();
    void signalAddSelectionToMap();
    void signalAddSelectionAtNextAvailable();
    void signalRemoveSelectionFromMap();

private:
    // The supply row of that uid in the source model, or null.
    class QStandardItem *supplyItem(quint64 supplyUid) const;

    QTreeView *m_tree;
    DeviceModel *m_model;
    DeviceSortModel *m_proxy;
    QMenu *m_contextMenu;
    QAction *m_scanSelected;
    QAction *m_scanChildren;
    QAction *m_scanNetwork;
    QAction *m_scanAll;
    bool m_ascending = true;
    bool m_rightClickPending = false;
};
