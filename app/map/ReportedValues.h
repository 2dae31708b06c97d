#pragma once

#include "dictionary/PropertyNames.h"

#include <QHash>
#include <QSet>
#include <QString>

class DeviceReply;

// Which of an object's values a device reported (a discovery or read reply),
// by property name; the name, the universe and a supply's network address
// have keys of their own, the start address is marked under
// PROPERTY_DMX_ADDRESS. A value not marked came from a map file or from the
// user.
// What the device last said of a key stays known after the user changes it,
// so an unconfirmed write can show the device's value again. Held in memory
// only: a map file's values are the file's when it is read again. Only
// DeviceReply marks.
class ReportedValues
{
public:
    static QString name() { return QStringLiteral("@name"); }
    static QString universe() { return QStringLiteral("@universe"); }
    // A supply's network address.
    static QString ipAddress() { return QStringLiteral("@ip"); }
    // The name users see for a key, as the Settings page names its rows:
    // a property's key is its display name already.
    static QString shownName(const QString &key)
    {
        if (key.compare(name(), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Name");
        if (key.compare(universe(), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Vexa Universe");
        if (key.compare(ipAddress(), Qt::CaseInsensitive) == 0)
            return PROPERTY_IP_ADDRESS;
        return key;
    }

    // The value held is no longer the device's (a user's or a file's).
    void unmark(const QString &key) { m_marked.remove(key.toLower()); }
    bool has(const QString &key) const { return m_marked.contains(key.toLower()); }
    // Whether any value stands for a device's.
    bool any() const { return !m_marked.isEmpty(); }
    // A device reported the object itself (a discovery listed it), whether
    // or not any of its values stand for the device's.
    bool found() const { return m_found || any(); }
    // A discovery listed the object itself. A read can answer a model's
    // fixed value (an LED chemistry) without the device: that marks the
    // value, not that a device holds the object.
    bool listed() const { return m_found; }
    // Whether a device ever reported the key, and what it last said.
    bool known(const QString &key) const { return m_last.contains(key.toLower()); }
    QString last(const QString &key) const { return m_last.value(key.toLower()); }
    // A device once reported the key but no reply has confirmed it since
    // (an unanswered write put the device's last value back unmarked).
    bool unconfirmed(const QString &key) const { return known(key) && !has(key); }

private:
    friend class DeviceReply;
    void mark(const QString &key, const QString &value)
    {
        m_marked.insert(key.toLower());
        m_last.insert(key.toLower(), value);
    }
    void markFound() { m_found = true; }
    void add(const ReportedValues &other)
    {
        m_marked.unite(other.m_marked);
        for (auto it = other.m_last.cbegin(); it != other.m_last.cend(); ++it)
            m_last.insert(it.key(), it.value());
        m_found = m_found || other.m_found;
    }

    QSet<QString> m_marked;
    QHash<QString, QString> m_last;
    bool m_found = false;
};
