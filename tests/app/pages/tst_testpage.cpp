// The Test page: its controls, the 512-byte test frame it hands the task
// layer after every change, zoom and keys, and how it follows the device
// selection (ports under test, pause and resume lists, addressable ports,
// the no-output message).
#include "DmxMapChannel.h"
#include "DmxMapChannelSpinBox.h"
#include "DmxMapChannelTextItem.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"
#include "NotificationBanner.h"
#include "TestPage.h"
#include "TestPageKit.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using TestPageKit::Installation;
using TestPageKit::TaskLayerRecorder;

using Ports = QList<QPair<quint64, int>>;
using PortSet = QSet<TestPage::Port>;
// The data rows of portSet() keep the expected set in a test column, and columns pass through
// QVariant, so the set has to be known to the meta-type system under one name.
Q_DECLARE_METATYPE(PortSet)

namespace {
// Indexed by zero-based position and spliced into object names, so position 0 gives
// "m_channelOneSpinBox" and "m_channelOneLabel". The order must follow the channel positions,
// because every lookup goes by index.
const char *const s_words[12] = {"One", "Two", "Three", "Four", "Five", "Six",
                                 "Seven", "Eight", "Nine", "Ten", "Eleven", "Twelve"};

// Supplies of the selection tests.
constexpr quint64 SUPPLY_A = 0xA1;
// One port only, which makes it the plain selection for tests that just need some port under test.
constexpr quint64 SUPPLY_B = 0xB1;
// Shares the adapter of supplies A and B but carries the keypad serial, so it shows that such a
// supply contributes no port even when its network is selected.
constexpr quint64 KEYPAD = 0xC1;
constexpr quint64 OTHER_NIC = 0xD1;
constexpr quint64 FIXTURE_A2 = 0x5001; // on supply A, port index 1
} // namespace

// Qt Test runs init() and cleanup() around each test function and again around each data row, so
// every row starts with a fresh model, page and recorder and no state carries over. A slot ending
// in _data supplies the rows for the slot with the same name before it.
class tst_TestPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form_data();
    void form();
    void startState();
    void grouping_data();
    void grouping();
    void frame_data();
    void frame();
    void selectAllForwardsOneFrame();
    void typedValueAndReset();
    void keysGoToTheValueEditor();
    void brightnessControlsFollowEachOther();
    void zoom_data();
    void zoom();
    void keysOutsideMapNeverZoom();
    void wheelOverCombosChangesNothing();
    void portSet_data();
    void portSet();
    void keypadOnlyShowsMessage();
    void movingSelectionResumesBeforePause();
    void deselectOneOfTwoPorts();
    void inactiveThenActivated();
    void unknownSupplyPortIsAddressableOnly();
    void initializeCreatesCellsOnce();

private:
    // Looks a control up by object name and type. The result is null when either differs, and
    // callers use it unchecked, so the names here have to stay in step with those the page gives
    // its controls.
    template <typename T>
    T *child(const char *name) const
    {
        return m_page->findChild<T *>(QString::fromLatin1(name));
    }
    QList<int> visiblePositions() const;
    // Replaces the whole selection with these ports, leaving fixtures and networks empty. A port
    // index of -1 stands for all ports of the supply; otherwise indexes count from 0.
    void selectPorts(const Ports &ports) { m_page->handleSelectedDevicesChanged({}, ports, {}); }
    // Index i means blocks of i + 1 channels. Setting the index that is already current makes the
    // combo box emit nothing, so a test that needs the signal must move away first.
    void setGrouping(int index) { child<QComboBox>("m_channelsComboBox")->setCurrentIndex(index); }
    void setBrightness(int value) { child<QSlider>("m_dmxValueSlider")->setValue(value); }
    // The position is zero-based within a block, not a channel of the frame: with a grouping of
    // three, position 1 governs channels 1, 4, 7 and so on.
    void setValue(int position, int value)
    {
        child<DmxMapChannelSpinBox>(qPrintable(QStringLiteral("m_channel%1SpinBox").arg(s_words[position])))
            ->setValue(value);
    }
    void typeInto(int channel, const QString &text);

    // Declared in the order of dependence: the page uses the model and the recorder uses the page.
    // Members are destroyed in reverse, which matches the explicit order in cleanup().
    std::unique_ptr<Installation> m_net;
    std::unique_ptr<TestPage> m_page;
    std::unique_ptr<TaskLayerRecorder> m_rec;
};

void tst_TestPage::initTestCase()
{
    TestPageKit::useFixedFont();
}

// Builds the installation first, then the page on its model, then the recorder. As the recorder
// comes last, its log holds only what the page emits once it is set up, and startState() relies on
// that when it expects an empty log.
void tst_TestPage::init()
{
    m_net = std::make_unique<Installation>();
    m_net->addSupply(SUPPLY_A, QStringLiteral("10.0.0.11"), 2);
    m_net->addSupply(SUPPLY_B, QStringLiteral("10.0.0.12"), 1, 0x00150002);
    m_net->addSupply(KEYPAD, QStringLiteral("10.0.0.13"), 1, TestPageKit::KEYPAD_SERIAL);
    m_net->addSupply(OTHER_NIC, QStringLiteral("10.1.0.14"), 1, 0x00150003, QStringLiteral("10.1.0.1"));
    // The light is attached through a lookup of supply A, so that supply must already be in the
    // model.
    m_net->addLight(FIXTURE_A2, m_net->model.getDataSupply(SUPPLY_A), 1);
    m_page = std::make_unique<TestPage>();
    m_page->setMapModel(&m_net->model);
    m_page->resize(900, 600);
    m_rec = std::make_unique<TaskLayerRecorder>(m_page.get());
}

// Tears down in the reverse order of init(), so that neither the recorder nor the page outlives
// the object it was given a pointer to.
void tst_TestPage::cleanup()
{
    m_rec.reset();
    m_page.reset();
    m_net.reset();
}

// Returns the positions whose value box and label are both shown. It asks isHidden() rather than
// isVisible(), because a child of a page that was never shown is not visible even when nothing has
// hidden it, and many tests never show the page.
QList<int> tst_TestPage::visiblePositions() const
{
    QList<int> shown;
    for (int i = 0; i < 12; ++i) {
        auto *box = child<DmxMapChannelSpinBox>(qPrintable(QStringLiteral("m_channel%1SpinBox").arg(s_words[i])));
        auto *label = child<QLabel>(qPrintable(QStringLiteral("m_channel%1Label").arg(s_words[i])));
        // A mismatched pair is recorded as a negative number, for example -102 for position 2. No
        // expected list holds such a number, so the comparison fails and its output tells which
        // position is out of step.
        if (!box->isHidden() && !label->isHidden())
            shown.append(i);
        else if (box->isHidden() != label->isHidden())
            shown.append(-100 - i); // a box without its label, or the reverse
    }
    return shown;
}

// Enters a value the way a user would: open the cell's editor, replace its text, press Return. The
// channel is the zero-based cell index, and the cells must exist, so a port has to have been
// selected before.
void tst_TestPage::typeInto(int channel, const QString &text)
{
    DmxMapChannel *cell = m_page->scene()->baseChannel(channel);
    QVERIFY(cell);
    DmxMapChannelTextItem *item = cell->textItem();
    item->enableUserInput();
    item->setPlainText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the scene, which passes key events on to its focus item. This way the helper also
    // works while the page has no window on screen.
    QCoreApplication::sendEvent(cell->scene(), &enter);
    // Text that still accepts interaction means that Return did not end the edit. Ending it by
    // focus-out then gives the callers a finished edit in either case.
    if (item->textInteractionFlags() != Qt::NoTextInteraction)
        item->doFocusOut();
}

void tst_TestPage::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("select label") << "m_channelsLabel" << "Select:";
    QTest::newRow("reset") << "m_resetChannels" << "Reset All Modified Channels";
    QTest::newRow("brightness label") << "m_valueLabel" << "Brightness: ";
    QTest::newRow("zoom label") << "m_zoomLabel" << "Zoom:";
    QTest::newRow("select all") << "m_allOnButton" << "Select All";
    QTest::newRow("select none") << "m_allOffButton" << "Select None";
    for (int i = 0; i < 12; ++i) {
        // The sixth label has no space after its colon while the other eleven do, so its text is
        // spelled out separately.
        const QString text = i == 5 ? QStringLiteral("6:") : QStringLiteral("%1: ").arg(i + 1);
        QTest::addRow("label %d", i + 1) << QStringLiteral("m_channel%1Label").arg(s_words[i]) << text;
    }
}

void tst_TestPage::form()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QObject *object = m_page->findChild<QObject *>(name);
    QVERIFY2(object, qPrintable(name));
    // Reading the text as a property lets one check serve labels and buttons alike, without a cast
    // to the concrete class.
    QCOMPARE(object->property("text").toString(), text);
}

// Checks the page before any selection: its lists, ranges and defaults are in place, but the
// channel boxes are hidden and no cells exist.
void tst_TestPage::startState()
{
    QCOMPARE(m_page->objectName(), QStringLiteral("TestPage"));
    auto *grouping = child<QComboBox>("m_channelsComboBox");
    QStringList items;
    for (int i = 0; i < grouping->count(); ++i)
        items << grouping->itemText(i);
    QStringList expected{QStringLiteral("Individual Channels")};
    // The twelve entries run in order of width, so the current index plus one is the block width.
    // The other tests depend on this relation.
    for (int w = 2; w <= 12; ++w)
        expected << QStringLiteral("%1 Channel Fixtures").arg(w);
    QCOMPARE(items, expected);
    QCOMPARE(grouping->currentIndex(), 0);
    auto *zoom = child<QComboBox>("m_zoomComboBox");
    QStringList zooms;
    for (int i = 0; i < zoom->count(); ++i)
        zooms << zoom->itemText(i);
    QCOMPARE(zooms, QStringList({"50%", "75%", "100%", "150%", "200%"}));
    QCOMPARE(zoom->currentIndex(), 2);
    QCOMPARE(m_page->scene()->scale(), 1.0);
    QVERIFY(m_page->scene()->isTestPageScene());
    QCOMPARE(m_page->mapView()->scene(), m_page->scene());

    for (int i = 0; i < 12; ++i) {
        auto *box = child<DmxMapChannelSpinBox>(qPrintable(QStringLiteral("m_channel%1SpinBox").arg(s_words[i])));
        // The cast gives both sides the same type, which QCOMPARE requires. Box channels count
        // from 0 although the labels count from 1.
        QCOMPARE(box->getChannel(), unsigned(i));
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 255);
        QCOMPARE(box->value(), 255);
    }
    QCOMPARE(visiblePositions(), QList<int>());
    auto *slider = child<QSlider>("m_dmxValueSlider");
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(slider->value(), 100);
    QCOMPARE(slider->focusPolicy(), Qt::NoFocus);
    auto *brightness = child<DmxMapChannelSpinBox>("m_dmxValueSpinBox");
    QCOMPARE(brightness->maximum(), 100);
    QCOMPARE(brightness->value(), 100);
    QVERIFY(!child<QPushButton>("m_resetChannels")->isEnabled());
    // No cells before the first ports: nothing is sent, the frame is all zero.
    QVERIFY(m_rec->log.isEmpty());
    QCOMPARE(m_page->testFrame(), QByteArray(512, '\0'));
    QVERIFY(m_page->notificationBanner()->isHidden());
    // The message text is already set while the banner is hidden, so showing it later needs no
    // further step to fill it in.
    QCOMPARE(m_page->notificationBanner()->text(), TestPage::NoOutputMessage);
    QCOMPARE(TestPage::NoOutputMessage, QStringLiteral("Selected item(s) have no output channels."));
}

// The number of blocks is 512 divided by the width, rounded up, since a shorter block takes the
// rest. Width 3 gives 170 full blocks and one of two cells, 171 in all; width 5 gives 102 and one
// of two; width 12 gives 42 and one of eight.
void tst_TestPage::grouping_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("blocks");
    QTest::newRow("Individual Channels") << 0 << 1 << 512;
    QTest::newRow("3 Channel Fixtures") << 2 << 3 << 171;
    QTest::newRow("5 Channel Fixtures") << 4 << 5 << 103;
    QTest::newRow("12 Channel Fixtures") << 11 << 12 << 43;
}

void tst_TestPage::grouping()
{
    QFETCH(int, index);
    QFETCH(int, shown);
    QFETCH(int, blocks);
    // The cells are created with the first port under test, so this must come before any check of
    // blocks or cells.
    selectPorts({{SUPPLY_B, 0}});
    QSignalSpy widths(m_page.get(), &TestPage::signalChannelWidthChanged);
    QSignalSpy brightness(m_page.get(), &TestPage::signalBrightnessChanged);
    setBrightness(40);
    setGrouping(index == 0 ? 1 : 0); // a change away first, so the row's index is a change too
    setGrouping(index);
    QList<int> expected;
    for (int i = 0; i < shown; ++i)
        expected << i;
    QCOMPARE(visiblePositions(), expected);
    QCOMPARE(widths.last().first().toInt(), index + 1);
    // The slider works in percent and the signal carries a factor, so 40 arrives as 0.4. Taking
    // the last emission also shows that changing the grouping afterwards announced no other
    // brightness.
    QCOMPARE(brightness.last().first().toDouble(), 0.4);
    QCOMPARE(m_page->scene()->channelWidth(), index + 1);
    QCOMPARE(m_page->scene()->m_baseChannels.size(), 512);
    QSet<QString> names;
    // Counts blocks by collecting distinct fixture names, as cells of one block share a name. A
    // cell without a fixture would add the empty name and show up as one block too many.
    for (DmxMapChannel *cell : m_page->scene()->m_baseChannels)
        names.insert(cell->m_fixture ? cell->m_fixture->m_name : QString());
    QCOMPARE(names.size(), blocks);
}

void tst_TestPage::frame_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QList<int>>("selected"); // cells to select; -1 alone selects all
    QTest::addColumn<QByteArray>("head"); // the first bytes of the frame
    // At half brightness 255 becomes 127.5, cut to 127 or 7f, and 128 becomes 64 or 40. The third
    // position stays 0, and the pattern repeats every three channels.
    QTest::newRow("3 Channel Fixtures at 50 %")
        << 2 << QList<int>{255, 128, 0} << 50 << QList<int>{-1}
        << QByteArray::fromHex("7f40007f40007f4000");
    QTest::newRow("individual channels, only cells 1 and 3 selected")
        << 0 << QList<int>{255} << 50 << QList<int>{1, 3} << QByteArray::fromHex("007f007f00");
    // Cell 4 lies in block 4 / 3 = 1, which covers channels 3 to 5, so selecting that one cell
    // lights its neighbours with the values of their own positions.
    QTest::newRow("3 channels, a cell selects its block")
        << 2 << QList<int>{255, 128, 0} << 50 << QList<int>{4} << QByteArray::fromHex("0000007f40000000");
    QTest::newRow("individual channels at 100 %")
        << 0 << QList<int>{200} << 100 << QList<int>{-1} << QByteArray::fromHex("c8c8c8c8");
    // 255 x 0.33 is 84.15 and gives 84, or 54 in hex. The fraction is dropped, not rounded.
    QTest::newRow("individual channels at 33 %: truncated")
        << 0 << QList<int>{255} << 33 << QList<int>{0} << QByteArray::fromHex("5400");
    QTest::newRow("brightness 0") << 1 << QList<int>{255, 255} << 0 << QList<int>{-1} << QByteArray(6, '\0');
    QTest::newRow("nothing selected") << 1 << QList<int>{255, 255} << 100 << QList<int>{} << QByteArray(6, '\0');
}

// Sets grouping, position values and brightness before selecting cells, then compares the last
// frame sent twice: its first bytes with the hand-written row, and all 512 channels with a value
// computed here.
void tst_TestPage::frame()
{
    QFETCH(int, grouping);
    QFETCH(QList<int>, values);
    QFETCH(int, brightness);
    QFETCH(QList<int>, selected);
    QFETCH(QByteArray, head);
    selectPorts({{SUPPLY_B, 0}});
    setGrouping(grouping);
    for (int i = 0; i < values.size(); ++i)
        setValue(i, values.at(i));
    setBrightness(brightness);
    if (selected == QList<int>{-1}) {
        child<QPushButton>("m_allOnButton")->click();
    } else {
        for (int cell : selected)
            m_page->scene()->baseChannel(cell)->setSelected(true);
    }
    const QByteArray frame = m_rec->frames().last();
    QCOMPARE(frame.size(), 512);
    QCOMPARE(frame.left(head.size()).toHex(), head.toHex());
    // The frame that can be asked for and the frame that was sent must be the same bytes.
    QCOMPARE(m_page->testFrame(), frame);
    // Whole frame: each selected cell has trunc(value of its position x brightness).
    const int width = grouping + 1;
    for (int ch = 0; ch < 512; ++ch) {
        bool on = selected == QList<int>{-1};
        // The test for cell >= 0 keeps the -1 marker out of the division. Integer division cuts
        // towards zero, so -1 / 3 is 0 and the marker would otherwise count as a cell of the first
        // block.
        for (int cell : selected)
            on = on || (cell >= 0 && cell / width == ch / width);
        // A position the row gives no value for counts as 255, the value the boxes start with.
        const int value = values.value(ch % width, 255);
        const int expected = on ? int(value * (brightness / 100.0)) : 0;
        // The cast to an unsigned byte matters where char is signed: a channel at 200 would
        // otherwise read as -56.
        QVERIFY2(quint8(frame.at(ch)) == expected, qPrintable(QStringLiteral("channel %1").arg(ch)));
    }
}

// Selecting or clearing all 512 cells must reach the task layer as a single frame and nothing
// else, not as one frame for each cell. The level is 201 x 0.7 = 140.7, cut to 140.
void tst_TestPage::selectAllForwardsOneFrame()
{
    selectPorts({{SUPPLY_B, 0}});
    setValue(0, 201);
    setBrightness(70);
    m_rec->clear();
    child<QPushButton>("m_allOnButton")->click();
    QCOMPARE(m_rec->names(), QStringList{"frame"});
    QCOMPARE(m_rec->frames().first(), QByteArray(512, char(int(201 * 0.7))));
    m_rec->clear();
    child<QPushButton>("m_allOffButton")->click();
    QCOMPARE(m_rec->names(), QStringList{"frame"});
    QCOMPARE(m_rec->frames().first(), QByteArray(512, '\0'));
}

void tst_TestPage::typedValueAndReset()
{
    selectPorts({{SUPPLY_B, 0}});
    auto *reset = child<QPushButton>("m_resetChannels");
    // With brightness at 0 the selected cells contribute nothing, so any byte that is not zero can
    // only come from a typed value.
    setBrightness(0);
    child<QPushButton>("m_allOnButton")->click();
    m_rec->clear();
    typeInto(7, QStringLiteral("99"));
    QVERIFY(reset->isEnabled());
    QVERIFY(!m_rec->frames().isEmpty());
    QByteArray expected(512, '\0');
    // A typed value goes out as it is: 99 stays 99 although the brightness is 0.
    expected[7] = char(99);
    // Brightness 0: only the typed cell gives light.
    QCOMPARE(m_rec->frames().last(), expected);
    // Typed values do not depend on the selection, so clearing it leaves the frame unchanged.
    child<QPushButton>("m_allOffButton")->click();
    QCOMPARE(m_rec->frames().last(), expected);
    setBrightness(100);
    // Cell 7 is selected again at full brightness before the reset. Once the typed 99 is gone the
    // channel falls back to what the selection gives it, 255 x 1.0, rather than to 0.
    m_page->scene()->baseChannel(7)->setSelected(true);
    m_rec->clear();
    reset->click();
    QVERIFY(!reset->isEnabled());
    QByteArray selectedOnly(512, '\0');
    selectedOnly[7] = char(255);
    QCOMPARE(m_rec->frames().last(), selectedOnly);
}

// Typing a value with the map's keys: Control+A selects the editor's text,
// never every cell, so only the typed channel gives light.
void tst_TestPage::keysGoToTheValueEditor()
{
    selectPorts({{SUPPLY_B, 0}});
    m_page->show();
    m_page->activateWindow();
    // Unlike typeInto(), this test sends its keys through the view, so the window has to be active
    // for the focus to reach the editor.
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    DmxMapView *view = m_page->mapView();
    view->setFocus();
    DmxMapChannelTextItem *item = m_page->scene()->baseChannel(7)->textItem();
    item->enableUserInput();
    QCOMPARE(m_page->scene()->focusItem(), item);
    m_rec->clear();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    // One selected item is allowed, since the cell being edited may itself be selected. More than
    // one would mean that Control+A had reached the map.
    QVERIFY(m_page->scene()->selectedItems().size() <= 1);
    // Control+A has marked the editor's old text, so these digits replace it. The check for
    // exactly "50" below would fail if they were merely added to it.
    QTest::keyClicks(view, QStringLiteral("50"));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(item->toPlainText(), QStringLiteral("50"));
    QByteArray expected(512, '\0');
    expected[7] = char(50);
    QVERIFY(!m_rec->frames().isEmpty());
    // Looks at each frame sent while typing, not just the last, because even a brief frame with
    // other channels lit would drive them. All-zero frames are accepted in between.
    for (const QByteArray &frame : m_rec->frames())
        QVERIFY2(frame == expected || frame == QByteArray(512, '\0'), "a frame drove other channels");
    QCOMPARE(m_rec->frames().last(), expected);
}

void tst_TestPage::brightnessControlsFollowEachOther()
{
    selectPorts({{SUPPLY_B, 0}});
    auto *slider = child<QSlider>("m_dmxValueSlider");
    auto *box = child<DmxMapChannelSpinBox>("m_dmxValueSpinBox");
    QSignalSpy factors(m_page.get(), &TestPage::signalBrightnessChanged);
    m_rec->clear();
    slider->setValue(25);
    QCOMPARE(box->value(), 25);
    box->setValue(60);
    QCOMPARE(slider->value(), 60);
    // Two changes give exactly two signals and two frames. Each control sets the other, and that
    // echo must not be announced or sent a second time.
    QCOMPARE(factors.size(), 2);
    QCOMPARE(factors.at(0).first().toDouble(), 0.25);
    QCOMPARE(factors.at(1).first().toDouble(), 0.6);
    QCOMPARE(m_rec->frames().size(), 2);
    QCOMPARE(m_page->scene()->brightness(), 0.6);
}

// The scale belongs to the index in the zoom list: 0 to 4 stand for 0.5, 0.75, 1.0, 1.5 and 2.0. A
// step past either end leaves the index where it is, and Control+0 goes to index 2 from anywhere.
void tst_TestPage::zoom_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::addColumn<double>("scale");
    QTest::newRow("in at 100%") << 2 << int(Qt::Key_Plus) << 3 << 1.5;
    QTest::newRow("= zooms in") << 1 << int(Qt::Key_Equal) << 2 << 1.0;
    QTest::newRow("in at 200% stays") << 4 << int(Qt::Key_Plus) << 4 << 2.0;
    QTest::newRow("out at 75%") << 1 << int(Qt::Key_Minus) << 0 << 0.5;
    QTest::newRow("_ zooms out") << 3 << int(Qt::Key_Underscore) << 2 << 1.0;
    QTest::newRow("out at 50% stays") << 0 << int(Qt::Key_Minus) << 0 << 0.5;
    QTest::newRow("Control+0 from 200%") << 4 << int(Qt::Key_0) << 2 << 1.0;
}

void tst_TestPage::zoom()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    QFETCH(double, scale);
    selectPorts({{SUPPLY_B, 0}});
    m_page->show();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    auto *zoom = child<QComboBox>("m_zoomComboBox");
    zoom->setCurrentIndex(start);
    m_page->mapView()->setFocus();
    // The zoom keys act while the map has the focus, so this is made certain before any key is
    // sent.
    QVERIFY(m_page->scene()->hasFocus());
    // Without Control nothing zooms.
    QTest::keyClick(m_page->mapView(), Qt::Key(key));
    QCOMPARE(zoom->currentIndex(), start);
    QTest::keyClick(m_page->mapView(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(zoom->currentIndex(), expected);
    QCOMPARE(m_page->scene()->scale(), scale);
}

void tst_TestPage::keysOutsideMapNeverZoom()
{
    selectPorts({{SUPPLY_B, 0}});
    m_page->show();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    auto *zoom = child<QComboBox>("m_zoomComboBox");
    auto *box = child<DmxMapChannelSpinBox>("m_dmxValueSpinBox");
    // Here the focus is on a control beside the map, first the brightness box and then the zoom
    // box itself. The same key combinations must then leave the zoom at 100%.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_0, Qt::ControlModifier);
    zoom->setFocus();
    QTest::keyClick(zoom, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(zoom->currentIndex(), 2);
    QCOMPARE(m_page->scene()->scale(), 1.0);
}

void tst_TestPage::wheelOverCombosChangesNothing()
{
    selectPorts({{SUPPLY_B, 0}});
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    for (const char *name : {"m_channelsComboBox", "m_zoomComboBox"}) {
        auto *combo = child<QComboBox>(name);
        const int before = combo->currentIndex();
        // Both directions are needed: the grouping box stands at its first entry, where a turn
        // upwards could not move it anyway. An angle of 120 is one notch of an ordinary wheel.
        for (int delta : {120, -120}) {
            const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
            QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(combo, &wheel);
            QCOMPARE(combo->currentIndex(), before);
        }
    }
}

// ------------------------------------------------------------ selection

void tst_TestPage::portSet_data()
{
    QTest::addColumn<QList<quint64>>("fixtures");
    QTest::addColumn<Ports>("supplies");
    QTest::addColumn<QStringList>("networks");
    QTest::addColumn<PortSet>("expected");
    QTest::newRow("nothing") << QList<quint64>{} << Ports{} << QStringList{} << PortSet{};
    // The -1 expands to ports 0 and 1, and the explicit port 1 is already among them, so the set
    // holds two entries and not three.
    QTest::newRow("supply with one of its ports: each port once")
        << QList<quint64>{} << Ports{{SUPPLY_A, -1}, {SUPPLY_A, 1}} << QStringList{}
        << PortSet{{SUPPLY_A, 0}, {SUPPLY_A, 1}};
    QTest::newRow("one fixture: its supply's port")
        << QList<quint64>{FIXTURE_A2} << Ports{} << QStringList{} << PortSet{{SUPPLY_A, 1}};
    QTest::newRow("network: every non-keypad supply on the adapter")
        << QList<quint64>{} << Ports{} << QStringList{"10.0.0.1"}
        << PortSet{{SUPPLY_A, 0}, {SUPPLY_A, 1}, {SUPPLY_B, 0}};
    QTest::newRow("other network") << QList<quint64>{} << Ports{} << QStringList{"10.1.0.1"}
                                   << PortSet{{OTHER_NIC, 0}};
    QTest::newRow("keypad supply only") << QList<quint64>{} << Ports{{KEYPAD, -1}} << QStringList{} << PortSet{};
    // An unknown supply given with -1 has no known ports to expand to and adds nothing, whereas
    // the next row names a port outright and keeps it.
    QTest::newRow("unknown fixture and supply skipped")
        << QList<quint64>{0x9999} << Ports{{0x8888, -1}} << QStringList{"10.9.9.9"} << PortSet{};
    QTest::newRow("port of an unknown supply enters unchanged")
        << QList<quint64>{} << Ports{{0x8888, 3}} << QStringList{} << PortSet{{0x8888, 3}};
}

void tst_TestPage::portSet()
{
    QFETCH(QList<quint64>, fixtures);
    QFETCH(Ports, supplies);
    QFETCH(QStringList, networks);
    QFETCH(PortSet, expected);
    m_page->handleSelectedDevicesChanged(fixtures, supplies, networks);
    QCOMPARE(m_page->selectedPorts(), expected);
    // The message replaces the controls exactly when no port is under test.
    QCOMPARE(m_page->notificationBanner()->isHidden(), !expected.isEmpty());
    QCOMPARE(m_page->mapView()->isHidden(), expected.isEmpty());
    // The cells are created the first time a port comes under test, so an empty result on a fresh
    // page leaves them uncreated.
    QCOMPARE(m_page->channelsInitialized(), !expected.isEmpty());
}

void tst_TestPage::keypadOnlyShowsMessage()
{
    // The page must be shown here because the banner is checked with isVisible(), which also
    // requires its parents to be visible.
    m_page->show();
    selectPorts({{SUPPLY_B, 0}});
    child<QPushButton>("m_allOnButton")->click();
    typeInto(3, QStringLiteral("42"));
    m_rec->clear();
    // Goes from a working port to a supply without output channels. The controls give way to the
    // message and the cells lose their selection, but the typed 42 on channel 3 stays in the
    // frame.
    selectPorts({{KEYPAD, -1}});
    QVERIFY(m_page->selectedPorts().isEmpty());
    QVERIFY(m_page->notificationBanner()->isVisible());
    QCOMPARE(m_page->notificationBanner()->text(), QStringLiteral("Selected item(s) have no output channels."));
    for (const char *name : {"m_mapView", "m_allOffButton", "m_allOnButton", "m_channelsComboBox", "m_channelsLabel",
                             "m_dmxValueSlider", "m_dmxValueSpinBox", "m_valueLabel", "m_zoomComboBox", "m_zoomLabel",
                             "m_resetChannels"})
        QVERIFY2(child<QWidget>(name)->isHidden(), name);
    QCOMPARE(visiblePositions(), QList<int>());
    QVERIFY(m_page->scene()->selectedItems().isEmpty());
    // One frame for the selection, one after the deselection; the last holds only the typed value.
    QCOMPARE(m_rec->names(), QStringList({"frame", "frame"}));
    QByteArray typedOnly(512, '\0');
    typedOnly[3] = char(42);
    QCOMPARE(m_rec->frames().last(), typedOnly);
    // Ports again: the controls come back with the boxes of the grouping.
    setGrouping(1);
    selectPorts({{SUPPLY_B, 0}});
    QVERIFY(m_page->notificationBanner()->isHidden());
    QVERIFY(!m_page->mapView()->isHidden());
    QCOMPARE(visiblePositions(), QList<int>({0, 1}));
}

// When the selection moves from one supply to another, the address left behind is resumed before
// the new one is paused. The addressable ports are then cleared and set again, and the frame goes
// out last.
void tst_TestPage::movingSelectionResumesBeforePause()
{
    m_page->setActive(true);
    selectPorts({{SUPPLY_A, -1}});
    m_rec->clear();
    selectPorts({{SUPPLY_B, -1}});
    QCOMPARE(m_rec->names().mid(0, 2), QStringList({"resume", "pause"}));
    QCOMPARE(m_rec->lists(QStringLiteral("resume")), QList<QStringList>{{"10.0.0.11"}});
    QCOMPARE(m_rec->lists(QStringLiteral("pause")), QList<QStringList>{{"10.0.0.12"}});
    QCOMPARE(m_rec->names().mid(2),
             QStringList({"clearAddressable", "addressable", "frame"}));
    // The signal counts ports from 1 while the selection counts from 0, so port index 0 of supply
    // B is reported as 1.
    QCOMPARE(m_rec->named(QStringLiteral("addressable")).first().arguments,
             QVariantList({SUPPLY_B, QVariant::fromValue(QList<int>{1})}));
}

// Both ports of supply A share one address. Dropping port 0 must not resume it, because port 1 is
// still under test; the address is paused again and only port 2, counted from 1, remains
// addressable.
void tst_TestPage::deselectOneOfTwoPorts()
{
    m_page->setActive(true);
    selectPorts({{SUPPLY_A, 0}, {SUPPLY_A, 1}});
    QCOMPARE(m_rec->named(QStringLiteral("addressable")).last().arguments,
             QVariantList({SUPPLY_A, QVariant::fromValue(QList<int>{1, 2})}));
    m_rec->clear();
    selectPorts({{SUPPLY_A, 1}});
    QVERIFY(m_rec->named(QStringLiteral("resume")).isEmpty());
    QCOMPARE(m_rec->lists(QStringLiteral("pause")), QList<QStringList>{{"10.0.0.11"}});
    const QList<TestPageKit::Emission> addressable = m_rec->named(QStringLiteral("addressable"));
    QCOMPARE(addressable.size(), 1);
    QCOMPARE(addressable.first().arguments, QVariantList({SUPPLY_A, QVariant::fromValue(QList<int>{2})}));
}

void tst_TestPage::inactiveThenActivated()
{
    selectPorts({{SUPPLY_A, -1}, {SUPPLY_B, 0}});
    selectPorts({{SUPPLY_A, 0}, {SUPPLY_A, 1}, {SUPPLY_B, 0}});
    // Inactive: frames only.
    const QStringList names = m_rec->names();
    QVERIFY(!names.isEmpty());
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()), QSet<QString>{"frame"});
    m_rec->clear();
    m_page->setActive(true);
    QCOMPARE(m_rec->names(), QStringList{"pause"});
    // Activation lists an address once for each port under test, so supply A with two ports
    // appears twice. A selection change while active, checked further down, lists each address
    // once.
    QCOMPARE(m_rec->lists(QStringLiteral("pause")).first(), QStringList({"10.0.0.11", "10.0.0.11", "10.0.0.12"}));
    m_rec->clear();
    selectPorts({{SUPPLY_A, 0}, {SUPPLY_A, 1}, {SUPPLY_B, 0}});
    QVERIFY(m_rec->named(QStringLiteral("resume")).isEmpty());
    QCOMPARE(m_rec->lists(QStringLiteral("pause")), (QList<QStringList>{{"10.0.0.11", "10.0.0.12"}}));
    QCOMPARE(m_rec->named(QStringLiteral("clearAddressable")).size(), 1);
    // One emission for each supply under test, here A and B, after a single clear.
    QCOMPARE(m_rec->named(QStringLiteral("addressable")).size(), 2);
    // Deactivation emits nothing; activation with nothing under test pauses
    // nothing (an empty list would pause every address).
    m_rec->clear();
    m_page->setActive(false);
    selectPorts({});
    QCOMPARE(m_rec->names(), QStringList({"frame", "frame"}));
    m_rec->clear();
    m_page->setActive(true);
    QVERIFY(m_rec->named(QStringLiteral("pause")).isEmpty());
    QVERIFY(m_rec->names().isEmpty());
    // A port of a supply the model does not know gives no address either.
    m_page->setActive(false);
    // The port does count as under test, so this differs from the empty selection above: there is
    // a port, but no address to be found for it, and still no pause may go out.
    selectPorts({{0x8888, 2}});
    m_rec->clear();
    m_page->setActive(true);
    QVERIFY(m_rec->named(QStringLiteral("pause")).isEmpty());
}

// A port of a supply the model lacks is announced as addressable, index 2 as port 3, but has no
// address. So it is neither paused when selected nor resumed when deselected.
void tst_TestPage::unknownSupplyPortIsAddressableOnly()
{
    m_page->setActive(true);
    m_rec->clear();
    selectPorts({{0x8888, 2}});
    QVERIFY(m_rec->named(QStringLiteral("pause")).isEmpty());
    QCOMPARE(m_rec->named(QStringLiteral("addressable")).size(), 1);
    QCOMPARE(m_rec->named(QStringLiteral("addressable")).first().arguments,
             QVariantList({quint64(0x8888), QVariant::fromValue(QList<int>{3})}));
    m_rec->clear();
    selectPorts({});
    QVERIFY(m_rec->named(QStringLiteral("resume")).isEmpty());
}

// The width signal marks the creation of the cells. With no port under test initialize() creates
// nothing; the first selection with a port creates all 512 cells and signals once, and later calls
// or selections must not repeat it.
void tst_TestPage::initializeCreatesCellsOnce()
{
    QSignalSpy widths(m_page.get(), &TestPage::signalChannelWidthChanged);
    m_page->initialize();
    QCOMPARE(widths.size(), 0);
    QVERIFY(m_page->scene()->m_baseChannels.isEmpty());
    m_page->handleSelectedDevicesChanged({FIXTURE_A2}, {}, {});
    QCOMPARE(widths.size(), 1);
    QCOMPARE(m_page->scene()->m_baseChannels.size(), 512);
    m_page->initialize();
    selectPorts({{SUPPLY_B, 0}});
    QCOMPARE(widths.size(), 1);
}

// Supplies main() and the application object that widgets need. The class with Q_OBJECT is defined
// in this source file, so its generated moc code has to be included after it.
QTEST_MAIN(tst_TestPage)
#include "tst_testpage.moc"
