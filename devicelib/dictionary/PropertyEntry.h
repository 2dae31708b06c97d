#pragma once

#include "dictionary/PropertyEntryTypes.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

// One entry of the property catalogue: a token name with its display name,
// description, categories, access code, value kind and valid values, and
// for RDM tokens the parameter id and payload size in bits.
class PropertyEntry : public QObject
{
    Q_OBJECT

public:
    PropertyEntry(const QJsonObject &object, PropertyEntryTypes::TokenType tokenType);
    PropertyEntry(const QString &tokenName, const QString &propertyName, const QList<QString> &categories,
                  const QString &valueType, const QString &description, const QHash<QString, QString> &values,
                  int access, PropertyEntryTypes::TokenType tokenType);
    ~PropertyEntry() override = default;

    QString getTokenName() const { return m_tokenName; }
    QString getPropertyName() const { return m_propertyName; }
    QString getDescription() const { return m_description; }
    QList<QString> getCategories() const { return m_categories; }
    int getAccess() const { return m_access; }
    QString getValueType() const { return m_valueType; }
    unsigned short getParameterID() const { return m_parameterID; }
    unsigned short getPayloadSize() const { return m_payloadSize; }
    PropertyEntryTypes::TokenType getTokenType() const { return m_tokenType; }
    QHash<QString, QString> getPropertyValues() const { return m_values; }
    // Pair names and pair values of the value table, position by position.
    QList<QString> getPropertyValuesInUserFormat() const;
    QList<QString> getPropertyValuesInDeviceFormat() const;

    void setTokenName(const QString &tokenName) { m_tokenName = tokenName; }
    void setPropertyName(const QString &propertyName) { m_propertyName = propertyName; }
    void setDescription(const QString &description) { m_description = description; }
    void setCategories(const QList<QString> &categories) { m_categories = categories; }
    void setAccess(int access) { m_access = access; }
    void setParameterID(unsigned short parameterID) { m_parameterID = parameterID; }
    void setPayloadSize(unsigned short payloadSize) { m_payloadSize = payloadSize; }
    void setTokenType(PropertyEntryTypes::TokenType tokenType) { m_tokenType = tokenType; }

    // User text to device text and back. What cannot be converted comes back
    // unchanged; `ok`, when given, tells whether the text was converted (a
    // list label matched, or a number lay within the range) or passed
    // through a kind that takes any text.
    QString toDeviceFormat(const QString &text, bool *ok = nullptr) const;
    QString toUserFormat(const QString &text, bool *ok = nullptr) const;

    // Reads an unsigned decimal integer from 0 to 4294967295 (digits only).
    static bool readUnsigned32(const QString &text, quint32 &value);

    QString dump() const;
    // The entry in the catalogue-file form.
    QJsonObject getJsonBlob() const;

private:
    void readValues(const QJsonValue &values);
    quint32 bound(const QString &name) const;
    bool isDmxOffset() const;

    QString m_tokenName;
    QString m_propertyName;
    QString m_valueType;
    QHash<QString, QString> m_values;
    QString m_description;
    QList<QString> m_categories;
    int m_access = -1;
    unsigned short m_parameterID = 0;
    unsigned short m_payloadSize = 0;
    PropertyEntryTypes::TokenType m_tokenType = PropertyEntryTypes::VEXA_TOKEN;
};
