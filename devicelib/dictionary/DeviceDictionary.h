#pragma once

#include "dictionary/DeviceEntry.h"
#include "dictionary/DeviceEntryTypes.h"
#include "dictionary/FileVerifyEntry.h"
#include "dictionary/FirmwareMethodRules.h"
#include "dictionary/FirmwareTypes.h"
#include "dictionary/MemoryMapEntry.h"
#include "dictionary/SecondarySerialRange.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// Process-wide catalogue of device models, keyed by serial-number ranges.
// Loads the compiled-in description files at creation; afterwards lookups
// only read and may come from any thread. Lookups never fail: what is not
// found gives a fixed fallback ("Unknown Device", UNKNOWN, "Unknown Token",
// 0, false or empty).
class DeviceDictionary : public QObject
{
    Q_OBJECT

public:
    using SerialRange = std::pair<quint64, quint64>;

    static DeviceDictionary *getInstance();
    static void requestDelete(DeviceDictionary *dictionary);

    void loadJsonData(const QString &folder);

    // Finding a model.
    DeviceEntry *findDevice(quint64 serial) const;
    QList<DeviceEntry *> findSecondaryDevice(quint64 serial) const;
    DeviceEntry *findSecondaryDevice(quint64 serial, const QString &productCode) const;
    DeviceEntry *findSecondaryDeviceByModelID(quint64 serial, const QString &modelId) const;
    bool isSupportedDevice(quint64 serial) const;
    bool isSupportedDevice(quint64 serial, const QString &productCode) const;
    bool hasSecondaryDevices(quint64 serial) const;
    bool contains(const SerialRange &range) const;
    QList<SerialRange> findSerialRangeForDevice(quint64 serial) const;
    QList<std::pair<QString, QString>> findSerialRangeList(const QString &name) const;
    quint64 getBaseSerialNumberForDevice(const QString &name) const;
    quint64 getBaseSerialNumberForDevice(quint64 serial) const;
    QString getBaseProductCodeForSecondaryDevice(const QString &name) const;
    bool isValidSerialNumberForDevice(quint64 serial, const QString &name) const;

    // Names, types and lists of models.
    QString getDeviceName(quint64 serial) const;
    QString getDeviceName(quint64 serial, const QString &productCode) const;
    QString getFirstValidDeviceName(quint64 serial) const;
    QString getSecondaryDeviceName(quint64 serial, const QString &ledChemistry) const;
    DeviceEntryTypes::DeviceType getDeviceType(quint64 serial) const;
    QStringList getUniqueDeviceEntryNames() const;
    QList<quint64> getDevicesByType(DeviceEntryTypes::DeviceType type) const;
    QList<std::pair<quint64, QString>> getSecondaryDevicesByType(DeviceEntryTypes::DeviceType type) const;
    QStringList getSecondaryDeviceNamesByType(DeviceEntryTypes::DeviceType type, bool excludeP0801) const;
    QStringList findDevicesWithProperty(const QString &token) const;
    QString getJsonFileName(quint64 serial) const;
    bool getFileVerified(quint64 serial) const;
    QString getFileVerifiedBy(quint64 serial) const;
    QString getFileVerifiedDate(quint64 serial) const;

    // Properties of a model.
    QStringList getTokenList(quint64 serial) const;
    QStringList getSecondaryTokenList(quint64 serial) const;
    QStringList getSecondaryTokenList(quint64 serial, const QString &productCode) const;
    QStringList getSecondaryTokenListByModelID(quint64 serial, const QString &modelId) const;
    QStringList getStaticTokenList(quint64 serial) const;
    QStringList getStaticTokenList(quint64 serial, const QString &productCode) const;
    QList<quint16> getTokenReadAddresses(quint64 serial, const QString &token) const;
    QList<quint16> getTokenWriteAddresses(quint64 serial, const QString &token) const;
    QString getTokenNameWithReadAddresses(quint64 serial, quint16 address) const;
    QString getTokenNameWithReadAddresses(quint64 serial, const QString &productCode, quint16 address) const;
    QString getTokenNameWithWriteAddresses(quint64 serial, quint16 address) const;
    bool getUserConfigurable(quint64 serial, const QString &token) const;
    bool getReadOnly(quint64 serial, const QString &token) const;
    int getAccessCode(quint64 serial, const QString &token) const;
    QList<QString> getCategories(quint64 serial, const QString &token) const;
    QString getType(quint64 serial, const QString &token) const;
    QHash<QString, QString> getValidValues(quint64 serial, const QString &token) const;
    bool deviceHasProperty(quint64 serial, const QString &token) const;
    bool deviceHasProperty(quint64 serial, const QString &productCode, const QString &token) const;
    bool hasDefaultValue(quint64 serial, const QString &token) const;
    bool hasDefaultValue(quint64 serial, const QString &productCode, const QString &token) const;
    quint16 getDefaultValue(quint64 serial, const QString &token) const;
    quint16 getDefaultValue(quint64 serial, const QString &productCode, const QString &token) const;
    bool hasStaticValue(const QString &name, quint64 serial) const;
    bool hasStaticValue(const QString &name, quint64 serial, const QString &productCode) const;
    quint16 getStaticValue(const QString &name, quint64 serial) const;
    quint16 getStaticValue(const QString &name, quint64 serial, const QString &productCode) const;
    QStringList getLEDChemistries(quint64 serial) const;
    QStringList getLEDChemistries(quint64 serial, const QString &productCode) const;
    quint64 getTintlockProfileId(quint64 serial, const QString &ledChemistry) const;
    quint64 getTintlockProfileId(quint64 serial, const QString &productCode, const QString &ledChemistry) const;
    quint64 getTintlockIoMode(quint64 serial, const QString &ledChemistry, quint64 inputMode) const;
    quint64 getTintlockIoMode(quint64 serial, const QString &productCode, const QString &ledChemistry,
                              quint64 inputMode) const;
    QList<quint64> getTintlockIOModes(quint64 serial, const QString &productCode, const QString &ledChemistry) const;

    // Device-type predicates: each accepts exactly one type.
    bool isUnknown(DeviceEntryTypes::DeviceType type) const { return type == DeviceEntryTypes::UNKNOWN; }
    bool isPowerDataSupply(DeviceEntryTypes::DeviceType type) const { return type == DeviceEntryTypes::HXU; }
    bool isEthernetDevice(DeviceEntryTypes::DeviceType type) const { return type == DeviceEntryTypes::ETHERNET; }
    bool isFixture(DeviceEntryTypes::DeviceType type) const { return type == DeviceEntryTypes::FIXTURE; }
    bool isEthernetFixture(DeviceEntryTypes::DeviceType type) const
    {
        return type == DeviceEntryTypes::ETHERNET_FIXTURE;
    }
    bool isRDMFixture(DeviceEntryTypes::DeviceType type) const { return type == DeviceEntryTypes::RDM_FIXTURE; }
    bool isRVRDevice(DeviceEntryTypes::DeviceType type) const { return type == DeviceEntryTypes::RVR_DEVICE; }
    bool isRDMPowerDataSupply(DeviceEntryTypes::DeviceType type) const { return type == DeviceEntryTypes::RDM_HXU; }
    bool isKeypad(DeviceEntryTypes::DeviceType type) const { return type == DeviceEntryTypes::KEYPAD; }
    bool isKeystraUToneKeypad(quint64 serial) const;

    // Device-type classes, usable without an instance.
    // Supplies, Ethernet devices and fixtures, keypads: they answer discovery
    // themselves and speak get and set.
    static bool isSupplyLike(DeviceEntryTypes::DeviceType type)
    {
        return type == DeviceEntryTypes::HXU || type == DeviceEntryTypes::ETHERNET
            || type == DeviceEntryTypes::ETHERNET_FIXTURE || type == DeviceEntryTypes::KEYPAD;
    }
    // Devices reached through RDM behind a port.
    static bool isRDMDevice(DeviceEntryTypes::DeviceType type)
    {
        return type == DeviceEntryTypes::RDM_FIXTURE || type == DeviceEntryTypes::RVR_DEVICE;
    }
    // The supply-like devices and the RDM supply: nodes on the network.
    static bool isNetworkNode(DeviceEntryTypes::DeviceType type)
    {
        return isSupplyLike(type) || type == DeviceEntryTypes::RDM_HXU;
    }
    // Lights: plain fixtures and RDM devices.
    static bool isLight(DeviceEntryTypes::DeviceType type)
    {
        return type == DeviceEntryTypes::FIXTURE || isRDMDevice(type);
    }
    // Devices with output ports that lights hang on.
    static bool hasPorts(DeviceEntryTypes::DeviceType type)
    {
        return type == DeviceEntryTypes::ETHERNET_FIXTURE || type == DeviceEntryTypes::HXU
            || type == DeviceEntryTypes::RDM_HXU || type == DeviceEntryTypes::RVR_DEVICE;
    }

    // Firmware-update method and firmware facts. An empty product code finds
    // the model by serial number alone.
    FirmwareUpdateType getFirmwareUpdateType(quint64 serial, const QString &productCode = QString()) const;
    bool isZQDMX2Fixture(quint64 serial) const;
    quint16 getBootloaderPageSize(quint64 serial) const;
    quint32 getBootloaderWordSize(quint64 serial) const;
    quint32 getBootloaderWordCount(quint64 serial) const;
    quint32 getBootloaderVersionLocation(quint64 serial) const;
    quint32 getBootloaderMagicLocation(quint64 serial) const;
    quint32 getBootloaderMagicFlag(quint64 serial) const;
    quint16 getBootloaderFWMajorVersion(quint64 serial) const;
    FirmwareFileType getFirmwareFileType(quint64 serial, const QString &productCode = QString()) const;
    quint16 getFirmwareFileNumber(quint64 serial, const QString &productCode = QString()) const;
    quint32 getFirmwareFileWordSize(quint64 serial, const QString &productCode = QString()) const;
    quint32 getFirmwareFileWordCount(quint64 serial, const QString &productCode = QString()) const;
    quint16 getFirmwareFilePageSize(quint64 serial, const QString &productCode = QString()) const;
    quint32 getFirmwareFileLocation(quint64 serial, const QString &productCode = QString()) const;
    quint32 getFirmwareFileVersionLocation(quint64 serial, const QString &productCode = QString()) const;
    quint16 getFirmwareFileFirmwareMajorVersion(quint64 serial, const QString &productCode = QString()) const;
    quint32 getFirmwareFileMagicLocation(quint64 serial, const QString &productCode = QString()) const;
    quint32 getFirmwareFileMagicFlag(quint64 serial, const QString &productCode = QString()) const;

    // Editing; must run while no other thread uses the dictionary. Both
    // handle operations take ownership of `verification` and of every
    // record in `memoryMap`, whatever their result. A new or updated model
    // is written as "<name>.json" (name reduced to letters, digits, '-',
    // '_' and '.') into editedFilesFolder(); the dictionary changes only
    // when that file was written completely.
    void updateTokenNames(const QString &oldToken, const QString &newToken);
    bool handleAddDevice(DeviceEntryTypes::DeviceType type, const QString &name, const QList<SerialRange> &ranges,
                         FileVerifyEntry *verification, const QList<QString> &sftNumbers,
                         const QMap<QString, MemoryMapEntry *> &memoryMap);
    bool handleUpdateDevice(DeviceEntryTypes::DeviceType type, const QString &newName, const QString &oldName,
                            const QList<SerialRange> &ranges, FileVerifyEntry *verification,
                            const QList<QString> &sftNumbers, const QMap<QString, MemoryMapEntry *> &memoryMap);
    QList<SerialRange> getKeysWithValue(const DeviceEntry *model) const;

    // Folder of edited description files: the explicit override when set,
    // else the setting DD_SETTING_EDITED_FILES_FOLDER, else
    // "<AppDataLocation>/DeviceConfigFiles".
    QString editedFilesFolder() const;
    void setEditedFilesFolder(const QString &folder);
    // The file name an edited model of this name is written to; empty when
    // nothing of the name is left after reduction.
    static QString editedFileNameForModel(const QString &name);

private:
    friend class tst_DeviceDictionary;
    friend class tst_DeviceDictionaryEditing;

    // An empty folder loads nothing.
    explicit DeviceDictionary(const QString &folder);
    ~DeviceDictionary() override;
    Q_DISABLE_COPY_MOVE(DeviceDictionary)

    DeviceEntry *selectedModel(quint64 serial, const QString &productCode) const;
    void insertRanges(DeviceEntry *model, const QList<SerialRange> &ranges);
    bool writeModelFile(const DeviceEntry &model, const QString &path, const DeviceEntry *replacing) const;
    bool isFileOfOtherModel(const QString &path, const DeviceEntry *except) const;
    void destroyModel(DeviceEntry *model);

    static DeviceDictionary *s_instance;

    std::vector<std::unique_ptr<DeviceEntry>> m_models;
    QMap<SerialRange, QPointer<DeviceEntry>> m_serialRanges;
    QMap<SecondarySerialRange, QPointer<DeviceEntry>> m_secondarySerialRanges;
    QString m_editedFilesFolder;

    quint64 m_keypadStart = 0;
    quint64 m_keypadEnd = 0;
    FirmwareMethodRules m_firmwareRules;
};
