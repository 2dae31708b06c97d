/*
 * Fetches device-specific byte values from the settings and hands them out as words, single bytes
 * or byte arrays. Each accessor passes its setting name and default to readKeyBytes, and the size
 * of that default fixes the length the setting must have. Nothing is cached here. Words pass
 * through four bytes, high byte first, so the setting's text reads like the number.
 */
#include "protocol/VexaDeviceKeys.h"

#include "dictionary/SettingsStore.h"
#include "protocol/ProtocolLogging.h"

#include <QSettings>

namespace {

// Reads `key` as `byteCount` bytes written as hexadecimal text (blanks and
// colons allowed between digits). Falls back to `fallback` when the setting
// is absent or malformed; the warning never shows the value.
QByteArray readKeyBytes(const QString &key, const QByteArray &fallback)
{
    const std::unique_ptr<QSettings> settings = SettingsStore::open();
    settings->beginGroup(VexaDeviceKeys::SETTINGS_GROUP);
    const QString defaultText = QString::fromLatin1(fallback.toHex()).toUpper();
    // An absent setting yields the default's own text, which then passes the same checks, so no
    // warning is logged for it.
    QString text = settings->value(key, defaultText).toString();
    settings->endGroup();

    // Separators go first, so that a prefix after a leading blank is still found below.
    text.remove(QLatin1Char(' ')).remove(QLatin1Char(':'));
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // The text is checked as well as the result, because fromHex skips characters it does not know
    // and accepts an odd count: 1234567 gives four bytes, yet has 7 digits where 8 are needed.
    bool wellFormed = text.size() == fallback.size() * 2;
    for (const QChar c : std::as_const(text)) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            wellFormed = false;
    }
    if (!wellFormed || bytes.size() != fallback.size()) {
        qCWarning(lcVexaProtocol).noquote()
            << "VexaDeviceKeys: setting" << VexaDeviceKeys::SETTINGS_GROUP + QLatin1Char('/') + key << "is not"
            << fallback.size() << "bytes of hexadecimal text; using the default";
        return fallback;
    }
    return bytes;
}

QByteArray wordBytes(quint32 word)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(word >> 24);
    bytes[1] = char(word >> 16);
    bytes[2] = char(word >> 8);
    bytes[3] = char(word);
    return bytes;
}

quint32 bytesWord(const QByteArray &bytes)
{
    // The cast through quint8 stops a signed char from extending its sign: 0xA5 would otherwise
    // become 0xFFFFFFA5 and spoil the higher bytes. The input must have four bytes, which
    // readKeyBytes ensures when its fallback has four.
    return (quint32(quint8(bytes[0])) << 24) | (quint32(quint8(bytes[1])) << 16) | (quint32(quint8(bytes[2])) << 8)
        | quint32(quint8(bytes[3]));
}

} // namespace

quint32 VexaDeviceKeys::guardWord()
{
    return bytesWord(readKeyBytes(KEY_GUARD_WORD, wordBytes(DEFAULT_GUARD_WORD)));
}

QByteArray VexaDeviceKeys::advancedModeKey()
{
    return readKeyBytes(KEY_ADVANCED_MODE_KEY,
                        QByteArray(reinterpret_cast<const char *>(DEFAULT_ADVANCED_MODE_KEY), 4));
}

quint32 VexaDeviceKeys::rvrBootloadEntryWord()
{
    return bytesWord(readKeyBytes(KEY_RVR_BOOTLOAD_ENTRY_WORD, wordBytes(DEFAULT_RVR_BOOTLOAD_ENTRY_WORD)));
}

quint8 VexaDeviceKeys::pathway2UnlockCode()
{
    const QByteArray fallback(1, char(DEFAULT_PATHWAY2_UNLOCK_CODE));
    // Index 0 exists for either outcome, as the result has the one-byte size of the fallback.
    return quint8(readKeyBytes(KEY_PATHWAY2_UNLOCK_CODE, fallback).at(0));
}

QByteArray VexaDeviceKeys::zqdmxBootloaderRequest()
{
    return readKeyBytes(KEY_ZQDMX_BOOTLOADER_REQUEST,
                        QByteArray(reinterpret_cast<const char *>(DEFAULT_ZQDMX_BOOTLOADER_REQUEST), 2));
}

QByteArray VexaDeviceKeys::usbAdvancedModeCode()
{
    return readKeyBytes(KEY_USB_ADVANCED_MODE_CODE,
                        QByteArray(reinterpret_cast<const char *>(DEFAULT_USB_ADVANCED_MODE_CODE), 6));
}

QByteArray VexaDeviceKeys::usbResetConfirmation()
{
    return readKeyBytes(KEY_USB_RESET_CONFIRMATION,
                        QByteArray(reinterpret_cast<const char *>(DEFAULT_USB_RESET_CONFIRMATION), 2));
}
