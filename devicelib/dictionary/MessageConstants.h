/*
 * Holds the label texts and RDM identity shared by code that builds or describes messages.
 * Trailing colons and blanks are part of a label, so a JSON lookup must match them exactly.
 */
#pragma once

#include <QString>

// Labels of the bootloader and advanced-mode frames' JSON views.
inline const QString BOOTLOADER_COMMAND_CODE_LABEL = QStringLiteral("Bootloader Mode command code : ");
inline const QString BOOTLOADER_START_CODE_LABEL = QStringLiteral("Bootloader Mode Start Code : ");
inline const QString BOOTLOADER_SEQUENCE_NUMBER_LABEL = QStringLiteral("Sequence number : ");
inline const QString BOOTLOADER_SERIAL_NUMBER_LABEL = QStringLiteral("Serial number : ");
inline const QString BOOTLOADER_PAYLOAD_LENGTH_LABEL = QStringLiteral("Payload DNC length: ");
inline const QString ADVANCED_MODE_COMMAND_LABEL = QStringLiteral("Advanced Mode command type : ");

// RDM identity of this controller.
inline const QString RDM_MANUFACTURER_ID_TEXT = QStringLiteral("5A51");
inline const QString RDM_DEVICE_ID_TEXT = QStringLiteral("00005357");
// Four and eight hexadecimal digits join to "5A5100005357", the 48 bits of an RDM UID. Keep it
// below both parts, which must be initialized first, and keep their leading zeros.
inline const QString RDM_SOURCE_UID_TEXT = RDM_MANUFACTURER_ID_TEXT + RDM_DEVICE_ID_TEXT;

// Keys of the common message header's JSON view.
inline const QString HEADER_MAGIC_LABEL = QStringLiteral("Vexa Magic");
inline const QString HEADER_VERSION_LABEL = QStringLiteral("Vexa Message Version");
inline const QString HEADER_TYPE_LABEL = QStringLiteral("Message Type");
inline const QString HEADER_SEQUENCE_LABEL = QStringLiteral("Sequence Number");
