#pragma once

#include <QtGlobal>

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
        : m_text(text)
        , m_size(size)
    {
    }

    Finding run(int maxAttributes)
    {
        qsizetype i = 0;
        while (i < m_size) {
            if (at(i) != '<') {
                ++i;
                continue;
            }
            qsizetype end = -1;
            if (startsWith(i, "<!--")) {
                end = find(i + 4, "-->");
            } else if (startsWith(i, "<![CDATA[")) {
                end = find(i + 9, "]]>");
            } else if (startsWith(i, "<?")) {
                end = find(i + 2, "?>");
            } else if (startsWith(i, "<!DOCTYPE")) {
                bool declares = false;
                end = doctypeEnd(i + 9, &declares);
                if (declares)
                    return Declarations;
            } else if (startsWith(i, "<!")) {
                return Nothing;
            } else {
                int attributes = 0;
                end = tagEnd(i + 1, &attributes);
                if (attributes > maxAttributes)
                    return Attributes;
            }
            if (end < 0)
                return Nothing;
            i = end + 1;
        }
        return Nothing;
    }

private:
    char32_t at(qsizetype i) const { return i < m_size ? char32_t(m_text[i]) : 0; }

    bool startsWith(qsizetype i, const char *literal) const
    {
        for (; *literal; ++literal, ++i) {
            if (at(i) != char32_t(*literal))
                return false;
        }
        return true;
    }

    // The index of the last unit of `literal` found from `from`, or -1.
    qsizetype find(qsizetype from, const char *literal) const
    {
        const qsizetype length = qsizetype(qstrlen(literal));
        for (qsizetype i = from; i + length <= m_size; ++i) {
            if (startsWith(i, literal))
                return i + length - 1;
        }
        return -1;
    }

    // The end of a quoted literal starting at `from`, or -1.
    qsizetype quoteEnd(qsizetype from) const
    {
        const char32_t quote = at(from);
        for (qsizetype i = from + 1; i < m_size; ++i) {
            if (at(i) == quote)
                return i;
        }
        return -1;
    }

    // The closing '>' of a tag or declaration, outside quoted literals, or
    // -1; `equals` counts the '=' outside them, one per attribute.
    qsizetype tagEnd(qsizetype from, int *equals = nullptr) const
    {
        for (qsizetype i = from; i < m_size; ++i) {
            const char32_t c = at(i);
            if (c == '"' || c == '\'') {
                i = quoteEnd(i);
                if (i < 0)
                    return -1;
            } else if (c == '=') {
                if (equals)
                    ++*equals;
            } else if (c == '>') {
                return i;
            }
        }
        return -1;
    }

    // The closing '>' of a document type declaration whose name follows
    // `from`, or -1; `declares` tells whether its internal subset declares
    // an entity or an attribute list.
    qsizetype doctypeEnd(qsizetype from, bool *declares) const
    {
        qsizetype i = from;
        for (; i < m_size && at(i) != '['; ++i) {
            const char32_t c = at(i);
            if (c == '>')
                return i;
            if (c == '"' || c == '\'') {
                i = quoteEnd(i);
                if (i < 0)
                    return -1;
            }
        }
        // Inside the subset, quoted literals, comments and instructions
        // are read over; any other markup is read unit by unit, so that no
        // declaration hides inside one the parser would refuse.
        for (++i; i < m_size;) {
            qsizetype end = -1;
            const char32_t c = at(i);
            if (c == ']') {
                return tagEnd(i + 1);
            } else if (c == '"' || c == '\'') {
                end = quoteEnd(i);
            } else if (startsWith(i, "<!--")) {
                end = find(i + 4, "-->");
            } else if (startsWith(i, "<?")) {
                end = find(i + 2, "?>");
            } else if (startsWith(i, "<!ENTITY") || startsWith(i, "<!ATTLIST")) {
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

    const Unit *m_text;
    qsizetype m_size;
};
