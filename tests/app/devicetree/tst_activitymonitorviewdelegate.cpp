/*
 * Paints single rows of an activity tree through the delegate into an off-screen image, then
 * checks colours and text positions at computed pixels. Painting also matters for input: the model
 * answers the command and cancel area queries, and the presses are routed by them, so tests that
 * press inside a row paint it first. Signal spies then tell whether a press counted as command,
 * cancel or plain click. Expected positions are worked out here from font metrics and fixed
 * offsets, so the font built here has to match the one the delegate paints with. The last test
 * runs the same delegate inside a real, shown tree view.
 */
#include "ActivityMonitorItem.h"
#include "ActivityMonitorModel.h"
#include "ActivityMonitorViewDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using Item = ActivityMonitorItem;

namespace {
// Logical pixels. The right edge R used in the position formulas is WIDTH - 1 = 359, because
// QRect::right() is inclusive.
constexpr int WIDTH = 360;
constexpr int ROW = 30;
const QColor BACKGROUND(0xF5, 0xF5, 0xF5);
const QColor LINE(0xC4, 0xC4, 0xC4);
const QColor HOVER(0x1B, 0x57, 0x8E);
const QColor ERROR_RED(0xE5, 0x48, 0x4D);

// Compares channel by channel and ignores alpha. Callers pass larger tolerances where antialiasing
// blends an image or text with the background.
bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Rendered rows in logical coordinates over an image of the application's
// device pixel ratio.
struct Render
{
    QImage image;
    qreal ratio = 1;

    // QImage::pixelColor() takes physical pixels even when the image has a device pixel ratio,
    // hence the scaling here.
    QColor at(int x, int y) const { return image.pixelColor(int(x * ratio), int(y * ratio)); }
    // Any pixel of the logical rectangle close to the colour.
    bool has(const QRect &area, const QColor &colour, int tolerance = 10) const
    {
        // At ratio 2 the logical rectangle (331, 10, 16, 9) becomes (662, 20, 32, 18), so columns
        // 662 to 693 are searched. The loops use <= because right() and bottom() are inclusive.
        const QRect physical(int(area.left() * ratio), int(area.top() * ratio), int(area.width() * ratio),
                             int(area.height() * ratio));
        for (int y = physical.top(); y <= physical.bottom(); ++y)
            for (int x = physical.left(); x <= physical.right(); ++x)
                if (near(image.pixelColor(x, y), colour, tolerance))
                    return true;
        return false;
    }
    // First logical column of the area with a pixel that is not background.
    int firstInk(const QRect &area) const
    {
        // Columns form the outer loop so that the leftmost hit wins, whichever row it is in. One
        // physical pixel is sampled per logical pixel.
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (!near(at(x, y), BACKGROUND, 24))
                    return x;
        // A blank area gives -1, which fails the lower bound of the position checks and is also
        // compared directly where an area has to be empty.
        return -1;
    }
};

Render paintRow(ActivityMonitorViewDelegate &delegate, const QModelIndex &index, QStyle::State extra = {})
{
    Render render;
    render.ratio = qApp->devicePixelRatio();
    // The image is allocated in physical pixels; setting the ratio afterwards lets the painter and
    // the delegate work in logical coordinates.
    render.image = QImage(int(WIDTH * render.ratio), int(ROW * render.ratio), QImage::Format_ARGB32);
    render.image.setDevicePixelRatio(render.ratio);
    // Magenta is far from BACKGROUND, so any spot the delegate leaves unpainted shows up as ink or
    // fails a background check.
    render.image.fill(Qt::magenta);
    QPainter painter(&render.image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, WIDTH, ROW);
    option.state = QStyle::State_Enabled | extra;
    delegate.paint(&painter, option, index);
    return render;
}

// Font for the expected text widths. At a ratio of 2 or more it is fixed at 12 points; if the
// delegate's choice differed, every position derived from these metrics would shift.
QFont paintFont(bool bold)
{
    QFont font = QApplication::font();
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    if (qApp->devicePixelRatio() >= 2)
        font.setPointSize(12);
    return font;
}

// Where the "Cancel task" text of a waiting row starts.
int cancelTextX()
{
    // Left margin of 10, the width of the description in the normal weight, then a gap of 5.
    return 10 + QFontMetrics(paintFont(false)).horizontalAdvance(QStringLiteral("Waiting")) + 5;
}

// Sends a press straight to the delegate. The default option carries no row rectangle, so the
// position is given in the coordinates the row was painted with. A failing QVERIFY returns only
// from this helper; the calling test is marked failed but runs on.
void press(ActivityMonitorViewDelegate &delegate, ActivityMonitorModel &model, const QModelIndex &index,
           QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(position), QPointF(position), button, button, Qt::NoModifier);
    QVERIFY(delegate.editorEvent(&event, &model, QStyleOptionViewItem(), index));
}
} // namespace

class tst_ActivityMonitorViewDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, and calls a slot ending in _data first to fill the
    // rows its namesake fetches.
    void titleRowAlone();
    void titleRowCount_data();
    void titleRowCount();
    void errorTaskRow();
    void completeTaskRow();
    void pendingTaskRowOffersCancel();
    void hoveredCancelText();
    void subTaskText_data();
    void subTaskText();
    void nonPressEventsAreSwallowed();
    void viewRendersAllRows();

private:
    // Handed to the delegates that paint off-screen. It is never shown or given a model, so the
    // tests can share it.
    QTreeView m_view;
};

void tst_ActivityMonitorViewDelegate::titleRowAlone()
{
    // A fresh model already has its title row at the top level, which is why nothing is appended
    // here.
    ActivityMonitorModel model;
    ActivityMonitorViewDelegate delegate(&m_view);
    const QModelIndex title = model.index(0, 0);
    const Render render = paintRow(delegate, title);
    QCOMPARE(render.at(2, 2), BACKGROUND);
    QCOMPARE(render.at(WIDTH / 2, ROW - 1), LINE);
    QCOMPARE(render.at(1, ROW - 1), LINE);
    // Arrow (collapse image while the row is not open) at R - 20 - 8.
    const int p = WIDTH - 1 - 20 - 8;
    // With p = 359 - 28 = 331 the arrow is looked for in columns 331 to 346. The next check covers
    // columns 291 to 328, where a task count would leave dark pixels.
    QVERIFY(render.has(QRect(p, 10, 16, 9), Qt::black, 60));
    QVERIFY(!render.has(QRect(p - 40, 2, 38, ROW - 4), Qt::black, 60));
    // The command area reaches from the arrow's left edge to the right edge over the full row
    // height, so it is larger than the image.
    QVERIFY(model.itemCmdButtonContains(title, QPoint(p, 0)));
    QVERIFY(model.itemCmdButtonContains(title, QPoint(WIDTH - 1, ROW - 1)));
    QVERIFY(!model.itemCmdButtonContains(title, QPoint(p - 1, 5)));
    // Bold title from L + 10.
    const int ink = render.firstInk(QRect(0, 2, 60, ROW - 6));
    // The slack of two pixels leaves room for the first glyph's side bearing. The scanned rows end
    // at 25, above the separator line at 29.
    QVERIFY2(ink >= 10 && ink <= 12, qPrintable(QString::number(ink)));

    QSignalSpy command(&delegate, &ActivityMonitorViewDelegate::itemCommandButtonClicked);
    QSignalSpy clicked(&delegate, &ActivityMonitorViewDelegate::itemClicked);
    press(delegate, model, title, QPoint(p + 3, 12));
    QCOMPARE(command.count(), 1);
    // A right press on the arrow emits no command. The single itemClicked counted below also
    // proves that neither press on the arrow was reported as a plain click.
    press(delegate, model, title, QPoint(p + 3, 12), Qt::RightButton);
    QCOMPARE(command.count(), 1);
    press(delegate, model, title, QPoint(40, 12));
    QCOMPARE(clicked.count(), 1);

    // Open rows show the other arrow.
    const Render open = paintRow(delegate, title, QStyle::State_Open);
    QVERIFY(open.image != render.image);
}

void tst_ActivityMonitorViewDelegate::titleRowCount_data()
{
    QTest::addColumn<int>("tasks");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("count");
    QTest::newRow("one task") << 1 << "Network activity"
                              << "1 task";
    QTest::newRow("two tasks") << 2 << "Network activity"
                               << "2 tasks";
    // Widened in the test until the count must follow the title.
    QTest::newRow("wide title") << 2 << ""
                                << "2 tasks";
}

void tst_ActivityMonitorViewDelegate::titleRowCount()
{
    QFETCH(int, tasks);
    QFETCH(QString, title);
    QFETCH(QString, count);
    const QFontMetrics bold(paintFont(true));
    const int r = WIDTH - 1;
    if (title.isEmpty()) {
        title = QStringLiteral("Network");
        // Grows the title until its end plus 15 lies at least 8 pixels beyond the right-aligned
        // position. With a count 50 wide that position is 359 - 50 - 45 = 264, so the loop stops
        // once the title width plus 15 reaches 272, and qMax below picks the title side.
        while (bold.horizontalAdvance(title) + 15 < r - bold.horizontalAdvance(count) - 45 + 8)
            title += QStringLiteral(" x");
    }
    ActivityMonitorModel model;
    model.getTitleItem()->setTitle(title);
    for (int i = 0; i < tasks; ++i)
        model.appendItem(QStringLiteral("t"), Item::TASK)->setTaskState(Item::RUNNING);
    ActivityMonitorViewDelegate delegate(&m_view);
    const QModelIndex index = model.index(0, 0);
    const Render render = paintRow(delegate, index);
    // Never less than L + W + 15.
    const int x = qMax(r - bold.horizontalAdvance(count) - 45, bold.horizontalAdvance(title) + 15);
    // Nothing between the title's end and the spinner left of the count.
    const int spinnerLeft = x - 30 - 5;
    // The spinner is 30 wide and ends 5 before the count: for x = 264 it is searched in columns
    // 229 to 258.
    QVERIFY(render.has(QRect(spinnerLeft, 0, 30, ROW - 1), QColor(0x1B, 0x57, 0x8E), 40));
    // Scanning starts one column before x, so text drawn too far left is caught as well.
    const int ink = render.firstInk(QRect(x - 1, 2, 12, ROW - 6));
    QVERIFY2(ink >= x && ink <= x + 2, qPrintable(QStringLiteral("%1 vs %2").arg(ink).arg(x)));
    // A completed title row shows no state image.
    model.getTitleItem()->setData(int(Item::COMPLETE), Qt::CheckStateRole, 0);
    const Render done = paintRow(delegate, index);
    QVERIFY(!done.has(QRect(spinnerLeft, 0, 30, ROW - 1), QColor(0x1B, 0x57, 0x8E), 40));
}

void tst_ActivityMonitorViewDelegate::errorTaskRow()
{
    ActivityMonitorModel model;
    // The newline splits the text: the first part is the title in the upper half, the rest is the
    // description in the lower half.
    Item *task = model.appendItem(QStringLiteral("Read\nFailed"), Item::TASK);
    task->setTaskState(Item::ERROR_STATE);
    ActivityMonitorViewDelegate delegate(&m_view);
    // Tasks are children of the title row, so the title index is the parent here.
    const QModelIndex index = model.index(0, 0, model.index(0, 0));
    const Render render = paintRow(delegate, index);
    // Error image under the title at L + 10, centred on 3H/4.
    const int imageTop = (3 * ROW) / 4 - 13 / 2;
    // Integer division gives imageTop = 22 - 6 = 16, so the image covers rows 16 to 28 and stops
    // just above the bottom line. The next check makes sure it does not start left of column 10.
    QVERIFY(render.has(QRect(10, imageTop, 14, 13), ERROR_RED, 40));
    QVERIFY(!render.has(QRect(0, imageTop, 9, 13), ERROR_RED, 40));
    // The description starts at L + 14 + 15.
    const int ink = render.firstInk(QRect(26, ROW / 2, 20, ROW / 2 - 1));
    // The scan begins at column 26 because the error image occupies columns 10 to 23 and would
    // otherwise be taken for text.
    QVERIFY2(ink >= 29 && ink <= 31, qPrintable(QString::number(ink)));
    // No "Cancel task": the cancel area stays the null rectangle.
    for (int x = 0; x < WIDTH; x += 5)
        QVERIFY(!model.itemCancelButtonContains(index, QPoint(x, ROW * 3 / 4)));
    // The cancel image is the command button at the right.
    const int p = WIDTH - 1 - 20 - 7;
    // Here p is 332, one pixel further right than the title row's arrow, and the area again covers
    // the full height.
    QVERIFY(model.itemCmdButtonContains(index, QPoint(p, 0)));
    QVERIFY(!model.itemCmdButtonContains(index, QPoint(p - 1, 10)));
    QSignalSpy command(&delegate, &ActivityMonitorViewDelegate::itemCommandButtonClicked);
    press(delegate, model, index, QPoint(p + 5, 15));
    QCOMPARE(command.count(), 1);
    QCOMPARE(command.at(0).at(0).value<QModelIndex>(), index);
}

void tst_ActivityMonitorViewDelegate::completeTaskRow()
{
    ActivityMonitorModel model;
    Item *task = model.appendItem(QStringLiteral("Read\nDone"), Item::TASK);
    task->setTaskState(Item::COMPLETE);
    ActivityMonitorViewDelegate delegate(&m_view);
    const QModelIndex index = model.index(0, 0, model.index(0, 0));
    const Render render = paintRow(delegate, index);
    // A completed task has no image at the right, so the last columns must hold nothing dark.
    QVERIFY(!render.has(QRect(WIDTH - 60, 0, 59, ROW), Qt::black, 90));
    QSignalSpy clicked(&delegate, &ActivityMonitorViewDelegate::itemClicked);
    QSignalSpy command(&delegate, &ActivityMonitorViewDelegate::itemCommandButtonClicked);
    QSignalSpy cancel(&delegate, &ActivityMonitorViewDelegate::itemCancelButtonClicked);
    // The points cover the left edge, the place where other rows have their command area, and the
    // lower half where a waiting row offers cancelling. All three must end up as plain clicks.
    for (const QPoint point : {QPoint(5, 5), QPoint(WIDTH - 10, 15), QPoint(80, 25)})
        press(delegate, model, index, point);
    QCOMPARE(clicked.count(), 3);
    QCOMPARE(command.count(), 0);
    QCOMPARE(cancel.count(), 0);
}

void tst_ActivityMonitorViewDelegate::pendingTaskRowOffersCancel()
{
    ActivityMonitorModel model;
    // No state is set: a newly appended task counts as waiting.
    model.appendItem(QStringLiteral("Discover\nWaiting"), Item::TASK);
    ActivityMonitorViewDelegate delegate(&m_view);
    const QModelIndex index = model.index(0, 0, model.index(0, 0));
    // The image is not needed; the row is painted so that the cancel area exists for the checks
    // below.
    paintRow(delegate, index);
    const QFontMetrics bold(paintFont(true));
    const int x = cancelTextX();
    // The area is as wide as the text in bold, although its start is measured with the normal
    // weight.
    const int width = bold.horizontalAdvance(QStringLiteral("Cancel task"));
    QVERIFY(model.itemCancelButtonContains(index, QPoint(x, ROW / 2)));
    // The area fills the lower half, rows 15 to 29, and excludes column x + width.
    QVERIFY(model.itemCancelButtonContains(index, QPoint(x + width - 1, ROW / 2 + ROW / 2 - 1)));
    QVERIFY(!model.itemCancelButtonContains(index, QPoint(x + width, ROW / 2)));
    QVERIFY(!model.itemCancelButtonContains(index, QPoint(x, ROW / 2 - 1)));
    // No command image yet, so no command area.
    QVERIFY(!model.itemCmdButtonContains(index, QPoint(WIDTH - 10, 15)));

    QSignalSpy cancel(&delegate, &ActivityMonitorViewDelegate::itemCancelButtonClicked);
    QSignalSpy clicked(&delegate, &ActivityMonitorViewDelegate::itemClicked);
    press(delegate, model, index, QPoint(x + 2, ROW - 3));
    QCOMPARE(cancel.count(), 1);
    // A right press inside the cancel area is ignored altogether: it neither cancels nor falls
    // through to itemClicked.
    press(delegate, model, index, QPoint(x + 2, ROW - 3), Qt::RightButton);
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(clicked.count(), 0);
}

void tst_ActivityMonitorViewDelegate::hoveredCancelText()
{
    ActivityMonitorModel model;
    model.appendItem(QStringLiteral("Discover\nWaiting"), Item::TASK);
    ActivityMonitorViewDelegate delegate(&m_view);
    const QModelIndex index = model.index(0, 0, model.index(0, 0));
    const int x = cancelTextX();
    const QRect area(x, ROW / 2, 60, ROW / 2);
    // The same row is painted twice and only State_MouseOver differs, so the colour must come from
    // hovering.
    QVERIFY(!paintRow(delegate, index).has(area, HOVER, 12));
    QVERIFY(paintRow(delegate, index, QStyle::State_MouseOver).has(area, HOVER, 12));
}

void tst_ActivityMonitorViewDelegate::subTaskText_data()
{
    QTest::addColumn<bool>("withSpinner");
    QTest::addColumn<int>("textLeft");
    QTest::newRow("no state image") << false << 40;
    // The spinner takes columns 10 to 39, and the text moves from 40 to 50 to keep a gap.
    QTest::newRow("spinner") << true << 50;
}

void tst_ActivityMonitorViewDelegate::subTaskText()
{
    QFETCH(bool, withSpinner);
    QFETCH(int, textLeft);
    ActivityMonitorModel model;
    Item *task = model.appendItem(QStringLiteral("t"), Item::TASK);
    Item *step = model.appendItem(QStringLiteral("Hxu discovery"), Item::SUB_TASK, task);
    if (withSpinner)
        step->setTaskState(Item::RUNNING);
    ActivityMonitorViewDelegate delegate(&m_view);
    // Three levels deep: title row, then task, then sub task.
    const QModelIndex index = model.index(0, 0, model.index(0, 0, model.index(0, 0)));
    const Render render = paintRow(delegate, index);
    const int ink = render.firstInk(QRect(textLeft - 4, 2, 20, ROW - 4));
    QVERIFY2(ink >= textLeft && ink <= textLeft + 2, qPrintable(QString::number(ink)));
    // Without a state, columns 0 to 35 must be blank over the full height. That includes the last
    // pixel row, so no separator line may start there, unlike in the title row.
    if (withSpinner)
        QVERIFY(render.has(QRect(10, 0, 30, ROW), QColor(0x1B, 0x57, 0x8E), 40));
    else
        QCOMPARE(render.firstInk(QRect(0, 0, textLeft - 4, ROW)), -1);
    QVERIFY(!model.itemCmdButtonContains(index, QPoint(WIDTH - 5, 15)));
}

void tst_ActivityMonitorViewDelegate::nonPressEventsAreSwallowed()
{
    ActivityMonitorModel model;
    ActivityMonitorViewDelegate delegate(&m_view);
    QSignalSpy clicked(&delegate, &ActivityMonitorViewDelegate::itemClicked);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // editorEvent() returns true even for events it does nothing with, which marks them as
    // handled.
    QVERIFY(delegate.editorEvent(&release, &model, QStyleOptionViewItem(), model.index(0, 0)));
    QEvent other(QEvent::KeyPress);
    // This is a bare QEvent with a key type, not a QKeyEvent, so the delegate has to check the
    // type before casting to a mouse event.
    QVERIFY(delegate.editorEvent(&other, &model, QStyleOptionViewItem(), model.index(0, 0)));
    QCOMPARE(clicked.count(), 0);
}

void tst_ActivityMonitorViewDelegate::viewRendersAllRows()
{
    ActivityMonitorModel model;
    Item *running = model.appendItem(QStringLiteral("Discover and read\nReading"), Item::TASK);
    model.appendItem(QStringLiteral("Discovering supplies"), Item::SUB_TASK, running)->setTaskState(Item::RUNNING);
    Item *failed = model.appendItem(QStringLiteral("Firmware update\nFailed"), Item::TASK);
    failed->setTaskState(Item::ERROR_STATE);
    QTreeView view;
    view.setModel(&model);
    auto *delegate = new ActivityMonitorViewDelegate(&view, &view);
    view.setItemDelegate(delegate);
    view.setHeaderHidden(true);
    // Without indentation nested rows start at column 0, which the check of failedRect.left()
    // relies on.
    view.setIndentation(0);
    view.setStyleSheet(QStringLiteral("QTreeView::item { min-height: 30px; }"));
    view.resize(WIDTH, 200);
    // Children of collapsed rows have no visual rectangle, so everything is expanded before
    // positions are queried.
    view.expandAll();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Grabbing renders the viewport and thereby paints the rows. The result is in physical pixels,
    // so probes are scaled by its ratio.
    const QImage image = view.viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect failedRect = view.visualRect(model.index(1, 0, model.index(0, 0)));
    QVERIFY(failedRect.height() >= 30);
    QCOMPARE(failedRect.left(), 0);
    QCOMPARE(image.pixelColor(int(2 * ratio), int((failedRect.top() + 2) * ratio)), BACKGROUND);
    // The command area of each painted row spans its full height.
    const QModelIndex failedIndex = model.index(1, 0, model.index(0, 0));
    // Areas are in viewport coordinates here, not relative to the row, because the view paints
    // each row at its own offset.
    QVERIFY(model.itemCmdButtonContains(failedIndex, QPoint(failedRect.right(), failedRect.bottom())));
    // This full click happens before the spy exists, so the count of one below belongs to the
    // later press alone.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(failedRect.right() - 10, failedRect.center().y()));
    QSignalSpy command(delegate, &ActivityMonitorViewDelegate::itemCommandButtonClicked);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(failedRect.right() - 10, failedRect.center().y()));
    QCOMPARE(command.count(), 1);
    QCOMPARE(command.at(0).at(0).value<QModelIndex>(), failedIndex);
}

QTEST_MAIN(tst_ActivityMonitorViewDelegate)
#include "tst_activitymonitorviewdelegate.moc"
