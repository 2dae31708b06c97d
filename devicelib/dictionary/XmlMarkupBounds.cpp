#include "XmlMarkupBounds.h"

#include "XmlMarkupScan.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

XmlMarkupBounds::Refusal refusal(int finding)
{
    switch (finding) {
    case XmlMarkupScan<uchar>::Declarations:
        return XmlMarkupBounds::Refusal::Declarations;
    case XmlMarkupScan<uchar>::Attributes:
        return XmlMarkupBounds::Refusal::Attributes;
    default:
        return XmlMarkupBounds::Refusal::None;
    }
}

XmlMarkupBounds::Refusal scanText(const QString &text)
{
    return refusal(XmlMarkupScan<char16_t>(reinterpret_cast<const char16_t *>(text.utf16()), text.size())
                       .run(XmlMarkupBounds::MAX_ATTRIBUTES));
}

// The encoding a declaration at the start of `text` names, lower case;
// empty without one. `end` is set past the declaration.
QString declaredEncoding(const QString &text, qsizetype *end)
{
    *end = 0;
    if (!text.startsWith(QLatin1String("<?xml")))
        return QString();
    const qsizetype close = text.indexOf(QLatin1String("?>"));
    if (close < 0)
        return QString();
    *end = close + 2;
    const QString declaration = text.left(close);
    const qsizetype at = declaration.indexOf(QLatin1String("encoding"));
    if (at < 0)
        return QString();
    qsizetype i = declaration.indexOf(QLatin1Char('='), at);
    if (i < 0)
        return QString();
    for (++i; i < declaration.size() && declaration.at(i).isSpace(); ++i) {
    }
    if (i >= declaration.size() || (declaration.at(i) != u'"' && declaration.at(i) != u'\''))
        return QString();
    const qsizetype last = declaration.indexOf(declaration.at(i), i + 1);
    return last < 0 ? QString() : declaration.mid(i + 1, last - i - 1).toLower();
}

bool bytewise(const QString &declared)
{
    static const QStringList names{QStringLiteral("utf-8"), QStringLiteral("utf8"),       QStringLiteral("us-ascii"),
                                   QStringLiteral("ascii"), QStringLiteral("iso-8859-1"), QStringLiteral("latin1")};
    return declared.isEmpty() || names.contains(declared);
}

} // namespace

XmlMarkupBounds::Refusal XmlMarkupBounds::check(const QByteArray &data)
{
    // The parser starts in the encoding the first bytes show (UTF-8 without
    // a sign) and may go on past the declaration in the one it names.
    const auto shown = QStringConverter::encodingForData(data, u'<');
    const QStringConverter::Encoding first = shown ? *shown : QStringConverter::Utf8;
    const bool unicode = first != QStringConverter::Utf8 && first != QStringConverter::Latin1;
    QStringDecoder head(first);
    const QString opening = head.decode(data.left(1024)); // without a byte-order mark
    qsizetype declarationEnd = 0;
    const QString declared = declaredEncoding(opening, &declarationEnd);
    // As the first bytes show it: markup of an ASCII-compatible encoding
    // reads the same byte by byte.
    Refusal asShown = Refusal::None;
    if (unicode) {
        QStringDecoder whole(first);
        asShown = scanText(whole.decode(data));
    } else {
        asShown = refusal(
            XmlMarkupScan<uchar>(reinterpret_cast<const uchar *>(data.constData()), data.size()).run(MAX_ATTRIBUTES));
    }
    if (asShown != Refusal::None || (!unicode && bytewise(declared)) || declared.isEmpty())
        return asShown;
    // And past the declaration in the encoding it names, as the parser
    // may switch to it.
    QStringDecoder rest(declared.toLatin1().constData());
    if (!rest.isValid())
        return Refusal::None; // the parser refuses an encoding it does not know
    // The declaration is ASCII: one unit a character, after the mark.
    const int width = first == QStringConverter::Utf8 || first == QStringConverter::Latin1 ? 1
        : first == QStringConverter::Utf16 || first == QStringConverter::Utf16LE || first == QStringConverter::Utf16BE
        ? 2
        : 4;
    static const QByteArray marks[] = {QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"), QByteArray("\xFE\xFF"),
                                       QByteArray("\xFF\xFE\0\0", 4), QByteArray("\0\0\xFE\xFF", 4)};
    qsizetype mark = 0;
    for (const QByteArray &candidate : marks) {
        if (data.startsWith(candidate) && candidate.size() == (width == 1 ? 3 : width))
            mark = candidate.size();
    }
    return scanText(rest.decode(data.mid(mark + declarationEnd * width)));
}

XmlMarkupBounds::Refusal XmlMarkupBounds::check(const QString &text)
{
    return scanText(text);
}

QString XmlMarkupBounds::reason(Refusal refusal)
{
    switch (refusal) {
    case Refusal::Declarations:
        return QStringLiteral("its document type declares entities or attribute lists");
    case Refusal::Attributes:
        return QStringLiteral("an element holds more than %1 attributes").arg(MAX_ATTRIBUTES);
    case Refusal::None:
        break;
    }
    return QString();
}

bool XmlMarkupBounds::withinBounds(const QByteArray &data, QString *why)
{
    const Refusal found = check(data);
    if (why)
        *why = reason(found);
    return found == Refusal::None;
}

bool XmlMarkupBounds::withinBounds(const QString &text, QString *why)
{
    const Refusal found = check(text);
    if (why)
        *why = reason(found);
    return found == Refusal::None;
}
