#pragma once

#include <QStandardItem>
#include <QString>

// One row of the device tree: a network, a supply, a port or a fixture.
class DeviceItem : public QStandardItem
{
public:
    enum Role {
        TypeRole = Qt::UserRole + 1,
        UidRole,
        StatusRole,
        ModifiedRole,
        GroupIdRole,
        BackgroundStyleRole,
        SubnetRole,
        AddressableRole,
        IPAddressRole,
        SerialNumberRole,
        DMXAddressRole,
        LocationRole,
        DragDropRole,
        StateRole,
        FirmwareVersionRole,
        NetworkMapNameRole
    };
    enum Type {
        NETWORK = 1,
        DATA_SUPPLY = 2,
        PORT = 3,
        FIXTURE = 4
    };

    DeviceItem() = default;
    explicit DeviceItem(const QString &text);

    QStandardItem *clone() const override;
    int type() const override;

    int deviceType() const;
    // The IP address text of the row; for a network row the adapter's address.
    QString getIPAddress() const;
};
