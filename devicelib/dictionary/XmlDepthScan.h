#pragma once

#include "XmlScanText.h"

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
        : m_text(text, size)
    {
    }

    // The deepest nesting, limit + 1 as soon as it exceeds the limit, or
    // Unmeasured.
    int run(int limit)
    {
        int depth = 0;
        int deepest = 0;
        for (qsizetype i = m_text.markupFrom(0); i < m_text.size();) {
            qsizetype end = m_text.skippedEnd(i);
            if (end != XmlScanText<Unit>::NotSkipped) {
                // read over
            } else if (m_text.startsWith(i, "<!")) {
                return Unmeasured;
            } else if (m_text.startsWith(i, "</")) {
                end = m_text.tagEnd(i + 2);
                depth = std::max(0, depth - 1);
            } else {
                end = m_text.tagEnd(i + 1);
                if (end >= 0) {
                    const bool empty = m_text.at(end - 1) == '/';
                    if (depth + 1 > limit)
                        return limit + 1;
                    deepest = std::max(deepest, depth + 1);
                    if (!empty)
                        ++depth;
                }
            }
            if (end < 0)
                return Unmeasured;
            i = m_text.markupFrom(end + 1);
        }
        return deepest;
    }

private:
    XmlScanText<Unit> m_text;
};
