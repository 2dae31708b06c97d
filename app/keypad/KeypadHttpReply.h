#pragma once

#include <QByteArray>
#include <QJsonDocument>

// Collects one HTTP reply from the keypad as it arrives in pieces. The reply
// is complete once its header has ended and Content-Length bytes of body
// are in; without a Content-Length, once the body is a whole JSON document
// (or at once when the status is not OK), else at the end of the stream.
class KeypadHttpReply
{
public:
    // Adds received bytes; true once the reply is complete.
    bool feed(const QByteArray &bytes);
    bool isComplete() const;
    bool headerComplete() const { return m_bodyStart >= 0; }

    // Whether the status line is "HTTP/1.1 200 OK".
    bool isOk() const;
    // The body so far (cut to Content-Length when one was given).
    QByteArray body() const;
    // The body parsed as UTF-8 JSON; empty unless the status is OK and the
    // body is one JSON document.
    QJsonDocument document() const;

    qint64 contentLength() const { return m_contentLength; }

private:
    void readHeader();

    QByteArray m_bytes;
    qint64 m_bodyStart = -1;
    qint64 m_contentLength = -1;
};
