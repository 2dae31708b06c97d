/*
 * Keeps the top rows of the device tree in step with the computer's interface list. scan() fetches
 * the list, adds and removes rows in the tree's model, and stores the list as the snapshot that
 * the next scan() compares with and that missingSocketLines() reports on. Before the first scan()
 * the snapshot is empty, so there is nothing to report.
 */
#include "NetworkInterfaceTree.h"

#include "DeviceManagementWidget.h"
#include "DeviceModel.h"

#include <QTreeView>

const QString NetworkInterfaceTree::USB_DEVICES = QStringLiteral("USB Devices");
const QString NetworkInterfaceTree::OFFLINE_MAPPING = QStringLiteral("Offline mapping");

NetworkInterfaceTree::NetworkInterfaceTree(DeviceManagementWidget *tree, InterfaceSource source,
                                           MissingSocketSource missing)
    : m_tree(tree)
    , m_source(std::move(source))
    , m_missing(std::move(missing))
{
    // An empty std::function falls back to the NetworkManager singleton, which is looked up at
    // each call and not at construction.
    if (!m_source)
        m_source = [] { return NetworkManager::getInstance()->getinterfaceList(); };
    if (!m_missing)
        m_missing = [](const QString &address) { return NetworkManager::getInstance()->missingSockets(address); };
}

void NetworkInterfaceTree::scan()
{
    // Fetched once, so that both loops and the stored snapshot work from the same list.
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
    // Replaced only after the removal loop, which needs the old list to find the addresses that
    // have gone.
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

QStringList NetworkInterfaceTree::missingSocketLines() const
{
    QStringList lines;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        const QList<Protocol> missing = m_missing(it.key());
        if (missing.isEmpty())
            continue;
        QStringList names;
        for (const Protocol protocol : missing)
            names << NetworkManager::socketName(protocol);
        const QString name = it.value().value(QStringLiteral("name"));
        if (names.size() == 1) {
            lines << QObject::tr("Network %1 (%2) has no %3 socket: its thread could not be started, so nothing "
                                 "is sent or received through it.")
                         .arg(name, it.key(), names.first());
            continue;
        }
        // The last name is split off for the "and": missing sockets A, B and C read "A, B and C",
        // while A and B read "A and B".
        const QString last = names.takeLast();
        lines << QObject::tr("Network %1 (%2) has no %3 and %4 sockets: their threads could not be started, so "
                             "nothing is sent or received through them.")
                     .arg(name, it.key(), names.join(QStringLiteral(", ")), last);
    }
    return lines;
}
