#pragma once

#include <QString>

// Keys of one entry of the network manager's interface list.
inline const QString NIC_KEY_NAME = QStringLiteral("name");
inline const QString NIC_KEY_SUB_MASK = QStringLiteral("sub_mask");
inline const QString NIC_KEY_HW_ADDR = QStringLiteral("hw_addr");

// Sent to without testing that it lies in the selected interface's subnet.
inline const QString LIMITED_BROADCAST_ADDRESS = QStringLiteral("255.255.255.255");
