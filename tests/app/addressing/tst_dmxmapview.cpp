// DMX map view: drops of dragged fixtures land where the highlight showed
// them; the payload reader stops at bad records; foreign drags are refused;
// mouse presses and resizing.
#include "AddressingTestKit.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"
#include "FixtureDragPayload.h"

#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using AddressingTestKit::payload;
using AddressingTestKit::Payload;

// QTest runs the private slots in declaration order, calling init() before each test function and
// each data row. Drag events are built by hand and sent straight to the viewport, so no real QDrag
// exists and results can be checked as soon as sendEvent() returns. Tests that need a laid-out map
// build a Rig; its geometry of ten 100 x 50 pixel cells per row is what makes the hard-coded
// points below name particular channels.
class tst_DmxMapView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void dropLandsOnChannel_data();
    void dropLandsOnChannel();
    void highlightIsLowerTwoThirds();
    void payloadReader_data();
    void payloadReader();
    void payloadFromPythonStruct();
    void otherFormatsRefused();
    void dragsWithoutSourceRefused();
    void rightPressIgnored();
    void resizeReportsBeforeScrollRanges();

private:
    // A shown view over a one-universe scene, with a fixed size so that pixel positions can be
    // written as constants.
    struct Rig
    {
        // Declared before the view, so the view is destroyed first while the scene it displays
        // still exists.
        DmxMapScene scene{false};
        DmxMapView view;
        Rig()
        {
            view.setScene(&scene);
            view.setFrameShape(QFrame::NoFrame);
            // Hidden scroll bars take no width from the viewport, yet the vertical bar keeps its
            // range and value, so tests can still scroll through it.
            view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Connected before resize() and show(), so the first reported size already lays the
            // channels out. Without it the cells would not follow the viewport width.
            QObject::connect(&view, &DmxMapView::mapViewResized, &scene, &DmxMapScene::reflowAllItems);
            scene.createBaseChannels(1);
            // Leaves a viewport 1000 pixels wide, which dropLandsOnChannel() asserts before it
            // relies on any coordinates.
            view.resize(1002, 402);
            view.show();
            QTest::qWaitForWindowExposed(&view);
        }
    };
    // The caller owns the result; drag and drop events only refer to it. It must outlive every
    // event built on it, which is why the tests hold it in a unique_ptr.
    static QMimeData *mime(const QByteArray &data)
    {
        auto *m = new QMimeData;
        m->setData(QStringLiteral("fixture/x-fixture"), data);
        return m;
    }
    // Plays a drag from enter to move and, when drop is true, the drop. With drop false the drag
    // stays hovering, so the highlight can be examined. Each event is sent whether or not the one
    // before was accepted, so a refused drag still reaches the later handlers.
    static void drag(QWidget *viewport, QMimeData *data, const QPoint &at, bool drop)
    {
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        if (drop) {
            QDropEvent dropEvent(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &dropEvent);
        }
    }
};

void tst_DmxMapView::initTestCase()
{
    AddressingTestKit::useFixedFont();
}

void tst_DmxMapView::init()
{
    // The hand-made events have no source widget, so the view would refuse them without this. The
    // setting is static and dragsWithoutSourceRefused() turns it off, hence the reset before every
    // test.
    DmxMapView::setAcceptDragsWithoutSource(true);
}

// Scene points map to channels by row and column: (250, 320) is row 6, column 2, so channel 62.
// The starts column holds one expected start per record, each following the previous record's
// channels.
void tst_DmxMapView::dropLandsOnChannel_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QPoint>("scenePoint");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<int>("firstHighlighted");
    QTest::addColumn<int>("lastHighlighted");

    // The highlight columns give the first and last channel of the whole block, not of one record.
    QTest::newRow("scrolled by 300") << 300 << QPoint(250, 320) << QList<int>{1} << QList<int>{62} << 62 << 62;
    // 9 channels over channel 508 move back to end at 511.
    QTest::newRow("three over 508") << 2201 << QPoint(850, 2520) << QList<int>{3, 4, 2} << QList<int>{503, 506, 510}
                                    << 503 << 511;
    // The 4 channels fit after channel 20, so nothing moves and the block covers 20 to 23.
    QTest::newRow("one of 4 on 20") << 0 << QPoint(50, 120) << QList<int>{4} << QList<int>{20} << 20 << 23;
    // More than a universe: the first start stays at 0.
    QTest::newRow("600 channels") << 0 << QPoint(350, 30) << QList<int>{300, 300} << QList<int>{0, 300} << 0 << 511;
}

void tst_DmxMapView::dropLandsOnChannel()
{
    QFETCH(int, scroll);
    QFETCH(QPoint, scenePoint);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, starts);
    QFETCH(int, firstHighlighted);
    QFETCH(int, lastHighlighted);

    // A new rig for each row, so no scroll position or highlight carries over from the row before.
    Rig rig;
    QCOMPARE(rig.view.viewport()->width(), 1000);
    rig.view.verticalScrollBar()->setValue(scroll);
    // The scroll bar limits the value to its range, so the position reached can be below the one
    // asked for, as may happen with 2201. Later conversions use the real value, and the check
    // below only demands that it came within 50 pixels.
    const int value = rig.view.verticalScrollBar()->value();
    QVERIFY(value > scroll - 50);
    // Events carry viewport coordinates, so the scroll offset is taken off the scene point.
    const QPoint at = scenePoint - QPoint(0, value);

    QList<Payload> records;
    for (int i = 0; i < counts.size(); ++i)
        records << Payload{0x100 + i, 0x200 + i, counts.at(i)};
    // The serial numbers and uids of the records differ by index, so a swapped field or a changed
    // record order shows up in the signal arguments.
    QSignalSpy dropped(&rig.view, &DmxMapView::fixtureDropped);
    std::unique_ptr<QMimeData> data(mime(payload(records)));
    drag(rig.view.viewport(), data.get(), at, false);

    // The region is in viewport coordinates, so the channel rectangles are shifted by the scroll
    // value before comparing. The sample points lie 2 pixels above the cell's bottom edge because
    // the upper part of a cell is not highlighted.
    const QRegion region = rig.view.highlightRegion();
    const QRect first = rig.scene.channelToRect(firstHighlighted).translated(0, -value);
    const QRect last = rig.scene.channelToRect(lastHighlighted).translated(0, -value);
    QVERIFY(region.contains(QPoint(first.left() + 2, first.bottom() - 2)));
    QVERIFY(region.contains(QPoint(last.right() - 2, last.bottom() - 2)));
    // The channel just before the block must stay unmarked, which catches a highlight that starts
    // too early. Channel 0 has no predecessor, so the 600-channel row skips this.
    if (firstHighlighted > 0) {
        const QRect before = rig.scene.channelToRect(firstHighlighted - 1).translated(0, -value);
        QVERIFY(!region.contains(QPoint(before.center().x(), before.bottom() - 2)));
    }

    // Built here and not through drag(), because the test has to read isAccepted() from the event
    // itself.
    QDropEvent dropEvent(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.view.viewport(), &dropEvent);
    QVERIFY(dropEvent.isAccepted());
    // One signal per record, in payload order, carrying serial number, uid and start channel. For
    // counts 3, 4, 2 on channel 508 the starts are 512 - 9 = 503, then 503 + 3 = 506, then 506 + 4
    // = 510.
    QCOMPARE(dropped.size(), starts.size());
    for (int i = 0; i < starts.size(); ++i) {
        QCOMPARE(dropped.at(i).at(0).toULongLong(), quint64(0x100 + i));
        QCOMPARE(dropped.at(i).at(1).toULongLong(), quint64(0x200 + i));
        QCOMPARE(dropped.at(i).at(2).toInt(), starts.at(i));
    }
    // The drop must also remove the highlight, or it would stay painted after the drag has ended.
    QVERIFY(rig.view.highlightRegion().isEmpty());
}

void tst_DmxMapView::highlightIsLowerTwoThirds()
{
    Rig rig;
    std::unique_ptr<QMimeData> data(mime(payload({{1, 1, 1}})));
    // Channel 14 is in row 1, column 4. Its scene point is used directly as a viewport point,
    // which relies on the new rig being scrolled to the top.
    const QPoint cell = rig.scene.channelToPoint(14);
    drag(rig.view.viewport(), data.get(), cell + QPoint(50, 25), false);
    // QRect built from two points includes both corners, so this is 99 pixels wide and covers rows
    // 17 to 49, 33 of the cell's 50 rows. Comparing whole regions also rules out extra marked
    // areas.
    QCOMPARE(rig.view.highlightRegion(),
             QRegion(QRect(QPoint(cell.x() + 1, cell.y() + 17), QPoint(cell.x() + 99, cell.y() + 49))));
    QCoreApplication::processEvents();
    const QImage image = rig.view.viewport()->grab().toImage();
    // Checks the painted result as well as the region: row 45 is inside the highlight and shows
    // its exact colour, while row 10 is above it and must not.
    QCOMPARE(image.pixelColor(cell + QPoint(60, 45)), QColor(229, 242, 254));
    QCOMPARE(image.pixelColor(cell + QPoint(50, 10)) == QColor(229, 242, 254), false);

    // A drag that leaves without dropping has to clear the highlight too.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(rig.view.viewport(), &leave);
    QVERIFY(rig.view.highlightRegion().isEmpty());
}

// Rows pair raw bytes with the channel counts the reader should return. A record with a count
// outside 1 to 512 is skipped and reading goes on with the next one, while an incomplete record at
// the end is dropped.
void tst_DmxMapView::payloadReader_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<int>>("counts");

    const QByteArray two = payload({{1, 2, 3}, {4, 5, 6}});
    QTest::newRow("two records") << two << QList<int>{3, 6};
    QTest::newRow("empty") << QByteArray() << QList<int>{};
    // A record takes 20 bytes, so 39 bytes hold one whole record and one that lacks its last byte.
    QTest::newRow("short second record") << two.left(20 + 19) << QList<int>{3};
    QTest::newRow("one byte") << QByteArray(1, '\x01') << QList<int>{};
    // The largest int would overflow if it were added to a running total of channels. The valid
    // record after it must still be read.
    QTest::newRow("count 2147483647") << payload({{1, 2, 2147483647}, {3, 4, 5}}) << QList<int>{5};
    // 512, a full universe, is the largest count accepted; the 513 row tests the value just above
    // it.
    QTest::newRow("count 0 and -1") << payload({{1, 2, 0}, {3, 4, -1}, {5, 6, 512}}) << QList<int>{512};
    QTest::newRow("count 513") << payload({{1, 2, 513}}) << QList<int>{};
}

void tst_DmxMapView::payloadReader()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<int>, counts);
    QElapsedTimer clock;
    clock.start();
    const auto records = FixtureDragPayload::read(data);
    QList<int> read;
    for (const auto &r : records)
        read << r.channelCount;
    QCOMPARE(read, counts);

    // A drop of the same data ends at once and emits one start per record.
    Rig rig;
    // The same bytes also go through the view, so a record the reader rejects must not produce a
    // signal either.
    QSignalSpy dropped(&rig.view, &DmxMapView::fixtureDropped);
    std::unique_ptr<QMimeData> m(mime(data));
    drag(rig.view.viewport(), m.get(), QPoint(10, 10), true);
    QCOMPARE(dropped.size(), counts.size());
    // The third argument is the start channel, which must lie inside the universe whatever the
    // payload contained.
    for (const QList<QVariant> &args : dropped)
        QVERIFY(args.at(2).toInt() >= 0 && args.at(2).toInt() <= 511);
}

// Checks the byte layout against an independent packer. The format '>qqi' means big-endian without
// padding: two signed 64-bit numbers and one signed 32-bit number, 8 + 8 + 4 = 20 bytes per
// record. The first serial number needs more than 32 bits and the second is negative, so
// truncation or a lost sign would be noticed.
void tst_DmxMapView::payloadFromPythonStruct()
{
    const QString script = QStringLiteral("import struct, sys\n"
                                          "recs = [(0x1234567890AB, 0x1234567890AB, 3), (-2, 7, 512), (9, 9, 4)]\n"
                                          "sys.stdout.buffer.write(b''.join(struct.pack('>qqi', *r) for r in recs))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    // Also false when the interpreter cannot be started, so the test fails on a machine without
    // Python at this path.
    QVERIFY(python.waitForFinished(30000));
    const QByteArray bytes = python.readAllStandardOutput();
    QCOMPARE(bytes.size(), 3 * FixtureDragPayload::RecordSize);
    const auto records = FixtureDragPayload::read(bytes);
    // Must come before the at() calls, which require a valid index; a failed QCOMPARE leaves the
    // function.
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).serialNum, qint64(0x1234567890ABLL));
    QCOMPARE(records.at(1).serialNum, qint64(-2));
    QCOMPARE(records.at(1).uid, qint64(7));
    QCOMPARE(records.at(1).channelCount, 512);
    QCOMPARE(records.at(2).channelCount, 4);
    // Our test writer and the Python packer agree byte for byte.
    QCOMPARE(payload({{0x1234567890ABLL, 0x1234567890ABLL, 3}, {-2, 7, 512}, {9, 9, 4}}), bytes);
}

// Sends plain text through enter, move and drop one at a time, so that acceptance can be read from
// the enter and move events. The drop is judged by the absence of a signal.
void tst_DmxMapView::otherFormatsRefused()
{
    Rig rig;
    QMimeData text;
    text.setText(QStringLiteral("Light 1"));
    QSignalSpy dropped(&rig.view, &DmxMapView::fixtureDropped);
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.view.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QDragMoveEvent move(QPoint(20, 20), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.view.viewport(), &move);
    QVERIFY(!move.isAccepted());
    QVERIFY(rig.view.highlightRegion().isEmpty());
    QDropEvent drop(QPoint(20, 20), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.view.viewport(), &drop);
    QVERIFY(dropped.isEmpty());
}

void tst_DmxMapView::dragsWithoutSourceRefused()
{
    // Set before the rig is built. The payload is valid, so the missing source is the only reason
    // left for a refusal.
    DmxMapView::setAcceptDragsWithoutSource(false);
    Rig rig;
    QSignalSpy dropped(&rig.view, &DmxMapView::fixtureDropped);
    std::unique_ptr<QMimeData> data(mime(payload({{1, 2, 3}})));
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.view.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    // Goes through move and drop as well, since the refusal must hold in those handlers and not
    // just on enter.
    drag(rig.view.viewport(), data.get(), QPoint(20, 20), true);
    QVERIFY(dropped.isEmpty());
    QVERIFY(rig.view.highlightRegion().isEmpty());
}

void tst_DmxMapView::rightPressIgnored()
{
    Rig rig;
    QSignalSpy cleared(&rig.view, &DmxMapView::clearFixtureTableSelection);
    // Makes selection possible at all; otherwise an empty selection after the right click would
    // prove nothing.
    rig.scene.setBaseChannelsAreSelectable(true);
    QTest::mouseClick(rig.view.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(150, 25));
    QCOMPARE(cleared.size(), 0);
    QVERIFY(rig.scene.selectedItems().isEmpty());
    // The same point with the left button is the control: it emits the signal once and selects one
    // item, which shows that the right click above did hit a channel.
    QTest::mouseClick(rig.view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 25));
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(rig.scene.selectedItems().size(), 1);
}

// Checks that the scroll range belongs to the layout made for the new size. The slot reflows the
// scene while the resize is being reported, so a range worked out from the earlier scene rectangle
// would not match. It avoids Rig because it needs its own slot to record the reports.
void tst_DmxMapView::resizeReportsBeforeScrollRanges()
{
    DmxMapScene scene(false);
    DmxMapView view;
    view.setScene(&scene);
    view.setFrameShape(QFrame::NoFrame);
    scene.createBaseChannels(1);
    QList<QRectF> rectsAtReport;
    connect(&view, &DmxMapView::mapViewResized, &scene, [&]() {
        scene.reflowAllItems();
        rectsAtReport << scene.sceneRect();
    });
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(502, 402);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!rectsAtReport.isEmpty());
    const QRectF rect = scene.sceneRect();
    // The scene is 2 pixels wider than the 500 pixel viewport.
    QCOMPARE(rect.width(), 500.0 + 2);
    // The furthest scroll position is the scene height less the visible height, both taken after
    // the reflow.
    QCOMPARE(view.verticalScrollBar()->maximum(), int(rect.height() - view.viewport()->height()));
}

QTEST_MAIN(tst_DmxMapView)
#include "tst_dmxmapview.moc"
