#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVector>

class PropertyMapper;

// Writes map file text straight into bytes, in the form a QDomDocument of the
// same elements serialises to with an indentation of one space per level:
// an element with elements inside spans lines, an element with text stays on
// one line, an element with nothing inside is written "<tag/>".
//
// Characters that XML 1.0 does not allow in a document (control characters
// other than tab, line feed and carriage return, U+FFFE, U+FFFF and unpaired
// surrogates) are left out of every text, so that whatever a device named
// itself, the file written reads back.
//
// The same calls can build elements of a QDomDocument instead, so that an
// element's fields are listed once for both forms.
class MapFileWriter
{
public:
    explicit MapFileWriter(QByteArray *out);
    explicit MapFileWriter(QDomDocument doc);

    // The first element opened, when building a document.
    QDomElement element() const { return m_root; }

    // Opens an element; it is written "<tag/>" if nothing goes inside.
    void open(QLatin1String tag);
    void close();
    void text(QLatin1String tag, const QString &value);
    void text(const QString &tag, const QString &value);
    void number(QLatin1String tag, qint64 value);
    void hex(QLatin1String tag, quint64 value);

    // Starts the properties of one element, whose tags are looked up in
    // these tokens.
    void beginProperties(const QStringList &tokens);
    // The element name a property of this name is written under, or an
    // empty text when it is not written: a name no listed token carries,
    // and the DMX offset, stay out of the file. Remembered per token list
    // for the rest of the document.
    QString propertyTag(const PropertyMapper &mapper, const QString &name);

    // The text without the characters XML does not allow.
    static QString writableText(const QString &text);
    // Whether the text reads back as the one element name it is.
    static bool isElementName(const QString &name);

private:
    void startChild();
    void indent();
    void simple(const QByteArray &tag, const QByteArray &escapedText);
    void domText(const QString &tag, const QString &value);
    static void appendEscaped(QByteArray &out, const QString &text);

    struct Open
    {
        QByteArray tag;
        bool hasChildren;
    };

    QByteArray *m_out = nullptr;
    QVector<Open> m_open;
    QDomDocument m_doc;
    QDomElement m_root;
    QVector<QDomElement> m_elements;
    // Token lists seen, with the tags found for each; a document holds the
    // lists of a few device models, so they are searched in turn.
    struct Tags
    {
        QStringList tokens;
        QHash<QString, QString> byName;
        // The names and tags of the last element written with these
        // tokens, in order: elements of one model mostly repeat them.
        QVector<QPair<QString, QString>> recent;
    };
    QVector<Tags> m_tags;
    int m_current = -1;
    int m_position = 0;
};
