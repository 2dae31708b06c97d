#pragma once

#include <QList>
#include <QPair>
#include <QSortFilterProxyModel>
#include <QVariant>

class DeviceModel;

// Orders the children of every tree node by a rule per item type and hides
// the rows that fail the active filters or the search expression.
class DeviceSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // Sort roles (item-data roles of the tree model).
    static constexpr int SortByName = Qt::DisplayRole;
    static constexpr int SortByType = Qt::UserRole + 1;
    static constexpr int SortByIPAddress = Qt::UserRole + 9;
    static constexpr int SortBySerial = Qt::UserRole + 10;
    static constexpr int SortByDMX = Qt::UserRole + 11;
    static constexpr int SortByLocation = Qt::UserRole + 12;
    // Filter kinds: the role each one tests.
    static constexpr int FilterDeviceType = Qt::UserRole + 1;
    static constexpr int FilterDeviceState = Qt::UserRole + 14;
    static constexpr int FilterFirmwareVersion = Qt::UserRole + 15;

    explicit DeviceSortFilterProxyModel(QObject *parent = nullptr);

    void setSortOrder(Qt::SortOrder order);
    Qt::SortOrder getSortOrder() const { return m_sortOrder; }
    // Type 2 takes 265, 266 and 0; type 4 takes 267, 266, 0 and 268.
    void setSortRoleForType(int type, int role);
    int getEthernetSortRole() const { return m_ethernetSortRole; }
    int getFixtureSortRole() const { return m_fixtureSortRole; }
    void sortTree();
    void filterTree();
    // Re-filters and re-sorts on column 0 in the order in force.
    virtual void invalidate();

    void changeFilter(int kind, const QVariant &value);
    void removeFilter(int kind);
    int getActiveFilterCount() const { return m_filters.size(); }

    // The row test on a source index, descendants left aside.
    bool acceptsRow(const QModelIndex &sourceIndex) const;
    bool rowAccepted(const QModelIndex &proxyIndex) const;
    int getGrandChildCount(const QModelIndex &proxyIndex) const;

    // Four dotted decimal parts compare part by part; malformed texts come
    // after them (ordered as text) and the empty text comes last.
    static bool lessThanIPAddress(const QString &left, const QString &right);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void setSourceModel(QAbstractItemModel *sourceModel) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_ethernetSortRole = 0;
    int m_fixtureSortRole = SortByDMX;
    QList<QPair<int, QVariant>> m_filters;
    // The source when it is a device tree model: rows are read from its
    // items directly, without variants.
    const DeviceModel *m_deviceModel = nullptr;
};
