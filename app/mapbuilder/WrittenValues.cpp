#include "WrittenValues.h"

#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ReadBackMatch.h"
#include "dictionary/ZQUtilities.h"

void WrittenValues::expect(const QHash<QString, QList<QString>> &devices, const QHash<QString, QString> &properties)
{
    for (const QList<QString> &serials : devices) {
        for (const QString &text : serials) {
            const quint64 serial = ZQUtilities::serialNumberToInt(text);
            if (serial == 0)
                continue;
            QHash<QString, QString> &asked = m_asked[serial];
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                asked.insert(it.key().toLower(), it.value());
        }
    }
}

bool WrittenValues::take(quint64 serial, const QString &property, const QString &read, Mismatch *mismatch)
{
    const auto device = m_asked.find(serial);
    if (device == m_asked.end())
        return false;
    const auto value = device->constFind(property.toLower());
    if (value == device->cend())
        return false;
    const QString asked = value.value();
    device->erase(value);
    if (device->isEmpty())
        m_asked.erase(device);
    // The device's own token of the name, as the write was converted.
    const DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    const PropertyMapper *mapper = PropertyMapper::getInstance();
    const QString token = mapper->getTokenFromPropertyName(
        property, dictionary->getTokenList(serial) + dictionary->getSecondaryTokenList(serial));
    if (ReadBackMatch::matches(*mapper, token, property, asked, read))
        return false;
    *mismatch = {property, asked, read};
    return true;
}

void WrittenValues::forget(quint64 serial)
{
    m_asked.remove(serial);
}

void WrittenValues::withdraw(quint64 serial, const QString &property)
{
    const auto asked = m_asked.find(serial);
    if (asked == m_asked.end())
        return;
    asked->remove(property.toLower());
    if (asked->isEmpty())
        m_asked.erase(asked);
}
