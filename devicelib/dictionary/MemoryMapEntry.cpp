/*
 * Builds the record of one device property from a JSON object or from ready values, and gives it
 * back as JSON or as readable text. Numbers pass through the lenient readers, so an entry with a
 * value of the wrong type still loads, with 0 in its place or the address left out. Construction
 * also settles whether reading and writing share one address list, and both outputs rely on that
 * flag to choose the list they use. Valid values are reduced to pairs of texts, and their kind is
 * deduced from the keys found in them.
 */
#include "dictionary/MemoryMapEntry.h"

#include "dictionary/DeviceDictionaryLogging.h"
#include "dictionary/JsonNumbers.h"
#include "dictionary/MemoryMapConstants.h"

#include <QJsonArray>
#include <QSet>
#include <QStringList>

namespace {

// Order and repeats do not count: {1, 2, 2} and {2, 1} are the same set.
bool sameAddressSet(const QList<unsigned short> &a, const QList<unsigned short> &b)
{
    return QSet<unsigned short>(a.cbegin(), a.cend()) == QSet<unsigned short>(b.cbegin(), b.cend());
}

// Keeps the low 16 bits of a whole number, so 65537 gives 1 and -1 gives 65535. A fraction, a text
// or a missing value gives 0.
unsigned short low16(const QJsonValue &value)
{
    return static_cast<unsigned short>(JsonNumbers::wholeNumber(value).value_or(0) & 0xFFFF);
}

// A list "value" that is not a text: as a signed 64-bit integer, fractions
// truncated, booleans as 0 and 1.
qint64 toInt64(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (!value.isDouble())
        return 0;
    // Tried before the double so that large integers keep their exact digits where the JSON value
    // holds them.
    if (const auto whole = JsonNumbers::wholeNumber(value))
        return *whole;
    const double d = value.toDouble();
    // The upper limit is exclusive because 2^63 itself does not fit, and casting a double outside
    // the range is undefined. Within it the cast drops the fraction: 2.75 gives 2 and -2.75 gives
    // -2.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return static_cast<qint64>(d);
    return 0;
}

QString joinAddresses(const QList<unsigned short> &addresses)
{
    QStringList parts;
    for (unsigned short address : addresses)
        parts << QString::number(address);
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Starts with one empty category, while the JSON constructor starts with no category at all.
MemoryMapEntry::MemoryMapEntry()
    : m_tokenName(MM_UNKNOWN_TOKEN_NAME)
    , m_categories({QString()})
{
}

// One list serves both directions, so m_sameAddress keeps its initial true, and hasDefaultValue()
// stays false.
MemoryMapEntry::MemoryMapEntry(const QString &tokenName, bool userConfigurable, bool readOnly,
                               const QList<unsigned short> &addresses)
    : MemoryMapEntry()
{
    m_tokenName = tokenName;
    m_userConfigurable = userConfigurable;
    m_readOnly = readOnly;
    m_readAddresses = addresses;
    m_writeAddresses = addresses;
}

// Passes 0 on as a stated default, so hasDefaultValue() is true for an entry built this way.
MemoryMapEntry::MemoryMapEntry(const QString &tokenName, bool userConfigurable, bool readOnly,
                               const QList<unsigned short> &readAddresses, const QList<unsigned short> &writeAddresses)
    : MemoryMapEntry(tokenName, userConfigurable, readOnly, readAddresses, writeAddresses, 0)
{
}

MemoryMapEntry::MemoryMapEntry(const QString &tokenName, bool userConfigurable, bool readOnly,
                               const QList<unsigned short> &readAddresses, const QList<unsigned short> &writeAddresses,
                               unsigned short defaultValue)
    : MemoryMapEntry()
{
    m_tokenName = tokenName;
    m_userConfigurable = userConfigurable;
    m_readOnly = readOnly;
    m_hasDefaultValue = true;
    m_defaultValue = defaultValue;
    m_readAddresses = readAddresses;
    m_writeAddresses = writeAddresses;
    // When true, constructMemMapJsonArray() writes only the read list, under "address".
    m_sameAddress = sameAddressSet(readAddresses, writeAddresses);
}

MemoryMapEntry::MemoryMapEntry(const QJsonObject &json)
    : m_tokenName(MM_UNKNOWN_TOKEN_NAME)
{
    if (json.contains(MM_KEY_NAME))
        m_tokenName = json.value(MM_KEY_NAME).toString();

    const bool hasAddress = json.contains(MM_KEY_ADDRESS);
    const bool hasRead = json.contains(MM_KEY_READ_ADDRESS);
    const bool hasWrite = json.contains(MM_KEY_WRITE_ADDRESS);
    // A lone "address" fills both lists. Once both specific keys are present they win, and
    // "address" is ignored.
    if (hasAddress && !hasRead && !hasWrite) {
        populateAddressesList(MM_KEY_ADDRESS, &json, &m_readAddresses);
        populateAddressesList(MM_KEY_ADDRESS, &json, &m_writeAddresses);
    } else if (hasRead && hasWrite) {
        populateAddressesList(MM_KEY_READ_ADDRESS, &json, &m_readAddresses);
        populateAddressesList(MM_KEY_WRITE_ADDRESS, &json, &m_writeAddresses);
        // Set even if both lists turn out equal, so the entry is written back under two keys as it
        // was read.
        m_sameAddress = false;
    } else {
        // Reached when there is no address key, or just one of "readAddress" and "writeAddress",
        // even beside "address". Both lists stay empty and the other keys are still read.
        qCDebug(lcDeviceDictionary) << "Json file missing read/write addresses or is invalid";
    }

    if (json.contains(MM_KEY_USER_CONFIGURABLE))
        m_userConfigurable = json.value(MM_KEY_USER_CONFIGURABLE).toBool(false);
    if (json.contains(MM_KEY_READ_ONLY))
        m_readOnly = json.value(MM_KEY_READ_ONLY).toBool(false);
    // Without the key the code stays -1; a value that is no 32-bit whole number gives 0.
    if (json.contains(MM_KEY_ACCESS))
        m_accessCode = JsonNumbers::int32(json.value(MM_KEY_ACCESS)).value_or(0);

    if (json.contains(MM_KEY_CATEGORY)) {
        const QJsonValue category = json.value(MM_KEY_CATEGORY);
        if (category.isString()) {
            m_categories = {category.toString()};
        } else if (category.isArray()) {
            const QJsonArray array = category.toArray();
            for (const QJsonValue &element : array)
                m_categories << element.toString();
        }
    }

    // The flag tells a stated default of 0 from no default.
    if (json.contains(MM_KEY_DEFAULT_VALUE)) {
        m_hasDefaultValue = true;
        m_defaultValue = low16(json.value(MM_KEY_DEFAULT_VALUE));
    }

    if (json.contains(MM_KEY_VALUES) && json.value(MM_KEY_VALUES).isArray())
        readValues(json.value(MM_KEY_VALUES));
}

void MemoryMapEntry::readValues(const QJsonValue &values)
{
    // Both start true and are cleared by the first key that does not belong, so an unknown key
    // clears both.
    bool allRange = true;
    bool allList = true;
    const QJsonArray array = values.toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        QString keyText(QStringLiteral(""));
        QString valueText;
        // QJsonObject iterates its keys in ascending order.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString key = it.key();
            const QJsonValue value = it.value();
            if (key == MM_KEY_VALUE_NAME) {
                keyText = value.toString();
            } else if (key == MM_KEY_VALUE) {
                valueText = value.toString();
                // toString() gives an empty text for numbers and booleans, which are then
                // converted: 5 becomes "5" and true becomes "1".
                if (valueText.isEmpty())
                    valueText = QString::number(toInt64(value));
            } else if (key == MM_KEY_MIN || key == MM_KEY_MAX) {
                keyText = key;
                valueText = QString::number(JsonNumbers::wholeNumber(value).value_or(0));
            }
            if (key != MM_KEY_MIN && key != MM_KEY_MAX)
                allRange = false;
            if (key != MM_KEY_VALUE_NAME && key != MM_KEY_VALUE)
                allList = false;
        }
        // An element leaves one pair in the table, and a later element with the same name replaces
        // the earlier one.
        m_values.insert(keyText, valueText);
    }
    // {"min": 0} and {"max": 255} make a range, {"name": "On", "value": 1} makes a list. A mixture
    // clears both flags and an empty array leaves both set; each of these ends as "None".
    if (allRange && !allList)
        m_type = MM_TYPE_RANGE;
    else if (allList && !allRange)
        m_type = MM_TYPE_LIST;
    else
        m_type = MM_TYPE_NONE;
}

// Appends without clearing, so the caller must pass an empty list to get only the addresses of
// this key.
void MemoryMapEntry::populateAddressesList(const QString &key, const QJsonObject *json, QList<unsigned short> *list)
{
    if (!json || !list)
        return;
    const QJsonValue value = json->value(key);
    // Array elements are kept one for one, zeros included, so positions in the list match those in
    // the file.
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            list->append(low16(element));
        return;
    }
    const unsigned short address = low16(value);
    // low16() also returns 0 for a missing key or a wrong type, so a single 0 is taken as no
    // address.
    if (address != 0)
        list->append(address);
}

void MemoryMapEntry::populateAddressJson(const QString &key, const QList<unsigned short> &list, QJsonObject *json)
{
    if (!json)
        return;
    if (list.size() == 1) {
        json->insert(key, list.first());
        return;
    }
    // Also taken for an empty list, which is stored as an empty array.
    QJsonArray array;
    for (unsigned short address : list)
        array.append(address);
    json->insert(key, array);
}

// Returns one object, not an array; the caller gathers such objects into the array.
QJsonObject MemoryMapEntry::constructMemMapJsonArray() const
{
    QJsonObject json;
    if (m_sameAddress) {
        populateAddressJson(MM_KEY_ADDRESS, m_readAddresses, &json);
    } else {
        populateAddressJson(MM_KEY_READ_ADDRESS, m_readAddresses, &json);
        populateAddressJson(MM_KEY_WRITE_ADDRESS, m_writeAddresses, &json);
    }
    json.insert(MM_KEY_READ_ONLY, m_readOnly);
    json.insert(MM_KEY_USER_CONFIGURABLE, m_userConfigurable);
    json.insert(MM_KEY_NAME, m_tokenName);
    json.insert(MM_KEY_DEFAULT_VALUE, m_defaultValue);
    return json;
}

// The match is exact and case-sensitive, so an entry with another name is left as it is.
void MemoryMapEntry::updateTokenName(const QString &oldName, const QString &newName)
{
    if (m_tokenName == oldName)
        m_tokenName = newName;
}

// Addresses are printed in decimal. With shared addresses the read list appears on both lines.
QString MemoryMapEntry::dump() const
{
    const QString crlf = QStringLiteral("\r\n");
    const QString writes = joinAddresses(m_sameAddress ? m_readAddresses : m_writeAddresses);
    QString text;
    text += QStringLiteral("Memory Map Entry") + crlf;
    text += QStringLiteral("\tName: ") + m_tokenName + crlf;
    text += QStringLiteral("\tReadAddress(s): ") + joinAddresses(m_readAddresses) + crlf;
    text += QStringLiteral("\tWriteAddress(s): ") + writes + crlf;
    text += QStringLiteral("\tUser Configurable: ")
        + (m_userConfigurable ? QStringLiteral("True") : QStringLiteral("False")) + crlf;
    text += QStringLiteral("\tRead Only: ") + (m_readOnly ? QStringLiteral("True") : QStringLiteral("False")) + crlf;
    text += QStringLiteral("\tDefault Value: ") + QString::number(m_defaultValue) + crlf;
    text += crlf;
    return text;
}
