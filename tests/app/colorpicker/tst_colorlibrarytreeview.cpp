// The colour library tree: list buttons that open and close (remembered in
// the settings), announcing clicked colours, drags out through the drag
// runner, drops and pastes into lists, the context menu, deleting, the
// filter and exporting.

#include "LibraryTreeHelpers.h"

#include "ColorDrag.h"
#include "ColorFileDialogs.h"
#include "ColorThumbnail.h"
#include "PopupMenuRunner.h"
#include "ZQColorLibraryTreeView.h"

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <QDrag>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace LibraryTreeHelpers;
using namespace ZQColorPickerLib;

// Drives a live ZQColorLibraryTreeView with synthetic mouse, key, drag and context-menu events,
// then checks what it shows, emits, stores and changes in the library. Before a test or data row,
// init() builds a fresh library with sample lists; the test calls makeView(), looks rows up with
// listIndex() or colorIndex(), and acts through click(), sendDrop(), menuAt() or direct calls.
// Drag loops, popup menus and file dialogs would wait for a user, so tests install runners that
// record what they are given and answer at once. Settings, clipboard and those runners are shared
// by the whole process, which is why init() and cleanup() reset them.
class tst_ColorLibraryTreeView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these two by name and runs them around each test function, and around each row
    // where a matching _data slot supplies rows.
    void init();
    void cleanup();
    void builtInListsAndSpans();
    void clickTogglesAndRemembers_data();
    void clickTogglesAndRemembers();
    void releaseAnnouncesColours();
    void dragOutCarriesRows();
    void dropSameListAddsNothingPasteCopies();
    void dropOntoProjectSwatches();
    void dragTypes_data();
    void dragTypes();
    void dropStopsAtColourOfTarget();
    void dropOnPresetListAddsNothing();
    void contextMenus_data();
    void contextMenus();
    void deleteSelectsNeighbour();
    void filter();
    void exportList();
    void exportOneColourProposesNoName();
    void exportFailureIsTold();
    void keys();

private:
    ZQColorLibraryTreeView *makeView();
    void click(const QModelIndex &index, Qt::MouseButton button = Qt::LeftButton);
    void sendDrop(QMimeData &data, const QModelIndex &target, bool *entered = nullptr, bool *moved = nullptr);
    QStringList menuAt(const QModelIndex &index, const QString &trigger = QString());

    // Declared before m_view so that the view, destroyed in reverse order, goes before the library
    // it shows.
    std::unique_ptr<ColorLibraryFixture> m_fixture;
    std::unique_ptr<ZQColorLibraryTreeView> m_view;
    // Texts passed to the notifier since init(), or since the last clear inside a test.
    QStringList m_warnings;
};

void tst_ColorLibraryTreeView::init()
{
    // Open lists and the last export folder are kept in the settings, so leftovers from an earlier
    // test would change how lists start and which folder an export proposes.
    QSettings().clear();
    m_fixture = std::make_unique<ColorLibraryFixture>();
    addSampleLists(*m_fixture);
    m_warnings.clear();
    // The lambda holds this and stays installed after the test function returns; cleanup()
    // replaces it.
    ColorFileDialogs::setNotifier([this](QWidget *, const QString &, const QString &text) { m_warnings << text; });
}

void tst_ColorLibraryTreeView::cleanup()
{
    // The view goes first because its root index belongs to the fixture's library.
    m_view.reset();
    m_fixture.reset();
    // The runners are set through static functions and outlive a test, while many of the lambdas
    // capture that test's locals by reference. One left installed would write to variables that no
    // longer exist.
    ColorDrag::setDragRunner(nullptr);
    PopupMenuRunner::setRunner({});
    ColorFileDialogs::setSaveFileChooser({});
    ColorFileDialogs::setNotifier({});
    // A colour left on the clipboard would add a Paste entry to menus in a later test.
    QGuiApplication::clipboard()->clear();
}

ZQColorLibraryTreeView *tst_ColorLibraryTreeView::makeView()
{
    // The assignment builds the new view before it destroys the old one. A test that imitates a
    // restart has to reset m_view itself first, as clickTogglesAndRemembers() does.
    m_view = std::make_unique<ZQColorLibraryTreeView>();
    m_view->resize(300, 500);
    m_view->show();
    // Lets the show and resize events through, so that the row rectangles used by the helpers are
    // those of the final layout. The returned pointer stays owned by m_view.
    QCoreApplication::processEvents();
    return m_view.get();
}

void tst_ColorLibraryTreeView::click(const QModelIndex &index, Qt::MouseButton button)
{
    // visualRect() is empty for a row inside a closed list, and the click would then land
    // somewhere else. Tests that click colours therefore call expandAll() first. The rectangle is
    // in viewport coordinates, so the event goes to the viewport and not to the view.
    const QPoint at = m_view->visualRect(index).center();
    QTest::mouseClick(m_view->viewport(), button, {}, at);
}

// Plays enter, move and drop over the middle of the target row and reports through the optional
// pointers whether the first two were accepted. The drop is sent even after a refusal, which a
// real drag would not do, so the view's drop handling is tested on its own. The events only point
// to data; the caller keeps it alive and owns it.
void tst_ColorLibraryTreeView::sendDrop(QMimeData &data, const QModelIndex &target, bool *entered, bool *moved)
{
    const QPoint at = m_view->visualRect(target).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->viewport(), &enter);
    if (entered)
        *entered = enter.isAccepted();
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->viewport(), &move);
    if (moved)
        *moved = move.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->viewport(), &drop);
}

// Opens the context menu over a row and returns its entry texts, triggering the entry whose text
// equals trigger. Everything happens inside sendEvent(), so the effects of a triggered entry can
// be checked as soon as this returns. The marker "no menu" keeps a menu that never opened apart
// from one that opened without entries.
QStringList tst_ColorLibraryTreeView::menuAt(const QModelIndex &index, const QString &trigger)
{
    QStringList entries;
    bool opened = false;
    PopupMenuRunner::setRunner([&](QMenu &menu, const QPoint &) {
        opened = true;
        for (QAction *action : menu.actions()) {
            entries << action->text();
            if (action->text() == trigger)
                action->trigger();
        }
    });
    // An invalid index means the empty area: a point 5 pixels from the left edge and 5 above the
    // bottom. With the view 500 pixels high that is y = 495, so the rows must end above it or the
    // menu of a row would open instead.
    const QPoint at = index.isValid() ? m_view->visualRect(index).center() : QPoint(5, m_view->height() - 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(m_view->viewport(), &event);
    // The runner refers to the locals above, so it must be gone before this function returns.
    PopupMenuRunner::setRunner({});
    return opened ? entries : QStringList{"no menu"};
}

void tst_ColorLibraryTreeView::builtInListsAndSpans()
{
    makeView();
    QCOMPARE(m_view->rootIndex(), m_fixture->library()->rootIndex());
    QVERIFY(m_view->isColumnHidden(1));
    QVERIFY(!shown(*m_view, listIndex("Explicit Colors")));
    for (const char *name : {"Project Swatches", "Reds", "Blues", "Preset Greens"}) {
        const QModelIndex list = listIndex(name);
        QVERIFY2(shown(*m_view, list), name);
        // Qt keeps the span per row number and parent rather than per index, hence the two
        // arguments.
        QVERIFY2(m_view->isFirstColumnSpanned(list.row(), list.parent()), name);
    }
}

void tst_ColorLibraryTreeView::clickTogglesAndRemembers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << "Reds"
                           << "Reds_expanded";
    QTest::newRow("blanks") << "Warm Reds"
                            << "Warm_Reds_expanded";
    // The C++ literal is the text a/b\c d; slash, backslash and blank each turn into one
    // underscore, giving a_b_c_d. QSettings reads a slash in a key as a group separator, so an
    // unchanged name would create a group "a", which the childGroups() check at the end of the
    // test would catch.
    QTest::newRow("slashes") << "a/b\\c d"
                             << "a_b_c_d_expanded";
}

void tst_ColorLibraryTreeView::clickTogglesAndRemembers()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    ZQColorLibrary *library = m_fixture->library();
    // "Reds" already comes from the sample lists; the other names need a list of their own.
    if (name != "Reds") {
        library->createColorList(name, true);
        library->createColorWithName(ZQColor(QStringLiteral("#ff0000")), QStringLiteral("Red"), QString(), name,
                                     QString());
    }
    QCOMPARE(ZQColorLibraryTreeView::expansionSettingsKey(name), key);
    makeView();
    const QModelIndex list = listIndex(name);
    // With the settings emptied in init() a list starts closed, so the first click must open it
    // and store "true", and the click in the second view must close it and store "false".
    QVERIFY(!m_view->isExpanded(list));
    click(list);
    QVERIFY(m_view->isExpanded(list));
    QCOMPARE(settingsAsPythonSeesThem().value(key).toString(), QStringLiteral("true"));

    // As after a restart: a new view opens the list as it was left.
    m_view.reset();
    makeView();
    QVERIFY(m_view->isExpanded(listIndex(name)));
    click(listIndex(name));
    QVERIFY(!m_view->isExpanded(listIndex(name)));
    QCOMPARE(settingsAsPythonSeesThem().value(key).toString(), QStringLiteral("false"));
    // Nothing went into a settings group of its own.
    QCOMPARE(QSettings().childGroups(), QStringList());
}

void tst_ColorLibraryTreeView::releaseAnnouncesColours()
{
    makeView();
    m_view->expandAll();
    QSignalSpy clicked(m_view.get(), &ZQColorLibraryTreeView::colorItemClicked);
    const QModelIndex crimson = colorIndex("Reds", "Crimson");
    click(crimson);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(1).toString(), crimson.data(ZQColorLibrary::UidRole).toString());
    QCOMPARE(qvariant_cast<ZQColor>(clicked.first().at(0)), ZQColor(QStringLiteral("#dc143c")));
    // Neither a click on a list row nor a right click on a colour may announce anything, so the
    // count stays at the 1 from the left click.
    click(listIndex("Blues"));
    click(crimson, Qt::RightButton);
    QCOMPARE(clicked.count(), 1);
}

void tst_ColorLibraryTreeView::dragOutCarriesRows()
{
    makeView();
    m_view->expandAll();
    QStringList formats;
    QByteArray payload;
    QByteArray names;
    Qt::DropActions allowed;
    QObject *dragParent = nullptr;
    // Stands in for the blocking drag loop and reports a copy. The mime data belongs to the drag,
    // so its contents are copied out here and compared only after the mouse is released.
    ColorDrag::setDragRunner([&](QDrag *drag, Qt::DropActions actions) {
        formats = drag->mimeData()->formats();
        payload = drag->mimeData()->data(QStringLiteral("data/x-zqcolor"));
        names = drag->mimeData()->data(QStringLiteral("data/x-zqcolor-name"));
        allowed = actions;
        dragParent = drag->parent();
        return Qt::CopyAction;
    });
    const QModelIndex brick = colorIndex("Reds", "Brick");
    const QPoint at = m_view->visualRect(brick).center();
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, at);
    // Built by hand so that it states the left button is held while no button changed. One pixel
    // of movement is enough to start the drag here, well below Qt's default start distance of 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(1, 0)),
                     m_view->viewport()->mapToGlobal(QPointF(at + QPoint(1, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->viewport(), &move);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, at);

    QCOMPARE(allowed, Qt::DropActions(Qt::CopyAction));
    QCOMPARE(dragParent, m_view.get());
    // The payload is the uid directly followed by the colour text, with no separator. The name
    // travels in a format of its own.
    QCOMPARE(payload,
             (brick.data(ZQColorLibrary::UidRole).toString() + ZQColor(QStringLiteral("#b22222")).aName()).toLatin1());
    QCOMPARE(names, QByteArray("Brick"));
    QVERIFY(formats.contains(QStringLiteral("data/x-zqcolor-vendorid")));
}

void tst_ColorLibraryTreeView::dropSameListAddsNothingPasteCopies()
{
    makeView();
    m_view->expandAll();
    ZQColorLibrary *library = m_fixture->library();
    const QModelIndex crimson = colorIndex("Reds", "Crimson");
    // Both kinds of target count as the same list: its own row and a colour inside it.
    for (const QModelIndex &target : {listIndex("Reds"), colorIndex("Reds", "Brick")}) {
        // mimeData() hands the object to its caller, so it is freed here after each drop.
        std::unique_ptr<QMimeData> data(library->mimeData({crimson}));
        sendDrop(*data, target);
        QCOMPARE(namesIn("Reds"), (QStringList{"Crimson", "Brick"}));
    }
    // Paste into the same list duplicates, under a name unique in it.
    m_view->selectionModel()->select(crimson, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(m_view.get(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("data/x-zqcolor")));
    // The paste goes to the list of the active row. Clicking Brick keeps that list "Reds", and the
    // copy is added at the end as "Crimson 2" because "Crimson" is taken.
    click(colorIndex("Reds", "Brick"));
    QTest::keyClick(m_view.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(namesIn("Reds"), (QStringList{"Crimson", "Brick", "Crimson 2"}));
    const QModelIndex copy = colorIndex("Reds", "Crimson 2");
    // The copy is a colour of its own with a new uid, yet it records where it came from as
    // list/name.
    QVERIFY(copy.data(ZQColorLibrary::UidRole).toString() != crimson.data(ZQColorLibrary::UidRole).toString());
    QCOMPARE(copy.data(ZQColorLibrary::OriginatingPresetRole).toString(), QStringLiteral("Reds/Crimson"));
    QVERIFY(!m_view->signalsBlocked());
}

void tst_ColorLibraryTreeView::dropOntoProjectSwatches()
{
    makeView();
    m_view->expandAll();
    const int savesBefore = ColorLibraryFixture::saves();
    std::unique_ptr<QMimeData> data(m_fixture->library()->mimeData({colorIndex("Preset Greens", "Lime")}));
    bool entered = false;
    bool moved = false;
    sendDrop(*data, listIndex("Project Swatches"), &entered, &moved);
    QVERIFY(entered);
    QVERIFY(moved);
    QCOMPARE(namesIn("Project Swatches"), QStringList{"Lime"});
    QVERIFY(m_view->isExpanded(listIndex("Project Swatches")));
    // Project Swatches lives for one run: nothing is written for it.
    QCOMPARE(ColorLibraryFixture::saves(), savesBefore);
}

void tst_ColorLibraryTreeView::dragTypes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("entered");
    QTest::addColumn<QStringList>("added");
    // A platform colour passes the enter check but adds nothing when dropped. The foreign type is
    // the reverse case: refused as a drag, yet usable through Paste.
    QTest::newRow("platform colour only") << "platform" << true << QStringList();
    QTest::newRow("foreign type only") << "foreign" << false << QStringList();
    // A colour without a name is added under "Color", made unique as names are.
    QTest::newRow("bare colour text") << "zqcolor" << true << QStringList{"Color 2"};
}

void tst_ColorLibraryTreeView::dragTypes()
{
    QFETCH(QString, kind);
    QFETCH(bool, entered);
    QFETCH(QStringList, added);
    makeView();
    QMimeData data;
    if (kind == "platform")
        data.setColorData(QColor(Qt::red));
    else if (kind == "foreign")
        data.setData(QStringLiteral("x-huecraft3/color"), ZQColor(QStringLiteral("#ff0000")).aName().toUtf8());
    else
        data.setData(QStringLiteral("data/x-zqcolor"), ZQColor(QStringLiteral("#ff0000")).aName().toLatin1());
    // Starts as the opposite of the expected answer, so the comparison fails if sendDrop() never
    // writes it.
    bool accepted = !entered;
    // Created after the view is shown, so the view has to pick up the new row before the drop can
    // hit it.
    m_fixture->library()->createColorList(QStringLiteral("Target"), true);
    sendDrop(data, listIndex("Target"), &accepted);
    QCOMPARE(accepted, entered);
    if (kind == "foreign") {
        // A refused drag still drops in these constructed events; what counts
        // is that the same data pastes from the clipboard.
        m_fixture->library()->clear(QStringLiteral("Target"));
        // Objects queued with deleteLater() are normally destroyed by the event loop, which does
        // not run here. This delivers those deletions before the paste.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *clip = new QMimeData;
        clip->setData(QStringLiteral("x-huecraft3/color"), ZQColor(QStringLiteral("#ff0000")).aName().toUtf8());
        // The clipboard takes ownership of the object, so the test must not delete it.
        QGuiApplication::clipboard()->setMimeData(clip);
        // The comparison also performs the paste, since menuAt() triggers the entry while
        // collecting the texts. "Target" is not selected here, unlike the rows in contextMenus(),
        // and the expected entries have no Rename.
        QCOMPARE(menuAt(listIndex("Target"), QStringLiteral("Paste")), (QStringList{"Paste", "Delete", "Export..."}));
        QCOMPARE(namesIn("Target"), QStringList{"Color 2"});
        QCOMPARE(qvariant_cast<ZQColor>(colorIndex("Target", "Color 2").data(ZQColorLibrary::ColorRole)),
                 ZQColor(QStringLiteral("#ff0000")));
        return;
    }
    QCOMPARE(namesIn("Target"), added);
}

void tst_ColorLibraryTreeView::dropStopsAtColourOfTarget()
{
    makeView();
    m_view->expandAll();
    ZQColorLibrary *library = m_fixture->library();
    // Navy (Blues), Crimson (Reds, the target), Sky (Blues).
    std::unique_ptr<QMimeData> data(
        library->mimeData({colorIndex("Blues", "Navy"), colorIndex("Reds", "Crimson"), colorIndex("Blues", "Sky")}));
    // Counted right before the drop, so the difference of 1 means the whole drop is written to
    // disk once.
    const int savesBefore = ColorLibraryFixture::saves();
    sendDrop(*data, listIndex("Reds"));
    QCOMPARE(namesIn("Reds"), (QStringList{"Crimson", "Brick", "Navy"}));
    QVERIFY(!m_view->signalsBlocked());
    QCOMPARE(ColorLibraryFixture::saves(), savesBefore + 1);
    QVERIFY(m_fixture->readUserFile().contains("Navy"));
    QSignalSpy clicked(m_view.get(), &ZQColorLibraryTreeView::colorItemClicked);
    // The dropped row must be visible and clickable at once, and the view must still emit its
    // signals.
    click(colorIndex("Reds", "Navy"));
    QCOMPARE(clicked.count(), 1);
}

void tst_ColorLibraryTreeView::dropOnPresetListAddsNothing()
{
    makeView();
    std::unique_ptr<QMimeData> data(m_fixture->library()->mimeData({colorIndex("Reds", "Crimson")}));
    // Starts as true so that only a real refusal of the move can turn it false. The drop is sent
    // regardless, and the preset list must still keep its two colours.
    bool moved = true;
    sendDrop(*data, listIndex("Preset Greens"), nullptr, &moved);
    QVERIFY(!moved);
    QCOMPARE(namesIn("Preset Greens"), (QStringList{"Lime", "Olive"}));
}

void tst_ColorLibraryTreeView::contextMenus_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("color"); // empty: the list row itself
    QTest::addColumn<bool>("clipboard");
    QTest::addColumn<QStringList>("entries");
    // This row and the next differ only in the clipboard, which shows that Paste depends on it.
    // Rename and Delete are absent from both.
    QTest::newRow("project swatches, clipboard")
        << "Project Swatches" << QString() << true << QStringList{"Paste", "Export..."};
    QTest::newRow("project swatches") << "Project Swatches" << QString() << false << QStringList{"Export..."};
    QTest::newRow("user list") << "Reds" << QString() << true << QStringList{"Rename", "Paste", "Delete", "Export..."};
    QTest::newRow("user colour") << "Reds"
                                 << "Crimson" << false << QStringList{"Rename", "Delete", "Copy", "Export..."};
    // The clipboard holds a colour in both preset rows, so the absence of Paste comes from the
    // kind of list and not from an empty clipboard.
    QTest::newRow("preset list") << "Preset Greens" << QString() << true << QStringList{"Export..."};
    QTest::newRow("preset colour") << "Preset Greens"
                                   << "Lime" << true << QStringList{"Copy", "Export..."};
}

void tst_ColorLibraryTreeView::contextMenus()
{
    QFETCH(QString, list);
    QFETCH(QString, color);
    QFETCH(bool, clipboard);
    QFETCH(QStringList, entries);
    makeView();
    m_view->expandAll();
    if (clipboard) {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("data/x-zqcolor"), "#ff0000");
        QGuiApplication::clipboard()->setMimeData(data);
    }
    const QModelIndex row = color.isEmpty() ? listIndex(list) : colorIndex(list, color);
    // The row is selected as well as pointed at, so selection and menu position agree.
    m_view->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(menuAt(row), entries);
    QCOMPARE(menuAt(QModelIndex()), QStringList{"no menu"});
}

void tst_ColorLibraryTreeView::deleteSelectsNeighbour()
{
    makeView();
    m_view->expandAll();
    QSignalSpy clicked(m_view.get(), &ZQColorLibraryTreeView::colorItemClicked);
    // Read before the deletion, to be compared with the uid announced afterwards.
    const QString crimsonUid = colorIndex("Reds", "Crimson").data(ZQColorLibrary::UidRole).toString();
    click(colorIndex("Reds", "Brick"));
    // Drops the announcement made by the click on Brick, so the count of 1 below belongs to the
    // deletion alone.
    clicked.clear();
    const int savesBefore = ColorLibraryFixture::saves();
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QCOMPARE(namesIn("Reds"), QStringList{"Crimson"});
    // With Brick gone, its neighbour Crimson becomes active and is announced exactly as if it had
    // been clicked.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(1).toString(), crimsonUid);
    QCOMPARE(m_view->activeIndex(), colorIndex("Reds", "Crimson"));
    QCOMPARE(ColorLibraryFixture::saves(), savesBefore + 1);

    // Backspace deletes like Delete. Crimson was the last colour, so no row becomes active and the
    // count stays at 1.
    QTest::keyClick(m_view.get(), Qt::Key_Backspace);
    QCOMPARE(namesIn("Reds"), QStringList());
    QVERIFY(!m_view->activeIndex().isValid());
    QCOMPARE(clicked.count(), 1);
    // Nothing active: a paste has nowhere to go.
    auto *data = new QMimeData;
    data->setData(QStringLiteral("data/x-zqcolor"), "#ff0000");
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(m_view.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(namesIn("Reds"), QStringList());

    // Presets are not deleted.
    click(colorIndex("Preset Greens", "Lime"));
    QTest::keyClick(m_view.get(), Qt::Key_Delete);
    QCOMPARE(namesIn("Preset Greens"), (QStringList{"Lime", "Olive"}));
}

void tst_ColorLibraryTreeView::filter()
{
    makeView();
    // Starts with closed lists, so that an open "Blues" below can only be the work of the filter.
    m_view->collapseAll();
    m_view->handleFilterChanged(QStringLiteral("red"));
    // Blues: Sky's vendor id REDLINE-4 matches; Reds and Preset Greens have
    // no matching colour (a list's own name does not count).
    QVERIFY(!shown(*m_view, listIndex("Preset Greens")));
    QVERIFY(!shown(*m_view, listIndex("Reds")));
    QVERIFY(shown(*m_view, listIndex("Blues")));
    QVERIFY(m_view->isExpanded(listIndex("Blues")));
    QVERIFY(shown(*m_view, colorIndex("Blues", "Sky")));
    QVERIFY(!shown(*m_view, colorIndex("Blues", "Navy")));
    QVERIFY(!shown(*m_view, colorIndex("Reds", "Crimson")));
    QVERIFY(!shown(*m_view, colorIndex("Reds", "Brick")));
    // An empty list stays only while its own name matches.
    QVERIFY(!shown(*m_view, listIndex("Project Swatches")));
    // Matching ignores case: "r-1" finds Brick through its id R-17, while Crimson in the same list
    // is hidden.
    m_view->handleFilterChanged(QStringLiteral("r-1"));
    QVERIFY(shown(*m_view, listIndex("Reds")));
    QVERIFY(shown(*m_view, colorIndex("Reds", "Brick")));
    QVERIFY(!shown(*m_view, colorIndex("Reds", "Crimson")));
    QVERIFY(m_view->isExpanded(listIndex("Reds")));
    m_view->handleFilterChanged(QStringLiteral("PROJECT"));
    QVERIFY(shown(*m_view, listIndex("Project Swatches")));

    // An empty filter brings back the lists and colours hidden above. "Blues" is still open
    // although it was closed at the start, and "Explicit Colors" stays hidden because that does
    // not depend on the filter.
    m_view->handleFilterChanged(QString());
    for (const char *list : {"Reds", "Blues", "Preset Greens", "Project Swatches"})
        QVERIFY2(shown(*m_view, listIndex(list)), list);
    for (const QModelIndex &c :
         {colorIndex("Reds", "Crimson"), colorIndex("Blues", "Navy"), colorIndex("Preset Greens", "Olive")})
        QVERIFY(shown(*m_view, c));
    QVERIFY(m_view->isExpanded(listIndex("Blues")));
    QVERIFY(!shown(*m_view, listIndex("Explicit Colors")));
}

void tst_ColorLibraryTreeView::exportList()
{
    makeView();
    QTemporaryDir out;
    QString caption;
    QString start;
    QString filterText;
    // The file is deliberately not called after the list "Reds": the root element's name "Warm"
    // then proves that it is taken from the chosen file.
    const QString file = out.filePath(QStringLiteral("Warm.zqcolors"));
    ColorFileDialogs::setSaveFileChooser([&](QWidget *, const QString &c, const QString &s, const QString &f) {
        caption = c;
        start = s;
        filterText = f;
        return file;
    });
    m_view->selectionModel()->select(listIndex("Reds"), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(menuAt(listIndex("Reds"), QStringLiteral("Export...")).last(), QStringLiteral("Export..."));
    QCOMPARE(caption, QStringLiteral("Export Colors to a File"));
    // With no folder remembered yet, the proposal is the home folder plus the name of the selected
    // list.
    QCOMPARE(start, QDir::homePath() + QStringLiteral("/Reds"));
    QCOMPARE(filterText, QStringLiteral("ZQ Color Files (*.zqcolors);;All Files (*.* *)"));
    QCOMPARE(settingsAsPythonSeesThem().value("colorPickerExportDir").toString(), out.path());

    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&written));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("ColorLibrary"));
    QCOMPARE(root.attribute("name"), QStringLiteral("Warm"));
    const QDomNodeList colors = root.elementsByTagName(QStringLiteral("Color"));
    QCOMPARE(colors.count(), 2);
    QCOMPARE(colors.at(0).toElement().attribute("name"), QStringLiteral("Crimson"));
    QCOMPARE(colors.at(1).toElement().attribute("colorId"), QStringLiteral("R-17"));
    // attribute() returns an empty string for a missing attribute, so this holds when no uid is
    // written at all.
    for (int i = 0; i < colors.count(); ++i)
        QCOMPARE(colors.at(i).toElement().attribute("uid"), QString());
    QVERIFY(m_warnings.isEmpty());

    // The next export starts in the folder of the last one.
    m_view->selectionModel()->select(listIndex("Blues"), QItemSelectionModel::ClearAndSelect);
    // The chooser is still installed and returns the same path, so this export overwrites the
    // first file. That does no harm, as the document above was already parsed.
    m_view->handleExportRequest();
    QCOMPARE(start, out.path() + QStringLiteral("/Blues"));
}

void tst_ColorLibraryTreeView::exportOneColourProposesNoName()
{
    makeView();
    m_view->expandAll();
    QString start;
    ColorFileDialogs::setSaveFileChooser([&](QWidget *, const QString &, const QString &s, const QString &) {
        start = s;
        // An empty path is how the chooser reports that the user cancelled.
        return QString();
    });
    m_view->selectionModel()->select(colorIndex("Blues", "Sky"), QItemSelectionModel::ClearAndSelect);
    m_view->handleExportRequest();
    QCOMPARE(start, QDir::homePath() + QStringLiteral("/"));
    // Cancelled: nothing stored.
    QVERIFY(!settingsAsPythonSeesThem().contains("colorPickerExportDir"));
}

void tst_ColorLibraryTreeView::exportFailureIsTold()
{
    makeView();
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("kept.zqcolors"));
    QVERIFY(ColorLibraryFixture::writeFile(file, "old content"));
    // A folder where the file should go makes the write fail.
    const QString blocked = out.filePath(QStringLiteral("blocked.zqcolors"));
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inside")));
    // Two ways to fail: a folder occupies the file's place, or the parent folder "missing" does
    // not exist.
    for (const QString &target : {blocked, out.filePath(QStringLiteral("missing/x.zqcolors"))}) {
        ColorFileDialogs::setSaveFileChooser(
            [&](QWidget *, const QString &, const QString &, const QString &) { return target; });
        m_warnings.clear();
        m_view->selectionModel()->select(listIndex("Reds"), QItemSelectionModel::ClearAndSelect);
        m_view->handleExportRequest();
        // Exactly one message per failed export, and it must name the full path the user chose.
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY2(m_warnings.first().contains(target), qPrintable(m_warnings.first()));
    }
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old content"));
}

void tst_ColorLibraryTreeView::keys()
{
    makeView();
    m_view->expandAll();
    QSignalSpy clicked(m_view.get(), &ZQColorLibraryTreeView::colorItemClicked);
    click(colorIndex("Reds", "Crimson"));
    clicked.clear();
    // Moving with the arrow keys announces a colour just as a click does.
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_view->activeIndex(), colorIndex("Reds", "Brick"));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(1).toString(), colorIndex("Reds", "Brick").data(ZQColorLibrary::UidRole).toString());
    // C and V without Control: no keyboard search, no copy.
    QGuiApplication::clipboard()->clear();
    const QModelIndex current = m_view->currentIndex();
    // Qt's item views search for typed letters, and from Brick a plain C would jump to Crimson.
    // The current index staying the same shows that the search is suppressed.
    QTest::keyClick(m_view.get(), Qt::Key_C);
    QTest::keyClick(m_view.get(), Qt::Key_V);
    QCOMPARE(m_view->currentIndex(), current);
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    QVERIFY(!clip || !clip->hasFormat(QStringLiteral("data/x-zqcolor")));
    // Up onto the list row announces nothing.
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QCOMPARE(m_view->activeIndex(), listIndex("Reds"));
    QCOMPARE(clicked.count(), 2);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir config;
    // Must come before qExec(), because init() empties the default QSettings and would otherwise
    // wipe settings outside this test. The temporary folder lives until main() returns, so it is
    // there for the whole run.
    LibraryTreeHelpers::isolateSettings(config, app);
    tst_ColorLibraryTreeView test;
    // qExec() returns a non-zero value when tests fail, which makes it the exit code the caller
    // sees.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_colorlibrarytreeview.moc"
