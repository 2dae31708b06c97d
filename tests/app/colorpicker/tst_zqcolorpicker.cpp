// Colour picker facade: the first facade of the process fills "PZQ
// Swatches" with the default favourites before the user file is read, and
// leaves that file as it was; later facades add nothing. The facade passes
// the composite's signals on.

#include "ZQColorLibrary.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerWidget.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ZQColorPickerLib;

// Checks the colour library that the facades of one process share, and the signals a facade
// repeats from its composite. The slots depend on running in the declared order: initTestCase
// writes a user file and points the library at it, firstFacadeAddsDefaults builds the first
// facade, and the tests after it read the lists that this left in the singleton. userFileKept then
// compares the file on disk with the bytes and the time recorded at the start. The last tests need
// a filled library but add no lists to it themselves.
class tst_ZQColorPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstFacadeAddsDefaults();
    void defaultFavorites_data();
    void defaultFavorites();
    void userFileKept();
    void secondFacadeAddsNothing();
    void nominalCCTName();
    void signalsPassedOn();
    void selectMainPreview();

private:
    // Both folders live as long as the test object, so the paths handed to the library and the
    // environment stay valid through the last slot.
    QTemporaryDir m_support;
    QTemporaryDir m_config;
    // The exact bytes written by initTestCase and the modification time read back after closing
    // the file; userFileKept compares the file on disk with both.
    QByteArray m_userFile;
    QDateTime m_userFileTime;
};

namespace {

// The two colours spell their value in different ways, one with an "aRgb" prefix and one as plain
// "#ff80c0". Only Pink carries a colorId, and Stage has no colours, so reading has to cope with an
// empty list. The attribute order matters too, since userFileKept also compares raw bytes.
constexpr const char *kUserFile = R"(<ColorLibraryList>
 <ColorLibrary name="My Reds" isUserLibrary="1">
  <Color name="Deep Red" uid="{6f1d0f7e-4b8a-4c55-9d0e-3a1b2c3d4e5f}" value="aRgb;1;0;#ffff00000000b000" originatingPreset="" colorId=""/>
  <Color name="Pink" uid="{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}" value="#ff80c0" originatingPreset="" colorId="P-1"/>
 </ColorLibrary>
 <ColorLibrary name="Stage" isUserLibrary="1"/>
</ColorLibraryList>
)";

ZQColorLibrary *library()
{
    return ZQColorLibrary::Instance();
}

QModelIndex list(const QString &name)
{
    return library()->getIndexOfListId(name);
}

// Lists with their colours' attributes, in file order.
QList<QPair<QString, QList<QMap<QString, QString>>>> fileContents(const QByteArray &text)
{
    QList<QPair<QString, QList<QMap<QString, QString>>>> lists;
    QDomDocument document;
    // Text that does not parse gives an empty result. Two such results would compare equal, which
    // is why userFileKept first requires two lists from the original text.
    if (!document.setContent(text))
        return lists;
    const QDomNodeList libraries = document.elementsByTagName(QStringLiteral("ColorLibrary"));
    for (int i = 0; i < libraries.size(); ++i) {
        const QDomElement library = libraries.at(i).toElement();
        QList<QMap<QString, QString>> colors;
        for (QDomElement c = library.firstChildElement(QStringLiteral("Color")); !c.isNull();
             c = c.nextSiblingElement(QStringLiteral("Color"))) {
            // A QMap keeps its keys sorted, so two elements that differ only in attribute order
            // give equal maps.
            QMap<QString, QString> attributes;
            const QDomNamedNodeMap map = c.attributes();
            for (int a = 0; a < map.size(); ++a)
                attributes.insert(map.item(a).nodeName(), map.item(a).nodeValue());
            // The colour as the library reads it, not as it was spelt.
            attributes[QStringLiteral("value")] = ZQColor(attributes.value(QStringLiteral("value"))).aName();
            colors.append(attributes);
        }
        // The name and the user flag are joined into one string, so "My Reds" with
        // isUserLibrary="1" becomes "My Reds/1", and a changed flag shows up as a different list.
        lists.append(
            {library.attribute(QStringLiteral("name")) + "/" + library.attribute(QStringLiteral("isUserLibrary")),
             colors});
    }
    return lists;
}

QStringList listNames()
{
    // Names come in row order under the root, which lets the callers use positions in this list as
    // the order in which the lists were added.
    QStringList names;
    const QModelIndex root = library()->rootIndex();
    for (int r = 0; r < library()->rowCount(root); ++r)
        names.append(library()->index(r, 0, root).data().toString());
    return names;
}

} // namespace

// Sets every path before the first call to library(), and writes the user file before any facade
// exists. With the order reversed, the library could read from a real user folder or find no file
// to read.
void tst_ZQColorPicker::initTestCase()
{
    QVERIFY(m_support.isValid());
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    ZQColorLibrary::setApplicationSupportRoot(m_support.path());
    // Nothing here creates this folder, so no preset lists from it mix with the ones the tests
    // look for.
    ZQColorLibrary::setPresetFolder(m_support.filePath(QStringLiteral("no-presets")));
    const QString path = ZQColorLibrary::userColorsFilePath();
    QFile file(path);
    // WriteOnly creates a missing file but not a missing folder, so this also fails if the folder
    // of the returned path does not exist.
    QVERIFY(file.open(QIODevice::WriteOnly));
    m_userFile = QByteArray(kUserFile);
    QCOMPARE(file.write(m_userFile), m_userFile.size());
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Read after close(), when the buffered bytes have reached the disk; a time taken earlier
    // could be overtaken by the final flush and make userFileKept fail.
    m_userFileTime = QFileInfo(path).lastModified();

    // Asked while no facade exists yet, so the defaults found in the next test must have come from
    // building one.
    QCOMPARE(library()->containsDefaults(), false);
}

// The facade goes out of scope before the lists are examined, so the checks also show that the
// favourites belong to the library and outlive the facade that added them.
void tst_ZQColorPicker::firstFacadeAddsDefaults()
{
    {
        ZQColorPicker picker;
        QVERIFY(library()->containsDefaults());
    }
    const QModelIndex favorites = list(QStringLiteral("PZQ Swatches"));
    QVERIFY(favorites.isValid());
    // 12 RGB colours and 20 whites make 32, the same entries that defaultFavorites_data lists.
    QCOMPARE(library()->rowCount(favorites), 32);
    // Lists are appended as they are made: the favourites came before the
    // user's lists were read.
    const QStringList names = listNames();
    // indexOf returns -1 for a missing name, which would let the last comparison pass without "My
    // Reds"; this check rules that out.
    QVERIFY(names.contains("My Reds"));
    QVERIFY(names.indexOf("PZQ Swatches") < names.indexOf("My Reds"));
    QVERIFY(names.indexOf("My Reds") < names.indexOf("Stage"));
}

void tst_ZQColorPicker::defaultFavorites_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<ZQColor>("color");
    const QList<std::tuple<const char *, int, int, int>> rgb{
        {"Red", 255, 0, 0},       {"Orange", 255, 127, 0},   {"Yellow", 255, 255, 0}, {"Green", 0, 255, 0},
        {"Cyan", 0, 255, 255},    {"Blue", 0, 0, 255},       {"Violet", 139, 0, 255}, {"Magenta", 255, 0, 255},
        {"White", 255, 255, 255}, {"Silver", 192, 192, 192}, {"Gray", 128, 128, 128}, {"Black", 0, 0, 0}};
    // The counter runs on through both loops, so the RGB colours take rows 0 to 11 and the whites
    // rows 12 to 31. "Candle", the ninth white, is therefore expected at row 20. Adding or moving
    // an entry shifts every row after it.
    int row = 0;
    for (const auto &[name, r, g, b] : rgb) {
        // The row number goes into the tag, for example "0 Red", so a failure names the position
        // as well as the colour.
        QTest::addRow("%d %s", row, name) << row << QString::fromLatin1(name) << ZQColor::fromRgb8(r, g, b, 255);
        ++row;
    }
    const QList<std::tuple<QString, double, double>> whites{{"2700 K / center of ANSI bin", 0.45766, 0.40983},
                                                            {"3000 K / center of ANSI bin", 0.43387, 0.40319},
                                                            {"3500 K / center of ANSI bin", 0.40775, 0.39292},
                                                            {"4000 K / center of ANSI bin", 0.38177, 0.37959},
                                                            {"4500 K / center of ANSI bin", 0.36128, 0.36686},
                                                            {"5000 K / center of ANSI bin", 0.34464, 0.35506},
                                                            {"5700 K / center of ANSI bin", 0.32867, 0.34246},
                                                            {"6500 K / center of ANSI bin", 0.3123, 0.32825},
                                                            {"Candle", 0.50563, 0.4152},
                                                            {"Incandescent", 0.44757, 0.40745},
                                                            {"Afternoon Daylight", 0.33242, 0.34743},
                                                            {"Noon Daylight", 0.31271, 0.32902},
                                                            {"North Sky Daylight", 0.29902, 0.31485},
                                                            {"Overcast Sky", 0.28063, 0.28829},
                                                            {"Spring White", 0.34724, 0.38528},
                                                            {"Summer White", 0.41848, 0.42916},
                                                            {"Fall White", 0.50459, 0.40021},
                                                            {"Winter White", 0.28972, 0.31094},
                                                            {"Rose White", 0.38549, 0.34874},
                                                            {"Violet White", 0.31789, 0.29164}};
    for (const auto &[name, x, y] : whites) {
        QTest::addRow("%d %s", row, qPrintable(name)) << row << name << ZQColor(x, y);
        ++row;
    }
}

// Builds no facade of its own and reads the list left by firstFacadeAddsDefaults; run alone, it
// would find no favourites.
void tst_ZQColorPicker::defaultFavorites()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(ZQColor, color);
    const QModelIndex favorites = list(QStringLiteral("PZQ Swatches"));
    const QModelIndex item = library()->index(row, 0, favorites);
    QCOMPARE(item.data().toString(), name);
    const ZQColor stored = item.data(ZQColorLibrary::ColorRole).value<ZQColor>();
    QCOMPARE(stored, color);
    QCOMPARE(stored.alpha8(), 255);
    // Luminance is checked just for colours stored as Yxy, and the whites, given as x and y alone,
    // are expected to have full luminance.
    if (stored.spec() == ZQColor::Yxy)
        QCOMPARE(stored.getY(), 1.0);
    // A uid in braces has 32 hex digits, 4 hyphens and 2 braces, 38 characters in all.
    QCOMPARE(item.data(ZQColorLibrary::UidRole).toString().size(), 38);
    QVERIFY(item.data(ZQColorLibrary::OriginatingPresetRole).toString().isEmpty());
}

// Compares the file twice, first by parsed content and then by bytes and time, so a failure shows
// whether the meaning or merely the writing changed. The second half looks at the same lists
// inside the library.
void tst_ZQColorPicker::userFileKept()
{
    const QString path = ZQColorLibrary::userColorsFilePath();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    // What the file says is unchanged: the same lists and colours, and no
    // default favourite in it.
    QCOMPARE(fileContents(m_userFile).size(), 2);
    // fileContents normalises colour values and ignores attribute order, so this step accepts a
    // rewritten file as long as it says the same.
    QCOMPARE(fileContents(after), fileContents(m_userFile));
    QVERIFY(!after.contains("PZQ Swatches"));
    // Reading it wrote nothing back: not even the attribute order changed.
    QVERIFY(after == m_userFile && QFileInfo(path).lastModified() == m_userFileTime);
    // Its lists were read in full.
    const QModelIndex reds = list(QStringLiteral("My Reds"));
    QVERIFY(reds.isValid());
    QCOMPARE(library()->rowCount(reds), 2);
    QCOMPARE(library()->index(0, 0, reds).data().toString(), QStringLiteral("Deep Red"));
    QCOMPARE(library()->index(1, 0, reds).data(ZQColorLibrary::VendorIdRole).toString(), QStringLiteral("P-1"));
    QVERIFY(library()->containsUid(QStringLiteral("{6f1d0f7e-4b8a-4c55-9d0e-3a1b2c3d4e5f}")));
    QVERIFY(list(QStringLiteral("Stage")).isValid());
    // The list from the file, marked isUserLibrary="1", counts as a user list, while the built-in
    // favourites do not, although both sit under the same root.
    QVERIFY(library()->isUserListIndex(reds));
    QVERIFY(!library()->isUserListIndex(list(QStringLiteral("PZQ Swatches"))));
}

void tst_ZQColorPicker::secondFacadeAddsNothing()
{
    const QStringList before = listNames();
    // Has to be connected before the second facade is built, because any insertion would happen
    // during construction.
    QSignalSpy inserted(library(), &QAbstractItemModel::rowsInserted);
    ZQColorPicker second;
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(listNames(), before);
    // The row counts are checked as well as the names, since a colour added to an existing list
    // would leave listNames unchanged.
    QCOMPARE(library()->rowCount(list(QStringLiteral("PZQ Swatches"))), 32);
    QCOMPARE(library()->rowCount(list(QStringLiteral("My Reds"))), 2);
}

// The name is built from the number alone: 2700 gives the text of row 12 in the default list, and
// 10000, which has no default entry, still gets a name of the same form.
void tst_ZQColorPicker::nominalCCTName()
{
    QCOMPARE(ZQColorPicker::getNominalCCTFavoriteName(2700), QStringLiteral("2700 K / center of ANSI bin"));
    QCOMPARE(ZQColorPicker::getNominalCCTFavoriteName(10000), QStringLiteral("10000 K / center of ANSI bin"));
}

// Three signals are provoked through the facade's own calls. The other two are emitted straight on
// the composite, which is possible because Qt signals are public methods, and show the forwarding
// by itself.
void tst_ZQColorPicker::signalsPassedOn()
{
    ZQColorPicker picker;
    QSignalSpy main(&picker, &ZQColorPicker::mainColorChanged);
    QSignalSpy chosen(&picker, &ZQColorPicker::pickerSetOnSetColor);
    QSignalSpy favorites(&picker, &ZQColorPicker::colorAddedToFavorites);
    QSignalSpy cleared(&picker, &ZQColorPicker::clearPreviousSelection);
    QSignalSpy comparison(&picker, &ZQColorPicker::comparisonColorChanged);
    const QString uid = QStringLiteral("{6f1d0f7e-4b8a-4c55-9d0e-3a1b2c3d4e5f}");
    // This uid is Deep Red from the user file, so the test needs the library to have read that
    // file already.
    const ZQColor red = library()->get(uid);
    picker.setColor(red, uid);
    QCOMPARE(main.count(), 1);
    QCOMPARE(main.at(0).at(0).value<ZQColor>(), red);
    QCOMPARE(main.at(0).at(1).toString(), uid);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(picker.getColor(), red);
    picker.addCurrentColorToFavorites();
    QCOMPARE(favorites.count(), 1);
    emit picker.pickerWidget()->clearPreviousSelection();
    QCOMPARE(cleared.count(), 1);
    emit picker.pickerWidget()->comparisonColorChanged(red, uid);
    QCOMPARE(comparison.count(), 1);
}

// Records both signals in one list, because separate spies would count them but not show which
// came first.
void tst_ZQColorPicker::selectMainPreview()
{
    ZQColorPicker picker;
    QStringList order;
    connect(&picker, &ZQColorPicker::clearPreviousSelection, this, [&] { order << "clear"; });
    connect(&picker, &ZQColorPicker::mainColorChanged, this, [&] { order << "main"; });
    picker.setColorAndSelectMainPreview(ZQColor::fromRgb8(1, 2, 3), QString());
    // Comparing the whole list also catches a signal that is sent twice.
    QCOMPARE(order, (QStringList{"clear", "main"}));
}

// The generated main creates the application object and runs the private slots in declaration
// order. The moc file is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_MAIN(tst_ZQColorPicker)
#include "tst_zqcolorpicker.moc"
