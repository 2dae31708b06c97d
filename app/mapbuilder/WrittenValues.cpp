/*
 * Holds the values asked of each network device, by serial number, until a read-back answers them,
 * and reports those that come back different or not at all. Stored keys are lower-cased for
 * lookup, while the key as given is kept for the report. Whatever removes a value also drops a
 * device's entry once it is empty, because asks() tests only for the entry.
 */
#include "WrittenValues.h"

#include "ReportedValues.h"

#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ReadBackMatch.h"
#include "dictionary/ZQUtilities.h"

namespace {

bool isIdentity(const QString &key)
{
    return key.compare(ReportedValues::name(), Qt::CaseInsensitive) == 0
        || key.compare(ReportedValues::universe(), Qt::CaseInsensitive) == 0;
}

} // namespace

void WrittenValues::expect(const QHash<QString, QList<QString>> &devices, const QHash<QString, QString> &properties)
{
    for (const QList<QString> &serials : devices) {
        for (const QString &text : serials) {
            const quint64 serial = ZQUtilities::serialNumberToInt(text);
            // A text that converts to 0 is skipped, and expectIdentity does the same, so nothing
            // is ever held under serial 0.
            if (serial == 0)
                continue;
            QHash<QString, Asked> &asked = m_asked[serial];
            // Insert replaces: a second write of a property before its read-back leaves only the
            // later value to compare.
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                asked.insert(it.key().toLower(), {it.key(), it.value()});
        }
    }
}

void WrittenValues::expectIdentity(quint64 serial, const QString &key, const QString &asked)
{
    if (serial != 0)
        m_asked[serial].insert(key.toLower(), {key, asked});
}

bool WrittenValues::take(quint64 serial, const QString &key, const QString &read, Mismatch *mismatch)
{
    const auto device = m_asked.find(serial);
    if (device == m_asked.end())
        return false;
    const auto value = device->constFind(key.toLower());
    if (value == device->cend())
        return false;
    // Copied first, because the erase below invalidates the iterator.
    const Asked asked = value.value();
    device->erase(value);
    if (device->isEmpty())
        m_asked.erase(device);
    bool same = false;
    if (key.compare(ReportedValues::universe(), Qt::CaseInsensitive) == 0) {
        bool askedOk = false;
        bool readOk = false;
        // Compared as numbers, so "007" matches "7". Both conversions must succeed, since two
        // unreadable texts would each give 0 and look equal.
        same = asked.value.toUInt(&askedOk, 10) == read.toUInt(&readOk, 10) && askedOk && readOk;
    } else if (isIdentity(key)) {
        same = asked.value == read;
    } else {
        // The device's own token of the name, as the write was converted.
        const DeviceDictionary *dictionary = DeviceDictionary::getInstance();
        const PropertyMapper *mapper = PropertyMapper::getInstance();
        const QString token = mapper->getTokenFromPropertyName(
            key, dictionary->getTokenList(serial) + dictionary->getSecondaryTokenList(serial));
        same = ReadBackMatch::matches(*mapper, token, key, asked.value, read);
    }
    if (same)
        return false;
    *mismatch = {ReportedValues::shownName(asked.key), asked.key, asked.value, read};
    return true;
}

QList<WrittenValues::Mismatch> WrittenValues::unanswered(quint64 serial, bool identity)
{
    QList<Mismatch> left;
    const auto device = m_asked.find(serial);
    if (device == m_asked.end())
        return left;
    // Erase returns the next element, so only the skipping branch advances the iterator. Skipped
    // values stay for the other kind of read-back.
    for (auto it = device->begin(); it != device->end();) {
        if (isIdentity(it->key) != identity) {
            ++it;
            continue;
        }
        left.append({ReportedValues::shownName(it->key), it->key, it->value, {}});
        it = device->erase(it);
    }
    if (device->isEmpty())
        m_asked.erase(device);
    return left;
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
