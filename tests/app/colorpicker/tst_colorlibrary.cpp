// The colour library model: its tree, flags, names, uids, payloads and the
// resolution of colour references.

#include "ColorLibraryFixture.h"

#include "ColorDrag.h"
#include "ZQColorLibrary.h"
#include "ZQColorPickerUtils.h"

#include <QApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// These texts serve as input for ZQColor and also as expected output: a payload written by the
// library contains exactly uid + kRed, so they must stay in the form in which the library writes a
// colour.
const QString kRed = QStringLiteral("aRgb;1;0;#ffffffff00000000");
const QString kGreen = QStringLiteral("aRgb;1;0;#ffff0000ffff0000");
const QString kBlue = QStringLiteral("aRgb;1;0;#ffff00000000ffff");

// Returns the names in row order. An invalid index has no rows, so it gives an empty list here and
// not an error.
QStringList namesOf(ZQColorLibrary *library, const QString &list)
{
    QStringList names;
    const QModelIndex idx = library->getIndexOfListId(list);
    for (int row = 0; row < library->rowCount(idx); ++row)
        names << library->index(row, 0, idx).data(Qt::EditRole).toString();
    return names;
}

} // namespace

// Each test owns a fresh library through its fixture, so rows, names and uids never carry over.
// Tests that count writes call loadUserFile() first and then compare saves(), the number of times
// the user file was written.
class TestColorLibrary : public QObject
{
    Q_OBJECT

private slots:
    void builtInLists();
    void invalidIndex();
    void unnamedColorsAreNumbered();
    void createColorWithNameMakesNamesUnique();
    void uidsAreBracedLowerCaseUuids();
    void namesMatchLinearSearch();
    void createColorListNumbersAndSaves();
    void projectSwatchesNeverSaved();
    void createColorInNewListIsReadOnly();
    void renameRefusals_data();
    void renameRefusals();
    void nameChangeClearsPresetAndVendor();
    void mimeDataOfTwoColors();
    void mimeDataEscapesNameLists();
    void flagsOfLists();
    void batchedRemovalWritesOnce();
    void getResolvesReferences();
    void getStoresExplicitColorOnce();
    void invalidValueNotStored();
    void getNameDescriptors();
    void uidLookupFollowsChanges();
    void copiesIntoLists();
    void colorUidsAndScreenColor();
    void removeAndClear();
    void treeStaysConsistent();
};

// A new library starts with two lists in a fixed order: the hidden "Explicit Colors", which the
// user cannot modify, at row 0 and the visible "Project Swatches" at row 1. Other tests rely on
// these row numbers.
void TestColorLibrary::builtInLists()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QModelIndex root = lib->rootIndex();
    QCOMPARE(root.row(), 0);
    QCOMPARE(root.column(), 0);
    // The root is itself a valid index at row 0, column 0, and its parent is the invalid index.
    // The lists are therefore children of rootIndex(), and code has to start there.
    QVERIFY(!lib->parent(root).isValid());
    QCOMPARE(lib->rowCount(root), 2);
    const QModelIndex explicitList = lib->index(0, 0, root);
    const QModelIndex swatches = lib->index(1, 0, root);
    QCOMPARE(explicitList.data().toString(), QStringLiteral("Explicit Colors"));
    QCOMPARE(explicitList.data(ZQColorLibrary::VisibleRole).toInt(), 0);
    QCOMPARE(explicitList.data(ZQColorLibrary::CanBeModifiedRole).toBool(), false);
    QCOMPARE(swatches.data().toString(), QStringLiteral("Project Swatches"));
    QCOMPARE(swatches.data(ZQColorLibrary::VisibleRole).toInt(), 1);
    QCOMPARE(swatches.data(ZQColorLibrary::CanBeModifiedRole).toBool(), true);
    // Colours may be added to this list, but the list itself cannot be renamed.
    QVERIFY(!(lib->flags(swatches) & Qt::ItemIsEditable));
    // Not being a user list also keeps it out of the user file, as projectSwatchesNeverSaved
    // shows.
    QVERIFY(!lib->isUserListIndex(swatches));
    QVERIFY(lib->isListIndex(swatches));
    QCOMPARE(lib->parent(swatches), root);
    QCOMPARE(lib->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Swatches"));
    QCOMPARE(lib->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Color ID"));
    QVERIFY(!lib->headerData(0, Qt::Vertical).isValid());
    // The model names no formats here even though mimeData() does write payloads. Reading a
    // dropped colour goes through the ColorDrag decoders.
    QVERIFY(lib->mimeTypes().isEmpty());
    QVERIFY(!lib->containsDefaults());
    lib->setContainsDefaults();
    QVERIFY(lib->containsDefaults());
    QCOMPARE(ZQColorLibrary::Instance(), lib);
}

// Each call made with an invalid index has a harmless answer: no rows, no data, a refused change.
// Callers may pass on the result of a failed lookup without testing it first.
void TestColorLibrary::invalidIndex()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QModelIndex none;
    QCOMPARE(lib->flags(none), Qt::ItemFlags(Qt::ItemIsEnabled));
    QCOMPARE(lib->rowCount(none), 0);
    QCOMPARE(lib->columnCount(none), 0);
    QVERIFY(!lib->hasChildren(none));
    QVERIFY(!lib->data(none).isValid());
    QVERIFY(!lib->parent(none).isValid());
    QVERIFY(!lib->setData(none, QStringLiteral("x")));
    // The invalid index does not lead to the root, so a view that starts from it would see
    // nothing.
    QVERIFY(!lib->index(0, 0, none).isValid());
    QVERIFY(!lib->index(7, 0, lib->rootIndex()).isValid());
    QVERIFY(!lib->isListIndex(none));
    // Nothing to drag gives a null pointer and not an empty payload, both for no indexes and for
    // invalid ones alone.
    QCOMPARE(lib->mimeData({}), nullptr);
    QCOMPARE(lib->mimeData({none}), nullptr);
    QVERIFY(!lib->removeRows(0, 1, none));
    // A range past the end removes nothing.
    QVERIFY(!lib->removeRows(1, 5, lib->rootIndex()));
    // The refused range began at the existing row 1. It is rejected as a whole and not cut down to
    // the rows that exist.
    QCOMPARE(lib->rowCount(lib->rootIndex()), 2);
}

// Unnamed colours get the lowest free number, not one more than the highest. Names are chosen from
// those present in the list at that moment, so a removal opens a gap that the next colour fills.
void TestColorLibrary::unnamedColorsAreNumbered()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    lib->createColorList(QStringLiteral("Mine"), true);
    lib->createColor(ZQColor(kRed), QString(), QStringLiteral("Mine"));
    const QString second = lib->createColor(ZQColor(kGreen), QString(), QStringLiteral("Mine"));
    lib->createColor(ZQColor(kBlue), QString(), QStringLiteral("Mine"));
    QCOMPARE(namesOf(lib, QStringLiteral("Mine")),
             QStringList({QStringLiteral("Color"), QStringLiteral("Color 2"), QStringLiteral("Color 3")}));
    // Removing "Color 2" leaves "Color" and "Color 3". The next colour takes the free name but is
    // appended at the end, so numbers and row order part ways.
    lib->remove(second);
    lib->createColor(ZQColor(kGreen), QString(), QStringLiteral("Mine"));
    QCOMPARE(namesOf(lib, QStringLiteral("Mine")),
             QStringList({QStringLiteral("Color"), QStringLiteral("Color 3"), QStringLiteral("Color 2")}));
    lib->createColor(ZQColor(kGreen), QString(), QStringLiteral("Mine"));
    QCOMPARE(namesOf(lib, QStringLiteral("Mine")).last(), QStringLiteral("Color 4"));
}

// The colour is first created under a generated name and then given the wanted one, and its own
// provisional name counts as taken. Asking for "Color" in an empty list thus meets the provisional
// "Color" and ends as "Color 2".
void TestColorLibrary::createColorWithNameMakesNamesUnique()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QString list = QStringLiteral("Mine");
    lib->createColorList(list, true);
    // An unnamed colour added under the name Color to an empty list is Color 2.
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("Color"), QString(), list);
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("Red"), QString(), list, QStringLiteral("R-1"));
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("Red"), QString(), list, QStringLiteral("R-2"));
    QCOMPARE(namesOf(lib, list),
             QStringList({QStringLiteral("Color 2"), QStringLiteral("Red"), QStringLiteral("Red 2")}));
    // The vendor id belongs to the colour and not to its name: the second red keeps R-2 and shows
    // it in column 1.
    const QModelIndex red2 = lib->index(2, 0, lib->getIndexOfListId(list));
    QCOMPARE(red2.data(ZQColorLibrary::VendorIdRole).toString(), QStringLiteral("R-2"));
    QCOMPARE(lib->index(2, 1, lib->getIndexOfListId(list)).data().toString(), QStringLiteral("R-2"));
    // Without a list the search covers the whole library. With a list it stays inside it, and an
    // unknown list simply contains no names.
    QVERIFY(lib->nameExists(QStringLiteral("Red 2")));
    QVERIFY(lib->nameExists(QStringLiteral("Red 2"), list));
    QVERIFY(!lib->nameExists(QStringLiteral("Red 2"), QStringLiteral("Project Swatches")));
    QVERIFY(!lib->nameExists(QStringLiteral("Red"), QStringLiteral("No such list")));
    // An empty wanted name keeps the generated one.
    lib->createColorWithName(ZQColor(kRed), QString(), QString(), list);
    // The generated name is "Color" because the first colour of this list ended up as "Color 2"
    // and left the plain name free.
    QCOMPARE(namesOf(lib, list).last(), QStringLiteral("Color"));
    // A given uid is kept.
    const QString uid = QStringLiteral("{00000000-1111-2222-3333-444444444444}");
    // A uid passed in is stored as it is, which is what lets other tests refer to a colour by a
    // constant.
    lib->createColorWithName(ZQColor(kBlue), QStringLiteral("Blue"), uid, list);
    QCOMPARE(lib->getIndexOfUid(uid).data().toString(), QStringLiteral("Blue"));
}

// The names given while colours are added, renamed and removed in random
// order are those of the plain search: the first of "name", "name 2", ...
// that no colour of the list has.
void TestColorLibrary::namesMatchLinearSearch()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QString list = QStringLiteral("Mine");
    lib->createColorList(list, true);
    const QModelIndex listIndex = lib->getIndexOfListId(list);
    // The slow but obvious rule that the library's faster or slower search has to match. With the
    // names "Color" and "Color 3", asking for "Color" gives "Color 2".
    const auto firstFree = [](const QStringList &names, const QString &name) {
        if (!names.contains(name))
            return name;
        for (int k = 2;; ++k) {
            const QString candidate = QStringLiteral("%1 %2").arg(name).arg(k);
            if (!names.contains(candidate))
                return candidate;
        }
    };
    const QStringList wanted = {QStringLiteral("Color"), QStringLiteral("Red"), QStringLiteral("Color 2"),
                                QStringLiteral("Red 3")};
    // A fixed seed makes each run perform the same steps, so a failure can be repeated.
    quint32 seed = 12345;
    // A linear congruential generator whose product wraps at 32 bits. The upper bits are used
    // because the low bits of such a generator repeat after short periods.
    const auto next = [&seed](int bound) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(bound));
    };
    for (int step = 0; step < 400; ++step) {
        // Taken before the action, so the expected name is computed from the same state that the
        // library sees.
        const QStringList names = namesOf(lib, list);
        // Out of ten values, four add an unnamed colour, three a named one, two remove a row and
        // one renames. On an empty list the last three do nothing, as there is no row to pick.
        const int action = next(10);
        if (action < 4) {
            lib->createColor(ZQColor(kRed), QString(), list);
            QCOMPARE(namesOf(lib, list).last(), firstFree(names, QStringLiteral("Color")));
        } else if (action < 7) {
            const QString name = wanted.at(next(wanted.size()));
            lib->createColorWithName(ZQColor(kRed), name, QString(), list);
            const QString provisional = firstFree(names, QStringLiteral("Color"));
            // Repeats the two stages of createColorWithName. With the list holding "Color" and
            // "Color 2" wanted, the provisional name is "Color 2" itself, so the colour ends as
            // "Color 2 2".
            QCOMPARE(namesOf(lib, list).last(), firstFree(names + QStringList{provisional}, name));
        } else if (action < 9 && !names.isEmpty()) {
            lib->removeRows(next(int(names.size())), 1, listIndex);
        } else if (!names.isEmpty()) {
            const QModelIndex row = lib->index(next(int(names.size())), 0, listIndex);
            // The result is not checked on purpose: a sibling may already have the name, and a
            // refused rename just leaves the list as it was. An accepted one frees the old name,
            // which later searches must then offer again.
            lib->setData(row, wanted.at(next(wanted.size())) + QStringLiteral(" x"));
        }
    }
}

void TestColorLibrary::uidsAreBracedLowerCaseUuids()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    // The closing brace matters beyond looks, because a reference is split into uid and colour
    // text at that character.
    const QRegularExpression form(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString uid = lib->createColor(ZQColor(kRed), QString(), QStringLiteral("Project Swatches"));
        // 32 hex digits, four hyphens and two braces make 38 characters.
        QCOMPARE(uid.size(), 38);
        QVERIFY2(form.match(uid).hasMatch(), qPrintable(uid));
        seen.insert(uid);
    }
    // The set would be smaller if two of the fifty uids were equal.
    QCOMPARE(seen.size(), 50);
}

// Creating a user list writes the file at once. A name that is taken is not refused but numbered,
// so the second "Group" becomes "Group 2".
void TestColorLibrary::createColorListNumbersAndSaves()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    QCOMPARE(f.saves(), 0);
    lib->createColorList(QStringLiteral("Group"), true);
    QCOMPARE(f.saves(), 1);
    lib->createColorList(QStringLiteral("Group"), true);
    QCOMPARE(f.saves(), 2);
    const QModelIndex first = lib->getIndexOfListId(QStringLiteral("Group"));
    const QModelIndex second = lib->getIndexOfListId(QStringLiteral("Group 2"));
    QVERIFY(lib->isUserListIndex(first));
    QVERIFY(lib->isUserListIndex(second));
    // Looks into the written file, since the counter alone would not show under which name the
    // list was saved.
    QVERIFY(f.readUserFile().contains("name=\"Group 2\""));
    // A list name is refused when a sibling has it.
    QVERIFY(!lib->setData(second, QStringLiteral("Group")));
    // Only proposes a name and creates no list. The hidden built-in list counts as well when the
    // library looks for a free one.
    QCOMPARE(lib->getNewColorListName(QStringLiteral("Explicit Colors")), QStringLiteral("Explicit Colors 2"));
}

// Adding or renaming a colour in this list leaves the user file untouched, to the point that no
// file is created.
void TestColorLibrary::projectSwatchesNeverSaved()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    const QString uid = lib->createColor(ZQColor(kRed), QString(), QStringLiteral("Project Swatches"));
    QCOMPARE(f.saves(), 0);
    QVERIFY(!QFile::exists(f.userFile()));
    const QModelIndex swatches = lib->getIndexOfListId(QStringLiteral("Project Swatches"));
    QVERIFY(!(lib->flags(swatches) & Qt::ItemIsEditable));
    const QModelIndex colour = lib->getIndexOfUid(uid);
    // The list cannot be renamed, but the colours in it can.
    QVERIFY(lib->flags(colour) & Qt::ItemIsEditable);
    QVERIFY(lib->setData(colour, QStringLiteral("Fav")));
    QCOMPARE(f.saves(), 0);
}

// Naming an unknown list in createColor() creates it on the fly. Such a list is visible but is no
// user list: its colours cannot be edited and it is not saved. A list that the user may change has
// to be made with createColorList() first.
void TestColorLibrary::createColorInNewListIsReadOnly()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    QList<QModelIndex> added;
    QObject context; // ends the connection before the library goes
    // The signal passes a reference to an index, so the handler stores a copy. The collecting list
    // is declared before the context object and therefore outlives the connection.
    connect(lib, &ZQColorLibrary::addedColorToList, &context, [&added](QModelIndex &list) { added << list; });
    lib->createColor(ZQColor(kRed), QString(), QStringLiteral("Elsewhere"));
    const QModelIndex list = lib->getIndexOfListId(QStringLiteral("Elsewhere"));
    QVERIFY(list.isValid());
    QCOMPARE(list.data(ZQColorLibrary::VisibleRole).toInt(), 1);
    QVERIFY(!lib->isUserListIndex(list));
    QVERIFY(!(lib->flags(lib->index(0, 0, list)) & Qt::ItemIsEditable));
    // One colour, one signal, and it names the list that received the colour, not the colour's own
    // row.
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first(), list);
    QCOMPARE(f.saves(), 0);
}

// Each row tries to rename "Red" in list A, whose sibling is "Green". "Blue" exists too, but in
// another list, and names have to be unique within one list only.
void TestColorLibrary::renameRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");
    QTest::newRow("same name") << QStringLiteral("Red") << false << QStringLiteral("Red");
    QTest::newRow("empty") << QString() << false << QStringLiteral("Red");
    QTest::newRow("blanks") << QStringLiteral("   ") << false << QStringLiteral("Red");
    QTest::newRow("sibling's name") << QStringLiteral("Green") << false << QStringLiteral("Red");
    // Blanks are trimmed before the comparison, so padding a name does not get it past the check
    // against siblings.
    QTest::newRow("sibling's name with blanks") << QStringLiteral(" Green ") << false << QStringLiteral("Red");
    QTest::newRow("trimmed") << QStringLiteral("  Scarlet ") << true << QStringLiteral("Scarlet");
    QTest::newRow("other list's name") << QStringLiteral("Blue") << true << QStringLiteral("Blue");
}

void TestColorLibrary::renameRefusals()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    lib->createColorList(QStringLiteral("A"), true);
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("Red"), QString(), QStringLiteral("A"));
    lib->createColorWithName(ZQColor(kGreen), QStringLiteral("Green"), QString(), QStringLiteral("A"));
    lib->createColorWithName(ZQColor(kBlue), QStringLiteral("Blue"), QString(), QStringLiteral("Project Swatches"));
    const QModelIndex red = lib->index(0, 0, lib->getIndexOfListId(QStringLiteral("A")));
    QCOMPARE(lib->setData(red, name, Qt::EditRole), accepted);
    // After a refusal the old name must still be there; an accepted name is stored in its trimmed
    // form.
    QCOMPARE(red.data(Qt::EditRole).toString(), stored);
    // rename gives the new name even when it is refused.
    const QString uid = red.data(ZQColorLibrary::UidRole).toString();
    // The result is the text as passed in, blanks included, so it tells neither whether the change
    // was accepted nor what was stored. An unknown uid gives an empty string.
    QCOMPARE(lib->rename(uid, name, true), name);
    QCOMPARE(lib->rename(QStringLiteral("{no-such-uid}"), name, true), QString());
}

// A colour remembers the preset and the vendor id it came from. rename() called with true keeps
// both, while a name set through setData() clears them, because the colour then no longer stands
// for the original entry.
void TestColorLibrary::nameChangeClearsPresetAndVendor()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QString uid = lib->createColor(ZQColor(kRed), QString(), QStringLiteral("Project Swatches"),
                                         QStringLiteral("Preset/Red"), QStringLiteral("V1"));
    // The index stays usable through the whole test because no row is added or removed after this
    // point.
    QModelIndex idx = lib->getIndexOfUid(uid);
    QCOMPARE(idx.data(ZQColorLibrary::OriginatingPresetRole).toString(), QStringLiteral("Preset/Red"));
    QCOMPARE(idx.data(ZQColorLibrary::VendorIdRole).toString(), QStringLiteral("V1"));
    lib->rename(uid, QStringLiteral("Kept"), true);
    QCOMPARE(idx.data().toString(), QStringLiteral("Kept"));
    QCOMPARE(idx.data(ZQColorLibrary::OriginatingPresetRole).toString(), QStringLiteral("Preset/Red"));
    QCOMPARE(idx.data(ZQColorLibrary::VendorIdRole).toString(), QStringLiteral("V1"));
    QVERIFY(lib->setData(idx, QStringLiteral("Cleared")));
    QCOMPARE(idx.data(ZQColorLibrary::OriginatingPresetRole).toString(), QString());
    QCOMPARE(idx.data(ZQColorLibrary::VendorIdRole).toString(), QString());
    // Roles the item refuses.
    QVERIFY(!lib->setData(idx, 3, ZQColorLibrary::KindRole));
    QVERIFY(!lib->setData(idx, QPixmap(), Qt::DecorationRole));
    QVERIFY(!lib->setData(idx, 1, Qt::UserRole + 42));
    QCOMPARE(idx.data(ZQColorLibrary::KindRole).toInt(), int(ZQColorLibraryItem::UidColorKind));
    QCOMPARE(idx.data(ZQColorLibrary::ColorRole).value<ZQColor>(), ZQColor(kRed));
    // Changing the colour through the model also changes what get() returns for the uid, so
    // references held elsewhere follow.
    QVERIFY(lib->setData(idx, QVariant::fromValue(ZQColor(kBlue)), ZQColorLibrary::ColorRole));
    QCOMPARE(lib->get(uid), ZQColor(kBlue));
    // The icon comes from the installed thumbnail generator.
    const QPixmap icon = idx.data(Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(icon.size(), QSize(13, 13));
    // The icon belongs to column 0; the vendor id column has none.
    QVERIFY(!lib->index(idx.row(), 1, lib->parent(idx)).data(Qt::DecorationRole).isValid());
}

// The colour format joins uid and colour text for each index and separates the references by
// commas. Names, presets and vendor ids travel in formats of their own, in the same order as the
// colours.
void TestColorLibrary::mimeDataOfTwoColors()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QString list = QStringLiteral("Project Swatches");
    const QString a = lib->createColor(ZQColor(kRed), QString(), list);
    const QString b = lib->createColor(ZQColor(kGreen), QString(), list);
    const QModelIndex ia = lib->getIndexOfUid(a);
    const QModelIndex ib = lib->getIndexOfUid(b);
    // The caller owns the returned object, hence the smart pointer.
    std::unique_ptr<QMimeData> data(lib->mimeData({ia, ib}));
    QVERIFY(data);
    QCOMPARE(data->data(QStringLiteral("data/x-zqcolor")), (a + kRed + u',' + b + kGreen).toLatin1());
    QCOMPARE(data->data(QStringLiteral("data/x-zqcolor-name")), QByteArray("Color,Color 2"));
    QVERIFY(data->hasFormat(QStringLiteral("data/x-zqcolor-originatingPreset")));
    // Two empty presets still give one comma, so that a reader finds two entries and can match
    // them to the two colours.
    QCOMPARE(data->data(QStringLiteral("data/x-zqcolor-originatingPreset")), QByteArray(","));
    QCOMPARE(data->data(QStringLiteral("data/x-zqcolor-vendorid")), QByteArray(","));

    std::unique_ptr<QMimeData> one(lib->mimeData({ia}));
    // With a single colour the empty preset and vendor id leave no text at all, and those two
    // formats are omitted.
    QCOMPARE(one->formats(), QStringList({QStringLiteral("data/x-zqcolor"), QStringLiteral("data/x-zqcolor-name")}));
    QCOMPARE(ZQColorPickerLib::ColorDrag::getColorUidFromMimeData(one.get()), a);
    QCOMPARE(ZQColorPickerLib::ColorDrag::getColorFromMimeData(one.get()), ZQColor(kRed));

    // An index repeated as the last one gets no separator there.
    std::unique_ptr<QMimeData> repeated(lib->mimeData({ib, ia, ib}));
    QCOMPARE(repeated->data(QStringLiteral("data/x-zqcolor-name")), QByteArray("Color 2Color,Color 2"));

    // A list row contributes its empty uid and the invalid colour's text.
    std::unique_ptr<QMimeData> listData(lib->mimeData({lib->getIndexOfListId(list)}));
    QCOMPARE(listData->data(QStringLiteral("data/x-zqcolor-name")), QByteArray("Project Swatches"));
}

void TestColorLibrary::mimeDataEscapesNameLists()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QString list = QStringLiteral("Project Swatches");
    const QString a = lib->createColor(ZQColor(kRed), QString(), list, QString(), QStringLiteral("V,1"));
    // Passing true keeps the vendor id "V,1", which the payload check below needs.
    lib->rename(a, QStringLiteral("Red, warm 100%"), true);
    const QString b =
        lib->createColor(ZQColor(kGreen), QString(), list, QStringLiteral("P/Grün"), QStringLiteral("V2"));
    std::unique_ptr<QMimeData> data(lib->mimeData({lib->getIndexOfUid(a), lib->getIndexOfUid(b)}));
    // Commas and percent signs inside a name are escaped so that the remaining commas separate
    // entries. The second colour is plain "Color" because the rename had freed that name in the
    // list.
    QCOMPARE(data->data(QStringLiteral("data/x-zqcolor-name")), QByteArray("Red%2C warm 100%25,Color"));
    QCOMPARE(data->data(QStringLiteral("data/x-zqcolor-vendorid")), QByteArray("V%2C1,V2"));
    // The first colour has no preset, so the text starts with a comma. The umlaut is written as
    // UTF-8 and is not escaped.
    QCOMPARE(data->data(QStringLiteral("data/x-zqcolor-originatingPreset")), QString(",P/Grün").toUtf8());
    // Uids and colour texts stay as they are.
    QCOMPARE(data->data(QStringLiteral("data/x-zqcolor")), (a + kRed + u',' + b + kGreen).toLatin1());
    using ZQColorPickerLib::ColorDrag;
    // The way back: splitting first and unescaping afterwards gives the original names, comma and
    // percent sign included.
    QCOMPARE(ColorDrag::getColorNameListFromMimeData(data.get()),
             QStringList({QStringLiteral("Red, warm 100%"), QStringLiteral("Color")}));
    QCOMPARE(ColorDrag::getVendorIDListFromMimeData(data.get()),
             QStringList({QStringLiteral("V,1"), QStringLiteral("V2")}));
    QCOMPARE(ColorDrag::getColorListFromMimeData(data.get()), QList<ZQColor>({ZQColor(kRed), ZQColor(kGreen)}));
}

void TestColorLibrary::flagsOfLists()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    lib->createColorList(QStringLiteral("Empty"), true);
    lib->createColorList(QStringLiteral("Full"), true);
    lib->createColor(ZQColor(kRed), QString(), QStringLiteral("Full"));
    const QModelIndex empty = lib->getIndexOfListId(QStringLiteral("Empty"));
    const QModelIndex full = lib->getIndexOfListId(QStringLiteral("Full"));
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    // An empty user list may be dragged, while one that holds colours may not.
    QCOMPARE(lib->flags(empty), base | Qt::ItemIsDragEnabled | Qt::ItemIsEditable);
    QCOMPARE(lib->flags(full), base | Qt::ItemIsEditable);
    const QModelIndex colour = lib->index(0, 0, full);
    QCOMPARE(lib->flags(colour), base | Qt::ItemIsDragEnabled | Qt::ItemIsEditable);
    // The vendor id column can be selected and dragged like the name but not edited.
    QCOMPARE(lib->flags(lib->index(0, 1, full)), base | Qt::ItemIsDragEnabled);
    QCOMPARE(lib->columnCount(full), 2);
    // A colour reports two columns of its own although it has no children; an explicit colour
    // reports none, as getStoresExplicitColorOnce checks.
    QCOMPARE(lib->columnCount(colour), 2);
    QCOMPARE(lib->parent(colour), full);
    QVERIFY(!lib->isListIndex(colour));
}

// While several colours are being edited, changes just note that a write is due. Ending the batch
// performs a single write if one is pending.
void TestColorLibrary::batchedRemovalWritesOnce()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    f.loadUserFile();
    lib->setEditingMultipleColors(true);
    lib->createColorList(QStringLiteral("A"), true);
    for (int i = 0; i < 5; ++i)
        lib->createColor(ZQColor(kRed), QString(), QStringLiteral("A"));
    // One new list and five colours so far, and still no write.
    QCOMPARE(f.saves(), 0);
    lib->setEditingMultipleColors(false);
    QCOMPARE(f.saves(), 1);
    const QModelIndex list = lib->getIndexOfListId(QStringLiteral("A"));
    lib->setEditingMultipleColors(true);
    // The higher rows go first. Removing row 0 before them would shift the others down, and the
    // range 3 to 4 would then miss its target. Of five colours two remain.
    lib->removeRows(3, 2, list);
    lib->removeRows(0, 1, list);
    QCOMPARE(f.saves(), 1);
    lib->setEditingMultipleColors(false);
    QCOMPARE(f.saves(), 2);
    QCOMPARE(lib->rowCount(list), 2);
    // Nothing pending: no further write.
    lib->setEditingMultipleColors(false);
    QCOMPARE(f.saves(), 2);
    // Removing a user list from the root saves as well.
    lib->removeRows(list.row(), 1, lib->rootIndex());
    // Outside a batch the removal is written at once, and the file must no longer mention the
    // list.
    QCOMPARE(f.saves(), 3);
    QVERIFY(!f.readUserFile().contains("name=\"A\""));
}

// A reference is resolved in a fixed order: a known uid gives the stored colour, otherwise the
// colour text after the uid counts, and with neither the answer is magenta.
void TestColorLibrary::getResolvesReferences()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const ZQColor magenta(Qt::magenta);
    QCOMPARE(lib->get(QString()), magenta);
    const QString unknown = QStringLiteral("{12345678-1234-1234-1234-123456789abc}");
    QCOMPARE(lib->get(unknown), magenta);
    QCOMPARE(lib->get(unknown + kGreen), ZQColor(kGreen));
    // A colour text that came with a uid is not recorded as an explicit colour, even if the uid is
    // unknown. That is reserved for references without a uid.
    QCOMPARE(lib->rowCount(lib->getIndexOfListId(QStringLiteral("Explicit Colors"))), 0);
    // A known uid gives the library's colour, whatever text follows it.
    const QString uid = lib->createColor(ZQColor(kRed), QString(), QStringLiteral("Project Swatches"));
    QCOMPARE(lib->get(uid), ZQColor(kRed));
    QCOMPARE(lib->get(uid + kGreen), ZQColor(kRed));
    QCOMPARE(lib->getQColor(uid), QColor(255, 0, 0));
    // The text up to and including the closing brace is the uid and the rest is the value. Without
    // a brace the uid is empty and the whole text is the value.
    QCOMPARE(ZQColorLibrary::UidAndValueToUid(uid + kGreen), uid);
    QCOMPARE(ZQColorLibrary::UidAndValueToValue(uid + kGreen), kGreen);
    QCOMPARE(ZQColorLibrary::UidAndValueToUid(kGreen), QString());
    QCOMPARE(ZQColorLibrary::UidAndValueToValue(kGreen), kGreen);
    QCOMPARE(ZQColorLibrary::UidAndValueToUid(QStringLiteral("}x")), QStringLiteral("}"));
    QCOMPARE(ZQColorLibrary::UidAndValueToValue(QStringLiteral("}x")), QStringLiteral("}x"));
    QVERIFY(lib->containsUid(uid));
    QVERIFY(!lib->containsUid(unknown));
    QVERIFY(lib->set(uid, ZQColor(kBlue)));
    // set() changes existing colours only; for an unknown uid it reports false and creates
    // nothing.
    QVERIFY(!lib->set(unknown, ZQColor(kBlue)));
    // Even the text kRed, the colour's former value, does not override the blue now stored.
    QCOMPARE(lib->get(uid + kRed), ZQColor(kBlue));
}

// The first lookup of a bare colour text adds a row to the hidden list, and the second finds that
// row by its text. So get() can change the model, and code that walks this list must expect it to
// grow.
void TestColorLibrary::getStoresExplicitColorOnce()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QModelIndex list = lib->getIndexOfListId(QStringLiteral("Explicit Colors"));
    const ZQColor first = lib->get(kGreen);
    const ZQColor second = lib->get(kGreen);
    QCOMPARE(first, second);
    QCOMPARE(first, ZQColor(kGreen));
    QCOMPARE(lib->rowCount(list), 1);
    const QModelIndex row = lib->index(0, 0, list);
    QCOMPARE(row.data(ZQColorLibrary::KindRole).toInt(), int(ZQColorLibraryItem::ExplicitColorKind));
    QCOMPARE(row.data(ZQColorLibrary::ExplicitColorRole).toString(), kGreen);
    QCOMPARE(lib->columnCount(row), 0);
    QCOMPARE(lib->getIndexOfExplicitColor(kGreen), row);
    // A missing list is made again.
    lib->removeRows(0, 1, lib->rootIndex());
    // The library does not depend on the built-in list being there: this lookup creates it anew,
    // hidden as before. Indexes taken before the removal are stale, so the list is looked up again
    // by name.
    QCOMPARE(lib->get(kBlue), ZQColor(kBlue));
    const QModelIndex again = lib->getIndexOfListId(QStringLiteral("Explicit Colors"));
    QVERIFY(again.isValid());
    QCOMPARE(again.data(ZQColorLibrary::VisibleRole).toInt(), 0);
    QCOMPARE(lib->rowCount(again), 1);
}

// Text that is no colour yields an invalid colour here, not magenta, and is not stored.
// ColorDrag's decoders are the ones that turn such an element into magenta.
void TestColorLibrary::invalidValueNotStored()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unknown color name 'no colour'"));
    QVERIFY(!lib->get(QStringLiteral("no colour")).isValid());
    QCOMPARE(lib->rowCount(lib->getIndexOfListId(QStringLiteral("Explicit Colors"))), 0);
}

void TestColorLibrary::getNameDescriptors()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    // The first round runs before green is recorded as an explicit colour and the second after
    // get() has stored it. The names must be the same in both, so being in the library must not
    // change how a bare colour text is described.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(lib->getName(kGreen, ZQColorLibrary::HexDescriptor), QStringLiteral("#00ff00"));
        QCOMPARE(lib->getName(kGreen, ZQColorLibrary::NoDescriptor), QString());
        QCOMPARE(lib->getName(kGreen, ZQColorLibrary::UidAndValueDescriptor), kGreen);
        lib->get(kGreen);
    }
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("Red"), QString(), QStringLiteral("Project Swatches"));
    const QString red = lib->index(0, 0, lib->getIndexOfListId(QStringLiteral("Project Swatches")))
                            .data(ZQColorLibrary::UidRole)
                            .toString();
    // A colour with a known uid is described by its name in the library, whichever descriptor is
    // asked for. The descriptors matter for bare colour texts.
    QCOMPARE(lib->getName(red + kRed, ZQColorLibrary::NoDescriptor), QStringLiteral("Red"));
    QCOMPARE(lib->getName(red, ZQColorLibrary::HexDescriptor), QStringLiteral("Red"));
    QCOMPARE(lib->pathOfUid(red), QStringLiteral("Project Swatches/Red"));
    // For an unknown uid the list part is empty and the uid itself takes the place of the name.
    QCOMPARE(lib->pathOfUid(QStringLiteral("{unknown}")), QStringLiteral("/{unknown}"));
    const QString nchannel = QStringLiteral("aNchannel;6;0;0;0;4;0;4294967295;2155905152;0;4294967295");
    const ZQColor n(nchannel);
    // The comparison applies only if the text is read as an NChannel colour; for any other result
    // it is skipped.
    if (n.spec() == ZQColor::NChannel)
        QCOMPARE(lib->getName(nchannel, ZQColorLibrary::HexDescriptor), n.nameFull8());
}

// One uid may occur in several lists, so lookups need a rule for which one wins and must keep to
// it as rows come and go.
void TestColorLibrary::uidLookupFollowsChanges()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QString uid = QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000001}");
    lib->createColorList(QStringLiteral("First"), true);
    lib->createColorList(QStringLiteral("Second"), true);
    // The colour in "Second" is created first on purpose. That the one in "First" is found later
    // shows that the order of the lists decides, not the order of creation.
    lib->createColorWithName(ZQColor(kBlue), QStringLiteral("In second"), uid, QStringLiteral("Second"));
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("In first"), uid, QStringLiteral("First"));
    // The first list in row order wins, in the model lookups and in get.
    QCOMPARE(lib->getIndexOfUid(uid).data().toString(), QStringLiteral("In first"));
    QCOMPARE(lib->get(uid), ZQColor(kRed));
    const QModelIndex first = lib->getIndexOfUid(uid);
    // With the winner gone the same uid now leads to the remaining colour. A lookup that had
    // remembered the removed row would fail here.
    lib->removeRows(first.row(), 1, lib->parent(first));
    QCOMPARE(lib->getIndexOfUid(uid).data().toString(), QStringLiteral("In second"));
    QCOMPARE(lib->get(uid), ZQColor(kBlue));
    // A uid set through setData is found by the model lookups, not by get.
    const QString other = QStringLiteral("{bbbbbbbb-0000-0000-0000-000000000002}");
    const QModelIndex row = lib->getIndexOfUid(uid);
    QVERIFY(lib->setData(row, other, ZQColorLibrary::UidRole));
    QCOMPARE(lib->getIndexOfUid(other), row);
    QVERIFY(!lib->getIndexOfUid(uid).isValid());
    QCOMPARE(lib->get(uid), ZQColor(kBlue));
    // Clearing the list makes both uids unknown, the one set through setData() and the earlier one
    // that get() still answered to.
    lib->clear(QStringLiteral("Second"));
    QVERIFY(!lib->containsUid(other));
    QVERIFY(!lib->containsUid(uid));
}

void TestColorLibrary::copiesIntoLists()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    lib->createColorList(QStringLiteral("Mine"), true);
    lib->createColorWithName(ZQColor(kRed), QStringLiteral("Red"), QString(), QStringLiteral("Mine"),
                             QStringLiteral("R1"));
    const QString source =
        lib->index(0, 0, lib->getIndexOfListId(QStringLiteral("Mine"))).data(ZQColorLibrary::UidRole).toString();
    // Both copy functions answer an unknown source uid with an empty string.
    QCOMPARE(lib->createNewSwatchUidFromUid(QStringLiteral("{nothing}"), QStringLiteral("Mine")), QString());
    QCOMPARE(lib->getExposableUidFromUid(QStringLiteral("{nothing}")), QString());

    // Exposing a colour copies it into "Project Swatches" once.
    const QString exposed = lib->getExposableUidFromUid(source);
    const QModelIndex exposedRow = lib->getIndexOfUid(exposed);
    QCOMPARE(lib->data(lib->parent(exposedRow), Qt::EditRole).toString(), QStringLiteral("Project Swatches"));
    // The copy records where it came from as list name, slash and colour name, the same form as
    // pathOfUid() gives.
    QCOMPARE(exposedRow.data(ZQColorLibrary::OriginatingPresetRole).toString(), QStringLiteral("Mine/Red"));
    // A uid that already belongs to "Project Swatches" is returned as it is. Asking again for the
    // source finds the earlier copy, so the list stays at one row however often a colour is
    // exposed.
    QCOMPARE(lib->getExposableUidFromUid(exposed), exposed);
    QCOMPARE(lib->getExposableUidFromUid(source), exposed);
    QCOMPARE(lib->rowCount(lib->getIndexOfListId(QStringLiteral("Project Swatches"))), 1);

    // This function makes a new colour even in the list of the source. "Red" is taken there, so
    // the copy is "Red 2", while colour, vendor id and origin are carried over.
    const QString copy = lib->createNewSwatchUidFromUid(source, QStringLiteral("Mine"));
    QVERIFY(copy != source);
    const QModelIndex idx = lib->getIndexOfUid(copy);
    QCOMPARE(idx.data().toString(), QStringLiteral("Red 2"));
    QCOMPARE(idx.data(ZQColorLibrary::OriginatingPresetRole).toString(), QStringLiteral("Mine/Red"));
    QCOMPARE(idx.data(ZQColorLibrary::VendorIdRole).toString(), QStringLiteral("R1"));
    QCOMPARE(lib->get(copy), ZQColor(kRed));
}

void TestColorLibrary::colorUidsAndScreenColor()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    const QString a = lib->createColor(ZQColor(kRed), QString(), QStringLiteral("L"));
    const QString b = lib->createColor(ZQColor(kGreen), QString(), QStringLiteral("L"));
    // Uids and colours come in row order, so entries of the two lists belong together by position.
    QCOMPARE(lib->getColorUids(QStringLiteral("L")), QStringList({a, b}));
    QCOMPARE(lib->getColors(QStringLiteral("L")), QList<ZQColor>({ZQColor(kRed), ZQColor(kGreen)}));
    QVERIFY(lib->getColors(QStringLiteral("none")).isEmpty());
    // The overload that takes text resolves the uid through the library first and must then agree
    // with the one that takes a colour. Empty text resolves to the magenta fallback.
    QCOMPARE(ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(a),
             ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(ZQColor(kRed)));
    QCOMPARE(ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(QString()),
             ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(ZQColor(Qt::magenta)));
}

void TestColorLibrary::removeAndClear()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    QSignalSpy changed(lib, &ZQColorLibrary::changed);
    lib->createColor(ZQColor(kRed), QString(), QStringLiteral("L"));
    lib->createColor(ZQColor(kGreen), QString(), QStringLiteral("L"));
    lib->clear(QStringLiteral("L"));
    QCOMPARE(lib->rowCount(lib->getIndexOfListId(QStringLiteral("L"))), 0);
    // The list still exists after clear(), which takes its colours and not the list itself.
    lib->eventLibraryChanged(QStringLiteral("L"));
    lib->eventLibraryChanged(QStringLiteral("missing"));
    lib->onColorLibraryListChanged(QStringLiteral("any"));
    // The steps above include three announcements but give two signals in total, so not every call
    // emits one. The first signal carries the name "L".
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).first().toString(), QStringLiteral("L"));
}

// Every row's parent is the index it was reached from, and the rows announced
// by the insert and remove signals match the counts. (QAbstractItemModelTester
// does not fit this model: its root item is a valid index that the invalid
// index does not reach, and an invalid index is enabled.)
void TestColorLibrary::treeStaysConsistent()
{
    ColorLibraryFixture f;
    ZQColorLibrary *lib = f.library();
    // The net number of rows that the signals report. It is compared with a count of the real
    // tree, so a change made without its signal, or announced with a wrong range, shows up as a
    // difference.
    int announced = 0;
    QObject context; // ends the connections before the library goes
    connect(lib, &QAbstractItemModel::rowsInserted, &context,
            [&](const QModelIndex &, int first, int last) { announced += last - first + 1; });
    connect(lib, &QAbstractItemModel::rowsRemoved, &context,
            [&](const QModelIndex &, int first, int last) { announced -= last - first + 1; });
    // Walks the tree below an index. A lambda cannot refer to itself by name, so it receives
    // itself as its first argument.
    const auto countRows = [lib](const auto &self, const QModelIndex &parent) -> int {
        int rows = 0;
        for (int row = 0; row < lib->rowCount(parent); ++row) {
            const QModelIndex child = lib->index(row, 0, parent);
            // A child must be valid, lead back to the parent it was reached from and know its own
            // row. Otherwise the large negative value spoils the total, even when it arises deep
            // in the tree and is added to the counts above.
            if (!child.isValid() || lib->parent(child) != parent || child.row() != row)
                return -1000000;
            rows += 1 + self(self, child);
        }
        return rows;
    };
    const int initial = countRows(countRows, lib->rootIndex());
    QCOMPARE(initial, 2);
    lib->createColorList(QStringLiteral("A"), true);
    for (int i = 0; i < 4; ++i)
        lib->createColor(ZQColor(kRed), QString(), QStringLiteral("A"));
    // Adds an explicit colour as a side effect of the lookup. This row has to be announced like
    // any other.
    lib->get(kGreen);
    const QModelIndex list = lib->getIndexOfListId(QStringLiteral("A"));
    QVERIFY(lib->insertRows(1, 2, list));
    // Rows made by insertRows() are blank colours without a uid until data is set on them.
    QCOMPARE(lib->index(1, 0, list).data(ZQColorLibrary::UidRole).toString(), QString());
    // The list held four colours and two blank rows; three of the six remain after this.
    QVERIFY(lib->removeRows(0, 3, list));
    QVERIFY(lib->setData(lib->index(0, 0, list), QStringLiteral("Renamed")));
    lib->clearOldPresets();
    QCOMPARE(countRows(countRows, lib->rootIndex()), initial + announced);
    // Removing a list takes its colours with it.
    QVERIFY(lib->removeRows(2, 1, lib->rootIndex()));
    // Left are the two built-in lists and the green colour that get() recorded.
    QCOMPARE(countRows(countRows, lib->rootIndex()), 3);
}

QTEST_MAIN(TestColorLibrary)
#include "tst_colorlibrary.moc"
