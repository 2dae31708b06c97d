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

    // The child nodes of an element, in document order; each child is
    // followed in its tree by the nodes inside it.
    class Range
    {
    public:
        class Iterator
        {
        public:
            explicit Iterator(const MapFileNode *node)
                : m_node(node)
            {
            }
            const MapFileNode &operator*() const { return *m_node; }
            const MapFileNode *operator->() const { return m_node; }
            Iterator &operator++()
            {
                m_node += m_node->m_span;
                return *this;
            }
            bool operator==(const Iterator &other) const { return m_node == other.m_node; }
            bool operator!=(const Iterator &other) const { return m_node != other.m_node; }

        private:
            const MapFileNode *m_node;
        };

        Range() = default;
        Range(const MapFileNode *first, const MapFileNode *end, quint32 count)
            : m_first(first)
            , m_end(end)
            , m_count(count)
        {
        }
        Iterator begin() const { return Iterator(m_first); }
        Iterator end() const { return Iterator(m_end); }
        int size() const { return int(m_count); }
        bool isEmpty() const { return m_count == 0; }
        const MapFileNode &first() const { return *m_first; }

    private:
        const MapFileNode *m_first = nullptr;
        const MapFileNode *m_end = nullptr;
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

    MapFileNode()
        : m_span(1)
        , m_kind(Other)
    {
    }

    Kind kind() const { return Kind(m_kind); }
    bool isElement() const { return m_kind == Element; }
    const QString &name() const { return m_name->text(); }
    // The number `tags` gives the name, 0 when it has none. The answer is
    // kept with the name, so `tags` must stay as it is while the tree lives
    // (the readers' fixed tables).
    int tag(const QHash<QString, int> &tags) const { return m_name->tag(tags); }
    // The value of a node that is not an element; null for an element.
    QStringView value() const { return QStringView(m_text, m_kind == Element ? 0 : qsizetype(m_size)); }
    // The child nodes of an element; none for any other node.
    Range children() const
    {
        return m_kind == Element ? Range(this + 1, this + m_span, m_size) : Range();
    }
    // The value of the first child node; null when there is none.
    QStringView firstChildValue() const
    {
        return m_kind == Element && m_size ? this[1].value() : QStringView();
    }
    // The text of every text node inside, in order (as QDomElement::text()).
    QString text() const;

private:
    friend class MapFileTree;
    void appendText(QString *out) const;

    const Name *m_name = nullptr;
    const char16_t *m_text = nullptr; // the value's characters; none for an element
    quint32 m_size = 0;               // how many children or characters
    quint32 m_span : 30;              // this node and every node inside it
    quint32 m_kind : 2;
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
    // Elements nested deeper than XmlNesting::MAX_DEPTH are an error.
    bool read(QXmlStreamReader &reader, qsizetype sizeHint = 0);

    // The top-level nodes.
    MapFileNode::Range top() const { return m_top; }
    const MapFileNode &root() const { return m_top.first(); }

private:
    struct Store;

    bool appendNode(const QXmlStreamReader &reader);
    void convert(const QDomNode &node);
    MapFileNode &append(MapFileNode::Kind kind, const MapFileNode::Name *name, QStringView value = QStringView());
    void close(size_t element, quint32 children);
    MapFileNode::Range topLevel(quint32 count) const;
    const MapFileNode::Name *name(QStringView text);

    // Boxed, so that what the nodes point to stays where it is when the tree moves.
    std::unique_ptr<Store> m_store;
    MapFileNode::Range m_top;
};
