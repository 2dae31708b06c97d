#include "MapFileNode.h"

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

// Blocks start small, for the many small trees taken from a DOM, and grow
// to these sizes for a whole file.
constexpr size_t kFirstNodeBlock = 64;
constexpr size_t kLastNodeBlock = 16384;
constexpr size_t kFirstTextBlock = 256;
constexpr size_t kLastTextBlock = 65536;

// Where an empty value points, so that it stays apart from a missing one.
constexpr char16_t kEmptyText[1] = {0};

} // namespace

// What the nodes of a tree point to. Nodes and characters sit in blocks
// that never move: the children of one element side by side in one block,
// each value's characters in one piece. Names are kept once each, found
// again through a small table of recent ones in front of an index.
struct MapFileTree::Store
{
    std::vector<std::unique_ptr<MapFileNode[]>> nodeBlocks;
    MapFileNode *nodeNext = nullptr;
    size_t nodesLeft = 0;
    size_t nodeBlock = kFirstNodeBlock;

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

    MapFileNode *placeNodes(size_t count)
    {
        if (count > nodesLeft) {
            const size_t size = std::max(count, nodeBlock);
            nodeBlock = std::min(nodeBlock * 2, kLastNodeBlock);
            nodeBlocks.emplace_back(new MapFileNode[size]);
            nodeNext = nodeBlocks.back().get();
            nodesLeft = size;
        }
        MapFileNode *at = nodeNext;
        nodeNext += count;
        nodesLeft -= count;
        return at;
    }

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

void MapFileTree::setValue(MapFileNode *node, MapFileNode::Kind kind, const MapFileNode::Name *name, QStringView value)
{
    node->m_kind = kind;
    node->m_name = name;
    node->m_data = m_store->keepText(value);
    node->m_size = quint32(value.size());
}

MapFileNode::Range MapFileTree::keep(std::vector<MapFileNode> &gathered)
{
    const size_t count = gathered.size();
    if (count == 0)
        return MapFileNode::Range();
    MapFileNode *first = m_store->placeNodes(count);
    std::copy(gathered.begin(), gathered.end(), first);
    gathered.clear();
    return MapFileNode::Range(first, quint32(count));
}

MapFileNode MapFileTree::convert(const QDomNode &node)
{
    MapFileNode out;
    const MapFileNode::Name *nodeName = name(node.nodeName());
    if (node.isElement()) {
        std::vector<MapFileNode> children;
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            children.push_back(convert(child));
        const MapFileNode::Range kept = keep(children);
        out.m_kind = MapFileNode::Element;
        out.m_name = nodeName;
        out.m_data = kept.begin();
        out.m_size = quint32(kept.size());
    } else {
        // CDATA sections are text too.
        setValue(&out, node.isText() ? MapFileNode::Text : MapFileNode::Other, nodeName, node.nodeValue());
    }
    return out;
}

MapFileTree MapFileTree::fromDom(const QDomNode &node)
{
    MapFileTree tree;
    std::vector<MapFileNode> top{tree.convert(node)};
    tree.m_top = tree.keep(top);
    return tree;
}

MapFileTree MapFileTree::fromDomChildren(const QDomNode &parent)
{
    MapFileTree tree;
    std::vector<MapFileNode> top;
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling())
        top.push_back(tree.convert(child));
    tree.m_top = tree.keep(top);
    return tree;
}

bool MapFileTree::read(QXmlStreamReader &reader, qsizetype sizeHint)
{
    // A written map holds about one node per 6 bytes, a third of it text.
    if (sizeHint > 0) {
        Store &store = *m_store;
        store.nodeBlock = std::clamp(size_t(sizeHint / 6), kFirstNodeBlock, kLastNodeBlock);
        store.textBlock = std::clamp(size_t(sizeHint / 3), kFirstTextBlock, kLastTextBlock);
    }
    std::vector<MapFileNode> top;
    MapFileNode node;
    while (readNode(reader, &node, 0))
        top.push_back(node);
    m_gathered.clear();
    if (reader.hasError())
        return false;
    m_top = keep(top);
    return true;
}

// Reads the reader's next node into `node`; false at the end of the
// enclosing element or document, or on an error.
bool MapFileTree::readNode(QXmlStreamReader &reader, MapFileNode *node, int depth)
{
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const MapFileNode::Name *elementName = name(reader.qualifiedName());
            if (int(m_gathered.size()) <= depth)
                m_gathered.resize(size_t(depth) + 1);
            MapFileNode child;
            while (readNode(reader, &child, depth + 1))
                m_gathered[size_t(depth)].push_back(child);
            const MapFileNode::Range kept = keep(m_gathered[size_t(depth)]);
            node->m_kind = MapFileNode::Element;
            node->m_name = elementName;
            node->m_data = kept.begin();
            node->m_size = quint32(kept.size());
            return !reader.hasError();
        }
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return false;
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA() && (reader.isWhitespace() || onlyWhiteSpace(reader.text())))
                continue;
            setValue(node, MapFileNode::Text, reader.isCDATA() ? m_store->cdataName : m_store->textName, reader.text());
            return true;
        case QXmlStreamReader::Comment:
            setValue(node, MapFileNode::Other, m_store->commentName, reader.text());
            return true;
        case QXmlStreamReader::ProcessingInstruction:
            setValue(node, MapFileNode::Other, name(reader.processingInstructionTarget()),
                     reader.processingInstructionData());
            return true;
        case QXmlStreamReader::EntityReference:
            setValue(node, MapFileNode::Other, name(reader.name()), QStringView());
            return true;
        case QXmlStreamReader::StartDocument: {
            // QDom keeps an XML declaration as a processing instruction.
            if (reader.documentVersion().isEmpty())
                continue;
            QString declaration = QStringLiteral("version='%1'").arg(reader.documentVersion());
            if (!reader.documentEncoding().isEmpty())
                declaration += QStringLiteral(" encoding='%1'").arg(reader.documentEncoding());
            setValue(node, MapFileNode::Other, m_store->declarationName, declaration);
            return true;
        }
        default: // the document type declaration
            continue;
        }
    }
    return false;
}
