#include "MapBuilder.h"

#include "NetworkActivity.h"

namespace {
QVariantList pairsToVariant(const QList<std::pair<QString, QString>> &pairs)
{
    QVariantList list;
    for (const auto &[address, serial] : pairs)
        list.append(QVariant(QStringList{address, serial}));
    return list;
}
} // namespace

MapBuilder::MapBuilder()
    : m_networkActivity(NetworkActivity::getInstance())
{
}

void MapBuilder::setMapModel(MapModel *model)
{
    m_mapModel = model;
}

MapModel *MapBuilder::getMapModel() const
{
    return m_mapModel;
}

void MapBuilder::discoverAndRead(const QList<QString> &categories, int readOption)
{
    record(QStringLiteral("discoverAndRead"), {QVariant(categories), readOption});
}

void MapBuilder::discoverAndReadHXU(const QList<QString> &addresses, const QList<QString> &categories,
                                    HWDeviceType hardware, int readOption)
{
    record(QStringLiteral("discoverAndReadHXU"),
           {QVariant(addresses), QVariant(categories), int(hardware), readOption});
}

void MapBuilder::discoverAndReadFixtures(const QList<QString> &addresses, const QList<QString> &categories,
                                         int readOption)
{
    record(QStringLiteral("discoverAndReadFixtures"), {QVariant(addresses), QVariant(categories), readOption});
}

void MapBuilder::readDevices(const QList<std::pair<QString, QString>> &devices, const QList<QString> &categories,
                             int readOption)
{
    record(QStringLiteral("readDevices"), {pairsToVariant(devices), QVariant(categories), readOption});
}

void MapBuilder::readUSBFixtures(const QList<std::pair<QString, QString>> &fixtures, const QList<QString> &categories,
                                 int readOption)
{
    record(QStringLiteral("readUSBFixtures"), {pairsToVariant(fixtures), QVariant(categories), readOption});
}

void MapBuilder::handleDeviceReadEnd(const QString &serialNumber, int state)
{
    record(QStringLiteral("handleDeviceReadEnd"), {serialNumber, state});
}

void MapBuilder::handleDeviceWriteEnd(const QString &serialNumber, int state)
{
    record(QStringLiteral("handleDeviceWriteEnd"), {serialNumber, state});
}

void MapBuilder::handleKeystraConfigurationChanged()
{
    record(QStringLiteral("handleKeystraConfigurationChanged"), {});
}

QList<MapBuilder::RecordedCall> MapBuilder::recordedCalls() const
{
    return m_calls;
}

void MapBuilder::clearRecordedCalls()
{
    m_calls.clear();
}

void MapBuilder::record(const QString &name, const QVariantList &arguments)
{
    m_calls.append({name, arguments});
}
