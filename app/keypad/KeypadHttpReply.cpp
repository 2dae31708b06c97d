/*
 * Gathers reply bytes in one buffer and decides after each piece whether the reply is whole. Until
 * the end of the header is found, feed() looks for it; finding it fixes where the body starts and
 * any declared length. The completeness check and the body access then work from those two values,
 * each -1 while unknown.
 */
#include "KeypadHttpReply.h"

#include <QList>

namespace {

const QByteArray kOkStatus("HTTP/1.1 200 OK");

} // namespace

bool KeypadHttpReply::feed(const QByteArray &bytes)
{
    m_bytes.append(bytes);
    if (m_bodyStart < 0)
        readHeader();
    return isComplete();
}

void KeypadHttpReply::readHeader()
{
    // The whole buffer is searched again with each piece, so a blank line split between two pieces
    // is still found.
    const qsizetype end = m_bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    m_bodyStart = end + 4;
    const QList<QByteArray> lines = m_bytes.left(end).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().toLower() != "content-length")
            continue;
        bool ok = false;
        const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
        if (ok && length >= 0)
            m_contentLength = length;
    }
}

bool KeypadHttpReply::isComplete() const
{
    if (m_bodyStart < 0)
        return false;
    if (m_contentLength >= 0)
        return m_bytes.size() - m_bodyStart >= m_contentLength;
    // Without a length: a reply that is not OK is not read further, and the
    // keypad's body is one JSON object or array, which no proper prefix of it
    // parses as.
    if (!isOk())
        return true;
    QJsonParseError error;
    QJsonDocument::fromJson(m_bytes.mid(m_bodyStart), &error);
    return error.error == QJsonParseError::NoError;
}

bool KeypadHttpReply::isOk() const
{
    return m_bytes.startsWith(kOkStatus);
}

QByteArray KeypadHttpReply::body() const
{
    if (m_bodyStart < 0)
        return QByteArray();
    QByteArray body = m_bytes.mid(m_bodyStart);
    if (m_contentLength >= 0 && body.size() > m_contentLength)
        body.truncate(m_contentLength);
    return body;
}

QJsonDocument KeypadHttpReply::document() const
{
    if (!isOk() || m_bodyStart < 0)
        return QJsonDocument();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body(), &error);
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}
