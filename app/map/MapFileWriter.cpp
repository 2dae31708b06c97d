/*
 * Turns one sequence of calls into UTF-8 bytes or into QDom elements; a null m_out selects the DOM
 * form. Each form keeps its own stack of open elements, so every open() needs its close(). In
 * bytes, a start tag stays unfinished until a first child or the close decides its ending.
 * Property names go through a cache kept per token list: beginProperties() picks the list, and
 * propertyTag() relies on that choice, so it has to come second.
 */
#include "MapFileWriter.h"

#include "dictionary/PropertyMapper.h"

#include <QXmlStreamReader>

namespace {

bool allowedInXml(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    // writableText() takes valid pairs out before asking, so a surrogate that gets here is
    // unpaired.
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF;
}

// Accepts only an ASCII subset of XML names; a colon or an accented letter is left to the parser
// in isElementName().
bool plainNameChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_')
        return true;
    return !first && ((u >= '0' && u <= '9') || u == '.' || u == '-');
}

} // namespace

MapFileWriter::MapFileWriter(QByteArray *out)
    : m_out(out)
{
}

// QDomDocument copies share their data, so the elements are created in the caller's document,
// though not attached to its tree here.
MapFileWriter::MapFileWriter(QDomDocument doc)
    : m_doc(doc)
{
}

void MapFileWriter::domText(const QString &tag, const QString &value)
{
    QDomElement child = m_doc.createElement(tag);
    child.appendChild(m_doc.createTextNode(writableText(value)));
    if (m_elements.isEmpty())
        m_root = child;
    else
        m_elements.last().appendChild(child);
}

void MapFileWriter::indent()
{
    m_out->append(m_open.size(), ' ');
}

void MapFileWriter::startChild()
{
    if (m_open.isEmpty() || m_open.last().hasChildren)
        return;
    // The parent's start tag still lacks its ">", which the first child adds; later children find
    // the flag set and return above.
    m_open.last().hasChildren = true;
    m_out->append(">\n");
}

void MapFileWriter::open(QLatin1String tag)
{
    if (!m_out) {
        QDomElement element = m_doc.createElement(tag);
        if (m_elements.isEmpty())
            m_root = element;
        else
            m_elements.last().appendChild(element);
        m_elements.append(element);
        return;
    }
    startChild();
    indent();
    m_out->append('<');
    m_out->append(tag.data(), tag.size());
    // The tag is copied here because close() needs it later, unlike the raw views passed to
    // simple().
    m_open.append(Open{QByteArray(tag.data(), tag.size()), false});
}

void MapFileWriter::close()
{
    if (!m_out) {
        m_elements.removeLast();
        return;
    }
    // Popped before indent() counts the stack, so the end tag lines up with its start tag: a
    // second-level element gets one space at both.
    const Open element = m_open.takeLast();
    if (!element.hasChildren) {
        m_out->append("/>\n");
        return;
    }
    indent();
    m_out->append("</");
    m_out->append(element.tag);
    m_out->append(">\n");
}

// Writes both arguments as they are, so the text must be escaped already and the tag must be a
// valid element name.
void MapFileWriter::simple(const QByteArray &tag, const QByteArray &escapedText)
{
    startChild();
    indent();
    m_out->append('<');
    m_out->append(tag);
    m_out->append('>');
    m_out->append(escapedText);
    m_out->append("</");
    m_out->append(tag);
    m_out->append(">\n");
}

void MapFileWriter::text(QLatin1String tag, const QString &value)
{
    if (!m_out)
        return domText(tag, value);
    QByteArray escaped;
    appendEscaped(escaped, value);
    // fromRawData() doesn't copy the tag, which is enough because simple() is done with it on
    // return.
    simple(QByteArray::fromRawData(tag.data(), tag.size()), escaped);
}

void MapFileWriter::text(const QString &tag, const QString &value)
{
    if (!m_out)
        return domText(tag, value);
    QByteArray escaped;
    appendEscaped(escaped, value);
    simple(tag.toUtf8(), escaped);
}

void MapFileWriter::number(QLatin1String tag, qint64 value)
{
    if (!m_out)
        return domText(tag, QString::number(value));
    simple(QByteArray::fromRawData(tag.data(), tag.size()), QByteArray::number(value));
}

void MapFileWriter::hex(QLatin1String tag, quint64 value)
{
    // Upper-case digits without prefix or padding: 255 becomes "FF" in both forms.
    if (!m_out)
        return domText(tag, QString::number(value, 16).toUpper());
    simple(QByteArray::fromRawData(tag.data(), tag.size()), QByteArray::number(value, 16).toUpper());
}

// As QDom escapes a text node inside an element: markup characters, ">" only
// where it would close a CDATA end, carriage returns as a reference.
void MapFileWriter::appendEscaped(QByteArray &out, const QString &text)
{
    // A cautious test that spares ordinary text the character loop; a tab or a lone ">" fails it
    // too, yet comes out unchanged below.
    bool plain = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == '<' || u == '&' || u == '>' || u >= 0xD800) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out.append(text.toUtf8());
        return;
    }
    const QString clean = writableText(text);
    QString escaped;
    escaped.reserve(clean.size() + 16);
    for (qsizetype i = 0; i < clean.size(); ++i) {
        const QChar c = clean.at(i);
        switch (c.unicode()) {
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '>':
            // Looks back in the cleaned text, so a dropped character between the brackets can't
            // hide the sequence: "]]>" becomes "]]&gt;", while "a>b" stays.
            if (i >= 2 && clean.at(i - 1) == QLatin1Char(']') && clean.at(i - 2) == QLatin1Char(']'))
                escaped += QLatin1String("&gt;");
            else
                escaped += c;
            break;
        case '\r':
            // A parser reads a raw carriage return as a line feed; the reference preserves it.
            escaped += QLatin1String("&#xd;");
            break;
        default:
            escaped += c;
            break;
        }
    }
    out.append(escaped.toUtf8());
}

QString MapFileWriter::writableText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            // The extra step skips the low half, which would be dropped as unpaired if looked at
            // alone.
            clean += text.at(++i);
        } else if (allowedInXml(c.unicode())) {
            clean += c;
        }
    }
    return clean;
}

bool MapFileWriter::isElementName(const QString &name)
{
    if (name.isEmpty())
        return false;
    bool plain = true;
    for (qsizetype i = 0; i < name.size() && plain; ++i)
        plain = plainNameChar(name.at(i), i == 0);
    if (plain)
        return true;
    // Anything else: the name must read back as the one element it names.
    QXmlStreamReader reader(QLatin1Char('<') + name + QLatin1String("/>"));
    bool named = false;
    while (!reader.atEnd()) {
        // Comparing the whole name rejects text that merely starts with one: "a b='1'" parses, but
        // as element "a".
        if (reader.readNext() == QXmlStreamReader::StartElement)
            named = reader.qualifiedName() == name && reader.attributes().isEmpty();
    }
    return named && !reader.hasError();
}

void MapFileWriter::beginProperties(const QStringList &tokens)
{
    // Restarts the count so that this element's properties line up with those remembered in
    // `recent`.
    m_position = 0;
    // Lists of one model share their strings, so comparing them is cheap.
    if (m_current >= 0 && m_tags.at(m_current).tokens == tokens)
        return;
    m_current = -1;
    for (int i = 0; i < m_tags.size() && m_current < 0; ++i) {
        if (m_tags.at(i).tokens == tokens)
            m_current = i;
    }
    if (m_current < 0) {
        m_tags.append(Tags{tokens, {}, {}});
        m_current = int(m_tags.size()) - 1;
    }
}

QString MapFileWriter::propertyTag(const PropertyMapper &mapper, const QString &name)
{
    Tags &tags = m_tags[m_current];
    const int position = m_position++;
    if (position < tags.recent.size()) {
        const QPair<QString, QString> &seen = tags.recent.at(position);
        // Same address and size mean the same shared string, with no characters compared. The copy
        // in `recent` keeps that buffer alive, so its address can't be reused for another name.
        // Equal text in another buffer goes on to the hash.
        if (seen.first.constData() == name.constData() && seen.first.size() == name.size())
            return seen.second;
    }
    auto it = tags.byName.constFind(name);
    if (it == tags.byName.constEnd()) {
        QString token = mapper.getTokenFromPropertyName(name, tags.tokens);
        if (token.contains(QStringLiteral("Unsupported Property"), Qt::CaseInsensitive)
            || token.contains(QStringLiteral("DMX_OFFSET")))
            token.clear();
        // An empty token is stored as well, so an unwritten property is not asked of the mapper
        // again.
        it = tags.byName.insert(name, token);
    }
    // The position is at most the list's size, since each call fills its slot before the next one;
    // a differing name replaces what the slot held.
    if (position < tags.recent.size())
        tags.recent[position] = {name, it.value()};
    else if (position == tags.recent.size())
        tags.recent.append({name, it.value()});
    return it.value();
}
