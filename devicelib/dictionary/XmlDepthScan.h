#pragma once

#include <QtGlobal>

#include <algorithm>

// The deepest element nesting of an XML text, found by a scan of its markup
// over bytes (ASCII-compatible encodings) or UTF-16 units: comments, CDATA,
// processing instructions and quoted attribute values are skipped, and the
// scan stops once the limit is exceeded. A document type declaration (whose
// subset and entities only a parser reads right) or unterminated markup
// leaves the depth unmeasured.
template <typename Unit>
class XmlDepthScan
{
public:
    static constexpr int Unmeasured = -1;

    XmlDepthScan(const Unit *text, qsizetype size)
        : m_text(text)
        , m_size(size)
    {
    }

    // The deepest nesting, limit + 1 as soon as it exceeds the limit, or
    // Unmeasured.
    int run(int limit)
    {
        int depth = 0;
        int deepest = 0;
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
            } else if (startsWith(i, "<!")) {
                return Unmeasured;
            } else if (startsWith(i, "</")) {
                end = tagEnd(i + 2);
                depth = std::max(0, depth - 1);
            } else {
                end = tagEnd(i + 1);
                if (end >= 0) {
                    const bool empty = at(end - 1) == '/';
                    if (depth + 1 > limit)
                        return limit + 1;
                    deepest = std::max(deepest, depth + 1);
                    if (!empty)
                        ++depth;
                }
            }
            if (end < 0)
                return Unmeasured;
            i = end + 1;
        }
        return deepest;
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

    // The closing '>' of a tag, outside quoted attribute values, or -1.
    qsizetype tagEnd(qsizetype from) const
    {
        char32_t quote = 0;
        for (qsizetype i = from; i < m_size; ++i) {
            const char32_t c = at(i);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i;
            }
        }
        return -1;
    }

    const Unit *m_text;
    qsizetype m_size;
};
