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

QHash<QString, QString> &ZqCommandRegistry::helpTexts()
{
    static QHash<QString, QString> texts;
    return texts;
}

void ZqCommandRegistry::registerCommand(const QString &word, const QMetaObject *metaObject, const QString &helpText)
{
    if (!table().contains(word))
        order().append(word);
    table().insert(word, metaObject);
    helpTexts().insert(word, helpText);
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

QString ZqCommandRegistry::helpText(const QString &word)
{
    return helpTexts().value(word);
}

QList<QPair<QString, QString>> ZqCommandRegistry::helpTable()
{
    QList<QPair<QString, QString>> rows;
    for (const QString &word : order())
        rows.append({word, helpTexts().value(word)});
    return rows;
}

void setupCommands()
{
    const QString discovery = QStringLiteral("Mandatory: --nic \nOptional: -i --format, --translate");
    const QString scan = QStringLiteral("Mandatory: --nic, (-i and -s) or --all \nOptional: --format\n"
                                        "Optional: --category ['address', 'settings', 'information', 'statistics']");
    const QString controller = QStringLiteral("Mandatory: --nic -i -s \nOptional: --format, --translate");
    const QString setOpcode = QStringLiteral(
        "Mandatory: --nic, -i, -s, -o, -v \nOptional: --format\nNote: Property Value can be in any of four formats. \n"
        "1. Decimal Byte Array (ex:\"[10, 11]\")\n"
        "2. Hexadecimal Byte Array (ex:\"[0x0A, 0x0B]\")\n"
        "3. Single Byte Decimal (ex: 10), \n"
        "4. Single Byte Hexadecimal (ex: 0x0A)");
    struct Word {
        const char *word;
        const QMetaObject *metaObject;
        QString help;
    };
    const Word words[] = {
        {"discover-supplies", &ZqCommandDiscoverSupplies::staticMetaObject, discovery},
        {"discover-controllers", &ZqCommandDiscoverControllers::staticMetaObject, discovery},
        {"discover-lights", &ZqCommandDiscoverFixtures::staticMetaObject,
         QStringLiteral("Mandatory: --nic, -i \nOptional: --format")},
        {"discover-ports", &ZqCommandDiscoverPorts::staticMetaObject,
         QStringLiteral("Mandatory: --nic \nOptional: -i, --format")},
        {"scan", &ZqCommandScan::staticMetaObject, scan},
        {"get", &ZqCommandGet::staticMetaObject, QStringLiteral("Mandatory: --nic, -i, -s, -p \nOptional: --format")},
        {"get-opcode", &ZqCommandGetOpcode::staticMetaObject,
         QStringLiteral("Mandatory: --nic, -i, -s, -o \nOptional: --format, --translate")},
        {"set", &ZqCommandSet::staticMetaObject, QStringLiteral("Mandatory: --nic, -i, -s, -p, -v \nOptional: --format")},
        {"set-opcode", &ZqCommandSetOpcode::staticMetaObject, setOpcode},
        {"send-lightdata", &ZqCommandSendLightData::staticMetaObject,
         QStringLiteral("Mandatory: --nic, -i, --frame \nOptional: ")},
        {"firmware-update", &ZqCommandFirmwareUpdate::staticMetaObject, QStringLiteral("Mandatory: --nic, -i, -s, -f")},
        {"ping", &ZqCommandPing::staticMetaObject, QStringLiteral("Mandatory: --nic, -s \nOptional: -i, --format")},
        {"read-controller", &ZqCommandReadControllers::staticMetaObject, controller},
        {"ping-controller", &ZqCommandReadControllers::staticMetaObject, controller},
        {"read-supplies", &ZqCommandScan::staticMetaObject, scan},
        {"read-fixtures", &ZqCommandScan::staticMetaObject, scan},
        {"load-map", &ZqCommandLoadMap::staticMetaObject, QStringLiteral("Mandatory: --nic -f")},
        {"broadcast-mode", &ZqCommandSetLimitedMode::staticMetaObject,
         QStringLiteral("Mandatory: --nic, -p broadcastType, -v LIMITED or DIRECT")},
    };
    for (const Word &word : words)
        ZqCommandRegistry::registerCommand(QLatin1String(word.word), word.metaObject, word.help);
}
