#include "MapFileNode.h"

#include <QDomNode>
#include <QXmlStreamReader>

#include <iterator>

namespace {

// Element names repeat a few dozen times over: one shared copy of each,
// found in a small table indexed by length and first and last character.
QString sharedName(QStringView name)
{
    static thread_local QString names[256];
    if (name.isEmpty())
        return QString();
    const uint slot = (uint(name.size()) * 31u + name.front().unicode() * 7u + name.back().unicode()) & 255u;
    QString &known = names[slot];
    if (QStringView(known) != name)
        known = name.toString();
    return known;
}

bool onlyWhiteSpace(QStringView text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QString MapFileNode::text() const
{
    QString out;
    appendText(&out);
    return out;
}

void MapFileNode::appendText(QString *out) const
{
    for (const MapFileNode &child : children) {
        if (child.kind == Text)
            out->append(child.value);
        else if (child.kind == Element)
            child.appendText(out);
    }
}

MapFileNode::Range MapFileTree::keep(std::vector<MapFileNode> &gathered)
{
    const quint32 first = quint32(m_nodes->size());
    m_nodes->insert(m_nodes->end(), std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
    const quint32 count = quint32(gathered.size());
    gathered.clear();
    return MapFileNode::Range(m_nodes.get(), first, count);
}

MapFileNode MapFileTree::convert(const QDomNode &node)
{
    MapFileNode out;
    out.name = node.nodeName();
    if (node.isElement()) {
        out.kind = MapFileNode::Element;
        std::vector<MapFileNode> children;
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            children.push_back(convert(child));
        out.children = keep(children);
    } else {
        out.kind = node.isText() ? MapFileNode::Text : MapFileNode::Other; // CDATA sections are text too
        out.value = node.nodeValue();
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
    // A written map holds about one node per 8 bytes.
    m_nodes->reserve(size_t(sizeHint / 8));
    std::vector<MapFileNode> top;
    MapFileNode node;
    while (readNode(reader, &node, 0))
        top.push_back(std::move(node));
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
            node->kind = MapFileNode::Element;
            node->name = sharedName(reader.qualifiedName());
            node->value.clear();
            if (int(m_gathered.size()) <= depth)
                m_gathered.resize(size_t(depth) + 1);
            MapFileNode child;
            while (readNode(reader, &child, depth + 1))
                m_gathered[size_t(depth)].push_back(std::move(child));
            node->children = keep(m_gathered[size_t(depth)]);
            return !reader.hasError();
        }
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return false;
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA() && (reader.isWhitespace() || onlyWhiteSpace(reader.text())))
                continue;
            node->kind = MapFileNode::Text;
            node->name = reader.isCDATA() ? QStringLiteral("#cdata-section") : QStringLiteral("#text");
            node->value = reader.text().toString();
            node->children = MapFileNode::Range();
            return true;
        case QXmlStreamReader::Comment:
            node->kind = MapFileNode::Other;
            node->name = QStringLiteral("#comment");
            node->value = reader.text().toString();
            node->children = MapFileNode::Range();
            return true;
        case QXmlStreamReader::ProcessingInstruction:
            node->kind = MapFileNode::Other;
            node->name = reader.processingInstructionTarget().toString();
            node->value = reader.processingInstructionData().toString();
            node->children = MapFileNode::Range();
            return true;
        case QXmlStreamReader::EntityReference:
            node->kind = MapFileNode::Other;
            node->name = reader.name().toString();
            node->value.clear();
            node->children = MapFileNode::Range();
            return true;
        case QXmlStreamReader::StartDocument:
            // QDom keeps an XML declaration as a processing instruction.
            if (reader.documentVersion().isEmpty())
                continue;
            node->kind = MapFileNode::Other;
            node->name = QStringLiteral("xml");
            node->value = QStringLiteral("version='%1'").arg(reader.documentVersion());
            if (!reader.documentEncoding().isEmpty())
                node->value += QStringLiteral(" encoding='%1'").arg(reader.documentEncoding());
            node->children = MapFileNode::Range();
            return true;
        default: // the document type declaration
            continue;
        }
    }
    return false;
}
