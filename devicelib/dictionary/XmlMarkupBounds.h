#pragma once

#include <QByteArray>
#include <QString>

// What an XML document may hold before a parser is handed it. A parser
// expands every reference to an internal entity as it reads (a small file
// of references to one long entity becomes gigabytes of text), applies
// each attribute-list declaration to every element, and checks an
// element's attributes against each other (time that grows with the square
// of their number). The files these programs read carry no internal
// document type subset and a few attributes an element, so a document
// whose document type declares entities or attribute lists, or with an
// element of more than MAX_ATTRIBUTES attributes, is refused before it is
// parsed. Bytes are read as a parser reads them: in the encoding a
// byte-order mark, the first characters or the declaration name.
class XmlMarkupBounds
{
public:
    static constexpr int MAX_ATTRIBUTES = 64;

    enum class Refusal {
        None,
        Declarations, // the document type declares entities or attribute lists
        Attributes, // an element holds more than MAX_ATTRIBUTES attributes
    };

    static Refusal check(const QByteArray &data);
    // The same for a text a parser is handed as it is.
    static Refusal check(const QString &text);

    // Why, as a clause after "the file cannot be read: ", e.g. "its document
    // type declares entities or attribute lists"; empty for None.
    static QString reason(Refusal refusal);

    // check() and, when refused, its reason.
    static bool withinBounds(const QByteArray &data, QString *why);
    static bool withinBounds(const QString &text, QString *why);

private:
    XmlMarkupBounds() = delete;
};
