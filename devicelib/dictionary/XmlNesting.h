#pragma once

#include <QByteArray>
#include <QString>

// Element nesting of an XML document, measured before a DOM parser sees it:
// a deeply nested document costs a DOM parser minutes and its destruction
// the stack, so readers refuse anything deeper than MAX_DEPTH first.
class XmlNesting
{
public:
    static constexpr int MAX_DEPTH = 256;

    // The deepest nesting, or limit + 1 as soon as it exceeds the limit.
    // Bytes are read as a parser handed them reads them: UTF-16 and UTF-32
    // documents are scanned decoded, and a document the scan cannot measure
    // (a document type declaration, unterminated markup) is read by a stream
    // reader up to where a parser stops.
    static int depth(const QByteArray &data, int limit = MAX_DEPTH);
    // The same for a text a parser is handed as it is.
    static int depth(const QString &text, int limit = MAX_DEPTH);

    static bool withinLimit(const QByteArray &data, int limit = MAX_DEPTH) { return depth(data, limit) <= limit; }
    static bool withinLimit(const QString &text, int limit = MAX_DEPTH) { return depth(text, limit) <= limit; }

private:
    XmlNesting() = delete;
};
