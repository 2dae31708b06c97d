// Address page: following the tree's supply and port, readiness, menu
// states, zoom and keys, the unsaved-changes prompt, placing, distributing,
// moving and removing fixtures, and programming their addresses.
#include "AddressPage.h"
#include "DeviceReply.h"
#include "AddressingTestKit.h"
#include "DmxMapChannel.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"
#include "MoveFixtureDialog.h"
#include "NotificationBanner.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using AddressingTestKit::Installation;
using AddressingTestKit::MessageLog;

// Runs the address page against a small in-memory installation and checks what it shows, emits and
// writes to the lights. Most tests build a Rig, choose a port as the tree would, place lights,
// then move, remove or program them. Positions are counted from 0 on the map and in a light's
// channel, while the "DMX Address" text and the requests to devices count from 1, so block start 9
// goes out as "10". A block also holds two addresses, the one its light listens at and the one
// where it stands, and a difference between them is a change still to be programmed.
class tst_AddressPage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. initTestCase runs once before the
    // others, cleanup after each test and each data row, and a slot ending in _data supplies the
    // rows for the test of the same name.
    void initTestCase();
    void cleanup();
    void formAtStart();
    void portFromTree_data();
    void portFromTree();
    void refreshForOtherAddressIgnored();
    void readiness_data();
    void readiness();
    void menuEntriesEnabled();
    void unreportedFixtureKeepsPortOpen_data();
    void unreportedFixtureKeepsPortOpen();
    void zoom_data();
    void zoom();
    void keysPlaceAndRemove_data();
    void keysPlaceAndRemove();
    void resetKeepsPortAndReportsNoSupply();
    void switchingPortPrompts_data();
    void switchingPortPrompts();
    void leavingPageResumesDeviceJobs();
    void deletedSupplyIsDropped();
    void selectionSync();
    void nextAvailable_data();
    void nextAvailable();
    void distribute();
    void reportedFootprintPlaced();
    void movingAllRefreshesMap_data();
    void movingAllRefreshesMap();
    void moveAll();
    void moveDialog();
    void dropSwitchesPort();
    void dropOntoPlacedFixtureMovesIt();
    void channelSpan_data();
    void channelSpan();
    void removalUpdatesCountAndButton();
    void placingUpdatesCount_data();
    void placingUpdatesCount();
    void programNothingToDo();
    void programWorkedExample();
    void programTwoOfThree();
    void programCancelled();
    void churnWhileProgramming();
    void programUsb();
    void programPartialFailureCommitsWhatWasTaken();
    void failedLightWithoutTextShowsWhatItHolds();
    void unwritableFixtureNotMoved_data();
    void unwritableFixtureNotMoved();
    void unwritableFixtureDraggedBack();
    void staleCompletionIgnored();

private:
    // Everything one test needs. The member order matters: C++ destroys members in reverse, so the
    // page goes before the installation whose model it was given.
    struct Rig
    {
        Installation net;
        AddressPage page;
        MessageLog log;
        // Type 2 stands for a network supply in these tests and type 8 for a USB one, as the rows
        // of readiness name them.
        explicit Rig(int supplyType = 2)
            : net(supplyType)
        {
            // The tree hands the page plain uids, so the model they are looked up in must be set
            // before any port is chosen.
            page.setMapModel(&net.model);
            page.resize(1100, 700);
            page.show();
            // overlapMarkOnScreen grabs pixels from the screen, which needs a window that has
            // really been exposed.
            QTest::qWaitForWindowExposed(&page);
            // A page that is not active ignores the tree, so without this choose() would have no
            // effect.
            page.setActive(true);
        }
        // The port is the tree's index, counted from 0, with -1 for the supply's own row. The page
        // itself reports ports from 1, so choose(0) gives currentPort() 1.
        void choose(int port = 0) { page.handleTreeViewSelectedDataSupplysChanged(net.supply->uid(), port); }
        // Finds a block by the order in which the lights were added. The lookup gives null while
        // the light is not on the map, so tests place a light before they use the result.
        DmxMapFixture *fixture(int lightIndex) const
        {
            return page.dmxMapFixtures().value(net.lights.at(lightIndex)->uid());
        }
        QString label(const char *name) const { return page.findChild<QLabel *>(name)->text(); }
        QPushButton *programButton() const { return page.findChild<QPushButton *>("programAddressesButton"); }
        // Goes through the meta-object by name, so the slot need not be public. A misspelt name
        // fails here at run time, but QVERIFY returns from this helper alone and the test itself
        // runs on.
        void call(const char *slot) { QVERIFY(QMetaObject::invokeMethod(&page, slot)); }
        // Selects lights as the tree does, by uid. An empty list means no selection, which
        // addSelectedFixturesToMap answers by placing all the port's lights that hold an address.
        void select(const QList<int> &lightIndexes)
        {
            QList<quint64> uids;
            for (int i : lightIndexes)
                uids << net.lights.at(i)->uid();
            page.handleTreeViewSelectedLightsChanged(uids);
        }
        // Red pixels on screen in the overlap mark's corner of a base cell.
        int overlapMarkOnScreen(int channel)
        {
            DmxMapView *view = page.mapView();
            // The corner is given in scene units relative to the cell's top left point.
            // mapFromScene then applies zoom and scrolling, so the grabbed rectangle follows the
            // cell.
            const QRectF corner(page.dmxMapScene()->channelToPoint(channel) + QPointF(60, 0), QSizeF(40, 25));
            const QRect rect = view->mapFromScene(corner).boundingRect();
            const QPoint at = view->viewport()->mapTo(&page, rect.topLeft());
            // Grabs what the screen shows instead of rendering the scene afresh. A cell that
            // should have been repainted and was not still shows its old pixels here, which a
            // fresh rendering would hide. The offsets are relative to the page's window, hence the
            // mapping to the page above.
            const QImage shot =
                page.screen()->grabWindow(page.winId(), at.x(), at.y(), rect.width(), rect.height()).toImage();
            int red = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Strong red with little green and blue counts, so (255, 0, 0) is counted
                    // while white and grey, whose three parts are alike, are not.
                    red += c.red() > 200 && c.green() < 150 && c.blue() < 150 ? 1 : 0;
                }
            }
            return red;
        }
        // Lets the map's pending repaints reach the screen.
        void paintPending()
        {
            int paints = 0;
            // An event filter that counts paint events of the viewport. It declares no signals or
            // slots, so a local struct without Q_OBJECT is enough.
            struct Counter : QObject
            {
                int *count;
                bool eventFilter(QObject *, QEvent *e) override
                {
                    *count += e->type() == QEvent::Paint ? 1 : 0;
                    // Returning false passes the event on. With true the viewport would not paint
                    // at all.
                    return false;
                }
            } counter;
            counter.count = &paints;
            page.mapView()->viewport()->installEventFilter(&counter);
            (void)QTest::qWaitFor([&] { return paints > 0; }, 2000);
            page.mapView()->viewport()->removeEventFilter(&counter);
            // The filter sees a paint event before the viewport handles it, so the remaining
            // events are run once more before anyone grabs the screen. If no paint came within two
            // seconds the helper goes on without failing.
            QCoreApplication::processEvents();
        }
        // Drops a light on the map as the view would report it. The serial number is passed as 0,
        // so the light has to be found by its uid. The channel counts from 0.
        void drop(int lightIndex, int channel)
        {
            QVERIFY(QMetaObject::invokeMethod(&page, "fixtureDroppedOnMap", Q_ARG(quint64, 0),
                                              Q_ARG(quint64, net.lights.at(lightIndex)->uid()), Q_ARG(int, channel)));
        }
    };
};

void tst_AddressPage::initTestCase()
{
    // Done before any page exists, so every widget created later starts with the font already set.
    AddressingTestKit::useFixedFont();
}

void tst_AddressPage::cleanup()
{
    // The answerers are shared by all tests and their lambdas hold references to locals of the
    // test that set them. Left in place, a dialog opened by the next test would call into
    // variables that are gone.
    DialogSeam::clearAnswerers();
}

void tst_AddressPage::formAtStart()
{
    // A bare page without a model or a chosen port, because this test is about the state the
    // constructor leaves.
    AddressPage page;
    QCOMPARE(page.objectName(), QStringLiteral("AddressPage"));
    QCOMPARE(page.findChild<QLabel *>("portLabel")->text(), QStringLiteral("Port"));
    QVERIFY(page.findChild<QLabel *>("fixturesCountLabel")->text().isEmpty());
    auto *zoom = page.findChild<QComboBox *>("zoomComboBox");
    QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
    QCOMPARE(zoom->count(), 5);
    QCOMPARE(page.dmxMapScene()->scale(), 1.0);
    auto *action = page.findChild<QPushButton *>("actionButton");
    QCOMPARE(action->text(), QStringLiteral("  Add to map  "));
    // The reversed layout direction puts the button's icon after its text.
    QCOMPARE(action->layoutDirection(), Qt::RightToLeft);
    // isHidden() is asked because this page is never shown: isVisible() would be false for any
    // child, whether hidden on purpose or not.
    QVERIFY(page.findChild<QPushButton *>("programAddressesButton")->isHidden());
    QVERIFY(page.notificationBanner()->isHidden());
    // One base cell for each of the 512 channels of a DMX universe.
    QCOMPARE(page.dmxMapScene()->m_baseChannels.size(), 512);
    // Base cells are the background grid. Were they selectable, the map's selection would contain
    // cells that belong to no fixture.
    QVERIFY(!(page.dmxMapScene()->baseChannel(0)->flags() & QGraphicsItem::ItemIsSelectable));
    QStringList entries;
    // Separators are turned into "-", so the comparison also fixes where the groups of the menu
    // are divided. The & signs are the shortcut marks, which text() leaves in.
    for (QAction *a : page.actionMenu()->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(entries,
             (QStringList{"&Use current address", "Add at &next available channel", "-",
                          "&Distribute all fixtures on map to unique addresses",
                          "&Move all fixtures on map to one address...", "&Remove all fixtures from the map"}));
}

void tst_AddressPage::portFromTree_data()
{
    QTest::addColumn<int>("treePort");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("current");
    // The supply's own row names no port, and the page falls back to the first one.
    QTest::newRow("supply row") << -1 << "Port 1" << 1;
    QTest::newRow("second port") << 1 << "Port 2" << 2;
}

void tst_AddressPage::portFromTree()
{
    QFETCH(int, treePort);
    QFETCH(QString, label);
    QFETCH(int, current);
    Rig rig;
    // The signal carries the supply left behind, the supply now shown and the ports to mark, in
    // that order. The checks below read the last report, which belongs to the finished choice.
    QSignalSpy marks(&rig.page, &AddressPage::signalAddressablePortChanged);
    rig.choose(treePort);
    QCOMPARE(rig.label("portLabel"), label);
    QCOMPARE(int(rig.page.currentPort()), current);
    QCOMPARE(marks.last().at(1).toULongLong(), rig.net.supply->uid());
    QCOMPARE(marks.last().at(2).value<QList<quint8>>(), QList<quint8>{quint8(current)});

    // Hidden, the page ignores the tree.
    rig.page.setActive(false);
    // Leaving the page reports a change of its own, so the spy is emptied before the tree is used
    // again.
    marks.clear();
    rig.choose(0);
    QVERIFY(marks.isEmpty());
}

void tst_AddressPage::refreshForOtherAddressIgnored()
{
    Rig rig;
    // Spies are set after choosing the port, so that they hold only what the refresh calls below
    // emit.
    rig.choose(0);
    QSignalSpy pause(&rig.page, &AddressPage::signalPauseDeviceControl);
    QSignalSpy stop(&rig.page, &AddressPage::signalPauseLightControl);
    QSignalSpy resume(&rig.page, &AddressPage::signalResumeLightControl);
    // The installation's supply has the address 10.0.0.6. A refresh meant for another device must
    // leave the jobs and the light output of this one alone.
    rig.page.refreshCurrentPage(QStringLiteral("10.0.0.5"));
    QVERIFY(pause.isEmpty() && stop.isEmpty() && resume.isEmpty());
    rig.page.refreshCurrentPage(QStringLiteral("10.0.0.6"));
    QCOMPARE(pause.size(), 1);
    QCOMPARE(pause.first().at(0).value<QList<QString>>(), QList<QString>{"10.0.0.6"});
    // The port has no lights and so nothing unread: the page counts as ready, holds the device's
    // jobs back and lets the light output run.
    QCOMPARE(resume.size(), 1);
}

void tst_AddressPage::unreportedFixtureKeepsPortOpen_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("delete") << int(QMessageBox::Yes);
    QTest::newRow("keep") << int(QMessageBox::No);
}

// A fixture no device reports, without an address (a CSV row with an empty
// address cell), beside read ones: the others are placed and the port stays
// open; it goes on no map, and Delete on its tree row removes it from the
// model once the user agreed.
void tst_AddressPage::unreportedFixtureKeepsPortOpen()
{
    QFETCH(int, answer);
    Rig rig;
    for (int i = 0; i < 2; ++i) {
        // Two reported lights at channels 0 and 10, whose texts are "1" and "11".
        Light *light = rig.net.addLight(3, 10 * i, 0, 0x00120001 + i);
        light->setProperty(QStringLiteral("DMX Address"), QString::number(10 * i + 1));
        DeviceReply::markFound(light);
    }
    Light *added = rig.net.addLight(3, 0, 0, 0x00120003, QStringLiteral("New one"));
    // Channel -1 means that the light holds no address, which differs from channel 0, the first
    // address of the universe.
    added->setChannel(-1);
    // A read of the silent device still answers the model's fixed values.
    DeviceReply::storeProperty(added, QStringLiteral("LED Chemistry"), QStringLiteral("RGB"));
    QCOMPARE(added->channel(), -1);
    const quint64 uid = added->uid();
    rig.choose(0);
    QVERIFY(rig.page.isEnabled());
    QCOMPARE(rig.page.notificationBanner()->text(),
             QStringLiteral("No device reports these fixtures of the port: New one (00120003). Holding no address, "
                            "they are not placed; Delete on a fixture's row in the device tree removes it."));
    QVERIFY(rig.page.notificationBanner()->isVisible());
    // Nothing is selected in the tree, so all lights are offered. Two hold an address and are
    // placed, while the total of the label still counts the third.
    rig.call("addSelectedFixturesToMap");
    QCOMPARE(rig.label("fixturesCountLabel"), QStringLiteral("2/3 fixtures"));
    QVERIFY(!rig.page.dmxMapFixtures().contains(uid));
    // The drop is sent from the map view itself, to show that a light without an address is
    // refused on this way too.
    emit rig.page.mapView()->fixtureDropped(added->serialNumber(), uid, 100);
    QVERIFY(!rig.page.dmxMapFixtures().contains(uid));

    // Delete on its row (the read ones selected with it stay in the model).
    rig.select({0, 2});
    rig.log.answer = QMessageBox::StandardButton(answer);
    // One key does two things here: the placed light 0 leaves the map without a question, while
    // the unreported light 2 is put to the user for deletion from the model. That is why the box
    // lists one name.
    rig.page.handleRemoveSelectionFromMap();
    QCOMPARE(rig.log.boxes.size(), 1);
    QCOMPARE(rig.log.boxes.first().title, QStringLiteral("Delete Fixtures"));
    QCOMPARE(rig.log.boxes.first().text, QStringLiteral("No device reports these fixtures, and they hold no address:\n"
                                                        "New one (00120003)\nDelete them from the map?"));
    const bool deleted = answer == QMessageBox::Yes;
    QCOMPARE(rig.net.model.getLight(uid) == nullptr, deleted);
    QCOMPARE(rig.net.supply->getLights().contains(uid), !deleted);
    QVERIFY(rig.net.model.getLight(rig.net.lights.at(0)->uid()));
    // Light 0 is off the map whatever the answer, leaving one of the two placed. The total falls
    // from 3 to 2 only if the unreported light was deleted.
    QCOMPARE(rig.label("fixturesCountLabel"), deleted ? QStringLiteral("1/2 fixtures") : QStringLiteral("1/3 fixtures"));
    // The banner exists for the unreported light, so it goes away with it and stays after a
    // refusal.
    QCOMPARE(rig.page.notificationBanner()->isHidden(), deleted);
    QVERIFY(rig.page.isEnabled());
    if (deleted)
        return;
    // Saved and read again, it still holds no address and no device reports it.
    MapModel again;
    // After a refusal the light must survive a save and a load with the same meaning: in the
    // model, without an address and reported by nobody.
    QVERIFY(again.loadFromString(QString::fromUtf8(rig.net.model.saveToByteArray()), false));
    QVERIFY(again.getLight(uid));
    QCOMPARE(again.getLight(uid)->channel(), -1);
    QVERIFY(!again.getLight(uid)->reported().found());
}

// A network supply is ready once every light of the port has an address text and the page is
// active. A USB supply is ready without any light having been read.
void tst_AddressPage::readiness_data()
{
    QTest::addColumn<int>("supplyType");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("ready");
    QTest::newRow("network, all read") << 2 << true << true << true;
    QTest::newRow("network, address unread") << 2 << false << true << false;
    QTest::newRow("USB, nothing read") << 8 << false << true << true;
    QTest::newRow("network, all read, page hidden") << 2 << true << false << false;
}

void tst_AddressPage::readiness()
{
    QFETCH(int, supplyType);
    QFETCH(bool, read);
    QFETCH(bool, active);
    QFETCH(bool, ready);
    Rig rig(supplyType);
    for (int i = 0; i < 4; ++i) {
        Light *light = rig.net.addLight(3, 0, 0, 0x00120001 + i);
        // Without this property the light counts as unread, although it already has a channel in
        // the model.
        if (read)
            light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("1"));
    }
    rig.choose(0);
    // Set after choosing the port, because a hidden page would have ignored the choice and the
    // refresh would find no supply.
    rig.page.setActive(active);
    QSignalSpy stop(&rig.page, &AddressPage::signalPauseLightControl);
    QSignalSpy pause(&rig.page, &AddressPage::signalPauseDeviceControl);
    rig.page.refreshCurrentPage(rig.net.supply->getIPAddress());
    QCOMPARE(rig.page.isEnabled(), ready);
    QCOMPARE(rig.page.notificationBanner()->isHidden(), ready);
    // The two signals exclude each other: a ready page holds back the device's jobs, a page that
    // is not ready stops the light output instead and leaves the jobs that still read the device
    // running.
    QCOMPARE(pause.size(), ready ? 1 : 0);
    QCOMPARE(stop.size(), ready ? 0 : 1);
    if (!ready) {
        QCOMPARE(rig.page.notificationBanner()->text(),
                 QStringLiteral("Scan for properties on this device is incomplete. Please wait until current scan is "
                                "complete or try to read from device again"));
        // Light control is addressed by the supply's IP address, or by the fixed name USB_Device
        // for a USB supply.
        QCOMPARE(stop.first().at(0).value<QList<QString>>(),
                 QList<QString>{supplyType == 8 ? "USB_Device" : "10.0.0.6"});
    }
    QCOMPARE(rig.label("fixturesCountLabel"), QStringLiteral("0/4 fixtures"));
}

void tst_AddressPage::menuEntriesEnabled()
{
    Rig rig;
    QList<bool> states;
    // Entries are enabled or disabled when the menu is updated, not when the map changes, so each
    // reading updates it first.
    const auto read = [&]() {
        rig.page.updateActionMenu();
        states.clear();
        for (QAction *a : rig.page.actionMenu()->actions()) {
            if (!a->isSeparator())
                states << a->isEnabled();
        }
    };
    read();
    // No supply is chosen yet, so no entry has anything to work on.
    QCOMPARE(states, (QList<bool>{false, false, false, false, false}));
    rig.net.addLight(3, 0);
    rig.choose(0);
    read();
    // The two entries that place lights are open once a port with a light is chosen. The three
    // that rearrange or clear the map stay closed while it is empty.
    QCOMPARE(states, (QList<bool>{true, true, false, false, false}));
    rig.call("addAllFixturesToMap");
    read();
    QCOMPARE(states, (QList<bool>{true, true, true, true, true}));

    // The button pops the same menu up; a timer closes it.
    QTimer::singleShot(0, &rig.page, [&]() { rig.page.actionMenu()->close(); });
    // The closing timer is already queued at this point, so the click can return even if showing
    // the menu runs an event loop of its own.
    rig.page.findChild<QPushButton *>("actionButton")->click();
}

void tst_AddressPage::zoom_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("result");
    // The list has the five steps 50, 75, 100, 150 and 200 percent. At either end the key leaves
    // the zoom where it is instead of wrapping round.
    QTest::newRow("in at 200%") << "200%" << int(Qt::Key_Plus) << "200%";
    // Plus and equals share a key on common keyboards, as do minus and underscore, so the zoom
    // works with or without Shift.
    QTest::newRow("in at 100%") << "100%" << int(Qt::Key_Equal) << "150%";
    QTest::newRow("out at 50%") << "50%" << int(Qt::Key_Minus) << "50%";
    QTest::newRow("out at 75%") << "75%" << int(Qt::Key_Underscore) << "50%";
    QTest::newRow("Control+0") << "150%" << int(Qt::Key_0) << "100%";
}

void tst_AddressPage::zoom()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, result);
    // Zooming needs neither a model nor a port, so a bare page is enough.
    AddressPage page;
    auto *box = page.findChild<QComboBox *>("zoomComboBox");
    box->setCurrentText(start);
    QTest::keyClick(&page, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(box->currentText(), result);
    // The label without its percent sign, divided by 100, must be the scene's scale: "150%" gives
    // 1.5.
    QCOMPARE(page.dmxMapScene()->scale(), result.chopped(1).toDouble() / 100);

    // A scale no item names: neither direction changes anything.
    page.dmxMapScene()->setScale(1.25);
    QTest::keyClick(&page, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(&page, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(box->currentText(), result);
}

void tst_AddressPage::keysPlaceAndRemove_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("onMap");
    // C places all lights of the port at their own addresses, N places the selected one at the
    // next free channel. With Control or Alt held, the letters belong to other shortcuts and must
    // place nothing.
    QTest::newRow("C") << int(Qt::Key_C) << int(Qt::NoModifier) << 2;
    QTest::newRow("N") << int(Qt::Key_N) << int(Qt::NoModifier) << 1;
    QTest::newRow("Control+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << 0;
    QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << 0;
}

void tst_AddressPage::keysPlaceAndRemove()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, onMap);
    Rig rig;
    rig.net.addLight(3, 0);
    rig.net.addLight(3, 3);
    rig.choose(0);
    // One of the two lights is selected, so N is expected to place one. The C rows select nothing
    // and so take both.
    if (key == Qt::Key_N)
        rig.select({1});
    QTest::keyClick(&rig.page, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(rig.page.fixturesOnMap().size(), onMap);
    if (onMap == 0)
        return;
    // Removal works on what is selected on the map, not on the tree's selection.
    rig.page.dmxMapScene()->setSelectedAllNonBaseChannels(true);
    // Backspace is pressed with modifiers held to show that, unlike the letters above, removal
    // does not depend on them.
    QTest::keyClick(&rig.page, Qt::Key_Backspace, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(rig.page.fixturesOnMap().size(), 0);
    QCOMPARE(rig.label("fixturesCountLabel"), QStringLiteral("0/2 fixtures"));
}

void tst_AddressPage::resetKeepsPortAndReportsNoSupply()
{
    Rig rig;
    rig.net.addLight(3, 0);
    rig.choose(1);
    // Ports of a light count from 0, so 1 moves it to the second port, the one chosen above.
    // Without this the port would have no light to place.
    rig.net.lights.first()->setPortNumber(1);
    rig.call("addAllFixturesToMap");
    QCOMPARE(rig.page.fixturesOnMap().size(), 1);
    QSignalSpy marks(&rig.page, &AddressPage::signalAddressablePortChanged);
    rig.page.reset();
    QCOMPARE(rig.page.fixturesOnMap().size(), 0);
    QCOMPARE(rig.label("portLabel"), QStringLiteral("Port 2"));
    // Clearing the marks is reported as a change from the real supply to none: 4294967295 stands
    // for no supply and 255 for no port.
    QCOMPARE(marks.first().at(0).toULongLong(), rig.net.supply->uid());
    QCOMPARE(marks.first().at(1).toULongLong(), quint64(4294967295u));
    QCOMPARE(marks.first().at(2).value<QList<quint8>>(), QList<quint8>{255});
    rig.page.updateActionMenu();
    // The entry is still enabled, which shows that reset() empties the map but keeps the chosen
    // supply.
    QVERIFY(rig.page.actionMenu()->actions().first()->isEnabled());
}

void tst_AddressPage::switchingPortPrompts_data()
{
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("programRequests");
    QTest::newRow("no changes") << false << "" << 0;
    QTest::newRow("changes, clear") << true << "Clear changes" << 0;
    QTest::newRow("changes, apply") << true << "Apply changes" << 1;
}

void tst_AddressPage::switchingPortPrompts()
{
    QFETCH(bool, moved);
    QFETCH(QString, answer);
    QFETCH(int, programRequests);
    Rig rig;
    rig.net.addLight(3, 0);
    rig.net.addLight(3, 10, 1);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    // Moving the block without programming it makes its position differ from the address its light
    // listens at. That difference is what the page asks about before it leaves the port.
    if (moved)
        rig.fixture(0)->setProxyDmxAddress(50);
    // Selected on the map, as a drag leaves it.
    rig.fixture(0)->m_channels.first()->setSelected(true);
    QCOMPARE(rig.page.selectedFixtures(), QSet<quint64>{rig.net.lights.at(0)->uid()});

    QStringList prompts;
    // Stands in for running the dialog: it notes what was shown and clicks the button whose text
    // the row names.
    DialogSeam::setDialogAnswerer([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // A box with a parent would get the extra ending and fail the comparison below, so this
        // also checks that the box has none.
        prompts << box->windowTitle() + "|" + box->text() + (box->parent() ? "|parented" : "");
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer)
                button->click();
        }
        // The same 0 is returned for both buttons, so the page has to tell them apart by the
        // button clicked and not by the dialog's result.
        return 0;
    });
    // Choosing to apply leads on to the page's question whether to program the fixtures, which is
    // answered here.
    rig.log.answer = QMessageBox::Yes;
    QSignalSpy program(&rig.page, &AddressPage::signalProgramFixtureAddresses);
    QSignalSpy treeSelection(&rig.page, &AddressPage::signalDmxMapSceneSelectionChanged);
    rig.choose(1);
    // The tree is told of no selection on the port left behind.
    for (const QList<QVariant> &report : qAsConst(treeSelection))
        QCOMPARE(report.at(1).toUInt(), 2u);
    QCOMPARE(prompts.size(), moved ? 1 : 0);
    if (moved) {
        QCOMPARE(prompts.first(),
                 QStringLiteral("Apply changes|Changes made on this HXU/port have not been applied "
                                "and will be lost. Do you want to apply your changes?"));
    }
    // Applying sends the request for the old port before the map is emptied for the new one.
    // Clearing discards the change and sends nothing.
    QCOMPARE(program.size(), programRequests);
    QCOMPARE(rig.page.fixturesOnMap().size(), 0);
    QCOMPARE(int(rig.page.currentPort()), 2);

    // Choosing the current port again refreshes without emptying the map.
    rig.call("addAllFixturesToMap");
    prompts.clear();
    // An unapplied change on the port already shown. Choosing that port again is a refresh, so it
    // neither asks nor removes the block.
    rig.fixture(1)->setProxyDmxAddress(90);
    rig.choose(1);
    QVERIFY(prompts.isEmpty());
    QCOMPARE(rig.page.fixturesOnMap().size(), 1);
}

void tst_AddressPage::leavingPageResumesDeviceJobs()
{
    Rig rig;
    rig.net.addLight(3, 0);
    QSignalSpy resume(&rig.page, &AddressPage::signalResumeDeviceControl);
    rig.choose(0);
    QVERIFY(resume.isEmpty());

    // Another supply: jobs of the first may run again.
    auto *other = new DataSupply(DataSupplyTypeEnum(2), nullptr);
    // Needs a uid and an IP address of its own, since the signals below are told apart by the
    // address.
    other->setUID(0x6000);
    other->setIPAddress(QHostAddress(QStringLiteral("10.0.0.7")));
    other->setPortCount(1);
    rig.net.model.addDataSupply(other);
    rig.page.handleTreeViewSelectedDataSupplysChanged(other->uid(), 0);
    // The page holds back the jobs of the device it shows. Once it shows another, the first must
    // be released, or its jobs would stay held with no page left to resume them.
    QCOMPARE(resume.size(), 1);
    QCOMPARE(resume.last().at(0).value<QList<QString>>(), QList<QString>{"10.0.0.6"});

    QSignalSpy marks(&rig.page, &AddressPage::signalAddressablePortChanged);
    rig.page.setActive(false);
    QCOMPARE(resume.size(), 2);
    QCOMPARE(resume.last().at(0).value<QList<QString>>(), QList<QString>{"10.0.0.7"});
    // On leaving, the marks go to no supply, but the port list still names the port that was
    // shown. reset() reports 255 there instead.
    QCOMPARE(marks.last().at(1).toULongLong(), quint64(4294967295u));
    QCOMPARE(marks.last().at(2).value<QList<quint8>>(), QList<quint8>{1});
    // A page already inactive has nothing left to release, so a second call emits no second
    // resume.
    rig.page.setActive(false);
    QCOMPARE(resume.size(), 2);
}

void tst_AddressPage::deletedSupplyIsDropped()
{
    Rig rig;
    rig.net.addLight(3, 0);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    QSignalSpy resume(&rig.page, &AddressPage::signalResumeDeviceControl);
    // The page shows this supply and has its light on the map, so it must let go of both as part
    // of the deletion.
    rig.net.model.deleteDataSupply(rig.net.supply->uid(), true);
    QVERIFY(!rig.page.currentDataSupply());
    QCOMPARE(int(rig.page.currentPort()), 255);
    QVERIFY(rig.page.fixturesOnMap().isEmpty());
    // The jobs of the deleted device are still released, once, although the supply can no longer
    // be shown.
    QCOMPARE(resume.size(), 1);
    // Nothing of the old supply is touched afterwards.
    rig.page.refreshCurrentPage(QStringLiteral("10.0.0.6"));
    // These calls would all work through the current supply. With none, each has to return without
    // doing anything.
    rig.call("addSelectedFixturesToMap");
    rig.call("attemptProgramFixtureAddresses");
    rig.page.updateActionMenu();
    QVERIFY(!rig.page.actionMenu()->actions().first()->isEnabled());
}

void tst_AddressPage::selectionSync()
{
    Rig rig;
    rig.net.addLight(3, 0);
    rig.net.addLight(3, 3);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    QSignalSpy fromMap(&rig.page, &AddressPage::signalDmxMapSceneSelectionChanged);

    // The selection travels from the tree to the map without being reported back. An echo would
    // make the tree and the map answer each other.
    rig.select({0});
    QVERIFY(rig.fixture(0)->isSelected());
    QVERIFY(!rig.fixture(1)->isSelected());
    QVERIFY(fromMap.isEmpty());
    rig.select({1});
    QVERIFY(!rig.fixture(0)->isSelected());
    QVERIFY(rig.fixture(1)->isSelected());
    QVERIFY(fromMap.isEmpty());

    // Selecting a single cell on the map is enough for its whole light to be reported, together
    // with the supply and the port counted from 1.
    rig.fixture(0)->m_channels.first()->setSelected(true);
    QVERIFY(!fromMap.isEmpty());
    const auto last = fromMap.last();
    QCOMPARE(last.at(0).toULongLong(), rig.net.supply->uid());
    QCOMPARE(last.at(1).toUInt(), 1u);
    // Asks for containment because the other light was selected through the tree just before and
    // may still be part of the set.
    QVERIFY(last.at(2).value<QSet<quint64>>().contains(rig.net.lights.at(0)->uid()));
    const int reports = fromMap.size();
    // A mere repaint changes no selection, so the number of reports must stay the same.
    rig.page.dmxMapScene()->update();
    QCOMPARE(fromMap.size(), reports);
}

void tst_AddressPage::nextAvailable_data()
{
    // Each QPoint describes a block already on the map: x is the first channel and y the number of
    // channels.
    QTest::addColumn<QList<QPoint>>("onMap"); // (start, channels)
    QTest::addColumn<QList<int>>("newChannels");
    QTest::addColumn<QList<int>>("expectedStarts");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("together");

    // Blocks cover 0 to 9 and 20 to 29. Lights of 4 channels go to 10, 14 and 18. The last covers
    // 18 to 21 and so overlaps the block at 20: the start has to be free, not the whole length.
    QTest::newRow("gap of 10") << QList<QPoint>{{0, 10}, {20, 10}} << QList<int>{4, 4, 4} << QList<int>{10, 14, 18}
                               << QStringList{} << false;
    // The expected start 5 is the end of the block at 2, which covers 2 to 4, and comes before the
    // next start at 8.
    QTest::newRow("walk stops inside a longer block")
        << QList<QPoint>{{0, 10}, {2, 3}, {8, 2}} << QList<int>{1} << QList<int>{5} << QStringList{} << false;
    // The two blocks cover 0 to 255 and 256 to 511, so no channel is free. The user is told so and
    // the light is placed at 0 all the same.
    QTest::newRow("universe full") << QList<QPoint>{{0, 256}, {256, 256}} << QList<int>{2} << QList<int>{0}
                                   << QStringList{"No Available Channel"} << false;
    // Both placed at once: the first of them at 511, the next wraps to 0.
    QTest::newRow("ends at 510") << QList<QPoint>{{0, 255}, {255, 256}} << QList<int>{3, 3} << QList<int>{511, 0}
                                 << QStringList{"Overflow"} << true;
    // With no block in the way the first channel is taken, and no box appears.
    QTest::newRow("empty map") << QList<QPoint>{} << QList<int>{5} << QList<int>{0} << QStringList{} << false;
}

void tst_AddressPage::nextAvailable()
{
    QFETCH(QList<QPoint>, onMap);
    QFETCH(QList<int>, newChannels);
    QFETCH(QList<int>, expectedStarts);
    QFETCH(QStringList, titles);
    QFETCH(bool, together);
    Rig rig;
    QList<int> placedIndexes;
    // The lights that form the obstacles get their block start as their own address, so that
    // placing them normally puts them where the row wants them.
    for (const QPoint &block : onMap)
        rig.net.addLight(block.y(), block.x());
    for (int n : newChannels) {
        placedIndexes << rig.net.lights.size();
        rig.net.addLight(n, 0);
    }
    rig.choose(0);
    // The starting layout is checked block by block, since the expected starts mean nothing if an
    // obstacle stands elsewhere.
    for (int i = 0; i < onMap.size(); ++i) {
        rig.select({i});
        rig.call("addSelectedFixturesToMap");
        QCOMPARE(rig.fixture(i)->m_proxyDmxAddress, onMap.at(i).x());
    }
    QSignalSpy dropped(&rig.page, &AddressPage::signalDeviceItemDropped);
    if (together) {
        // The set's order decides who gets which start: compare as sets.
        rig.select(placedIndexes);
        rig.call("addSelectedFixturesAtNextAvailable");
        QSet<int> starts;
        QSet<quint64> uids;
        for (int index : placedIndexes) {
            starts.insert(rig.fixture(index)->m_proxyDmxAddress);
            uids.insert(rig.net.lights.at(index)->uid());
        }
        // Only the pair of starts is fixed. For "ends at 510" one light gets 511 and the other 0,
        // whichever comes first.
        QCOMPARE(starts, QSet<int>(expectedStarts.cbegin(), expectedStarts.cend()));
        QCOMPARE(dropped.last().at(0).value<QSet<quint64>>(), uids);
    } else {
        // One at a time, so the order of the set does not matter.
        for (int k = 0; k < placedIndexes.size(); ++k) {
            rig.select({placedIndexes.at(k)});
            rig.call("addSelectedFixturesAtNextAvailable");
            QCOMPARE(rig.fixture(placedIndexes.at(k))->m_proxyDmxAddress, expectedStarts.at(k));
            QCOMPARE(dropped.last().at(0).value<QSet<quint64>>(),
                     QSet<quint64>{rig.net.lights.at(placedIndexes.at(k))->uid()});
        }
    }
    // True asks the tree to mark the lights as moved away from their addresses.
    QCOMPARE(dropped.last().at(1).toBool(), true);
    QStringList seen;
    for (const auto &box : rig.log.boxes)
        seen << box.title;
    QCOMPARE(seen, titles);

    // Already placed lights do not move; the report is empty.
    const int before = rig.fixture(placedIndexes.first())->m_proxyDmxAddress;
    rig.select({placedIndexes.first()});
    rig.call("addSelectedFixturesAtNextAvailable");
    QCOMPARE(rig.fixture(placedIndexes.first())->m_proxyDmxAddress, before);
    // The signal still comes for a light already on the map, but with an empty set, so nothing new
    // is marked.
    QVERIFY(dropped.last().at(0).value<QSet<quint64>>().isEmpty());
}

void tst_AddressPage::distribute()
{
    Rig rig;
    // Four lights of 128 channels fill the 512 channels exactly. Their addresses fall from 300 to
    // 270, so that the order added and the order by address differ.
    for (int i = 0; i < 4; ++i)
        rig.net.addLight(128, 300 - i * 10);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    rig.call("distributeAllFixtures");
    // The first light, at the highest address before, gets 0. Blocks are laid in the order the
    // lights were added, at 0, 128, 256 and 384.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rig.fixture(i)->m_proxyDmxAddress, i * 128);
    QVERIFY(rig.log.boxes.isEmpty());

    // One more channel makes 513. The fifth block would start at 512, past the last channel 511,
    // so it wraps to 0 and the user is warned.
    rig.net.addLight(1, 7);
    rig.call("addAllFixturesToMap");
    rig.call("distributeAllFixtures");
    QCOMPARE(rig.fixture(4)->m_proxyDmxAddress, 0);
    QCOMPARE(rig.log.texts(),
             QStringList{"A DMX buffer holds 512 channels and these fixtures occupy 513 channels, so some fixtures "
                         "wrapped around to the beginning of the buffer."});
    QCOMPARE(rig.log.boxes.first().title, QStringLiteral("Overflow"));
}

// An RDM fixture that reported 8 channels keeps all 8 to itself, though its
// colours drive fewer.
void tst_AddressPage::reportedFootprintPlaced()
{
    Rig rig;
    Light *wash = rig.net.addLight(3, 0, 0, 0x5A5106000001ULL, QStringLiteral("Wash"));
    // The last part of this text, F.0008, carries the 8 channels. The light was added with 3, so
    // the block's size shows which of the two counts.
    wash->setProperty(QStringLiteral("Device Info"), QStringLiteral("D.0026-P.0101-F.0008"));
    wash->setChannel(0);
    rig.net.addLight(3, 0);
    rig.choose(0);
    rig.select({0});
    rig.call("addSelectedFixturesToMap");
    QCOMPARE(int(rig.fixture(0)->m_channels.size()), 8);
    rig.select({1});
    rig.call("addSelectedFixturesAtNextAvailable");
    // The wash covers 0 to 7, which makes 8 the next free channel. Counting its 3 colour channels
    // would give 3.
    QCOMPARE(rig.fixture(1)->m_proxyDmxAddress, 8);
    // Moved away first, so that distributing has something to bring back and the check for 8 below
    // is not met already.
    rig.fixture(1)->setProxyDmxAddress(100);
    rig.call("distributeAllFixtures");
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 0);
    QCOMPARE(rig.fixture(1)->m_proxyDmxAddress, 8);
}

void tst_AddressPage::movingAllRefreshesMap_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("firstStart");
    QTest::addColumn<int>("secondStart");
    // Distributing lays the blocks of 3 channels end to end, the first at 0 and the second at 3.
    // Moving all stacks them on one address, so the overlap moves along instead of disappearing.
    QTest::newRow("distribute") << "distributeAllFixtures" << 0 << 3;
    QTest::newRow("move all") << "moveAllFixturesTo" << 100 << 100;
}

// Two fixtures overlap at one address; a third was dragged away, so the
// program button shows already. Moving them all refreshes what a drag
// refreshes: the button, the tree's marks and the overlap mark of every base
// cell, on screen.
void tst_AddressPage::movingAllRefreshesMap()
{
    QFETCH(QString, how);
    QFETCH(int, firstStart);
    QFETCH(int, secondStart);
    Rig rig;
    rig.net.addLight(3, 10);
    rig.net.addLight(3, 10);
    rig.net.addLight(3, 200);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    // Setting the position of the first cell is how a drag arrives at the page, and the rest of
    // the block follows. The light listens at 200, so this leaves a change to be programmed.
    rig.fixture(2)->m_channels.first()->setPos(rig.page.dmxMapScene()->channelToPoint(300));
    QVERIFY(!rig.programButton()->isHidden());
    rig.paintPending();
    // The first two lights share channels 10 to 12. Channel 13 just behind them serves as the
    // unmarked comparison.
    QVERIFY(rig.overlapMarkOnScreen(10) > 0);
    QVERIFY(rig.overlapMarkOnScreen(13) == 0);

    QSignalSpy dropped(&rig.page, &AddressPage::signalDeviceItemDropped);
    // This slot takes the target channel as an argument, which call() cannot pass.
    if (how == QLatin1String("moveAllFixturesTo"))
        QVERIFY(QMetaObject::invokeMethod(&rig.page, "moveAllFixturesTo", Q_ARG(int, 100)));
    else
        rig.call(qPrintable(how));
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, firstStart);
    QCOMPARE(rig.fixture(1)->m_proxyDmxAddress, secondStart);
    QVERIFY(!rig.programButton()->isHidden());
    QCOMPARE(rig.label("fixturesCountLabel"), QStringLiteral("3/3 fixtures"));
    // The marks may come in one report or in several, so all reports that set a mark are joined
    // before the lights are looked up.
    QSet<quint64> marked;
    for (const QList<QVariant> &report : qAsConst(dropped)) {
        if (report.at(1).toBool())
            marked += report.at(0).value<QSet<quint64>>();
    }
    QVERIFY(marked.contains(rig.net.lights.at(0)->uid()));
    QVERIFY(marked.contains(rig.net.lights.at(1)->uid()));

    rig.paintPending();
    // Both lights have left channel 10, so a mark still on screen would mean that its base cell
    // was not repainted.
    QCOMPARE(rig.overlapMarkOnScreen(10), 0);
    // Channel 100 must be marked if the two lights now start there together, and unmarked after
    // distributing.
    QCOMPARE(rig.overlapMarkOnScreen(100) > 0, firstStart == secondStart);
}

void tst_AddressPage::moveAll()
{
    Rig rig;
    rig.net.addLight(3, 0);
    rig.net.addLight(4, 20);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    // From 509 a light of 3 channels fills 509, 510 and 511 and just fits. One of 4 would need
    // channel 512, so it stays at 20 and is counted in the message.
    QVERIFY(QMetaObject::invokeMethod(&rig.page, "moveAllFixturesTo", Q_ARG(int, 509)));
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 509);
    QCOMPARE(rig.fixture(1)->m_proxyDmxAddress, 20);
    QCOMPARE(rig.log.texts(),
             QStringList{"1 fixtures were not moved because they would have gone past the end of the map."});
    QCOMPARE(rig.log.boxes.first().title, QStringLiteral("Error"));
}

void tst_AddressPage::moveDialog()
{
    Rig rig;
    rig.net.addLight(3, 40);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    // 0 means that nothing is typed and the dialog is accepted with the value it opened with.
    int typed = 0;
    QDialog::DialogCode result = QDialog::Accepted;
    DialogSeam::setDialogAnswerer([&](QDialog *dialog) {
        auto *spin = dialog->findChild<QSpinBox *>("m_dmxAddressSpinBox");
        // An unexpected dialog is rejected, so nothing moves and the address comparison in the
        // test fails, instead of the test crashing on a null pointer.
        if (!spin)
            return int(QDialog::Rejected);
        if (dialog->windowTitle() != QStringLiteral("Move to DMX Address") || spin->minimum() != 1
            || spin->maximum() != 512)
            return int(QDialog::Rejected);
        if (typed)
            spin->setValue(typed);
        return int(result);
    });
    rig.call("handleMoveAllFixturesActionTriggered");
    // The light came from 40 and now stands at 0, so the dialog opens with address 1.
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 0);
    typed = 100;
    rig.call("handleMoveAllFixturesActionTriggered");
    // The dialog speaks in addresses from 1, the map in channels from 0: 100 typed gives 99.
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 99);
    typed = 200;
    // A value is typed but the dialog is rejected, so the block must stay at 99.
    result = QDialog::Rejected;
    rig.call("handleMoveAllFixturesActionTriggered");
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 99);

    MoveFixtureDialog dialog;
    auto *spin = dialog.findChild<QSpinBox *>("m_dmxAddressSpinBox");
    // The spin box limits 513 to its maximum of 512, which the dialog returns as channel 511.
    spin->setValue(513);
    QCOMPARE(dialog.getSelectedDmxAddress(), 511);
}

void tst_AddressPage::dropSwitchesPort()
{
    Rig rig;
    rig.net.addLight(3, 0, 0);
    // This light belongs to the second port, so dropping it means leaving the port that the first
    // drop opened.
    rig.net.addLight(3, 30, 1);
    // With an empty map the drop switches to the light's port at once.
    rig.drop(0, 12);
    QCOMPARE(int(rig.page.currentPort()), 1);
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 12);

    rig.log.answer = QMessageBox::No;
    rig.drop(1, 40);
    QCOMPARE(rig.log.boxes.size(), 1);
    QCOMPARE(rig.log.boxes.first().title, QStringLiteral("Warning"));
    QCOMPARE(rig.log.boxes.first().text, QStringLiteral("Are you sure you want to switch controller/port?"));
    // No is the default because switching takes the blocks of the current port off the map.
    QCOMPARE(rig.log.boxes.first().defaultButton, QMessageBox::No);
    QCOMPARE(int(rig.page.currentPort()), 1);
    // Refusing leaves both the port and the map as they were, and the dropped light is not placed.
    QCOMPARE(rig.page.fixturesOnMap(), QSet<quint64>{rig.net.lights.at(0)->uid()});

    rig.log.answer = QMessageBox::Yes;
    rig.drop(1, 40);
    QCOMPARE(int(rig.page.currentPort()), 2);
    QCOMPARE(rig.page.fixturesOnMap(), QSet<quint64>{rig.net.lights.at(1)->uid()});
    QCOMPARE(rig.fixture(1)->m_proxyDmxAddress, 40);
}

void tst_AddressPage::dropOntoPlacedFixtureMovesIt()
{
    Rig rig;
    rig.net.addLight(3, 25);
    rig.choose(0);
    QSignalSpy dropped(&rig.page, &AddressPage::signalDeviceItemDropped);
    rig.drop(0, 60);
    // The light listens at 25 but was dropped at 60, so it is reported as moved.
    QCOMPARE(dropped.last().at(1).toBool(), true);
    DmxMapFixture *first = rig.fixture(0);
    rig.drop(0, 25);
    // The same object must still stand for the light. A second drop moves the block and does not
    // build another for the same uid.
    QCOMPARE(rig.fixture(0), first);
    QCOMPARE(first->m_proxyDmxAddress, 25);
    // Back at its own address, the light has nothing left to program, and the report with false
    // clears the mark.
    QCOMPARE(dropped.last().at(1).toBool(), false);
    // A light of a node-chain supply is not laid.
    rig.net.supply->setPortType(0, 3);
    rig.net.supply->setPortType(1, 3);
    // Empties the map first, so that the drop would have to lay a new block. The supply's ports
    // have the node-chain type by now.
    rig.page.reset();
    rig.drop(0, 5);
    QVERIFY(rig.page.fixturesOnMap().isEmpty());
}

void tst_AddressPage::channelSpan_data()
{
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("physical");
    QTest::addColumn<bool>("primary");
    QTest::addColumn<int>("span");
    // The block takes 6 channels, twice the light's own 3, just as 8 pixels are twice 4. The rows
    // below lack one of the conditions and keep 3.
    QTest::newRow("4 cells of 8 pixels") << "4"
                                         << "8" << true << 6;
    QTest::newRow("0 cells") << "0"
                             << "8" << true << 3;
    QTest::newRow("not a number") << "x"
                                  << "8" << true << 3;
    QTest::newRow("2 cells, no pixel count") << "2" << QString() << true << 3;
    QTest::newRow("node light") << "4"
                                << "8" << false << 3;
}

void tst_AddressPage::channelSpan()
{
    QFETCH(QString, cells);
    QFETCH(QString, physical);
    QFETCH(bool, primary);
    QFETCH(int, span);
    Rig rig;
    Light *light = rig.net.addLight(3, 0);
    light->setProperty(QStringLiteral("Pixel Cell Count"), cells);
    // A null string leaves the property unset, which is not the same as setting it to an empty
    // text.
    if (!physical.isNull())
        light->setProperty(QStringLiteral("Physical Pixel Count"), physical);
    if (!primary)
        light->createNodeID();
    // The light's own channel count is 3 in every row. Only the block built from it may be wider.
    QCOMPARE(light->getChannelCount(), 3);
    rig.choose(0);
    DmxMapFixture *fixture = rig.page.createDmxMapFixture(light);
    QVERIFY(fixture);
    QCOMPARE(fixture->m_numChannels, span);
    QCOMPARE(fixture->m_channels.size(), span);
}

void tst_AddressPage::removalUpdatesCountAndButton()
{
    Rig rig;
    for (int i = 0; i < 5; ++i)
        rig.net.addLight(3, i * 3);
    rig.choose(0);
    // Three of the five lights are placed, so the label shows the difference between blocks on the
    // map and lights of the port.
    rig.select({0, 1, 2});
    rig.call("addSelectedFixturesToMap");
    QCOMPARE(rig.page.fixturesOnMap().size(), 3);
    // Of the three blocks this is the one moved off its address, and the program button appears
    // for it.
    rig.fixture(1)->m_channels.first()->setPos(rig.page.dmxMapScene()->channelToPoint(100));
    QVERIFY(!rig.programButton()->isHidden());
    QSignalSpy dropped(&rig.page, &AddressPage::signalDeviceItemDropped);
    rig.fixture(1)->selectAllChannels(true);
    rig.page.removeSelectedFixtureFromScene();
    QCOMPARE(rig.label("fixturesCountLabel"), QStringLiteral("2/5 fixtures"));
    // The removed block carried the one pending change, so the button has to disappear with it.
    QVERIFY(rig.programButton()->isHidden());
    QCOMPARE(dropped.last().at(0).value<QSet<quint64>>(), QSet<quint64>{rig.net.lights.at(1)->uid()});
    // False clears the tree's mark. Off the map, the light has no pending move any more.
    QCOMPARE(dropped.last().at(1).toBool(), false);
    // The removed light's address is its own again.
    QCOMPARE(rig.page.dmxMapFixtures().size(), 2);

    // Deleting cells through the scene takes their blocks off too.
    rig.fixture(0)->selectAllChannels(true);
    // Goes through the scene and not through the page, so the count is right only if the page
    // hears of the removal.
    rig.page.dmxMapScene()->removeSelectedChannelsFromScene();
    QCOMPARE(rig.label("fixturesCountLabel"), QStringLiteral("1/5 fixtures"));
}

void tst_AddressPage::placingUpdatesCount_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("count");
    // An empty selection places all five, as if nothing had been picked in the tree.
    QTest::newRow("all at their addresses") << "addSelectedFixturesToMap" << QList<int>{} << "5/5 fixtures";
    QTest::newRow("selected at their addresses") << "addSelectedFixturesToMap" << QList<int>{0, 3} << "2/5 fixtures";
    QTest::newRow("selected at the next channel") << "addSelectedFixturesAtNextAvailable" << QList<int>{1, 2, 4}
                                                  << "3/5 fixtures";
    QTest::newRow("dropped") << "drop" << QList<int>{2} << "1/5 fixtures";
}

// The count follows every way onto the map, not only removals and drags.
void tst_AddressPage::placingUpdatesCount()
{
    QFETCH(QString, how);
    QFETCH(QList<int>, selected);
    QFETCH(QString, count);
    Rig rig;
    for (int i = 0; i < 5; ++i)
        rig.net.addLight(3, i * 3);
    rig.choose(0);
    QCOMPARE(rig.label("fixturesCountLabel"), QStringLiteral("0/5 fixtures"));
    // A drop names its light itself and takes a channel, so it needs no selection and cannot go
    // through call().
    if (how == QLatin1String("drop")) {
        rig.drop(selected.first(), 100);
    } else {
        rig.select(selected);
        rig.call(qPrintable(how));
    }
    QCOMPARE(rig.label("fixturesCountLabel"), count);
}

void tst_AddressPage::programNothingToDo()
{
    Rig rig;
    rig.net.addLight(3, 9);
    rig.choose(0);
    QSignalSpy program(&rig.page, &AddressPage::signalProgramFixtureAddresses);
    QSignalSpy stop(&rig.page, &AddressPage::signalPauseLightControl);
    // Called with an empty map first and with an unmoved block next. Each gives a message of its
    // own.
    rig.call("attemptProgramFixtureAddresses");
    rig.call("addAllFixturesToMap");
    rig.call("attemptProgramFixtureAddresses");
    QCOMPARE(rig.log.texts(),
             (QStringList{"There are no fixtures on the map.",
                          "The fixtures on the map are all at their original DMX addresses, so "
                          "there is no reprogramming needed."}));
    QCOMPARE(rig.log.boxes.first().title, QStringLiteral("No Reprogramming Needed"));
    QVERIFY(program.isEmpty());
    // Light output is stopped only when there is something to send, so neither attempt may
    // interrupt it.
    QVERIFY(stop.isEmpty());
}

void tst_AddressPage::programWorkedExample()
{
    Rig rig;
    // The head and its two nodes share one serial number. The nodes follow the head at channels 3
    // and 6.
    Light *head = rig.net.addLight(3, 0, 0, 0x777);
    head->setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("3"));
    head->setProperty(QStringLiteral("Physical Pixel Count"), QStringLiteral("3"));
    QList<Light *> nodes;
    for (int n = 1; n <= 2; ++n) {
        Light *node = rig.net.addLight(3, 3 * n, 0, 0x777);
        node->createNodeID();
        nodes << node;
    }
    rig.choose(0);
    rig.select({0});
    rig.call("addSelectedFixturesToMap");
    // Moves the head from 0 to 9. The nodes are not on the map, so their new addresses have to
    // come from the head's move.
    rig.fixture(0)->setProxyDmxAddress(9);

    QHash<quint64, QString> request;
    QString requestAddress;
    connect(&rig.page, &AddressPage::signalProgramFixtureAddresses, this,
            [&](const QString &ip, const QHash<quint64, QString> &list) {
                requestAddress = ip;
                request = list;
                // The new text is already in the model when the request goes out, before any
                // device has answered.
                QCOMPARE(head->getProperty(QStringLiteral("DMX Address")), QStringLiteral("10"));
                // Answers from inside the signal, so the whole exchange is over when
                // attemptProgramFixtureAddresses returns.
                rig.page.handleProgramFixtureAddressesCompleted(true);
            });
    QSignalSpy stop(&rig.page, &AddressPage::signalPauseLightControl);
    QSignalSpy resume(&rig.page, &AddressPage::signalResumeLightControl);
    rig.log.answer = QMessageBox::Yes;
    rig.call("attemptProgramFixtureAddresses");

    QCOMPARE(requestAddress, QStringLiteral("10.0.0.6"));
    // The head alone is sent, as channel 9 plus 1. The nodes are not addressed separately.
    QCOMPARE(request, (QHash<quint64, QString>{{head->uid(), "10"}}));
    QCOMPARE(stop.size(), 1);
    QCOMPARE(resume.last().at(0).value<QList<QString>>(), QList<QString>{"10.0.0.6"});
    // The address the light is taken to listen at moves up to the block's position, which ends the
    // pending change.
    QCOMPARE(rig.fixture(0)->m_dmxAddress, 9);
    QCOMPARE(head->channel(), 9);
    // The nodes shift with the head by 9: from channel 3 to 12, written "13", and from 6 to 15,
    // written "16".
    QCOMPARE(nodes.at(0)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("13"));
    QCOMPARE(nodes.at(1)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("16"));
    QVERIFY(rig.programButton()->isHidden());
    QVERIFY(!rig.fixture(0)->isSelected());
    QCOMPARE(rig.log.texts().last(), QStringLiteral("Addressing Completed Successfully."));
    QCOMPARE(rig.log.boxes.last().title, QStringLiteral("Addressing Complete"));
}

void tst_AddressPage::programTwoOfThree()
{
    Rig rig;
    rig.net.addLight(3, 0);
    rig.net.addLight(3, 3);
    rig.net.addLight(3, 6);
    Light *none = rig.net.addLight(3, 0);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    rig.fixture(0)->setProxyDmxAddress(100);
    // 511 is the last channel and must go out as "512", not wrapped to the start.
    rig.fixture(2)->setProxyDmxAddress(511);
    // Changes where the light is taken to listen and leaves its block at 0. The two now differ, so
    // this light is sent as well, with "1".
    rig.fixture(3)->setDmxAddress(999);
    QCOMPARE(rig.fixture(3)->m_proxyDmxAddress, 0);
    Q_UNUSED(none)
    QHash<quint64, QString> request;
    connect(&rig.page, &AddressPage::signalProgramFixtureAddresses, this,
            [&](const QString &, const QHash<quint64, QString> &list) { request = list; });
    rig.log.answer = QMessageBox::Yes;
    rig.call("attemptProgramFixtureAddresses");
    // Three of the four lights are requested. The second still stands at its own address 3 and is
    // left out.
    QCOMPARE(request,
             (QHash<quint64, QString>{{rig.net.lights.at(0)->uid(), "101"},
                                      {rig.net.lights.at(2)->uid(), "512"},
                                      {rig.net.lights.at(3)->uid(), "1"}}));
}

// While the window writes and reads back the addresses (events run), a
// rediscovery deletes the page's supply or its fixtures, makes them anew
// under their uids or moves the supply. Under the address sanitizer nothing
// held from before is used after; a fixture made anew takes its address from
// the answer only, or keeps what its device reported.
void tst_AddressPage::churnWhileProgramming()
{
    for (int run = 0; run < 80; ++run) {
        // Seeded with the run's number, so each run draws its own sequence and a failure message
        // that names the run tells which one it was.
        QRandomGenerator random{quint32(run)};
        Rig rig;
        // Uids are kept instead of pointers, because the steps below delete lights and the supply
        // while the test still needs to name them.
        QList<quint64> uids;
        for (int i = 0; i < 3; ++i) {
            Light *light = rig.net.addLight(3, 3 * i);
            light->setProperty(QStringLiteral("DMX Address"), QString::number(3 * i + 1));
            DeviceReply::markFound(light);
            uids << light->uid();
        }
        const quint64 supplyUid = rig.net.supply->uid();
        rig.choose(0);
        rig.call("addAllFixturesToMap");
        // Moves the three lights to 100, 110 and 120, so that each of them is part of the request.
        for (int i = 0; i < 3; ++i)
            rig.fixture(i)->setProxyDmxAddress(100 + 10 * i);
        // Made anew during the wait: the light of that uid now.
        QList<quint64> renewed;
        bool supplyGone = false; // no answer counts then
        // One random change to the installation: the supply deleted, the supply moved to another
        // address, a light deleted, or a light deleted and made anew under its old uid.
        const auto churn = [&] {
            MapModel &model = rig.net.model;
            const quint64 uid = uids.at(random.bounded(3));
            switch (random.bounded(4)) {
            case 0:
                // Set when a supply that still existed is deleted, and kept from then on.
                supplyGone = supplyGone || model.getDataSupply(supplyUid);
                model.deleteDataSupply(supplyUid, random.bounded(2) == 0);
                break;
            case 1:
                if (DataSupply *held = model.getDataSupply(supplyUid)) {
                    // Describes the same supply, by its uid, at a new IP address. It lives on the
                    // stack and so is valid just for the call below.
                    DataSupply found(DataSupplyTypeEnum(2), nullptr);
                    found.setUID(supplyUid);
                    found.setIPAddress(QHostAddress(QStringLiteral("10.0.0.9")));
                    model.moveDataSupply(held, &found);
                }
                break;
            case 2:
                model.deleteLight(uid);
                break;
            default:
                if (DataSupply *held = model.getDataSupply(supplyUid)) {
                    model.deleteLight(uid);
                    auto *light = new Light(nullptr);
                    light->setUID(uid);
                    light->setSerialNumber(uid);
                    light->setDataSupplyUID(supplyUid);
                    model.addLight(light);
                    // The new light reports "51", which is channel 50. None of the requested
                    // addresses is near it, so the check below can tell the two sources apart.
                    DeviceReply::storeProperty(light, QStringLiteral("DMX Address"), QStringLiteral("51"));
                    model.attachLight(uid, held->uid());
                    renewed << uid;
                }
                break;
            }
        };
        QHash<quint64, QString> request;
        connect(&rig.page, &AddressPage::signalProgramFixtureAddresses, this,
                [&](const QString &, const QHash<quint64, QString> &list) { request = list; });
        rig.log.answer = QMessageBox::Yes;
        rig.log.onMessage = [&](const DialogSeam::MessageBox &box) {
            // The first change happens while the user is still being asked, when the page has
            // already found fixtures to program but has sent nothing yet.
            if (box.title == QLatin1String("Program Addresses"))
                churn();
            return QMessageBox::Yes;
        };
        rig.call("attemptProgramFixtureAddresses");
        rig.log.onMessage = nullptr;
        // Up to three more changes between the request and its answer.
        for (int i = random.bounded(4); i > 0; --i)
            churn();
        // A random part of the requested lights is reported as not having taken its address. With
        // no request, as when the supply went away during the question, the list stays empty.
        QList<quint64> failed;
        for (quint64 uid : request.keys()) {
            if (random.bounded(2) == 0)
                failed << uid;
        }
        rig.page.handleProgramFixtureAddressesCompleted(failed.isEmpty(), failed);
        QCoreApplication::processEvents();
        for (quint64 uid : qAsConst(renewed)) {
            const Light *light = rig.net.model.getLight(uid);
            // A light made anew may have been deleted again, or may not have been part of the
            // request. Neither case has an expected address.
            if (!light || !request.contains(uid))
                continue;
            // Not taken, it keeps what its device reported, not the address
            // its predecessor held.
            const int expected = failed.contains(uid) || supplyGone ? 50 : request.value(uid).toInt() - 1;
            QVERIFY2(light->channel() == expected,
                     qPrintable(QStringLiteral("run %1: light %2 at %3, not %4")
                                    .arg(run)
                                    .arg(uid)
                                    .arg(light->channel())
                                    .arg(expected)));
        }
        // A second answer is not the pending request's.
        rig.page.handleProgramFixtureAddressesCompleted(true, {});
    }
}

void tst_AddressPage::programCancelled()
{
    Rig rig;
    Light *light = rig.net.addLight(3, 0);
    light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("1"));
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    rig.fixture(0)->setProxyDmxAddress(30);
    QSignalSpy program(&rig.page, &AddressPage::signalProgramFixtureAddresses);
    QSignalSpy stop(&rig.page, &AddressPage::signalPauseLightControl);
    // Cancelling the question must leave everything as it was: no request, no stopped output and
    // the address text unchanged.
    rig.log.answer = QMessageBox::Cancel;
    rig.call("attemptProgramFixtureAddresses");
    QCOMPARE(rig.log.boxes.last().title, QStringLiteral("Program Addresses"));
    QCOMPARE(rig.log.boxes.last().text, QStringLiteral("Are you sure you want to program these fixtures?"));
    QVERIFY(program.isEmpty());
    QVERIFY(stop.isEmpty());
    QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QStringLiteral("1"));
    // The block stays where the user moved it, so the change is still pending and can be
    // programmed later.
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 30);
}

void tst_AddressPage::programUsb()
{
    Rig rig(8);
    rig.net.addLight(3, 0);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    rig.fixture(0)->setProxyDmxAddress(4);
    quint64 serial = 0;
    // A USB supply has a signal of its own that identifies the device by serial number, where the
    // network one carries an IP address.
    connect(&rig.page, &AddressPage::signalProgramUSBFixtureAddresses, this,
            [&](quint64 usb, const QHash<quint64, QString> &) { serial = usb; });
    QSignalSpy network(&rig.page, &AddressPage::signalProgramFixtureAddresses);
    QSignalSpy stop(&rig.page, &AddressPage::signalPauseLightControl);
    rig.log.answer = QMessageBox::Yes;
    rig.call("attemptProgramFixtureAddresses");
    QCOMPARE(serial, rig.net.supply->getSerialNumber());
    QVERIFY(network.isEmpty());
    QCOMPARE(stop.last().at(0).value<QList<QString>>(), QList<QString>{"USB_Device"});
}

void tst_AddressPage::programPartialFailureCommitsWhatWasTaken()
{
    Rig rig;
    Light *light = rig.net.addLight(3, 4);
    light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("5"));
    // This light has a channel but no address text, to check that a successful answer writes the
    // text for such a light too.
    Light *unread = rig.net.addLight(3, 20);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    DmxMapScene *scene = rig.page.dmxMapScene();
    rig.fixture(0)->m_channels.first()->setPos(scene->channelToPoint(40));
    rig.fixture(1)->m_channels.first()->setPos(scene->channelToPoint(60));
    // The second light took its address, the first did not.
    connect(&rig.page, &AddressPage::signalProgramFixtureAddresses, this,
            [&](const QString &, const QHash<quint64, QString> &) {
                // The first light's text shows the new address while the answer is awaited, so a
                // failure has to put the old one back.
                QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QStringLiteral("41"));
                rig.page.handleProgramFixtureAddressesCompleted(false, {light->uid()});
            });
    QSignalSpy resume(&rig.page, &AddressPage::signalResumeLightControl);
    QSignalSpy program(&rig.page, &AddressPage::signalProgramFixtureAddresses);
    // Set up after the two drags, so it holds only the marks that come from programming.
    QSignalSpy marks(&rig.page, &AddressPage::signalDeviceItemDropped);
    rig.log.answer = QMessageBox::Yes;
    rig.call("attemptProgramFixtureAddresses");
    // The tree marks the move still pending.
    QCOMPARE(marks.size(), 1);
    // The failed light is marked again as moved. The other took its address and needs no mark.
    QCOMPARE(marks.last().at(0).value<QSet<quint64>>(), QSet<quint64>{light->uid()});
    QCOMPARE(marks.last().at(1).toBool(), true);
    QCOMPARE(rig.log.texts().last(), QStringLiteral("Not all fixtures programmed successfully."));
    QCOMPARE(rig.log.boxes.last().title, QStringLiteral("Error"));
    QCOMPARE(rig.log.boxes.last().detailedText,
             QStringLiteral("1 of 2 programmed.\nProgrammed:\nLight 2, 1001\nNot programmed:\nLight 1, 1000"));
    // The first light keeps the address its device still has, and its move
    // stays pending.
    QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QStringLiteral("5"));
    QCOMPARE(light->channel(), 4);
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 40);
    // The block stays at 40 while the listening address stays at 4, which keeps the move pending
    // for a retry.
    QCOMPARE(rig.fixture(0)->m_dmxAddress, 4);
    // The second light's device took its address: map and model hold it.
    QCOMPARE(unread->getProperty(QStringLiteral("DMX Address")), QStringLiteral("61"));
    QCOMPARE(unread->channel(), 60);
    QCOMPARE(rig.fixture(1)->m_dmxAddress, 60);
    QCOMPARE(rig.fixture(1)->m_proxyDmxAddress, 60);
    QVERIFY(!rig.programButton()->isHidden());
    // Light output starts again after a partly failed answer as well. Otherwise it would stay
    // stopped.
    QCOMPARE(resume.size(), 1);

    // A retry sends what is still pending: the first light alone.
    rig.call("attemptProgramFixtureAddresses");
    QCOMPARE(program.size(), 2);
    using Request = QHash<quint64, QString>;
    const Request again = program.last().at(1).value<Request>();
    // The handler above answers this retry with the same failure. The second light now listens
    // where it stands, so it is not sent again.
    QCOMPARE(again, (Request{{light->uid(), QStringLiteral("41")}}));
    QCOMPARE(resume.size(), 2);
    // It fails again: the first light is put back once more.
    QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QStringLiteral("5"));
    QCOMPARE(rig.log.boxes.last().detailedText, QStringLiteral("0 of 1 programmed.\nNot programmed:\nLight 1, 1000"));
}

// A light that had no address text and did not take the new address: the
// tree is told the address it still holds, and the light has no text again.
void tst_AddressPage::failedLightWithoutTextShowsWhatItHolds()
{
    Rig rig;
    Light *light = rig.net.addLight(3, 20);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    rig.fixture(0)->setProxyDmxAddress(60);
    connect(&rig.page, &AddressPage::signalProgramFixtureAddresses, this,
            [&](const QString &, const QHash<quint64, QString> &) {
                rig.page.handleProgramFixtureAddressesCompleted(false, {light->uid()});
            });
    QSignalSpy texts(light, &Light::updatedLightProperty);
    rig.log.answer = QMessageBox::Yes;
    rig.call("attemptProgramFixtureAddresses");
    // Two updates are expected: "61" when the request is made and "21", for channel 20, when the
    // light turns out not to have taken it.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0).at(2).toString(), QStringLiteral("61"));
    QCOMPARE(texts.at(1).at(1).toString(), QStringLiteral("DMX Address"));
    QCOMPARE(texts.at(1).at(2).toString(), QStringLiteral("21"));
    // The property is gone again, since the light had none before. Keeping "21" would make it look
    // as if the address had been read from the device.
    QVERIFY(!light->hasProperty(QStringLiteral("DMX Address")));
    QCOMPARE(light->channel(), 20);
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 60);
}

void tst_AddressPage::unwritableFixtureNotMoved_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("drop") << "drop";
    QTest::newRow("distribute") << "distribute";
    QTest::newRow("move all") << "move all";
    QTest::newRow("next available") << "next available";
}

// The road cannot write the first light's address: every way of moving it
// puts it back at once, names it, and clears its mark; the other light moves.
void tst_AddressPage::unwritableFixtureNotMoved()
{
    QFETCH(QString, road);
    Rig rig;
    Light *node = rig.net.addLight(3, 30, 0, 0, QStringLiteral("Chain Node"));
    Light *other = rig.net.addLight(3, 50);
    // The page asks this function whether a light's address can be programmed. It refuses exactly
    // one light, compared by pointer.
    rig.page.setAddressWritable([node](const Light *light) { return light != node; });
    rig.choose(0);
    // Placing at the next free channel is itself a move, so here the lights are not put on the map
    // beforehand. The other roads start from blocks standing at their own addresses.
    if (road == QLatin1String("next available")) {
        rig.select({0, 1});
        rig.call("addSelectedFixturesAtNextAvailable");
    } else {
        rig.call("addAllFixturesToMap");
    }
    QSignalSpy marks(&rig.page, &AddressPage::signalDeviceItemDropped);
    if (road == QLatin1String("drop")) {
        rig.drop(0, 100);
        rig.drop(1, 200);
    } else if (road == QLatin1String("distribute")) {
        rig.call("distributeAllFixtures");
    } else if (road == QLatin1String("move all")) {
        QVERIFY(QMetaObject::invokeMethod(&rig.page, "moveAllFixturesTo", Q_ARG(int, 300)));
    }
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 30);
    // Where the other light ends up depends on the road, for example 200 for the drop and 300 for
    // moving all. It matters here that it was not held back along with the first.
    QVERIFY(rig.fixture(1)->m_proxyDmxAddress != 50);
    QCOMPARE(rig.log.boxes.first().title, QStringLiteral("Error"));
    QCOMPARE(rig.log.texts().first(),
             QStringLiteral("Not moved: the start addresses of these fixtures cannot be programmed."));
    QCOMPARE(rig.log.boxes.first().detailedText, QStringLiteral("Chain Node, 1000"));
    // Left out for "next available", because its moves took place before the spy was created.
    if (road != QLatin1String("next available")) {
        // Looks for one report that names this light alone and clears its mark, among the reports
        // the road makes for the other light.
        QVERIFY(std::any_of(marks.cbegin(), marks.cend(), [&](const QList<QVariant> &args) {
            return args.at(0).value<QSet<quint64>>() == QSet<quint64>{node->uid()} && !args.at(1).toBool();
        }));
    }
    // Only the other light is asked for.
    QSignalSpy program(&rig.page, &AddressPage::signalProgramFixtureAddresses);
    rig.log.answer = QMessageBox::Yes;
    rig.call("attemptProgramFixtureAddresses");
    QCOMPARE(program.size(), 1);
    using Request = QHash<quint64, QString>;
    // The refused light stands at its own address again and so has no change to send.
    QCOMPARE(program.first().at(1).value<Request>().keys(), QList<quint64>{other->uid()});
}

// The mouse drags the block of a light whose address cannot be written: one
// box says so, and every cell stands where the light listens again, drawn
// there, with no overlap mark left behind.
void tst_AddressPage::unwritableFixtureDraggedBack()
{
    Rig rig;
    Light *node = rig.net.addLight(3, 0, 0, 0, QStringLiteral("Chain Node"));
    rig.net.addLight(3, 11);
    rig.page.setAddressWritable([node](const Light *light) { return light != node; });
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    // The map is painted once before the drag, so that marks seen later come from the drag.
    rig.paintPending();
    DmxMapScene *scene = rig.page.dmxMapScene();
    QWidget *viewport = rig.page.mapView()->viewport();
    // Added to a cell's top left corner, so the mouse presses inside the cell and not on its edge.
    const QPointF grip(50, 25); // inside a cell
    auto onView = [&](int channel) { return rig.page.mapView()->mapFromScene(scene->channelToPoint(channel) + grip); };
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onView(0));
    QTest::mouseMove(viewport, onView(99));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, onView(99));
    QCoreApplication::processEvents();

    QCOMPARE(rig.log.boxes.size(), 1);
    QCOMPARE(rig.log.texts().first(),
             QStringLiteral("Not moved: the start addresses of these fixtures cannot be programmed."));
    DmxMapFixture *fixture = rig.fixture(0);
    QCOMPARE(fixture->m_proxyDmxAddress, 0);
    // Checks each cell for both its channel number and its place in the scene, since putting the
    // block back has to restore the two together.
    for (int i = 0; i < fixture->m_channels.size(); ++i) {
        QCOMPARE(fixture->m_channels.at(i)->m_channel, i);
        QCOMPARE(fixture->m_channels.at(i)->pos(), scene->channelToPoint(i));
    }
    // The other light lay near the start of the drag and must not have been shifted by it.
    for (DmxMapChannel *cell : qAsConst(rig.fixture(1)->m_channels))
        QCOMPARE(cell->pos(), scene->channelToPoint(cell->m_channel));
    // The marks are read from the screen, so the repaint after the block's return has to be over.
    rig.paintPending();
    // Covers the three places where a mark could remain: the dragged block at 0 to 2, the other
    // light at 11 to 13 and the spot where the mouse let go, 99 to 101.
    for (int channel : {0, 1, 2, 11, 12, 13, 99, 100, 101})
        QCOMPARE(rig.overlapMarkOnScreen(channel), 0);
    QCOMPARE(node->channel(), 0);
}

void tst_AddressPage::staleCompletionIgnored()
{
    Rig rig;
    Light *light = rig.net.addLight(3, 0);
    rig.choose(0);
    rig.call("addAllFixturesToMap");
    rig.fixture(0)->setProxyDmxAddress(9);
    rig.log.answer = QMessageBox::Yes;

    // No request yet: a completion does nothing.
    rig.page.handleProgramFixtureAddressesCompleted(true);
    QVERIFY(rig.log.boxes.isEmpty());

    bool answered = false;
    connect(&rig.page, &AddressPage::signalProgramFixtureAddresses, this,
            [&](const QString &, const QHash<quint64, QString> &) {
                // The user moves the block before the devices answer.
                rig.fixture(0)->setProxyDmxAddress(50);
                // At this moment the block stands at 50 while the request sent out says "10",
                // which is channel 9.
                rig.page.handleProgramFixtureAddressesCompleted(true);
                answered = true;
            });
    rig.call("attemptProgramFixtureAddresses");
    QVERIFY(answered);
    // The requested address is committed, not where the block was moved.
    QCOMPARE(rig.fixture(0)->m_dmxAddress, 9);
    // The block is put back to 9 as well, so that the map shows the address the device was given.
    QCOMPARE(rig.fixture(0)->m_proxyDmxAddress, 9);
    QCOMPARE(light->channel(), 9);
    // The record is emptied by the first answer. This makes any later completion count as stale.
    QVERIFY(rig.page.programmedAddresses().isEmpty());

    // Move again; a later completed properties change commits nothing.
    rig.fixture(0)->setProxyDmxAddress(70);
    const int boxes = rig.log.boxes.size();
    QSignalSpy resume(&rig.page, &AddressPage::signalResumeLightControl);
    // An answer with no request behind it: no box, no commit of the move to 70 and no resuming of
    // output that this page did not stop.
    rig.page.handleProgramFixtureAddressesCompleted(true);
    QCOMPARE(rig.log.boxes.size(), boxes);
    QCOMPARE(rig.fixture(0)->m_dmxAddress, 9);
    QCOMPARE(light->channel(), 9);
    QVERIFY(resume.isEmpty());
}

QTEST_MAIN(tst_AddressPage)
#include "tst_addresspage.moc"
