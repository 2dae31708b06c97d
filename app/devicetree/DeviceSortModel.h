#pragma once

#include <QSortFilterProxyModel>

// Sorts supply rows by one role and fixture rows by another; networks and
// ports by their text.
class DeviceSortModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit DeviceSortModel(QObject *parent = nullptr);

    // Takes 265, 266 and 0; keeps the current role for any other value.
    void setSupplySortRole(int role);
    // Takes 267, 266, 0 and 268; keeps the current role for any other value.
    void setFixtureSortRole(int role);
    int supplySortRole() const;
    int fixtureSortRole() const;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int m_supplyRole;
    int m_fixtureRole;
};
