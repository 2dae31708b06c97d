#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <algorithm>

// Document type declarations for the root `root` whose internal subset holds
// a bracket or a lone quote inside a comment or a processing instruction,
// each with a name for a test row.
inline QList<QPair<QByteArray, QByteArray>> xmlDoctypeForms(const QByteArray &root)
{
    return {
        {"bracket in a subset comment", "<!DOCTYPE " + root + " [<!-- [ -->]>"},
        {"quote in a subset comment", "<!DOCTYPE " + root + " [<!-- ' -->]>"},
        {"quote in a subset instruction", "<!DOCTYPE " + root + " [<?pi ' ?>]>"},
    };
}

// `levels` nested `element`s (ASCII letters) behind a declaration that names
// the encoding the markup is written in, hand-encoded: UTF-7 with every
// markup character in base64, and EBCDIC (IBM037) behind an ASCII
// declaration, as the parsers read them. Each with a name for a test row.
inline QList<QPair<QByteArray, QByteArray>> xmlDeclaredEncodingForms(const QByteArray &element, int levels)
{
    QByteArray utf7 = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>";
    const QByteArray open7 = "+ADw-" + element + "+AD4-";
    const QByteArray close7 = "+ADwALw-" + element + "+AD4-";
    utf7 += open7.repeated(levels) + close7.repeated(levels);

    // IBM037: a-i 0x81.., j-r 0x91.., s-z 0xA2..; capitals 0x40 above.
    auto ebcdic = [](const QByteArray &ascii) {
        QByteArray out;
        for (const char c : ascii) {
            const char lower = char(c | 0x20);
            const int base = lower <= 'i' ? 0x81 - 'a' : lower <= 'r' ? 0x91 - 'j' : 0xA2 - 's';
            out += char(lower + base + (c == lower ? 0 : 0x40));
        }
        return out;
    };
    QByteArray ibm037 = "<?xml version=\"1.0\" encoding=\"IBM037\"?>";
    const QByteArray open37 = '\x4C' + ebcdic(element) + '\x6E';
    const QByteArray close37 = "\x4C\x61" + ebcdic(element) + '\x6E';
    ibm037 += open37.repeated(levels) + close37.repeated(levels);
    return {{"declared UTF-7", utf7}, {"declared IBM037", ibm037}};
}

// `levels` nested `element`s in UTF-16 without a byte-order mark whose
// declaration switches the parser to the other byte order than its first
// bytes show: written little-endian up to a "UTF-16BE" declaration, then
// big-endian; the mirror form; and big-endian up to a plain "UTF-16"
// declaration, which the parser then reads in the machine's (little-endian)
// order. Each with a name for a test row.
inline QList<QPair<QByteArray, QByteArray>> xmlSwappedUtf16Forms(const QByteArray &element, int levels)
{
    auto utf16 = [](const QByteArray &ascii, bool littleEndian) {
        QByteArray out;
        out.reserve(ascii.size() * 2);
        for (const char c : ascii) {
            out += littleEndian ? c : '\0';
            out += littleEndian ? '\0' : c;
        }
        return out;
    };
    const QByteArray body =
        QByteArray("<" + element + ">").repeated(levels) + QByteArray("</" + element + ">").repeated(levels);
    auto form = [&](bool declarationLittle, const char *declared, bool bodyLittle) {
        return utf16(QByteArray("<?xml version=\"1.0\" encoding=\"") + declared + "\"?>", declarationLittle)
            + utf16(body, bodyLittle);
    };
    return {{"little-endian declaring UTF-16BE", form(true, "UTF-16BE", false)},
            {"big-endian declaring UTF-16LE", form(false, "UTF-16LE", true)},
            {"big-endian declaring UTF-16", form(false, "UTF-16", true)}};
}

// Document type declarations for the root `root` whose internal subset
// declares an entity or an attribute list, as a parser reads them, each
// with a name for a test row: a general and a parameter entity, an
// attribute list, and declarations behind a subset comment or instruction
// holding a bracket and a quoted system identifier holding "[" and ">".
inline QList<QPair<QByteArray, QByteArray>> xmlDeclaringDoctypeForms(const QByteArray &root)
{
    const QByteArray open = "<!DOCTYPE " + root + " [";
    return {
        {"internal entity", open + "<!ENTITY e \"x\">]>"},
        {"parameter entity", open + "<!ENTITY % p \"<!ENTITY e 'x'>\">%p;]>"},
        {"attribute list", open + "<!ATTLIST " + root + " a CDATA \"x\">]>"},
        {"entity after a subset comment with a bracket", open + "<!-- ] > --><!ENTITY e \"x\">]>"},
        {"entity after a subset instruction with a bracket", open + "<?pi ]> ?><!ENTITY e \"x\">]>"},
        {"entity after an element declaration", open + "<!ELEMENT " + root + " ANY><!ENTITY e \"x\">]>"},
        {"entity after a quoted system id", "<!DOCTYPE " + root + " SYSTEM \"a[>\" [<!ENTITY e \"x\">]>"},
    };
}

// One start tag `<element` with `count` attributes a0="" a1="" ...,
// closed empty.
inline QByteArray xmlElementWithAttributes(const QByteArray &element, int count)
{
    QByteArray tag = "<" + element;
    for (int i = 0; i < count; ++i)
        tag += " a" + QByteArray::number(i) + "=\"\"";
    return tag + "/>";
}

// The costly shapes of about `bytes` bytes around the root `root` and one
// child `inner` (which reads the "n" text child of each of `records`), each
// with a name for a test row: one 4 000-character entity referenced again
// and again in a name, 20 000 attribute-list declarations before empty
// elements, and one element with as many attributes as fit.
inline QList<QPair<QByteArray, QByteArray>> xmlExpansionForms(const QByteArray &root, const QByteArray &inner,
                                                              qsizetype bytes)
{
    const QByteArray entity = "<!DOCTYPE " + root + " [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]>";
    const QByteArray head = "<" + root + "><" + inner + "><n>";
    const QByteArray tail = "</n></" + inner + "></" + root + ">";
    const qsizetype references = (bytes - entity.size() - head.size() - tail.size()) / 3;
    QByteArray attlists = "<!DOCTYPE " + root + " [";
    for (int i = 0; i < 20000; ++i)
        attlists += "<!ATTLIST e" + QByteArray::number(i) + " a CDATA \"v\">";
    attlists += "]><" + root + ">";
    const qsizetype elements = std::max<qsizetype>(0, (bytes - attlists.size() - root.size() - 3) / 4);
    const QByteArray wide = "<" + root + ">" + xmlElementWithAttributes(inner, int(bytes / 10)) + "</" + root + ">";
    return {
        {"one entity referenced again and again", entity + head + QByteArray("&e;").repeated(references) + tail},
        {"attribute lists before empty elements", attlists + QByteArray("<e/>").repeated(elements) + "</" + root + ">"},
        {"one element with many attributes", wide},
    };
}
