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

MapFileNode MapFileNode::fromDom(const QDomNode &node)
{
    MapFileNode out;
    out.name = node.nodeName();
    if (node.isElement()) {
        out.kind = Element;
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            out.children.append(fromDom(child));
    } else {
        out.kind = node.isText() ? Text : Other; // CDATA sections are text nodes too
        out.value = node.nodeValue();
    }
    return out;
}

QVector<MapFileNode> MapFileNode::fromDom(const QVector<QDomNode> &nodes)
{
    QVector<MapFileNode> out;
    out.reserve(nodes.size());
    for (const QDomNode &node : nodes)
        out.append(fromDom(node));
    return out;
}

bool MapFileNode::readNext(QXmlStreamReader &reader, MapFileNode *node)
{
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            node->kind = Element;
            node->name = sharedName(reader.qualifiedName());
            node->value.clear();
            // Children gather in a list kept per depth, so that each
            // element's own list is allocated once at its size.
            static thread_local QVector<QVector<MapFileNode>> gathered;
            static thread_local int depth = 0;
            if (gathered.size() <= depth)
                gathered.resize(depth + 1);
            ++depth;
            MapFileNode child;
            while (readNext(reader, &child))
                gathered[depth - 1].append(std::move(child));
            --depth;
            QVector<MapFileNode> &children = gathered[depth];
            node->children = QVector<MapFileNode>(std::make_move_iterator(children.begin()),
                                                  std::make_move_iterator(children.end()));
            children.clear();
            return !reader.hasError();
        }
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            return false;
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA() && (reader.isWhitespace() || onlyWhiteSpace(reader.text())))
                continue;
            node->kind = Text;
            node->name = reader.isCDATA() ? QStringLiteral("#cdata-section") : QStringLiteral("#text");
            node->value = reader.text().toString();
            node->children.clear();
            return true;
        case QXmlStreamReader::Comment:
            node->kind = Other;
            node->name = QStringLiteral("#comment");
            node->value = reader.text().toString();
            node->children.clear();
            return true;
        case QXmlStreamReader::ProcessingInstruction:
            node->kind = Other;
            node->name = reader.processingInstructionTarget().toString();
            node->value = reader.processingInstructionData().toString();
            node->children.clear();
            return true;
        case QXmlStreamReader::EntityReference:
            node->kind = Other;
            node->name = reader.name().toString();
            node->value.clear();
            node->children.clear();
            return true;
        default: // the document's start and its type declaration
            continue;
        }
    }
    return false;
}
