#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class QDomNode;
class QXmlStreamReader;

// One node of a map file as the element readers see it: an element with its
// child nodes, or a text, comment or other node with its value. Nodes live in
// a MapFileTree, which reads them from a QXmlStreamReader without building a
// DOM, or takes them from one, matching QDom's view of the same text: text
// that holds only white space is left out, comments and processing
// instructions stay, and each node is named as QDomNode::nodeName names it
// ("#text", "#comment", "#cdata-section").
class MapFileNode
{
public:
    enum Kind : quint8 {
        Element,
        Text,
        Other
    };

    // The child nodes of an element, side by side in their tree.
    class Range
    {
    public:
        Range() = default;
        Range(const std::vector<MapFileNode> *nodes, quint32 first, quint32 count)
            : m_nodes(nodes)
            , m_first(first)
            , m_count(count)
        {
        }
        const MapFileNode *begin() const { return m_count ? m_nodes->data() + m_first : nullptr; }
        const MapFileNode *end() const { return m_count ? m_nodes->data() + m_first + m_count : nullptr; }
        int size() const { return int(m_count); }
        bool isEmpty() const { return m_count == 0; }
        const MapFileNode &at(int i) const { return (*m_nodes)[m_first + quint32(i)]; }
        const MapFileNode &first() const { return at(0); }

    private:
        const std::vector<MapFileNode> *m_nodes = nullptr;
        quint32 m_first = 0;
        quint32 m_count = 0;
    };

    Kind kind = Other;
    QString name;
    QString value; // the text of a node that is not an element
    Range children;

    bool isElement() const { return kind == Element; }
    // The value of the first child node; empty when there is none.
    QString firstChildValue() const { return children.isEmpty() ? QString() : children.first().value; }
    // The text of every text node inside, in order (as QDomElement::text()).
    QString text() const;

private:
    void appendText(QString *out) const;
};

// The nodes of one document, or of a part of one taken from a DOM.
class MapFileTree
{
public:
    MapFileTree() = default;
    MapFileTree(const MapFileTree &) = delete;
    MapFileTree &operator=(const MapFileTree &) = delete;
    MapFileTree(MapFileTree &&) = default;
    MapFileTree &operator=(MapFileTree &&) = default;

    static MapFileTree fromDom(const QDomNode &node);
    static MapFileTree fromDomChildren(const QDomNode &parent);

    // Reads every top-level node; false on an error, which the reader holds.
    bool read(QXmlStreamReader &reader, qsizetype sizeHint = 0);

    // The top-level nodes.
    MapFileNode::Range top() const { return m_top; }
    const MapFileNode &root() const { return m_top.first(); }

private:
    bool readNode(QXmlStreamReader &reader, MapFileNode *node, int depth);
    MapFileNode::Range keep(std::vector<MapFileNode> &gathered);
    MapFileNode convert(const QDomNode &node);

    // Boxed, so that the ranges pointing into it stay valid when the tree moves.
    std::unique_ptr<std::vector<MapFileNode>> m_nodes = std::make_unique<std::vector<MapFileNode>>();
    std::vector<std::vector<MapFileNode>> m_gathered; // per depth, while reading
    MapFileNode::Range m_top;
};
