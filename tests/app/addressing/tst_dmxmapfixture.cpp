// DMX map fixture: where its block is built and moved, its serial text,
// selection of all cells together, ordering; and what the cells draw
// (selection, overlap marker, names, small scales) and the overlap menu.
#include "AddressingTestKit.h"
#include "DmxMapChannel.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <limits>

// Lays out DMX map blocks and checks their addresses, selection and painted pixels. Tests of plain
// values build a fixture alone; the others use MapRig, which joins a scene to a shown view and
// adds blocks through lay(). Those tests move or select a block through one of its cells or its
// setters, then read its members or grab the viewport and count pixels by colour. Scene rectangles
// serve directly as image coordinates, so the view has neither frame nor scroll bars.
class tst_DmxMapFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buildPullsBackSetAddressWraps();
    void noAddressStartsAtZero_data();
    void noAddressStartsAtZero();
    void dragBackOntoAddressReportsUnchanged();
    void serialText_data();
    void serialText();
    void selectingOneCellSelectsBlockOnce_data();
    void selectingOneCellSelectsBlockOnce();
    void sortsByLocationIndex();
    void zeroChannelsRemovesCells();
    void selectedBlockPaintsSelectionColour();
    void overlapMarkerAndMenu();
    void namesShownPerBlockKind();
    void smallScaleDrawsNoText_data();
    void smallScaleDrawsNoText();
};

namespace {
// Scene, view and blocks for one test. The scene is declared before the view, so the view is
// destroyed first and never outlives what it shows.
struct MapRig
{
    DmxMapScene scene{false};
    DmxMapView view;
    // Owned by the rig, in the order laid, so last() is the newest block.
    QList<DmxMapFixture *> fixtures;

    MapRig()
    {
        view.setScene(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Connected before the resize and the show, so that the scene can follow the view's first
        // size.
        QObject::connect(&view, &DmxMapView::mapViewResized, &scene, &DmxMapScene::reflowAllItems);
        view.resize(1002, 502);
        scene.createBaseChannels(1);
        scene.setBaseChannelsAreSelectable(false);
        view.show();
        QTest::qWaitForWindowExposed(&view);
    }
    // Runs before the members are destroyed, so the blocks go while their scene still exists.
    ~MapRig() { qDeleteAll(fixtures); }

    // The serial also serves as the uid, which is why the spies look for it in the reported set.
    // The colours are set to known values for the pixel tests.
    DmxMapFixture *lay(const QString &name, quint64 serial, int channels, int address)
    {
        auto *fixture = new DmxMapFixture(nullptr, name, serial, serial, channels, address);
        for (DmxMapChannel *cell : fixture->m_channels) {
            // The serial sets the stacking: block 0x22 lies above block 0x11. It is also the
            // height a block must return to when it is deselected.
            cell->setZValue(double(serial));
            cell->setBorderColor(QColor(44, 148, 247));
            cell->m_fillColor = QColor(229, 242, 254);
            scene.addChannel(cell);
        }
        fixture->m_raiseOnSelect = true;
        // Which base channels lie under blocks depends on the cells just added, so this has to
        // follow the loop. Tests that move a block afterwards call it again.
        scene.setCollidingBaseChannelsSelectable();
        scene.reflowAllItems();
        fixtures << fixture;
        return fixture;
    }

    // Pending events are handled first so that the picture shows the latest state. The format has
    // no alpha, so pixels can be compared exactly with opaque colours.
    QImage grab()
    {
        QCoreApplication::processEvents();
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Where a fixture cell begins below the channel number: the line spacing of
// the cell font plus two pixels, at 100 %.
int nameTop(const DmxMapChannel *cell)
{
    // The cast drops the fraction of the line spacing and the third pixel makes up for it: a
    // spacing of 14.6 gives 17, which is not above 16.6.
    return int(QFontMetricsF(cell->m_font).lineSpacing()) + 3;
}

// Both ends are included, because bottom() and right() of a QRect name its last row and column.
// The area has to lie inside the image.
int countColour(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool dark(QColor c)
{
    // All three parts must be low, so the blue border (44, 148, 247) and the pale fill don't count
    // as text.
    return c.red() < 120 && c.green() < 120 && c.blue() < 120;
}
} // namespace

void tst_DmxMapFixture::initTestCase()
{
    // The name positions and the pixel counts depend on the font's metrics, so the font is fixed
    // before a cell is made.
    AddressingTestKit::useFixedFont();
}

void tst_DmxMapFixture::buildPullsBackSetAddressWraps()
{
    // Four channels from 510 would end at 513, beyond the last channel 511, so building pulls the
    // block back to 508.
    DmxMapFixture fixture(nullptr, QStringLiteral("Four"), 1, 1, 4, 510);
    QCOMPARE(fixture.m_proxyDmxAddress, 508);
    QList<int> channels;
    for (DmxMapChannel *cell : fixture.m_channels)
        channels << cell->m_channel;
    QCOMPARE(channels, (QList<int>{508, 509, 510, 511}));
    QVERIFY(fixture.m_channels.first()->m_isFirstChannel);
    QVERIFY(fixture.m_channels.last()->m_isLastChannel);

    // The same address set later is treated differently: the block starts at 0 and covers 0 to 3,
    // while the address itself stays 510.
    fixture.setDmxAddress(510);
    QCOMPARE(fixture.m_dmxAddress, 510);
    QCOMPARE(fixture.m_proxyDmxAddress, 0);
    QCOMPARE(fixture.m_channels.last()->m_channel, 3);
}

void tst_DmxMapFixture::noAddressStartsAtZero_data()
{
    QTest::addColumn<int>("address");
    QTest::newRow("999") << 999;
    QTest::newRow("-1") << -1;
}

// Moving the first cell carries the block's shown address along and reports a change. With no real
// address to go back to, the reset leaves the block at 10.
void tst_DmxMapFixture::noAddressStartsAtZero()
{
    QFETCH(int, address);
    MapRig rig;
    DmxMapFixture *fixture = rig.lay(QStringLiteral("None"), 5, 2, address);
    QCOMPARE(fixture->m_proxyDmxAddress, 0);
    QSignalSpy dropped(fixture, &DmxMapFixture::signalDeviceItemDropped);
    fixture->m_channels.first()->setPos(rig.scene.channelToPoint(10));
    QCOMPARE(fixture->m_proxyDmxAddress, 10);
    QVERIFY(!dropped.isEmpty());
    QCOMPARE(dropped.last().at(1).toBool(), true);
    fixture->resetProxyDmxAddress();
    QCOMPARE(fixture->m_proxyDmxAddress, 10);
}

// The flag compares the drop with the block's own address, not with its last place. Going from 20
// to 30 is a change; coming back from 30 to 20 is none, but is still reported.
void tst_DmxMapFixture::dragBackOntoAddressReportsUnchanged()
{
    MapRig rig;
    DmxMapFixture *fixture = rig.lay(QStringLiteral("Back"), 5, 3, 20);
    QSignalSpy dropped(fixture, &DmxMapFixture::signalDeviceItemDropped);
    fixture->m_channels.first()->setPos(rig.scene.channelToPoint(30));
    QCOMPARE(dropped.last().at(1).toBool(), true);
    fixture->m_channels.first()->setPos(rig.scene.channelToPoint(20));
    QCOMPARE(fixture->m_proxyDmxAddress, 20);
    QCOMPARE(dropped.last().at(0).value<QSet<quint64>>(), QSet<quint64>{5});
    QCOMPARE(dropped.last().at(1).toBool(), false);
}

// A colon after the fourth digit appears for exactly 12 digits. Other lengths stay plain and are
// not padded.
void tst_DmxMapFixture::serialText_data()
{
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QString>("text");
    QTest::newRow("12 digits") << quint64(0x1234567890ABULL) << "1234:567890AB";
    QTest::newRow("3 digits") << quint64(0xABC) << "ABC";
    QTest::newRow("11 digits") << quint64(0x1234567890AULL) << "1234567890A";
    QTest::newRow("13 digits") << quint64(0x1234567890ABCULL) << "1234567890ABC";
}

void tst_DmxMapFixture::serialText()
{
    QFETCH(quint64, serial);
    QFETCH(QString, text);
    DmxMapFixture fixture(nullptr, QString(), 1, serial, 1, 0);
    QCOMPARE(fixture.m_serialNumText, text);
}

void tst_DmxMapFixture::selectingOneCellSelectsBlockOnce_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("pressed");
    QTest::newRow("five cells, middle one") << 5 << 2;
    QTest::newRow("five cells, last one") << 5 << 4;
    QTest::newRow("one cell") << 1 << 0;
}

// Selecting one cell must spread to the whole block and still give one signal for the block, not
// one per cell.
void tst_DmxMapFixture::selectingOneCellSelectsBlockOnce()
{
    QFETCH(int, cells);
    QFETCH(int, pressed);
    MapRig rig;
    DmxMapFixture *fixture = rig.lay(QStringLiteral("Five"), 0x77, cells, 40);
    QSignalSpy selection(fixture, &DmxMapFixture::fixtureSelectionChanged);

    fixture->m_channels.at(pressed)->setSelected(true);
    for (DmxMapChannel *cell : fixture->m_channels) {
        QVERIFY(cell->isSelected());
        // lay() turns on raising at selection, so the cells go to the greatest possible height,
        // above any serial.
        QCOMPARE(cell->zValue(), std::numeric_limits<double>::max());
    }
    QVERIFY(fixture->isSelected());
    QCOMPARE(selection.size(), 1);
    QCOMPARE(selection.first().at(1).toBool(), true);
    // The cell is already selected, so no second signal may come.
    fixture->m_channels.at(pressed)->setSelected(true);
    QCOMPARE(selection.size(), 1);

    // Deselecting one cell deselects the block, also a one-cell block.
    fixture->m_channels.first()->setSelected(false);
    QVERIFY(!fixture->isSelected());
    QCOMPARE(selection.size(), 2);
    QCOMPARE(selection.last().at(1).toBool(), false);
    // The last cell was not touched directly, so its old height shows that the whole block was
    // lowered again.
    QCOMPARE(fixture->m_channels.last()->zValue(), double(0x77));
}

void tst_DmxMapFixture::sortsByLocationIndex()
{
    DmxMapFixture a, b, c;
    a.setLocationIndex(3);
    b.setLocationIndex(1);
    c.setLocationIndex(2);
    QList<DmxMapFixture *> list{&a, &b, &c};
    // Dereferences the pointers so that the fixtures' own order decides; comparing the pointers
    // would sort by memory address.
    std::sort(list.begin(), list.end(), [](DmxMapFixture *x, DmxMapFixture *y) { return *x < *y; });
    QCOMPARE(list, (QList<DmxMapFixture *>{&b, &c, &a}));
}

void tst_DmxMapFixture::zeroChannelsRemovesCells()
{
    MapRig rig;
    DmxMapFixture *fixture = rig.lay(QStringLiteral("Gone"), 9, 4, 0);
    // The cells must leave the scene as well as the block's list, hence the count over the scene
    // below.
    fixture->setNumChannels(0);
    QVERIFY(fixture->m_channels.isEmpty());
    int total = 0, selected = 0;
    rig.scene.countNonBaseChannels(total, selected);
    QCOMPARE(total, 0);
}

void tst_DmxMapFixture::selectedBlockPaintsSelectionColour()
{
    MapRig rig;
    DmxMapFixture *fixture = rig.lay(QStringLiteral("Sel"), 0x42, 2, 12);
    const QRect cell = rig.scene.channelToRect(12);
    // Bottom strip of the cell, below the name lines.
    const QPoint probe(cell.left() + 5, cell.bottom() - 1);
    // Below the channel number the block holds the name lines.
    const int top = nameTop(fixture->m_channels.first());
    // Leaves out the number line at the top and the last pixel row, so the count covers the area
    // of the names.
    const QRect lower(cell.left(), cell.top() + top, cell.width(), cell.height() - top - 1);
    const auto white = [](QColor c) { return c == QColor(Qt::white); };
    QImage before = rig.grab();
    QCOMPARE(before.pixelColor(probe), QColor(229, 242, 254));
    // With no white here beforehand, white found after the selection comes from the selected
    // names.
    QCOMPARE(countColour(before, lower, white), 0);
    fixture->selectAllChannels(true);
    QImage after = rig.grab();
    QCOMPARE(after.pixelColor(probe), QColor(0x2C, 0x94, 0xF7));
    // Selected names are white.
    QVERIFY(countColour(after, lower, white) > 0);
}

void tst_DmxMapFixture::overlapMarkerAndMenu()
{
    MapRig rig;
    // Alpha covers channels 4 to 6 and Beta 5 and 6, so channel 5 lies under both and channel 4
    // under Alpha alone.
    DmxMapFixture *a = rig.lay(QStringLiteral("Alpha"), 0x11, 3, 4);
    rig.lay(QStringLiteral("Beta"), 0x22, 2, 5);
    const QPoint corner = rig.scene.channelToPoint(5);
    const QRect marker(corner.x() + 80, corner.y() + 2, 19, 16);
    // Wide limits, so that blended edge pixels of the marker count as well as its pure colour.
    const auto red = [](QColor c) { return c.red() > 200 && c.green() < 140 && c.blue() < 140; };
    QImage image = rig.grab();
    QVERIFY(image.pixelColor(QPoint(corner.x() + 97, corner.y() + 4)) == QColor(0xFF, 0x40, 0x40)
            || countColour(image, marker, red) > 5);
    // Channel 3 lies under no block, channel 4 under one: no marker.
    const QPoint free = rig.scene.channelToPoint(4);
    QCOMPARE(countColour(image, QRect(free.x() + 80, free.y() + 2, 19, 16), red), 0);

    QStringList entries;
    // Replaces the opening of the menu: it records the texts and picks the second entry. With a
    // single entry value(1) is null, as if nothing had been chosen.
    DmxMapScene::setMenuRunner([&entries](QMenu *menu, const QPoint &) {
        for (QAction *action : menu->actions())
            entries << action->text();
        return menu->actions().value(1);
    });
    DmxMapChannel *base = rig.scene.m_baseChannels.value(5);
    const QPointF inside = base->m_overlapMarker.boundingRect().center();
    // The menu takes the release while it is open: only the press reaches the map.
    const auto press = [&]() {
        QTest::mousePress(rig.view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          rig.view.mapFromScene(base->mapToScene(inside)));
        // Without a release the pressed item would keep the mouse and receive the next press too,
        // so the grab is ended by hand.
        if (QGraphicsItem *grabber = rig.scene.mouseGrabberItem())
            grabber->ungrabMouse();
    };
    press();
    // The upper block comes first: Beta lies at height 0x22, Alpha at 0x11.
    QCOMPARE(entries, (QStringList{QStringLiteral("Beta, 22"), QStringLiteral("Alpha, 11")}));
    // The chosen block came to the front by selection; the other lost it.
    QVERIFY(a->isSelected());

    // Same name and serial: one entry.
    entries.clear();
    rig.fixtures.last()->m_name = QStringLiteral("Alpha");
    rig.fixtures.last()->setSerialNum(0x11);
    base->handleOverlapWidgetPress(QPoint());
    QCOMPARE(entries, QStringList{QStringLiteral("Alpha, 11")});

    // Once the overlap is gone a press there opens nothing and selects nothing.
    entries.clear();
    a->selectAllChannels(false);
    // Beta moves away first, then Alpha, with the base channels updated and the map painted after
    // each step. The press therefore meets a channel that has lost its overlap and then its last
    // block.
    rig.fixtures.last()->setProxyDmxAddress(100);
    rig.scene.setCollidingBaseChannelsSelectable();
    rig.grab();
    a->setProxyDmxAddress(200);
    rig.scene.setCollidingBaseChannelsSelectable();
    rig.grab();
    press();
    QVERIFY(entries.isEmpty());
    QVERIFY(!base->isSelected());
    // The runner refers to the local list and is not tied to the scene, so it has to be removed
    // before the list goes.
    DmxMapScene::setMenuRunner(nullptr);
}

void tst_DmxMapFixture::namesShownPerBlockKind()
{
    MapRig rig;
    DmxMapFixture *solo = rig.lay(QStringLiteral("Solo"), 0x31, 1, 30);
    const int top = nameTop(solo->m_channels.first());
    const QRect light = rig.scene.channelToRect(30);
    const QRect lower(light.left() + 2, light.top() + top, light.width() - 4, light.height() - top - 1);
    QImage image = rig.grab();
    QVERIFY(countColour(image, lower, dark) > 0);
    // A one-channel base fixture shows only its number, no name.
    const QRect base = rig.scene.channelToRect(60);
    // The area is inset and starts below the number, so neither the cell's edge nor its number is
    // taken for a name.
    QCOMPARE(
        countColour(image, QRect(base.left() + 2, base.top() + top, base.width() - 4, base.height() - top - 1), dark),
        0);
    // Shows that the base cell was painted at all, so that the zero above means a missing name.
    // The limit is looser than dark(), which lets a paler number count.
    QVERIFY(countColour(image, QRect(base.left() + 1, base.top() + 1, 40, 16), [](QColor c) { return c.red() < 180; })
            > 0);
}

// The two scales sit on either side of the limit: text is drawn from 0.5 upwards, and 0.5 itself
// is included.
void tst_DmxMapFixture::smallScaleDrawsNoText_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("text");
    QTest::newRow("0.49") << 0.49 << false;
    QTest::newRow("0.5") << 0.5 << true;
}

void tst_DmxMapFixture::smallScaleDrawsNoText()
{
    QFETCH(double, scale);
    QFETCH(bool, text);
    MapRig rig;
    rig.lay(QStringLiteral("Wide name"), 0x31, 4, 8);
    rig.scene.setScale(scale);
    QImage image = rig.grab();
    const auto ink = [](QColor c) { return c.red() < 160 && c.green() < 160 && c.blue() < 160; };
    // Both rectangles are asked for after the scale is set, so they match the smaller cells.
    // Channel 2 is a bare base cell, channel 9 the second cell of the block at 8 to 11.
    const QRect number = rig.scene.channelToRect(2);
    const QRect block = rig.scene.channelToRect(9);
    QCOMPARE(countColour(image, number, ink) > 0, text);
    QCOMPARE(countColour(image, block, ink) > 0, text);
}

QTEST_MAIN(tst_DmxMapFixture)
#include "tst_dmxmapfixture.moc"
