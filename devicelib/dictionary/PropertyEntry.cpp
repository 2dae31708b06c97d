/*
 * Reads one catalogue entry from JSON and translates property values between what a user sees and
 * what the device takes. Construction fills a table of text pairs and settles the value kind, and
 * that kind then steers both conversions. For a list the table is searched by label or by value;
 * for a range it supplies the bounds a number must respect; other kinds let the text through. The
 * table does not change after construction, but the token name can, and it matters to conversion
 * because one token has its numbers shifted by 1.
 */
#include "dictionary/PropertyEntry.h"

#include "dictionary/PropertyCatalogueConstants.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

// A JSON number that is an integer within the signed 32-bit range; else 0.
int readInt32(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // Fractions and numbers out of range are refused before the cast, which would be undefined for
    // the latter: 2.5 and 3000000000 both give 0.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

// A pair value given as a JSON number, boolean or empty string.
QString readValueText(const QJsonValue &value)
{
    const QString text = value.toString();
    if (!text.isEmpty())
        return text;
    if (value.isBool())
        return QString::number(value.toBool() ? 1 : 0);
    // toInteger() falls back to 0 for anything but a whole number, so 2.5 gives "0".
    return QString::number(value.toInteger());
}

// A hexadecimal number of at most 32 bits with an optional "0x" prefix.
bool readHex32(const QString &text, quint32 &value)
{
    // A view, so removing the prefix copies nothing; `text` must outlive it.
    QStringView digits(text);
    if (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X")))
        digits = digits.mid(2);
    if (digits.isEmpty())
        return false;
    quint64 result = 0;
    for (const QChar c : digits) {
        const ushort u = c.unicode();
        int digit = -1;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        if (digit < 0)
            return false;
        result = (result << 4) | static_cast<quint64>(digit);
        // Checked after each digit, so `result` is at most 32 bits wide before the next shift and
        // cannot overflow 64 bits. Leading zeros are harmless: "0x000000001" is 1.
        if (result > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<quint32>(result);
    return true;
}

} // namespace

PropertyEntry::PropertyEntry(const QJsonObject &object, PropertyEntryTypes::TokenType tokenType)
    : m_tokenName(object.value(PM_KEY_TOKEN_NAME).toString())
    , m_propertyName(object.value(PM_KEY_STRING_NAME).toString())
    , m_valueType(PM_TYPE_NONE)
    , m_description(object.value(PM_KEY_DESCRIPTION).toString())
    , m_tokenType(tokenType)
{
    // Without the key there is one empty category; with a key that holds no array the list is
    // empty.
    if (object.contains(PM_KEY_CATEGORY)) {
        const QJsonArray categories = object.value(PM_KEY_CATEGORY).toArray();
        for (const QJsonValue &category : categories)
            m_categories.append(category.toString());
    } else {
        m_categories.append(QString());
    }

    // Without the key the access code stays -1; an unreadable value gives 0.
    if (object.contains(PM_KEY_ACCESS))
        m_access = readInt32(object.value(PM_KEY_ACCESS));

    readValues(object.value(PM_KEY_VALUES));
    // Must follow readValues(), which would otherwise replace the flag kind with one deduced from
    // the pairs.
    if (object.value(PM_KEY_FLAG).toBool(false))
        m_valueType = PM_TYPE_FLAG;

    // The cast keeps the low 16 bits, so 65537 would become 1; a missing key gives 0.
    m_parameterID = static_cast<unsigned short>(readInt32(object.value(PM_KEY_PARAMETER_ID)));
    m_payloadSize = static_cast<unsigned short>(readInt32(object.value(PM_KEY_PAYLOAD_SIZE)));
}

// Takes the kind and the table as given, without checking that they agree. Parameter id and
// payload size stay 0 until their setters are called.
PropertyEntry::PropertyEntry(const QString &tokenName, const QString &propertyName, const QList<QString> &categories,
                             const QString &valueType, const QString &description,
                             const QHash<QString, QString> &values, int access, PropertyEntryTypes::TokenType tokenType)
    : m_tokenName(tokenName)
    , m_propertyName(propertyName)
    , m_valueType(valueType)
    , m_values(values)
    , m_description(description)
    , m_categories(categories)
    , m_access(access)
    , m_tokenType(tokenType)
{
}

void PropertyEntry::readValues(const QJsonValue &values)
{
    if (!values.isArray())
        return;
    // Gathers the recognized keys of all elements, because the kind belongs to the table as a
    // whole.
    QSet<QString> keysMet;
    const QJsonArray array = values.toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        QString pairName;
        QString pairValue;
        // QJsonObject keeps its keys sorted.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString key = it.key().toLower();
            if (key == PM_KEY_NAME) {
                pairName = it.value().toString();
            } else if (key == PM_KEY_VALUE) {
                pairValue = readValueText(it.value());
            } else if (key == PM_KEY_MIN || key == PM_KEY_MAX) {
                pairName = key;
                pairValue = QString::number(readInt32(it.value()));
            } else {
                // An unknown key is skipped before it is recorded, so it has no influence on the
                // kind.
                continue;
            }
            keysMet.insert(key);
        }
        m_values.insert(pairName, pairValue);
    }

    // With no key met, both tests below would succeed and the entry would count as a range;
    // leaving here keeps "None".
    if (keysMet.isEmpty())
        return;
    // True if the keys met lie within the two given; both need not occur. A lone "min" is enough
    // for a range, while "min" together with "name" fits neither kind.
    const auto onlyKeys = [&keysMet](const QString &a, const QString &b) {
        for (const QString &key : keysMet) {
            if (key != a && key != b)
                return false;
        }
        return true;
    };
    if (onlyKeys(PM_KEY_MIN, PM_KEY_MAX))
        m_valueType = PM_TYPE_RANGE;
    else if (onlyKeys(PM_KEY_NAME, PM_KEY_VALUE))
        m_valueType = PM_TYPE_LIST;
}

QList<QString> PropertyEntry::getPropertyValuesInUserFormat() const
{
    // The order is that of the hash, not of the file. Because the table is fixed after
    // construction, an index found here also fits getPropertyValuesInDeviceFormat().
    return m_values.keys();
}

QList<QString> PropertyEntry::getPropertyValuesInDeviceFormat() const
{
    // values() walks the hash in the same order as keys().
    return m_values.values();
}

// Signs and blanks are refused, and `value` is written only on success.
bool PropertyEntry::readUnsigned32(const QString &text, quint32 &value)
{
    if (text.isEmpty())
        return false;
    quint64 result = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        result = result * 10 + static_cast<quint64>(c.unicode() - '0');
        // Stops at the first digit that goes too far, so the 64-bit sum cannot overflow:
        // "4294967295" is accepted, "4294967296" fails at its last digit.
        if (result > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<quint32>(result);
    return true;
}

// A bound that is missing or is not plain decimal digits counts as 0.
quint32 PropertyEntry::bound(const QString &name) const
{
    quint32 value = 0;
    if (!readUnsigned32(m_values.value(name), value))
        return 0;
    return value;
}

// Marks the token whose numbers are one higher for the user than for the device.
bool PropertyEntry::isDmxOffset() const
{
    return m_tokenName.compare(QLatin1String("DMX_OFFSET"), Qt::CaseInsensitive) == 0;
}

// Kinds other than list and range return the text unchanged and report success.
QString PropertyEntry::toDeviceFormat(const QString &text, bool *ok) const
{
    bool converted = true;
    QString result = text;
    if (m_valueType == PM_TYPE_LIST) {
        converted = false;
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
            // Labels match in any letter case, and the device value stored with the label is
            // returned.
            if (it.key().compare(text, Qt::CaseInsensitive) == 0) {
                result = it.value();
                converted = true;
                break;
            }
        }
    } else if (m_valueType == PM_TYPE_RANGE) {
        converted = false;
        quint32 number = 0;
        if (readUnsigned32(text, number)) {
            // Signed and wider than the input, so that a DMX offset of 0 becomes -1 and fails the
            // range test instead of wrapping to a large number.
            qint64 n = number;
            if (isDmxOffset())
                n -= 1;
            // The bounds apply to the device number: with a maximum of 511, a user's DMX offset of
            // 512 becomes 511 and is accepted.
            if (n >= bound(PM_KEY_MIN) && n <= bound(PM_KEY_MAX)) {
                result = QString::number(n);
                converted = true;
            }
        }
    }
    if (ok)
        *ok = converted;
    return result;
}

QString PropertyEntry::toUserFormat(const QString &text, bool *ok) const
{
    bool converted = true;
    QString result = text;
    if (m_valueType == PM_TYPE_LIST) {
        converted = false;
        QString alternative;
        // A device may answer in hexadecimal while the table holds decimal, so "0x0A" is also
        // looked up as "10". The original text is still compared, for tables that hold hexadecimal
        // themselves.
        if (text.contains(QLatin1String("0x"))) {
            quint32 number = 0;
            alternative = QString::number(readHex32(text, number) ? number : 0);
        }
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
            if (it.value() == text || it.value() == alternative) {
                result = it.key();
                converted = true;
                break;
            }
        }
    } else if (m_valueType == PM_TYPE_RANGE) {
        quint32 number = 0;
        // RDM replies without a number form of their own come as "0x" and
        // their data bytes: the same number, in hexadecimal.
        const bool hexNumber = text.startsWith(QLatin1String("0x"));
        const bool isNumber = hexNumber ? readHex32(text, number) : readUnsigned32(text, number);
        // Malformed hexadecimal, such as "0x" without digits, is returned as it came, before the
        // range test.
        if (hexNumber && !isNumber) {
            if (ok)
                *ok = false;
            return text;
        }
        converted = false;
        // Tests the device number before any shift, against the same bounds as toDeviceFormat().
        if (number >= bound(PM_KEY_MIN) && number <= bound(PM_KEY_MAX)) {
            // Widened before adding, since 4294967295 + 1 would wrap to 0 in 32 bits. A device
            // value of 511 for the DMX offset gives "512".
            result = QString::number(isDmxOffset() ? qint64(number) + 1 : qint64(number));
            converted = isNumber;
        }
    }
    if (ok)
        *ok = converted;
    return result;
}

QString PropertyEntry::dump() const
{
    const QString end = QStringLiteral("\n\r");
    QString text = QStringLiteral("Property Entry") + end;
    text += QStringLiteral("\tToken Name: ") + m_tokenName + end;
    text += QStringLiteral("\tProperty Name: ") + m_propertyName + end;
    text += QStringLiteral("\tValue Type: ") + m_valueType + end;
    text += QStringLiteral("\tValues") + end;
    // Pairs come in hash order, so equal entries need not list them alike.
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        text += QStringLiteral("\t\t") + it.key() + QStringLiteral(": ") + it.value() + end;
    text += QStringLiteral("\tDescription: ") + m_description + end;
    text +=
        QStringLiteral("\tCategory: [") + QStringList(m_categories).join(QLatin1Char(',')) + QStringLiteral("]") + end;
    text += QStringLiteral("\tAccess: ") + QString::number(m_access) + end;
    text += end;
    return text;
}

QJsonObject PropertyEntry::getJsonBlob() const
{
    // Stays an empty array for kinds other than range and list, and is stored under its key even
    // then.
    QJsonArray values;
    if (m_valueType.compare(PM_TYPE_RANGE, Qt::CaseInsensitive) == 0) {
        // One object per bound, with the bound's name as its only key and the number as text, such
        // as {"min": "0"} and {"max": "255"}.
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
            values.append(QJsonObject{{it.key(), it.value()}});
    } else if (m_valueType.compare(PM_TYPE_LIST, Qt::CaseInsensitive) == 0) {
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
            values.append(QJsonObject{{PM_KEY_NAME, it.key()}, {PM_KEY_VALUE, it.value()}});
    }

    QJsonObject object;
    object.insert(PM_KEY_TOKEN_NAME, m_tokenName);
    object.insert(PM_KEY_STRING_NAME, m_propertyName);
    object.insert(PM_KEY_DESCRIPTION, m_description);
    object.insert(PM_KEY_CATEGORY, QJsonArray::fromStringList(m_categories));
    object.insert(PM_KEY_ACCESS, m_access);
    object.insert(PM_KEY_VALUES, values);
    return object;
}
