/*
 * Keeps the set of keys seen so far, stored and looked up in one normalised form.
 */
#include "ListedDevices.h"

#include "dictionary/ZQUtilities.h"

bool ListedDevices::add(const QString &key)
{
    const QString normal = normalised(key);
    if (m_keys.contains(normal))
        return false;
    m_keys.insert(normal);
    return true;
}

bool ListedDevices::contains(const QString &key) const
{
    return m_keys.contains(normalised(key));
}

QString ListedDevices::normalised(const QString &key)
{
    // A nonzero serial becomes upper-case hex without leading zeros, "00120001" giving "120001";
    // zero means another kind of key.
    const unsigned long long serial = ZQUtilities::serialNumberToInt(key);
    if (serial != 0)
        return QString::number(serial, 16).toUpper();
    return key.trimmed().toUpper();
}
