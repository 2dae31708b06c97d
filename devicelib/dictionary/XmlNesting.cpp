#include "XmlNesting.h"

#include "XmlDepthScan.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// The deepest nesting as the stream reader reads the document, which is how
// the DOM parser reads it: past the document type declaration, with its
// entities expanded, up to the first error.
template <typename Input>
int readDepth(const Input &input, int limit)
{
    QXmlStreamReader reader(input);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    int deepest = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > limit)
                return limit + 1;
            deepest = std::max(deepest, depth);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return deepest;
}

int scanDepth(const QString &text, int limit)
{
    return XmlDepthScan<char16_t>(reinterpret_cast<const char16_t *>(text.utf16()), text.size()).run(limit);
}

} // namespace

int XmlNesting::depth(const QByteArray &data, int limit)
{
    int deepest = 0;
    const auto encoding = QStringConverter::encodingForData(data, u'<');
    if (encoding && *encoding != QStringConverter::Utf8 && *encoding != QStringConverter::Latin1) {
        QStringDecoder decoder(*encoding);
        deepest = scanDepth(decoder.decode(data), limit);
    } else {
        deepest = XmlDepthScan<uchar>(reinterpret_cast<const uchar *>(data.constData()), data.size()).run(limit);
    }
    return deepest == XmlDepthScan<uchar>::Unmeasured ? readDepth(data, limit) : deepest;
}

int XmlNesting::depth(const QString &text, int limit)
{
    const int deepest = scanDepth(text, limit);
    return deepest == XmlDepthScan<char16_t>::Unmeasured ? readDepth(text, limit) : deepest;
}
