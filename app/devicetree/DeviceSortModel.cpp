/*
 * Orders the rows of a device tree by a role that depends on the item type. lessThan takes the
 * stored role for supplies and fixtures and the display text for the rest, and compareValues
 * compares the two values three ways. A change of role calls invalidate() so that the rows are
 * ordered anew. Sorting starts once a caller has called sort() with a column, as nothing here does
 * so.
 */
#include "DeviceSortModel.h"

#include "DeviceItem.h"

#include <QHostAddress>

namespace {
// Letter case aside first, so that "eth0" and "USB Devices" sort as read.
int compareText(const QString &left, const QString &right)
{
    const int order = QString::compare(left, right, Qt::CaseInsensitive);
    // Texts that differ only in case still get a fixed order: "Eth0" comes before "eth0".
    return order != 0 ? order : QString::compare(left, right, Qt::CaseSensitive);
}

// IP addresses by number, numbers by value, text by its natural order.
int compareValues(const QVariant &left, const QVariant &right, int role)
{
    if (role == DeviceItem::IPAddressRole) {
        bool leftOk = false;
        bool rightOk = false;
        // If either text does not parse as an IPv4 address, both go on to the comparisons below.
        const quint32 l = QHostAddress(left.toString()).toIPv4Address(&leftOk);
        const quint32 r = QHostAddress(right.toString()).toIPv4Address(&rightOk);
        if (leftOk && rightOk)
            return l < r ? -1 : (l > r ? 1 : 0);
    }
    bool leftNumber = false;
    bool rightNumber = false;
    const qulonglong l = left.toULongLong(&leftNumber);
    const qulonglong r = right.toULongLong(&rightNumber);
    // Digits held in a QString stay text, so "10" comes before "9", while the integers 9 and 10
    // compare by value.
    if (leftNumber && rightNumber && left.typeId() != QMetaType::QString)
        return l < r ? -1 : (l > r ? 1 : 0);
    return compareText(left.toString(), right.toString());
}
} // namespace

DeviceSortModel::DeviceSortModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_supplyRole(DeviceItem::IPAddressRole)
    , m_fixtureRole(DeviceItem::DMXAddressRole)
{
    setDynamicSortFilter(true);
}

void DeviceSortModel::setSupplySortRole(int role)
{
    if (role != DeviceItem::IPAddressRole && role != DeviceItem::SerialNumberRole && role != Qt::DisplayRole)
        return;
    m_supplyRole = role;
    invalidate();
}

void DeviceSortModel::setFixtureSortRole(int role)
{
    if (role != DeviceItem::DMXAddressRole && role != DeviceItem::SerialNumberRole && role != Qt::DisplayRole
        && role != DeviceItem::LocationRole)
        return;
    m_fixtureRole = role;
    invalidate();
}

int DeviceSortModel::supplySortRole() const
{
    return m_supplyRole;
}

int DeviceSortModel::fixtureSortRole() const
{
    return m_fixtureRole;
}

bool DeviceSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int type = left.data(DeviceItem::TypeRole).toInt();
    int role = Qt::DisplayRole;
    if (type == DeviceItem::DATA_SUPPLY)
        role = m_supplyRole;
    else if (type == DeviceItem::FIXTURE)
        role = m_fixtureRole;
    const int order = compareValues(left.data(role), right.data(role), role);
    // Equal values fall back on the display text, so fixtures that share a DMX address are ordered
    // by name. With the display role that text has already been compared.
    if (order != 0 || role == Qt::DisplayRole)
        return order < 0;
    return compareText(left.data().toString(), right.data().toString()) < 0;
}
