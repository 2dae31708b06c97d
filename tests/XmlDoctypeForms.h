#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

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
