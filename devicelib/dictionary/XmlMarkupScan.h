#pragma once

#include "XmlScanText.h"

// A scan of an XML text's markup over bytes (ASCII-compatible encodings) or
// UTF-16 units, for what costs a parser far more than the text's size:
// entity and attribute-list declarations in a document type declaration
// (wherever one stands), and one start tag with more than a given number of
// attributes. Comments, CDATA, processing instructions and quoted literals
// are skipped. The scan ends at the first markup a parser stops at
// (unterminated, or a "<!" it does not know), since the parser reads no
// further either.
template <typename Unit>
class XmlMarkupScan
{
public:
    enum Finding {
        Nothing,
        Declarations,
        Attributes
    };

    XmlMarkupScan(const Unit *text, qsizetype size)
        : m_text(text, size)
    {
    }

    Finding run(int maxAttributes)
    {
        for (qsizetype i = m_text.markupFrom(0); i < m_text.size();) {
            qsizetype end = m_text.skippedEnd(i);
            if (end != XmlScanText<Unit>::NotSkipped) {
                // read over
            } else if (m_text.startsWith(i, "<!DOCTYPE")) {
                bool declares = false;
                end = doctypeEnd(i + 9, &declares);
                if (declares)
                    return Declarations;
            } else if (m_text.startsWith(i, "<!")) {
                return Nothing;
            } else {
                int attributes = 0;
                end = m_text.tagEnd(i + 1, &attributes);
                if (attributes > maxAttributes)
                    return Attributes;
            }
            if (end < 0)
                return Nothing;
            i = m_text.markupFrom(end + 1);
        }
        return Nothing;
    }

private:
    // The closing '>' of a document type declaration whose name follows
    // `from`, or -1; `declares` tells whether its internal subset declares
    // an entity or an attribute list.
    qsizetype doctypeEnd(qsizetype from, bool *declares) const
    {
        const XmlScanText<Unit> &t = m_text;
        qsizetype i = from;
        for (; i < t.size() && t.at(i) != '['; ++i) {
            const char32_t c = t.at(i);
            if (c == '>')
                return i;
            if (c == '"' || c == '\'') {
                i = t.quoteEnd(i);
                if (i < 0)
                    return -1;
            }
        }
        // Inside the subset, quoted literals, comments and instructions
        // are read over; any other markup is read unit by unit, so that no
        // declaration hides inside one the parser would refuse.
        for (++i; i < t.size();) {
            qsizetype end = -1;
            const char32_t c = t.at(i);
            if (c == ']') {
                return t.tagEnd(i + 1);
            } else if (c == '"' || c == '\'') {
                end = t.quoteEnd(i);
            } else if (t.startsWith(i, "<!--")) {
                end = t.find(i + 4, "-->");
            } else if (t.startsWith(i, "<?")) {
                end = t.find(i + 2, "?>");
            } else if (t.startsWith(i, "<!ENTITY") || t.startsWith(i, "<!ATTLIST")) {
                *declares = true;
                return -1;
            } else {
                ++i;
                continue;
            }
            if (end < 0)
                return -1;
            i = end + 1;
        }
        return -1;
    }

    XmlScanText<Unit> m_text;
};
