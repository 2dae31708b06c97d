#include "ZqCommandRegistry.h"

#include "ZqCommandAbstract.h"
#include "ZqCommandDiscoverControllers.h"
#include "ZqCommandDiscoverFixtures.h"
#include "ZqCommandDiscoverPorts.h"
#include "ZqCommandDiscoverSupplies.h"
#include "ZqCommandFirmwareUpdate.h"
#include "ZqCommandGet.h"
#include "ZqCommandGetOpcode.h"
#include "ZqCommandLoadMap.h"
#include "ZqCommandNotAvailable.h"
#include "ZqCommandPing.h"
#include "ZqCommandReadControllers.h"
#include "ZqCommandScan.h"
#include "ZqCommandSendLightData.h"
#include "ZqCommandSet.h"
#include "ZqCommandSetLimitedMode.h"
#include "ZqCommandSetOpcode.h"

#include <QMetaObject>

QHash<QString, const QMetaObject *> &ZqCommandRegistry::table()
{
    static QHash<QString, const QMetaObject *> commands;
    return commands;
}

QStringList &ZqCommandRegistry::order()
{
    static QStringList words;
    return words;
}

void ZqCommandRegistry::registerCommand(const QString &word, const QMetaObject *metaObject)
{
    if (!table().contains(word))
        order().append(word);
    table().insert(word, metaObject);
}

bool ZqCommandRegistry::isCommandWord(const QString &word)
{
    return table().contains(word);
}

std::unique_ptr<ZqCommandAbstract> ZqCommandRegistry::create(const QString &word)
{
    const QMetaObject *metaObject = table().value(word, nullptr);
    if (!metaObject)
        return nullptr;
    QObject *object = metaObject->newInstance();
    auto *command = qobject_cast<ZqCommandAbstract *>(object);
    if (!command) {
        delete object;
        return nullptr;
    }
    return std::unique_ptr<ZqCommandAbstract>(command);
}

QStringList ZqCommandRegistry::words()
{
    return order();
}

void setupCommands()
{
    ZqCommandRegistry::registerCommand(QStringLiteral("discover-supplies"),
                                       &ZqCommandDiscoverSupplies::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("discover-controllers"),
                                       &ZqCommandDiscoverControllers::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("discover-lights"), &ZqCommandDiscoverFixtures::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("discover-ports"), &ZqCommandDiscoverPorts::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("scan"), &ZqCommandScan::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("get"), &ZqCommandGet::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("get-opcode"), &ZqCommandGetOpcode::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("set"), &ZqCommandSet::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("set-opcode"), &ZqCommandSetOpcode::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("send-lightdata"), &ZqCommandSendLightData::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("firmware-update"), &ZqCommandFirmwareUpdate::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("ping"), &ZqCommandPing::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("read-controller"), &ZqCommandReadControllers::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("ping-controller"), &ZqCommandReadControllers::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("read-supplies"), &ZqCommandScan::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("read-fixtures"), &ZqCommandScan::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("load-map"), &ZqCommandLoadMap::staticMetaObject);
    ZqCommandRegistry::registerCommand(QStringLiteral("broadcast-mode"), &ZqCommandSetLimitedMode::staticMetaObject);
}
