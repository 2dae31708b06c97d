#include "DeviceItem.h"

DeviceItem::DeviceItem(const QString &text)
    : QStandardItem(text)
{
}

QStandardItem *DeviceItem::clone() const
{
    return new DeviceItem;
}

int DeviceItem::type() const
{
    return QStandardItem::UserType + 1;
}

int DeviceItem::deviceType() const
{
    return data(TypeRole).toInt();
}

QString DeviceItem::getIPAddress() const
{
    return data(IPAddressRole).toString();
}
