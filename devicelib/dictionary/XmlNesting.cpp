#include "XmlNesting.h"

#include "XmlDepthScan.h"

#include <QStringDecoder>
#include <QStringList>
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

// The encoding the document's declaration names, as the stream reader (and
// so the DOM parser) takes it; empty without one.
QString declaredEncoding(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    return reader.readNext() == QXmlStreamReader::StartDocument ? reader.documentEncoding().toString().toLower()
                                                                : QString();
}

// Whether a declared encoding reads markup as the scan does: byte-wise for
// ASCII-compatible ones, else as the detected UTF-16 or UTF-32. Any other
// (UTF-7, EBCDIC and the like) is left to the stream reader, which decodes
// it with the parser's own decoder.
bool scanReadsAs(const QString &declared, bool unicode)
{
    if (declared.isEmpty())
        return true;
    if (unicode)
        return declared.startsWith(QLatin1String("utf-16")) || declared.startsWith(QLatin1String("utf-32"));
    static const QStringList bytewise{QStringLiteral("utf-8"), QStringLiteral("utf8"),       QStringLiteral("us-ascii"),
                                      QStringLiteral("ascii"), QStringLiteral("iso-8859-1"), QStringLiteral("latin1")};
    return bytewise.contains(declared);
}

} // namespace

int XmlNesting::depth(const QByteArray &data, int limit)
{
    int deepest = 0;
    const auto encoding = QStringConverter::encodingForData(data, u'<');
    const bool unicode = encoding && *encoding != QStringConverter::Utf8 && *encoding != QStringConverter::Latin1;
    if (!scanReadsAs(declaredEncoding(data), unicode))
        return readDepth(data, limit);
    if (unicode) {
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
