#include "WidgetMessageParser.h"

#include <cstring>

int WidgetMessageParser::encode(quint8 label, const quint8 *data, int length, quint8 *out)
{
    if (length < 0 || length > MAX_OUT_DATA || (length > 0 && !data))
        return 0;
    out[0] = SOM;
    out[1] = label;
    out[2] = quint8(length & 0xFF);
    out[3] = quint8(length >> 8);
    if (length > 0)
        std::memcpy(out + HEADER_SIZE, data, size_t(length));
    out[HEADER_SIZE + length] = EOM;
    return length + 5;
}

void WidgetMessageParser::reset()
{
    m_state = State::Idle;
    m_length = 0;
    m_received = 0;
}

int WidgetMessageParser::wanted() const
{
    if (m_state == State::Data)
        return m_length - m_received + 1;
    return 1;
}

WidgetMessageParser::Result WidgetMessageParser::feed(quint8 byte)
{
    switch (m_state) {
    case State::Idle:
        if (byte == SOM)
            m_state = State::Label;
        return Result::None;
    case State::Label:
        m_label = byte;
        m_state = State::LengthLow;
        return Result::None;
    case State::LengthLow:
        m_length = byte;
        m_state = State::LengthHigh;
        return Result::None;
    case State::LengthHigh:
        m_length |= int(byte) << 8;
        m_received = 0;
        m_state = m_length == 0 ? State::End : State::Data;
        return Result::None;
    case State::Data:
        if (m_received < MAX_IN_DATA)
            m_data[m_received] = byte;
        if (++m_received == m_length)
            m_state = State::End;
        return Result::None;
    case State::End: {
        const bool oversize = m_length > MAX_IN_DATA;
        m_state = State::Idle;
        if (byte != EOM)
            return Result::BadEnd;
        return oversize ? Result::Oversize : Result::Message;
    }
    }
    return Result::None;
}
