#pragma once

#include <QByteArray>

// A datagram the keypad sends to UDP port 6041: a button query or a level
// notice, told apart by their first 8 bytes (the Vexa header's magic,
// version and message type).
class KeypadDatagram
{
public:
    enum class Kind {
        Ignored, // no known prefix
        TooShort, // a known prefix without the bytes read from it
        Query,
        LevelNotice
    };

    static constexpr int ValueOffset = 13;
    static constexpr int LockOutOffset = 16;

    static KeypadDatagram parse(const QByteArray &datagram);

    Kind kind() const { return m_kind; }
    // Query: the button byte, 0 to 255. Level notice: the brightness.
    int value() const { return m_value; }
    // Level notice: lock-out byte read as signed, on when above 0.
    bool lockOut() const { return m_lockOut; }
    // Query: byte 13 as a signed 8-bit number (for the log line).
    int signedValue() const { return static_cast<qint8>(static_cast<quint8>(m_value)); }

    static QByteArray queryPrefix();
    static QByteArray levelNoticePrefix();

private:
    Kind m_kind = Kind::Ignored;
    int m_value = 0;
    bool m_lockOut = false;
};
