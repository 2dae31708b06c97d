/*
 * Feeds good and broken map files to ZqMapProcessor and checks which records it publishes, or with
 * what reason it refuses. Most tests go through load(), which writes the bytes to a temporary
 * file, runs loadFile() on it and turns each publish signal back into a JSON object. Refusals come
 * in two kinds: a file that is too big, too deep or malformed gives no record at all, while a
 * single record over its bounds is skipped and the rest goes on. Some tests read the same bytes
 * again through QDomDocument and process() and ask for the same result.
 */
#include "PipeSwapOnOpen.h"
#include "XmlDoctypeForms.h"
#include "ZqDataParser.h"
#include "ZqMapProcessor.h"
#include "map/MapModel.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The command reads map files up to the window's bound.
static_assert(ZqMapProcessor::MAX_FILE_BYTES == MapModel::MaxMapFileBytes);

class tst_ZqMapProcessor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void suppliesAndFixtures();
    void acceptedDocuments_data();
    void acceptedDocuments();
    void refusedFiles_data();
    void refusedFiles();
    void unreadablePaths();
    void fileSwappedForPipe();
    void nestingDepth_data();
    void nestingDepth();
    void fixtureSerialForms_data();
    void fixtureSerialForms();
    void fixtureTakesSupplyType_data();
    void fixtureTakesSupplyType();
    void versionText_data();
    void versionText();
    void blankText_data();
    void blankText();
    void recordBounds_data();
    void recordBounds();

private:
    // Loads the text as a map file; returns the published records.
    QList<QJsonObject> load(const QString &text, bool *result = nullptr, bool *finishedStatus = nullptr,
                            QString *error = nullptr);
    QList<QJsonObject> load(const QByteArray &bytes, bool *result = nullptr, bool *finishedStatus = nullptr,
                            QString *error = nullptr);

    QTemporaryDir m_dir;
    // Counts the files load() has written, which gives each one a name of its own: map1.xml,
    // map2.xml and so on. A row therefore cannot pick up what an earlier row left behind.
    int m_files = 0;
};

void tst_ZqMapProcessor::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QList<QJsonObject> tst_ZqMapProcessor::load(const QString &text, bool *result, bool *finishedStatus, QString *error)
{
    return load(text.toUtf8(), result, finishedStatus, error);
}

// If the file cannot be written, the result is an empty list and the out-parameters stay as they
// were. Callers that check them therefore preset them to the opposite of what they expect:
// acceptedDocuments() starts with false, refusedFiles() with true.
QList<QJsonObject> tst_ZqMapProcessor::load(const QByteArray &bytes, bool *result, bool *finishedStatus, QString *error)
{
    const QString path = m_dir.filePath(QStringLiteral("map%1.xml").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    if (file.write(bytes) != bytes.size())
        return {};
    // Closing flushes the buffered bytes; loadFile() opens the path anew and could otherwise see a
    // short or empty file.
    file.close();

    ZqMapProcessor processor;
    // Both spies are connected before the call, since the signals come while loadFile() runs;
    // nothing here turns an event loop afterwards.
    QSignalSpy published(&processor, &ZqMapProcessor::publish);
    QSignalSpy finished(&processor, &ZqMapProcessor::finished);
    const bool ok = processor.loadFile(path);
    if (result)
        *result = ok;
    // True only for exactly one finished signal carrying true. A signal that is absent or sent
    // twice reads as false, so the caller cannot tell these from a reported failure.
    if (finishedStatus)
        *finishedStatus = finished.size() == 1 && finished.first().first().toBool();
    if (error)
        *error = processor.errorString();
    QList<QJsonObject> records;
    for (const QList<QVariant> &arguments : published)
        records.append(QJsonDocument::fromJson(arguments.first().toString().toUtf8()).object());
    return records;
}

namespace {

// Returns the value of the first property with this name. The marker text at the end keeps an
// absent property apart from one whose value is empty.
QString propertyValue(const QJsonObject &record, const QString &name)
{
    const QJsonArray properties = record.value(QStringLiteral("properties")).toArray();
    for (const QJsonValue &value : properties) {
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            return value.toObject().value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("<missing>");
}

} // namespace

// One supply and its fixtures, with the parts the reader must skip: a group,
// a version element, comments, a fixture listed before its supply, a fixture
// whose supply reference differs in letter case and a supply without address.
void tst_ZqMapProcessor::suppliesAndFixtures()
{
    // Six records are listed and three come out. Early names a supply not yet read, Wrong case
    // writes the reference in capitals, and the last supply has no address, so these drop out
    // while loading still succeeds.
    const QString map =
        QStringLiteral("<map>"
                       "<version>3</version>"
                       "<l><n>Early</n><sn>100</sn><c>5a51000a0b0c</c></l>"
                       "<c><n>Supply A</n><sn>5a51000a0b0c</sn><ip>10.0.0.5</ip><mac>00:11:22:33:44:55</mac><u>7</u>"
                       "<name>long form is ignored</name><!-- note --></c>"
                       "<g><n>Group</n></g>"
                       "<l><n>Spot</n><sn>4294967295</sn><c>5a51000a0b0c</c>"
                       "<properties><DMX_OFFSET>0</DMX_OFFSET><Other>x</Other></properties></l>"
                       "<l><n>Wash</n><sn>4294967296</sn><c>5a51000a0b0c</c>"
                       "<properties><DMX_OFFSET>-4</DMX_OFFSET></properties></l>"
                       "<l><n>Wrong case</n><sn>200</sn><c>5A51000A0B0C</c></l>"
                       "<c><n>No address</n><sn>5a51000a0b0d</sn></c>"
                       "</map>");
    bool ok = false;
    bool finished = false;
    const QList<QJsonObject> records = load(map, &ok, &finished);
    QVERIFY(ok);
    QVERIFY(finished);
    QCOMPARE(records.size(), 3);

    const QJsonObject supply = records.at(0);
    QCOMPARE(supply.value(QStringLiteral("name")).toString(), QStringLiteral("Supply A"));
    QCOMPARE(supply.value(QStringLiteral("type")).toString(), QStringLiteral("supply"));
    QCOMPARE(supply.value(QStringLiteral("address")).toString(), QStringLiteral("10.0.0.5"));
    QCOMPARE(supply.value(QStringLiteral("serial")).toString(), QStringLiteral("5a51000a0b0c"));
    QCOMPARE(supply.value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(supply.value(QStringLiteral("statusDescription")).toString(), QStringLiteral("OFFLINE"));
    QCOMPARE(propertyValue(supply, QStringLiteral("mac")), QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(propertyValue(supply, QStringLiteral("universe")), QStringLiteral("7"));

    const QJsonObject spot = records.at(1);
    QCOMPARE(spot.value(QStringLiteral("name")).toString(), QStringLiteral("Spot"));
    QCOMPARE(spot.value(QStringLiteral("type")).toString(), QStringLiteral("fixture"));
    // The fixture has no address of its own in the file; it gets that of the supply it refers to.
    QCOMPARE(spot.value(QStringLiteral("address")).toString(), QStringLiteral("10.0.0.5"));
    QCOMPARE(spot.value(QStringLiteral("serial")).toString(), QStringLiteral("FFFFFFFF"));
    QCOMPARE(spot.value(QStringLiteral("statusDescription")).toString(), QStringLiteral("OFFLINE"));

    const QJsonObject wash = records.at(2);
    // One more than the spot's number no longer fits eight digits: 4294967296 is 100000000 in
    // hexadecimal, and is padded with zeros to twelve.
    QCOMPARE(wash.value(QStringLiteral("serial")).toString(), QStringLiteral("000100000000"));
}

namespace {

// The innermost of the depth elements holds inner. Wrapping the result in one more element, as the
// map rows do, makes the total depth + 1.
QByteArray nested(int depth, const QByteArray &inner = QByteArray())
{
    return QByteArray("<x>").repeated(depth) + inner + QByteArray("</x>").repeated(depth);
}

// Builds the bytes by hand so that the byte order and the mark can be chosen freely, whatever the
// machine's own order. It works on UTF-16 units, so a character beyond U+FFFF passes as its two
// surrogates.
QByteArray utf16(const QString &text, QSysInfo::Endian order, bool bom)
{
    QByteArray bytes;
    if (bom)
        bytes += order == QSysInfo::LittleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += order == QSysInfo::LittleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                                                 : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

// The accented letter in the name makes the encoding matter: it is two bytes in UTF-8 and one, E9,
// in Latin-1. A plain ASCII map would read the same in both.
const QString ONE_SUPPLY = QStringLiteral("<map><c><n>S \u00e9</n><sn>5A5101000001</sn><ip>10.0.0.5</ip></c></map>");

} // namespace

// Files that XML tools write: the declaration (with or without encoding and
// standalone), a byte-order mark, UTF-16, a deep but legal nesting inside the
// map, and markup-like text in comments that the depth scan must not count.
void tst_ZqMapProcessor::acceptedDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    const QByteArray supply = ONE_SUPPLY.toUtf8();
    QTest::newRow("declaration") << QByteArray("<?xml version=\"1.0\"?>") + supply << 1;
    QTest::newRow("declaration, encoding, standalone, line break")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") + supply << 1;
    QTest::newRow("byte-order mark and declaration") << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>") + supply << 1;
    // The lone byte E9 is not valid UTF-8 here, so this row depends on the declared encoding being
    // obeyed.
    QTest::newRow("latin-1 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")
            + ONE_SUPPLY.toLatin1() << 1;
    QTest::newRow("UTF-16LE with mark") << utf16(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + ONE_SUPPLY, QSysInfo::LittleEndian, true)
                                        << 1;
    QTest::newRow("UTF-16BE with mark") << utf16(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + ONE_SUPPLY, QSysInfo::BigEndian, true)
                                        << 1;
    QTest::newRow("bare doctype") << QByteArray("<!DOCTYPE map>") + supply << 1;
    // 64 is the largest number of attributes allowed; the row with 65 is among the refused files.
    // The replace() turns the empty element into one with a serial and an address, as a supply
    // without them would not be published.
    QTest::newRow("supply of 64 attributes") << QByteArray("<map>")
            + xmlElementWithAttributes("c", 64).replace("/>", "><sn>1</sn><ip>10.0.0.5</ip></c>")
            + "</map>" << 1;
    // The map element is one level itself, so MAX_NESTING_DEPTH - 1 elements inside it reach the
    // limit exactly. One more is refused in refusedFiles_data().
    QTest::newRow("deepest allowed") << QByteArray("<map><c><sn>1</sn><ip>10.0.0.5</ip></c>")
            + nested(ZqMapProcessor::MAX_NESTING_DEPTH - 1)
            + "</map>" << 1;
    // The comment and the CDATA section each hold 1000 opening tags, far past the limit of 256, so
    // counting either of them as elements would refuse the file.
    QTest::newRow("tags inside a comment, CDATA and attribute values")
        << QByteArray("<map><!--") + nested(1000) + "--><c a=\"" + QByteArray("&lt;x>").repeated(10) + "\">"
            + "<n><![CDATA[" + QByteArray("<x>").repeated(1000) + "]]></n><sn>1</sn><ip>10.0.0.5</ip></c></map>"
        << 1;
}

void tst_ZqMapProcessor::acceptedDocuments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    bool ok = false;
    bool finished = false;
    QString error;
    const QList<QJsonObject> published = load(bytes, &ok, &finished, &error);
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(finished);
    QVERIFY(error.isEmpty());
    QCOMPARE(published.size(), records);
}

void tst_ZqMapProcessor::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    // A declaration or a doctype may stand before the root, as the accepted rows show. A comment
    // or another processing instruction may not, even when the map after it is fine.
    const QString notOne = QStringLiteral("its root is not one element \"map\"");
    QTest::newRow("comment before root") << QByteArray("<!-- saved --><map><c><sn>1</sn><ip>10.0.0.5</ip></c></map>")
                                         << notOne;
    QTest::newRow("declaration, then a comment")
        << QByteArray("<?xml version=\"1.0\"?><!-- saved --><map><c><sn>1</sn><ip>10.0.0.5</ip></c></map>") << notOne;
    QTest::newRow("other processing instruction")
        << QByteArray("<?xml-stylesheet href=\"a.xsl\"?><map><c><sn>1</sn><ip>10.0.0.5</ip></c></map>") << notOne;
    QTest::newRow("other root") << QByteArray("<mapfile><c><sn>1</sn><ip>10.0.0.5</ip></c></mapfile>")
                                << QStringLiteral("its root element is \"mapfile\", not \"map\"");
    QTest::newRow("root in capitals") << QByteArray("<MAP><c><sn>1</sn><ip>10.0.0.5</ip></c></MAP>")
                                      << QStringLiteral("its root element is \"MAP\", not \"map\"");
    QTest::newRow("declaration only") << QByteArray("<?xml version=\"1.0\"?>")
                                      << QStringLiteral("it is not well-formed XML");
    QTest::newRow("not well formed") << QByteArray("<map><c><sn>1</sn>") << QStringLiteral("it is not well-formed XML");
    QTest::newRow("two roots") << QByteArray("<map/><map/>") << QStringLiteral("it is not well-formed XML");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("it is not well-formed XML");
    // The stream reader lets these pass; the DOM parser does not.
    QTest::newRow("doctype inside the map") << QByteArray("<map><g><!DOCTYPE map></g></map>")
                                            << QStringLiteral("it is not well-formed XML");
    QTest::newRow("two doctypes") << QByteArray("<!DOCTYPE map><!DOCTYPE map><map/>")
                                  << QStringLiteral("it is not well-formed XML");
    // The number is part of the message text, while the rows use MAX_NESTING_DEPTH; a change of
    // the constant has to be followed here.
    const QString tooDeep = QStringLiteral("its elements nest deeper than 256 levels");
    QTest::newRow("one level too deep") << QByteArray("<map>") + nested(ZqMapProcessor::MAX_NESTING_DEPTH) + "</map>"
                                        << tooDeep;
    // Refused by the scan before the parser sees it (the parser alone needs
    // minutes for this).
    QTest::newRow("100 000 levels") << nested(100000) << tooDeep;
    // This text is malformed as well, but the depth is measured first, so the reason given is the
    // depth.
    QTest::newRow("deep and never closed") << QByteArray("<map>") + QByteArray("<x>").repeated(100000) << tooDeep;
    for (const auto &doctype : xmlDoctypeForms("map")) {
        QTest::addRow("too deep after a doctype, %s", doctype.first.constData())
            << doctype.second + "<map>" + nested(1000) + "</map>" << tooDeep;
    }
    // The parser decodes these as declared, so the depth is measured as it reads them.
    for (const auto &form : xmlDeclaredEncodingForms("map", ZqMapProcessor::MAX_NESTING_DEPTH + 1))
        QTest::addRow("one level too deep, %s", form.first.constData()) << form.second << tooDeep;
    for (const int levels : {ZqMapProcessor::MAX_NESTING_DEPTH + 1, 100000}) {
        for (const auto &form : xmlSwappedUtf16Forms("map", levels))
            QTest::addRow("%d levels, %s", levels, form.first.constData()) << form.second << tooDeep;
    }
    // Refused before any parser reads them, which would expand each entity
    // reference and apply each attribute list as it goes.
    const QString declares = QStringLiteral("its document type declares entities or attribute lists");
    const QString wide = QStringLiteral("an element holds more than 64 attributes");
    const QByteArray supply = "<map><c><sn>1</sn><ip>10.0.0.5</ip></c></map>";
    for (const auto &doctype : xmlDeclaringDoctypeForms("map"))
        QTest::addRow("doctype declaring, %s", doctype.first.constData()) << doctype.second + supply << declares;
    // Unlike the plain doctype inside the map above, which is reported as malformed, this one
    // declares an entity and is stopped earlier, with the reason for declarations.
    QTest::newRow("doctype declaring inside the map")
        << QByteArray("<map><g><!DOCTYPE map [<!ENTITY e 'x'>]></g></map>") << declares;
    QTest::newRow("doctype declaring, then too deep")
        << xmlDeclaringDoctypeForms("map").first().second + nested(1000) << declares;
    QTest::newRow("supply of 65 attributes")
        << "<map>" + xmlElementWithAttributes("c", 65).replace("/>", "><sn>1</sn><ip>10.0.0.5</ip></c>") + "</map>"
        << wide;
    // The expected reason is taken from the name of the form. The word lists is tested before
    // attributes, so a name with both counts as a declaration; a name with neither is expected to
    // be refused as one too.
    for (const auto &form : xmlExpansionForms("map", "c", 64 * 1024))
        QTest::addRow("%s", form.first.constData()) << form.second
                                                    << (form.first.contains("lists")            ? declares
                                                            : form.first.contains("attributes") ? wide
                                                                                                : declares);
}

// Nothing is published, and the reason is one the command can print.
void tst_ZqMapProcessor::refusedFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    bool ok = true;
    bool finished = true;
    QString error;
    QVERIFY(load(text, &ok, &finished, &error).isEmpty());
    QVERIFY(!ok);
    QVERIFY(!finished);
    // Compares the beginning only, so that a reason can go on with details such as those of a
    // parse error.
    QVERIFY2(error.startsWith(reason), qPrintable(error));
}

// These paths are turned away for what they are, not for their content: absent, a folder, a
// device, a file over the size bound. Each has its own reason, compared in full.
void tst_ZqMapProcessor::unreadablePaths()
{
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
        {m_dir.filePath(QStringLiteral("missing.xml")), QStringLiteral("it does not exist")},
        {m_dir.path(), QStringLiteral("it is a folder")},
        {QStringLiteral("/dev/null"), QStringLiteral("it is not a regular file")},
        {m_dir.filePath(QStringLiteral("oversize.xml")), QStringLiteral("it is larger than 64 MB")},
    };
    // Sparse: no byte of it is written.
    QFile oversize(m_dir.filePath(QStringLiteral("oversize.xml")));
    QVERIFY(oversize.open(QIODevice::WriteOnly));
    // One byte over MAX_FILE_BYTES is the smallest size to be refused.
    QVERIFY(oversize.resize(ZqMapProcessor::MAX_FILE_BYTES + 1));
    oversize.close();
    for (const auto &c : cases) {
        ZqMapProcessor processor;
        QSignalSpy finished(&processor, &ZqMapProcessor::finished);
        QSignalSpy published(&processor, &ZqMapProcessor::publish);
        QVERIFY(!processor.loadFile(c.path));
        QCOMPARE(processor.errorString(), c.reason);
        // The finished signal comes exactly once and with false, even for a path that does not
        // exist, so a caller waiting for it is released.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(published.size(), 0);
    }
}

// The map file becomes a pipe as it is opened: refused, never waited on.
void tst_ZqMapProcessor::fileSwappedForPipe()
{
    const QString path = m_dir.filePath(QStringLiteral("swapped.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content is a good map, so the refusal further down can only come from the swap.
    QVERIFY(file.write("<map><c><sn>1</sn><ip>10.0.0.5</ip></c></map>") > 0);
    file.close();

    ZqMapProcessor processor;
    QSignalSpy published(&processor, &ZqMapProcessor::publish);
    // Armed after the file is written and closed, so that the next open of this path is the one in
    // loadFile().
    PipeSwapOnOpen::arm(path);
    const bool ok = processor.loadFile(path);
    QVERIFY2(!PipeSwapOnOpen::waited(), "the pipe was opened in a way that waits for a writer");
    QVERIFY(!ok);
    QCOMPARE(processor.errorString(), QStringLiteral("it is not a regular file"));
    QCOMPARE(published.size(), 0);
}

// The test passes a limit of 10. A depth up to 10 is reported as it is; a deeper text gives 11,
// because the scan stops at the first level past the limit.
void tst_ZqMapProcessor::nestingDepth_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("depth");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("empty element") << QByteArray("<a/>") << 1;
    QTest::newRow("map") << QByteArray("<map><c><properties><DMX_OFFSET>1</DMX_OFFSET></properties></c></map>") << 4;
    QTest::newRow("siblings") << QByteArray("<a><b></b><b><c/></b></a>") << 3;
    // If the /> inside the quotes ended the tag, the outer element would count as empty and the
    // result would be 1 instead of 2.
    QTest::newRow("quoted > and />") << QByteArray("<a x='>' y=\"/>\"><b z=\"'\"></b></a>") << 2;
    QTest::newRow("comment, CDATA, instruction")
        << QByteArray("<?p <x><x>?><a><!-- <x><x> --><![CDATA[<x><x>]]></a>") << 1;
    // The tag inside the entity's value belongs to the doctype, which has to be passed over up to
    // its real end, brackets and quotes included; only the two elements after it count.
    QTest::newRow("doctype with internal subset")
        << QByteArray("<!DOCTYPE a [<!ELEMENT a ANY><!ENTITY e \"<x>\">]><a><b/></a>") << 2;
    // There is neither a mark nor a declaration, so the encoding has to be recognised from the
    // bytes themselves.
    QTest::newRow("UTF-16LE without mark")
        << utf16(QStringLiteral("<a><b><c/></b></a>"), QSysInfo::LittleEndian, false) << 3;
    QTest::newRow("UTF-16BE with mark") << utf16(QStringLiteral("<a><b><c/></b></a>"), QSysInfo::BigEndian, true) << 3;
    QTest::newRow("stops past the limit") << nested(1000) << 11;
    // Without its end mark the comment runs to the end of the text, so the two tags in it do not
    // count.
    QTest::newRow("unterminated comment") << QByteArray("<a><!-- <x><x>") << 1;
    // Surplus closing tags must not take the count below zero: starting from -2, the two nested
    // elements would come to 0 and their real depth would be hidden.
    QTest::newRow("more closing than opening") << QByteArray("</a></a><b><c/></b>") << 2;
    for (const auto &doctype : xmlDoctypeForms("map")) {
        QTest::addRow("doctype, %s", doctype.first.constData()) << doctype.second + "<map>" + nested(2) + "</map>" << 3;
        QTest::addRow("doctype, %s, past the limit", doctype.first.constData()) << doctype.second + nested(1000) << 11;
    }
    for (const auto &form : xmlDeclaredEncodingForms("x", 3))
        QTest::addRow("%s", form.first.constData()) << form.second << 3;
    for (const auto &form : xmlDeclaredEncodingForms("x", 1000))
        QTest::addRow("%s, past the limit", form.first.constData()) << form.second << 11;
    QTest::newRow("declared UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + nested(3) << 3;
    QTest::newRow("declared ISO-8859-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xe9\">")
            + nested(3) + "</a>" << 4;
}

void tst_ZqMapProcessor::nestingDepth()
{
    QFETCH(QByteArray, text);
    QFETCH(int, depth);
    QCOMPARE(ZqMapProcessor::nestingDepth(text, 10), depth);
}

void tst_ZqMapProcessor::fixtureSerialForms_data()
{
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("dmxOffset");
    QTest::addColumn<QString>("printedOffset");
    QTest::newRow("largest 32-bit") << "4294967295"
                                    << "FFFFFFFF"
                                    << "0"
                                    << "1";
    QTest::newRow("above 32 bits") << "4294967296"
                                   << "000100000000"
                                   << "511"
                                   << "512";
    // Offsets from zero up are raised by one, 511 becoming 512 in the row above, but a negative
    // one is passed on unchanged: -1 must not turn into 0.
    QTest::newRow("small") << "255"
                           << "000000FF"
                           << "-1"
                           << "-1";
    // A serial that is not decimal comes out as FFFFFFFF; the 0x prefix is not understood here. An
    // offset that is not a number is kept as it stands.
    QTest::newRow("not decimal") << "0x10"
                                 << "FFFFFFFF"
                                 << "abc"
                                 << "abc";
}

// A fixture serial is printed in its hexadecimal text form, colons removed;
// DMX_OFFSET counts from 0 in the file and from 1 in the output.
void tst_ZqMapProcessor::fixtureSerialForms()
{
    QFETCH(QString, sn);
    QFETCH(QString, serial);
    QFETCH(QString, dmxOffset);
    QFETCH(QString, printedOffset);
    const QString map = QStringLiteral("<map><c><sn>S</sn><ip>10.0.0.9</ip></c>"
                                       "<l><sn>%1</sn><c>S</c><properties><DMX_OFFSET>%2</DMX_OFFSET></properties></l>"
                                       "</map>")
                            .arg(sn, dmxOffset);
    const QList<QJsonObject> records = load(map);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).value(QStringLiteral("serial")).toString(), serial);
    const QJsonArray properties = records.at(1).value(QStringLiteral("properties")).toArray();
    QCOMPARE(properties.size(), 1);
    QCOMPARE(properties.at(0).toObject().value(QStringLiteral("value")).toString(), printedOffset);
}

// A fixture whose serial number holds, in hexadecimal, the serial of a
// supply read before it (in any letter case) takes that supply's device
// type, and so its printed form.
void tst_ZqMapProcessor::fixtureTakesSupplyType_data()
{
    QTest::addColumn<QString>("supplies"); // "c" elements before the fixture
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("serial");
    const QString supply = QStringLiteral("<c><sn>%1</sn><ip>10.0.0.5</ip></c>");
    // The fixture refers to the supply S, so each row needs S for its fixture to be published. The
    // three others share a serial that differs only in its last digit from the one looked for, and
    // make the search pass over several supplies.
    const QString many = supply.arg(QStringLiteral("5a5101000009")).repeated(3) + supply.arg(QStringLiteral("S"));
    // 0x5A51010000017 and 0x75A5101000001
    QTest::newRow("supply serial at the start, lower case")
        << many + supply.arg(QStringLiteral("5a5101000001")) << "1588863290048535"
        << "A5101000-00-23";
    // In 75A5101000001 the serial follows the first digit, and the last twelve digits give
    // 5A510100, 00 and 01. The matching supply is the first of several here, so the search must
    // not stop at the one read last.
    QTest::newRow("supply serial at the end, upper case")
        << supply.arg(QStringLiteral("5A5101000001")) + many << "2069628792602625"
        << "5A510100-00-01";
    // Without a match the number stays in plain hexadecimal, all thirteen digits and no dashes.
    QTest::newRow("no supply serial inside") << many << "1588863290048535"
                                             << "5A51010000017";
    // A supply without an address is not published, and its serial does not count for the match
    // either.
    QTest::newRow("supply serial read without its address")
        << QStringLiteral("<c><sn>5a5101000001</sn></c>") + many << "1588863290048535"
        << "5A51010000017";
}

void tst_ZqMapProcessor::fixtureTakesSupplyType()
{
    QFETCH(QString, supplies);
    QFETCH(QString, sn);
    QFETCH(QString, serial);
    const QList<QJsonObject> records =
        load(QStringLiteral("<map>%1<l><sn>%2</sn><c>S</c></l></map>").arg(supplies, sn));
    QVERIFY(!records.isEmpty());
    // The record's type is still fixture; what it takes from the supply shows in the printed
    // serial alone.
    QCOMPARE(records.last().value(QStringLiteral("type")).toString(), QStringLiteral("fixture"));
    QCOMPARE(records.last().value(QStringLiteral("serial")).toString(), serial);
}

void tst_ZqMapProcessor::versionText_data()
{
    QTest::addColumn<QString>("vs");
    QTest::addColumn<QStringList>("expected"); // name, value, ...
    // The character before each colon goes with it; the blank after stays.
    QTest::newRow("four parts") << "Orvane :HXU-4 :2.1 :7"
                                << QStringList{"manufacturer", "Orvane", "type", "HXU-4", "firmware-version", "2.1 V7"};
    QTest::newRow("blank after colon") << "Orvane : HXU" << QStringList{"manufacturer", "Orvane", "type", " HXU"};
    QTest::newRow("three parts") << "A :B :C" << QStringList{"manufacturer", "A", "type", "B", "firmware-version", "C"};
    // The fourth part loses its last character too, because a colon follows it; the fifth appears
    // nowhere in the record.
    QTest::newRow("five parts") << "A :B :C :D :E"
                                << QStringList{"manufacturer", "A", "type", "B", "firmware-version", "C VD"};
    QTest::newRow("one part") << "Orvane" << QStringList{"manufacturer", "Orvane"};
}

void tst_ZqMapProcessor::versionText()
{
    QFETCH(QString, vs);
    QFETCH(QStringList, expected);
    const QString map = QStringLiteral("<map><c><sn>S</sn><ip>10.0.0.9</ip><vs>%1</vs></c></map>").arg(vs);
    const QList<QJsonObject> records = load(map);
    QCOMPARE(records.size(), 1);
    const QJsonArray properties = records.first().value(QStringLiteral("properties")).toArray();
    QStringList actual;
    for (const QJsonValue &value : properties)
        actual << value.toObject().value(QStringLiteral("name")).toString()
               << value.toObject().value(QStringLiteral("value")).toString();
    QCOMPARE(actual, expected);
}

// Text that is blank after trimming is no text, as in the DOM reading: a
// field of it leaves the record without that field.
void tst_ZqMapProcessor::blankText_data()
{
    QTest::addColumn<QByteArray>("supply"); // the children of one "c"
    QTest::addColumn<QStringList>("expected"); // name, serial, address, then property names and values; empty: none
    const QByteArray sn = "<sn>5A5101000001</sn>";
    const QByteArray ip = "<ip>10.0.0.5</ip>";
    // A supply needs both a serial and an address. A blank one counts as absent, so the record is
    // not published; hence the empty lists.
    QTest::newRow("address a blank reference") << "<ip>&#32;</ip>" + sn << QStringList();
    QTest::newRow("address a no-break space") << sn + "<ip>\xC2\xA0</ip>" << QStringList();
    QTest::newRow("address a no-break space reference") << sn + "<ip>&#xA0;</ip>" << QStringList();
    QTest::newRow("address blanks of several kinds") << sn + "<ip>&#9;&#10;&#13;&#32;\xE3\x80\x80</ip>"
                                                     << QStringList();
    QTest::newRow("serial a no-break space") << "<sn>\xC2\xA0</sn>" + ip << QStringList();
    // Invisible characters are blank too: a byte-order mark, a zero-width
    // space, a word joiner, a Hangul filler; a line separator and a next
    // line kept as CDATA.
    QTest::newRow("address a byte-order mark") << sn + "<ip>\xEF\xBB\xBF</ip>" << QStringList();
    QTest::newRow("address a byte-order mark reference") << sn + "<ip>&#xFEFF;</ip>" << QStringList();
    QTest::newRow("serial a byte-order mark") << "<sn>\xEF\xBB\xBF</sn>" + ip << QStringList();
    QTest::newRow("address a zero-width space") << sn + "<ip>\xE2\x80\x8B</ip>" << QStringList();
    QTest::newRow("serial a word joiner and a Hangul filler")
        << "<sn>\xE2\x81\xA0\xE3\x85\xA4</sn>" + ip << QStringList();
    QTest::newRow("address a line separator as CDATA") << sn + "<ip><![CDATA[\xE2\x80\xA8]]></ip>" << QStringList();
    QTest::newRow("address a next line as CDATA") << sn + "<ip><![CDATA[\xC2\x85]]></ip>" << QStringList();
    QTest::newRow("address a blank as CDATA") << sn + "<ip><![CDATA[ ]]></ip>" << QStringList();
    // Only a text made up wholly of blank characters is dropped. Here the mark follows real text
    // and stays in the address, untrimmed.
    QTest::newRow("address beside a byte-order mark is kept")
        << sn + "<ip>10.0.0.5\xEF\xBB\xBF</ip>" << QStringList{"", "5A5101000001", QStringLiteral("10.0.0.5\ufeff")};
    QTest::newRow("serial a line feed reference") << "<sn>&#10;</sn>" + ip << QStringList();
    // The name is not required: a blank one becomes empty and the record is still published.
    QTest::newRow("name a line feed reference")
        << sn + ip + "<n>&#10;</n>" << QStringList{"", "5A5101000001", "10.0.0.5"};
    QTest::newRow("name a no-break space") << "<n>\xC2\xA0</n>" + sn + ip << QStringList{"", "5A5101000001", "10.0.0.5"};
    QTest::newRow("blank around a name is kept")
        << "<n>&#32;A\xC2\xA0</n>" + sn + ip << QStringList{QStringLiteral(" A\u00a0"), "5A5101000001", "10.0.0.5"};
    QTest::newRow("blank text beside a child element")
        << "<n>&#10;<x>A</x>&#32;</n>" + sn + ip << QStringList{"A", "5A5101000001", "10.0.0.5"};
    // Both properties are still listed, with an empty value. That differs from a supply without
    // these elements, which gets no such properties at all.
    QTest::newRow("mac and universe blank") << sn + ip + "<mac>&#32;</mac><u>\xC2\xA0</u>"
                                            << QStringList{"", "5A5101000001", "10.0.0.5", "mac", "", "universe", ""};
    // A blank offset stays empty; it is not read as 0, which would be printed as 1.
    QTest::newRow("property values blank")
        << sn + ip + "<properties><A>&#10;</A><DMX_OFFSET>\xC2\xA0</DMX_OFFSET></properties>"
        << QStringList{"", "5A5101000001", "10.0.0.5", "A", "", "DMX Address", ""};
}

void tst_ZqMapProcessor::blankText()
{
    QFETCH(QByteArray, supply);
    QFETCH(QStringList, expected);
    const QByteArray map = "<map><c>" + supply + "</c></map>";
    const QList<QJsonObject> records = load(map);
    QStringList actual;
    if (!records.isEmpty()) {
        QCOMPARE(records.size(), 1);
        const QJsonObject &record = records.first();
        actual << record.value(QStringLiteral("name")).toString() << record.value(QStringLiteral("serial")).toString()
               << record.value(QStringLiteral("address")).toString();
        for (const QJsonValue &value : record.value(QStringLiteral("properties")).toArray())
            actual << value.toObject().value(QStringLiteral("name")).toString()
                   << value.toObject().value(QStringLiteral("value")).toString();
    }
    QCOMPARE(actual, expected);

    // The same as the whole document read by the DOM parser.
    QDomDocument doc;
    QVERIFY(doc.setContent(map));
    ZqMapProcessor whole;
    QSignalSpy published(&whole, &ZqMapProcessor::publish);
    // process() reports success even when the document yields no record, as in the rows with an
    // empty list.
    QVERIFY(whole.process(&doc));
    QCOMPARE(published.size(), records.size());
    if (!records.isEmpty())
        QCOMPARE(QJsonDocument::fromJson(published.first().first().toString().toUtf8()).object(), records.first());
}

// A record over a bound is refused whole, with its line and why; the
// records around it and a record just at the bounds are published.
void tst_ZqMapProcessor::recordBounds_data()
{
    QTest::addColumn<QByteArray>("fixture"); // the children of one "l" after its serial and supply
    QTest::addColumn<QString>("reason"); // empty: published
    const int entries = ZqMapProcessor::MAX_RECORD_ENTRIES;
    const qsizetype text = ZqMapProcessor::MAX_RECORD_TEXT;
    // Three fields (sn, c, properties) and their properties.
    QTest::newRow("entries at the bound")
        << "<properties>" + QByteArray("<A>1</A>").repeated(entries - 3) + "</properties>" << QString();
    QTest::newRow("one entry over the bound")
        << "<properties>" + QByteArray("<A>1</A>").repeated(entries - 2) + "</properties>"
        << QStringLiteral("it holds more than %1 fields and properties").arg(entries);
    // A repeated field counts each time: as many names as the bound allows, plus the serial and
    // the supply, are two too many.
    QTest::newRow("fields over the bound")
        << QByteArray("<n>x</n>").repeated(entries) << QStringLiteral("it holds more than %1 fields and properties").arg(entries);
    QTest::newRow("elements it does not read are not counted") << QByteArray("<p/>").repeated(entries * 4) << QString();
    // "1" and "S" are the serial's and the supply's text.
    QTest::newRow("text at the bound") << "<n>" + QByteArray(text - 2, 'n') + "</n>" << QString();
    // Each value alone is just a quarter of the bound; the sum over the whole record is what
    // counts.
    QTest::newRow("text over the bound, spread over properties")
        << "<properties>" + ("<A>" + QByteArray(text / 4, 'v') + "</A>").repeated(4) + "</properties>"
        << QStringLiteral("its fields hold more than %1 characters of text").arg(text);
    QTest::newRow("text over the bound in a child of the name")
        << "<n><x>" + QByteArray(text, 'n') + "</x></n>"
        << QStringLiteral("its fields hold more than %1 characters of text").arg(text);
}

void tst_ZqMapProcessor::recordBounds()
{
    QFETCH(QByteArray, fixture);
    QFETCH(QString, reason);
    const QByteArray map = "<map>\n<c><sn>S</sn><ip>10.0.0.9</ip></c>\n<l><sn>1</sn><c>S</c>" + fixture
        + "</l>\n<l><sn>2</sn><c>S</c></l>\n</map>";
    const QString path = m_dir.filePath(QStringLiteral("bounds.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(map), map.size());
    file.close();

    ZqMapProcessor processor;
    QSignalSpy published(&processor, &ZqMapProcessor::publish);
    QSignalSpy refused(&processor, &ZqMapProcessor::recordRefused);
    // A refused record does not make the file fail: loadFile() returns true in both cases.
    QVERIFY(processor.loadFile(path));
    QStringList serials;
    for (const QList<QVariant> &arguments : published)
        serials << QJsonDocument::fromJson(arguments.first().toString().toUtf8()).object().value("serial").toString();
    if (reason.isEmpty()) {
        QCOMPARE(serials, (QStringList{"S", "00000001", "00000002"}));
        QCOMPARE(refused.size(), 0);
    } else {
        QCOMPARE(serials, (QStringList{"S", "00000002"}));
        QCOMPARE(refused.size(), 1);
        // The signal carries the kind of record, its line in the file and the reason.
        QCOMPARE(refused.first(), (QList<QVariant>{QStringLiteral("fixture"), qint64(3), reason}));
    }

    // The DOM reading applies the same bounds.
    QDomDocument doc;
    QVERIFY(doc.setContent(map));
    ZqMapProcessor whole;
    QSignalSpy wholePublished(&whole, &ZqMapProcessor::publish);
    QSignalSpy wholeRefused(&whole, &ZqMapProcessor::recordRefused);
    QVERIFY(whole.process(&doc));
    QCOMPARE(wholePublished.size(), published.size());
    QCOMPARE(wholeRefused.size(), refused.size());
    // The DOM reading has to give the same kind, line and reason, so a message does not depend on
    // which way the file was read.
    if (!refused.isEmpty())
        QCOMPARE(wholeRefused.first(), refused.first());
}

QTEST_GUILESS_MAIN(tst_ZqMapProcessor)
#include "tst_ZqMapProcessor.moc"
