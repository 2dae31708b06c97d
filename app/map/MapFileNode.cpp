#include "MapFileNode.h"

#include "dictionary/XmlNesting.h"

#include <QDomNode>
#include <QXmlStreamReader>

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>

namespace {

bool onlyWhiteSpace(QStringView text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Text blocks start small, for the many small trees taken from a DOM, and
// grow to this size for a whole file.
constexpr size_t kFirstTextBlock = 256;
constexpr size_t kLastTextBlock = 65536;

// The most nodes a tree holds (what a node's span can count).
constexpr size_t kMaxNodes = (size_t(1) << 30) - 1;

// Where an empty value points, so that it stays apart from a missing one.
constexpr char16_t kEmptyText[1] = {0};

} // namespace

// The nodes of a tree in document order, each element followed by the
// nodes inside it, and what they point to: each value's characters in one
// piece of a block that never moves, and the names, kept once each and
// found again through a small table of recent ones in front of an index.
struct MapFileTree::Store
{
    std::vector<MapFileNode> nodes;

    std::vector<std::unique_ptr<char16_t[]>> textBlocks;
    char16_t *textNext = nullptr;
    size_t textLeft = 0;
    size_t textBlock = kFirstTextBlock;

    std::deque<MapFileNode::Name> names;
    std::unordered_map<std::u16string_view, const MapFileNode::Name *> nameIndex;
    const MapFileNode::Name *recentNames[256] = {};

    const MapFileNode::Name *textName = nullptr;
    const MapFileNode::Name *cdataName = nullptr;
    const MapFileNode::Name *commentName = nullptr;
    const MapFileNode::Name *declarationName = nullptr;

    const char16_t *keepText(QStringView text)
    {
        if (text.isNull())
            return nullptr;
        if (text.isEmpty())
            return kEmptyText;
        const size_t count = size_t(text.size());
        if (count > textLeft) {
            const size_t size = std::max(count, textBlock);
            textBlock = std::min(textBlock * 2, kLastTextBlock);
            textBlocks.emplace_back(new char16_t[size]);
            textNext = textBlocks.back().get();
            textLeft = size;
        }
        char16_t *at = textNext;
        std::copy(text.utf16(), text.utf16() + count, at);
        textNext += count;
        textLeft -= count;
        return at;
    }
};

int MapFileNode::Name::tag(const QHash<QString, int> &tags) const
{
    // Readers ask fixed tables, one or two per name.
    if (m_tables[0] == &tags)
        return m_tags[0];
    if (m_tables[1] == &tags)
        return m_tags[1];
    m_tables[1] = m_tables[0];
    m_tags[1] = m_tags[0];
    m_tables[0] = &tags;
    m_tags[0] = tags.value(m_text, 0);
    return m_tags[0];
}

QString MapFileNode::text() const
{
    QString out;
    appendText(&out);
    return out;
}

void MapFileNode::appendText(QString *out) const
{
    for (const MapFileNode &child : children()) {
        if (child.m_kind == Text) {
            const QStringView value = child.value();
            if (out->isNull() && !value.isNull())
                *out = QStringLiteral(""); // an empty text still makes the result empty, not null
            out->append(value);
        } else if (child.m_kind == Element) {
            child.appendText(out);
        }
    }
}

MapFileTree::MapFileTree()
    : m_store(std::make_unique<Store>())
{
    m_store->textName = name(u"#text");
    m_store->cdataName = name(u"#cdata-section");
    m_store->commentName = name(u"#comment");
    m_store->declarationName = name(u"xml");
}

MapFileTree::~MapFileTree() = default;
MapFileTree::MapFileTree(MapFileTree &&) noexcept = default;
MapFileTree &MapFileTree::operator=(MapFileTree &&) noexcept = default;

const MapFileNode::Name *MapFileTree::name(QStringView text)
{
    Store &store = *m_store;
    const uint slot = text.isEmpty() ? 0u
                                     : (uint(text.size()) * 31u + text.front().unicode() * 7u + text.back().unicode()) & 255u;
    const MapFileNode::Name *&recent = store.recentNames[slot];
    if (recent && QStringView(recent->text()) == text)
        return recent;
    auto it = store.nameIndex.find(std::u16string_view(text.utf16(), size_t(text.size())));
    if (it == store.nameIndex.end()) {
        const MapFileNode::Name &kept = store.names.emplace_back(text);
        const QStringView key(kept.text());
        it = store.nameIndex.emplace(std::u16string_view(key.utf16(), size_t(key.size())), &kept).first;
    }
    recent = it->second;
    return recent;
}

MapFileNode &MapFileTree::append(MapFileNode::Kind kind, const MapFileNode::Name *name, QStringView value)
{
    MapFileNode &node = m_store->nodes.emplace_back();
    node.m_kind = kind;
    node.m_name = name;
    if (kind != MapFileNode::Element) {
        node.m_text = m_store->keepText(value);
        node.m_size = quint32(value.size());
    }
    return node;
}

// Ends the element at index `element`, the nodes after it being its own.
void MapFileTree::close(size_t element, quint32 children)
{
    MapFileNode &node = m_store->nodes[element];
    node.m_size = children;
    node.m_span = quint32(m_store->nodes.size() - element);
}

MapFileNode::Range MapFileTree::topLevel(quint32 count) const
{
    const std::vector<MapFileNode> &nodes = m_store->nodes;
    return MapFileNode::Range(nodes.data(), nodes.data() + nodes.size(), count);
}

void MapFileTree::convert(const QDomNode &node)
{
    const MapFileNode::Name *nodeName = name(node.nodeName());
    if (!node.isElement()) {
        // CDATA sections are text too.
        append(node.isText() ? MapFileNode::Text : MapFileNode::Other, nodeName, node.nodeValue());
        return;
    }
    const size_t at = m_store->nodes.size();
    append(MapFileNode::Element, nodeName);
    quint32 children = 0;
    for (QDomNode child = node.firstChild(); !child.isNull() && m_store->nodes.size() < kMaxNodes;
         child = child.nextSibling()) {
        convert(child);
        ++children;
    }
    close(at, children);
}

MapFileTree MapFileTree::fromDom(const QDomNode &node)
{
    MapFileTree tree;
    tree.convert(node);
    tree.m_top = tree.topLevel(1);
    return tree;
}

MapFileTree MapFileTree::fromDomChildren(const QDomNode &parent)
{
    MapFileTree tree;
    quint32 count = 0;
    for (QDomNode child = parent.firstChild(); !child.isNull() && tree.m_store->nodes.size() < kMaxNodes;
         child = child.nextSibling()) {
        tree.convert(child);
        ++count;
    }
    tree.m_top = tree.topLevel(count);
    return tree;
}

bool MapFileTree::read(QXmlStreamReader &reader, qsizetype sizeHint)
{
    // A written map holds about one node per 10 bytes, a third of it text.
    if (sizeHint > 0) {
        m_store->nodes.reserve(size_t(sizeHint / 8));
        m_store->textBlock = std::clamp(size_t(sizeHint / 3), kFirstTextBlock, kLastTextBlock);
    }
    // The elements open around the reader's position, each with the number
    // of its children read so far; no recursion, so the depth is bounded here.
    struct Open
    {
        size_t at;
        quint32 children;
    };
    std::vector<Open> open;
    quint32 count = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token != QXmlStreamReader::EndElement && token != QXmlStreamReader::EndDocument
            && token != QXmlStreamReader::Invalid && m_store->nodes.size() >= kMaxNodes) {
            reader.raiseError(QStringLiteral("The document holds too many nodes."));
            return false;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (open.empty())
                break; // the end of an element the reader was inside at the start
            close(open.back().at, open.back().children);
            open.pop_back();
            continue;
        }
        if (token == QXmlStreamReader::StartElement && open.size() >= size_t(XmlNesting::MAX_DEPTH)) {
            reader.raiseError(
                QStringLiteral("Elements are nested more than %1 levels deep.").arg(XmlNesting::MAX_DEPTH));
            return false;
        }
        const size_t at = m_store->nodes.size();
        if (!appendNode(reader))
            continue;
        ++(open.empty() ? count : open.back().children);
        if (token == QXmlStreamReader::StartElement)
            open.push_back({at, 0});
    }
    if (reader.hasError())
        return false;
    m_top = topLevel(count);
    return true;
}

// Appends the node the reader's current token starts; false when the token
// makes none.
bool MapFileTree::appendNode(const QXmlStreamReader &reader)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        append(MapFileNode::Element, name(reader.qualifiedName()));
        return true;
    case QXmlStreamReader::Characters:
        if (!reader.isCDATA() && (reader.isWhitespace() || onlyWhiteSpace(reader.text())))
            return false;
        append(MapFileNode::Text, reader.isCDATA() ? m_store->cdataName : m_store->textName, reader.text());
        return true;
    case QXmlStreamReader::Comment:
        append(MapFileNode::Other, m_store->commentName, reader.text());
        return true;
    case QXmlStreamReader::ProcessingInstruction:
        append(MapFileNode::Other, name(reader.processingInstructionTarget()), reader.processingInstructionData());
        return true;
    case QXmlStreamReader::EntityReference:
        append(MapFileNode::Other, name(reader.name()));
        return true;
    case QXmlStreamReader::StartDocument: {
        // QDom keeps an XML declaration as a processing instruction.
        if (reader.documentVersion().isEmpty())
            return false;
        QString declaration = QStringLiteral("version='%1'").arg(reader.documentVersion());
        if (!reader.documentEncoding().isEmpty())
            declaration += QStringLiteral(" encoding='%1'").arg(reader.documentEncoding());
        append(MapFileNode::Other, m_store->declarationName, declaration);
        return true;
    }
    default: // the document type declaration, the end of the document
        return false;
    }
}
