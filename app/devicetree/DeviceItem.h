#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// One row of the device tree: a network, a data supply, a port or a fixture.
// Every piece of row data travels through the roles below; the item owns its
// child rows.
class DeviceItem : public QObject
{
    Q_OBJECT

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
        NetworkMapNameRole,
        // Which shown values a device once reported and no reply confirmed
        // since (Unconfirmed flags).
        UnconfirmedRole
    };
    enum Unconfirmed {
        UnconfirmedName = 1,
        UnconfirmedAddress = 2
    };
    enum Type {
        NONE = 0,
        NETWORK = 1,
        DATA_SUPPLY = 2,
        PORT = 3,
        FIXTURE = 4
    };

    explicit DeviceItem(DeviceItem *parent = nullptr);
    ~DeviceItem() override;

    virtual QVariant data(int role, int column = 0) const;
    virtual bool setData(const QVariant &value, int role, int column = 0);

    DeviceItem *parent() const { return m_parent; }
    DeviceItem *child(int row) const;
    int childCount() const { return m_children.size(); }
    int columnCount() const { return 1; }
    int row() const;

    bool insertChildren(int position, int count);
    bool removeChildren(int position, int count);
    // Drops the children from the list without deleting them.
    void clearChildren();
    const QList<DeviceItem *> &children() const { return m_children; }

    int getDeviceType() const { return m_type; }
    quint64 getUID() const { return m_uid; }
    QString getIPAddress() const { return m_ipAddress; }
    QString displayName() const { return m_displayName; }
    int dmxAddress() const { return m_dmxAddress; }
    int state() const { return m_state; }
    QString serialNumber() const { return m_serialNumber; }
    QString firmwareVersion() const { return m_firmwareVersion; }
    int unconfirmed() const { return m_unconfirmed; }

private:
    QList<DeviceItem *> m_children;
    DeviceItem *m_parent;
    QString m_displayName;
    int m_type = 0;
    int m_dmxAddress = 0;
    int m_status = 0;
    int m_state = 0;
    int m_addressable = 0;
    bool m_modified = false;
    int m_groupId = 0;
    int m_backgroundStyle = 0;
    QString m_serialNumber;
    QString m_ipAddress;
    QString m_subnet;
    quint64 m_uid = 0;
    int m_dragDrop = 0;
    QString m_firmwareVersion;
    QString m_toolTip;
    QString m_networkMapName;
    quint32 m_locationIndex = 0;
    int m_unconfirmed = 0;
};
