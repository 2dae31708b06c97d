#pragma once

#include <QSet>
#include <QString>

// Which of an object's values a device reported (a discovery or read reply),
// by property name; the name and the start address have keys of their own.
// A value not listed came from a map file or from the user. Held in memory
// only: a map file's values are the file's when it is read again.
class ReportedValues
{
public:
    static QString name() { return QStringLiteral("@name"); }
    static QString address() { return QStringLiteral("DMX Address"); }

    void mark(const QString &key) { m_keys.insert(key.toLower()); }
    void unmark(const QString &key) { m_keys.remove(key.toLower()); }
    bool has(const QString &key) const { return m_keys.contains(key.toLower()); }
    // Whether any value stands for a device's.
    bool any() const { return !m_keys.isEmpty(); }
    void add(const ReportedValues &other)
    {
        m_keys.unite(other.m_keys);
        m_found = m_found || other.m_found;
    }
    // A device reported the object itself (a discovery listed it), whether
    // or not any of its values stand for the device's.
    void markFound() { m_found = true; }
    bool found() const { return m_found || any(); }

private:
    QSet<QString> m_keys;
    bool m_found = false;
};
