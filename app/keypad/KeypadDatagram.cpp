/*
 * Classifies one received datagram by its first 8 bytes, then reads its values at fixed offsets
 * once the length allows it.
 */
#include "KeypadDatagram.h"

QByteArray KeypadDatagram::queryPrefix()
{
    // The explicit 8 keeps the bytes after the embedded zero; measured as a C string, both
    // prefixes would shrink to the same five bytes and notices would match as queries.
    return QByteArray("\x04\x01\xDC\x4A\x01\x00\x01\x03", 8);
}

QByteArray KeypadDatagram::levelNoticePrefix()
{
    return QByteArray("\x04\x01\xDC\x4A\x01\x00\x03\x03", 8);
}

KeypadDatagram KeypadDatagram::parse(const QByteArray &datagram)
{
    KeypadDatagram out;
    if (datagram.startsWith(queryPrefix())) {
        if (datagram.size() <= ValueOffset) {
            out.m_kind = Kind::TooShort;
            return out;
        }
        out.m_kind = Kind::Query;
        out.m_value = static_cast<quint8>(datagram.at(ValueOffset));
    } else if (datagram.startsWith(levelNoticePrefix())) {
        // Offset 16 is the furthest byte read, so a notice needs at least 17 bytes.
        if (datagram.size() <= LockOutOffset) {
            out.m_kind = Kind::TooShort;
            return out;
        }
        out.m_kind = Kind::LevelNotice;
        out.m_value = static_cast<quint8>(datagram.at(ValueOffset));
        out.m_lockOut = static_cast<qint8>(datagram.at(LockOutOffset)) > 0;
    }
    return out;
}
