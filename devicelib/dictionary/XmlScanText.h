#pragma once

#include <QtGlobal>

// The reading steps the markup scans share, over bytes (ASCII-compatible
// encodings) or UTF-16 units: literals, quoted literals, tag ends and the
// markup every scan reads over (comments, CDATA, processing instructions).
template <typename Unit>
class XmlScanText
{
public:
    // skippedEnd() when no comment, CDATA or instruction starts there.
    static constexpr qsizetype NotSkipped = -2;

    XmlScanText(const Unit *text, qsizetype size)
        : m_text(text)
        , m_size(size)
    {
    }

    qsizetype size() const { return m_size; }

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

    // The index of the first '<' from `from`, or size().
    qsizetype markupFrom(qsizetype from) const
    {
        while (from < m_size && at(from) != '<')
            ++from;
        return from;
    }

    // The last unit of the comment, CDATA section or processing instruction
    // starting at `i`, -1 when it is unterminated, or NotSkipped.
    qsizetype skippedEnd(qsizetype i) const
    {
        if (startsWith(i, "<!--"))
            return find(i + 4, "-->");
        if (startsWith(i, "<![CDATA["))
            return find(i + 9, "]]>");
        if (startsWith(i, "<?"))
            return find(i + 2, "?>");
        return NotSkipped;
    }

private:
    const Unit *m_text;
    qsizetype m_size;
};
