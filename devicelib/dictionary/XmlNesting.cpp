#include "XmlNesting.h"

#include "XmlDepthScan.h"

#include <QBuffer>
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

// Bytes go to the stream reader through a device, which it reads and
// decodes a few kilobytes at a time; handed the array, it decodes it whole.
int readDepth(const QByteArray &data, int limit)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return readDepth(static_cast<QIODevice *>(&buffer), limit);
}

int scanDepth(const QString &text, int limit)
{
    return XmlDepthScan<char16_t>(reinterpret_cast<const char16_t *>(text.utf16()), text.size()).run(limit);
}

// The encoding the document's declaration names, as the stream reader (and
// so the DOM parser) takes it; empty without one. Only the first bytes are
// read.
QString declaredEncoding(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&buffer);
    return reader.readNext() == QXmlStreamReader::StartDocument ? reader.documentEncoding().toString().toLower()
                                                                : QString();
}

// Whether a declared encoding reads markup as the scan does: byte-wise for
// ASCII-compatible ones. Any other (UTF-7, EBCDIC and the like) is left to
// the stream reader, which decodes it with the parser's own decoder; so is
// every declared UTF-16 or UTF-32 document, since a declaration can switch
// the parser to a byte order other than the one its first bytes show.
bool scanReadsAs(const QString &declared, bool unicode)
{
    if (declared.isEmpty())
        return true;
    if (unicode)
        return false;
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
