#pragma once

#include <QString>
#include <QVector>

class QDomNode;
class QXmlStreamReader;

// One node of a map file as the element readers see it: an element with its
// child nodes, or a text, comment or other node with its value. Read from a
// QXmlStreamReader without building a DOM, or taken from one, and matching
// QDom's view of the same text: text that holds only white space is left
// out, comments and processing instructions stay, and each node is named as
// QDomNode::nodeName names it ("#text", "#comment", "#cdata-section").
class MapFileNode
{
public:
    enum Kind : quint8 {
        Element,
        Text,
        Other
    };

    Kind kind = Other;
    QString name;
    QString value; // the text of a node that is not an element
    QVector<MapFileNode> children;

    bool isElement() const { return kind == Element; }
    // The value of the first child node; empty when there is none.
    QString firstChildValue() const { return children.isEmpty() ? QString() : children.first().value; }
    // The text of every text node inside, in order (as QDomElement::text()).
    QString text() const;

    static MapFileNode fromDom(const QDomNode &node);
    static QVector<MapFileNode> fromDom(const QVector<QDomNode> &nodes);

    // Reads the reader's next node into `node`; false at the end of the
    // enclosing element or document, or on an error (the reader has it).
    static bool readNext(QXmlStreamReader &reader, MapFileNode *node);

private:
    void appendText(QString *out) const;
};
