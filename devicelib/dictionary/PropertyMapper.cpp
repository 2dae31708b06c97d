/*
 * Builds the property catalogue from two JSON resources and answers lookups by token or display
 * name. Each entry is owned by one list and indexed twice by plain pointer: a token leads to one
 * entry, a name can lead to several. Descriptive getters by name take the latest of these,
 * conversions by name the first loaded, so load order is part of the behaviour.
 * handleAddProperty() writes a new entry to disk before it changes the catalogue. Pointers from
 * getInstance() are invalid once requestDelete() has freed the object.
 */
#include "dictionary/PropertyMapper.h"

#include "dictionary/PropertyCatalogueConstants.h"
#include "dictionary/PropertyEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPropertyMapper, "devicelib.propertymap")

namespace {

const QString kProtocolCatalogue = QStringLiteral(":/PropertyMap/PropertyMap.json");
const QString kRdmCatalogue = QStringLiteral(":/PropertyMap/VRDMPropertyMap.json");
const QString kModificationFileName = QStringLiteral("PropertyMap.modified.json");

QMutex s_instanceMutex;

// A failed text lookup gives this text, not an empty string, so a caller has to ask
// isTokenSupported() or isPropertySupported() first to tell it from a real value.
QString notFound(const QString &constant, const QString &argument)
{
    return constant + QStringLiteral(": ") + argument;
}

} // namespace

PropertyMapper *PropertyMapper::s_instance = nullptr;

PropertyMapper *PropertyMapper::getInstance()
{
    // The constructor runs under this lock, which is not recursive: code it reaches must not call
    // getInstance(), or it would wait for itself.
    QMutexLocker locker(&s_instanceMutex);
    if (!s_instance)
        s_instance = new PropertyMapper;
    return s_instance;
}

void PropertyMapper::requestDelete(PropertyMapper *mapper)
{
    if (!mapper)
        return;
    QMutexLocker locker(&s_instanceMutex);
    if (mapper == s_instance)
        s_instance = nullptr;
    delete mapper;
}

PropertyMapper::PropertyMapper()
{
    // The order matters: a token in both catalogues ends up with the RDM entry, as the later
    // insert replaces the earlier, while conversions by name use the Vexa entry where both have
    // the name.
    loadJsonData(kProtocolCatalogue, PropertyEntryTypes::VEXA_TOKEN);
    loadJsonData(kRdmCatalogue, PropertyEntryTypes::RDM_TOKEN);
}

// Defined here because the header only declares PropertyEntry, and destroying the owning list
// needs the whole type.
PropertyMapper::~PropertyMapper() = default;

// Adds to what is loaded and clears nothing, so loading a file twice keeps two entries for each
// property.
bool PropertyMapper::loadJsonData(const QString &path, PropertyEntryTypes::TokenType tokenType)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.isEmpty()) {
        qCDebug(lcPropertyMapper) << "File" << path << "is empty or improperly formatted";
        return false;
    }
    const QJsonValue map = root.value(PM_ROOT_KEY);
    if (!map.isArray())
        return false;

    bool added = false;
    const QJsonArray entries = map.toArray();
    for (const QJsonValue &element : entries) {
        auto entry = std::make_unique<PropertyEntry>(element.toObject(), tokenType);
        if (entry->getTokenName().isEmpty())
            continue;
        addEntry(std::move(entry));
        added = true;
    }
    return added;
}

void PropertyMapper::addEntry(std::unique_ptr<PropertyEntry> entry)
{
    // Taken before the move empties `entry`. It stays valid when the vector grows, since only the
    // unique_ptrs move, not the entries.
    PropertyEntry *raw = entry.get();
    m_entries.push_back(std::move(entry));
    m_tokenMap.insert(raw->getTokenName(), raw);
    m_propertyMap.insert(raw->getPropertyName(), raw);
}

// Compares pointers, not keys, so that other entries with the same name stay. The indexes go
// first, as erasing from m_entries frees the entry they point to.
void PropertyMapper::removeEntry(PropertyEntry *entry)
{
    for (auto it = m_tokenMap.begin(); it != m_tokenMap.end();) {
        if (it.value() == entry)
            it = m_tokenMap.erase(it);
        else
            ++it;
    }
    for (auto it = m_propertyMap.begin(); it != m_propertyMap.end();) {
        if (it.value() == entry)
            it = m_propertyMap.erase(it);
        else
            ++it;
    }
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(),
                       [entry](const std::unique_ptr<PropertyEntry> &owned) { return owned.get() == entry; }),
        m_entries.end());
}

const PropertyEntry *PropertyMapper::latestByName(const QString &name) const
{
    // A multi-hash returns the most recently inserted value first.
    const auto it = m_propertyMap.constFind(name);
    return it == m_propertyMap.cend() ? nullptr : it.value();
}

const PropertyEntry *PropertyMapper::firstLoadedByName(const QString &name) const
{
    const QList<PropertyEntry *> entries = m_propertyMap.values(name);
    return entries.isEmpty() ? nullptr : entries.last();
}

QList<QString> PropertyMapper::getPropertyEntries() const
{
    return m_tokenMap.keys();
}

bool PropertyMapper::isTokenSupported(const QString &token) const
{
    return m_tokenMap.contains(token);
}

QString PropertyMapper::getPropertyName(const QString &token) const
{
    const PropertyEntry *entry = m_tokenMap.value(token);
    return entry ? entry->getPropertyName() : notFound(UNSUPPORTED_TOKEN, token);
}

QString PropertyMapper::getTokenDescription(const QString &token) const
{
    const PropertyEntry *entry = m_tokenMap.value(token);
    return entry ? entry->getDescription() : notFound(UNSUPPORTED_TOKEN, token);
}

QString PropertyMapper::getTokenValueType(const QString &token) const
{
    const PropertyEntry *entry = m_tokenMap.value(token);
    return entry ? entry->getValueType() : notFound(UNSUPPORTED_TOKEN, token);
}

QHash<QString, QString> PropertyMapper::getTokenValues(const QString &token) const
{
    const PropertyEntry *entry = m_tokenMap.value(token);
    return entry ? entry->getPropertyValues() : QHash<QString, QString>();
}

QList<QString> PropertyMapper::getTokenValuesInUserFormat(const QString &token) const
{
    const PropertyEntry *entry = m_tokenMap.value(token);
    return entry ? entry->getPropertyValuesInUserFormat() : QList<QString>();
}

QList<QString> PropertyMapper::getTokenValuesInDeviceFormat(const QString &token) const
{
    const PropertyEntry *entry = m_tokenMap.value(token);
    return entry ? entry->getPropertyValuesInDeviceFormat() : QList<QString>();
}

bool PropertyMapper::isPropertyRDMToken(const QString &token) const
{
    const PropertyEntry *entry = m_tokenMap.value(token);
    return entry && entry->getTokenType() == PropertyEntryTypes::RDM_TOKEN;
}

bool PropertyMapper::isPropertySupported(const QString &name) const
{
    return m_propertyMap.contains(name);
}

QList<QString> PropertyMapper::getTokenName(const QString &name) const
{
    QList<QString> tokens;
    // Equal keys lie next to each other in a multi-hash, so the walk ends at the first other key.
    // Tokens come out latest first.
    for (auto it = m_propertyMap.constFind(name); it != m_propertyMap.cend() && it.key() == name; ++it)
        tokens.append(it.value()->getTokenName());
    return tokens;
}

// The first of the given tokens whose name fits wins. Case is ignored here, whereas lookups in
// m_propertyMap are case-sensitive.
QString PropertyMapper::getTokenFromPropertyName(const QString &name, const QList<QString> &tokens) const
{
    for (const QString &token : tokens) {
        const PropertyEntry *entry = m_tokenMap.value(token);
        if (entry && entry->getPropertyName().compare(name, Qt::CaseInsensitive) == 0)
            return token;
    }
    return notFound(UNSUPPORTED_PROPERTY, name);
}

QString PropertyMapper::getPropertyDescription(const QString &name) const
{
    const PropertyEntry *entry = latestByName(name);
    return entry ? entry->getDescription() : notFound(UNSUPPORTED_TOKEN, name);
}

QString PropertyMapper::getPropertyValueType(const QString &name) const
{
    const PropertyEntry *entry = latestByName(name);
    return entry ? entry->getValueType() : notFound(UNSUPPORTED_TOKEN, name);
}

QList<QString> PropertyMapper::getPropertyValueCategory(const QString &name) const
{
    const PropertyEntry *entry = latestByName(name);
    return entry ? entry->getCategories() : QList<QString>();
}

int PropertyMapper::getPropertyValueAccess(const QString &name) const
{
    const PropertyEntry *entry = latestByName(name);
    return entry ? entry->getAccess() : -1;
}

bool PropertyMapper::isPropertyReadOnly(const QString &name) const
{
    const int access = getPropertyValueAccess(name);
    // An unknown name gives -1 and so counts as not read-only.
    if (access <= 0)
        return false;
    const QString digits = QString::number(access);
    if (digits.size() < 3)
        return false;
    // The decimal digits are read one by one, and the bit of value 2 in the third from the left
    // decides: 644 has 4 there and 4 & 2 is 0, so read-only; 666 has 6 and 6 & 2 is 2, so not.
    const int third = digits.at(2).digitValue();
    return (third & 2) == 0;
}

unsigned short PropertyMapper::getPropertyPayloadSize(const QString &name) const
{
    for (auto it = m_propertyMap.constFind(name); it != m_propertyMap.cend() && it.key() == name; ++it) {
        // The entry holds bits, the result is bytes: 16 gives 2. An entry of 0 bits is passed over
        // for the next older one, and 1 is the answer when none has a size.
        const unsigned short bits = it.value()->getPayloadSize();
        if (bits != 0)
            return static_cast<unsigned short>(bits / 8);
    }
    return 1;
}

QHash<QString, QString> PropertyMapper::getPropertyValues(const QString &name) const
{
    QHash<QString, QString> merged;
    for (auto it = m_propertyMap.constFind(name); it != m_propertyMap.cend() && it.key() == name; ++it) {
        const QHash<QString, QString> values = it.value()->getPropertyValues();
        // The walk goes from the latest entry to the oldest and insert() overwrites, so on a
        // shared key the first loaded value stays.
        for (auto pair = values.constBegin(); pair != values.constEnd(); ++pair)
            merged.insert(pair.key(), pair.value());
    }
    return merged;
}

quint32 PropertyMapper::toTokenDeviceFormat(const QString &token, const QString &text, bool *ok) const
{
    bool converted = true;
    QString deviceText = text;
    if (const PropertyEntry *entry = m_tokenMap.value(token))
        deviceText = entry->toDeviceFormat(text, &converted);
    quint32 number = 0;
    const bool isNumber = PropertyEntry::readUnsigned32(deviceText, number);
    // Both steps must succeed. A number that failed the entry's conversion can still be returned
    // as a number, so only `ok` tells the caller to refuse it.
    if (ok)
        *ok = converted && isNumber;
    return isNumber ? number : 0;
}

QString PropertyMapper::toTokenUserFormat(const QString &token, const QString &text, bool *ok) const
{
    if (const PropertyEntry *entry = m_tokenMap.value(token))
        return entry->toUserFormat(text, ok);
    // An unknown token is no failure here: the text passes through and `ok` is true.
    if (ok)
        *ok = true;
    return text;
}

QString PropertyMapper::toPropertyDeviceFormat(const QString &name, const QString &text, bool *ok) const
{
    if (const PropertyEntry *entry = firstLoadedByName(name))
        return entry->toDeviceFormat(text, ok);
    if (ok)
        *ok = true;
    return text;
}

QString PropertyMapper::toPropertyUserFormat(const QString &name, const QString &text, bool *ok) const
{
    if (const PropertyEntry *entry = firstLoadedByName(name))
        return entry->toUserFormat(text, ok);
    if (ok)
        *ok = true;
    return text;
}

QJsonObject PropertyMapper::getJsonBlob(const QString &token) const
{
    QJsonObject blob;
    if (!m_tokenMap.contains(token))
        return blob;
    const QString kind = getTokenValueType(token);
    blob.insert(PROPERTY_NAME_LABEL, getPropertyName(token));
    blob.insert(PROPERTY_TYPE_LABEL, kind);
    if (kind == PM_TYPE_LIST) {
        blob.insert(PROPERTY_OPTIONS_LABEL, QJsonArray::fromStringList(getTokenValuesInUserFormat(token)));
    } else if (kind == PM_TYPE_RANGE) {
        const QList<QString> bounds = getTokenValuesInDeviceFormat(token);
        if (!bounds.isEmpty()) {
            // The bounds are texts, so they are compared as numbers: of "9" and "10", text order
            // would take "10" as the minimum.
            const auto byNumber = [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); };
            blob.insert(PROPERTY_MIN_VALUE_LABEL, *std::min_element(bounds.begin(), bounds.end(), byNumber));
            blob.insert(PROPERTY_MAX_VALUE_LABEL, *std::max_element(bounds.begin(), bounds.end(), byNumber));
        }
    }
    blob.insert(PROPERTY_DESCRIPTION_LABEL, getTokenDescription(token));
    return blob;
}

void PropertyMapper::setModificationFolder(const QString &folder)
{
    m_modificationFolder = folder;
}

QString PropertyMapper::modificationFilePath() const
{
    QString folder = m_modificationFolder;
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/PropertyMap");
    return QDir(folder).filePath(kModificationFileName);
}

bool PropertyMapper::appendToModificationFile(const PropertyEntry &entry) const
{
    const QString path = modificationFilePath();

    QJsonArray entries;
    QFile existing(path);
    if (existing.exists()) {
        // Going on without the old entries would replace them with the new one alone.
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        const QJsonValue map = QJsonDocument::fromJson(existing.readAll()).object().value(PM_ROOT_KEY);
        if (map.isArray())
            entries = map.toArray();
        existing.close();
    }
    entries.append(entry.getJsonBlob());

    QByteArray bytes = QJsonDocument(QJsonObject{{PM_ROOT_KEY, entries}}).toJson(QJsonDocument::Indented);
    bytes.append('\n');

    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure on the
    // way leaves the former file as it was. It creates no folder; that has to exist.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool PropertyMapper::handleAddProperty(const QString &token, const QString &name, const QList<QString> &categories,
                                       const QString &valueType, const QString &description,
                                       const QHash<QString, QString> &values, PropertyEntryTypes::TokenType tokenType,
                                       const QString &oldToken, int access)
{
    if (token.isEmpty())
        return false;

    auto entry =
        std::make_unique<PropertyEntry>(token, name, categories, valueType, description, values, access, tokenType);
    // The old entry goes only once the new one is safely on disk.
    if (!appendToModificationFile(*entry))
        return false;

    // Removed before the new entry goes in: when `oldToken` equals `token`, a later lookup would
    // find and delete the new one. An unknown `oldToken` gives null and removes nothing.
    if (PropertyEntry *old = m_tokenMap.value(oldToken))
        removeEntry(old);
    addEntry(std::move(entry));
    return true;
}
