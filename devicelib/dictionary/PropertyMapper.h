#pragma once

#include "dictionary/PropertyEntryTypes.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class PropertyEntry;

// The process-wide property catalogue: every property the system can read or
// write, looked up by token name or by display name, with the conversion of
// values between user text and device form.
class PropertyMapper : public QObject
{
    Q_OBJECT

public:
    static PropertyMapper *getInstance();
    static void requestDelete(PropertyMapper *mapper);

    // Loads one catalogue file; true when at least one entry was added.
    bool loadJsonData(const QString &path, PropertyEntryTypes::TokenType tokenType);

    // By token name.
    QList<QString> getPropertyEntries() const;
    bool isTokenSupported(const QString &token) const;
    QString getPropertyName(const QString &token) const;
    QString getTokenDescription(const QString &token) const;
    QString getTokenValueType(const QString &token) const;
    QHash<QString, QString> getTokenValues(const QString &token) const;
    QList<QString> getTokenValuesInUserFormat(const QString &token) const;
    QList<QString> getTokenValuesInDeviceFormat(const QString &token) const;
    bool isPropertyRDMToken(const QString &token) const;

    // By display name.
    bool isPropertySupported(const QString &name) const;
    QList<QString> getTokenName(const QString &name) const;
    QString getTokenFromPropertyName(const QString &name, const QList<QString> &tokens) const;
    QString getPropertyDescription(const QString &name) const;
    QString getPropertyValueType(const QString &name) const;
    QList<QString> getPropertyValueCategory(const QString &name) const;
    int getPropertyValueAccess(const QString &name) const;
    bool isPropertyReadOnly(const QString &name) const;
    unsigned short getPropertyPayloadSize(const QString &name) const;
    QHash<QString, QString> getPropertyValues(const QString &name) const;

    // Conversions. What cannot be converted comes back unchanged (or as 0
    // from toTokenDeviceFormat); `ok`, when given, is false in that case, so
    // a caller can refuse to send a value that was not converted or lies
    // outside its range.
    quint32 toTokenDeviceFormat(const QString &token, const QString &text, bool *ok = nullptr) const;
    QString toTokenUserFormat(const QString &token, const QString &text, bool *ok = nullptr) const;
    QString toPropertyDeviceFormat(const QString &name, const QString &text, bool *ok = nullptr) const;
    QString toPropertyUserFormat(const QString &name, const QString &text, bool *ok = nullptr) const;

    // Description of one token with human-readable keys; empty when unknown.
    QJsonObject getJsonBlob(const QString &token) const;

    // Adds an entry, replacing the one of `oldToken`, and appends it to the
    // modification file. The catalogue changes only when the file was written.
    bool handleAddProperty(const QString &token, const QString &name, const QList<QString> &categories,
                           const QString &valueType, const QString &description, const QHash<QString, QString> &values,
                           PropertyEntryTypes::TokenType tokenType, const QString &oldToken, int access);

    // Folder of the modification file; by default "../Resources/PropertyMap"
    // beside the program.
    void setModificationFolder(const QString &folder);
    QString modificationFilePath() const;

private:
    PropertyMapper();
    ~PropertyMapper() override;

    void addEntry(std::unique_ptr<PropertyEntry> entry);
    void removeEntry(PropertyEntry *entry);
    bool appendToModificationFile(const PropertyEntry &entry) const;
    const PropertyEntry *latestByName(const QString &name) const;
    const PropertyEntry *firstLoadedByName(const QString &name) const;

    static PropertyMapper *s_instance;

    QHash<QString, PropertyEntry *> m_tokenMap;
    QMultiHash<QString, PropertyEntry *> m_propertyMap;
    std::vector<std::unique_ptr<PropertyEntry>> m_entries; // owns every entry
    QString m_modificationFolder;
};
