/*
 * Maps names to texts in one array ordered by name, with each name held once. Lookups, insert and
 * remove all find their place through the binary search in lowerBound, so a new entry must go
 * exactly where that points; one out of order would make other names unfindable. The iterators
 * wrap those of the list and let a value be changed but not a name, which would upset the order.
 * As with the list itself, inserting or removing can invalidate iterators obtained earlier.
 */
#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <utility>

// Name-to-text table of a light's properties: one flat array kept sorted by
// name. A light carries a few dozen entries at most, and a hash table's
// smallest block costs several times their size.
class PropertyTable
{
public:
    using Entry = std::pair<QString, QString>;

    // Dereferencing gives the value, not the pair, as with Qt's own hash and map iterators; the
    // name comes from key().
    class const_iterator
    {
    public:
        const_iterator() = default;
        explicit const_iterator(QList<Entry>::const_iterator it)
            : m_it(it)
        {
        }
        const QString &key() const { return m_it->first; }
        const QString &value() const { return m_it->second; }
        const QString &operator*() const { return m_it->second; }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_it == other.m_it; }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }

    private:
        QList<Entry>::const_iterator m_it;
    };

    class iterator
    {
    public:
        iterator() = default;
        explicit iterator(QList<Entry>::iterator it)
            : m_it(it)
        {
        }
        const QString &key() const { return m_it->first; }
        // Const applies to the iterator's position, not to the entry, so a const iterator still
        // lets the value be changed.
        QString &value() const { return m_it->second; }
        QString &operator*() const { return m_it->second; }
        iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const iterator &other) const { return m_it == other.m_it; }
        bool operator!=(const iterator &other) const { return m_it != other.m_it; }

    private:
        QList<Entry>::iterator m_it;
    };

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }
    // Room for `count` entries in all, for a reader that knows how many come.
    void reserve(qsizetype count) { m_entries.reserve(count); }

    bool contains(const QString &name) const { return constFind(name) != constEnd(); }

    // Gives a null text for a missing name, which looks the same as an entry holding a null text;
    // contains tells the two apart.
    QString value(const QString &name) const
    {
        const auto it = lowerBound(name);
        return it != m_entries.cend() && it->first == name ? it->second : QString();
    }

    const_iterator constFind(const QString &name) const
    {
        const auto it = lowerBound(name);
        return const_iterator(it != m_entries.cend() && it->first == name ? it : m_entries.cend());
    }

    iterator find(const QString &name)
    {
        // Kept as an index, not an iterator: the non-const begin() below may detach a shared list,
        // and an iterator from before would still point into the old block.
        const qsizetype at = lowerBound(name) - m_entries.cbegin();
        if (at < m_entries.size() && m_entries.at(at).first == name)
            return iterator(m_entries.begin() + at);
        return end();
    }

    // Overwrites the value of a name already present, else inserts at the sorted place. The index
    // stays right when reserve moves the entries. A full table of 40 asks for room for 54, an
    // empty one for 4.
    iterator insert(const QString &name, const QString &value)
    {
        const qsizetype at = lowerBound(name) - m_entries.cbegin();
        if (at < m_entries.size() && m_entries.at(at).first == name) {
            auto it = m_entries.begin() + at;
            it->second = value;
            return iterator(it);
        }
        // Grown by a quarter, not doubled: the table lives as long as its light.
        if (m_entries.size() == m_entries.capacity())
            m_entries.reserve(m_entries.size() + m_entries.size() / 4 + 4);
        m_entries.insert(at, Entry(name, value));
        return iterator(m_entries.begin() + at);
    }

    qsizetype remove(const QString &name)
    {
        const qsizetype at = lowerBound(name) - m_entries.cbegin();
        if (at < m_entries.size() && m_entries.at(at).first == name) {
            m_entries.remove(at);
            return 1;
        }
        return 0;
    }

    QList<QString> keys() const
    {
        QList<QString> names;
        names.reserve(m_entries.size());
        for (const Entry &entry : m_entries)
            names.append(entry.first);
        return names;
    }

    const_iterator constBegin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator constEnd() const { return const_iterator(m_entries.cend()); }
    const_iterator begin() const { return constBegin(); }
    const_iterator end() const { return constEnd(); }
    // A loop over a non-const table picks these two, which detach the list if it is shared;
    // constBegin and constEnd do not.
    iterator begin() { return iterator(m_entries.begin()); }
    iterator end() { return iterator(m_entries.end()); }

private:
    // Gives the first entry whose name is not less than the one sought, or the end, so callers
    // must still compare the name. Among b, d and f, both "c" and "d" lead to d, which is also
    // where insert would put c. The comparison is case-sensitive.
    QList<Entry>::const_iterator lowerBound(const QString &name) const
    {
        return std::lower_bound(m_entries.cbegin(), m_entries.cend(), name,
                                [](const Entry &entry, const QString &key) { return entry.first < key; });
    }

    QList<Entry> m_entries;
};
