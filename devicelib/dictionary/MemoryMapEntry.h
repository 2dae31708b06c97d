#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

// One property of a device model: token name, the memory addresses through
// which it is read and written, flags, default value, access code,
// categories and valid values, as held in a description file's "MemoryMap".
class MemoryMapEntry
{
public:
    MemoryMapEntry();
    MemoryMapEntry(const QString &tokenName, bool userConfigurable, bool readOnly,
                   const QList<unsigned short> &addresses);
    MemoryMapEntry(const QString &tokenName, bool userConfigurable, bool readOnly,
                   const QList<unsigned short> &readAddresses, const QList<unsigned short> &writeAddresses);
    MemoryMapEntry(const QString &tokenName, bool userConfigurable, bool readOnly,
                   const QList<unsigned short> &readAddresses, const QList<unsigned short> &writeAddresses,
                   unsigned short defaultValue);
    explicit MemoryMapEntry(const QJsonObject &json);
    virtual ~MemoryMapEntry() = default;

    QString getTokenName() const { return m_tokenName; }
    bool getUserConfigurable() const { return m_userConfigurable; }
    bool getReadOnly() const { return m_readOnly; }
    bool hasDefaultValue() const { return m_hasDefaultValue; }
    unsigned short getDefaultValue() const { return m_defaultValue; }
    QHash<QString, QString> getValues() const { return m_values; }
    QList<QString> getCategories() const { return m_categories; }
    QString getType() const { return m_type; }
    int getAccessCode() const { return m_accessCode; }
    QList<unsigned short> getReadAddresses() const { return m_readAddresses; }
    QList<unsigned short> getWriteAddresses() const { return m_writeAddresses; }

    void setTokenName(const QString &tokenName) { m_tokenName = tokenName; }
    void setUserConfigurable(bool userConfigurable) { m_userConfigurable = userConfigurable; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setDefaultValue(unsigned short value) { m_defaultValue = value; }
    void setAccessCode(int accessCode) { m_accessCode = accessCode; }
    void setCategories(const QList<QString> &categories) { m_categories = categories; }
    void setType(const QString &type) { m_type = type; }
    void setValues(const QHash<QString, QString> &values) { m_values = values; }

    // Appends the addresses held under `key` of `json` to `list`.
    static void populateAddressesList(const QString &key, const QJsonObject *json, QList<unsigned short> *list);
    // Stores `list` under `key` of `json`: a number for one address, else an array.
    static void populateAddressJson(const QString &key, const QList<unsigned short> &list, QJsonObject *json);

    // The record as one element of a "MemoryMap" array.
    QJsonObject constructMemMapJsonArray() const;
    void updateTokenName(const QString &oldName, const QString &newName);
    QString dump() const;

private:
    void readValues(const QJsonValue &values);

    QString m_tokenName;
    bool m_userConfigurable = false;
    bool m_readOnly = false;
    bool m_hasDefaultValue = false;
    unsigned short m_defaultValue = 0;
    QHash<QString, QString> m_values;
    QList<QString> m_categories;
    QString m_type;
    int m_accessCode = -1;
    bool m_sameAddress = true;
    QList<unsigned short> m_writeAddresses;
    QList<unsigned short> m_readAddresses;
};
