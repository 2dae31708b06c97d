#pragma once

#include <QtGlobal>

// The widget's message framing: 0x7E, label, 16-bit little-endian data
// length, data, 0xE7.
//
// The parser is a resumable state machine: bytes may arrive in any chunks and
// a message split over several reads is assembled. It is length-delimited, so
// 0x7E and 0xE7 inside the data neither start nor end a message. Bytes before
// a start byte are skipped. A message announcing more than MAX_IN_DATA bytes
// is consumed by its length but reported as Oversize, with no data kept.
class WidgetMessageParser
{
public:
    static constexpr quint8 SOM = 0x7E;
    static constexpr quint8 EOM = 0xE7;
    static constexpr int MAX_IN_DATA = 512;
    static constexpr int MAX_OUT_DATA = 1018;
    static constexpr int HEADER_SIZE = 4;

    enum class Result {
        None, // more bytes needed
        Message, // a whole, well-framed message
        Oversize, // framed by its length, but above MAX_IN_DATA data bytes
        BadEnd, // the byte after the data was not 0xE7
    };

    // Writes the message into `out` (room for length + 5 bytes); returns the
    // byte count, 0 when the data is longer than MAX_OUT_DATA.
    static int encode(quint8 label, const quint8 *data, int length, quint8 *out);

    // Takes one byte; a result other than None describes the message that
    // byte completed (label(), data(), dataLength()).
    Result feed(quint8 byte);
    // How many bytes may be read next without reading past the current
    // message (1 outside the data, the rest of the data and the end byte).
    int wanted() const;
    bool inMessage() const { return m_state != State::Idle; }
    void reset();

    quint8 label() const { return m_label; }
    const quint8 *data() const { return m_data; }
    int dataLength() const { return m_length; }

private:
    enum class State {
        Idle,
        Label,
        LengthLow,
        LengthHigh,
        Data,
        End,
    };

    State m_state = State::Idle;
    quint8 m_label = 0;
    int m_length = 0;
    int m_received = 0;
    quint8 m_data[MAX_IN_DATA] = {};
};
