#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <vector>

class QDomNode;
class QXmlStreamReader;
class MapFileTree;

// One node of a map file as the element readers see it: an element with its
// child nodes, or a text, comment or other node with its value. Nodes live in
// a MapFileTree, which reads them from a QXmlStreamReader without building a
// DOM, or takes them from one, matching QDom's view of the same text: text
// that holds only white space is left out, comments and processing
// instructions stay, and each node is named as QDomNode::nodeName names it
// ("#text", "#comment", "#cdata-section"). Names and values are the tree's:
// a node and the views it gives live as long as its tree.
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
        Range(const MapFileNode *first, quint32 count)
            : m_first(count ? first : nullptr)
            , m_count(count)
        {
        }
        const MapFileNode *begin() const { return m_first; }
        const MapFileNode *end() const { return m_first + m_count; }
        int size() const { return int(m_count); }
        bool isEmpty() const { return m_count == 0; }
        const MapFileNode &at(int i) const { return m_first[i]; }
        const MapFileNode &first() const { return at(0); }

    private:
        const MapFileNode *m_first = nullptr;
        quint32 m_count = 0;
    };

    // A name as the tree keeps it, once for all nodes that carry it, with
    // the numbers element readers looked it up as.
    class Name
    {
    public:
        explicit Name(QStringView text)
            : m_text(text.toString())
        {
        }
        const QString &text() const { return m_text; }
        int tag(const QHash<QString, int> &tags) const;

    private:
        QString m_text;
        // The last two tables asked and what they gave.
        mutable const QHash<QString, int> *m_tables[2] = {};
        mutable int m_tags[2] = {};
    };

    Kind kind() const { return m_kind; }
    bool isElement() const { return m_kind == Element; }
    const QString &name() const { return m_name->text(); }
    // The number `tags` gives the name, 0 when it has none.
    int tag(const QHash<QString, int> &tags) const { return m_name->tag(tags); }
    // The value of a node that is not an element; null for an element.
    QStringView value() const
    {
        return m_kind == Element ? QStringView() : QStringView(static_cast<const char16_t *>(m_data), qsizetype(m_size));
    }
    // The child nodes of an element; none for any other node.
    Range children() const
    {
        return m_kind == Element ? Range(static_cast<const MapFileNode *>(m_data), m_size) : Range();
    }
    // The value of the first child node; null when there is none.
    QStringView firstChildValue() const
    {
        const Range list = children();
        return list.isEmpty() ? QStringView() : list.first().value();
    }
    // The text of every text node inside, in order (as QDomElement::text()).
    QString text() const;

private:
    friend class MapFileTree;
    void appendText(QString *out) const;

    const Name *m_name = nullptr;
    const void *m_data = nullptr; // the first child of an element, else the value's characters
    quint32 m_size = 0;           // how many children or characters
    Kind m_kind = Other;
};

// The nodes of one document, or of a part of one taken from a DOM.
class MapFileTree
{
public:
    MapFileTree();
    ~MapFileTree();
    MapFileTree(const MapFileTree &) = delete;
    MapFileTree &operator=(const MapFileTree &) = delete;
    MapFileTree(MapFileTree &&) noexcept;
    MapFileTree &operator=(MapFileTree &&) noexcept;

    static MapFileTree fromDom(const QDomNode &node);
    static MapFileTree fromDomChildren(const QDomNode &parent);

    // Reads every top-level node; false on an error, which the reader holds.
    bool read(QXmlStreamReader &reader, qsizetype sizeHint = 0);

    // The top-level nodes.
    MapFileNode::Range top() const { return m_top; }
    const MapFileNode &root() const { return m_top.first(); }

private:
    struct Store;

    bool readNode(QXmlStreamReader &reader, MapFileNode *node, int depth);
    MapFileNode::Range keep(std::vector<MapFileNode> &gathered);
    MapFileNode convert(const QDomNode &node);
    void setValue(MapFileNode *node, MapFileNode::Kind kind, const MapFileNode::Name *name, QStringView value);
    const MapFileNode::Name *name(QStringView text);

    // Boxed, so that what the nodes point to stays where it is when the tree moves.
    std::unique_ptr<Store> m_store;
    std::vector<std::vector<MapFileNode>> m_gathered; // per depth, while reading
    MapFileNode::Range m_top;
};
