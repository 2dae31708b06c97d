/*
 * Holds one lookup table per RVR bootload command, from the reason code of a NACK to its text. The
 * tables are separate because a code has its meaning only within its command: 1 is a wrong payload
 * size for the image info but a CRC failure for the file transfer. Pick the table by the command
 * that was refused.
 */
#pragma once

#include <QHash>
#include <QString>

// NACK reason texts of the RVR bootload commands, by reason code. A code
// that a table does not list has no text: use value(code), which gives "".

inline const QHash<quint16, QString> RVR_BOOTLOAD_ENTRY_NACK_REASONS = {
    {0, QStringLiteral("The magic value is not as required")},
    {4, QStringLiteral("Already in bootloader mode initiated by this or any other host")},
};

// Code 6 covers two limits, the list on the HXU and the count in the command, so the code alone
// does not tell which was broken.
inline const QHash<quint16, QString> RVR_SN_LIST_NACK_REASONS = {
    {4, QStringLiteral("The message is not targeting to this HXU, or the previous command in not BOOTLOAD_ENTRY")},
    {6,
     QStringLiteral("The size of SN list on HXU is less than 1 or greater than 255, or serial_number_count is less "
                    "than 1 or greater than 38")},
    {9,
     QStringLiteral(
         "One of the serial numbers is unknown to the HXU, or not all serial numbers have the same SFT number")},
};

inline const QHash<quint16, QString> RVR_IMAGE_INFO_NACK_REASONS = {
    {1, QStringLiteral("The command payload size is not the defined payload size (32 bytes)")},
    {4,
     QStringLiteral(
         "The message in not targeting to this HXU, or failed when processing the previous command: BOOTLOAD_ENTRY")},
    {6, QStringLiteral("SFT mismatch, bad version, image is too big etc")},
};

// Code 4 can point back to a failed BOOTLOAD_IMAGE_INFO, not only to this command.
inline const QHash<quint16, QString> RVR_FILE_TRANSFER_NACK_REASONS = {
    {1, QStringLiteral("CRC Failure")},
    {2, QStringLiteral("Failed to write the data block into HXU flash/EEPROM/SRAM")},
    {4,
     QStringLiteral("The message is not targeting to this HXU, or failed when processing the previous command "
                    "BOOTLOAD_IMAGE_INFO")},
    {6, QStringLiteral("This packet sequence is not expected, or more data was sent than expected, or SFT mismatch")},
};

inline const QHash<quint16, QString> RVR_FIRMWARE_UPDATE_BEGIN_NACK_REASONS = {
    {2, QStringLiteral("Failed to set NVM bit or start sub-device bootloading")},
    {4, QStringLiteral("This message in not targeting to this HXU")},
};
