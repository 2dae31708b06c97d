// Colour drag and the colour MIME formats: the decoders against hand-made
// payloads, the one-colour drag through the drag-runner seam, and the caps
// on foreign payloads.

#include "ColorLibraryFixture.h"

#include "ColorDrag.h"
#include "ColorScreenRepresentation.h"
#include "ZQColorLibrary.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QWidget>
#include <QtTest>

using ZQColorPickerLib::ColorDrag;

namespace {

// A reference is a colour text, a braced uid, or a uid directly followed by a colour text, as in
// kUid1 + kRed. None of these texts holds a comma, the character that separates references in a
// payload.
const QString kRed = QStringLiteral("aRgb;1;0;#ffffffff00000000");
const QString kGreen = QStringLiteral("aRgb;1;0;#ffff0000ffff0000");
const QString kBlue = QStringLiteral("aRgb;1;0;#ffff00000000ffff");
const QString kUid1 = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
const QString kUid2 = QStringLiteral("{66666666-7777-8888-9999-aaaaaaaaaaaa}");
const QString kZq = QStringLiteral("data/x-zqcolor");
const QString kForeign = QStringLiteral("x-huecraft3/color");

// Builds a payload from raw bytes, so the decoders are tested without the code that normally
// writes them. The caller owns the result.
std::unique_ptr<QMimeData> mime(const QList<QPair<QString, QByteArray>> &formats)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto &[type, bytes] : formats)
        data->setData(type, bytes);
    return data;
}

// Decoding a colour text without a uid adds a row to this list. Tests compare the count to tell
// whether a decoder stored something or left the library alone.
int explicitCount()
{
    ZQColorLibrary *lib = ZQColorLibrary::Instance();
    return lib->rowCount(lib->getIndexOfListId(QStringLiteral("Explicit Colors")));
}

} // namespace

// Tests that decode or drag create a ColorLibraryFixture first, since references are resolved
// through the library. The drag runner and the dragging switch belong to ColorDrag itself and
// outlive a test, so a test that changes them has to put them back.
class TestColorDrag : public QObject
{
    Q_OBJECT

private slots:
    void hasColor_data();
    void hasColor();
    void foreignTypeTakesPrecedence();
    void emptyElements();
    void emptyPayload();
    void uidOfFirstReference();
    void libraryColourWins();
    void valueOnlyReferenceIsRecorded();
    void invalidElementIsFallback();
    void oversizedPayloadRefused();
    void longListCut();
    void escaping_data();
    void escaping();
    void originatingPreset();
    void dragDisabled();
    void dragCarriesReference();
    void dragOfUidReference();
};

void TestColorDrag::hasColor_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("expected");
    QTest::newRow("zqcolor") << kZq << true;
    QTest::newRow("foreign") << kForeign << true;
    QTest::newRow("platform colour") << QStringLiteral("application/x-color") << true;
    // Names alone describe a colour but carry none, so they do not make a payload a colour
    // payload.
    QTest::newRow("names only") << QStringLiteral("data/x-zqcolor-name") << false;
    QTest::newRow("text") << QStringLiteral("text/plain") << false;
}

void TestColorDrag::hasColor()
{
    QFETCH(QString, format);
    QFETCH(bool, expected);
    ColorLibraryFixture f;
    QMimeData data;
    // QMimeData keeps a platform colour as a QColor value and not as text, hence the separate
    // setter.
    if (format == QLatin1String("application/x-color"))
        data.setColorData(QColor(Qt::red));
    else
        data.setData(format, kRed.toLatin1());
    QCOMPARE(ColorDrag::mimeDataHasColor(&data), expected);
    QVERIFY(!ColorDrag::mimeDataHasColor(nullptr));
    // In these rows no decoder finds a reference. The single getter then answers with magenta and
    // the list getters with an empty list, so a caller can tell "nothing there" only from the
    // lists.
    if (!expected || format == QLatin1String("application/x-color")) {
        // Nothing reads the platform colour: the fallback, no uid.
        QCOMPARE(ColorDrag::getColorFromMimeData(&data), ZQColor(Qt::magenta));
        QCOMPARE(ColorDrag::getColorUidFromMimeData(&data), QString());
        QVERIFY(ColorDrag::getColorListFromMimeData(&data).isEmpty());
        QVERIFY(ColorDrag::getColorUidListFromMimeData(&data).isEmpty());
    }
}

// When both formats are present the foreign one supplies the colours and uids, here green and
// kUid2. Names and vendor ids still come from their own formats, whichever colour format won.
void TestColorDrag::foreignTypeTakesPrecedence()
{
    ColorLibraryFixture f;
    auto data = mime({{kZq, (kUid1 + kRed).toLatin1()},
                      {kForeign, (kUid2 + kGreen).toUtf8()},
                      {QStringLiteral("data/x-zqcolor-name"), "Own name"},
                      {QStringLiteral("data/x-zqcolor-vendorid"), "V7"}});
    QCOMPARE(ColorDrag::getColorFromMimeData(data.get()), ZQColor(kGreen));
    // For the foreign format the single uid getter returns the whole reference, colour text
    // included. The list getter below cuts it down to the uid.
    QCOMPARE(ColorDrag::getColorUidFromMimeData(data.get()), kUid2 + kGreen);
    QCOMPARE(ColorDrag::getColorListFromMimeData(data.get()), QList<ZQColor>({ZQColor(kGreen)}));
    QCOMPARE(ColorDrag::getColorUidListFromMimeData(data.get()), QStringList({kUid2}));
    QCOMPARE(ColorDrag::getColorNameListFromMimeData(data.get()), QStringList({QStringLiteral("Own name")}));
    QCOMPARE(ColorDrag::getVendorIDListFromMimeData(data.get()), QStringList({QStringLiteral("V7")}));
}

// The two formats treat a gap between commas differently: the own format skips it, while the
// foreign one turns it into a magenta entry.
void TestColorDrag::emptyElements()
{
    ColorLibraryFixture f;
    // Three elements, the middle one empty.
    const QByteArray text = (kUid1 + kRed + QStringLiteral(",,") + kUid2 + kBlue).toLatin1();
    auto own = mime({{kZq, text}});
    QCOMPARE(ColorDrag::getColorListFromMimeData(own.get()), QList<ZQColor>({ZQColor(kRed), ZQColor(kBlue)}));
    QCOMPARE(ColorDrag::getColorUidListFromMimeData(own.get()), QStringList({kUid1, kUid2}));
    auto foreign = mime({{kForeign, text}});
    QCOMPARE(ColorDrag::getColorListFromMimeData(foreign.get()),
             QList<ZQColor>({ZQColor(kRed), ZQColor(Qt::magenta), ZQColor(kBlue)}));
    // The uid list drops the gap even here. For this payload there are three colours but two uids,
    // so entries of the two lists must not be paired by position.
    QCOMPARE(ColorDrag::getColorUidListFromMimeData(foreign.get()), QStringList({kUid1, kUid2}));
    // Lists of names keep their empty elements.
    auto names = mime({{QStringLiteral("data/x-zqcolor-name"), "a,,b"}});
    QCOMPARE(ColorDrag::getColorNameListFromMimeData(names.get()),
             QStringList({QStringLiteral("a"), QString(), QStringLiteral("b")}));
    QVERIFY(ColorDrag::getVendorIDListFromMimeData(names.get()).isEmpty());
}

// The presence of the format is enough for mimeDataHasColor(), even with no bytes in it. Callers
// therefore still have to cope with the fallback colour.
void TestColorDrag::emptyPayload()
{
    ColorLibraryFixture f;
    auto data = mime({{kZq, QByteArray()}});
    QVERIFY(ColorDrag::mimeDataHasColor(data.get()));
    QCOMPARE(ColorDrag::getColorFromMimeData(data.get()), ZQColor(Qt::magenta));
    QVERIFY(ColorDrag::getColorListFromMimeData(data.get()).isEmpty());
    QCOMPARE(ColorDrag::getColorUidFromMimeData(data.get()), QString());
    auto foreign = mime({{kForeign, QByteArray()}});
    QCOMPARE(ColorDrag::getColorFromMimeData(foreign.get()), ZQColor(Qt::magenta));
    // Empty text counts as one empty element in the foreign format, which becomes one magenta
    // entry. The own format yields an empty list for the same bytes.
    QCOMPARE(ColorDrag::getColorListFromMimeData(foreign.get()), QList<ZQColor>({ZQColor(Qt::magenta)}));
}

void TestColorDrag::uidOfFirstReference()
{
    ColorLibraryFixture f;
    // The first reference has a uid, the second is a bare colour text.
    const QByteArray text = (kUid1 + kRed + u',' + kGreen).toLatin1();
    auto own = mime({{kZq, text}});
    QCOMPARE(ColorDrag::getColorUidFromMimeData(own.get()), kUid1);
    auto foreign = mime({{kForeign, text}});
    QCOMPARE(ColorDrag::getColorUidFromMimeData(foreign.get()), kUid1 + kRed);
    auto bare = mime({{kZq, kGreen.toLatin1()}});
    QCOMPARE(ColorDrag::getColorUidFromMimeData(bare.get()), QString());
    // A reference without a uid keeps its place as an empty string, unlike an empty element, so
    // these two entries still line up with the two colours.
    QCOMPARE(ColorDrag::getColorUidListFromMimeData(own.get()), QStringList({kUid1, QString()}));
}

// The library is asked for the uid first, and the colour text behind it serves when the uid is
// unknown. Here the payload says red, but kUid1 is stored as blue, so both formats decode to blue.
void TestColorDrag::libraryColourWins()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    lib->createColorWithName(ZQColor(kBlue), QStringLiteral("Sky"), kUid1, QStringLiteral("Project Swatches"));
    auto data = mime({{kZq, (kUid1 + kRed).toLatin1()}});
    QCOMPARE(ColorDrag::getColorFromMimeData(data.get()), ZQColor(kBlue));
    auto foreign = mime({{kForeign, (kUid1 + kRed).toUtf8()}});
    QCOMPARE(ColorDrag::getColorFromMimeData(foreign.get()), ZQColor(kBlue));
}

// Three references come in and three colours go out, but two rows are recorded: the second green
// finds the row made by the first.
void TestColorDrag::valueOnlyReferenceIsRecorded()
{
    ColorLibraryFixture f;
    QCOMPARE(explicitCount(), 0);
    auto data = mime({{kZq, (kGreen + u',' + kGreen + u',' + kRed).toLatin1()}});
    QCOMPARE(ColorDrag::getColorListFromMimeData(data.get()),
             QList<ZQColor>({ZQColor(kGreen), ZQColor(kGreen), ZQColor(kRed)}));
    QCOMPARE(explicitCount(), 2);
}

void TestColorDrag::invalidElementIsFallback()
{
    ColorLibraryFixture f;
    // One expected warning for each of the two decoder calls below, because both parse the text
    // anew. An expected message that does not arrive fails the test, so the number of these lines
    // must match the number of parses.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unknown color name 'garbage'"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unknown color name 'garbage'"));
    auto data = mime({{kZq, ("garbage," + kRed).toLatin1()}});
    QCOMPARE(ColorDrag::getColorListFromMimeData(data.get()), QList<ZQColor>({ZQColor(Qt::magenta), ZQColor(kRed)}));
    QCOMPARE(ColorDrag::getColorFromMimeData(data.get()), ZQColor(Qt::magenta));
    // The one row is red. The unreadable text becomes magenta in the result but leaves no trace in
    // the library.
    QCOMPARE(explicitCount(), 1);
    QVERIFY(!ZQColorLibrary::Instance()->getIndexOfExplicitColor(QStringLiteral("garbage")).isValid());
}

void TestColorDrag::oversizedPayloadRefused()
{
    ColorLibraryFixture f;
    QByteArray big = kRed.toLatin1();
    // Stops as soon as the text is longer than the cap, so the payload is too long by no more than
    // one element.
    while (big.size() <= ColorDrag::MaxPayloadBytes)
        big += ',' + kGreen.toLatin1();
    auto data =
        mime({{kZq, big}, {QStringLiteral("data/x-zqcolor-name"), QByteArray(ColorDrag::MaxPayloadBytes + 1, 'n')}});
    // The size plays no part in this answer. An oversized payload is still announced as a colour
    // and is refused when it is read.
    QVERIFY(ColorDrag::mimeDataHasColor(data.get()));
    QCOMPARE(ColorDrag::getColorFromMimeData(data.get()), ZQColor(Qt::magenta));
    QVERIFY(ColorDrag::getColorListFromMimeData(data.get()).isEmpty());
    QVERIFY(ColorDrag::getColorUidListFromMimeData(data.get()).isEmpty());
    QVERIFY(ColorDrag::getColorNameListFromMimeData(data.get()).isEmpty());
    // No colour text was decoded at all: reading even the first elements would have recorded red
    // and green here.
    QCOMPARE(explicitCount(), 0);
    // Exactly at the cap is read.
    QByteArray atCap(ColorDrag::MaxPayloadBytes, ',');
    atCap.replace(0, kRed.size(), kRed.toLatin1());
    auto edge = mime({{kZq, atCap}});
    QCOMPARE(ColorDrag::getColorFromMimeData(edge.get()), ZQColor(kRed));
}

// A list with too many elements is shortened, not refused. The text itself must stay within
// MaxPayloadBytes, or the result would be empty as in oversizedPayloadRefused.
void TestColorDrag::longListCut()
{
    ColorLibraryFixture f;
    QByteArray list;
    for (int i = 0; i < ColorDrag::MaxListElements + 5; ++i)
        list += (i ? "," : "") + kUid1.toLatin1() + kRed.toLatin1();
    auto data = mime({{kZq, list}});
    QCOMPARE(ColorDrag::getColorListFromMimeData(data.get()).size(), ColorDrag::MaxListElements);
    QCOMPARE(ColorDrag::getColorUidListFromMimeData(data.get()).size(), ColorDrag::MaxListElements);
}

void TestColorDrag::escaping_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << QStringLiteral("Red") << QStringLiteral("Red");
    QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("a%2Cb");
    QTest::newRow("percent") << QStringLiteral("50%") << QStringLiteral("50%25");
    // The percent sign has to be escaped too. Otherwise a name that really contains %2C would come
    // back as a comma; as %252C it returns unchanged after one pass.
    QTest::newRow("escape-like text") << QStringLiteral("%2C") << QStringLiteral("%252C");
    QTest::newRow("both") << QStringLiteral(",%,") << QStringLiteral("%2C%25%2C");
    // Characters other than the comma and the percent sign are left alone, so the result is not
    // limited to ASCII.
    QTest::newRow("non-latin") << QStringLiteral("Grün, 緑") << QStringLiteral("Grün%2C 緑");
}

void TestColorDrag::escaping()
{
    QFETCH(QString, plain);
    QFETCH(QString, escaped);
    QCOMPARE(ColorDrag::escapeListElement(plain), escaped);
    QCOMPARE(ColorDrag::unescapeListElement(escaped), plain);
    // Foreign text with stray percent signs reads unchanged.
    QCOMPARE(ColorDrag::unescapeListElement(QStringLiteral("100% %zz %2")), QStringLiteral("100% %zz %2"));
    // Lower-case hex digits are understood as well, although escaping writes upper-case ones.
    QCOMPARE(ColorDrag::unescapeListElement(QStringLiteral("%2c")), QStringLiteral(","));
}

// The preset is reported for the foreign format alone; with the own format the same preset bytes
// give an empty string.
void TestColorDrag::originatingPreset()
{
    ColorLibraryFixture f;
    auto own = mime({{kZq, kRed.toLatin1()}, {QStringLiteral("data/x-zqcolor-originatingPreset"), "P/a%2Cb,Q"}});
    QCOMPARE(ZQColorLibrary::getOriginatingPresetFromMimeData(own.get()), QString());
    auto foreign = mime({{kForeign, kRed.toUtf8()}, {QStringLiteral("data/x-zqcolor-originatingPreset"), "P/a%2Cb,Q"}});
    // The list is split at commas before the first element is unescaped. In the other order the
    // result would end at "P/a".
    QCOMPARE(ZQColorLibrary::getOriginatingPresetFromMimeData(foreign.get()), QStringLiteral("P/a,b"));
    auto none = mime({{kForeign, kRed.toUtf8()}});
    QCOMPARE(ZQColorLibrary::getOriginatingPresetFromMimeData(none.get()), QString());
}

void TestColorDrag::dragDisabled()
{
    ColorLibraryFixture f;
    int runs = 0;
    // The runner stands in for running the drag, which would otherwise wait for the user to drop.
    // It counts the calls and reports a copy.
    ColorDrag::setDragRunner([&runs](QDrag *, Qt::DropActions) {
        ++runs;
        return Qt::CopyAction;
    });
    QWidget source;
    ColorDrag::setColorDraggingEnabled(false);
    QVERIFY(!ColorDrag::colorDraggingEnabled());
    ColorDrag::startColorDrag(&source, kRed);
    QCOMPARE(runs, 0);
    // With dragging switched off no QDrag is created either, so nothing is left behind on the
    // source widget.
    QVERIFY(source.findChildren<QDrag *>().isEmpty());
    ColorDrag::setColorDraggingEnabled(true);
    ColorDrag::startColorDrag(&source, kRed);
    QCOMPARE(runs, 1);
    // The runner holds a reference to the local counter, so it must be removed before this
    // function returns.
    ColorDrag::setDragRunner(nullptr);
}

void TestColorDrag::dragCarriesReference()
{
    ColorLibraryFixture f;
    QStringList formats;
    QByteArray payload;
    QPoint hotSpot;
    QImage image;
    Qt::DropActions allowed;
    QObject *parent = nullptr;
    // Copies everything it needs while the drag exists, since the checks run after
    // startColorDrag() has returned. The parent pointer is kept just for comparison.
    ColorDrag::setDragRunner([&](QDrag *drag, Qt::DropActions actions) {
        formats = drag->mimeData()->formats();
        payload = drag->mimeData()->data(kZq);
        hotSpot = drag->hotSpot();
        image = drag->pixmap().toImage();
        allowed = actions;
        parent = drag->parent();
        return Qt::CopyAction;
    });
    QWidget source;
    ColorDrag::startColorDrag(&source, kGreen, ZQColor::Rgb);
    ColorDrag::setDragRunner(nullptr);
    // A drag started from a single reference offers the colour format and nothing else: no name,
    // preset or vendor id.
    QCOMPARE(formats, QStringList({kZq}));
    QCOMPARE(payload, kGreen.toLatin1());
    QCOMPARE(hotSpot, QPoint(16, 16));
    QCOMPARE(allowed, Qt::DropActions(Qt::CopyAction));
    QCOMPARE(parent, &source);
    QCOMPARE(image.size(), QSize(22, 22));
    // The picture shows the colour as converted for the screen, so the expected value comes from
    // the same conversion and not from the raw green.
    const QColor shown =
        ColorScreenRepresentation::instance()->getScreenRepresentationColor(ZQColor(kGreen), ZQColor::Rgb);
    QCOMPARE(image.pixelColor(11, 11).rgb(), shown.rgb());
}

// The reference travels unchanged, red text included. Both the drag picture and the drop at the
// end look up kUid1 in the library and get blue.
void TestColorDrag::dragOfUidReference()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    lib->createColorWithName(ZQColor(kBlue), QStringLiteral("Sky"), kUid1, QStringLiteral("Project Swatches"));
    QByteArray payload;
    QImage image;
    ColorDrag::setDragRunner([&](QDrag *drag, Qt::DropActions) {
        payload = drag->mimeData()->data(kZq);
        image = drag->pixmap().toImage();
        return Qt::CopyAction;
    });
    QWidget source;
    // The reference's own colour text differs: the library's colour is drawn.
    ColorDrag::startColorDrag(&source, kUid1 + kRed, ZQColor::Rgb);
    ColorDrag::setDragRunner(nullptr);
    QCOMPARE(payload, (kUid1 + kRed).toLatin1());
    QCOMPARE(image.pixelColor(11, 11).rgb(), QColor(Qt::blue).rgb());
    QMimeData dropped;
    dropped.setData(kZq, payload);
    QCOMPARE(ColorDrag::getColorFromMimeData(&dropped), ZQColor(kBlue));
}

QTEST_MAIN(TestColorDrag)
#include "tst_colordrag.moc"
