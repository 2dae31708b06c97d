// Test values of the map: the DMX frame from base cells, brightness, user
// values typed into a cell, rebuilding the grid, resets, and the value box.
#include "AddressingTestKit.h"
#include "DmxMapChannel.h"
#include "DmxMapChannelSpinBox.h"
#include "DmxMapChannelTextItem.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

// Checks which value each base cell shows and sends in test mode, and how typed values override
// the common test value. Each scene test builds a Rig, changes selection, brightness or cell text,
// then reads the cells, their signals or the 512-byte frame. A selected cell sends the test value
// scaled by brightness, an unselected one sends 0, and a cell with a typed value sends that value
// whether selected or not. Spies are created after the setup, so they count only the signals of
// the step being tested. The value box is tested alone, without a scene.
class tst_DmxMapTestValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frame_data();
    void frame();
    void placedBlockSendsToItsAddress();
    void typedValue_data();
    void typedValue();
    void clearedValueResetsChannel();
    void deselectKeepsOnlyUserValues();
    void rebuildKeepsUserValue();
    void resetAllRestoresTestValues();
    void resetMenuOnlyWithUserValue();
    void spinBoxHasNoAutoRepeat();
    void relabelShowsBeforeEventLoop();

private:
    // A test-mode scene with width 1, so every cell is a fixture of its own at offset 0 and
    // follows the test value of offset 0. The scene is declared before the view and therefore
    // outlives it on destruction.
    struct Rig
    {
        DmxMapScene scene{true};
        DmxMapView view;
        Rig()
        {
            view.setScene(&scene);
            scene.createBaseChannels(1);
        }
        QByteArray frame()
        {
            // Eight bytes more than a universe. The fill value 0x5A (90) is none of the values the
            // tests expect, so it reveals both a channel that was not written and a write past
            // byte 511.
            QByteArray buffer(520, char(0x5A));
            scene.fillBuffer(reinterpret_cast<unsigned char *>(buffer.data()));
            return buffer;
        }
    };
    // Paints one cell into an image at once, without a shown window or the event loop, so a test
    // can compare pixels at an exact moment.
    static QImage renderCell(Rig &rig, int channel)
    {
        const QRectF area = rig.scene.baseChannel(channel)->sceneBoundingRect();
        QImage image(area.size().toSize(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels; without the fill, two pictures of equal cells could
        // differ.
        image.fill(Qt::white);
        QPainter painter(&image);
        rig.scene.render(&painter, QRectF(image.rect()), area);
        return image;
    }
    // Enters text as a user would: open the cell for editing, replace its text, press Return. An
    // empty text removes the value.
    static void type(DmxMapChannel *cell, const QString &text)
    {
        DmxMapChannelTextItem *item = cell->textItem();
        item->enableUserInput();
        item->setPlainText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(cell->scene(), &enter);
        // If Return left the text open for editing, the edit is ended directly. The check keeps an
        // edit that has already been closed from being ended a second time.
        if (item->textInteractionFlags() != Qt::NoTextInteraction)
            item->doFocusOut();
    }
};

void tst_DmxMapTestValues::initTestCase()
{
    AddressingTestKit::useFixedFont();
}

void tst_DmxMapTestValues::frame_data()
{
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<double>("brightness");
    QTest::addColumn<int>("userChannel");
    QTest::addColumn<bool>("userCellSelected");
    QTest::addColumn<int>("expectedAll");
    QTest::addColumn<int>("expectedUser");

    QTest::newRow("nothing selected") << false << 1.0 << -1 << false << 0 << 0;
    // 255 * 0.5 is 127.5, and the fraction is dropped.
    QTest::newRow("all selected at half brightness") << true << 0.5 << -1 << false << 127 << 127;
    QTest::newRow("brightness 0") << true << 0.0 << -1 << false << 0 << 0;
    QTest::newRow("user value, selected") << true << 1.0 << 40 << true << 255 << 17;
    // A typed value is sent although its cell is not selected, while its unselected neighbours
    // send 0.
    QTest::newRow("user value, not selected") << false << 1.0 << 40 << false << 0 << 17;
}

void tst_DmxMapTestValues::frame()
{
    QFETCH(bool, selectAll);
    QFETCH(double, brightness);
    QFETCH(int, userChannel);
    QFETCH(bool, userCellSelected);
    QFETCH(int, expectedAll);
    QFETCH(int, expectedUser);

    Rig rig;
    for (int offset = 0; offset < 12; ++offset)
        rig.scene.handleChannelOutputValueChanged(quint32(offset), 255);
    rig.scene.handleBrightnessChanged(brightness);
    if (userChannel >= 0)
        type(rig.scene.baseChannel(userChannel), QStringLiteral("17"));
    rig.scene.setSelectedAllBaseChannels(selectAll);
    // Has to follow the call above, which sets the selection of this cell along with all the
    // others.
    if (userChannel >= 0)
        rig.scene.baseChannel(userChannel)->setSelected(userCellSelected);

    const QByteArray buffer = rig.frame();
    for (int i = 0; i < 512; ++i) {
        // In rows without a typed value userChannel is -1, which no index matches, so expectedAll
        // applies to the whole frame.
        const int want = i == userChannel ? expectedUser : expectedAll;
        // char may be signed, in which case 255 would read as -1; the cast to quint8 restores the
        // byte's value.
        QCOMPARE(int(quint8(buffer.at(i))), want);
    }
    // The eight bytes behind the universe must still hold their fill value.
    QCOMPARE(buffer.mid(512), QByteArray(8, char(0x5A)));
}

void tst_DmxMapTestValues::placedBlockSendsToItsAddress()
{
    Rig rig;
    rig.scene.setSelectedAllBaseChannels(true);
    type(rig.scene.baseChannel(30), QStringLiteral("9"));
    type(rig.scene.baseChannel(31), QStringLiteral("8"));
    // A light listening at 100 whose block lies on 30 and 31: what the cells
    // at 30 and 31 hold goes to 100 and 101.
    DmxMapFixture light(nullptr, QStringLiteral("Moved"), 3, 3, 2, 100);
    // The block now lies on 30 and 31 while its light keeps listening at 100, so the two addresses
    // differ and the frame has to translate between them.
    light.setProxyDmxAddress(30);
    for (DmxMapChannel *cell : light.m_channels)
        rig.scene.addChannel(cell);
    rig.scene.setSelectedAllBaseChannels(true);
    // With 100 and 101 deselected, their own cells have nothing to send, so the 9 and 8 found
    // there can come only from 30 and 31. Channel 50 has no block on it and sends its own 255.
    rig.scene.baseChannel(100)->setSelected(false);
    rig.scene.baseChannel(101)->setSelected(false);
    const QByteArray buffer = rig.frame();
    QCOMPARE(int(quint8(buffer.at(100))), 9);
    QCOMPARE(int(quint8(buffer.at(101))), 8);
    QCOMPARE(int(quint8(buffer.at(50))), 255);
}

void tst_DmxMapTestValues::typedValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<quint32>("value");

    // Blanks around the number are dropped, but leading zeros stay in the shown text: "007" is
    // displayed as typed and sent as 7.
    QTest::newRow("blanks around 12") << " 12 " << true << "12" << quint32(12);
    QTest::newRow("007") << "007" << true << "007" << quint32(7);
    // Text that is no number from 0 to 255 is discarded, and the cell returns to the test value it
    // showed before.
    QTest::newRow("256") << "256" << false << "255" << quint32(255);
    QTest::newRow("-1") << "-1" << false << "255" << quint32(255);
    QTest::newRow("abc") << "abc" << false << "255" << quint32(255);
    // Confirming the number already shown does not turn it into a typed value, so the cell keeps
    // following the test value.
    QTest::newRow("the shown number") << "255" << false << "255" << quint32(255);
}

void tst_DmxMapTestValues::typedValue()
{
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    QFETCH(QString, shown);
    QFETCH(quint32, value);

    Rig rig;
    DmxMapChannel *cell = rig.scene.baseChannel(5);
    // Selecting the cell makes it show the test value 255, the text that rejected input has to
    // fall back to.
    cell->setSelected(true);
    QCOMPARE(cell->textItem()->toPlainText(), QStringLiteral("255"));
    QSignalSpy changed(cell->textItem(), &DmxMapChannelTextItem::signalUserInputChanged);
    QSignalSpy hasValue(cell, &DmxMapChannel::signalHasUserValue);

    type(cell, typed);
    QCOMPARE(cell->textItem()->toPlainText(), shown);
    QCOMPARE(cell->hasUserInputValue(), stored);
    QCOMPARE(changed.size(), stored ? 1 : 0);
    QCOMPARE(hasValue.size(), stored ? 1 : 0);
    QCOMPARE(cell->getCurrentOutputValue(), value);
    // Bold blue text marks a typed value; a cell on the test value keeps normal black text.
    QCOMPARE(cell->textItem()->font().weight(), stored ? QFont::Bold : QFont::Normal);
    QCOMPARE(cell->textItem()->defaultTextColor(), stored ? QColor(0x1D, 0x4C, 0x84) : QColor(Qt::black));
    QCOMPARE(rig.scene.userValueChannels().contains(5), stored);
    QCOMPARE(cell->textItem()->textInteractionFlags(), Qt::NoTextInteraction);
}

void tst_DmxMapTestValues::clearedValueResetsChannel()
{
    Rig rig;
    DmxMapChannel *cell = rig.scene.baseChannel(9);
    type(cell, QStringLiteral("33"));
    QSignalSpy changed(cell->textItem(), &DmxMapChannelTextItem::signalUserInputChanged);
    QSignalSpy reset(cell, &DmxMapChannel::signalResetUserValue);
    QSignalSpy enable(&rig.scene, &DmxMapScene::signalEnableResetButton);
    // Emptying the text counts as a change with an empty string and also as a reset that names the
    // channel. As no other cell has a typed value, the reset button is switched off too.
    type(cell, QString());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toString(), QString());
    QCOMPARE(reset.size(), 1);
    QCOMPARE(reset.first().at(0).toUInt(), 9u);
    QVERIFY(!cell->hasUserInputValue());
    QCOMPARE(enable.last().at(0).toBool(), false);
}

void tst_DmxMapTestValues::deselectKeepsOnlyUserValues()
{
    Rig rig;
    DmxMapChannel *plain = rig.scene.baseChannel(1);
    DmxMapChannel *user = rig.scene.baseChannel(2);
    plain->setSelected(true);
    user->setSelected(true);
    type(user, QStringLiteral("44"));
    QCOMPARE(plain->getCurrentOutputValue(), 255u);
    // Deselecting drops a plain cell from 255 to 0, but a typed value stays in force.
    plain->setSelected(false);
    user->setSelected(false);
    QCOMPARE(plain->getCurrentOutputValue(), 0u);
    QCOMPARE(user->getCurrentOutputValue(), 44u);
}

void tst_DmxMapTestValues::rebuildKeepsUserValue()
{
    Rig rig;
    type(rig.scene.baseChannel(40), QStringLiteral("66"));
    rig.scene.handleChannelWidthChanged(5);
    // Looked up again after the width change, so the test does not rely on the old cell object
    // surviving the rebuild. Channel 40 = 8 * 5 starts the ninth fixture, which has its full five
    // cells.
    DmxMapChannel *cell = rig.scene.baseChannel(40);
    QVERIFY(cell->hasUserInputValue());
    QCOMPARE(cell->getUserInputValue(), 66u);
    QCOMPARE(cell->getCurrentOutputValue(), 66u);
    QVERIFY(rig.scene.userValueChannels().contains(40));
    QCOMPARE(cell->m_fixture->m_channels.size(), 5);
}

void tst_DmxMapTestValues::resetAllRestoresTestValues()
{
    Rig rig;
    rig.scene.handleChannelOutputValueChanged(0, 200);
    rig.scene.handleBrightnessChanged(0.5);
    rig.scene.setSelectedAllBaseChannels(true);
    type(rig.scene.baseChannel(3), QStringLiteral("1"));
    type(rig.scene.baseChannel(4), QStringLiteral("2"));
    QSignalSpy enable(&rig.scene, &DmxMapScene::signalEnableResetButton);
    QSignalSpy update(&rig.scene, &DmxMapScene::signalUpdateLightData);
    rig.scene.handleResetAllChannelsClicked();
    QCOMPARE(enable.last().at(0).toBool(), false);
    // One request for a new frame per reset channel: 3 and 4 held typed values, so two.
    QCOMPARE(update.size(), 2);
    QVERIFY(rig.scene.userValueChannels().isEmpty());
    // Both cells are still selected, so they return to the test value at the current brightness:
    // 200 * 0.5 = 100.
    QCOMPARE(rig.scene.baseChannel(3)->getCurrentOutputValue(), 100u);
    QCOMPARE(rig.scene.baseChannel(4)->getCurrentOutputValue(), 100u);

    // A channel without a base cell still asks for a new frame.
    rig.scene.handleResetUserValue(900);
    QCOMPARE(update.size(), 3);
}

void tst_DmxMapTestValues::resetMenuOnlyWithUserValue()
{
    Rig rig;
    rig.view.resize(1002, 402);
    rig.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.view));
    int menus = 0;
    // Stands in for opening the menu, which would wait for a user: it counts the call and picks
    // the first action. value(0) gives a null pointer if the menu has no actions.
    DmxMapScene::setMenuRunner([&menus](QMenu *menu, const QPoint &) {
        ++menus;
        return menu->actions().value(0);
    });
    DmxMapChannel *cell = rig.scene.baseChannel(0);
    QSignalSpy reset(cell, &DmxMapChannel::signalResetUserValue);
    // A point inside the first cell, converted to viewport coordinates because the event goes to
    // the viewport, as a real right click would.
    const QPoint at = rig.view.mapFromScene(cell->mapToScene(QPointF(80, 40)));
    QContextMenuEvent plain(QContextMenuEvent::Mouse, at, rig.view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(rig.view.viewport(), &plain);
    // Without a typed value there is nothing to reset, so no menu may appear.
    QCOMPARE(menus, 0);
    type(cell, QStringLiteral("5"));
    QContextMenuEvent withValue(QContextMenuEvent::Mouse, at, rig.view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(rig.view.viewport(), &withValue);
    QCOMPARE(menus, 1);
    QCOMPARE(reset.size(), 1);
    QVERIFY(!cell->hasUserInputValue());
    // The runner is static and refers to the local counter, so it has to be removed before this
    // function returns.
    DmxMapScene::setMenuRunner(nullptr);
}

void tst_DmxMapTestValues::spinBoxHasNoAutoRepeat()
{
    DmxMapChannelSpinBox box;
    box.setRange(0, 255);
    box.setValue(10);
    box.setChannel(7);
    QCOMPARE(box.getChannel(), 7u);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    option.subControls = QStyle::SC_SpinBoxUp;
    // Asks the current style where the up button is, so the press hits it whatever the style's
    // layout.
    const QRect up = box.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &box);
    QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, up.center());
    // Held well beyond the usual delay before a spin box starts to repeat. The value must still
    // rise by a single step, from 10 to 11.
    QTest::qWait(1200);
    QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, up.center());
    QCOMPARE(box.value(), 11);
}

// A brightness change relabels the cells' text later in the event loop; a
// paint or a read before then already shows the new value.
void tst_DmxMapTestValues::relabelShowsBeforeEventLoop()
{
    Rig early;
    Rig late;
    for (Rig *rig : {&early, &late}) {
        rig->scene.handleChannelOutputValueChanged(0, 255);
        rig->scene.setSelectedAllBaseChannels(true);
    }
    // Finishes the relabelling caused by the setup, so both rigs start from a settled 255 and only
    // the brightness change is left to observe.
    QCoreApplication::processEvents();
    const QImage before = renderCell(early, 7);
    QCOMPARE(early.scene.baseChannel(7)->textItem()->toPlainText(), QStringLiteral("255"));

    early.scene.handleBrightnessChanged(0.4);
    // Painted before the text is read, so the picture cannot owe its new number to that read. 255
    // * 0.4 gives 102.
    const QImage painted = renderCell(early, 7);
    QCOMPARE(early.scene.baseChannel(7)->textItem()->toPlainText(), QStringLiteral("102"));

    late.scene.handleBrightnessChanged(0.4);
    QCoreApplication::processEvents();
    // Held as Qt's own text item: toPlainText() is not virtual, so this reads the text stored in
    // the item even if the derived class has its own version.
    const QGraphicsTextItem *laidOut = late.scene.baseChannel(7)->textItem();
    QCOMPARE(laidOut->toPlainText(), QStringLiteral("102"));
    // Painting early must give the same pixels as painting after the event loop has run. The next
    // check makes sure that the picture changed at all.
    QCOMPARE(painted, renderCell(late, 7));
    QVERIFY(painted != before);
    QCOMPARE(early.frame().at(7), char(102));
}

QTEST_MAIN(tst_DmxMapTestValues)
#include "tst_dmxmaptestvalues.moc"

