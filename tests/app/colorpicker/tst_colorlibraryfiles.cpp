// The colour library's files: the user colour file (with its backslash-joined
// path under XDG_DATA_HOME), preset files, export and import, the backup of
// an unreadable user file and failed writes.

#include "ColorLibraryFixture.h"

#include "HC3ProjectHelper.h"
#include "XmlDoctypeForms.h"
#include "ZQColorLibrary.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The two descriptors differ only in their hex digits, so a test that reads one back can tell
// which colour it got. The tests expect this text back unchanged as the value attribute of a
// written file.
const QString kRed = QStringLiteral("aRgb;1;0;#ffffffff00000000");
const QString kGreen = QStringLiteral("aRgb;1;0;#ffff0000ffff0000");
// A uid in braces, 38 characters long: 36 for the digits and hyphens plus the two braces. Uids
// that the library makes itself are checked against the same length.
const QString kUid = QStringLiteral("{0a1b2c3d-0000-4000-8000-00000000000a}");

// The arguments go into the XML as they are, without escaping, so callers must pass text that is
// valid inside an attribute. The "Latin-1" row of importRefusalsSaid_data relies on this to get
// raw non-UTF-8 bytes into a file.
QByteArray library(const QByteArray &name, const QByteArray &user, const QByteArray &colors)
{
    return "<ColorLibrary name=\"" + name + "\" isUserLibrary=\"" + user + "\">" + colors + "</ColorLibrary>";
}

// An empty uid still writes the attribute, as uid="". The library takes such a colour as having no
// uid and makes one, which in turn causes a save after loading the user file.
QByteArray color(const QByteArray &name, const QByteArray &uid, const QString &value)
{
    return "<Color name=\"" + name + "\" uid=\"" + uid + "\" value=\"" + value.toLatin1() + "\"/>";
}

// The result of setContent is not looked at, so malformed input only shows up in the comparisons
// that follow. Where being well-formed is itself the point, forbiddenCharactersRoundTrip calls
// setContent directly.
QDomDocument parse(const QByteArray &bytes)
{
    QDomDocument document;
    document.setContent(bytes);
    return document;
}

// Gives the names of the top-level rows in row order. The first two are the built-in "Explicit
// Colors" and "Project Swatches", which is why callers that want only the loaded lists take
// mid(2).
QStringList listNames(ZQColorLibrary *lib)
{
    QStringList names;
    for (int row = 0; row < lib->rowCount(lib->rootIndex()); ++row)
        names << lib->index(row, 0, lib->rootIndex()).data().toString();
    return names;
}

} // namespace

// Checks how ZQColorLibrary reads and writes its files by driving it through a ColorLibraryFixture
// made afresh in nearly every test. A typical test writes a file, loads it, then compares the list
// names, the bytes left on disk, the number of saves and the messages given to the user. The rule
// behind many checks is that loading leaves the user file alone unless uids had to be made, while
// the next change writes all user lists. Tests that restart the fixture must fetch the library
// again and load the user file again.
class TestColorLibraryFiles : public QObject
{
    Q_OBJECT

private slots:
    void locations();
    void firstStartWritesOnCreate();
    void sameNamedLibraries();
    void userFileNotRewritten();
    void userListNamedLikePreset();
    void uidsKeptOrMade();
    void exportAndImport();
    void presetUserLibraryIsSaved();
    void presetFiles();
    void originatingPresetNotReadBack();
    void oldPresets();
    void missingAttributes();
    void emptyLibraryElement();
    // Qt Test calls the function with the _data suffix first and then runs the test of the same
    // name once for each row, so the two names must stay in step.
    void unreadableUserFile_data();
    void unreadableUserFile();
    void existingBackupKept();
    void failedWriteReported();
    void projectSwatchesDocument();
    void forbiddenCharactersRoundTrip_data();
    void forbiddenCharactersRoundTrip();
    void importRefusalsSaid_data();
    void importRefusalsSaid();
    void fullDiskKeepsUserFile();
};

void TestColorLibraryFiles::locations()
{
    ColorLibraryFixture f;
    // The literal holds one backslash, which on Linux is an ordinary character in a file name and
    // not a separator. The support folder is therefore a sibling of the data folder, with the data
    // folder's name as the start of its own.
    QCOMPARE(ZQColorLibrary::applicationSupportDir(), f.dataHome() + QStringLiteral("\\Halvard Orvane"));
    QCOMPARE(ZQColorLibrary::userColorsFilePath(), f.userFile());
    QVERIFY(QFileInfo(f.dataHome()).isDir()); // asked for with creation
    // An empty path does not mean "no presets": it brings back the default folder, which is found
    // relative to the application's binary.
    ZQColorLibrary::setPresetFolder(QString());
    QCOMPARE(ZQColorLibrary::presetFolder(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Presets"));
    // The folder is set through a static method and so does not belong to one library object. It
    // is pointed back at the fixture's folder.
    ZQColorLibrary::setPresetFolder(f.presetDir());
}

// A missing user file is the normal first start: the library counts as loaded, holds the two
// built-in lists, says nothing and creates no file. The file first appears when a list is created.
void TestColorLibraryFiles::firstStartWritesOnCreate()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    QVERIFY(lib->userFileLoaded());
    QCOMPARE(listNames(lib), QStringList({QStringLiteral("Explicit Colors"), QStringLiteral("Project Swatches")}));
    QVERIFY(!QFile::exists(f.userFile()));
    QVERIFY(f.messages().isEmpty());
    lib->createColorList(QStringLiteral("New Color Group"), true);
    const QByteArray saved = f.readUserFile();
    // Pins the layout of the file: one space of indent, a line break after each element and no XML
    // declaration. The list has no colours, so it is written as a self-closing element, hence the
    // "/>" before the closing tag.
    QVERIFY2(saved.startsWith("<ColorLibraryList>\n <ColorLibrary ") && saved.endsWith("/>\n</ColorLibraryList>\n"),
             saved.constData());
    const QDomElement list = parse(saved).documentElement().firstChildElement();
    QCOMPARE(list.tagName(), QStringLiteral("ColorLibrary"));
    QCOMPARE(list.attribute(QStringLiteral("name")), QStringLiteral("New Color Group"));
    QCOMPARE(list.attribute(QStringLiteral("isUserLibrary")), QStringLiteral("1"));
    QVERIFY(list.firstChild().isNull());
    // No sibling means that the built-in lists are not written to the user file.
    QVERIFY(list.nextSibling().isNull());
    // The support folder made by the save sits beside the data folder.
    QVERIFY(QFileInfo(f.dataHome() + QStringLiteral("\\Halvard Orvane")).isDir());
}

// Two lists of the same name in one file are both kept: the first stays "Mine", the second becomes
// "Mine 2", each with its own colour.
void TestColorLibraryFiles::sameNamedLibraries()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QByteArray file = "<ColorLibraryList>" + library("Mine", "1", color("A", "", kRed))
        + library("Mine", "1", color("B", "", kGreen)) + "</ColorLibraryList>";
    f.loadUserFile(&file);
    QCOMPARE(listNames(lib).mid(2), QStringList({QStringLiteral("Mine"), QStringLiteral("Mine 2")}));
    // The colours read had no uid and got new ones: written once at the end.
    QCOMPARE(f.saves(), 1);
    const QDomDocument saved = parse(f.readUserFile());
    // The tag name must match in full, so the root ColorLibraryList is not counted. The nodes come
    // in document order, so index 1 is the renamed list.
    const QDomNodeList libraries = saved.elementsByTagName(QStringLiteral("ColorLibrary"));
    QCOMPARE(libraries.size(), 2);
    QCOMPARE(libraries.at(1).toElement().attribute(QStringLiteral("name")), QStringLiteral("Mine 2"));
    QCOMPARE(libraries.at(1).firstChildElement().attribute(QStringLiteral("name")), QStringLiteral("B"));
}

// Renaming the second "Mine" to "Mine 2" while loading is not enough to cause a save. Only the
// next change brings the new name into the file.
void TestColorLibraryFiles::userFileNotRewritten()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    // Every colour has its uid, in an attribute order the writer does not use.
    const QByteArray file = "<ColorLibraryList>\n"
                            "<ColorLibrary isUserLibrary=\"1\" name=\"Mine\"><Color value=\""
        + kRed.toLatin1() + "\" uid=\"" + kUid.toLatin1()
        + "\" name=\"Secret Teal\"/></ColorLibrary>\n"
          "<ColorLibrary isUserLibrary=\"1\" name=\"Mine\"><Color value=\""
        + kGreen.toLatin1()
        + "\" uid=\"{0a1b2c3d-0000-4000-8000-00000000000b}\" name=\"B\"/></ColorLibrary>\n"
          "<ColorLibrary isUserLibrary=\"1\" name=\"Stage\"/>\n</ColorLibraryList>\n";
    f.loadUserFile(&file);
    QCOMPARE(listNames(lib).mid(2), QStringList({"Mine", "Mine 2", "Stage"}));
    QCOMPARE(f.saves(), 0);
    // Comparing bytes, not parsed content, is what makes the odd attribute order useful: a rewrite
    // with the same meaning would still be caught.
    QCOMPARE(f.readUserFile(), file);
    // The next change writes every list, under the names it was loaded as.
    lib->createColorList(QStringLiteral("Other"), true);
    QCOMPARE(f.saves(), 1);
    const QByteArray saved = f.readUserFile();
    for (const char *name : {"name=\"Mine\"", "name=\"Mine 2\"", "name=\"Stage\"", "name=\"Other\"",
                             "name=\"Secret Teal\"", "{0a1b2c3d-0000-4000-8000-00000000000b}"})
        QVERIFY2(saved.contains(name), name);
    // Neither reading nor writing puts the file's text into the log.
    for (const QString &line : ColorLibraryFixture::debugLines())
        QVERIFY2(!line.contains(QStringLiteral("Secret Teal")) && !line.contains(QStringLiteral("ColorLibrary")),
                 qPrintable(line));
}

void TestColorLibraryFiles::userListNamedLikePreset()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    QVERIFY(
        f.writeFile(f.presetDir() + QStringLiteral("/basic.zqcolors"), library("Basics", "0", color("Red", "", kRed))));
    // The presets must be loaded before the user file here, so that "Basics" is already taken when
    // the user's list of that name arrives. The user list is the one that gives way.
    lib->loadPresetFiles();
    QVERIFY(!lib->isUserListIndex(lib->getIndexOfListId(QStringLiteral("Basics"))));
    const QByteArray file =
        "<ColorLibraryList>" + library("Basics", "1", color("Mine", "", kGreen)) + "</ColorLibraryList>";
    f.loadUserFile(&file);
    QVERIFY(lib->isUserListIndex(lib->getIndexOfListId(QStringLiteral("Basics 2"))));
    QVERIFY(f.readUserFile().contains("name=\"Basics 2\""));
    // The closing quote is part of the search text, so "Basics 2" does not match. The check shows
    // both that the old name is gone and that the preset list is not copied into the user file.
    QVERIFY(!f.readUserFile().contains("name=\"Basics\""));
}

void TestColorLibraryFiles::uidsKeptOrMade()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QByteArray file = "<ColorLibraryList>"
        + library("Mine", "1", color("Kept", kUid.toLatin1(), kRed) + color("Made", "", kGreen))
        + "</ColorLibraryList>";
    f.loadUserFile(&file);
    // A reference may be the uid followed directly by the descriptor, as here, or the uid alone,
    // as in the lookups after the restart. Both lead to the stored colour.
    QCOMPARE(lib->getName(kUid + kRed, ZQColorLibrary::NoDescriptor), QStringLiteral("Kept"));
    const QModelIndex made = lib->index(1, 0, lib->getIndexOfListId(QStringLiteral("Mine")));
    // The uid is copied out as a string because the model index belongs to the library from before
    // the restart and cannot be used after it.
    const QString madeUid = made.data(ZQColorLibrary::UidRole).toString();
    QCOMPARE(madeUid.size(), 38);
    // After a restart both references resolve.
    f.restart();
    lib = f.library();
    f.loadUserFile();
    QCOMPARE(lib->get(kUid), ZQColor(kRed));
    QCOMPARE(lib->get(madeUid), ZQColor(kGreen));
    QCOMPARE(lib->getName(madeUid, ZQColorLibrary::NoDescriptor), QStringLiteral("Made"));
}

// Follows a list out to a file and back in. The export keeps names, values and vendor ids but
// blanks the uids, so the import has to make new ones and cannot clash with the colours still
// present in "Warm".
void TestColorLibraryFiles::exportAndImport()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    lib->createColorList(QStringLiteral("Warm"), true);
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("Red"), kUid, QStringLiteral("Warm"), QStringLiteral("R1"));
    lib->createColorWithName(ZQColor(kGreen), QStringLiteral("Lime"), QString(), QStringLiteral("Warm"));
    lib->get(kGreen); // an explicit colour, never exported
    const QModelIndex warm = lib->getIndexOfListId(QStringLiteral("Warm"));
    // The selection mixes two colours, the list that holds them and an explicit colour. Exactly
    // two colours come out: the list row does not add its colours a second time, and the explicit
    // one is left out.
    const QModelIndexList rows = {lib->index(0, 0, warm), lib->index(1, 0, warm), warm,
                                  lib->index(0, 0, lib->getIndexOfListId(QStringLiteral("Explicit Colors")))};
    const QString path = f.path() + QStringLiteral("/Warm.zqcolors");
    // The exported library is named after the file, so "/Warm.zqcolors" gives "Warm". That name is
    // already in use when the file is imported, which leads to "Warm 2".
    const QDomDocument doc = lib->createColorDoc(rows, QFileInfo(path).baseName());
    QVERIFY(ZQColorLibrary::writeDocument(doc, path));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QVERIFY(!bytes.startsWith("<?xml"));
    const QDomElement root = parse(bytes).documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("ColorLibrary"));
    QCOMPARE(root.attribute(QStringLiteral("name")), QStringLiteral("Warm"));
    QCOMPARE(root.attribute(QStringLiteral("isUserLibrary")), QStringLiteral("1"));
    const QDomNodeList colors = root.elementsByTagName(QStringLiteral("Color"));
    QCOMPARE(colors.size(), 2);
    // The default "absent" separates a missing attribute from an empty one. The uid attribute has
    // to be there, with nothing in it.
    QCOMPARE(colors.at(0).toElement().attribute(QStringLiteral("uid"), QStringLiteral("absent")), QString());
    QCOMPARE(colors.at(0).toElement().attribute(QStringLiteral("value")), kRed);
    QCOMPARE(colors.at(0).toElement().attribute(QStringLiteral("colorId")), QStringLiteral("R1"));
    QCOMPARE(colors.at(1).toElement().attribute(QStringLiteral("name")), QStringLiteral("Lime"));

    // Importing adds "Warm 2" with new uids and saves the user file once.
    const int before = f.saves();
    // Import goes through the same naming rule as loading the user file. Though two colours get
    // new uids, there is one save for the whole import, not one for each colour.
    lib->loadUserColors(path);
    QCOMPARE(f.saves(), before + 1);
    const QModelIndex imported = lib->getIndexOfListId(QStringLiteral("Warm 2"));
    QVERIFY(lib->isUserListIndex(imported));
    QCOMPARE(lib->rowCount(imported), 2);
    const QString newUid = lib->index(0, 0, imported).data(ZQColorLibrary::UidRole).toString();
    QVERIFY(newUid != kUid);
    QCOMPARE(newUid.size(), 38);
    // The vendor id was written as the colorId attribute and comes back under VendorIdRole, unlike
    // the uid, which is replaced.
    QCOMPARE(lib->index(0, 0, imported).data(ZQColorLibrary::VendorIdRole).toString(), QStringLiteral("R1"));
    QVERIFY(f.readUserFile().contains("name=\"Warm 2\""));
}

// A preset file marked isUserLibrary="1" gives an editable list. Loading the presets does not save
// it, but from the next change on it is written to the user file along with the user's other
// lists.
void TestColorLibraryFiles::presetUserLibraryIsSaved()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    QVERIFY(f.writeFile(f.presetDir() + QStringLiteral("/p.zqcolors"), library("Editable", "1", color("X", "", kRed))));
    lib->loadPresetFiles();
    QCOMPARE(f.saves(), 0);
    f.loadUserFile();
    QVERIFY(lib->isUserListIndex(lib->getIndexOfListId(QStringLiteral("Editable"))));
    lib->createColorList(QStringLiteral("Other"), true);
    QVERIFY(f.readUserFile().contains("name=\"Editable\""));
}

// Presets are taken in the order of their file names and not of their creation: b is written
// before A, yet "First" comes before "Second". Hidden files, other extensions and malformed files
// add no list.
void TestColorLibraryFiles::presetFiles()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QString dir = f.presetDir();
    QVERIFY(f.writeFile(dir + QStringLiteral("/b.zqcolors"), library("Second", "0", color("c", "", kRed))));
    QVERIFY(f.writeFile(dir + QStringLiteral("/A.zqcolors"), library("First", "0", color("c", "", kRed))));
    // The library element sits below another root and is still found. Its isUserLibrary value is
    // neither 0 nor 1 and is taken as "not a user library", so the list is read-only.
    QVERIFY(f.writeFile(dir + QStringLiteral("/c.zqcolors"),
                        "<Wrapper><ColorLibrary name=\"Nested\" isUserLibrary=\"x\">" + color("c", "", kRed)
                            + "</ColorLibrary></Wrapper>"));
    QVERIFY(f.writeFile(dir + QStringLiteral("/.hidden.zqcolors"), library("Hidden", "0", color("c", "", kRed))));
    QVERIFY(f.writeFile(dir + QStringLiteral("/other.xml"), library("Other", "0", color("c", "", kRed))));
    // The cut-off file must be skipped without a list, and it must not undo the lists read from
    // the other files.
    QVERIFY(f.writeFile(dir + QStringLiteral("/d.zqcolors"), "<ColorLibrary name=\"Broken\""));
    lib->loadPresetFiles();
    QCOMPARE(listNames(lib).mid(2),
             QStringList({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Nested")}));
    for (const QString &name : {QStringLiteral("First"), QStringLiteral("Nested")}) {
        const QModelIndex list = lib->getIndexOfListId(name);
        QVERIFY(!lib->isUserListIndex(list));
        QVERIFY(!(lib->flags(lib->index(0, 0, list)) & Qt::ItemIsEditable));
    }
    QCOMPARE(f.saves(), 0);
    // A missing folder gives nothing.
    ZQColorLibrary::setPresetFolder(f.path() + QStringLiteral("/none"));
    lib->loadPresetFiles();
    ZQColorLibrary::setPresetFolder(f.presetDir());
    // Five rows are the two built-in lists and the three presets; loading from the missing folder
    // neither added nor removed any.
    QCOMPARE(lib->rowCount(lib->rootIndex()), 5);
}

// The originatingPreset attribute is ignored on reading, while colorId on the same element is
// kept. Once the file is saved again, the preset "P/C" is therefore gone from it.
void TestColorLibraryFiles::originatingPresetNotReadBack()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QByteArray file = "<ColorLibraryList><ColorLibrary name=\"M\" isUserLibrary=\"1\">"
                            "<Color name=\"C\" uid=\""
        + kUid.toLatin1() + "\" value=\"" + kRed.toLatin1()
        + "\" originatingPreset=\"P/C\" colorId=\"ID9\"/></ColorLibrary></ColorLibraryList>";
    f.loadUserFile(&file);
    const QModelIndex idx = lib->getIndexOfUid(kUid);
    QCOMPARE(idx.data(ZQColorLibrary::OriginatingPresetRole).toString(), QString());
    QCOMPARE(idx.data(ZQColorLibrary::VendorIdRole).toString(), QStringLiteral("ID9"));
    // Reading left the file alone; the next save writes the attribute empty.
    QCOMPARE(f.readUserFile(), file);
    lib->createColorList(QStringLiteral("Other"), true);
    // Steps from the root to the first ColorLibrary and from there to its first Color.
    const QDomElement saved = parse(f.readUserFile()).documentElement().firstChildElement().firstChildElement();
    QCOMPARE(saved.attribute(QStringLiteral("originatingPreset"), QStringLiteral("absent")), QString());
    QCOMPARE(saved.attribute(QStringLiteral("colorId")), QStringLiteral("ID9"));
}

// Below version 0.96 the first twelve colours of a document also count as old presets, known by
// their uids. All 14 colours are still inserted as usual; the list of old presets is an extra
// result.
void TestColorLibraryFiles::oldPresets()
{
    ColorLibraryFixture f;
    QByteArray colors;
    // The uids are the numbers 0 to 13, so the old presets must run from "0" to "11". The foreign
    // element after each colour must be passed over; if it were counted, the twelve would end
    // sooner or the inserts would exceed 14.
    for (int i = 0; i < 14; ++i)
        colors += color("c", QByteArray::number(i), kRed) + "<Other/>";
    const QDomDocument doc = parse("<ColorLibrary>" + colors + "</ColorLibrary>");
    HC3ProjectHelper helper;
    QSignalSpy lists(&helper, &HC3ProjectHelper::insertList);
    QSignalSpy inserted(&helper, &HC3ProjectHelper::insertColor);
    QStringList old;
    QString error;
    QVERIFY(helper.loadDocument(doc, &error, 0.95, &old));
    QCOMPARE(old.size(), 12);
    QCOMPARE(old.first(), QStringLiteral("0"));
    QCOMPARE(old.last(), QStringLiteral("11"));
    QCOMPARE(inserted.count(), 14);
    QCOMPARE(lists.count(), 1);
    // The second argument of insertList tells whether it is a user library. The element has no
    // isUserLibrary attribute, and that reads as false.
    QCOMPARE(lists.first().at(1).toBool(), false);
    // The list is emptied first, so that finding it empty afterwards shows that version 0.96 adds
    // nothing.
    old.clear();
    QVERIFY(helper.loadDocument(doc, &error, 0.96, &old));
    QVERIFY(old.isEmpty());
    // The old presets become placeholders of "Project Swatches".
    ZQColorLibrary *lib = f.library();
    // This colour is there to be replaced. If loading added to the list instead, the row count
    // below would be 27 and not 26.
    lib->createColor(ZQColor(kRed), QString(), QStringLiteral("Project Swatches"));
    QVERIFY(lib->loadDocument(doc, &error, 0.5, QStringLiteral("HC3")));
    const QModelIndex swatches = lib->getIndexOfListId(QStringLiteral("Project Swatches"));
    QCOMPARE(lib->rowCount(swatches), 14 + 12); // the colours, then the placeholders
    QCOMPARE(lib->oldPresets().size(), 12);
    QVERIFY(lib->getIndexOfOldPreset(QStringLiteral("5")).isValid());
    lib->clearOldPresets();
    QVERIFY(lib->oldPresets().isEmpty());
}

void TestColorLibraryFiles::missingAttributes()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    // Must come before the load, which gives the warning. Qt Test also fails the test if the
    // announced message never appears, so this checks the warning as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unknown color name 'empty attribute'"));
    const QByteArray file = "<ColorLibraryList><ColorLibrary name=\"M\" isUserLibrary=\"1\"><Color/></ColorLibrary>"
                            "</ColorLibraryList>";
    f.loadUserFile(&file);
    const QModelIndex row = lib->index(0, 0, lib->getIndexOfListId(QStringLiteral("M")));
    // A missing name attribute is replaced by this placeholder text, and the missing value by the
    // same text, which is what the warning about an unknown colour name shows.
    QCOMPARE(row.data().toString(), QStringLiteral("empty attribute"));
    // The invalid colour is stored all the same.
    QVERIFY(!row.data(ZQColorLibrary::ColorRole).value<ZQColor>().isValid());
}

// A ColorLibrary element without children does not make loading fail: the helper returns true and
// still fills the error text. Callers cannot take a non-empty error as a sign of failure.
void TestColorLibraryFiles::emptyLibraryElement()
{
    ColorLibraryFixture f;
    HC3ProjectHelper helper;
    QString error;
    QStringList old;
    QVERIFY(
        helper.loadDocument(parse("<ColorLibraryList><ColorLibrary name=\"E\"/></ColorLibraryList>"), &error, 0, &old));
    QCOMPARE(error, QStringLiteral("Found NULL ZQColorLibrary element"));
}

void TestColorLibraryFiles::unreadableUserFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not well-formed") << QByteArray("<ColorLibraryList><ColorLibrary name=\"Lost\"");
    // A file that exists but holds nothing counts as unreadable and is backed up with a message.
    // That differs from a file that does not exist, which is a silent first start.
    QTest::newRow("empty file") << QByteArray();
    // The length is given because the content starts with a zero byte, where a constructor that
    // looks for the end of the string would stop at once.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
}

// An unreadable file is copied byte for byte to a backup, and the one message names that backup.
// The library still counts as loaded, and the original stays in place until a change causes a
// save.
void TestColorLibraryFiles::unreadableUserFile()
{
    QFETCH(QByteArray, content);
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile(&content);
    const QString backup = f.userFile() + QStringLiteral(".bak");
    QFile copy(backup);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), content);
    QCOMPARE(f.messages().size(), 1);
    QVERIFY(f.messages().first().contains(QDir::toNativeSeparators(backup)));
    QVERIFY(lib->userFileLoaded());
    QCOMPARE(f.saves(), 0);
    // Only now is the file replaced: by the lists then present.
    lib->createColorList(QStringLiteral("Fresh"), true);
    QVERIFY(f.readUserFile().contains("name=\"Fresh\""));
    // Still one message: replacing the unreadable file is an ordinary save and is not reported.
    QCOMPARE(f.messages().size(), 1);
}

void TestColorLibraryFiles::existingBackupKept()
{
    ColorLibraryFixture f;
    const QString backup = f.userFile() + QStringLiteral(".bak");
    QVERIFY(f.writeFile(backup, "older backup"));
    const QByteArray broken("<broken");
    f.loadUserFile(&broken);
    QFile older(backup);
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("older backup"));
    // With ".bak" taken, the copy goes to ".bak2". An earlier backup is never overwritten, since
    // it may hold the only good copy of the user's colours.
    QFile second(backup + QStringLiteral("2"));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), broken);
}

void TestColorLibraryFiles::failedWriteReported()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    // A folder where the file should be: every write fails.
    QVERIFY(QDir().mkpath(f.userFile()));
    lib->createColorList(QStringLiteral("A"), true);
    lib->createColorList(QStringLiteral("B"), true);
    // The fixture's count covers only saves that succeeded; both attempts so far have failed.
    QCOMPARE(f.saves(), 0);
    // Two failed saves in a row give one message, so the user is not told again at each change
    // while the cause lasts.
    QCOMPARE(f.messages().size(), 1);
    QVERIFY(f.messages().first().contains(QStringLiteral("could not be saved")));
    QVERIFY(QFileInfo(f.userFile()).isDir());
    // Once writing works again the next save writes everything.
    QVERIFY(QDir(f.userFile()).removeRecursively());
    lib->createColorList(QStringLiteral("C"), true);
    QCOMPARE(f.saves(), 1);
    const QByteArray saved = f.readUserFile();
    // "A" and "B" were kept in memory while writing failed, and each save writes the complete set
    // of user lists, so nothing from that time is lost.
    QVERIFY(saved.contains("name=\"A\"") && saved.contains("name=\"B\"") && saved.contains("name=\"C\""));
    // A later failure is reported again.
    QFile::remove(f.userFile());
    QVERIFY(QDir().mkpath(f.userFile()));
    lib->createColorList(QStringLiteral("D"), true);
    // The successful save of "C" ended the silence, so the failure on "D" is reported and the
    // count goes from 1 to 2.
    QCOMPARE(f.messages().size(), 2);
    QString error;
    // The static function shows no message of its own; it returns false and hands the reason to
    // the caller.
    QVERIFY(!ZQColorLibrary::writeDocument(QDomDocument(), f.userFile(), &error));
    QVERIFY(!error.isEmpty());
}

// "Project Swatches" is not part of the user file. It travels inside a project document through
// createElement and loadDocument, and both act only on the format tag "HC3".
void TestColorLibraryFiles::projectSwatchesDocument()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("Fav"), kUid, QStringLiteral("Project Swatches"));
    QDomDocument doc;
    bool ok = false;
    const QDomElement element = lib->createElement(doc, &ok, QStringLiteral("HC3"));
    QVERIFY(ok);
    QCOMPARE(element.attribute(QStringLiteral("name")), QStringLiteral("Project Swatches"));
    QCOMPARE(element.attribute(QStringLiteral("isUserLibrary")), QStringLiteral("0"));
    QCOMPARE(element.firstChildElement().attribute(QStringLiteral("uid")), kUid);
    // With a foreign tag createElement reports false through ok, whereas loadDocument below
    // returns true and leaves the swatches alone.
    lib->createElement(doc, &ok, QStringLiteral("other"));
    QVERIFY(!ok);
    // createElement only builds the element. It has to be attached before the document has a root
    // that loadDocument can read.
    doc.appendChild(element);
    // The list is emptied so that a colour found afterwards can only have come from the document.
    lib->clear(QStringLiteral("Project Swatches"));
    QString error;
    QVERIFY(lib->loadDocument(doc, &error, 1.0, QStringLiteral("HC3")));
    QCOMPARE(lib->get(kUid), ZQColor(kRed));
    QCOMPARE(lib->getName(kUid, ZQColorLibrary::NoDescriptor), QStringLiteral("Fav"));
    // Another format tag changes nothing.
    QVERIFY(lib->loadDocument(QDomDocument(), &error, 1.0, QStringLiteral("XX")));
    QVERIFY(lib->containsUid(kUid));
}

void TestColorLibraryFiles::forbiddenCharactersRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("readBack");
    // Characters XML cannot hold come back as U+FFFD.
    const QString mark(QChar::ReplacementCharacter);
    QTest::newRow("start of heading") << QStringLiteral("Red\x01") << QString(QStringLiteral("Red") + mark);
    QTest::newRow("escape in the middle")
        << QStringLiteral("Deep\x1b[0mBlue") << QString(QStringLiteral("Deep") + mark + QStringLiteral("[0mBlue"));
    QTest::newRow("unit separator only") << QStringLiteral("\x1f") << mark;
    QTest::newRow("non-character U+FFFE")
        << QString(QStringLiteral("Warm") + QChar(0xFFFE)) << QString(QStringLiteral("Warm") + mark);
    QTest::newRow("lone surrogate") << QString(QStringLiteral("Cool") + QChar(0xD800))
                                    << QString(QStringLiteral("Cool") + mark);
    // These must come back unchanged. The emoji is stored in UTF-16 as the pair D83D DD34, so
    // surrogates may only be replaced when their partner is missing; judging each unit alone would
    // destroy it.
    QTest::newRow("allowed: tab, DEL, accents, emoji")
        << QStringLiteral("Caf\u00e9\t\x7f \U0001F534") << QStringLiteral("Caf\u00e9\t\x7f \U0001F534");
}

void TestColorLibraryFiles::forbiddenCharactersRoundTrip()
{
    // Save, load, save again: the file reads back and the second save
    // writes the same bytes as the first.
    QFETCH(QString, name);
    QFETCH(QString, readBack);
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    lib->createColorList(QStringLiteral("Mine"), true);
    // An ordinary colour beside the difficult one: if the bad name made the file unreadable or
    // shifted the rows, this entry would be lost too.
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("Plain"), kUid, QStringLiteral("Mine"),
                             QStringLiteral("V1"));
    // createColor returns the uid of the new colour, which is needed to rename it here and to
    // recognise it after the restart.
    const QString uid = lib->createColor(ZQColor(kGreen), QString(), QStringLiteral("Mine"), QString(), QString());
    lib->rename(uid, name, true);
    QVERIFY(f.messages().isEmpty());
    const QByteArray first = f.readUserFile();
    QDomDocument check;
    // A strict parse of the saved bytes. A control character written as it stands would already
    // fail here, before the library gets to read its own file.
    QVERIFY2(check.setContent(first), first.constData());

    f.restart();
    lib = f.library(); // a new library after the restart
    f.loadUserFile();
    QVERIFY2(f.messages().isEmpty(), qPrintable(f.messages().join('\n')));
    const QModelIndex mine = lib->getIndexOfListId(QStringLiteral("Mine"));
    QVERIFY(mine.isValid());
    QCOMPARE(lib->rowCount(mine), 2);
    QCOMPARE(lib->index(0, 0, mine).data().toString(), QStringLiteral("Plain"));
    QCOMPARE(lib->index(0, 0, mine).data(ZQColorLibrary::UidRole).toString(), kUid);
    QCOMPARE(lib->index(1, 0, mine).data().toString(), readBack);
    QCOMPARE(lib->index(1, 0, mine).data(ZQColorLibrary::UidRole).toString(), uid);
    // Loading did not change anything that needs saving, so the second save is asked for directly.
    // The replacement character is itself allowed in XML, so it is not replaced again and the
    // bytes stay the same.
    lib->saveUserColors();
    QCOMPARE(f.readUserFile(), first);
}

// Each row gives the kind of thing placed at the import path, its content, and a part of the
// reason the user must be told. The content is used only for the kind "file".
void TestColorLibraryFiles::importRefusalsSaid_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray whole = library("Warm", "1", color("Red", "", kRed));
    // The closing tag takes 15 of the 20 bytes removed, so the file ends five bytes earlier, in
    // the middle of the value attribute.
    QTest::newRow("truncated") << "file" << whole.left(whole.size() - 20) << "line 1, column";
    // The bytes E9 and F6 are accented letters in Latin-1, but in these places they do not form
    // valid UTF-8.
    QTest::newRow("Latin-1") << "file" << library("Caf\xe9", "1", color("R\xf6t", "", kRed)) << "not UTF-8";
    QTest::newRow("empty") << "file" << QByteArray() << "it is empty";
    // A file of nothing but white space is reported as empty and not as a syntax error at some
    // position.
    QTest::newRow("blanks only") << "file" << QByteArray(" \n\t\n") << "it is empty";
    QTest::newRow("garbage") << "file" << QByteArray("PK\x03\x04 not a colour file at all") << "line 1, column";
    const QByteArray deep = QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000);
    QTest::newRow("too deep") << "file" << deep << "nested deeper than 256 levels";
    for (const auto &doctype : xmlDoctypeForms("ColorLibrary")) {
        QTest::addRow("too deep after a doctype, %s", doctype.first.constData())
            << "file" << doctype.second + deep << "nested deeper than 256 levels";
    }
    // 257 levels is the smallest depth over the limit of 256, so these rows test the limit itself,
    // while the 5000 levels above lie far beyond it.
    for (const auto &form : xmlDeclaredEncodingForms("ColorLibrary", 257))
        QTest::addRow("one level too deep, %s", form.first.constData())
            << "file" << form.second << "nested deeper than 256 levels";
    for (const int levels : {257, 100000}) {
        for (const auto &form : xmlSwappedUtf16Forms("ColorLibrary", levels))
            QTest::addRow("%d levels, %s", levels, form.first.constData())
                << "file" << form.second << "nested deeper than 256 levels";
    }
    // Refused before the parser would expand them (the first of them
    // 256 kB, which it makes gigabytes).
    const QString declares = QStringLiteral("its document type declares entities or attribute lists");
    const QString wide = QStringLiteral("an element holds more than 64 attributes");
    // The helper supplies both kinds of expansion, and the row's name decides the expected reason:
    // those with "many attributes" must be refused for the attribute limit, the rest for what
    // their document type declares.
    for (const auto &form : xmlExpansionForms("ColorLibrary", "Color", 256 * 1024))
        QTest::addRow("%s", form.first.constData())
            << "file" << form.second << (form.first.contains("many attributes") ? wide : declares);
    // The document after the doctype is one that would import on its own, so the refusal can only
    // come from the declarations.
    for (const auto &doctype : xmlDeclaringDoctypeForms("ColorLibrary"))
        QTest::addRow("doctype declaring, %s", doctype.first.constData())
            << "file" << doctype.second + whole << declares;
    // One attribute more than the 64 allowed.
    QTest::newRow("colour of 65 attributes")
        << "file" << library("Warm", "1", xmlElementWithAttributes("Color", 65)) << wide;
    QTest::newRow("folder") << "folder" << QByteArray() << "it is a folder";
    QTest::newRow("missing") << "missing" << QByteArray() << "it does not exist";
    // Reading /dev/zero never comes to an end, and opening a named pipe waits for a writer. Both
    // have to be recognised by their file type before any attempt to read them, or the import
    // would hang.
    QTest::newRow("link to /dev/zero") << "zero" << QByteArray() << "it is not a regular file";
    QTest::newRow("named pipe") << "pipe" << QByteArray() << "it is not a regular file";
}

// A refused import gives exactly one message, with the reason and the path, and changes nothing:
// the lists, the number of saves and the user file stay as they were.
void TestColorLibraryFiles::importRefusalsSaid()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    const QStringList before = listNames(lib);
    const QString path = f.path() + QStringLiteral("/Import.zqcolors");
    // The kind "missing" matches no branch, so nothing is created at the path.
    if (kind == QLatin1String("file"))
        QVERIFY(f.writeFile(path, content));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const int saves = f.saves();
    lib->loadUserColors(path);
    QCOMPARE(f.messages().size(), 1);
    QVERIFY2(f.messages().first().contains(reason), qPrintable(f.messages().first()));
    QVERIFY(f.messages().first().contains(QDir::toNativeSeparators(path)));
    QCOMPARE(listNames(lib), before);
    QCOMPARE(f.saves(), saves);
    // The user's own file is untouched by a refused import.
    QVERIFY(!QFile::exists(f.userFile() + QStringLiteral(".bak")));
}

void TestColorLibraryFiles::fullDiskKeepsUserFile()
{
    // The user file on a 64 KiB disk filled to the brim after a first save.
    ColorLibraryFixture f;
    // The small disk is mounted over the fixture's own folder, so the user file and the export
    // both land on it. Mounting usually needs special rights; without them the test is skipped,
    // not failed.
    const int mounted = QProcess::execute(QStringLiteral("mount"),
                                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                           QStringLiteral("size=64k"), QStringLiteral("tmpfs"), f.path()});
    if (mounted != 0)
        QSKIP("cannot mount a tmpfs here");
    // Declared after the fixture and so run before the fixture is destroyed, also when a check
    // returns early. The disk is thus gone by the time the fixture ends.
    const auto unmount = qScopeGuard([&]() { QProcess::execute(QStringLiteral("umount"), {f.path()}); });
    // The new disk is empty and hides whatever was in the folder before, so the data folder has to
    // be made on it.
    QVERIFY(QDir().mkpath(f.dataHome()));
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    lib->createColorList(QStringLiteral("Kept"), true);
    const QByteArray earlier = f.readUserFile();
    QVERIFY(earlier.contains("name=\"Kept\""));
    {
        QFile filler(f.path() + QStringLiteral("/filler"));
        // Without Unbuffered, writes would first go to memory and appear to succeed on a full
        // disk, and the loops below could not tell when to stop.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Whole blocks of 4096 bytes fill the disk until one does not fit, then single bytes use
        // up what is left. The file stays after it is closed and keeps the disk full.
        while (filler.write(block) == block.size()) {
        }
        while (filler.write(block.left(1)) == 1) {
        }
    }
    lib->createColorList(QStringLiteral("Lost"), true);
    QCOMPARE(f.messages().size(), 1);
    QVERIFY2(f.messages().first().contains(QStringLiteral("could not be saved")), qPrintable(f.messages().first()));
    // The earlier content must survive in full, so a save may not empty or overwrite the existing
    // file before the new content has been written completely.
    QCOMPARE(f.readUserFile(), earlier);
    // An export onto the same disk fails the same way.
    QString error;
    const QString exported = f.path() + QStringLiteral("/Kept.zqcolors");
    QVERIFY(!ZQColorLibrary::writeDocument(
        lib->createColorDoc({lib->getIndexOfListId(QStringLiteral("Kept"))}, QStringLiteral("Kept")), exported,
        &error));
    QVERIFY(!error.isEmpty());
    // A failed export must not leave an empty or half-written file under the chosen name.
    QVERIFY(!QFile::exists(exported));
}

// The .moc file has to be included below because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestColorLibraryFiles)
#include "tst_colorlibraryfiles.moc"
