#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>

// Reads `data` as the DOM parser reads it (through a device, without
// namespace processing), handing the reader to `seen` at each token until
// `seen` returns false or the text ends; whether the reader stopped at an
// error.
template <typename Seen>
bool walkXmlTokens(const QByteArray &data, Seen seen)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!seen(reader))
            break;
    }
    return reader.hasError();
}
