#pragma once

#include <QByteArray>

// Element nesting of an XML document, measured before a DOM parser sees it:
// a deeply nested document costs a DOM parser minutes and its destruction
// the stack, so readers refuse anything deeper than MAX_DEPTH first.
class XmlNesting
{
public:
    static constexpr int MAX_DEPTH = 256;

    // The deepest nesting, or limit + 1 as soon as it exceeds the limit.
    // UTF-16 and UTF-32 documents are scanned decoded.
    static int depth(const QByteArray &data, int limit = MAX_DEPTH);

    static bool withinLimit(const QByteArray &data, int limit = MAX_DEPTH) { return depth(data, limit) <= limit; }

private:
    XmlNesting() = delete;
};
