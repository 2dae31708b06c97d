#pragma once

#include <QByteArray>
#include <QString>

// The device-defined unlock values that the devices' firmware expects: the
// guard word of the set-IP, set-universe and set-name requests, the
// advanced-mode entry key, the RVR bootload-entry word, the Pathway2 unlock
// code and the ZQDMX bootloader request pattern.
//
// Each is read from the QSettings group "device_keys" (hexadecimal text) on
// every call, with a placeholder default; README-device-keys.md lists the
// names and defaults. The values are never logged, dumped or put into JSON.
class VexaDeviceKeys
{
public:
    static inline const QString SETTINGS_GROUP = QStringLiteral("device_keys");
    static inline const QString KEY_GUARD_WORD = QStringLiteral("guard_word");
    static inline const QString KEY_ADVANCED_MODE_KEY = QStringLiteral("advanced_mode_key");
    static inline const QString KEY_RVR_BOOTLOAD_ENTRY_WORD = QStringLiteral("rvr_bootload_entry_word");
    static inline const QString KEY_PATHWAY2_UNLOCK_CODE = QStringLiteral("pathway2_unlock_code");
    static inline const QString KEY_ZQDMX_BOOTLOADER_REQUEST = QStringLiteral("zqdmx_bootloader_request");
    static inline const QString KEY_USB_ADVANCED_MODE_CODE = QStringLiteral("usb_advanced_mode_code");
    static inline const QString KEY_USB_RESET_CONFIRMATION = QStringLiteral("usb_reset_confirmation");

    static constexpr quint32 DEFAULT_GUARD_WORD = 0x5A51C0DEu;
    static constexpr quint8 DEFAULT_ADVANCED_MODE_KEY[4] = {0xA5, 0x5A, 0xC3, 0x3C};
    static constexpr quint32 DEFAULT_RVR_BOOTLOAD_ENTRY_WORD = 0xB0074A51u;
    static constexpr quint8 DEFAULT_PATHWAY2_UNLOCK_CODE = 0xA5;
    static constexpr quint8 DEFAULT_ZQDMX_BOOTLOADER_REQUEST[2] = {0x5A, 0xB1};
    static constexpr quint8 DEFAULT_USB_ADVANCED_MODE_CODE[6] = {0xA5, 0x5A, 0xC3, 0x3C, 0x69, 0x96};
    static constexpr quint8 DEFAULT_USB_RESET_CONFIRMATION[2] = {0x5A, 0xA5};

    // Memory addresses that take the two bytes of the ZQDMX bootloader request.
    static constexpr quint16 ZQDMX_BOOTLOADER_REQUEST_ADDRESS_1 = 48;
    static constexpr quint16 ZQDMX_BOOTLOADER_REQUEST_ADDRESS_2 = 49;

    // Written little-endian as the first body word of the three requests.
    static quint32 guardWord();
    // The four key bytes of the advanced-mode frame, in wire order.
    static QByteArray advancedModeKey();
    // Written big-endian as the parameter data of the RVR bootload entry.
    static quint32 rvrBootloadEntryWord();
    // The one data byte of the Pathway2 device-unlock SET (parameter 0xA000).
    static quint8 pathway2UnlockCode();
    // The two bytes written to memory addresses 48 and 49, in that order.
    static QByteArray zqdmxBootloaderRequest();
    // The six bytes after start code 0x7A in a USB device's advanced-mode frame.
    static QByteArray usbAdvancedModeCode();
    // The two bytes after start code 0x82 in a USB device's reset frame.
    static QByteArray usbResetConfirmation();

    // Text shown in place of a key in dumps.
    static inline const QString HIDDEN_TEXT = QStringLiteral("<hidden>");

private:
    VexaDeviceKeys() = delete;
};
