#include "NetworkInterfaceTree.h"

#include "DeviceManagementWidget.h"
#include "DeviceModel.h"

#include <QTreeView>

const QString NetworkInterfaceTree::USB_DEVICES = QStringLiteral("USB Devices");
const QString NetworkInterfaceTree::OFFLINE_MAPPING = QStringLiteral("Offline mapping");

NetworkInterfaceTree::NetworkInterfaceTree(DeviceManagementWidget *tree, InterfaceSource source)
    : m_tree(tree)
    , m_source(std::move(source))
{
    if (!m_source)
        m_source = [] { return NetworkManager::getInstance()->getinterfaceList(); };
}

void NetworkInterfaceTree::scan()
{
    const NetworkInterfaceList current = m_source();
    DeviceModel *model = m_tree->getModel();
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        model->addNetwork(it.value().value(QStringLiteral("name")), it.key(),
                          it.value().value(QStringLiteral("sub_mask")));
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (current.contains(it.key()))
            continue;
        model->removeNetwork(it.value().value(QStringLiteral("name")));
        m_tree->getDeviceTree()->reset();
    }
    m_shown = current;
    m_tree->sortTree();
}

void NetworkInterfaceTree::addFixedGroups()
{
    DeviceModel *model = m_tree->getModel();
    model->addNetwork(USB_DEVICES, QString(), QString());
    model->addNetwork(OFFLINE_MAPPING, QString(), QString());
}

NetworkInterfaceList NetworkInterfaceTree::shownInterfaces() const
{
    return m_shown;
}
