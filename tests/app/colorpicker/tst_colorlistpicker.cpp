// Colour list editor: the text form, the fixed size, adding, deleting and
// reordering with the mouse, the context menu and colour drops.

#include "ColorLibraryFixture.h"
#include "ColorListPicker.h"
#include "PopupMenuRunner.h"

#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using ZQColorPickerLib::PopupMenuRunner;

// Drives a ColorListPicker with synthetic mouse, context menu, drag and help events and checks
// what comes out: the "|"-separated text, the index of the edited swatch, the mouse state, the
// signals and some painted pixels. Qt Test runs init and cleanup around every data row, so each
// row starts with a new library fixture. Event positions come from cellCentre, which mirrors the
// picker's layout of 27 pixel cells with the add button in the cell after the last colour. Menus
// do not open on screen where a test installs a PopupMenuRunner callback, which inspects or
// triggers the actions instead.
class tst_ColorListPicker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // Qt Test pairs a slot ending in _data with the slot of the same name, so the two must be
    // renamed together or the test loses its rows.
    void textForm_data();
    void textForm();
    void fixedSize_data();
    void fixedSize();
    void moreThanMaximumKeepsAll();
    void addButtonAppendsCopy();
    void emptyListAddsBlack();
    void dragOffRowDeletes_data();
    void dragOffRowDeletes();
    void dragOntoAddButtonCopies();
    void reorderSteps();
    void deleteMovesEditMarker_data();
    void deleteMovesEditMarker();
    void contextMenu_data();
    void contextMenu();
    void cancelledColorRemovesAndTells();
    void drops_data();
    void drops();
    void dropAtMaximumOnEmptySpace();
    void getOneColorOutOfRange();
    void editColorChangedAlwaysEmits();
    void toolTips();
    void paintsEditMarker();
    void closeDisconnects();

private:
    // Set by init and released by cleanup, so it is non-null for the whole of a test body.
    std::unique_ptr<ColorLibraryFixture> m_fixture;
};

namespace {

// Cell pitch in pixels. It has to agree with the picker's own layout, which fixedSize pins at 27
// per entry; otherwise the clicks below land in the wrong cells.
constexpr int S = 27;

// Cells start one pixel in from the left and top. Integer division makes the half cell 13, so cell
// 0 gives (14, 14), cell 1 (41, 14) and cell 3 (95, 14). With n colours, cell n is the add button.
QPoint cellCentre(int cell)
{
    return QPoint(cell * S + 1 + S / 2, 1 + S / 2);
}

// Plays a whole drag without a real drag session. The order matters: QApplication passes the move
// and the drop on to the widget that accepted the enter, so a picker that refuses the enter gets
// no drop. The data must outlive the call, as the events only point to it.
void sendDrag(ColorListPicker &picker, QMimeData &data, const QPoint &pos, bool drop = true)
{
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&picker, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&picker, &move);
    if (drop) {
        QDropEvent dropEvent(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&picker, &dropEvent);
    }
}

// Presses at one point, moves through the others, releases at the last.
void drag(ColorListPicker &picker, const QList<QPoint> &path)
{
    // The path must hold at least one point, since first() and last() are not valid on an empty
    // list.
    QTest::mousePress(&picker, Qt::LeftButton, {}, path.first());
    for (int i = 1; i < path.size(); ++i) {
        // A move has no button that changed, hence NoButton, but reports the left button as held;
        // that second value is what marks it as a drag rather than a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(path.at(i)), picker.mapToGlobal(QPointF(path.at(i))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&picker, &move);
    }
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, path.last());
}

} // namespace

void tst_ColorListPicker::init()
{
    m_fixture = std::make_unique<ColorLibraryFixture>();
}

void tst_ColorListPicker::cleanup()
{
    // Runs after failed tests too. Some runners capture locals of the test by reference, so a
    // runner left installed would refer to variables that no longer exist.
    PopupMenuRunner::setRunner({});
    m_fixture.reset();
}

void tst_ColorListPicker::textForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    // Empty text still reads as one entry, an empty one, just as splitting an empty string does.
    QTest::newRow("empty") << "" << QStringList{QString()};
    QTest::newRow("one") << "#ff0000" << QStringList{"#ff0000"};
    QTest::newRow("empty between") << "#ff0000||#0000ff" << QStringList{"#ff0000", QString(), "#0000ff"};
    // A separator at the end opens another empty entry, so the text survives the round trip
    // unchanged.
    QTest::newRow("trailing separator") << "#ff0000|" << QStringList{"#ff0000", QString()};
}

void tst_ColorListPicker::textForm()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    ColorListPicker picker;
    QSignalSpy edits(&picker, &ColorListPicker::editColor);
    picker.setText(text);
    // Loading text must not announce a colour to edit, although it puts the edit marker on entry
    // 0.
    QCOMPARE(edits.count(), 0);
    QCOMPARE(picker.editSwatchIndex(), 0);
    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(picker.getOneColor(i), entries.at(i));
    // The first index past the end is invalid, which proves that no extra entry was made.
    QVERIFY(!picker.indexIsValid(int(entries.size())));
    QCOMPARE(picker.text(), text);
    QCOMPARE(picker.property("text").toString(), text);
}

void tst_ColorListPicker::fixedSize_data()
{
    QTest::addColumn<int>("n");
    for (int n : {1, 2, 5, 12})
        QTest::addRow("%d entries", n) << n;
}

void tst_ColorListPicker::fixedSize()
{
    QFETCH(int, n);
    ColorListPicker picker;
    QStringList entries;
    // arg() fills all three %1 places with the same two hex digits: i = 1 gives 20, so #141414,
    // and i = 11 gives 220, so #dcdcdc. From i = 13 the value 260 would need three digits and
    // break the colour form.
    for (int i = 0; i < n; ++i)
        entries << QStringLiteral("#%1%1%1").arg(i * 20, 2, 16, QLatin1Char('0'));
    picker.setText(entries.join('|'));
    // Equal minimum and maximum make the size fixed. Two entries give 27 * 2 + 30 = 84 pixels in
    // width; the hint below leaves out the extra 30.
    QCOMPARE(picker.minimumSize(), QSize(27 * n + 30, 34));
    QCOMPARE(picker.maximumSize(), QSize(27 * n + 30, 34));
    QCOMPARE(picker.minimumSizeHint(), QSize(27 * n, 34));
}

void tst_ColorListPicker::moreThanMaximumKeepsAll()
{
    ColorListPicker picker;
    // Set before the text is loaded. The limit stops the user from adding, but it does not cut a
    // longer list that arrives through setText.
    picker.m_maxColorCount = 2;
    picker.setText(QStringLiteral("#ff0000|#00ff00|#0000ff"));
    QCOMPARE(picker.text(), QStringLiteral("#ff0000|#00ff00|#0000ff"));
    // No add button: a press and release in its cell adds nothing and it is not drawn.
    QSignalSpy counts(&picker, &ColorListPicker::colorCountChanged);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, cellCentre(3));
    QCOMPARE(counts.count(), 0);
    QCOMPARE(picker.text(), QStringLiteral("#ff0000|#00ff00|#0000ff"));
    picker.show();
    const QImage image = picker.grab().toImage();
    QVERIFY(image.pixelColor(cellCentre(3)) != QColor(Qt::white));
}

void tst_ColorListPicker::addButtonAppendsCopy()
{
    ColorListPicker picker;
    picker.setText(QStringLiteral("#ff0000|#00ff00"));
    // One shared list records both signals, because two separate spies could not show which came
    // first.
    QStringList order;
    connect(&picker, &ColorListPicker::editColor, this, [&](const QString &c) { order << "edit " + c; });
    connect(&picker, &ColorListPicker::colorCountChanged, this, [&] { order << "count"; });
    QTest::mousePress(&picker, Qt::LeftButton, {}, cellCentre(2));
    QCOMPARE(picker.mouseState(), ColorListPicker::AddPressed);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, cellCentre(2));
    // The new entry copies the last colour, not the edited one: the marker was on entry 0,
    // #ff0000, yet #00ff00 is appended. The marker then moves to the new entry.
    QCOMPARE(picker.text(), QStringLiteral("#ff0000|#00ff00|#00ff00"));
    QCOMPARE(picker.editSwatchIndex(), 2);
    // Listeners get the colour to edit before they are told that the count changed.
    QCOMPARE(order, (QStringList{"edit #00ff00", "count"}));
    QCOMPARE(picker.mouseState(), ColorListPicker::Appended);
    QCOMPARE(picker.minimumSize(), QSize(27 * 3 + 30, 34));
}

void tst_ColorListPicker::emptyListAddsBlack()
{
    ColorListPicker picker;
    QSignalSpy edits(&picker, &ColorListPicker::editColor);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, cellCentre(0));
    // The result has no leading separator: the single empty entry gives way to black instead of
    // staying in front of it. Unlike an append to a filled list, this sends no editColor.
    QCOMPARE(picker.text(), QStringLiteral("#000000"));
    QCOMPARE(edits.count(), 0);
}

void tst_ColorListPicker::dragOffRowDeletes_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("after");
    QTest::newRow("above the minimum") << 1 << "#ff0000|#0000ff";
    // Three entries with a minimum of three: the same gesture must leave the list whole.
    QTest::newRow("at the minimum") << 3 << "#ff0000|#00ff00|#0000ff";
}

void tst_ColorListPicker::dragOffRowDeletes()
{
    QFETCH(int, minimum);
    QFETCH(QString, after);
    ColorListPicker picker;
    picker.m_minColorCount = minimum;
    picker.setText(QStringLiteral("#ff0000|#00ff00|#0000ff"));
    // Pick up the middle swatch, wiggle it in place, then pull it below the row.
    const QPoint start = cellCentre(1);
    // The one pixel move starts the drag. The last point is (41, 54), below the 34 pixel high
    // widget, and the release there decides the deletion.
    drag(picker, {start, start + QPoint(1, 0), start + QPoint(0, 40)});
    QCOMPARE(picker.text(), after);
}

void tst_ColorListPicker::dragOntoAddButtonCopies()
{
    ColorListPicker picker;
    picker.setText(QStringLiteral("#ff0000|#00ff00|#0000ff"));
    const QPoint start = cellCentre(0);
    // The add button sits in cell 3; the dragged square then covers no slot.
    const QPoint over(3 * S + 1 + S - 2, 1 + S - 2);
    // The path leaves the row at y = 40 and comes back up onto the add button, so the swatch does
    // not pass over its neighbours and reorder them on the way. The source stays in place and its
    // copy goes to the end.
    drag(picker, {start, start + QPoint(1, 0), QPoint(over.x(), 40), over});
    QCOMPARE(picker.text(), QStringLiteral("#ff0000|#00ff00|#0000ff|#ff0000"));
    QCOMPARE(picker.editSwatchIndex(), 3);
}

void tst_ColorListPicker::reorderSteps()
{
    ColorListPicker picker;
    picker.setText(QStringLiteral("a|b|c"));
    QSignalSpy counts(&picker, &ColorListPicker::colorCountChanged);
    const QPoint start = cellCentre(1);
    QTest::mousePress(&picker, Qt::LeftButton, {}, start);
    // Sends single moves so that the list can be checked while the button is still down; drag()
    // would release first.
    const auto moveTo = [&](const QPoint &p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), picker.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&picker, &move);
    };
    // Nine pixels left still covers its own slot; ten reach the left neighbour's.
    moveTo(start - QPoint(9, 0));
    QCOMPARE(picker.text(), QStringLiteral("a|b|c"));
    QCOMPARE(picker.mouseState(), ColorListPicker::SwatchDragging);
    moveTo(start - QPoint(10, 0));
    QCOMPARE(picker.text(), QStringLiteral("b|a|c"));
    QCOMPARE(picker.editSwatchIndex(), 0);
    // A swap reports colorCountChanged although the number of entries stays the same. It happens
    // during the move, so the release that follows changes nothing more.
    QCOMPARE(counts.count(), 1);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, start - QPoint(10, 0));
    QCOMPARE(picker.text(), QStringLiteral("b|a|c"));

    // To the right the lower index wins until 18 pixels.
    ColorListPicker right;
    right.setText(QStringLiteral("a|b|c"));
    QTest::mousePress(&right, Qt::LeftButton, {}, start);
    const auto moveRight = [&](int dx) {
        const QPoint p = start + QPoint(dx, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(p), right.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&right, &move);
    };
    moveRight(17);
    QCOMPARE(right.text(), QStringLiteral("a|b|c"));
    moveRight(18);
    QCOMPARE(right.text(), QStringLiteral("a|c|b"));
}

void tst_ColorListPicker::deleteMovesEditMarker_data()
{
    QTest::addColumn<int>("edited");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("editedAfter");
    QTest::addColumn<QString>("announced");
    // Deleting behind the marker leaves both its index and its colour alone, so nothing is
    // announced.
    QTest::newRow("after the edited") << 1 << 2 << 1 << QString();
    // The marker steps back to the left neighbour, which becomes the colour to edit.
    QTest::newRow("the edited") << 1 << 1 << 0 << "a";
    // Without "a" the list is b|c|d, so "c" moves from index 2 to 1. The marker follows it, and
    // the colour is announced again though it is the same.
    QTest::newRow("before the edited") << 2 << 0 << 1 << "c";
    // There is no left neighbour, so the marker stays at 0 and takes the colour that slides in.
    QTest::newRow("first, edited first") << 0 << 0 << 0 << "b";
}

void tst_ColorListPicker::deleteMovesEditMarker()
{
    QFETCH(int, edited);
    QFETCH(int, deleted);
    QFETCH(int, editedAfter);
    QFETCH(QString, announced);
    ColorListPicker picker;
    picker.setText(QStringLiteral("a|b|c|d"));
    // Done before the spies exist, so that they count only what the deletion sends.
    picker.setEditSwatchIndex(edited);
    QSignalSpy edits(&picker, &ColorListPicker::editColor);
    QSignalSpy counts(&picker, &ColorListPicker::colorCountChanged);
    // Delete through the context menu of that swatch.
    PopupMenuRunner::setRunner([](QMenu &menu, const QPoint &) { menu.actions().at(1)->trigger(); });
    QContextMenuEvent event(QContextMenuEvent::Mouse, cellCentre(deleted), picker.mapToGlobal(cellCentre(deleted)));
    QCoreApplication::sendEvent(&picker, &event);
    QCOMPARE(picker.editSwatchIndex(), editedAfter);
    QCOMPARE(edits.count(), announced.isEmpty() ? 0 : 1);
    if (!announced.isEmpty())
        QCOMPARE(edits.first().at(0).toString(), announced);
    QCOMPARE(counts.count(), 1);
}

void tst_ColorListPicker::contextMenu_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("actions"); // "+" enabled, "-" disabled
    QTest::newRow("swatch") << cellCentre(1) << 1 << 800 << QStringList{"+Insert Color", "+Delete Color"};
    QTest::newRow("at minimum") << cellCentre(0) << 3 << 800 << QStringList{"+Insert Color", "-Delete Color"};
    QTest::newRow("at maximum") << cellCentre(2) << 1 << 3 << QStringList{"-Insert Color", "+Delete Color"};
    QTest::newRow("add button") << cellCentre(3) << 1 << 800 << QStringList();
    // y = 32 is inside the widget but below the row of cells, so no swatch is hit and no menu
    // opens.
    QTest::newRow("empty space") << QPoint(3, 32) << 1 << 800 << QStringList();
}

void tst_ColorListPicker::contextMenu()
{
    QFETCH(QPoint, pos);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QStringList, actions);
    ColorListPicker picker;
    picker.m_minColorCount = minimum;
    picker.m_maxColorCount = maximum;
    picker.setText(QStringLiteral("a|b|c"));
    QStringList shown;
    bool opened = false;
    // Only records the menu and triggers nothing, so the list stays as it was. The separate flag
    // tells a menu that never opened from one without actions.
    PopupMenuRunner::setRunner([&](QMenu &menu, const QPoint &) {
        opened = true;
        for (QAction *a : menu.actions())
            shown << (a->isEnabled() ? "+" : "-") + a->text();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, picker.mapToGlobal(pos));
    QCoreApplication::sendEvent(&picker, &event);
    QCOMPARE(opened, !actions.isEmpty());
    QCOMPARE(shown, actions);
}

void tst_ColorListPicker::cancelledColorRemovesAndTells()
{
    ColorListPicker picker;
    picker.setText(QStringLiteral("a|b"));
    // Action 0 inserts a copy of the clicked swatch, which turns a|b into a|b|b and leaves the
    // picker in the Inserted state that a cancel relies on.
    PopupMenuRunner::setRunner([](QMenu &menu, const QPoint &) { menu.actions().at(0)->trigger(); });
    QContextMenuEvent event(QContextMenuEvent::Mouse, cellCentre(1), picker.mapToGlobal(cellCentre(1)));
    QCoreApplication::sendEvent(&picker, &event);
    QCOMPARE(picker.text(), QStringLiteral("a|b|b"));
    QCOMPARE(picker.mouseState(), ColorListPicker::Inserted);

    QString reread;
    // Reads the text inside the slot, which proves that the entry is already gone when the signal
    // arrives. The argument of onCancelledColor has no effect on the result.
    connect(&picker, &ColorListPicker::colorCountChanged, this, [&] { reread = picker.text(); });
    picker.onCancelledColor(QStringLiteral("ignored"));
    QCOMPARE(reread, QStringLiteral("a|b"));
    QCOMPARE(picker.minimumSize(), QSize(27 * 2 + 30, 34));

    // Outside an insert or append nothing is removed and nothing is told.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, cellCentre(0));
    reread.clear();
    picker.onCancelledColor(QString());
    QCOMPARE(picker.text(), QStringLiteral("a|b"));
    QVERIFY(reread.isEmpty());
}

void tst_ColorListPicker::drops_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("edited"); // empty: no editColor

    const QByteArray uid = "{0a1b2c3d-0000-4000-8000-00000000abcd}";
    QTest::newRow("on a swatch") << "data/x-zqcolor" << QByteArray("#00ffff") << cellCentre(1) << "#ff0000|#00ffff"
                                 << "#00ffff";
    // The payload is a comma-separated list in which each colour carries a uid in front. Only the
    // first colour is used, and its uid is dropped: the entry becomes plain #111111.
    QTest::newRow("first of several, uid removed")
        << "data/x-zqcolor" << QByteArray(uid + "#111111," + uid + "#222222") << cellCentre(0) << "#111111|#00ff00"
        << "#111111";
    QTest::newRow("empty space appends") << "data/x-zqcolor" << QByteArray("#0000ff") << QPoint(100, 30)
                                         << "#ff0000|#00ff00|#0000ff"
                                         << "#0000ff";
    QTest::newRow("foreign type") << "x-huecraft3/color" << QByteArray("#abcdef,#000000") << cellCentre(0)
                                  << "#abcdef|#00ff00"
                                  << "#abcdef";
    // "|" separates entries in the text form, so a payload that contains it would turn into two
    // entries. The whole drop is refused, not just cut at the separator.
    QTest::newRow("separator refused") << "data/x-zqcolor" << QByteArray("#111111|#222222") << cellCentre(0)
                                       << "#ff0000|#00ff00" << QString();
    QTest::newRow("foreign separator refused")
        << "x-huecraft3/color" << QByteArray("a|b") << QPoint(100, 30) << "#ff0000|#00ff00" << QString();
    // The text would be a usable colour, but plain text is not among the accepted types.
    QTest::newRow("no colour") << "text/plain" << QByteArray("#111111") << cellCentre(0) << "#ff0000|#00ff00"
                               << QString();
}

void tst_ColorListPicker::drops()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    QFETCH(QPoint, pos);
    QFETCH(QString, after);
    QFETCH(QString, edited);
    ColorListPicker picker;
    picker.setText(QStringLiteral("#ff0000|#00ff00"));
    QSignalSpy edits(&picker, &ColorListPicker::editColor);
    QSignalSpy changes(&picker, &ColorListPicker::colorChanged);
    QSignalSpy counts(&picker, &ColorListPicker::colorCountChanged);
    QMimeData data;
    data.setData(format, payload);
    sendDrag(picker, data, pos);
    QCOMPARE(picker.text(), after);
    QCOMPARE(edits.count(), edited.isEmpty() ? 0 : 1);
    if (!edited.isEmpty())
        QCOMPARE(edits.first().at(0).toString(), edited);
    // A drop is told through editColor alone. This holds for the row that appends as well, where
    // the list does grow.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(counts.count(), 0);
}

void tst_ColorListPicker::dropAtMaximumOnEmptySpace()
{
    ColorListPicker picker;
    picker.m_maxColorCount = 2;
    picker.setText(QStringLiteral("#ff0000|#00ff00"));
    QMimeData data;
    data.setData(QStringLiteral("data/x-zqcolor"), "#0000ff");
    // The point is below the row, so the drop would append, and the list is already at its maximum
    // of two.
    sendDrag(picker, data, QPoint(70, 30));
    QCOMPARE(picker.text(), QStringLiteral("#ff0000|#00ff00"));

    // A drop of the platform's colour type alone takes that colour.
    QMimeData platform;
    platform.setColorData(QColor(Qt::blue));
    // On a swatch the drop replaces a colour, so the full list is no obstacle. The comparison goes
    // through ZQColor because the exact text of the stored entry is not what matters here.
    sendDrag(picker, platform, cellCentre(0));
    QCOMPARE(ZQColor(picker.getOneColor(0)).getQColor(), QColor(Qt::blue));
}

void tst_ColorListPicker::getOneColorOutOfRange()
{
    ColorListPicker picker;
    picker.setText(QStringLiteral("a|b"));
    QCOMPARE(picker.getOneColor(-1), QString());
    QCOMPARE(picker.getOneColor(2), QString());
    // Writing past the end is ignored; it neither extends the list nor fills the gap.
    picker.setColor(5, QStringLiteral("x"));
    QCOMPARE(picker.text(), QStringLiteral("a|b"));
}

void tst_ColorListPicker::editColorChangedAlwaysEmits()
{
    ColorListPicker picker;
    picker.setText(QStringLiteral("a|b"));
    picker.setEditSwatchIndex(1);
    QSignalSpy changes(&picker, &ColorListPicker::colorChanged);
    // Entry 1 already is "b", yet the signal is still sent. Together with the change to "c" that
    // makes two.
    picker.editColorChanged(QStringLiteral("b"));
    picker.editColorChanged(QStringLiteral("c"));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.last().at(0).toInt(), 1);
    QCOMPARE(changes.last().at(1).toString(), QStringLiteral("c"));
    QCOMPARE(picker.text(), QStringLiteral("a|c"));
}

void tst_ColorListPicker::toolTips()
{
    ZQColorLibrary *library = m_fixture->library();
    const QString uid = library->createColor(ZQColor(QStringLiteral("#123456")), QString(), QStringLiteral("Mine"));
    library->rename(uid, QStringLiteral("Deep Sea"), false);
    ZQColor white;
    white.setYxyF(1.0, 0.3127, 0.329);
    ColorListPicker picker;
    // Three kinds of entry: a uid in front of the colour, which leads to the name in the library;
    // a white without a uid, which gets a descriptive name; and a plain colour, whose tip is its
    // own text.
    picker.setText(uid + ZQColor(QStringLiteral("#123456")).aName() + "|" + white.aName() + "|#ff8000");
    picker.show();
    const auto tipAt = [&](const QPoint &p) {
        QHelpEvent help(QEvent::ToolTip, p, picker.mapToGlobal(p));
        QCoreApplication::sendEvent(&picker, &help);
        // An empty string stands for no visible tip, so a missing tip fails the comparison instead
        // of matching text left from an earlier one.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(cellCentre(0)), QStringLiteral("Deep Sea"));
    QCOMPARE(tipAt(cellCentre(1)), QStringLiteral("White-Range White"));
    QCOMPARE(tipAt(cellCentre(2)), QStringLiteral("#ff8000"));
    QCOMPARE(tipAt(cellCentre(3)), QStringLiteral("Click to add a color"));
}

void tst_ColorListPicker::paintsEditMarker()
{
    ColorListPicker picker;
    picker.setText(QStringLiteral("#ff0000|#00ff00|#0000ff"));
    picker.setEditSwatchIndex(1);
    picker.show();
    // Pixels are read at widget coordinates, which match the image only at a device pixel ratio of
    // 1.
    const QImage image = picker.grab().toImage();
    QCOMPARE(image.pixelColor(cellCentre(0)), QColor(Qt::red));
    QCOMPARE(image.pixelColor(cellCentre(2)), QColor(Qt::blue));
    // The marker under swatch 1: inset square left 30, width 23, bottom 25.
    const int m = 30 + 23 / 2;
    QCOMPARE(image.pixelColor(m, 30), QColor(0x50, 0x50, 0x50));
    QVERIFY(image.pixelColor(14, 30) != QColor(0x50, 0x50, 0x50));
    // The add button is white inside with a black plus.
    QCOMPARE(image.pixelColor(cellCentre(3) + QPoint(-8, -8)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(cellCentre(3)), QColor(Qt::black));
}

void tst_ColorListPicker::closeDisconnects()
{
    ColorListPicker picker;
    picker.setText(QStringLiteral("a|b"));
    int edits = 0;
    connect(&picker, &ColorListPicker::editColor, this, [&] { ++edits; });
    picker.show();
    QTest::mouseClick(&picker, Qt::LeftButton, {}, cellCentre(1));
    QCOMPARE(edits, 1);
    picker.close();
    // Closing cuts the editColor connection, so the counter stays at 1. The click itself is still
    // handled: the marker moves to entry 0, which rules out that the event was simply lost.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, cellCentre(0));
    QCOMPARE(edits, 1);
    QCOMPARE(picker.editSwatchIndex(), 0);
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(tst_ColorListPicker)
#include "tst_colorlistpicker.moc"
