#pragma once

#include <QByteArray>

// Checksum of the bootloader frames: the payload bytes before the last two,
// summed as signed 8-bit values into 16 bits, negated (two's complement),
// and stored in the last two payload bytes, high byte first.
namespace VexaBootloaderChecksum {

quint16 compute(const QByteArray &payload);
// Computes the checksum and writes it into the last two bytes.
quint16 store(QByteArray &payload);

} // namespace VexaBootloaderChecksum
