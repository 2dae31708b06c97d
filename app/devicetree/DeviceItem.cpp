/*
 * Stores the values of one tree row behind data() and setData() and manages the row's list of
 * children. setData() filters what it stores: some texts ignore an empty value, and the type, the
 * DMX address and the unconfirmed flags are limited to known values. The list m_children gives the
 * row order, while QObject parentage exists beside it, so code that changes one has to keep the
 * other in mind.
 */
#include "DeviceItem.h"

// The new item does not enter itself in the parent's list; insertChildren() does that. An item
// created directly with a parent gets -1 from row().
DeviceItem::DeviceItem(DeviceItem *parent)
    : QObject(parent)
    , m_parent(parent)
{
}

DeviceItem::~DeviceItem()
{
    // The children are QObject children too; delete them here so that each
    // goes before its parent's fields.
    const QList<DeviceItem *> children = m_children;
    // Emptied before the deletes, so code that runs during them finds no children here and no
    // pointers to deleted ones.
    m_children.clear();
    qDeleteAll(children);
}

DeviceItem *DeviceItem::child(int row) const
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    return m_children.at(row);
}

int DeviceItem::row() const
{
    // An item without a parent reports row 0, whereas one that its parent no longer lists gets -1
    // from the search below.
    if (!m_parent)
        return 0;
    return m_parent->m_children.indexOf(const_cast<DeviceItem *>(this));
}

bool DeviceItem::insertChildren(int position, int count)
{
    // A position equal to the size is allowed and appends. A count of zero or less adds nothing
    // and still returns true.
    if (position < 0 || position > m_children.size())
        return false;
    for (int i = 0; i < count; ++i)
        m_children.insert(position, new DeviceItem(this));
    return true;
}

bool DeviceItem::removeChildren(int position, int count)
{
    if (position < 0 || count < 0 || position + count > m_children.size())
        return false;
    // The rows behind a removed one move up, so the same position is taken each time:
    // removeChildren(1, 2) on five children deletes the old rows 1 and 2.
    for (int i = 0; i < count; ++i)
        delete m_children.takeAt(position);
    return true;
}

void DeviceItem::clearChildren()
{
    // The dropped items remain QObject children of this one, so those not deleted or given another
    // parent by then go with the QObject destructor.
    m_children.clear();
}

QVariant DeviceItem::data(int role, int column) const
{
    switch (role) {
    case Qt::DisplayRole:
        // The one role that looks at the column; the others give the same value for any column.
        return column == 0 ? QVariant(m_displayName) : QVariant();
    case Qt::EditRole:
        return m_displayName;
    case Qt::ToolTipRole: {
        // Works on a copy, so the added lines do not pile up in m_toolTip. The flags are tested
        // one by one, and a value of 3 adds both lines.
        QString tip = m_toolTip;
        if (m_unconfirmed & UnconfirmedName)
            tip += QStringLiteral("\nName: not confirmed");
        if (m_unconfirmed & UnconfirmedAddress)
            tip += QStringLiteral("\nDMX Address: not confirmed");
        return tip;
    }
    case TypeRole:
        return m_type;
    case UidRole:
        return QVariant::fromValue<quint64>(m_uid);
    case StatusRole:
        return m_status;
    case ModifiedRole:
        return m_modified;
    case GroupIdRole:
        return m_groupId;
    case BackgroundStyleRole:
        return m_backgroundStyle;
    case SubnetRole:
        return m_subnet;
    case AddressableRole:
        return m_addressable;
    case IPAddressRole:
        return m_ipAddress;
    case SerialNumberRole:
        return m_serialNumber;
    case DMXAddressRole:
        return m_dmxAddress;
    case LocationRole:
        return QVariant::fromValue<quint32>(m_locationIndex);
    case DragDropRole:
        return m_dragDrop;
    case StateRole:
        return m_state;
    case FirmwareVersionRole:
        return m_firmwareVersion;
    case NetworkMapNameRole:
        return m_networkMapName;
    case UnconfirmedRole:
        return m_unconfirmed;
    default:
        return {};
    }
}

bool DeviceItem::setData(const QVariant &value, int role, int column)
{
    Q_UNUSED(column)
    auto storeText = [&value](QString &field) {
        const QString text = value.toString();
        if (!text.isEmpty())
            field = text;
        return true;
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return storeText(m_displayName);
    case Qt::ToolTipRole:
        m_toolTip = value.toString();
        return true;
    case TypeRole: {
        const int type = value.toInt();
        // A number outside the enum leaves the old type in place, though the call returns true. A
        // value that is not a number converts to 0 and stores NONE.
        if (type >= NONE && type <= FIXTURE)
            m_type = type;
        return true;
    }
    case UidRole:
        m_uid = value.toULongLong();
        return false;
    case StatusRole:
        m_status = value.toInt();
        return true;
    case ModifiedRole:
        m_modified = value.toBool();
        return true;
    case GroupIdRole:
        m_groupId = value.toInt();
        return true;
    case BackgroundStyleRole:
        m_backgroundStyle = value.toInt();
        return true;
    case SubnetRole:
        return storeText(m_subnet);
    case AddressableRole:
        m_addressable = value.toInt();
        return true;
    case IPAddressRole:
        return storeText(m_ipAddress);
    case SerialNumberRole:
        return storeText(m_serialNumber);
    case DMXAddressRole: {
        // Anything but a start address (an empty text: none held) shows none.
        const int address = value.toInt();
        // Both ends are valid: 1 and 512 are kept, while 0, 513 and a text such as "abc" all store
        // 0.
        m_dmxAddress = address >= 1 && address <= 512 ? address : 0;
        return true;
    }
    case LocationRole:
        m_locationIndex = value.toUInt();
        return true;
    case DragDropRole:
        m_dragDrop = value.toInt();
        return true;
    case StateRole:
        m_state = value.toInt();
        return true;
    case FirmwareVersionRole:
        // Stored as it comes, so unlike the serial number this field can be emptied.
        m_firmwareVersion = value.toString();
        return true;
    case NetworkMapNameRole:
        m_networkMapName = value.toString();
        return true;
    case UnconfirmedRole:
        // Keeps only the two known flags: 7 is stored as 3.
        m_unconfirmed = value.toInt() & (UnconfirmedName | UnconfirmedAddress);
        return true;
    default:
        return false;
    }
}
