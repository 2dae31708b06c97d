#pragma once

#include <QSet>
#include <QString>

// The devices a listing command has listed, so that a reply received more
// than once lists its device once. Serial numbers compare by value
// ("00120001" and "120001" are one device); other keys (node serials,
// address and port) compare as text, ignoring case.
class ListedDevices
{
public:
    // True the first time a device of this key is seen.
    bool add(const QString &key);
    bool contains(const QString &key) const;

    static QString normalised(const QString &key);

private:
    QSet<QString> m_keys;
};
