// DMX map scene and its cells: grid layout per zoom, coordinate conversion,
// base fixtures per width, the keyboard, and dragging a block by a cell.
#include "AddressingTestKit.h"
#include "DmxMapChannel.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// Checks how the map scene turns a DMX channel into a grid cell and back, builds its 512 base
// cells, answers keys and keeps a dragged block together. Qt Test runs a slot ending in _data
// first, then calls the slot of the same name once per row. Scene tests attach a view and create
// the base cells before they look at anything; the clamping test needs only a fixture. Channels
// run from 0 to 511, while the text on a cell runs from 1 to 512.
class tst_DmxMapScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layout_data();
    void layout();
    void baseFixtures_data();
    void baseFixtures();
    void cellChannelClamped_data();
    void cellChannelClamped();
    void testModeKeys_data();
    void testModeKeys();
    void periodTogglesBaseCells();
    void addressModeEscapeAndSelectAll();
    void baseSelectionIsNoFixtureSelection();
    void dragByCellKeepsBlockInUniverse_data();
    void dragByCellKeepsBlockInUniverse();
};

namespace {
// A view whose viewport is exactly width x height.
void sizeViewport(DmxMapView &view, int width, int height)
{
    // A frame or a scroll bar would take pixels from the viewport, and the number of columns
    // follows from the viewport's width.
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(width + 2, height + 2);
    view.show();
    // A failing QVERIFY or QCOMPARE in here returns only from this helper: the failure is
    // recorded, but the calling test carries on.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Whatever still separates the view from its viewport is measured once the window is exposed,
    // then added to the wanted size. With no difference left, the second resize asks for exactly
    // width x height.
    const QSize extra = view.size() - view.viewport()->size();
    view.resize(width + extra.width(), height + extra.height());
    QCoreApplication::processEvents();
    QCOMPARE(view.viewport()->width(), width);
}

// Returns a set, so callers compare which channels are selected and not the order in which the
// cells are stored.
QSet<int> selectedBaseChannels(const DmxMapScene &scene)
{
    QSet<int> channels;
    for (DmxMapChannel *cell : scene.m_baseChannels) {
        if (cell->isSelected())
            channels.insert(cell->m_channel);
    }
    return channels;
}
} // namespace

void tst_DmxMapScene::initTestCase()
{
    AddressingTestKit::useFixedFont();
}

void tst_DmxMapScene::layout_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("viewportWidth");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QPoint>("position");
    // QRect built from two points includes both corners. The area starts one pixel inside the
    // cell's position and ends just before the next cell: 301 to 399 for a cell 100 wide at 300.
    QTest::addColumn<QRect>("cellArea");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<int>("probeChannel");
    QTest::addColumn<QRectF>("sceneRect");

    // Cells are 100 x 50 at full scale. Channel 23 is row 2, column 3, hence (300, 100); the probe
    // (250, 120) is row 2, column 2, hence 22. 512 channels need 52 rows, so the scene is 10 * 100
    // + 2 wide and 52 * 50 + 1 high.
    QTest::newRow("100% of 1000: 10 columns")
        << 1.0 << 1000 << 23 << QPoint(300, 100) << QRect(QPoint(301, 101), QPoint(399, 149)) << QPoint(250, 120) << 22
        << QRectF(0, 0, 1002, 2601);
    // 1000 / 75 gives 13 whole columns, and 511 = 39 * 13 + 4. Row tops step by 37, the whole part
    // of 37.5, but the scene height keeps the fraction of the last row: 39 * 37 + 37.5 + 1 =
    // 1481.5.
    QTest::newRow("75% of 1000: 13 columns")
        << 0.75 << 1000 << 511 << QPoint(4 * 75, 39 * 37) << QRect(QPoint(301, 1444), QPoint(374, 1479))
        << QPoint(76, 38) << 14 << QRectF(0, 0, 977, 1481.5);
    // 60 pixels hold no whole cell, yet the grid keeps one column, so the row equals the channel
    // and the scene stays 102 wide.
    QTest::newRow("narrower than a cell: one column")
        << 1.0 << 60 << 7 << QPoint(0, 350) << QRect(QPoint(1, 351), QPoint(99, 399)) << QPoint(30, 50 * 9 + 10) << 9
        << QRectF(0, 0, 102, 511 * 50 + 51);
}

void tst_DmxMapScene::layout()
{
    QFETCH(double, scale);
    QFETCH(int, viewportWidth);
    QFETCH(int, channel);
    QFETCH(QPoint, position);
    QFETCH(QRect, cellArea);
    QFETCH(QPoint, probe);
    QFETCH(int, probeChannel);
    QFETCH(QRectF, sceneRect);

    DmxMapScene scene(false);
    DmxMapView view;
    view.setScene(&scene);
    // Connected before the view is sized, so that the resize reaches the scene and the cells are
    // laid out for the new width.
    connect(&view, &DmxMapView::mapViewResized, &scene, &DmxMapScene::reflowAllItems);
    scene.createBaseChannels(1);
    sizeViewport(view, viewportWidth, 600);
    // The scale changes last, with no resize after it, so setScale() itself has to move the cells
    // and update the scene rectangle.
    scene.setScale(scale);

    QCOMPARE(scene.channelToPoint(channel), position);
    QCOMPARE(scene.m_baseChannels.value(channel)->pos(), QPointF(position));
    QCOMPARE(scene.channelToRect(channel), cellArea);
    // The inverse of channelToPoint(), but for a point inside the cell and not just its corner.
    QCOMPARE(scene.pointToChannel(probe), probeChannel);
    QCOMPARE(scene.sceneRect(), sceneRect);
}

void tst_DmxMapScene::baseFixtures_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fixtures");
    QTest::addColumn<QList<int>>("lastChannels");

    QTest::newRow("width 1") << 1 << 512 << QList<int>{511};
    // 170 full fixtures cover channels 0 to 509, and fixture 171 takes the two left over. Width 12
    // works the same way: 42 * 12 = 504, so fixture 43 has 8 cells instead of 12.
    QTest::newRow("width 3") << 3 << 171 << QList<int>{510, 511};
    QTest::newRow("width 12") << 12 << 43 << QList<int>{504, 505, 506, 507, 508, 509, 510, 511};
}

void tst_DmxMapScene::baseFixtures()
{
    QFETCH(int, width);
    QFETCH(int, fixtures);
    QFETCH(QList<int>, lastChannels);

    DmxMapScene scene(true);
    DmxMapView view;
    view.setScene(&scene);
    // The width change alone has to create the cells; createBaseChannels() is not called here.
    scene.handleChannelWidthChanged(width);
    QCOMPARE(scene.m_baseChannels.size(), 512);

    QSet<DmxMapFixture *> seen;
    DmxMapFixture *last = nullptr;
    for (DmxMapChannel *cell : scene.m_baseChannels) {
        QVERIFY(cell->m_isBaseChannel);
        QVERIFY(!(cell->flags() & QGraphicsItem::ItemIsMovable));
        QCOMPARE(cell->zValue(), 0.0);
        // Cells are also grouped by their place within a fixture: with width 12, channel 505
        // belongs to offset 1.
        QVERIFY(scene.m_channelsByOffset.value(cell->m_channel % width).contains(cell));
        seen.insert(cell->m_fixture);
        // Ends up as the fixture of the cell visited last, so the checks below depend on the cells
        // being stored in channel order.
        last = cell->m_fixture;
    }
    QCOMPARE(seen.size(), fixtures);
    QCOMPARE(last->m_name, QStringLiteral("Fixture %1").arg(fixtures));
    QList<int> channels;
    for (DmxMapChannel *cell : last->m_channels)
        channels << cell->m_channel;
    QCOMPARE(channels, lastChannels);
    QCOMPARE(last->m_channels.last()->m_channelText, QStringLiteral("512"));
}

void tst_DmxMapScene::cellChannelClamped_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("text");
    // Requests outside 0 to 511 move to the nearer end and are not rejected. The text is the
    // clamped channel plus one, so -5 shows "1" and 600 shows "512".
    QTest::newRow("below the universe") << -5 << 0 << "1";
    QTest::newRow("above the universe") << 600 << 511 << "512";
    QTest::newRow("inside") << 41 << 41 << "42";
}

void tst_DmxMapScene::cellChannelClamped()
{
    QFETCH(int, requested);
    QFETCH(int, channel);
    QFETCH(QString, text);
    DmxMapFixture fixture(nullptr, QStringLiteral("A"), 1, 1, 1, 0);
    DmxMapChannel *cell = fixture.m_channels.first();
    cell->setChannel(requested);
    QCOMPARE(cell->m_channel, channel);
    QCOMPARE(cell->m_channelText, text);
}

void tst_DmxMapScene::testModeKeys_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QList<int>>("after");

    // With no selection, Right starts at channel 0 while Left does nothing.
    QTest::newRow("nothing selected, Right") << QList<int>{} << int(Qt::Key_Right) << false << QList<int>{0};
    QTest::newRow("nothing selected, Left") << QList<int>{} << int(Qt::Key_Left) << false << QList<int>{};
    QTest::newRow("5, Right") << QList<int>{5} << int(Qt::Key_Right) << false << QList<int>{6};
    QTest::newRow("5, Shift+Right") << QList<int>{5} << int(Qt::Key_Right) << true << QList<int>{5, 6};
    // At either end of the universe the selection stays where it is: it neither wraps round nor
    // disappears.
    QTest::newRow("511, Right") << QList<int>{511} << int(Qt::Key_Right) << false << QList<int>{511};
    // Without Shift, a range collapses to one cell. Left counts from the lowest selected channel,
    // so 3 to 7 becomes 2.
    QTest::newRow("3 to 7, Left") << QList<int>{3, 4, 5, 6, 7} << int(Qt::Key_Left) << false << QList<int>{2};
    QTest::newRow("0, Left") << QList<int>{0} << int(Qt::Key_Left) << false << QList<int>{0};
    QTest::newRow("5, Page Down") << QList<int>{5} << int(Qt::Key_PageDown) << false << QList<int>{6};
    QTest::newRow("5, Page Up") << QList<int>{5} << int(Qt::Key_PageUp) << false << QList<int>{4};
}

void tst_DmxMapScene::testModeKeys()
{
    QFETCH(QList<int>, before);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QList<int>, after);

    DmxMapScene scene(true);
    DmxMapView view;
    view.setScene(&scene);
    scene.createBaseChannels(1);
    for (int channel : before)
        scene.m_baseChannels.value(channel)->setSelected(true);

    QKeyEvent press(QEvent::KeyPress, key, shift ? Qt::ShiftModifier : Qt::NoModifier);
    // sendEvent() delivers the key straight to the scene and returns when it is handled, so no
    // window has to be shown or focused.
    QCoreApplication::sendEvent(&scene, &press);
    const QSet<int> expected(after.cbegin(), after.cend());
    QCOMPARE(selectedBaseChannels(scene), expected);
}

void tst_DmxMapScene::periodTogglesBaseCells()
{
    DmxMapScene scene(true);
    DmxMapView view;
    view.setScene(&scene);
    scene.createBaseChannels(1);
    QKeyEvent period(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    QCoreApplication::sendEvent(&scene, &period);
    // The same key selects all 512 cells when none is selected and clears them when all are.
    QCOMPARE(selectedBaseChannels(scene).size(), 512);
    QCoreApplication::sendEvent(&scene, &period);
    QCOMPARE(selectedBaseChannels(scene).size(), 0);
}

void tst_DmxMapScene::addressModeEscapeAndSelectAll()
{
    DmxMapScene scene(false);
    DmxMapView view;
    view.setScene(&scene);
    scene.createBaseChannels(1);
    scene.setBaseChannelsAreSelectable(false);
    // Three cells starting at channel 10, so the block covers 10, 11 and 12, and 13 is the first
    // base cell beyond it.
    DmxMapFixture fixture(nullptr, QStringLiteral("Block"), 7, 7, 3, 10);
    for (DmxMapChannel *cell : fixture.m_channels)
        scene.addChannel(cell);
    scene.setCollidingBaseChannelsSelectable();
    scene.reflowAllItems();

    // Only the base cells under the block can be selected.
    QVERIFY(scene.m_baseChannels.value(11)->flags() & QGraphicsItem::ItemIsSelectable);
    QVERIFY(!(scene.m_baseChannels.value(13)->flags() & QGraphicsItem::ItemIsSelectable));

    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(&scene, &selectAll);
    int total = 0, selected = 0;
    // Both arguments are outputs that get overwritten: the second call below turns selected from 3
    // back to 0.
    scene.countNonBaseChannels(total, selected);
    QCOMPARE(total, 3);
    QCOMPARE(selected, 3);

    // Qt ignores setSelected(true) on an item without the selectable flag, so this relies on
    // channel 11 lying under the block. Escape must then clear the block's cells and leave this
    // base cell selected.
    scene.m_baseChannels.value(11)->setSelected(true);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&scene, &escape);
    scene.countNonBaseChannels(total, selected);
    QCOMPARE(selected, 0);
    QVERIFY(scene.m_baseChannels.value(11)->isSelected());
    // A scene owns the items added to it and deletes those it still holds. removeItem() hands the
    // cells back first.
    for (DmxMapChannel *cell : fixture.m_channels)
        scene.removeItem(cell);
}

void tst_DmxMapScene::baseSelectionIsNoFixtureSelection()
{
    DmxMapScene scene(true);
    DmxMapView view;
    view.setScene(&scene);
    scene.createBaseChannels(4);
    QSignalSpy reports(&scene, &DmxMapScene::signalFixtureSelectionChanged);
    scene.setSelectedAllBaseChannels(true);
    QVERIFY(scene.getSelectedFixtures().isEmpty());
    QVERIFY(!reports.isEmpty());
    // Selecting base cells may be reported, but the last report must carry an empty set, in line
    // with getSelectedFixtures().
    QVERIFY(reports.last().at(0).value<QSet<quint64>>().isEmpty());
}

void tst_DmxMapScene::dragByCellKeepsBlockInUniverse_data()
{
    QTest::addColumn<int>("cellIndex");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("firstChannel");
    // Unclamped, the block would take 511 to 513, so it slides back to 509 to 511. In the next row
    // it would start at -2 and slides up to 0.
    QTest::newRow("first cell onto 511") << 0 << 511 << 509;
    QTest::newRow("last cell onto 0") << 2 << 0 << 0;
    QTest::newRow("middle cell onto 40") << 1 << 40 << 39;
}

void tst_DmxMapScene::dragByCellKeepsBlockInUniverse()
{
    QFETCH(int, cellIndex);
    QFETCH(int, target);
    QFETCH(int, firstChannel);

    DmxMapScene scene(false);
    DmxMapView view;
    view.setScene(&scene);
    view.resize(1002, 600);
    scene.createBaseChannels(1);
    DmxMapFixture fixture(nullptr, QStringLiteral("Block"), 7, 7, 3, 100);
    for (DmxMapChannel *cell : fixture.m_channels)
        scene.addChannel(cell);
    scene.reflowAllItems();
    QSignalSpy dropped(&fixture, &DmxMapFixture::signalDeviceItemDropped);

    // A drag moves the cell as a mouse move would.
    fixture.m_channels.at(cellIndex)->setPos(scene.channelToPoint(target));

    QList<int> channels;
    for (DmxMapChannel *cell : fixture.m_channels) {
        channels << cell->m_channel;
        // The dragged cell is checked too: in the first row it is dropped on 511 but has to end on
        // the grid place of 509.
        QCOMPARE(cell->pos(), QPointF(scene.channelToPoint(cell->m_channel)));
    }
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(channels, (QList<int>{firstChannel, firstChannel + 1, firstChannel + 2}));
    QCOMPARE(fixture.m_proxyDmxAddress, firstChannel);
    QVERIFY(!dropped.isEmpty());
    QCOMPARE(dropped.last().at(1).toBool(), true);
    for (DmxMapChannel *cell : fixture.m_channels)
        scene.removeItem(cell);
}

// Supplies main() for this test, so it is a program of its own. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_DmxMapScene)
#include "tst_dmxmapscene.moc"
