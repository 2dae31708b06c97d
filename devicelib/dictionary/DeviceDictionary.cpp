/*
 * Keeps the device models read from a folder of JSON files and answers questions about a device by
 * its serial number. Two tables lead from a serial range to a model: the primary one by range
 * alone, the secondary one by range and product code; both hold plain pointers into m_models,
 * which owns the models. Most getters find a model through findDevice() or selectedModel(), pass
 * the question on, and return a neutral value when no model fits. The editing methods write a
 * model's file first and change the tables only after that succeeded, so a failed save leaves the
 * loaded models as they were.
 */
#include "dictionary/DeviceDictionary.h"

#include "dictionary/DeviceDictionaryConstants.h"
#include "dictionary/DeviceDictionaryLogging.h"
#include "dictionary/DeviceModelFiles.h"
#include "dictionary/JsonNumbers.h"
#include "dictionary/ZQUtilities.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

// Set by the first getInstance() and reset by requestDelete(), so a later getInstance() builds a
// new dictionary and reads the folder again.
DeviceDictionary *DeviceDictionary::s_instance = nullptr;

namespace {

// Both ends belong to the range: 0x100 to 0x1FF holds 0x100 and 0x1FF, but not 0x200.
bool holds(const DeviceDictionary::SerialRange &range, quint64 serial)
{
    return range.first <= serial && serial <= range.second;
}

// The model id of a product code: the hexadecimal number after the first
// "D." of its first group, in decimal; empty when there is none.
QString modelIdOf(const QString &productCode)
{
    // Only the text before the first dash counts. "D.10D.20-7" gives the group "D.10D.20"; the
    // digits run from index 2 to the next "D." at index 4, so "10" is parsed as hexadecimal and
    // the result is "16". With no second "D." the digits run to the end of the group.
    const QString group = productCode.section(QLatin1Char('-'), 0, 0);
    const int start = group.indexOf(QStringLiteral("D."));
    if (start < 0)
        return QString();
    const int from = start + 2;
    const int next = group.indexOf(QStringLiteral("D."), from);
    const QString digits = next < 0 ? group.mid(from) : group.mid(from, next - from);
    const auto number = JsonNumbers::parseHex(digits, 32);
    // Going through a number drops leading zeros and letter case, so "D.001a" and "D.1A" both give
    // "26". Text that does not parse gives the same empty result as a missing "D.".
    return number ? QString::number(*number) : QString();
}

// The value of a model's getter; 0 without a model.
template <typename T>
T forward(const DeviceEntry *model, T (DeviceEntry::*getter)() const)
{
    // T(0) rather than a plain 0 lets the same helper serve getters that return an enumeration,
    // such as getFirmwareFileType(), as well as those that return integers.
    return model ? (model->*getter)() : T(0);
}

} // namespace

// The first call reads the whole model folder before it returns; later calls hand out the same
// object until requestDelete() is given it.
DeviceDictionary *DeviceDictionary::getInstance()
{
    if (!s_instance)
        s_instance = new DeviceDictionary(DEVICE_CONFIG_FOLDER);
    return s_instance;
}

void DeviceDictionary::requestDelete(DeviceDictionary *dictionary)
{
    if (!dictionary)
        return;
    // The shared pointer is cleared before the delete so that getInstance() cannot return a
    // destroyed object. A dictionary that is not the shared one is deleted without touching that
    // pointer.
    if (dictionary == s_instance)
        s_instance = nullptr;
    delete dictionary;
}

DeviceDictionary::DeviceDictionary(const QString &folder)
{
    // The keypad bounds do not come from the model files; they are set even when no folder is
    // given, so isKeystraUToneKeypad() works without a loaded model.
    m_keypadStart = ZQUtilities::serialNumberToInt(QStringLiteral("FDB60000"));
    m_keypadEnd = ZQUtilities::serialNumberToInt(QStringLiteral("FDB6FFFF"));
    if (!folder.isEmpty())
        loadJsonData(folder);
}

DeviceDictionary::~DeviceDictionary()
{
    // The tables point at models owned by m_models, so they are emptied before the models are
    // destroyed.
    m_serialRanges.clear();
    m_secondarySerialRanges.clear();
    m_models.clear();
}

void DeviceDictionary::loadJsonData(const QString &folder)
{
    // Looks at the files directly in the folder and not in its subfolders. QDirIterator does not
    // sort, so nothing here may depend on the order in which the models are loaded.
    QDirIterator it(folder, {DEVICE_CONFIG_FILTER}, QDir::Files);
    while (it.hasNext()) {
        // The model is held by a local unique_ptr until the end of the pass; one that is skipped
        // below is destroyed there and leaves no pointer in the tables.
        auto model = std::make_unique<DeviceEntry>(it.next());
        const QList<SerialRange> ranges = model->getSerialNumberRanges();
        const QList<SecondarySerialRange> secondary = model->getSecondarySerialNumberRanges();
        if (ranges.isEmpty() && secondary.isEmpty())
            continue; // could never be found
        for (const SerialRange &range : ranges) {
            const auto existing = m_serialRanges.constFind(range);
            // An identical range in two files is only logged, and the insert below runs either
            // way. Ranges that merely overlap are not noticed here, because the lookup compares
            // the complete key.
            if (existing != m_serialRanges.constEnd()) {
                const QString holder = existing.value() ? existing.value()->getDeviceName() : QString();
                qCDebug(lcDeviceDictionary).noquote().nospace()
                    << "DeviceDictionary - Duplicated sn range " << Qt::hex << range.first << "-" << range.second
                    << Qt::dec << " " << holder << " is duplicated by " << model->getDeviceName();
            }
            m_serialRanges.insert(range, model.get());
        }
        for (const SecondarySerialRange &range : secondary)
            m_secondarySerialRanges.insert(range, model.get());
        // Ownership moves last: the inserts above still need model.get(), which would be null
        // after the move. The model itself stays at the same address, so the pointers in the
        // tables remain valid.
        m_models.push_back(std::move(model));
    }
}

// --- Finding a model -------------------------------------------------------

DeviceEntry *DeviceDictionary::findDevice(quint64 serial) const
{
    // A linear search in table order; when ranges of two models overlap, the first one met wins. A
    // serial outside every primary range gives null, which the callers turn into their neutral
    // value.
    for (auto it = m_serialRanges.cbegin(); it != m_serialRanges.cend(); ++it) {
        if (it.value() && holds(it.key(), serial))
            return it.value();
    }
    return nullptr;
}

// Secondary ranges may share serials and differ in product code, so the result is a list. It has
// one entry for each matching range, and a model appears twice when two of its ranges hold the
// serial.
QList<DeviceEntry *> DeviceDictionary::findSecondaryDevice(quint64 serial) const
{
    QList<DeviceEntry *> models;
    for (auto it = m_secondarySerialRanges.cbegin(); it != m_secondarySerialRanges.cend(); ++it) {
        if (it.value() && it.key().contains(serial))
            models << it.value();
    }
    return models;
}

DeviceEntry *DeviceDictionary::findSecondaryDevice(quint64 serial, const QString &productCode) const
{
    // Only the first six characters of the product codes are compared, without regard to case:
    // "D.10AB-1" and "d.10ab-9" match. A shorter code is taken whole, so "D.10" does not match
    // "D.10AB".
    const QString wanted = productCode.left(6);
    for (auto it = m_secondarySerialRanges.cbegin(); it != m_secondarySerialRanges.cend(); ++it) {
        if (it.value() && it.key().contains(serial)
            && it.key().productCode.left(6).compare(wanted, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return nullptr;
}

// The model id is compared as decimal text, the form modelIdOf() produces: a range with product
// code "D.10" is found with "16", not with "10". Ranges whose product code yields no id are passed
// over.
DeviceEntry *DeviceDictionary::findSecondaryDeviceByModelID(quint64 serial, const QString &modelId) const
{
    for (auto it = m_secondarySerialRanges.cbegin(); it != m_secondarySerialRanges.cend(); ++it) {
        if (!it.value() || !it.key().contains(serial))
            continue;
        const QString id = modelIdOf(it.key().productCode);
        if (!id.isEmpty() && id.compare(modelId, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return nullptr;
}

// Decides for the getters that take a product code which table is used. An empty code means the
// primary model; any other code searches the secondary ranges only and does not fall back to the
// primary model when nothing matches.
DeviceEntry *DeviceDictionary::selectedModel(quint64 serial, const QString &productCode) const
{
    return productCode.isEmpty() ? findDevice(serial) : findSecondaryDevice(serial, productCode);
}

bool DeviceDictionary::isSupportedDevice(quint64 serial) const
{
    return findDevice(serial) != nullptr;
}

bool DeviceDictionary::isSupportedDevice(quint64 serial, const QString &productCode) const
{
    return selectedModel(serial, productCode) != nullptr;
}

bool DeviceDictionary::hasSecondaryDevices(quint64 serial) const
{
    return !findSecondaryDevice(serial).isEmpty();
}

// Asks for exactly this range as a key, not whether its serials are covered: with 0x100 to 0x1FF
// loaded, 0x100 to 0x17F is not contained. Use isSupportedDevice() to ask about a serial.
bool DeviceDictionary::contains(const SerialRange &range) const
{
    const auto it = m_serialRanges.constFind(range);
    return it != m_serialRanges.constEnd() && it.value();
}

// Returns the ranges the model itself lists, which can differ from the keys that lead to it in the
// table; getKeysWithValue() gives the latter.
QList<DeviceDictionary::SerialRange> DeviceDictionary::findSerialRangeForDevice(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getSerialNumberRanges() : QList<SerialRange>();
}

QList<std::pair<QString, QString>> DeviceDictionary::findSerialRangeList(const QString &name) const
{
    QList<std::pair<QString, QString>> texts;
    // The name is first turned into a base serial, and the primary model holding that serial
    // supplies the ranges. The texts are lowercase hexadecimal without prefix or padding, so a
    // start of 0xFDB60000 becomes "fdb60000".
    const DeviceEntry *model = findDevice(getBaseSerialNumberForDevice(name));
    if (!model)
        return texts;
    for (const SerialRange &range : model->getSerialNumberRanges())
        texts.append({QString::number(range.first, 16), QString::number(range.second, 16)});
    return texts;
}

// Finds the start of the first range whose model has this name, ignoring case, with primary ranges
// before secondary ones. 0 stands for "not found", so callers cannot tell an unknown name from a
// range that starts at 0.
quint64 DeviceDictionary::getBaseSerialNumberForDevice(const QString &name) const
{
    for (auto it = m_serialRanges.cbegin(); it != m_serialRanges.cend(); ++it) {
        if (it.value() && it.value()->getDeviceName().compare(name, Qt::CaseInsensitive) == 0) {
            if (it.key().first != 0)
                return it.key().first;
            // A primary range starting at 0 cannot be reported as a result, since 0 means not
            // found; the search ends here and the secondary ranges get their turn.
            break;
        }
    }
    for (auto it = m_secondarySerialRanges.cbegin(); it != m_secondarySerialRanges.cend(); ++it) {
        if (it.value() && it.value()->getDeviceName().compare(name, Qt::CaseInsensitive) == 0)
            return it.key().start;
    }
    return 0;
}

// Same order and same meaning of 0 as the lookup by name, but the range is chosen by the serial it
// holds. For a serial of 0x123 in a range from 0x100 to 0x1FF the result is 0x100.
quint64 DeviceDictionary::getBaseSerialNumberForDevice(quint64 serial) const
{
    for (auto it = m_serialRanges.cbegin(); it != m_serialRanges.cend(); ++it) {
        if (it.value() && holds(it.key(), serial)) {
            if (it.key().first != 0)
                return it.key().first;
            break;
        }
    }
    for (auto it = m_secondarySerialRanges.cbegin(); it != m_secondarySerialRanges.cend(); ++it) {
        if (it.value() && it.key().contains(serial))
            return it.key().start;
    }
    return 0;
}

// A model can have several secondary ranges; this gives the product code of the first one met in
// the table, or an empty string when no secondary model has the name.
QString DeviceDictionary::getBaseProductCodeForSecondaryDevice(const QString &name) const
{
    for (auto it = m_secondarySerialRanges.cbegin(); it != m_secondarySerialRanges.cend(); ++it) {
        if (it.value() && it.value()->getDeviceName().compare(name, Qt::CaseInsensitive) == 0)
            return it.key().productCode;
    }
    return QString();
}

bool DeviceDictionary::isValidSerialNumberForDevice(quint64 serial, const QString &name) const
{
    // Secondary models are tried first, as several may share the serial; the single primary model
    // decides otherwise. Names must match exactly here, including case, unlike in
    // getBaseSerialNumberForDevice().
    for (const DeviceEntry *model : findSecondaryDevice(serial)) {
        if (model->getDeviceName() == name)
            return true;
    }
    const DeviceEntry *model = findDevice(serial);
    return model && model->getDeviceName() == name;
}

// --- Names, types and lists ------------------------------------------------

QString DeviceDictionary::getDeviceName(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getDeviceName() : UNKNOWN_DEVICE;
}

QString DeviceDictionary::getDeviceName(quint64 serial, const QString &productCode) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model ? model->getDeviceName() : UNKNOWN_DEVICE;
}

QString DeviceDictionary::getFirstValidDeviceName(quint64 serial) const
{
    // The primary model has priority; a secondary one is named only for a serial outside the
    // primary ranges. When several secondary models fit, the first in table order is used.
    if (const DeviceEntry *model = findDevice(serial))
        return model->getDeviceName();
    const QList<DeviceEntry *> secondary = findSecondaryDevice(serial);
    return secondary.isEmpty() ? UNKNOWN_DEVICE : secondary.first()->getDeviceName();
}

QString DeviceDictionary::getSecondaryDeviceName(quint64 serial, const QString &ledChemistry) const
{
    // The LED chemistry picks between secondary models that share a serial. The first model
    // listing it wins, and a primary model is not considered.
    for (const DeviceEntry *model : findSecondaryDevice(serial)) {
        if (model->getLEDChemistries().contains(ledChemistry))
            return model->getDeviceName();
    }
    return UNKNOWN_DEVICE;
}

DeviceEntryTypes::DeviceType DeviceDictionary::getDeviceType(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getDeviceType() : DeviceEntryTypes::UNKNOWN;
}

QStringList DeviceDictionary::getUniqueDeviceEntryNames() const
{
    QStringList names;
    // A model is met once for each of its ranges, so the names are checked for repeats. Models
    // that have only secondary ranges do not appear.
    for (auto it = m_serialRanges.cbegin(); it != m_serialRanges.cend(); ++it) {
        if (it.value() && !names.contains(it.value()->getDeviceName()))
            names << it.value()->getDeviceName();
    }
    return names;
}

QList<quint64> DeviceDictionary::getDevicesByType(DeviceEntryTypes::DeviceType type) const
{
    QList<quint64> starts;
    // Repeats are recognised by name, not by model: two models with the same name yield one entry,
    // the start of the first range met. The serial returned can be passed to the lookups as a
    // sample of that model.
    QSet<QString> taken;
    for (auto it = m_serialRanges.cbegin(); it != m_serialRanges.cend(); ++it) {
        const DeviceEntry *model = it.value();
        if (!model || model->getDeviceType() != type || taken.contains(model->getDeviceName()))
            continue;
        taken.insert(model->getDeviceName());
        starts << it.key().first;
    }
    return starts;
}

// Start and product code come from the same range and belong together, because the start alone may
// be shared by several secondary models.
QList<std::pair<quint64, QString>> DeviceDictionary::getSecondaryDevicesByType(DeviceEntryTypes::DeviceType type) const
{
    QList<std::pair<quint64, QString>> result;
    QSet<QString> taken;
    for (auto it = m_secondarySerialRanges.cbegin(); it != m_secondarySerialRanges.cend(); ++it) {
        const DeviceEntry *model = it.value();
        if (!model || model->getDeviceType() != type || taken.contains(model->getDeviceName()))
            continue;
        taken.insert(model->getDeviceName());
        result.append({it.key().start, it.key().productCode});
    }
    return result;
}

QStringList DeviceDictionary::getSecondaryDeviceNamesByType(DeviceEntryTypes::DeviceType type, bool excludeP0801) const
{
    QStringList names;
    for (auto it = m_secondarySerialRanges.cbegin(); it != m_secondarySerialRanges.cend(); ++it) {
        const DeviceEntry *model = it.value();
        if (!model || model->getDeviceType() != type || names.contains(model->getDeviceName()))
            continue;
        const QString name = model->getDeviceName();
        // The test uses the product code of the first range found under this name, not that of the
        // current range, so all ranges of a name are kept or left out together.
        if (excludeP0801 && getBaseProductCodeForSecondaryDevice(name).contains(QStringLiteral("R.0801")))
            continue;
        names << name;
    }
    return names;
}

QStringList DeviceDictionary::findDevicesWithProperty(const QString &token) const
{
    QStringList names;
    // An empty token is answered before any model is asked. The search below covers the primary
    // ranges only and names each device once.
    if (token.isEmpty())
        return names;
    for (auto it = m_serialRanges.cbegin(); it != m_serialRanges.cend(); ++it) {
        const DeviceEntry *model = it.value();
        if (model && model->deviceHasProperty(token) && !names.contains(model->getDeviceName()))
            names << model->getDeviceName();
    }
    return names;
}

QString DeviceDictionary::getJsonFileName(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getJsonFileName() : QString();
}

bool DeviceDictionary::getFileVerified(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getFileVerified() : false;
}

QString DeviceDictionary::getFileVerifiedBy(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    // Without a model the result is the text FileVerifyEntry uses for "not verified", so a display
    // needs no special case for unknown serials.
    return model ? model->getFileVerifiedBy() : FileVerifyEntry::notVerifiedText();
}

QString DeviceDictionary::getFileVerifiedDate(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getFileVerifiedDate() : FileVerifyEntry::notVerifiedText();
}

// --- Properties ------------------------------------------------------------

QStringList DeviceDictionary::getTokenList(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getDeviceTokenNames() : QStringList();
}

QStringList DeviceDictionary::getSecondaryTokenList(quint64 serial) const
{
    QStringList tokens;
    // The set answers whether a token was already taken, while the list keeps the order of first
    // appearance. Tokens shared by several secondary models are therefore listed once, at their
    // first place.
    QSet<QString> seen;
    for (const DeviceEntry *model : findSecondaryDevice(serial)) {
        for (const QString &token : model->getDeviceTokenNames()) {
            if (!seen.contains(token)) {
                seen.insert(token);
                tokens << token;
            }
        }
    }
    return tokens;
}

QStringList DeviceDictionary::getSecondaryTokenList(quint64 serial, const QString &productCode) const
{
    // Without this check an empty product code would be compared like any other. Here it means
    // that no secondary model was chosen, and the primary model is not used in its place as
    // selectedModel() would do.
    if (productCode.isEmpty())
        return QStringList();
    const DeviceEntry *model = findSecondaryDevice(serial, productCode);
    return model ? model->getDeviceTokenNames() : QStringList();
}

QStringList DeviceDictionary::getSecondaryTokenListByModelID(quint64 serial, const QString &modelId) const
{
    const DeviceEntry *model = findSecondaryDeviceByModelID(serial, modelId);
    return model ? model->getDeviceTokenNames() : QStringList();
}

QStringList DeviceDictionary::getStaticTokenList(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getStaticTokenNames() : QStringList();
}

QStringList DeviceDictionary::getStaticTokenList(quint64 serial, const QString &productCode) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model ? model->getStaticTokenNames() : QStringList();
}

QList<quint16> DeviceDictionary::getTokenReadAddresses(quint64 serial, const QString &token) const
{
    // The primary model answers first. If it has no read address for the token, whether or not it
    // knows the token, the secondary models are asked in turn and the first non-empty list is
    // returned; lists of different models are not merged.
    if (const DeviceEntry *model = findDevice(serial)) {
        const QList<quint16> addresses = model->getReadAddressForToken(token);
        if (!addresses.isEmpty())
            return addresses;
    }
    for (const DeviceEntry *model : findSecondaryDevice(serial)) {
        const QList<quint16> addresses = model->getReadAddressForToken(token);
        if (!addresses.isEmpty())
            return addresses;
    }
    return {};
}

// Works like getTokenReadAddresses() with the write addresses. An empty list means that none of
// the models for this serial gives the token an address to write to.
QList<quint16> DeviceDictionary::getTokenWriteAddresses(quint64 serial, const QString &token) const
{
    if (const DeviceEntry *model = findDevice(serial)) {
        const QList<quint16> addresses = model->getWriteAddressForToken(token);
        if (!addresses.isEmpty())
            return addresses;
    }
    for (const DeviceEntry *model : findSecondaryDevice(serial)) {
        const QList<quint16> addresses = model->getWriteAddressForToken(token);
        if (!addresses.isEmpty())
            return addresses;
    }
    return {};
}

QString DeviceDictionary::getTokenNameWithReadAddresses(quint64 serial, quint16 address) const
{
    // Without secondary models the model's own address index gives the
    // same first token as the walk over its tokens below.
    const QList<DeviceEntry *> secondary = findSecondaryDevice(serial);
    if (secondary.isEmpty()) {
        const DeviceEntry *model = findDevice(serial);
        QString token;
        if (model && model->findTokenReadingAddress(address, &token))
            return token;
        return UNKNOWN_TOKEN;
    }
    // Primary tokens come first and so win when two tokens cover the address. Each token is judged
    // by the list getTokenReadAddresses() returns: if the primary model has read addresses for a
    // token, those of a secondary model for the same token are not compared.
    const QStringList candidates = getTokenList(serial) + getSecondaryTokenList(serial);
    for (const QString &token : candidates) {
        if (getTokenReadAddresses(serial, token).contains(address))
            return token;
    }
    return UNKNOWN_TOKEN;
}

QString DeviceDictionary::getTokenNameWithReadAddresses(quint64 serial, const QString &productCode,
                                                        quint16 address) const
{
    // The product code narrows which secondary tokens are tried; with an empty code only the
    // tokens of the primary model are candidates.
    const QStringList candidates = getTokenList(serial) + getSecondaryTokenList(serial, productCode);
    for (const QString &token : candidates) {
        if (getTokenReadAddresses(serial, token).contains(address))
            return token;
    }
    return UNKNOWN_TOKEN;
}

QString DeviceDictionary::getTokenNameWithWriteAddresses(quint64 serial, quint16 address) const
{
    // Reverse lookup for write addresses, with the same order of candidates as for reading. It
    // resolves the addresses anew for every token, so its cost grows with the number of tokens and
    // models.
    const QStringList candidates = getTokenList(serial) + getSecondaryTokenList(serial);
    for (const QString &token : candidates) {
        if (getTokenWriteAddresses(serial, token).contains(address))
            return token;
    }
    return UNKNOWN_TOKEN;
}

bool DeviceDictionary::getUserConfigurable(quint64 serial, const QString &token) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getUserConfigurableForToken(token) : false;
}

// False is also the answer for a serial without a primary model, so it does not prove that the
// token can be written; getTokenWriteAddresses() tells whether there is an address for it.
bool DeviceDictionary::getReadOnly(quint64 serial, const QString &token) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getReadOnlyForToken(token) : false;
}

int DeviceDictionary::getAccessCode(quint64 serial, const QString &token) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getAccessCodeForToken(token) : 0;
}

QList<QString> DeviceDictionary::getCategories(quint64 serial, const QString &token) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getCategoriesForToken(token) : QList<QString>();
}

QString DeviceDictionary::getType(quint64 serial, const QString &token) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getTypeForToken(token) : QString();
}

QHash<QString, QString> DeviceDictionary::getValidValues(quint64 serial, const QString &token) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getValuesForToken(token) : QHash<QString, QString>();
}

bool DeviceDictionary::deviceHasProperty(quint64 serial, const QString &token) const
{
    const DeviceEntry *model = findDevice(serial);
    return model && model->deviceHasProperty(token);
}

bool DeviceDictionary::deviceHasProperty(quint64 serial, const QString &productCode, const QString &token) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model && model->deviceHasProperty(token);
}

bool DeviceDictionary::hasDefaultValue(quint64 serial, const QString &token) const
{
    const DeviceEntry *model = findDevice(serial);
    return model && model->propertyHasDefaultValue(token);
}

bool DeviceDictionary::hasDefaultValue(quint64 serial, const QString &productCode, const QString &token) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model && model->propertyHasDefaultValue(token);
}

// 0 may be a real default or mean that there is no model; hasDefaultValue() tells the two apart
// and should be asked first.
quint16 DeviceDictionary::getDefaultValue(quint64 serial, const QString &token) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getPropertyDefaultValue(token) : 0;
}

quint16 DeviceDictionary::getDefaultValue(quint64 serial, const QString &productCode, const QString &token) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model ? model->getPropertyDefaultValue(token) : 0;
}

bool DeviceDictionary::hasStaticValue(const QString &name, quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model && model->hasStaticValue(name);
}

bool DeviceDictionary::hasStaticValue(const QString &name, quint64 serial, const QString &productCode) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model && model->hasStaticValue(name);
}

// As with default values, 0 is ambiguous, and hasStaticValue() with the same arguments settles
// whether the name exists.
quint16 DeviceDictionary::getStaticValue(const QString &name, quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getStaticValue(name) : 0;
}

quint16 DeviceDictionary::getStaticValue(const QString &name, quint64 serial, const QString &productCode) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model ? model->getStaticValue(name) : 0;
}

QStringList DeviceDictionary::getLEDChemistries(quint64 serial) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getLEDChemistries() : QStringList();
}

QStringList DeviceDictionary::getLEDChemistries(quint64 serial, const QString &productCode) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model ? model->getLEDChemistries() : QStringList();
}

// The result is 0 when the serial has no primary model. The overload with a product code can reach
// secondary models as well.
quint64 DeviceDictionary::getTintlockProfileId(quint64 serial, const QString &ledChemistry) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getTintlockProfileId(ledChemistry) : 0;
}

quint64 DeviceDictionary::getTintlockProfileId(quint64 serial, const QString &productCode,
                                               const QString &ledChemistry) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model ? model->getTintlockProfileId(ledChemistry) : 0;
}

quint64 DeviceDictionary::getTintlockIoMode(quint64 serial, const QString &ledChemistry, quint64 inputMode) const
{
    const DeviceEntry *model = findDevice(serial);
    return model ? model->getTintlockIoMode(ledChemistry, inputMode) : 0;
}

quint64 DeviceDictionary::getTintlockIoMode(quint64 serial, const QString &productCode, const QString &ledChemistry,
                                            quint64 inputMode) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model ? model->getTintlockIoMode(ledChemistry, inputMode) : 0;
}

QList<quint64> DeviceDictionary::getTintlockIOModes(quint64 serial, const QString &productCode,
                                                    const QString &ledChemistry) const
{
    const DeviceEntry *model = selectedModel(serial, productCode);
    return model ? model->getTintlockIOModes(ledChemistry) : QList<quint64>();
}

bool DeviceDictionary::isKeystraUToneKeypad(quint64 serial) const
{
    // Both bounds are included, and the loaded models play no part in the answer.
    return m_keypadStart <= serial && serial <= m_keypadEnd;
}

// --- Firmware --------------------------------------------------------------

FirmwareUpdateType DeviceDictionary::getFirmwareUpdateType(quint64 serial, const QString &productCode) const
{
    // A method named by the model itself takes precedence. NONE counts as "not named", so such a
    // model is treated like a missing one and the general rules decide.
    if (const DeviceEntry *model = selectedModel(serial, productCode)) {
        const FirmwareUpdateType named = model->getFirmwareUpdateType();
        if (named != FirmwareUpdateType::NONE)
            return named;
    }

    // The rules are given the type and name of the primary model, even when a product code was
    // passed. Without a primary model they receive UNKNOWN and UNKNOWN_DEVICE and have just the
    // serial to go by.
    return m_firmwareRules.methodFor(getDeviceType(serial), getDeviceName(serial), serial);
}

bool DeviceDictionary::isZQDMX2Fixture(quint64 serial) const
{
    return m_firmwareRules.isZQDMX2Fixture(serial);
}

// The bootloader getters take no product code and read the primary model only, whereas the
// firmware file getters below go through selectedModel() and can describe a secondary model.
quint16 DeviceDictionary::getBootloaderPageSize(quint64 serial) const
{
    return forward(findDevice(serial), &DeviceEntry::getBootloaderPageSize);
}

quint32 DeviceDictionary::getBootloaderWordSize(quint64 serial) const
{
    return forward(findDevice(serial), &DeviceEntry::getBootloaderWordSize);
}

quint32 DeviceDictionary::getBootloaderWordCount(quint64 serial) const
{
    return forward(findDevice(serial), &DeviceEntry::getBootloaderWordCount);
}

quint32 DeviceDictionary::getBootloaderVersionLocation(quint64 serial) const
{
    return forward(findDevice(serial), &DeviceEntry::getBootloaderVersionLocation);
}

quint32 DeviceDictionary::getBootloaderMagicLocation(quint64 serial) const
{
    return forward(findDevice(serial), &DeviceEntry::getBootloaderMagicLocation);
}

quint32 DeviceDictionary::getBootloaderMagicFlag(quint64 serial) const
{
    return forward(findDevice(serial), &DeviceEntry::getBootloaderMagicFlag);
}

quint16 DeviceDictionary::getBootloaderFWMajorVersion(quint64 serial) const
{
    return forward(findDevice(serial), &DeviceEntry::getBootloaderFWMajorVersion);
}

// With a product code that matches no secondary range, this and the following file getters return
// zero, even if the serial has a primary model.
FirmwareFileType DeviceDictionary::getFirmwareFileType(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFileType);
}

quint16 DeviceDictionary::getFirmwareFileNumber(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFileNumber);
}

quint32 DeviceDictionary::getFirmwareFileWordSize(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFileWordSize);
}

quint32 DeviceDictionary::getFirmwareFileWordCount(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFileWordCount);
}

quint16 DeviceDictionary::getFirmwareFilePageSize(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFilePageSize);
}

quint32 DeviceDictionary::getFirmwareFileLocation(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFileLocation);
}

quint32 DeviceDictionary::getFirmwareFileVersionLocation(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFileVersionLocation);
}

quint16 DeviceDictionary::getFirmwareFileFirmwareMajorVersion(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFileFirmwareMajorVersion);
}

quint32 DeviceDictionary::getFirmwareFileMagicLocation(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFileMagicLocation);
}

quint32 DeviceDictionary::getFirmwareFileMagicFlag(quint64 serial, const QString &productCode) const
{
    return forward(selectedModel(serial, productCode), &DeviceEntry::getFirmwareFileMagicFlag);
}

// --- Editing ---------------------------------------------------------------

void DeviceDictionary::updateTokenNames(const QString &oldToken, const QString &newToken)
{
    // Only models reachable through a primary range are renamed. A model with several ranges is
    // met several times, so the token is looked up again before each rename.
    for (auto it = m_serialRanges.cbegin(); it != m_serialRanges.cend(); ++it) {
        DeviceEntry *model = it.value();
        if (model && model->deviceHasProperty(oldToken))
            model->updateTokenName(oldToken, newToken);
    }
}

// Compares the pointer, not the name, and so finds the ranges that lead to this very model at
// present. handleUpdateDevice() relies on this to remove the old entries before the model is
// destroyed.
QList<DeviceDictionary::SerialRange> DeviceDictionary::getKeysWithValue(const DeviceEntry *model) const
{
    QList<SerialRange> keys;
    if (!model)
        return keys;
    for (auto it = m_serialRanges.cbegin(); it != m_serialRanges.cend(); ++it) {
        if (it.value() == model)
            keys << it.key();
    }
    return keys;
}

QString DeviceDictionary::editedFilesFolder() const
{
    // An empty setting selects the default folder at the time of the call, so passing an empty
    // string to setEditedFilesFolder() returns to the default.
    return m_editedFilesFolder.isEmpty() ? DeviceModelFiles::defaultFolder() : m_editedFilesFolder;
}

void DeviceDictionary::setEditedFilesFolder(const QString &folder)
{
    m_editedFilesFolder = folder;
}

QString DeviceDictionary::editedFileNameForModel(const QString &name)
{
    return DeviceModelFiles::fileNameForModel(name);
}

bool DeviceDictionary::isFileOfOtherModel(const QString &path, const DeviceEntry *except) const
{
    // A path named by another loaded model is refused whether or not the file exists on disk. The
    // model given as `except` is skipped because an update may overwrite its own file.
    for (const auto &model : m_models) {
        if (model.get() != except && DeviceModelFiles::sameFile(model->getJsonFileName(), path))
            return true;
    }
    // A file left by an earlier run belongs to a model we no longer know.
    return QFileInfo::exists(path) && !(except && DeviceModelFiles::sameFile(except->getJsonFileName(), path));
}

// `replacing` is the model whose file may be overwritten, or null for a new model, in which case
// any existing file at the path stops the write. The tables are not touched here.
bool DeviceDictionary::writeModelFile(const DeviceEntry &model, const QString &path, const DeviceEntry *replacing) const
{
    if (isFileOfOtherModel(path, replacing)) {
        qCWarning(lcDeviceDictionary) << "DeviceDictionary - not overwriting the file of another model:" << path;
        return false;
    }
    return DeviceModelFiles::write(model, path);
}

void DeviceDictionary::insertRanges(DeviceEntry *model, const QList<SerialRange> &ranges)
{
    for (const SerialRange &range : ranges)
        m_serialRanges.insert(range, model);
}

// Frees the model, so its keys must have left m_serialRanges beforehand and the caller's pointer
// must not be used afterwards. A pointer that m_models does not own is ignored.
void DeviceDictionary::destroyModel(DeviceEntry *model)
{
    for (auto it = m_models.begin(); it != m_models.end(); ++it) {
        if (it->get() == model) {
            m_models.erase(it);
            return;
        }
    }
}

bool DeviceDictionary::handleAddDevice(DeviceEntryTypes::DeviceType type, const QString &name,
                                       const QList<SerialRange> &ranges, FileVerifyEntry *verification,
                                       const QList<QString> &sftNumbers,
                                       const QMap<QString, MemoryMapEntry *> &memoryMap)
{
    auto model = std::make_unique<DeviceEntry>(name, type, ranges, verification, sftNumbers, memoryMap);
    const QString fileName = editedFileNameForModel(name);
    // No usable file name can be made from this model name. The new model is dropped by its
    // unique_ptr, and neither disk nor tables have changed.
    if (fileName.isEmpty())
        return false;
    const QString path = QDir(editedFilesFolder()).filePath(fileName);
    // The file is written before the model is registered, so a device that could not be saved does
    // not appear in the dictionary. Null as the last argument means that no existing file may be
    // replaced.
    if (!writeModelFile(*model, path, nullptr))
        return false;

    // The path is recorded only once the file exists. isFileOfOtherModel() uses it to protect the
    // file, and a later handleUpdateDevice() uses it to find the file to rewrite or remove.
    model->addJsonFileName(path);
    insertRanges(model.get(), ranges);
    m_models.push_back(std::move(model));
    return true;
}

bool DeviceDictionary::handleUpdateDevice(DeviceEntryTypes::DeviceType type, const QString &newName,
                                          const QString &oldName, const QList<SerialRange> &ranges,
                                          FileVerifyEntry *verification, const QList<QString> &sftNumbers,
                                          const QMap<QString, MemoryMapEntry *> &memoryMap)
{
    auto model = std::make_unique<DeviceEntry>(newName, type, ranges, verification, sftNumbers, memoryMap);
    // The old model is found through the base serial of its name, so it has to be reachable
    // through a primary range; otherwise the update fails before anything is written.
    DeviceEntry *old = findDevice(getBaseSerialNumberForDevice(oldName));
    if (!old)
        return false;

    const QDir folder(editedFilesFolder());
    const QString oldPath = old->getJsonFileName();
    // Only files in the edited folder are ours to rewrite or remove; a
    // compiled-in model gets its first edited file there.
    const bool oldFileIsOurs =
        !oldPath.isEmpty() && QFileInfo(oldPath).absoluteDir() == folder && QFileInfo::exists(oldPath);
    QString path;
    // An unchanged name keeps the present file, whatever that file is called. A new name, or a
    // model whose file lies outside the edited folder, gets a file name derived from the model
    // name.
    if (newName == oldName && oldFileIsOurs) {
        path = oldPath;
    } else {
        const QString fileName = editedFileNameForModel(newName);
        if (fileName.isEmpty())
            return false;
        path = folder.filePath(fileName);
    }
    // Two different names can lead to the same file. Removing the old file would then delete the
    // one just written, so it is removed only when the paths denote different files.
    const bool removeOldFile = oldFileIsOurs && !DeviceModelFiles::sameFile(oldPath, path);

    // Passing the old model allows its own file to be overwritten, while files of other models
    // stay protected. Up to here the old model is still fully in use, so returning loses nothing.
    if (!writeModelFile(*model, path, old))
        return false;
    // The new file is complete before the old one goes, so there is no moment without a file for
    // this device. If the old file cannot be removed, both would be loaded next time with
    // competing ranges.
    if (removeOldFile && !QFile::remove(oldPath)) {
        qCWarning(lcDeviceDictionary) << "DeviceDictionary - could not rename" << oldPath << "to" << path;
        // Takes back the new file so that the old one again matches the model still in memory.
        // Nothing else is lost, because writeModelFile() refused the path if another file was
        // already there.
        QFile::remove(path);
        return false;
    }

    // The table holds plain pointers, so the old keys have to go before destroyModel() frees the
    // model. getKeysWithValue() returns a separate list, which allows removing entries while
    // walking through it.
    for (const SerialRange &range : getKeysWithValue(old))
        m_serialRanges.remove(range);
    destroyModel(old);

    model->addJsonFileName(path);
    // Inserted after the old keys were removed: the new ranges often equal the old ones, and in
    // the reverse order the removal could take out the fresh entries.
    insertRanges(model.get(), ranges);
    m_models.push_back(std::move(model));
    return true;
}
