/*
 * Loads one device description from a JSON file and answers questions about it by token, read
 * address, static name or LED chemistry. parseFromJsonFile hands each top-level member to its own
 * reader, which fills a container that the const getters look up later. Tokens and read addresses
 * are also copied into an index, so whatever changes m_memoryMap has to call rebuildTokenIndex
 * afterwards. Firmware getters treat 0 as "not given" and fall back to other sources. getJsonBlob
 * turns part of the state back into JSON.
 */
#include "dictionary/DeviceEntry.h"

#include "dictionary/DeviceDictionaryLogging.h"
#include "dictionary/DeviceModelConstants.h"
#include "dictionary/FileVerifyConstants.h"
#include "dictionary/JsonNumbers.h"

#include <QFile>
#include <QJsonDocument>

namespace {

// Used in both directions: parsing looks up the type for a name, output looks up the name for a
// type. Parsing upper-cases the file's text and then compares exactly, so a name containing
// lower-case letters would not be found.
const QMap<DeviceEntryTypes::DeviceType, QString> s_deviceTypeNames = {
    {DeviceEntryTypes::UNKNOWN, DE_TYPE_NAME_UNKNOWN},
    {DeviceEntryTypes::HXU, DE_TYPE_NAME_HXU},
    {DeviceEntryTypes::ETHERNET, DE_TYPE_NAME_ETHERNET},
    {DeviceEntryTypes::FIXTURE, DE_TYPE_NAME_FIXTURE},
    {DeviceEntryTypes::ETHERNET_FIXTURE, DE_TYPE_NAME_ETHERNET_FIXTURE},
    {DeviceEntryTypes::RDM_FIXTURE, DE_TYPE_NAME_RDM_FIXTURE},
    {DeviceEntryTypes::RVR_DEVICE, DE_TYPE_NAME_RVR_DEVICE},
    {DeviceEntryTypes::RDM_HXU, DE_TYPE_NAME_RDM_HXU},
    {DeviceEntryTypes::KEYPAD, DE_TYPE_NAME_KEYPAD},
    {DeviceEntryTypes::OTHER, DE_TYPE_NAME_OTHER},
};

// Searched from the top by matchName, ignoring case, so the first of two equal names would win.
const QList<std::pair<QString, FirmwareUpdateType>> s_updateTypeNames = {
    {DE_UPDATE_NAME_ZQDMX, FirmwareUpdateType::ZQDMX},
    {DE_UPDATE_NAME_PATHWAY2, FirmwareUpdateType::PATHWAY2},
    {DE_UPDATE_NAME_TFTP, FirmwareUpdateType::TFTP},
    {DE_UPDATE_NAME_RVR, FirmwareUpdateType::RVR},
};

const QList<std::pair<QString, FirmwareFileType>> s_fileTypeNames = {
    {DE_FILE_NAME_BIN, FirmwareFileType::BIN},
    {DE_FILE_NAME_HEX, FirmwareFileType::HEX},
    {DE_FILE_NAME_UU, FirmwareFileType::UU},
};

// Names of static values that the firmware getters use when the "Firmware" member gives 0. They
// are looked up with exact case, unlike the "name" and "value" keys around them in the file.
const QString s_staticSftNumber = QStringLiteral("sftNumber");
const QString s_staticSftLocation = QStringLiteral("sftLocation");
const QString s_staticSftWordSize = QStringLiteral("sftWordSize");
const QString s_staticSftWordCount = QStringLiteral("sftWordCount");
const QString s_staticSftPageSize = QStringLiteral("sftPageSize");
const QString s_staticAppVersionLocation = QStringLiteral("appVersionLocation");

// Serial number bounds must be JSON strings. A JSON number or malformed text gives 0, which
// callers cannot tell from a real 0.
quint64 hex64(const QJsonValue &value)
{
    if (!value.isString())
        return 0;
    return JsonNumbers::parseHex(value.toString(), 64).value_or(0);
}

// A static value: a text with "0x" is hexadecimal, anything else must be a
// JSON integer; the low 16 bits are kept.
quint16 staticValue(const QJsonValue &value)
{
    // Signed and wider than the result, so that negative integers and 32-bit hexadecimal values
    // both fit before they are cut down.
    qint64 number = 0;
    if (value.isString()) {
        const QString text = value.toString();
        // The prefix test is case-sensitive. Text without a lower-case "0x", such as "12", keeps
        // the 0 set above.
        if (text.contains(QStringLiteral("0x")))
            number = qint64(JsonNumbers::parseHex(text, 32).value_or(0));
    } else {
        number = JsonNumbers::int32(value).value_or(0);
    }
    // Keeping the low 16 bits wraps instead of clamping: 65537 becomes 1 and -1 becomes 65535.
    return quint16(number & 0xFFFF);
}

// Members of "Firmware"/"BootloaderInfo" are kept as text; numbers as their
// decimal text, anything that is no 32-bit integer as "0".
void readFacts(const QJsonValue &value, const QStringList &keys, QHash<QString, QString> *facts)
{
    // A value that is not an object becomes an empty object here, so no facts are stored for it.
    const QJsonObject object = value.toObject();
    for (const QString &key : keys) {
        // Absent keys are left out instead of stored as "0", so each getter applies its own
        // default.
        if (!object.contains(key))
            continue;
        const QJsonValue member = object.value(key);
        if (member.isString())
            facts->insert(key, member.toString());
        else
            facts->insert(key, QString::number(JsonNumbers::int32(member).value_or(0)));
    }
}

// Returns the entry whose name equals the text, ignoring case, or NONE when there is none. Each
// enum used with it therefore needs a NONE member.
template <typename Enum>
Enum matchName(const QString &text, const QList<std::pair<QString, Enum>> &table)
{
    for (const auto &entry : table) {
        if (text.compare(entry.first, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return Enum::NONE;
}

} // namespace

// Only keys listed here are copied from the "Firmware" object by readFacts. A getter for a new key
// would see its default until the key is added to this list.
const QStringList DeviceEntry::m_firmwareTokenList = {
    FW_KEY_NUMBER,
    FW_KEY_LOCATION,
    FW_KEY_VERSION_LOCATION,
    FW_KEY_WORD_SIZE,
    FW_KEY_WORD_COUNT,
    FW_KEY_PAGE_SIZE,
    FW_KEY_FIRMWARE_MAJOR_VERSION,
    FW_KEY_MAGIC_LOCATION,
    FW_KEY_MAGIC_FLAG,
    FW_KEY_UPDATE_TYPE,
    FW_KEY_FILE_TYPE,
};

// Does the same job for the bootloader object; the two lists feed separate hashes, so equal key
// texts do not collide.
const QStringList DeviceEntry::m_bootloaderTokenList = {
    BL_KEY_BL_REV,      BL_KEY_PROC_NAME,   BL_KEY_HEIRARCHY,   BL_KEY_FILE_TYPE,
    BL_KEY_PAGE_SIZE,   BL_KEY_WORD_SIZE,   BL_KEY_WORD_COUNT,  BL_KEY_VER_LOC,
    BL_KEY_MAGIC_LOC,   BL_KEY_MAGIC_FLAG,  BL_KEY_BLID,        BL_KEY_FIRMWARE_MAJOR_VERSION,
    BL_KEY_BL3_SFT_LOC, BL_KEY_BL3_SFT_VAL, BL_KEY_BL3_REV_LOC,
};

DeviceEntry::DeviceEntry()
    : m_fileVerification(std::make_unique<FileVerifyEntry>())
{
}

// The result of the parse is not passed on. After a failure the entry keeps its defaults and the
// path, so callers who need to know must call parseFromJsonFile themselves.
DeviceEntry::DeviceEntry(const QString &path)
    : DeviceEntry()
{
    m_jsonFileName = path;
    parseFromJsonFile(path);
}

// Takes ownership of the record and of each pointer in the map. The caller must not delete them
// afterwards, and no pointer may appear twice. A null record is accepted and leaves
// m_fileVerification null, which is why its getters test it.
DeviceEntry::DeviceEntry(const QString &name, DeviceEntryTypes::DeviceType type, const QList<SerialRange> &ranges,
                         FileVerifyEntry *record, const QList<QString> &sftNumbers,
                         const QMap<QString, MemoryMapEntry *> &memoryMap)
    : m_deviceName(name)
    , m_deviceType(type)
    , m_serialNumberRanges(ranges)
    , m_fileVerification(record)
    , m_sftNumbers(sftNumbers)
{
    // Null pointers are skipped, so each stored token has a record and the loops over m_memoryMap
    // can dereference without a test.
    for (auto it = memoryMap.cbegin(); it != memoryMap.cend(); ++it) {
        if (it.value())
            m_memoryMap[it.key()].reset(it.value());
    }
    rebuildTokenIndex();
}

// Frees the owned records, so pointers obtained from getEntry must not outlive this object.
DeviceEntry::~DeviceEntry() = default;

// Returns false, leaving the members as they were, when the file is missing, cannot be opened or
// holds no non-empty JSON object. Otherwise it returns true, even if individual members are absent
// or malformed.
bool DeviceEntry::parseFromJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    // Invalid JSON, an array at the top level and an empty object all end up as an empty object,
    // so one check covers the three cases.
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    if (json.isEmpty()) {
        qCDebug(lcDeviceDictionary).noquote()
            << "File" << QStringLiteral("\"%1\"").arg(path) << "is empty or improperly formatted";
        return false;
    }

    if (json.contains(DE_KEY_DEVICE_TYPE)) {
        // Upper-casing makes the match independent of case, so the capitalised form written by
        // getJsonBlob can be read back. An unlisted name gives UNKNOWN, while an absent member
        // leaves the type unchanged.
        const QString typeText = json.value(DE_KEY_DEVICE_TYPE).toString().toUpper();
        m_deviceType = s_deviceTypeNames.key(typeText, DeviceEntryTypes::UNKNOWN);
    }

    m_deviceName = json.value(DE_KEY_DEVICE_NAME).toString();

    readSerialNumberRanges(json.value(DE_KEY_SERIAL_NUMBER_RANGES));
    readMemoryMap(json.value(DE_KEY_MEMORY_MAP));
    // Must come after readMemoryMap, because the index copies tokens and read addresses out of the
    // records.
    rebuildTokenIndex();
    readFileVerification(json.value(DE_KEY_FILE_VERIFICATION));
    readStaticValues(json.value(DE_KEY_STATIC_VALUES));

    if (json.contains(DE_KEY_DISCOVER_PORT)) {
        const QJsonValue port = json.value(DE_KEY_DISCOVER_PORT);
        // Only decimal text is accepted; a JSON number or malformed text selects 6038. Larger
        // values keep their low 16 bits, so "70000" gives 4464. Without the member, the port is
        // not touched.
        const auto parsed = port.isString() ? JsonNumbers::parseDecimal(port.toString(), 32) : std::nullopt;
        m_discoverPort = parsed ? quint16(*parsed & 0xFFFF) : quint16(6038);
    }

    readTintlockProfiles(json.value(DE_KEY_TINTLOCK_PROFILES));

    if (json.contains(DE_KEY_BOOTLOADER_INFO))
        readFacts(json.value(DE_KEY_BOOTLOADER_INFO), m_bootloaderTokenList, &m_bootloaderFacts);
    if (json.contains(DE_KEY_FIRMWARE))
        readFacts(json.value(DE_KEY_FIRMWARE), m_firmwareTokenList, &m_firmwareFacts);

    return true;
}

// Sorts the ranges into two lists: those with a product code go to the secondary list, the others
// to the main one. Ranges are appended, so parsing twice into one entry accumulates them.
void DeviceEntry::readSerialNumberRanges(const QJsonValue &ranges)
{
    if (!ranges.isArray())
        return;
    const QJsonArray array = ranges.toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject range = element.toObject();
        // A range needs both bounds to be present. A bound that is present but malformed is still
        // stored, as 0.
        if (!range.contains(DE_KEY_START) || !range.contains(DE_KEY_END))
            continue;
        const quint64 start = hex64(range.value(DE_KEY_START));
        const quint64 end = hex64(range.value(DE_KEY_END));
        if (range.contains(DE_KEY_PRODUCT_CODE))
            setSecondarySerialNumberRange(start, end, range.value(DE_KEY_PRODUCT_CODE).toString());
        else
            setSerialNumberRange(start, end);
    }
}

void DeviceEntry::readMemoryMap(const QJsonValue &memoryMap)
{
    if (!memoryMap.isArray())
        return;
    const QJsonArray array = memoryMap.toArray();
    for (const QJsonValue &element : array) {
        auto record = std::make_unique<MemoryMapEntry>(element.toObject());
        // The token has to be copied before the next line moves the record away. If a token occurs
        // twice, the later record replaces the earlier one and frees it.
        const QString token = record->getTokenName();
        m_memoryMap[token] = std::move(record);
    }
}

void DeviceEntry::readFileVerification(const QJsonValue &verification)
{
    if (!verification.isArray())
        return;
    if (!m_fileVerification)
        m_fileVerification = std::make_unique<FileVerifyEntry>();
    const QJsonArray array = verification.toArray();
    for (const QJsonValue &element : array) {
        // Each element overwrites the same record, so with several elements the last one counts.
        const FileVerifyEntry read(element.toObject());
        m_fileVerification->setVerified(read.getVerified());
        m_fileVerification->setVerifiedBy(read.getVerifiedBy());
        m_fileVerification->setVerifiedDate(read.getVerifiedDate());
    }
}

// Each array element is an object with a name and a value, whose keys are matched ignoring case.
// The members are walked one by one because a direct lookup would need the exact case.
void DeviceEntry::readStaticValues(const QJsonValue &statics)
{
    if (!statics.isArray())
        return;
    const QJsonArray array = statics.toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        QString name;
        quint16 value = 0;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it.key().compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0)
                name = it.value().toString();
            else if (it.key().compare(QStringLiteral("value"), Qt::CaseInsensitive) == 0)
                value = staticValue(it.value());
        }
        // An element without a value is stored as 0, and hasStaticValue then reports true for it.
        // A repeated name keeps the last value.
        m_staticValues.insert(name, value);
    }
}

// Fills two maps keyed by LED chemistry: one holds the profile id, the other a table from input
// mode to IO mode. Profiles lacking any of the three required members are skipped, and a later
// profile for the same chemistry replaces the earlier one.
void DeviceEntry::readTintlockProfiles(const QJsonValue &profiles)
{
    if (!profiles.isArray())
        return;
    const QJsonArray array = profiles.toArray();
    for (const QJsonValue &element : array) {
        const QJsonObject profile = element.toObject();
        if (!profile.contains(DE_KEY_LED_CHEMISTRY) || !profile.contains(DE_KEY_PROFILE_ID)
            || !profile.contains(DE_KEY_INPUT_MODE_MAP))
            continue;
        const QString chemistry = profile.value(DE_KEY_LED_CHEMISTRY).toString();
        const qint32 profileId = JsonNumbers::int32(profile.value(DE_KEY_PROFILE_ID)).value_or(0);
        // Going through quint32 stops sign extension: an id of -1 is stored as 4294967295, not as
        // a value with all 64 bits set.
        m_tintlockProfileIds.insert(chemistry, quint64(quint32(profileId)));
        QMap<quint64, quint64> modes;
        const QJsonObject modeMap = profile.value(DE_KEY_INPUT_MODE_MAP).toObject();
        for (auto it = modeMap.constBegin(); it != modeMap.constEnd(); ++it) {
            bool ok = false;
            // JSON object keys are text, so the input mode has to be parsed. Keys that are no
            // decimal integer all become mode 0, where the last one inserted wins.
            qint32 inputMode = it.key().toInt(&ok, 10);
            if (!ok)
                inputMode = 0;
            const qint32 ioMode = JsonNumbers::int32(it.value()).value_or(0);
            // Unlike the profile id, modes are sign-extended: -1 becomes 18446744073709551615.
            // getTintlockIoMode must be given the input mode in this same form.
            modes.insert(quint64(qint64(inputMode)), quint64(qint64(ioMode)));
        }
        m_tintlockIoModes.insert(chemistry, modes);
    }
}

// Returns a pointer that this object still owns, or null for an unknown token. It stays valid
// until the record is replaced or the entry is destroyed; the token getters below build on it and
// supply a default for null.
MemoryMapEntry *DeviceEntry::getEntry(const QString &token) const
{
    const auto it = m_memoryMap.find(token);
    return it == m_memoryMap.end() ? nullptr : it->second.get();
}

QList<quint16> DeviceEntry::getReadAddressForToken(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->getReadAddresses() : QList<quint16>();
}

QList<quint16> DeviceEntry::getWriteAddressForToken(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->getWriteAddresses() : QList<quint16>();
}

bool DeviceEntry::getUserConfigurableForToken(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->getUserConfigurable() : false;
}

// An unknown token counts as read-only, just as getUserConfigurableForToken reports it as not
// configurable.
bool DeviceEntry::getReadOnlyForToken(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->getReadOnly() : true;
}

// The 0 for an unknown token looks the same as a stored 0; deviceHasProperty tells them apart.
int DeviceEntry::getAccessCodeForToken(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->getAccessCode() : 0;
}

QList<QString> DeviceEntry::getCategoriesForToken(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->getCategories() : QList<QString>();
}

QString DeviceEntry::getTypeForToken(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->getType() : QString();
}

QHash<QString, QString> DeviceEntry::getValuesForToken(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->getValues() : QHash<QString, QString>();
}

// The two flags add their letters independently: both give "rw", only the configurable flag gives
// "w", and neither gives an empty text, as does an unknown token.
QString DeviceEntry::getAccessForToken(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    if (!entry)
        return QString();
    QString access;
    if (entry->getReadOnly())
        access += QLatin1Char('r');
    if (entry->getUserConfigurable())
        access += QLatin1Char('w');
    return access;
}

bool DeviceEntry::deviceHasProperty(const QString &token) const
{
    return getEntry(token) != nullptr;
}

bool DeviceEntry::propertyHasDefaultValue(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->hasDefaultValue() : false;
}

// Check propertyHasDefaultValue first, since 0 is also the answer for an unknown token.
quint16 DeviceEntry::getPropertyDefaultValue(const QString &token) const
{
    const MemoryMapEntry *entry = getEntry(token);
    return entry ? entry->getDefaultValue() : 0;
}

QString DeviceEntry::getDeviceTypeString() const
{
    return getDeviceTypeName(m_deviceType);
}

QString DeviceEntry::getDeviceTypeName(DeviceEntryTypes::DeviceType type)
{
    return s_deviceTypeNames.value(type, DE_TYPE_NAME_UNKNOWN);
}

// Only the first letter stays upper case, so a name "ABC" becomes "Abc".
QString DeviceEntry::capitalisedTypeName(DeviceEntryTypes::DeviceType type)
{
    const QString name = getDeviceTypeName(type);
    return name.left(1).toUpper() + name.mid(1).toLower();
}

// Writes to the token only on success, so the caller's text survives a miss. The pointer must not
// be null when the address is found.
bool DeviceEntry::findTokenReadingAddress(quint16 address, QString *token) const
{
    const auto it = m_readTokens.constFind(address);
    if (it == m_readTokens.constEnd())
        return false;
    *token = it.value();
    return true;
}

// Rebuilds both lists from scratch, so renamed or replaced tokens leave nothing stale behind.
void DeviceEntry::rebuildTokenIndex()
{
    m_tokenNames.clear();
    m_readTokens.clear();
    for (const auto &[token, entry] : m_memoryMap) {
        m_tokenNames << token;
        for (const quint16 address : entry->getReadAddresses()) {
            // When several tokens share a read address, the first one met in map order keeps it:
            // if A comes before B and both read address 5, the lookup for 5 gives A.
            if (!m_readTokens.contains(address))
                m_readTokens.insert(address, token);
        }
    }
}

QStringList DeviceEntry::getStaticTokenNames() const
{
    return m_staticValues.keys();
}

bool DeviceEntry::hasStaticValue(const QString &name) const
{
    return m_staticValues.contains(name);
}

quint16 DeviceEntry::getStaticValue(const QString &name) const
{
    return m_staticValues.value(name, 0);
}

bool DeviceEntry::getFileVerified() const
{
    return m_fileVerification ? m_fileVerification->getVerified() : false;
}

QString DeviceEntry::getFileVerifiedBy() const
{
    return m_fileVerification ? m_fileVerification->getVerifiedBy() : FileVerifyEntry::notVerifiedText();
}

QString DeviceEntry::getFileVerifiedDate() const
{
    return m_fileVerification ? m_fileVerification->getVerifiedDate() : FileVerifyEntry::notVerifiedText();
}

quint64 DeviceEntry::getTintlockProfileId(const QString &ledChemistry) const
{
    return m_tintlockProfileIds.value(ledChemistry, 0);
}

// An unknown chemistry yields an empty inner map, so it gives 0 in the same way as an unknown
// input mode.
quint64 DeviceEntry::getTintlockIoMode(const QString &ledChemistry, quint64 inputMode) const
{
    return m_tintlockIoModes.value(ledChemistry).value(inputMode, 0);
}

QList<quint64> DeviceEntry::getTintlockIOModes(const QString &ledChemistry) const
{
    return m_tintlockIoModes.value(ledChemistry).keys();
}

QStringList DeviceEntry::getLEDChemistries() const
{
    return m_tintlockIoModes.keys();
}

// Missing members read as the text "0"; malformed texts give 0.
quint32 DeviceEntry::readFirmwareHex(const QString &key) const
{
    // The base is chosen by the reader, not by the file. readFacts stores the JSON number 100 as
    // the text "100", which is read here as hexadecimal 256 but by the decimal reader as 100.
    return quint32(JsonNumbers::parseHex(m_firmwareFacts.value(key, QStringLiteral("0")), 32).value_or(0));
}

quint32 DeviceEntry::readFirmwareDecimal(const QString &key) const
{
    return quint32(JsonNumbers::parseDecimal(m_firmwareFacts.value(key, QStringLiteral("0")), 32).value_or(0));
}

quint32 DeviceEntry::readBootloaderHex(const QString &key) const
{
    return quint32(JsonNumbers::parseHex(m_bootloaderFacts.value(key, QStringLiteral("0")), 32).value_or(0));
}

quint32 DeviceEntry::readBootloaderDecimal(const QString &key) const
{
    return quint32(JsonNumbers::parseDecimal(m_bootloaderFacts.value(key, QStringLiteral("0")), 32).value_or(0));
}

// Static values have 16 bits, so a fallback is at most 65535 even where the getter returns 32
// bits.
quint16 DeviceEntry::staticFallback(const QString &name) const
{
    return hasStaticValue(name) ? getStaticValue(name) : 0;
}

quint16 DeviceEntry::getBootloaderPageSize() const
{
    return quint16(readBootloaderDecimal(BL_KEY_PAGE_SIZE) & 0xFFFF);
}

quint32 DeviceEntry::getBootloaderWordSize() const
{
    return readBootloaderDecimal(BL_KEY_WORD_SIZE);
}

// The word count is read as hexadecimal although the word size is decimal: the text "20" means 32
// words here but a size of 20 there.
quint32 DeviceEntry::getBootloaderWordCount() const
{
    return readBootloaderHex(BL_KEY_WORD_COUNT);
}

quint32 DeviceEntry::getBootloaderVersionLocation() const
{
    return readBootloaderHex(BL_KEY_VER_LOC);
}

quint32 DeviceEntry::getBootloaderMagicLocation() const
{
    return readBootloaderHex(BL_KEY_MAGIC_LOC);
}

quint32 DeviceEntry::getBootloaderMagicFlag() const
{
    return readBootloaderHex(BL_KEY_MAGIC_FLAG);
}

quint16 DeviceEntry::getBootloaderFWMajorVersion() const
{
    return quint16(readBootloaderDecimal(BL_KEY_FIRMWARE_MAJOR_VERSION) & 0xFFFF);
}

QString DeviceEntry::getBootloadId() const
{
    return m_bootloaderFacts.value(BL_KEY_BLID);
}

// Tries the "Firmware" member, then the static value. There is no bootloader step, so 0 means that
// neither gave a number.
quint16 DeviceEntry::getFirmwareFileNumber() const
{
    const quint16 value = quint16(readFirmwareDecimal(FW_KEY_NUMBER) & 0xFFFF);
    return value != 0 ? value : staticFallback(s_staticSftNumber);
}

quint32 DeviceEntry::getFirmwareFileLocation() const
{
    const quint32 value = readFirmwareHex(FW_KEY_LOCATION);
    return value != 0 ? value : staticFallback(s_staticSftLocation);
}

// Tries the "Firmware" member, then the static value, then the bootloader value, and takes the
// first that is not 0. An explicit 0 therefore cannot override a later source. Word size, word
// count and page size follow the same order.
quint32 DeviceEntry::getFirmwareFileVersionLocation() const
{
    if (const quint32 value = readFirmwareHex(FW_KEY_VERSION_LOCATION))
        return value;
    if (const quint16 value = staticFallback(s_staticAppVersionLocation))
        return value;
    return getBootloaderVersionLocation();
}

quint32 DeviceEntry::getFirmwareFileWordSize() const
{
    if (const quint32 value = readFirmwareDecimal(FW_KEY_WORD_SIZE))
        return value;
    if (const quint16 value = staticFallback(s_staticSftWordSize))
        return value;
    return getBootloaderWordSize();
}

quint32 DeviceEntry::getFirmwareFileWordCount() const
{
    if (const quint32 value = readFirmwareHex(FW_KEY_WORD_COUNT))
        return value;
    if (const quint16 value = staticFallback(s_staticSftWordCount))
        return value;
    return getBootloaderWordCount();
}

quint16 DeviceEntry::getFirmwareFilePageSize() const
{
    // The cut to 16 bits happens before the test, so a page size of 65536 becomes 0 and moves on
    // to the static value.
    if (const quint16 value = quint16(readFirmwareDecimal(FW_KEY_PAGE_SIZE) & 0xFFFF))
        return value;
    if (const quint16 value = staticFallback(s_staticSftPageSize))
        return value;
    return getBootloaderPageSize();
}

// Goes straight from the "Firmware" member to the bootloader value, with no static value between
// them; the two magic getters below do the same.
quint16 DeviceEntry::getFirmwareFileFirmwareMajorVersion() const
{
    if (const quint16 value = quint16(readFirmwareDecimal(FW_KEY_FIRMWARE_MAJOR_VERSION) & 0xFFFF))
        return value;
    return getBootloaderFWMajorVersion();
}

quint32 DeviceEntry::getFirmwareFileMagicLocation() const
{
    if (const quint32 value = readFirmwareHex(FW_KEY_MAGIC_LOCATION))
        return value;
    return getBootloaderMagicLocation();
}

quint32 DeviceEntry::getFirmwareFileMagicFlag() const
{
    if (const quint32 value = readFirmwareHex(FW_KEY_MAGIC_FLAG))
        return value;
    return getBootloaderMagicFlag();
}

// A missing or unlisted update type ends as NONE in matchName, so callers need to handle that
// result.
FirmwareUpdateType DeviceEntry::getFirmwareUpdateType() const
{
    return matchName(m_firmwareFacts.value(FW_KEY_UPDATE_TYPE), s_updateTypeNames);
}

FirmwareFileType DeviceEntry::getFirmwareFileType() const
{
    return matchName(m_firmwareFacts.value(FW_KEY_FILE_TYPE), s_fileTypeNames);
}

// Appends a range instead of replacing the existing ones, and does not check that start is below
// end.
void DeviceEntry::setSerialNumberRange(quint64 start, quint64 end)
{
    m_serialNumberRanges.append({start, end});
}

void DeviceEntry::setSecondarySerialNumberRange(quint64 start, quint64 end, const QString &productCode)
{
    m_secondarySerialNumberRanges.append({start, end, productCode});
}

// Does nothing if the token exists, so an existing record is never overwritten here.
void DeviceEntry::addMemoryMapEntry(const QString &token, bool userConfigurable, bool readOnly, quint16 address)
{
    if (m_memoryMap.count(token) != 0)
        return;
    m_memoryMap[token] =
        std::make_unique<MemoryMapEntry>(token, userConfigurable, readOnly, QList<unsigned short>{address});
    rebuildTokenIndex();
}

// Moves a record to a new key. An unknown old token is ignored, and a record already stored under
// the new token is replaced.
void DeviceEntry::updateTokenName(const QString &oldToken, const QString &newToken)
{
    auto it = m_memoryMap.find(oldToken);
    if (it == m_memoryMap.end())
        return;
    // The record must be moved out before the erase, which would otherwise destroy it. Only
    // ownership moves, so pointers to this record remain valid.
    std::unique_ptr<MemoryMapEntry> record = std::move(it->second);
    m_memoryMap.erase(it);
    // The record carries its own token name, which has to change together with the map key.
    record->updateTokenName(oldToken, newToken);
    m_memoryMap[newToken] = std::move(record);
    rebuildTokenIndex();
}

// Builds five members from the current state. Ranges with a product code, static values, the
// discover port, Tintlock profiles and firmware or bootloader facts are not part of the result.
QJsonObject DeviceEntry::getJsonBlob() const
{
    QJsonObject json;
    json.insert(DE_KEY_DEVICE_TYPE, capitalisedTypeName(m_deviceType));
    json.insert(DE_KEY_DEVICE_NAME, m_deviceName);
    json.insert(DE_KEY_SERIAL_NUMBER_RANGES, constructSerialRangesJsonArray());
    json.insert(DE_KEY_MEMORY_MAP, constructMemMapJsonArray());
    json.insert(DE_KEY_FILE_VERIFICATION, constructFileVerifyJsonArray());
    return json;
}

QJsonArray DeviceEntry::constructSerialRangesJsonArray() const
{
    QJsonArray array;
    for (const SerialRange &range : m_serialNumberRanges) {
        QJsonObject object;
        // Bounds are written as base 16 text because hex64 reads them that way: 255 becomes "ff".
        object.insert(DE_KEY_START, QString::number(range.first, 16));
        object.insert(DE_KEY_END, QString::number(range.second, 16));
        array.append(object);
    }
    return array;
}

QJsonArray DeviceEntry::constructMemMapJsonArray() const
{
    QJsonArray array;
    for (const auto &entry : m_memoryMap)
        array.append(entry.second->constructMemMapJsonArray());
    return array;
}

QJsonArray DeviceEntry::constructFileVerifyJsonArray() const
{
    // The single object is wrapped in an array because readFileVerification ignores anything else.
    QJsonObject object;
    object.insert(FV_KEY_VERIFIED, getFileVerified());
    object.insert(FV_KEY_VERIFIED_BY, getFileVerifiedBy());
    object.insert(FV_KEY_VERIFIED_DATE, getFileVerifiedDate());
    return QJsonArray{object};
}

// Collects the whole text first and logs it as one message. The text is built even when the
// category's debug output is turned off.
void DeviceEntry::dump() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Device Dump:") + crlf;
    text += QStringLiteral("Device Type: ") + capitalisedTypeName(m_deviceType) + crlf;
    text += QStringLiteral("Device Name: ") + m_deviceName + crlf;
    text += QStringLiteral("Device Serial Number Ranges: ") + crlf;
    for (const SerialRange &range : m_serialNumberRanges) {
        text += QLatin1Char('\t') + QString::number(range.first, 16) + QStringLiteral(" - ")
            + QString::number(range.second, 16) + crlf;
    }
    text += crlf;
    text += QStringLiteral("SFT Numbers: ") + crlf;
    text +=
        QStringLiteral("Verified : ") + (getFileVerified() ? QStringLiteral("true") : QStringLiteral("false")) + crlf;
    text += QStringLiteral("Verified By: ") + getFileVerifiedBy() + crlf;
    text += QStringLiteral("Verified Date: ") + getFileVerifiedDate() + crlf;
    for (const auto &entry : m_memoryMap)
        text += entry.second->dump() + crlf;
    // Without noquote the stream would add quotes and print the line breaks as escape sequences.
    qCDebug(lcDeviceDictionary).noquote() << text;
}
