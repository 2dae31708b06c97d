/*
 * Compares the verdicts of XmlMarkupBounds with expected refusals and, for small inputs, with what
 * QXmlStreamReader meets in the same bytes. check_data builds the bytes in several encodings, each
 * with its expected refusal; check runs the checker on them, lets readerSees walk the reader's
 * tokens as a second opinion, and then tries the yes-or-no form withinBounds. text covers input
 * that is already a decoded string and the wording of a reason.
 */
#include "XmlDoctypeForms.h"
#include "XmlTokenWalk.h"
#include "dictionary/XmlMarkupBounds.h"

#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QtTest>

// The check refuses what the stream reader (under every DOM and stream
// parser of the programs) would see: a document type that declares
// entities or attribute lists, or an element over the attribute bound, in
// whatever encoding the reader decodes the bytes.
class tst_XmlMarkupBounds : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: check_data fills the table, then check runs once for each
    // row.
    void check_data();
    void check();
    void text();
};

namespace {

using Refusal = XmlMarkupBounds::Refusal;
// Taken from the checker itself, so rows built with kMax and kMax + 1 attributes stay on either
// side of the bound when it changes.
constexpr int kMax = XmlMarkupBounds::MAX_ATTRIBUTES;

// What the reader meets, read as the DOM parser reads it (through a device):
// declarations in a document type, or the most attributes of one element;
// `failed` tells whether it stopped at an error.
Refusal readerSees(const QByteArray &data, bool *failed)
{
    Refusal seen = Refusal::None;
    const bool error = walkXmlTokens(data, [&seen](const QXmlStreamReader &reader) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::DTD:
            // The reader has no list of attribute declarations, so these are searched for in the
            // text of the document type.
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ATTLIST"))
                || reader.text().contains(QLatin1String("<!ENTITY")))
                seen = Refusal::Declarations;
            break;
        case QXmlStreamReader::StartElement:
            // An element with exactly kMax attributes is still within the bound.
            if (reader.attributes().size() > kMax)
                seen = Refusal::Attributes;
            break;
        default:
            break;
        }
        // The callback gives false as soon as something to refuse was seen, and true while the
        // walk has found nothing.
        return seen == Refusal::None;
    });
    // An error counts only when nothing was found before it. After a finding, *failed keeps the
    // caller's value, so the caller must set it beforehand.
    if (seen == Refusal::None)
        *failed = error;
    return seen;
}

QByteArray encoded(const QByteArray &ascii, QStringConverter::Encoding encoding, bool mark)
{
    // Without WriteBom the output starts directly with the markup, and a decoder has to tell the
    // encoding from the bytes alone.
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    // encode returns a lazy object that refers to the encoder. The return type turns it into a
    // QByteArray here, while the encoder still exists.
    return encoder.encode(QString::fromLatin1(ascii));
}

} // namespace

void tst_XmlMarkupBounds::check_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Refusal>("expected");
    const QByteArray body = "<map><c><n>A</n></c></map>";
    // One attribute too many on a child of the root. The encoding rows below reuse this input.
    const QByteArray wide = "<map>" + xmlElementWithAttributes("c", kMax + 1) + "</map>";

    QTest::newRow("plain") << body << Refusal::None;
    QTest::newRow("bare document type") << "<!DOCTYPE map>" + body << Refusal::None;
    QTest::newRow("system document type") << "<!DOCTYPE map SYSTEM \"map.dtd\">" + body << Refusal::None;
    QTest::newRow("element declaration only") << "<!DOCTYPE map [<!ELEMENT map ANY>]>" + body << Refusal::None;
    for (const auto &form : xmlDoctypeForms("map"))
        QTest::addRow("%s", form.first.constData()) << form.second + body << Refusal::None;
    // Inside a comment, as inside CDATA in the next row, the same characters are plain text and
    // declare nothing.
    QTest::newRow("declarations in a comment") << "<!-- <!DOCTYPE map [<!ENTITY e 'x'>]> -->" + body << Refusal::None;
    QTest::newRow("declarations in CDATA")
        << QByteArray("<map><![CDATA[<!DOCTYPE map [<!ENTITY e 'x'>]>]]></map>") << Refusal::None;
    QTest::newRow("attributes at the bound")
        << "<map>" + xmlElementWithAttributes("c", kMax) + "</map>" << Refusal::None;
    // One attribute whose value holds kMax * 2 equals signs. Counting '=' characters instead of
    // attributes would refuse it.
    QTest::newRow("equals signs in values")
        << "<map><c a=\"" + QByteArray("=").repeated(kMax * 2) + "\"/></map>" << Refusal::None;

    for (const auto &form : xmlDeclaringDoctypeForms("map"))
        QTest::addRow("%s", form.first.constData()) << form.second + body << Refusal::Declarations;
    // Markup the parser refuses in a subset hides no declaration.
    QTest::newRow("entity in a conditional section")
        << QByteArray("<!DOCTYPE map [<![INCLUDE[<!ENTITY e 'x'>]]>]>") + body << Refusal::Declarations;
    QTest::newRow("entity after an unclosed element declaration")
        << QByteArray("<!DOCTYPE map [<!ELEMENT map ANY <!ENTITY e 'x'>]>") + body << Refusal::Declarations;
    // XML allows a document type only before the root element, yet the declaration inside it still
    // has to be refused.
    QTest::newRow("document type inside the root")
        << QByteArray("<map><!DOCTYPE map [<!ENTITY e 'x'>]><c/></map>") << Refusal::Declarations;
    QTest::newRow("one attribute over the bound") << wide << Refusal::Attributes;
    // The element starts with kMax attributes and z brings it to kMax + 1. The '>' inside the
    // value of z must not be taken for the end of the tag, and single quotes and line breaks must
    // not upset the count.
    QTest::newRow("over the bound, single quotes, line breaks") << "<map>"
            + xmlElementWithAttributes("c", kMax).replace('"', '\'').replace(' ', "\n ").replace("/>", " z='>'/>")
            + "</map>" << Refusal::Attributes;
    // These forms are used as they are, without body. The expected refusal follows from the form's
    // name: "attributes" without "lists" stands for too many attributes, anything else for
    // declarations, so the wording of the names matters here.
    for (const auto &form : xmlExpansionForms("map", "c", 64 * 1024))
        QTest::addRow("%s", form.first.constData())
            << form.second
            << (form.first.contains("attributes") && !form.first.contains("lists") ? Refusal::Attributes
                                                                                   : Refusal::Declarations);

    // Encodings, as the reader decodes them.
    const QByteArray entity = xmlDeclaringDoctypeForms("map").first().second + body;
    const QList<std::pair<const char *, QStringConverter::Encoding>> unicode = {
        {"UTF-16LE", QStringConverter::Utf16LE},
        {"UTF-16BE", QStringConverter::Utf16BE},
        {"UTF-32LE", QStringConverter::Utf32LE},
    };
    // Three encodings, with and without a mark, give six combinations of three rows each. The
    // plain row shows that a refusal comes from the content and not from the encoding.
    for (const auto &[name, encoding] : unicode) {
        for (const bool mark : {false, true}) {
            QTest::addRow("entity in %s%s", name, mark ? " with mark" : "")
                << encoded(entity, encoding, mark) << Refusal::Declarations;
            QTest::addRow("attributes in %s%s", name, mark ? " with mark" : "")
                << encoded(wide, encoding, mark) << Refusal::Attributes;
            QTest::addRow("plain in %s%s", name, mark ? " with mark" : "")
                << encoded(body, encoding, mark) << Refusal::None;
        }
    }
    // The three bytes are the UTF-8 byte order mark, which comes before the markup and must not
    // hide it.
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" + entity << Refusal::Declarations;
    // Declared encodings the markup is written in, past an ASCII
    // declaration, and UTF-16 declarations that switch the byte order.
    for (const char *name : {"UTF-7", "IBM037"}) {
        QStringEncoder encoder(name);
        // Neither encoding is among the built-in ones of QStringConverter, so Qt needs ICU for
        // them. A failure leaves check_data at once, and the rows after this point are not added.
        QVERIFY(encoder.isValid());
        const QByteArray declaration = QByteArray("<?xml version=\"1.0\" encoding=\"") + name + "\"?>";
        QTest::addRow("entity in declared %s", name)
            << declaration + encoder.encode(QString::fromLatin1(entity)) << Refusal::Declarations;
        QTest::addRow("attributes in declared %s", name)
            << declaration + encoder.encode(QString::fromLatin1(wide)) << Refusal::Attributes;
        QTest::addRow("plain in declared %s", name)
            << declaration + encoder.encode(QString::fromLatin1(body)) << Refusal::None;
    }
    // Each entry holds a label, the encoding of the declaration, the name it declares and the
    // encoding of all that follows. In the last one a big-endian declaration names plain UTF-16
    // and the rest is little-endian.
    const QList<std::tuple<const char *, QStringConverter::Encoding, const char *, QStringConverter::Encoding>> swaps =
        {
            {"little-endian", QStringConverter::Utf16LE, "UTF-16BE", QStringConverter::Utf16BE},
            {"big-endian", QStringConverter::Utf16BE, "UTF-16LE", QStringConverter::Utf16LE},
            {"big-endian", QStringConverter::Utf16BE, "UTF-16", QStringConverter::Utf16LE},
        };
    for (const auto &[order, first, declared, then] : swaps) {
        const QByteArray declaration =
            encoded(QByteArray("<?xml version=\"1.0\" encoding=\"") + declared + "\"?>", first, false);
        QTest::addRow("entity, %s declaring %s", order, declared)
            << declaration + encoded(entity, then, false) << Refusal::Declarations;
        QTest::addRow("attributes, %s declaring %s", order, declared)
            << declaration + encoded(wide, then, false) << Refusal::Attributes;
        QTest::addRow("plain, %s declaring %s", order, declared)
            << declaration + encoded(body, then, false) << Refusal::None;
    }
}

void tst_XmlMarkupBounds::check()
{
    QFETCH(QByteArray, data);
    QFETCH(Refusal, expected);
    QCOMPARE(XmlMarkupBounds::check(data), expected);
    // The reader itself sees the same on the small forms, or stops at an
    // error before it could.
    if (data.size() < 20000) {
        bool failed = false;
        const Refusal seen = readerSees(data, &failed);
        // Where None is expected, the reader must have found nothing, even if it ended in an
        // error. An expected refusal is compared only when no error was reported, because a reader
        // that stops early returns None without having reached the markup in question.
        if (expected == Refusal::None || !failed)
            QCOMPARE(seen, expected);
    }
    // Starts empty, so the last comparison shows that withinBounds fills in a reason exactly when
    // it refuses.
    QString why;
    QCOMPARE(XmlMarkupBounds::withinBounds(data, &why), expected == Refusal::None);
    QCOMPARE(why.isEmpty(), expected == Refusal::None);
}

// A text handed to a parser as it is.
void tst_XmlMarkupBounds::text()
{
    const QString body = QStringLiteral("<map><c/></map>");
    QCOMPARE(XmlMarkupBounds::check(body), Refusal::None);
    // The string overload has no bytes to decode; fromLatin1 keeps the ASCII forms unchanged.
    QCOMPARE(XmlMarkupBounds::check(QString::fromLatin1(xmlDeclaringDoctypeForms("map").first().second) + body),
             Refusal::Declarations);
    QCOMPARE(XmlMarkupBounds::check(QString::fromLatin1("<map>" + xmlElementWithAttributes("c", kMax + 1) + "</map>")),
             Refusal::Attributes);
    // The message names the bound, so the expected text is built from kMax too.
    QCOMPARE(XmlMarkupBounds::reason(Refusal::Attributes),
             QStringLiteral("an element holds more than %1 attributes").arg(kMax));
}

QTEST_GUILESS_MAIN(tst_XmlMarkupBounds)
#include "tst_xmlmarkupbounds.moc"
