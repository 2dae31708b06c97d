#pragma once

#include "network/NetworkManager.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceManagementWidget;

// The top level of the device tree: one row per network interface of the
// computer and the fixed groups "USB Devices" and "Offline mapping".
class NetworkInterfaceTree
{
public:
    static const QString USB_DEVICES; // "USB Devices"
    static const QString OFFLINE_MAPPING; // "Offline mapping"

    // Where the interface list comes from; NetworkManager's by default.
    using InterfaceSource = std::function<NetworkInterfaceList()>;
    // The sockets of an interface (its address) whose threads could not be
    // started; NetworkManager's by default.
    using MissingSocketSource = std::function<QList<Protocol>(const QString &)>;

    explicit NetworkInterfaceTree(DeviceManagementWidget *tree, InterfaceSource source = {},
                                  MissingSocketSource missing = {});

    // Brings the interface rows in line with the current interface list: adds
    // a row per new interface name, removes the rows of addresses the list no
    // longer holds (resetting the view), then sorts the tree.
    void scan();
    // Adds "USB Devices" and then "Offline mapping".
    void addFixedGroups();
    // The interface list last put into the tree.
    NetworkInterfaceList shownInterfaces() const;
    // One line per shown interface that lacks sockets, naming them; empty
    // when every socket runs.
    QStringList missingSocketLines() const;

private:
    DeviceManagementWidget *m_tree;
    InterfaceSource m_source;
    MissingSocketSource m_missing;
    NetworkInterfaceList m_shown;
};
