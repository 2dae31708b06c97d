/*
 * Holds the texts a device description file is read and written with: JSON keys, device-type
 * names, update-method and image-format names, and two model names. As inline constants they are
 * shared by every source file that includes them, and a file-level variable defined after the
 * include can be initialised from them. JSON keys match by exact case and spelling, so changing a
 * text here stops it matching description files that already use the old one. FirmwareMethodRules
 * uses the two model names to pick the RVR method.
 */
#pragma once

#include <QString>

// Top-level keys of a device description file and of its elements.
inline const QString DE_KEY_DEVICE_NAME = QStringLiteral("DeviceName");
inline const QString DE_KEY_DEVICE_TYPE = QStringLiteral("DeviceType");
inline const QString DE_KEY_SERIAL_NUMBER_RANGES = QStringLiteral("SerialNumberRanges");
inline const QString DE_KEY_START = QStringLiteral("start");
inline const QString DE_KEY_END = QStringLiteral("end");
// DeviceEntry's secondary serial ranges carry this code besides a start and an end; its plain
// ranges are bare number pairs.
inline const QString DE_KEY_PRODUCT_CODE = QStringLiteral("productCode");
inline const QString DE_KEY_MEMORY_MAP = QStringLiteral("MemoryMap");
// Read as an array, like the ranges, memory map, static values and profiles; DeviceEntry ignores a
// value of another kind. The keys inside its elements are in FileVerifyConstants.h.
inline const QString DE_KEY_FILE_VERIFICATION = QStringLiteral("FileVerification");
inline const QString DE_KEY_TINTLOCK_PROFILES = QStringLiteral("TintlockProfiles");
inline const QString DE_KEY_FIRMWARE = QStringLiteral("Firmware");
inline const QString DE_KEY_LED_CHEMISTRY = QStringLiteral("ledChemistry");
inline const QString DE_KEY_PROFILE_ID = QStringLiteral("profileId");
inline const QString DE_KEY_INPUT_MODE_MAP = QStringLiteral("inputModeMap");
inline const QString DE_KEY_STATIC_VALUES = QStringLiteral("StaticValues");
// DeviceEntry holds port 6038 until another value replaces it.
inline const QString DE_KEY_DISCOVER_PORT = QStringLiteral("DiscoverPort");
inline const QString DE_KEY_BOOTLOADER_INFO = QStringLiteral("BootloaderInfo");

// Device-type names as written in "DeviceType".
inline const QString DE_TYPE_NAME_HXU = QStringLiteral("HXU");
// These texts equal the enumerator names in DeviceEntryTypes, so a new device kind needs the same
// spelling in both places.
inline const QString DE_TYPE_NAME_ETHERNET = QStringLiteral("ETHERNET");
inline const QString DE_TYPE_NAME_FIXTURE = QStringLiteral("FIXTURE");
inline const QString DE_TYPE_NAME_ETHERNET_FIXTURE = QStringLiteral("ETHERNET_FIXTURE");
inline const QString DE_TYPE_NAME_RDM_FIXTURE = QStringLiteral("RDM_FIXTURE");
inline const QString DE_TYPE_NAME_RVR_DEVICE = QStringLiteral("RVR_DEVICE");
inline const QString DE_TYPE_NAME_RDM_HXU = QStringLiteral("RDM_HXU");
inline const QString DE_TYPE_NAME_KEYPAD = QStringLiteral("KEYPAD");
inline const QString DE_TYPE_NAME_OTHER = QStringLiteral("OTHER");
// FirmwareMethodRules has no case for UNKNOWN or OTHER, so outside its serial ranges both end with
// the method NONE.
inline const QString DE_TYPE_NAME_UNKNOWN = QStringLiteral("UNKNOWN");

// Firmware-update method names as written in "Firmware"/"UpdateType".
inline const QString DE_UPDATE_NAME_ZQDMX = QStringLiteral("ZQDMX");
// Mixed case here but PATHWAY2 in the enum, so this text cannot be derived from the enumerator's
// name.
inline const QString DE_UPDATE_NAME_PATHWAY2 = QStringLiteral("Pathway2");
inline const QString DE_UPDATE_NAME_TFTP = QStringLiteral("TFTP");
inline const QString DE_UPDATE_NAME_RVR = QStringLiteral("RVR");

// Firmware image formats as written in "Firmware"/"FileType".
inline const QString DE_FILE_NAME_BIN = QStringLiteral("BIN");
inline const QString DE_FILE_NAME_HEX = QStringLiteral("HEX");
inline const QString DE_FILE_NAME_UU = QStringLiteral("UU");

// Models that take the RVR update method.
inline const QString RVR_HXU_MODEL_NAME = QStringLiteral("TN-410 KT gen2 / HXU-35 KT");
// Compared as a whole name without regard to case: an ETHERNET_FIXTURE called "veilpanel GEN2"
// matches, while one with any extra word does not and gets TFTP unless its serial number decides
// first.
inline const QString RVR_ETHERNET_FIXTURE_MODEL_NAME = QStringLiteral("Veilpanel gen2");

// Members of the "Firmware" object.
inline const QString FW_KEY_NUMBER = QStringLiteral("Number");
inline const QString FW_KEY_LOCATION = QStringLiteral("Location");
inline const QString FW_KEY_VERSION_LOCATION = QStringLiteral("VersionLocation");
inline const QString FW_KEY_WORD_SIZE = QStringLiteral("WordSize");
inline const QString FW_KEY_WORD_COUNT = QStringLiteral("WordCount");
inline const QString FW_KEY_PAGE_SIZE = QStringLiteral("PageSize");
inline const QString FW_KEY_FIRMWARE_MAJOR_VERSION = QStringLiteral("FirmwareMajorVersion");
inline const QString FW_KEY_MAGIC_LOCATION = QStringLiteral("MagicLocation");
inline const QString FW_KEY_MAGIC_FLAG = QStringLiteral("MagicFlag");
inline const QString FW_KEY_UPDATE_TYPE = QStringLiteral("UpdateType");
inline const QString FW_KEY_FILE_TYPE = QStringLiteral("FileType");

// Members of the "BootloaderInfo" object.
inline const QString BL_KEY_BL_REV = QStringLiteral("BLRev");
inline const QString BL_KEY_PROC_NAME = QStringLiteral("ProcName");
// The spelling is part of the file format; correcting it here alone would make lookups miss the
// key.
inline const QString BL_KEY_HEIRARCHY = QStringLiteral("Heirarchy");
// This text and those of the page size, word size, word count, magic flag and major version also
// occur in "Firmware", so only the enclosing object tells the two sets of facts apart.
inline const QString BL_KEY_FILE_TYPE = QStringLiteral("FileType");
inline const QString BL_KEY_PAGE_SIZE = QStringLiteral("PageSize");
inline const QString BL_KEY_WORD_SIZE = QStringLiteral("WordSize");
inline const QString BL_KEY_WORD_COUNT = QStringLiteral("WordCount");
// Shortened here, where "Firmware" spells out "VersionLocation"; the magic location differs in the
// same way, so the two key sets are not interchangeable.
inline const QString BL_KEY_VER_LOC = QStringLiteral("VerLoc");
inline const QString BL_KEY_MAGIC_LOC = QStringLiteral("MagicLoc");
inline const QString BL_KEY_MAGIC_FLAG = QStringLiteral("MagicFlag");
inline const QString BL_KEY_BLID = QStringLiteral("BLID");
inline const QString BL_KEY_FIRMWARE_MAJOR_VERSION = QStringLiteral("FirmwareMajorVersion");
inline const QString BL_KEY_BL3_SFT_LOC = QStringLiteral("BL3_SFTLoc");
inline const QString BL_KEY_BL3_SFT_VAL = QStringLiteral("BL3_SFTVal");
inline const QString BL_KEY_BL3_REV_LOC = QStringLiteral("BL3_RevLoc");
