#include "access/DevicePropertyLists.h"

#include "access/AccessLogging.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

const QString UNSUPPORTED_TOKEN = QStringLiteral("Unsupported Token");
const QString NO_META_DATA = QStringLiteral("[ERROR][INTERNAL] %1, No meta data is available about this property");

} // namespace

DevicePropertyLists::DevicePropertyLists(DeviceDictionary *dictionary, PropertyMapper *mapper)
    : m_deviceDictionary(dictionary)
    , m_propertyMapper(mapper)
{
}

QList<QString> DevicePropertyLists::filterByKey(QList<QString> names, int key) const
{
    QMutexLocker locker(&m_mutex);
    const auto list = m_propertyLists.constFind(key);
    if (list == m_propertyLists.constEnd())
        return names;
    names.erase(std::remove_if(names.begin(), names.end(), [&](const QString &name) { return !list->contains(name); }),
                names.end());
    return names;
}

QList<QString> DevicePropertyLists::namesWithMetaData(const QList<QString> &tokens) const
{
    QList<QString> names;
    for (const QString &token : tokens) {
        const QString name = m_propertyMapper->getPropertyName(token);
        if (name.contains(UNSUPPORTED_TOKEN)) {
            qCWarning(lcDeviceAccess).noquote() << NO_META_DATA.arg(token);
            continue;
        }
        names.append(name);
    }
    return names;
}

QList<QString> DevicePropertyLists::propertyList(const QString &serialNumber, int key) const
{
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return {};
    QList<QString> names;
    const QList<QString> tokens =
        m_deviceDictionary->getTokenList(serial) + m_deviceDictionary->getStaticTokenList(serial);
    for (const QString &token : tokens)
        names.append(m_propertyMapper->getPropertyName(token));
    return filterByKey(names, key);
}

QList<QString> DevicePropertyLists::propertyList(const QString &serialNumber, const QString &productCode, int key) const
{
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return {};
    return filterByKey(namesWithMetaData(m_deviceDictionary->getSecondaryTokenList(serial, productCode)), key);
}

QList<QString> DevicePropertyLists::secondaryPropertyList(const QString &serialNumber, const QString &modelId,
                                                          int key) const
{
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return {};
    return filterByKey(namesWithMetaData(m_deviceDictionary->getSecondaryTokenListByModelID(serial, modelId)), key);
}

QList<QString> DevicePropertyLists::propertyListByCategory(const QString &serialNumber, const QString &category,
                                                           int key) const
{
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return {};
    QList<QString> names;
    const QList<QString> tokens =
        m_deviceDictionary->getTokenList(serial) + m_deviceDictionary->getStaticTokenList(serial);
    for (const QString &token : tokens) {
        const QString name = m_propertyMapper->getPropertyName(token);
        bool taken = category.isEmpty();
        if (!taken) {
            QList<QString> categories = m_deviceDictionary->getCategories(serial, token);
            if (categories.isEmpty())
                categories = m_propertyMapper->getPropertyValueCategory(name);
            taken = categories.contains(category);
        }
        if (taken && !names.contains(name))
            names.append(name);
    }
    return filterByKey(names, key);
}

QHash<QString, QString> DevicePropertyLists::propertyOptions(const QString &serialNumber,
                                                             const QString &propertyName) const
{
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    if (serial == 0)
        return {};
    const QString token =
        m_propertyMapper->getTokenFromPropertyName(propertyName, m_deviceDictionary->getTokenList(serial));
    return m_propertyMapper->getTokenValues(token);
}

void DevicePropertyLists::setPropertyList(int key, const QList<QString> &names)
{
    QMutexLocker locker(&m_mutex);
    m_propertyLists.insert(key, names);
}
