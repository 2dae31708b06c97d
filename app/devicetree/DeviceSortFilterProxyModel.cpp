/*
 * Filters and orders a device tree for a view. A change of order, sort role or filter is stored
 * first and then ends in invalidate(), which makes the base class run filterAcceptsRow and
 * lessThan again. Filtering goes through acceptsRow, which reads the DeviceItem directly when the
 * source is a DeviceModel and falls back on index data otherwise. lessThan picks its comparison
 * from the left row's item type, with a stored role for supplies and another for fixtures.
 */
#include "DeviceSortFilterProxyModel.h"

#include "DeviceItem.h"
#include "DeviceModel.h"

#include <QRegularExpression>

namespace {

// The four parts of a dotted address, or false when it has not four parts.
bool addressParts(const QString &text, int parts[4])
{
    const QList<QStringView> split = QStringView(text).split(QLatin1Char('.'));
    if (split.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = split.at(i).toInt(&ok, 10);
        parts[i] = ok ? value : 0;
    }
    return true;
}

} // namespace

DeviceSortFilterProxyModel::DeviceSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void DeviceSortFilterProxyModel::setSortOrder(Qt::SortOrder order)
{
    m_sortOrder = order;
    invalidate();
}

void DeviceSortFilterProxyModel::setSortRoleForType(int type, int role)
{
    // A role that does not suit the type leaves both stored roles as they were, for example
    // SortByDMX for a supply; the rows are re-sorted all the same.
    if (type == DeviceItem::DATA_SUPPLY && (role == SortByIPAddress || role == SortBySerial || role == SortByName))
        m_ethernetSortRole = role;
    else if (type == DeviceItem::FIXTURE
             && (role == SortByDMX || role == SortBySerial || role == SortByName || role == SortByLocation))
        m_fixtureSortRole = role;
    invalidate();
}

void DeviceSortFilterProxyModel::sortTree()
{
    invalidate();
}

void DeviceSortFilterProxyModel::filterTree()
{
    invalidate();
}

void DeviceSortFilterProxyModel::invalidate()
{
    // The qualified name is needed, since a plain invalidate() would call this method again
    // without end. The sort call afterwards names column 0, because the base class leaves rows in
    // source order until it has been given a sort column.
    QSortFilterProxyModel::invalidate();
    sort(0, m_sortOrder);
}

void DeviceSortFilterProxyModel::changeFilter(int kind, const QVariant &value)
{
    bool replaced = false;
    // Keeps at most one entry per kind, so a second value for a kind replaces the first and the
    // active count does not grow.
    for (auto &filter : m_filters) {
        if (filter.first == kind) {
            filter.second = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_filters.append({kind, value});
    invalidate();
}

void DeviceSortFilterProxyModel::removeFilter(int kind)
{
    for (int i = 0; i < m_filters.size(); ++i) {
        if (m_filters.at(i).first == kind) {
            m_filters.removeAt(i);
            break;
        }
    }
    invalidate();
}

bool DeviceSortFilterProxyModel::acceptsRow(const QModelIndex &sourceIndex) const
{
    // getItem answers an invalid index with the root, so the validity test keeps the root from
    // being judged as a row.
    const DeviceItem *item = m_deviceModel && sourceIndex.model() == m_deviceModel && sourceIndex.isValid()
        ? m_deviceModel->getItem(sourceIndex)
        : nullptr;
    auto intOf = [&](int role) { return item ? item->data(role, 0).toInt() : sourceIndex.data(role).toInt(); };
    for (const auto &filter : m_filters) {
        switch (filter.first) {
        case FilterDeviceType:
            if ((item ? item->getDeviceType() : intOf(FilterDeviceType)) != filter.second.toInt())
                return false;
            break;
        case FilterDeviceState: {
            const int state = item ? item->state() : intOf(FilterDeviceState);
            const int wanted = filter.second.toInt();
            // A wanted state of 0 stands for every state except 5, while another value must match
            // exactly: with 0 a row in state 3 passes, with 2 it fails.
            if (wanted == 0 ? state == 5 : state != wanted)
                return false;
            break;
        }
        case FilterFirmwareVersion: {
            const QString version = item ? item->firmwareVersion() : sourceIndex.data(FilterFirmwareVersion).toString();
            if (version != filter.second.toString())
                return false;
            break;
        }
        default:
            break;
        }
    }
    // The search runs only on rows that passed the filters. An empty pattern means no search, an
    // invalid one hides the row, and otherwise a hit in the name, serial number or address is
    // enough.
    const QRegularExpression expression = filterRegularExpression();
    if (expression.pattern().isEmpty())
        return true;
    if (!expression.isValid())
        return false;
    if (item)
        return item->displayName().contains(expression) || item->serialNumber().contains(expression)
            || item->getIPAddress().contains(expression);
    for (int role : {int(Qt::DisplayRole), int(DeviceItem::SerialNumberRole), int(DeviceItem::IPAddressRole)}) {
        if (sourceIndex.data(role).toString().contains(expression))
            return true;
    }
    return false;
}

bool DeviceSortFilterProxyModel::rowAccepted(const QModelIndex &proxyIndex) const
{
    return acceptsRow(mapToSource(proxyIndex));
}

int DeviceSortFilterProxyModel::getGrandChildCount(const QModelIndex &proxyIndex) const
{
    const int rows = rowCount(proxyIndex);
    int count = 0;
    for (int i = 0; i < rows; ++i)
        count += rowCount(index(i, 0, proxyIndex));
    return count;
}

bool DeviceSortFilterProxyModel::lessThanIPAddress(const QString &left, const QString &right)
{
    if (right.isEmpty())
        return !left.isEmpty();
    if (left.isEmpty())
        return false;
    int l[4];
    int r[4];
    const bool leftValid = addressParts(left, l);
    const bool rightValid = addressParts(right, r);
    if (leftValid != rightValid)
        return leftValid;
    if (!leftValid)
        return left < right;
    for (int i = 0; i < 4; ++i) {
        if (l[i] != r[i])
            return l[i] < r[i];
    }
    return false;
}

QVariant DeviceSortFilterProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(section)
    Q_UNUSED(orientation)
    Q_UNUSED(role)
    return {};
}

void DeviceSortFilterProxyModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    // The cast comes first because the base call resets the model, and a view may ask for rows
    // during that reset, which leads to acceptsRow. Another kind of source gives null here.
    m_deviceModel = qobject_cast<const DeviceModel *>(sourceModel);
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

bool DeviceSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return acceptsRow(sourceModel()->index(sourceRow, 0, sourceParent));
}

bool DeviceSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int type = left.data(DeviceItem::TypeRole).toInt();
    auto textOf = [](const QModelIndex &index, int role) { return index.data(role).toString(); };
    switch (type) {
    case DeviceItem::NETWORK: {
        const QString leftAddress = textOf(left, DeviceItem::IPAddressRole);
        const QString rightAddress = textOf(right, DeviceItem::IPAddressRole);
        // Without an address on either side the names decide; if just one network has an address,
        // it counts as the lesser.
        if (leftAddress.isEmpty() && rightAddress.isEmpty())
            return textOf(left, Qt::DisplayRole) < textOf(right, Qt::DisplayRole);
        return lessThanIPAddress(leftAddress, rightAddress);
    }
    case DeviceItem::DATA_SUPPLY:
        switch (m_ethernetSortRole) {
        case SortByIPAddress:
            return lessThanIPAddress(textOf(left, SortByIPAddress), textOf(right, SortByIPAddress));
        case SortBySerial:
        case SortByName:
            return textOf(left, m_ethernetSortRole) < textOf(right, m_ethernetSortRole);
        default:
            return false;
        }
    case DeviceItem::FIXTURE:
        switch (m_fixtureSortRole) {
        case SortByName:
        case SortBySerial:
            return textOf(left, m_fixtureSortRole) < textOf(right, m_fixtureSortRole);
        case SortByDMX:
        case SortByLocation:
            // These two roles are compared by value, so 9 comes before 10; a value that does not
            // convert counts as 0.
            return left.data(m_fixtureSortRole).toLongLong() < right.data(m_fixtureSortRole).toLongLong();
        default:
            return false;
        }
    default:
        return QSortFilterProxyModel::lessThan(left, right);
    }
}
