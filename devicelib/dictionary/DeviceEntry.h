#pragma once

#include "dictionary/DeviceEntryTypes.h"
#include "dictionary/FileVerifyEntry.h"
#include "dictionary/FirmwareTypes.h"
#include "dictionary/MemoryMapEntry.h"
#include "dictionary/SecondarySerialRange.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>

// One device model, as read from its description file.
class DeviceEntry : public QObject
{
    Q_OBJECT

public:
    using SerialRange = std::pair<quint64, quint64>;

    DeviceEntry();
    explicit DeviceEntry(const QString &path);
    // Takes ownership of `record` (may be null) and of every record in `memoryMap`.
    DeviceEntry(const QString &name, DeviceEntryTypes::DeviceType type, const QList<SerialRange> &ranges,
                FileVerifyEntry *record, const QList<QString> &sftNumbers,
                const QMap<QString, MemoryMapEntry *> &memoryMap);
    ~DeviceEntry() override;

    bool parseFromJsonFile(const QString &path);

    // Per-token queries; a token the model lacks gives the stated fallback.
    MemoryMapEntry *getEntry(const QString &token) const;
    QList<quint16> getReadAddressForToken(const QString &token) const;
    QList<quint16> getWriteAddressForToken(const QString &token) const;
    bool getUserConfigurableForToken(const QString &token) const;
    bool getReadOnlyForToken(const QString &token) const; // true when absent
    int getAccessCodeForToken(const QString &token) const;
    QList<QString> getCategoriesForToken(const QString &token) const;
    QString getTypeForToken(const QString &token) const;
    QHash<QString, QString> getValuesForToken(const QString &token) const;
    QString getAccessForToken(const QString &token) const; // "", "r", "w" or "rw"
    bool deviceHasProperty(const QString &token) const;
    bool propertyHasDefaultValue(const QString &token) const;
    quint16 getPropertyDefaultValue(const QString &token) const;

    QString getJsonFileName() const { return m_jsonFileName; }
    DeviceEntryTypes::DeviceType getDeviceType() const { return m_deviceType; }
    QString getDeviceTypeString() const;
    QString getDeviceName() const { return m_deviceName; }
    QList<SerialRange> getSerialNumberRanges() const { return m_serialNumberRanges; }
    QList<SecondarySerialRange> getSecondarySerialNumberRanges() const { return m_secondarySerialNumberRanges; }
    QStringList getDeviceTokenNames() const { return m_tokenNames; }
    // The first token (in name order) whose read addresses hold `address`;
    // false when none does.
    bool findTokenReadingAddress(quint16 address, QString *token) const;
    QStringList getStaticTokenNames() const;
    bool hasStaticValue(const QString &name) const;
    quint16 getStaticValue(const QString &name) const;
    quint16 getDiscoverPort() const { return m_discoverPort; }
    bool getFileVerified() const;
    QString getFileVerifiedBy() const;
    QString getFileVerifiedDate() const;
    quint64 getTintlockProfileId(const QString &ledChemistry) const;
    quint64 getTintlockIoMode(const QString &ledChemistry, quint64 inputMode) const;
    QList<quint64> getTintlockIOModes(const QString &ledChemistry) const;
    QStringList getLEDChemistries() const;

    // Bootloader facts; 0 (or an empty text) when the file does not give them.
    quint16 getBootloaderPageSize() const;
    quint32 getBootloaderWordSize() const;
    quint32 getBootloaderWordCount() const;
    quint32 getBootloaderVersionLocation() const;
    quint32 getBootloaderMagicLocation() const;
    quint32 getBootloaderMagicFlag() const;
    quint16 getBootloaderFWMajorVersion() const;
    QString getBootloadId() const;

    // Firmware facts, falling back to static values and bootloader facts.
    quint16 getFirmwareFileNumber() const;
    quint32 getFirmwareFileLocation() const;
    quint32 getFirmwareFileVersionLocation() const;
    quint32 getFirmwareFileWordSize() const;
    quint32 getFirmwareFileWordCount() const;
    quint16 getFirmwareFilePageSize() const;
    quint16 getFirmwareFileFirmwareMajorVersion() const;
    quint32 getFirmwareFileMagicLocation() const;
    quint32 getFirmwareFileMagicFlag() const;
    FirmwareUpdateType getFirmwareUpdateType() const;
    FirmwareFileType getFirmwareFileType() const;

    static QString getDeviceTypeName(DeviceEntryTypes::DeviceType type);

    void setDeviceType(DeviceEntryTypes::DeviceType type) { m_deviceType = type; }
    void setDeviceName(const QString &name) { m_deviceName = name; }
    void setSerialNumberRange(quint64 start, quint64 end);
    void setSecondarySerialNumberRange(quint64 start, quint64 end, const QString &productCode);
    void addJsonFileName(const QString &path) { m_jsonFileName = path; }
    void addMemoryMapEntry(const QString &token, bool userConfigurable, bool readOnly, quint16 address);
    void updateTokenName(const QString &oldToken, const QString &newToken);

    // The description written for an added or updated model.
    QJsonObject getJsonBlob() const;
    QJsonArray constructSerialRangesJsonArray() const;
    QJsonArray constructMemMapJsonArray() const;
    QJsonArray constructFileVerifyJsonArray() const;
    void dump() const;

    // Keys read from "Firmware" and "BootloaderInfo", in lookup order.
    static const QStringList m_firmwareTokenList;
    static const QStringList m_bootloaderTokenList;

private:
    Q_DISABLE_COPY_MOVE(DeviceEntry)

    static QString capitalisedTypeName(DeviceEntryTypes::DeviceType type);
    quint32 readFirmwareHex(const QString &key) const;
    quint32 readFirmwareDecimal(const QString &key) const;
    quint32 readBootloaderHex(const QString &key) const;
    quint32 readBootloaderDecimal(const QString &key) const;
    quint16 staticFallback(const QString &name) const;
    // The parts of a model's JSON file; each ignores a value that is not an array.
    void readSerialNumberRanges(const QJsonValue &ranges);
    void readMemoryMap(const QJsonValue &memoryMap);
    void readFileVerification(const QJsonValue &verification);
    void readStaticValues(const QJsonValue &statics);
    void readTintlockProfiles(const QJsonValue &profiles);
    // Rebuilds the lookups derived from the memory map; called after every
    // change of it.
    void rebuildTokenIndex();

    QString m_jsonFileName;
    QString m_deviceName;
    DeviceEntryTypes::DeviceType m_deviceType = DeviceEntryTypes::UNKNOWN;
    std::map<QString, std::unique_ptr<MemoryMapEntry>> m_memoryMap;
    QStringList m_tokenNames; // keys of m_memoryMap, in order
    QHash<quint16, QString> m_readTokens; // read address -> first token reading it
    QHash<QString, quint16> m_staticValues;
    QList<SerialRange> m_serialNumberRanges;
    QList<SecondarySerialRange> m_secondarySerialNumberRanges;
    std::unique_ptr<FileVerifyEntry> m_fileVerification;
    QList<QString> m_sftNumbers;
    QHash<QString, quint64> m_tintlockProfileIds;
    QHash<QString, QMap<quint64, quint64>> m_tintlockIoModes;
    quint16 m_discoverPort = 6038;
    QHash<QString, QString> m_bootloaderFacts;
    QHash<QString, QString> m_firmwareFacts;
};
