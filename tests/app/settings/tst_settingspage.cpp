// The Settings page shown on screen: row construction from a small
// catalogue, loading the selection, pending changes, apply, undo and the
// unsaved-changes box, driven through the rows' own widgets.
#include "DialogSeam.h"
#include "NetworkInterfaceWidget.h"
#include "NotificationBanner.h"
#include "PropertyButton.h"
#include "PropertyCheckBox.h"
#include "PropertyComboBox.h"
#include "PropertyFirmware.h"
#include "PropertyLineEdit.h"
#include "PropertyNetworkMode.h"
#include "PropertySpinBox.h"
#include "PropertyText.h"
#include "PropertyWidget.h"
#include "SettingsPageTestKit.h"
#include "access/VexaReadInterface.h"
#include "dictionary/TimeScale.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace SettingsPageTestKit;

namespace {
// The first place takes the name the page reports for the row, the second the text as the user
// typed it, not a normalised form.
const QString INVALID = QStringLiteral("ERROR: Invalid property value entered.  %1 cannot be set to %2.");

// This and the next two helpers give null when the row has no such editor. editorKinds() relies on
// that to choose its checks; the other tests use the result unchecked, so they must name a row of
// the right kind.
QLineEdit *lineEdit(PropertyWidget *row)
{
    return row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
}
QSpinBox *spinBox(PropertyWidget *row)
{
    return row->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty"));
}
QComboBox *comboBox(PropertyWidget *row)
{
    return row->findChild<QComboBox *>(QStringLiteral("comboBoxProperty"));
}
QStringList items(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}
QString bannerText(SettingsPage &page)
{
    return page.notificationBanner()->text();
}
// Types over the whole text, as a user selecting it first.
void retype(PropertyWidget *row, const QString &text)
{
    QLineEdit *edit = lineEdit(row);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}
} // namespace

class tst_SettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionState();
    void editorKinds_data();
    void editorKinds();
    void keypadButtons_data();
    void keypadButtons();

    void oneLight();
    void differingLights();
    void lightPageRows_data();
    void lightPageRows();
    void scanNoticeForAnyIncompleteLight();
    void selectionRouting_data();
    void selectionRouting();
    void modeOutsideNarrowedListShowsMarker();
    void startupColours();
    void supplies_data();
    void supplies();
    void usbInterfaceRows();
    void listRowKeepsNoPreviousValue();

    void pendingValues_data();
    void pendingValues();
    void addressCheck_data();
    void addressCheck();
    void validatedRowsCheckedAtApply_data();
    void validatedRowsCheckedAtApply();
    void typedAddressValues_data();
    void typedAddressValues();
    void applyOrderAndPauses();
    void supplyDeletedDuringApplyPause();
    void supplyRediscoveredDuringApplyPause();
    void supplyMovedDuringApplyPause_data();
    void supplyMovedDuringApplyPause();
    void churnAtEveryApplyPause();
    void deletedDevicesLeaveTheSelection();
    void pixelFixtureNodes();
    void shownRowsAreTheTargets_data();
    void shownRowsAreTheTargets();
    void markerDropsPending();
    void usbRequests();
    void startupColoursPerLight();
    void keypadButtonsLeftOutOfNetworkWrite();
    void stalePendingEntries();
    void refreshKeepsPendingEdits();
    void undoAll();
    void unsavedChanges_data();
    void unsavedChanges();
    void noSettingsPageHasNoModifications();

    void busyWait();
    void networkError_data();
    void networkError();
    void writeNotKept_data();
    void writeNotKept();
    void gatewayNotKeptAsTheRowShowsIt();
    void writeNotSent_data();
    void writeNotSent();
    void supplyKindsWrittenApart();
    void networkModeOfDifferingKeypads();
    void bannerTimers();

private:
    // Called by init() for each test, and again by churnAtEveryApplyPause() for each of its runs.
    void makePage();
    // A model change report, and the reload it leads to.
    void refresh()
    {
        // The events are run right after, so that a reload which was posted rather than done at
        // once is over before the caller looks at the rows.
        m_page->refreshCurrentPage();
        QCoreApplication::processEvents();
    }
    void select(const QList<Light *> &lights, const QList<DataSupply *> &supplies = {},
                const QStringList &networks = {});

    // Declared before the page, so it is destroyed after it: the page holds a pointer to the model
    // inside.
    std::unique_ptr<Installation> m_net;
    std::unique_ptr<SettingsPage> m_page;
    // One entry for each message box raised since init(), as title, a bar and text. An empty list
    // proves that no box came up.
    QList<QString> m_boxTexts;
    QString m_boxAnswer; // button text, empty: Escape
};

void tst_SettingsPage::initTestCase()
{
    // The rows are built from the catalogue when a page is constructed, so it must be loaded
    // before init() makes the first page.
    QVERIFY(loadCatalogue());
    // Shortens the page's waits to a hundredth: a pause of 1500 ms takes 15 ms. The tests that
    // measure time give their bounds at this scale.
    TimeScale::setFactor(0.01);
}

void tst_SettingsPage::init()
{
    m_net = std::make_unique<Installation>();
    m_boxTexts.clear();
    m_boxAnswer.clear();
    // Stands in for the user at modal dialogs, which would otherwise block the test. The answer is
    // read when the box appears, so a test sets m_boxAnswer before the call that raises it.
    DialogSeam::setDialogAnswerer([this](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box)
            return int(QDialog::Rejected);
        m_boxTexts << box->windowTitle() + QLatin1Char('|') + box->text();
        for (QAbstractButton *button : box->buttons()) {
            // With an empty answer no button is clicked, which stands for Escape. Accepted is
            // returned below in either case, so the click alone tells the page what was chosen.
            if (!m_boxAnswer.isEmpty() && button->text() == m_boxAnswer)
                button->click();
        }
        return int(QDialog::Accepted);
    });
    makePage();
}

void tst_SettingsPage::cleanup()
{
    // The page goes before the installation, because it still points to the model. The answerer
    // captures this object and is taken away last, so a dialog raised while the page closes is
    // still answered.
    m_page.reset();
    m_net.reset();
    DialogSeam::clearAnswerers();
}

void tst_SettingsPage::makePage()
{
    // A failed QVERIFY in here leaves only this function, and the caller goes on with the page as
    // it is.
    m_page = std::make_unique<SettingsPage>();
    m_page->setMapModel(&m_net->model);
    m_page->resize(700, 1400);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // An inactive page ignores model changes, as refreshKeepsPendingEdits() shows, so without this
    // refresh() would do nothing.
    m_page->setActive(true);
}

void tst_SettingsPage::select(const QList<Light *> &lights, const QList<DataSupply *> &supplies,
                              const QStringList &networks)
{
    // The page is handed uids, not pointers, and looks the devices up in its model. A device
    // therefore has to be in the installation's model before it can be selected. If the page has
    // pending changes, this call raises the unsaved-changes box first.
    QList<quint64> lightUids;
    for (Light *l : lights)
        lightUids << l->uid();
    QList<QPair<quint64, int>> rows;
    for (DataSupply *s : supplies)
        rows << qMakePair(s->uid(), 0);
    m_page->handleSelectedDevicesChanged(lightUids, rows, networks);
}

// ------------------------------------------------------------ construction

void tst_SettingsPage::constructionState()
{
    // A page of its own, without a model and never set active, since the one from makePage() has
    // had both.
    SettingsPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.currentPage(), 0);
    QVERIFY(!page.isActive());
    QVERIFY(!page.notificationBanner()->isVisible());
    for (PropertyWidget *row : page.findChildren<PropertyWidget *>())
        QVERIFY2(!row->isVisible(), qPrintable(row->objectName()));

    QCOMPARE(SettingsPage::DATA_SUPPLY_PROPERTY_NAMES.size(), 90);
    // The supply list holds 90 names and ends with the USB names, so those are the ten from index
    // 80 on.
    QCOMPARE(SettingsPage::DATA_SUPPLY_PROPERTY_NAMES.mid(80), SettingsPage::USB_PROPERTY_NAMES);
    int supported = 0;
    // A name that the mapper does not support gets no row, so the expected number is counted here
    // rather than taken from the length of the list.
    for (const QString &name : SettingsPage::LIGHT_PROPERTY_NAMES)
        supported += PropertyMapper::getInstance()->isPropertySupported(name) ? 1 : 0;
    QCOMPARE(page.lightPropertyEditors().size(), supported);
    for (const QString &name : SettingsPage::USB_PROPERTY_NAMES)
        QVERIFY2(page.dataSupplyPropertyEditors().contains(name), qPrintable(name));
    // The key begins with a space. A lookup without it finds nothing, so code that asks for this
    // row has to spell it the same way.
    QVERIFY(page.dataSupplyPropertyEditors().contains(QStringLiteral(" Firmware Version")));
    QVERIFY(!page.dataSupplyPropertyEditors().contains(QStringLiteral("Firmware Version")));

    // Read list: both name lists once, the start-up channels, the eight more
    // names and the keypad's unicast address, no USB name.
    const QList<QString> read = page.readPropertyNames();
    // A set drops duplicates, so equal sizes mean that no name is read twice.
    QCOMPARE(QSet<QString>(read.cbegin(), read.cend()).size(), read.size());
    // The sum is 112. The 80 is the supply list without its ten USB names; the 5, 8 and 1 are the
    // start-up channels, the further names and the unicast address.
    QCOMPARE(read.size(), 80 + 34 - 16 + 5 + 8 + 1);
    QVERIFY(read.contains(QStringLiteral("Unicast IP Address")));
    for (const QString &name : SettingsPage::USB_PROPERTY_NAMES.mid(0, 8))
        QVERIFY(!read.contains(name));
    QVERIFY(read.contains(QStringLiteral("Startup Channel 5")));
    QVERIFY(read.contains(QStringLiteral("Startup Colors")));

    // The universe row: a spin box 0 to 65535 reporting as "Vexa Universe".
    auto *universe = qobject_cast<PropertySpinBox *>(page.dataSupplyPropertyEditors().value("VEXA_UNIVERSE"));
    QVERIFY(universe);
    QCOMPARE(spinBox(universe)->minimum(), 0);
    QCOMPARE(spinBox(universe)->maximum(), 65535);
    QSignalSpy reports(universe, &PropertyWidget::valueModified);
    // Set on the inner QSpinBox, whose valueChanged the row takes for a user's change. The row's
    // own setValue() would be a load and report nothing. The other tests make their edits in the
    // same way.
    spinBox(universe)->setValue(7);
    // value() gives an empty default where there is no entry, so a missing report fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(reports.value(0).value(0).toString(), QStringLiteral("Vexa Universe"));

    QCOMPARE(spinBox(page.dmxAddressEditor())->minimum(), 1);
    QCOMPARE(spinBox(page.dmxAddressEditor())->maximum(), 512);
    QCOMPARE(spinBox(page.dmxAddressEditor())->value(), 1);
    QCOMPARE(spinBox(page.startupColorEditors().at(4))->maximum(), 255);
}

void tst_SettingsPage::editorKinds_data()
{
    QTest::addColumn<bool>("light");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("items"); // combo items, "--" first where added
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");

    const QStringList none;
    // Sorted as text and not by duration: "01 minute" and "05 minutes" come first, then "1 hour",
    // because a space sorts before the "0" of "10 minutes". The marker stays ahead of the sorted
    // part.
    QTest::newRow("supply list sorted") << false << "Power Time" << "PropertyComboBox" << true
                                        << QStringList{"--", "01 minute", "05 minutes", "1 hour", "10 minutes",
                                                       "10 seconds"}
                                        << 0 << 0;
    // Whichever bound is given first, the spin box has to end up with 1 as its minimum and 255 as
    // its maximum. The last two columns are checked for spin boxes alone; the zeros in the other
    // rows mean nothing.
    QTest::newRow("range maximum first") << false << "Fan Speed" << "PropertySpinBox" << true << none << 1 << 255;
    QTest::newRow("flag") << false << "Sound on Keypress" << "PropertyCheckBox" << true << none << 0 << 0;
    QTest::newRow("none read-only") << false << "Current Node Count" << "PropertyLineEdit" << false << none << 0 << 0;
    QTest::newRow("gateway") << false << "Default Gateway" << "PropertyLineEdit" << true << none << 0 << 0;
    // Compared with the page's own list as it stands, without sorting and without "--".
    QTest::newRow("time zone, no marker") << false << "Time Zone" << "PropertyComboBox" << true
                                          << SettingsPage::TIME_ZONE_NAMES << 0 << 0;
    QTest::newRow("latitude") << false << "Latitude" << "PropertyLineEdit" << true << none << 0 << 0;
    QTest::newRow("memory read-only row") << false << "Memory" << "PropertyText" << true << none << 0 << 0;
    QTest::newRow("light list read-only") << true << "Tintlock" << "PropertyComboBox" << false
                                          << QStringList{"--", "Disabled", "Enabled"} << 0 << 0;
    QTest::newRow("light range 664") << true << "LED Speed" << "PropertySpinBox" << false << none << 0 << 100;
    QTest::newRow("light flag is a line edit") << true << "Display Invert" << "PropertyLineEdit" << true << none
                                               << 0 << 0;
}

void tst_SettingsPage::editorKinds()
{
    QFETCH(bool, light);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, enabled);
    QFETCH(QStringList, items);
    QFETCH(int, min);
    QFETCH(int, max);
    PropertyWidget *row = light ? m_page->lightPropertyEditors().value(name)
                                : m_page->dataSupplyPropertyEditors().value(name);
    QVERIFY(row);
    // The class name has to match exactly, where qobject_cast would also accept a class derived
    // from the expected one.
    QCOMPARE(QString::fromLatin1(row->metaObject()->className()), kind);
    if (auto *edit = lineEdit(row)) {
        QCOMPARE(edit->isEnabled(), enabled);
        // A light's line edit starts with the marker, as no light is selected yet.
        if (light)
            QCOMPARE(edit->text(), QStringLiteral("--"));
    }
    if (QSpinBox *spin = spinBox(row)) {
        QCOMPARE(spin->isEnabled(), enabled);
        QCOMPARE(spin->minimum(), min);
        QCOMPARE(spin->maximum(), max);
    }
    if (QComboBox *combo = comboBox(row)) {
        QCOMPARE(combo->isEnabled(), enabled);
        // The scope operator is needed: the fetched variable "items" hides the helper of the same
        // name.
        QStringList shown = ::items(combo);
        if (light) { // the catalogue's order, which is not fixed
            // Sorting starts at the second entry, so the marker must still be the first one on
            // both sides. Only the order behind it is left open.
            std::sort(shown.begin() + 1, shown.end());
            std::sort(items.begin() + 1, items.end());
        }
        QCOMPARE(shown, items);
    }
}

void tst_SettingsPage::keypadButtons_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("button");
    // The number that signalSettingsButtonTriggered carries. It is the receiver's only means of
    // telling the three buttons apart, so it must stay with its row.
    QTest::addColumn<int>("id");
    QTest::newRow("open") << "Open Configuration File" << "Select..." << 0;
    QTest::newRow("save") << "Save Configuration File" << "Save.." << 1;
    QTest::newRow("restore") << "Factory Default Settings" << "Restore" << 2;
}

void tst_SettingsPage::keypadButtons()
{
    QFETCH(QString, row);
    QFETCH(QString, button);
    QFETCH(int, id);
    PropertyWidget *editor = m_page->dataSupplyPropertyEditors().value(row);
    QVERIFY(editor);
    auto *push = editor->findChild<QPushButton *>();
    QVERIFY(push);
    QCOMPARE(push->text(), button);
    QSignalSpy triggered(m_page.get(), &SettingsPage::signalSettingsButtonTriggered);
    // No supply is selected, so the row need not be on screen. click() asks only for an enabled
    // button, where a mouse event would depend on the layout.
    push->click();
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(triggered.first().first().toInt(), id);
}

// ------------------------------------------------------------ loading

void tst_SettingsPage::oneLight()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    // The last argument is one less than the "DMX Address", here 4 for address 5. The other tests
    // that give a start address keep the two in step in the same way.
    Light *l = m_net->light(0x101, s, {{"Dimming Curve", "Square"}, {"DMX Address", "5"}, {"Firmware Version", "2.1"}},
                            4);
    select({l});
    QCOMPARE(m_page->currentPage(), 3);
    QVERIFY(m_page->lightSerialText()->isVisible());
    QCOMPARE(m_page->lightSerialText()->findChild<QLabel *>("labelValue")->text(), l->getSerialNumberString());
    QCOMPARE(spinBox(m_page->dmxAddressEditor())->value(), 5);
    PropertyWidget *curve = m_page->lightPropertyEditors().value("Dimming Curve");
    QVERIFY(curve->isVisible());
    QCOMPARE(comboBox(curve)->currentText(), QStringLiteral("Square"));
    // The light holds no "Tintlock" value, so the row stays hidden although it exists. The same
    // goes for the bootloader row; the firmware row appears because a version is set.
    QVERIFY(!m_page->lightPropertyEditors().value("Tintlock")->isVisible());
    QVERIFY(m_page->firmwareEditor()->isVisible());
    QCOMPARE(m_page->shownFirmwareVersion(), QStringLiteral("2.1"));
    QVERIFY(!m_page->bootloaderVersionText()->isVisible());
    QVERIFY(!m_page->macText()->isVisible());
}

void tst_SettingsPage::differingLights()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    Light *a = m_net->light(0x101, s, {{"Dimming Curve", "Square"}, {"DMX Address", "1"}}, 0);
    Light *b = m_net->light(0x102, s, {{"Dimming Curve", "Linear"}, {"DMX Address", "10"}}, 9);
    Light *c = m_net->light(0x103, s, {{"Dimming Curve", "Linear"}, {"DMX Address", "10"}}, 9);
    // One light that differs is enough: the curves are Square, Linear, Linear and the addresses 1,
    // 10, 10, so both rows show "--".
    select({a, b, c});
    QCOMPARE(comboBox(m_page->lightPropertyEditors().value("Dimming Curve"))->currentText(), QStringLiteral("--"));
    // The text is compared and not value(), because the marker is only a text the spin box
    // displays in place of a number.
    QCOMPARE(spinBox(m_page->dmxAddressEditor())->text(), QStringLiteral("--"));
    QCOMPARE(m_page->lightSerialText()->findChild<QLabel *>("labelValue")->text(), QStringLiteral("Multiple"));
    // Without the first light the other two agree, so the same rows must give up the marker and
    // show the common values again.
    select({b, c});
    QCOMPARE(spinBox(m_page->dmxAddressEditor())->text(), QStringLiteral("10"));
    QCOMPARE(comboBox(m_page->lightPropertyEditors().value("Dimming Curve"))->currentText(), QStringLiteral("Linear"));
}

void tst_SettingsPage::lightPageRows_data()
{
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("secondVersion");
    QTest::addColumn<QString>("secondPersonality");
    QTest::addColumn<bool>("dmxShown");
    QTest::addColumn<bool>("chemistryShown");
    QTest::addColumn<QString>("firmware"); // empty: row hidden
    QTest::newRow("same model") << "Fixture" << "2.1" << "" << true << true << "2.1";
    // The models agree and the versions do not: the row stays and shows "--". With two different
    // models, in the next row, versions cannot be compared and the row disappears.
    QTest::newRow("versions differ") << "Fixture" << "2.2" << "" << true << true << "--";
    QTest::newRow("two models") << "Other" << "2.1" << "" << true << true << "";
    // The second light's "Device Info" makes it something other than a fixture. That hides the
    // address and chemistry rows, but not the firmware row, as name and version still agree.
    QTest::newRow("one not a fixture") << "Fixture" << "2.1" << "NODE F.0000.3" << false << false << "2.1";
}

void tst_SettingsPage::lightPageRows()
{
    QFETCH(QString, secondName);
    QFETCH(QString, secondVersion);
    QFETCH(QString, secondPersonality);
    QFETCH(bool, dmxShown);
    QFETCH(bool, chemistryShown);
    QFETCH(QString, firmware);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    // Both lights hold all of these, so a row that is hidden below is hidden for the kind of
    // device and not for a missing value.
    const QHash<QString, QString> common = {{"DMX Address", "1"}, {"LED Chemistry", "RGB"}, {"Dimming Curve", "Linear"}};
    QHash<QString, QString> first = common;
    first.insert("Firmware Version", "2.1");
    QHash<QString, QString> second = common;
    second.insert("Firmware Version", secondVersion);
    // Left out altogether when empty, so that the light keeps the personality the installation
    // gave it.
    if (!secondPersonality.isEmpty())
        second.insert("Device Info", secondPersonality);
    Light *a = m_net->light(0x101, s, first);
    Light *b = m_net->light(0x102, s, second);
    // The first light keeps its default name, which is why the rows of the table that mean the
    // same model say "Fixture".
    b->setName(secondName);
    select({a, b});
    QCOMPARE(m_page->dmxAddressEditor()->isVisible(), dmxShown);
    QCOMPARE(m_page->lightPropertyEditors().value("LED Chemistry")->isVisible(), chemistryShown);
    QCOMPARE(m_page->firmwareEditor()->isVisible(), !firmware.isEmpty());
    if (!firmware.isEmpty())
        QCOMPARE(m_page->shownFirmwareVersion(), firmware);
}

void tst_SettingsPage::scanNoticeForAnyIncompleteLight()
{
    const QString notice = QStringLiteral("Scan for properties on this device is incomplete. Please wait until current "
                                          "scan is complete or try to read from device again");
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    // A described fixture model lacking most of its read properties.
    QList<Light *> lights;
    // Eight lights, of which 0x104 alone gets the model that is described with more properties
    // than the light holds. It stands in the middle, so a page that looked at just the first or
    // the last light would miss it.
    for (quint64 uid = 0x101; uid <= 0x108; ++uid)
        lights << m_net->light(uid, s, {{"Dimming Curve", "Linear"}}, 0, uid == 0x104 ? 0x00120001 : 0);
    select(lights);
    QVERIFY(m_page->notificationBanner()->isVisible());
    QCOMPARE(bannerText(*m_page), notice);
    // Index 3 is uid 0x104. The seven that are left lack the same properties but have no described
    // model, so the notice must go.
    lights.removeAt(3);
    select(lights);
    QVERIFY(!m_page->notificationBanner()->isVisible());
}

void tst_SettingsPage::selectionRouting_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("header");
    QTest::newRow("nodalic light") << "nodalic" << 1 << false;
    QTest::newRow("network only") << "network" << 1 << true;
    QTest::newRow("lights and supply") << "mixed" << 3 << false;
    QTest::newRow("supply") << "supply" << 2 << false;
    QTest::newRow("nothing") << "none" << 1 << false;
}

void tst_SettingsPage::selectionRouting()
{
    QFETCH(QString, selection);
    QFETCH(int, page);
    QFETCH(bool, header);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    DataSupply *nodalic = m_net->supply(0x11, "10.0.0.21", "N");
    // Port type 3 on the first port is what makes a supply nodalic for the page.
    nodalic->setPortType(0, 3);
    Light *l = m_net->light(0x101, s, {{"Dimming Curve", "Linear"}});
    Light *n = m_net->light(0x102, nodalic, {{"Dimming Curve", "Linear"}});
    // Put up beforehand, so that the network case can show that its selection takes the banner
    // down.
    m_page->setNotificationBanner("x", QString());
    m_page->notificationBanner()->show();
    // An ordinary light is selected together with the nodalic one, and the single nodalic light is
    // enough to lead to page 1, which has no rows.
    if (selection == "nodalic")
        select({l, n});
    else if (selection == "network")
        select({}, {}, {"10.0.0.1"});
    else if (selection == "mixed")
        select({l}, {s});
    else if (selection == "supply")
        select({}, {s});
    else
        select({});
    QCOMPARE(m_page->currentPage(), page);
    QCOMPARE(m_page->networkInterfaceWidget()->isVisibleTo(m_page.get()), header);
    if (header)
        QVERIFY(!m_page->notificationBanner()->isVisible());
    if (page == 1) {
        for (PropertyWidget *row : m_page->findChildren<PropertyWidget *>())
            QVERIFY2(!row->isVisible(), row->metaObject()->className());
    }
}

void tst_SettingsPage::modeOutsideNarrowedListShowsMarker()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    // No model in the dictionary: no mode is offered.
    Light *l = m_net->light(0x101, s, {{"EasyLock Mode", "3-Ch In/Out"}});
    select({l});
    QComboBox *combo = comboBox(m_page->lightPropertyEditors().value("EasyLock Mode"));
    // The mode the light holds is not among those offered, and here the offered list is just the
    // marker. The value must not be added to the list to make it selectable.
    QCOMPARE(::items(combo), QStringList{"--"});
    QCOMPARE(combo->currentText(), QStringLiteral("--"));
}

void tst_SettingsPage::startupColours()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    Light *a = m_net->light(0x101, s, {{"Startup Channel 1", "10"}, {"Startup Channel 2", "20"}, {"Startup Channel 3", "30"}});
    Light *b = m_net->light(0x102, s, {{"Startup Channel 1", "10"}, {"Startup Channel 2", "21"}, {"Startup Channel 3", "30"}});
    select({a});
    // The same five boxes serve lights and supplies, so they are fetched once and read again after
    // each selection.
    const QList<PropertySpinBox *> boxes = m_page->startupColorEditors();
    for (int i = 0; i < 5; ++i) {
        // The light holds channels 1 to 3, so boxes 0 to 2 are shown and enabled, and boxes 3 and
        // 4 are neither.
        QCOMPARE(boxes.at(i)->isVisible(), i < 3);
        QCOMPARE(boxes.at(i)->isEnabled(), i < 3);
    }
    QCOMPARE(spinBox(boxes.at(1))->text(), QStringLiteral("20"));
    select({a, b});
    QCOMPARE(spinBox(boxes.at(0))->text(), QStringLiteral("10"));
    // Channel 2 is 20 on one light and 21 on the other. The boxes are compared one by one, so
    // channel 1 still shows the common 10.
    QCOMPARE(spinBox(boxes.at(1))->text(), QStringLiteral("--"));

    // Nodalic supplies: the channels any of them holds; one lacking a
    // channel another holds makes it differ.
    DataSupply *n1 = m_net->supply(0x20, "10.0.0.30", "N", {{"Startup Channel 1", "1"}, {"Startup Channel 2", "2"}});
    DataSupply *n2 = m_net->supply(0x21, "10.0.0.31", "N", {{"Startup Channel 1", "1"}});
    n1->setPortType(0, 3);
    n2->setPortType(0, 3);
    select({}, {n1, n2});
    QCOMPARE(boxes.at(0)->isVisible(), true);
    QCOMPARE(boxes.at(1)->isVisible(), true);
    QCOMPARE(boxes.at(2)->isVisible(), false);
    QCOMPARE(spinBox(boxes.at(0))->text(), QStringLiteral("1"));
    QCOMPARE(spinBox(boxes.at(1))->text(), QStringLiteral("--"));
    // Supplies with different names share no start-up colours. The change shows only after the
    // next selection, which loads the rows again.
    n2->setName("Other");
    select({}, {n1, n2});
    QVERIFY(!boxes.at(0)->isVisible());
}

void tst_SettingsPage::supplies_data()
{
    QTest::addColumn<bool>("two");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("secondFamily");
    QTest::addColumn<QString>("secondVersion");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("firmware"); // empty: hidden
    QTest::addColumn<bool>("mac");
    QTest::newRow("one") << false << "" << "" << "" << "00000010" << "A" << "10.0.0.20" << true << "1.0" << true;
    QTest::newRow("two names") << true << "B" << "Other" << "1.0" << "Multiple" << "--" << "--" << false << ""
                               << false;
    // Equal names are shown, but with two supplies the name cannot be edited. The address differs
    // by nature and gets the marker.
    QTest::newRow("same family, versions differ") << true << "A" << "PDS" << "1.1" << "Multiple" << "A" << "--"
                                                  << false << "--" << true;
    QTest::newRow("keypad family") << false << "" << "" << "" << "00000010" << "A" << "10.0.0.20" << true << ""
                                   << true;
}

void tst_SettingsPage::supplies()
{
    QFETCH(bool, two);
    QFETCH(QString, secondName);
    QFETCH(QString, secondFamily);
    QFETCH(QString, secondVersion);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(bool, editable);
    QFETCH(QString, firmware);
    QFETCH(bool, mac);
    // The gateway is held as a number with the first part in the lowest byte: 192 + 168 * 256 + 0
    // * 65536 + 1 * 16777216 is 16820416, which the row shows as 192.168.0.1.
    DataSupply *a = m_net->supply(0x10, "10.0.0.20", "A", {{"Default Gateway", "16820416"}, {"DMX Mode", "8 bit"}});
    // The keypad row of the table is told by its name. One side is a QByteArray, so the texts are
    // compared; with two plain char pointers it would be the addresses.
    a->setDeviceFamily(QString::fromLatin1(QTest::currentDataTag() == QByteArray("keypad family") ? "Keystra"
                                                                                                   : "PDS"));
    a->setProperty("SFT Version", QStringLiteral("1.0"));
    a->setMacAddress(QStringLiteral("00:11:22:33:44:55"));
    QList<DataSupply *> selection{a};
    if (two) {
        // Differs from the first supply in two ways: its gateway is another text, which gives
        // "--", and it has no "DMX Mode", which hides that row, since a property row needs the
        // value on all selected supplies.
        DataSupply *b = m_net->supply(0x11, "10.0.0.21", secondName, {{"Default Gateway", "x"}});
        b->setDeviceFamily(secondFamily);
        b->setProperty("SFT Version", secondVersion);
        // The same MAC address as the first supply, so where the MAC row is hidden, a difference
        // between the addresses is not the reason.
        b->setMacAddress(QStringLiteral("00:11:22:33:44:55"));
        selection << b;
    }
    select({}, selection);
    QCOMPARE(m_page->currentPage(), 2);
    const auto &header = m_page->dataSupplyHeaderEditors();
    QCOMPARE(header.value("SERIAL")->findChild<QLabel *>("labelValue")->text(), serial);
    QCOMPARE(lineEdit(header.value("CONTROLLER_NAME"))->text(), name);
    QCOMPARE(header.value("CONTROLLER_NAME")->isEnabled(), editable);
    QCOMPARE(lineEdit(header.value("IP_ADDRESS"))->text(), ip);
    QCOMPARE(header.value("IP_ADDRESS")->isEnabled(), editable);
    PropertyWidget *universe = m_page->dataSupplyPropertyEditors().value("VEXA_UNIVERSE");
    QVERIFY(universe->isVisible());
    QCOMPARE(universe->isEnabled(), editable);
    PropertyWidget *gateway = m_page->dataSupplyPropertyEditors().value("Default Gateway");
    QCOMPARE(gateway->isVisible(), true);
    QCOMPARE(lineEdit(gateway)->text(), two ? QStringLiteral("--") : QStringLiteral("192.168.0.1"));
    QCOMPARE(m_page->dataSupplyPropertyEditors().value("DMX Mode")->isVisible(), !two);
    QCOMPARE(m_page->firmwareEditor()->isVisible(), !firmware.isEmpty());
    if (!firmware.isEmpty())
        QCOMPARE(m_page->shownFirmwareVersion(), firmware);
    QCOMPARE(m_page->macText()->isVisible(), mac);
    // Neither supply holds these properties, so the rows stay hidden in each case of the table,
    // the keypad family included.
    for (const char *keypadRow : {"Buttons Enabled", "Open Configuration File"})
        QVERIFY(!m_page->dataSupplyPropertyEditors().value(keypadRow)->isVisible());
}

void tst_SettingsPage::usbInterfaceRows()
{
    DataSupply *usb = m_net->supply(0x30, QString(), "USB", {{"Time Zone", "GMT +1"}}, 8);
    // Version and MAC address are both set, so the rows hidden below are hidden because this is a
    // USB interface, not because a value is missing. Name, address and universe rows are hidden
    // for it as well.
    usb->setVersionString("1.0");
    usb->setMacAddress(QStringLiteral("aa:bb:cc:dd:ee:ff"));
    select({}, {usb});
    QCOMPARE(m_page->currentPage(), 2);
    QVERIFY(m_page->dataSupplyHeaderEditors().value("SERIAL")->isVisible());
    for (const char *key : {"CONTROLLER_NAME", "IP_ADDRESS"})
        QVERIFY(!m_page->dataSupplyHeaderEditors().value(key)->isVisible());
    QVERIFY(!m_page->dataSupplyPropertyEditors().value("VEXA_UNIVERSE")->isVisible());
    QVERIFY(!m_page->firmwareEditor()->isVisible());
    QVERIFY(!m_page->macText()->isVisible());
    QCOMPARE(comboBox(m_page->dataSupplyPropertyEditors().value("Time Zone"))->currentText(), QStringLiteral("GMT +1"));
}

void tst_SettingsPage::listRowKeepsNoPreviousValue()
{
    DataSupply *a = m_net->supply(0x30, QString(), "USB", {{"Time Zone", "GMT +1"}}, 8);
    // "Mars" is no entry of the time zone list. Selecting it after "GMT +1" shows whether the row
    // falls back to the marker or leaves the entry of the previous supply standing.
    DataSupply *b = m_net->supply(0x31, QString(), "USB", {{"Time Zone", "Mars"}}, 8);
    select({}, {a});
    QComboBox *zone = comboBox(m_page->dataSupplyPropertyEditors().value("Time Zone"));
    QCOMPARE(zone->currentText(), QStringLiteral("GMT +1"));
    select({}, {b});
    QCOMPARE(zone->currentText(), QStringLiteral("--"));
    select({}, {a, b});
    QCOMPARE(zone->currentText(), QStringLiteral("--"));
}

// ------------------------------------------------------------ changes

void tst_SettingsPage::pendingValues_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    // Names the page's pending table that takes the value. Properties are held under the row's
    // name, names and addresses under the supply's current address.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("held");
    // The first part goes into the lowest byte: 10 + 1 * 16777216 is 16777226. An emptied gateway
    // is held as "0", not as an empty text.
    QTest::newRow("gateway device form") << "Default Gateway" << "10.0.0.1" << "properties"
                                         << QString::number(10u | (1u << 24));
    QTest::newRow("gateway 192.168.0.1") << "Default Gateway" << "192.168.0.1" << "properties" << "16820416";
    QTest::newRow("gateway emptied") << "Default Gateway" << "" << "properties" << "0";
    QTest::newRow("address leading zeros") << "IP_ADDRESS" << "010.000.000.005" << "addresses" << "10.0.0.5";
    QTest::newRow("name") << "CONTROLLER_NAME" << "Hall" << "names" << "Hall";
}

void tst_SettingsPage::pendingValues()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(QString, table);
    QFETCH(QString, held);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"Default Gateway", "0"}});
    select({}, {s});
    // The row may be in either table, and value() gives null for a name that is not in this one,
    // so the property rows are tried next.
    PropertyWidget *editor = m_page->dataSupplyHeaderEditors().value(row);
    if (!editor)
        editor = m_page->dataSupplyPropertyEditors().value(row);
    QSignalSpy modified(m_page.get(), &SettingsPage::propertyModified);
    retype(editor, typed);
    // The keys report one by one, so the number of reports depends on the text. What counts is the
    // value held after the last one.
    QVERIFY(!modified.isEmpty());
    if (table == "properties")
        QCOMPARE(m_page->pendingProperties().value(row), held);
    else if (table == "addresses")
        QCOMPARE(m_page->pendingAddresses().value("10.0.0.20"), held);
    else
        QCOMPARE(m_page->pendingNames().value("10.0.0.20"), held);
}

void tst_SettingsPage::addressCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // empty: accepted
    QTest::newRow("leading zeros, free") << "010.000.000.005" << "";
    QTest::newRow("trailing dot") << "192.168.1." << "192.168.1.";
    QTest::newRow("three parts") << "10.0.1" << "10.0.1";
    QTest::newRow("part above 255 kept as typed") << "10.0.0.256" << "10.0.0.256";
    // A supply's present address counts as taken, even by the supply itself. bannerTimers() uses
    // this to get a refusal.
    QTest::newRow("in use: own address") << "10.0.0.20" << "10.0.0.20";
    QTest::newRow("in use: other supply") << "10.0.0.21" << "10.0.0.21";
    QTest::newRow("in use: adapter") << "10.0.0.1" << "10.0.0.1";
    QTest::newRow("reserved") << "127.0.0.1" << "127.0.0.1";
}

void tst_SettingsPage::addressCheck()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    DataSupply *other = m_net->supply(0x11, "10.0.0.21", "B");
    s->setNetworkAdapter("10.0.0.1");
    other->setNetworkAdapter("10.0.0.1");
    select({}, {s});
    RequestRecorder recorder(m_page.get());
    QSignalSpy reset(m_page.get(), &SettingsPage::signalAllPropertiesReset);
    PropertyWidget *address = m_page->dataSupplyHeaderEditors().value("IP_ADDRESS");
    retype(address, typed);
    const bool applied = m_page->ApplyAll();
    QCOMPARE(applied, shown.isEmpty());
    if (applied) {
        QCOMPARE(recorder.kinds(), QStringList{"addresses"});
        // Keyed by the address the supply had before the write, with the new one as the value.
        QCOMPARE(recorder.requests.first().values, (QHash<QString, QString>{{"10.0.0.20", "10.0.0.5"}}));
        // No interface selected: the supply takes its address at once.
        QCOMPARE(s->getIPAddress(), QStringLiteral("10.0.0.5"));
        return;
    }
    QVERIFY(recorder.requests.isEmpty());
    QCOMPARE(bannerText(*m_page), INVALID.arg("IP Address", shown));
    QVERIFY(m_page->notificationBanner()->isVisible());
    // A refused address is taken back: the row returns to the loaded one and the reset is
    // announced once. The rows in validatedRowsCheckedAtApply() behave differently and keep the
    // typed text as a pending change.
    QVERIFY(!address->isModified());
    QCOMPARE(lineEdit(address)->text(), QStringLiteral("10.0.0.20"));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(s->getIPAddress(), QStringLiteral("10.0.0.20"));
}

void tst_SettingsPage::validatedRowsCheckedAtApply_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty name") << "CONTROLLER_NAME" << "" << "Name";
    // The network-mode row contains a line edit of its own for the unicast address, and the banner
    // names that property instead of the row.
    QTest::newRow("unicast address from the network-mode row") << "Network Mode" << "10.0." << "Unicast IP Address";
    QTest::newRow("gateway part") << "Default Gateway" << "192.168." << "Default Gateway";
    QTest::newRow("gateway part above 255") << "Default Gateway" << "198.51.100.300" << "Default Gateway";
    QTest::newRow("unicast address part above 255") << "Network Mode" << "10.0.0.300" << "Unicast IP Address";
}

void tst_SettingsPage::validatedRowsCheckedAtApply()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A",
                                  {{"Default Gateway", "0"}, {"Network Mode", "Broadcast"}, {"DMX Mode", "8 bit"}});
    select({}, {s});
    RequestRecorder recorder(m_page.get());
    // A valid change beside it is held back too.
    comboBox(m_page->dataSupplyPropertyEditors().value("DMX Mode"))->setCurrentText("16 bit");
    PropertyWidget *editor = m_page->dataSupplyHeaderEditors().value(row);
    if (!editor)
        editor = m_page->dataSupplyPropertyEditors().value(row);
    QVERIFY(editor);
    // The address is typed with unicast chosen, so the mode has to be switched before the text
    // goes in.
    if (row == "Network Mode")
        editor->findChild<QRadioButton *>("radioButtonUnicast")->click();
    retype(editor, typed);
    QCOMPARE(lineEdit(editor)->text(), typed);
    // The row marks its line edit through a dynamic property while the text is no valid value.
    // This happens while typing, before anything is applied.
    QVERIFY(lineEdit(editor)->property("invalid").toBool());
    // All pending values are checked before the first is sent. One bad value therefore stops the
    // whole apply: no request goes out, and the valid "16 bit" does not reach the model either.
    QVERIFY(!m_page->ApplyAll());
    QVERIFY(recorder.requests.isEmpty());
    QCOMPARE(bannerText(*m_page), INVALID.arg(name, typed));
    QCOMPARE(s->getProperty("DMX Mode"), QStringLiteral("8 bit"));
    QCOMPARE(s->name(), QStringLiteral("A"));
    // The edits stay pending, so the user can correct the one bad value and apply again.
    QVERIFY(m_page->hasModifications());
}

void tst_SettingsPage::typedAddressValues_data()
{
    // The gateway row reads every part in decimal, as the address row does;
    // the mask row holds the device's number and refuses what is no number.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // empty: refused before apply
    // The part 010 means ten, not eight as in octal notation: 192 + 168 * 256 + 10 * 65536 + 1 *
    // 16777216 is 17475776.
    QTest::newRow("gateway part 010") << "Default Gateway" << "192.168.010.1"
                                      << QString::number(192u | 168u << 8 | 10u << 16 | 1u << 24);
    // 08 is no octal number at all, so a reading by prefix would fail here. In decimal the last
    // part adds 8 * 16777216, and the whole is 134326464.
    QTest::newRow("gateway part 08") << "Default Gateway" << "192.168.1.08"
                                     << QString::number(192u | 168u << 8 | 1u << 16 | 8u << 24);
    QTest::newRow("gateway part 000") << "Default Gateway" << "010.000.000.001"
                                      << QString::number(10u | 1u << 24);
    QTest::newRow("mask as the device's number") << "Subnet Mask" << "4294901760" << "4294901760";
    QTest::newRow("mask dotted") << "Subnet Mask" << "255.255.0.0" << "";
    // One more than 4294967295, the largest value of 32 bits.
    QTest::newRow("mask above 32 bits") << "Subnet Mask" << "4294967296" << "";
    QTest::newRow("mask emptied") << "Subnet Mask" << "" << "";
}

void tst_SettingsPage::typedAddressValues()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"Default Gateway", "0"}, {"Subnet Mask", "4294967040"}});
    select({}, {s});
    RequestRecorder recorder(m_page.get());
    // What an earlier write read back stays in the banner until a good apply.
    m_page->handleWriteNotKept("A", "Subnet Mask", "255.255.0.0", "4294967040");
    QVERIFY(m_page->notificationBanner()->isVisible());

    PropertyWidget *editor = m_page->dataSupplyPropertyEditors().value(row);
    QVERIFY(editor);
    QCOMPARE(lineEdit(editor)->text(), row == "Subnet Mask" ? QStringLiteral("4294967040") : QStringLiteral("0.0.0.0"));
    retype(editor, typed);
    QCOMPARE(lineEdit(editor)->text(), typed);
    QCOMPARE(lineEdit(editor)->property("invalid").toBool(), written.isEmpty());
    const bool applied = m_page->ApplyAll();
    QCOMPARE(applied, !written.isEmpty());
    if (!applied) {
        QVERIFY(recorder.requests.isEmpty());
        // The refusal replaces the earlier notice in the banner.
        QCOMPARE(bannerText(*m_page), INVALID.arg(row, typed));
        // The refused rows of the table are all mask rows, so the value to find untouched is the
        // mask set at the start.
        QCOMPARE(s->getProperty(row), QStringLiteral("4294967040"));
        QVERIFY(m_page->hasModifications());
        return;
    }
    QCOMPARE(recorder.kinds(), QStringList{"properties"});
    QCOMPARE(recorder.requests.first().values, (QHash<QString, QString>{{row, written}}));
    QCOMPARE(s->getProperty(row), written);
    QVERIFY(!m_page->notificationBanner()->isVisible());
    // A reload after the good apply must not bring the old notice back.
    refresh();
    QVERIFY(!m_page->notificationBanner()->isVisible());
}

void tst_SettingsPage::applyOrderAndPauses()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}});
    s->setNetworkAdapter("10.0.0.1");
    select({}, {s});
    RequestRecorder recorder(m_page.get());
    QSignalSpy applied(m_page.get(), &SettingsPage::applyProperty);
    // One pending change for each of the four kinds of write. The order in which they are made
    // does not matter; the page sends them in an order of its own, checked below.
    comboBox(m_page->dataSupplyPropertyEditors().value("DMX Mode"))->setCurrentText("16 bit");
    retype(m_page->dataSupplyHeaderEditors().value("CONTROLLER_NAME"), "Hall");
    spinBox(m_page->dataSupplyPropertyEditors().value("VEXA_UNIVERSE"))->setValue(12);
    retype(m_page->dataSupplyHeaderEditors().value("IP_ADDRESS"), "10.0.0.30");
    // While it waits between the writes the page keeps handling events and
    // shows that it is writing; input is held back.
    int ticks = 0;
    QTimer ticker;
    // Well below the shortest pause of 15 ms, so the timer has time to fire in each pause if the
    // page runs its events there.
    ticker.setInterval(2);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QElapsedTimer clock;
    struct Moment
    {
        qint64 ms;
        int ticks;
        bool banner;
        bool enabled;
    };
    QList<Moment> moments;
    // Called directly while the page emits, so it records the page's state at the moment of a
    // write and not after the apply.
    const auto note = [&] {
        moments.append({clock.elapsed(), ticks, m_page->notificationBanner()->isVisible(), m_page->isEnabled()});
    };
    connect(m_page.get(), &SettingsPage::signalPropertiesChanged, this, note);
    connect(m_page.get(), &SettingsPage::signalDataSupplyNamesChanged, this, note);
    connect(m_page.get(), &SettingsPage::signalDataSupplyUniversesChanged, this, note);
    connect(m_page.get(), &SettingsPage::signalDataSupplyIPAddressesChanged, this, note);
    clock.start();
    QVERIFY(m_page->ApplyAll());
    // 1500 + 1500 + 3000 ms at the test's time scale of 0.01.
    QVERIFY2(clock.elapsed() >= 55, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(moments.size(), 4);
    const QList<qint64> gaps{15, 15, 30};
    // Starts at the second write, because the checks are about the pause before a write and none
    // is expected before the first.
    for (int i = 1; i < moments.size(); ++i) {
        QVERIFY2(moments.at(i).ms - moments.at(i - 1).ms >= gaps.at(i - 1), qPrintable(QString::number(i)));
        QVERIFY2(moments.at(i).ticks > moments.at(i - 1).ticks, "no events ran during the pause");
        QVERIFY(moments.at(i).banner);
        QVERIFY(!moments.at(i).enabled);
    }
    QVERIFY(m_page->isEnabled());
    QVERIFY(!m_page->notificationBanner()->isVisible());
    QCOMPARE(recorder.kinds(), (QStringList{"properties", "names", "universes", "addresses"}));
    const Request &write = recorder.requests.first();
    // Targets map a supply's address to the serial numbers to write behind it. For a property of
    // the supply itself that is its own serial number.
    QCOMPARE(write.targets, (QHash<QString, QList<QString>>{{"10.0.0.20", {s->getSerialNumberString()}}}));
    QCOMPARE(write.values, (QHash<QString, QString>{{"DMX Mode", "16 bit"}}));
    QCOMPARE(write.deviceType, int(DeviceControlTask::HXU));
    QCOMPARE(recorder.requests.at(1).values, (QHash<QString, QString>{{"10.0.0.20", "Hall"}}));
    QCOMPARE(recorder.requests.at(2).values, (QHash<QString, QString>{{"10.0.0.20", "12"}}));
    // Reported once for the whole apply, not once per write.
    QCOMPARE(applied.size(), 1);
    QVERIFY(m_page->pendingProperties().isEmpty());
    QVERIFY(!m_page->hasModifications());
    QCOMPARE(s->name(), QStringLiteral("Hall"));
    QCOMPARE(s->getUniverseNumber(), 12u);
    QCOMPARE(s->getProperty("DMX Mode"), QStringLiteral("16 bit"));
}

void tst_SettingsPage::supplyDeletedDuringApplyPause()
{
    // A rediscovery deletes the selected supply while the apply waits before
    // its names write, and another supply is added: nothing more goes out
    // for the deleted one, the newcomer keeps its values, and the selection
    // handed out holds no deleted device.
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    select({}, {s});
    RequestRecorder recorder(m_page.get());
    QSignalSpy reset(m_page.get(), &SettingsPage::signalAllPropertiesReset);
    retype(m_page->dataSupplyHeaderEditors().value("CONTROLLER_NAME"), "Hall");
    retype(m_page->dataSupplyHeaderEditors().value("IP_ADDRESS"), "10.0.0.30");
    DataSupply *newcomer = nullptr;
    // Armed after the last edit. The first time events run from here on is in a pause of
    // ApplyAll(), which does not return before all writes are done, so the deletion falls into the
    // pause.
    QTimer::singleShot(0, this, [&] {
        m_net->model.deleteDataSupply(0x10, true);
        newcomer = m_net->supply(0x11, "10.0.0.21", "B");
    });
    // Not reported as done: the banner says what was not written.
    QVERIFY(!m_page->ApplyAll());
    // Not null only if the timer fired during the apply; without this check the test could pass
    // with no deletion at all.
    QVERIFY(newcomer);
    QCOMPARE(recorder.kinds(), QStringList{});
    QVERIFY(m_page->notificationBanner()->isVisible());
    // One line per value that was not written. The supply is named although its object is gone, so
    // the page must have taken the name before the pause.
    QCOMPARE(bannerText(*m_page),
             QStringLiteral("ERROR: A: property \"Name\" was not written: the supply is no longer in the map.\n"
                            "ERROR: A: property \"IP Address\" was not written: the supply is no longer in the map."));
    QCOMPARE(newcomer->name(), QStringLiteral("B"));
    QCOMPARE(newcomer->getIPAddress(), QStringLiteral("10.0.0.21"));
    QVERIFY(!reset.isEmpty());
    // The set is compared as it was handed out last. Reading through a pointer to the deleted
    // supply would be an error in itself.
    QCOMPARE(reset.last().at(0).value<QSet<DataSupply *>>(), QSet<DataSupply *>{});
    QVERIFY(m_page->isEnabled());
}

void tst_SettingsPage::supplyRediscoveredDuringApplyPause()
{
    // A rediscovery replaces the selected supply by a new object of the same
    // uid while the apply waits: the writes still go out, and the selection
    // handed out is the model's supply.
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    select({}, {s});
    RequestRecorder recorder(m_page.get());
    QSignalSpy reset(m_page.get(), &SettingsPage::signalAllPropertiesReset);
    retype(m_page->dataSupplyHeaderEditors().value("CONTROLLER_NAME"), "Hall");
    spinBox(m_page->dataSupplyPropertyEditors().value("VEXA_UNIVERSE"))->setValue(12);
    DataSupply *again = nullptr;
    QTimer::singleShot(0, this, [&] {
        m_net->model.deleteDataSupply(0x10, true);
        // Same uid, new object. From here on "s" points to freed memory, so the checks below go
        // through "again".
        again = m_net->supply(0x10, "10.0.0.20", "A");
    });
    QVERIFY(m_page->ApplyAll());
    QVERIFY(again);
    QCOMPARE(recorder.kinds(), (QStringList{"names", "universes"}));
    QCOMPARE(recorder.requests.at(0).values, (QHash<QString, QString>{{"10.0.0.20", "Hall"}}));
    // Both writes go out under the address of the new object, and the supply is found again by its
    // uid.
    QCOMPARE(recorder.requests.at(1).values, (QHash<QString, QString>{{"10.0.0.20", "12"}}));
    // No interface selected: the model's supply takes the values at once.
    QCOMPARE(again->name(), QStringLiteral("Hall"));
    QCOMPARE(again->getUniverseNumber(), 12u);
    QVERIFY(!reset.isEmpty());
    QCOMPARE(reset.last().at(0).value<QSet<DataSupply *>>(), QSet<DataSupply *>{again});
}

// A discovery moves the selected supply to another address while the apply
// waits: each write goes to the address the supply holds when it goes out.
void tst_SettingsPage::supplyMovedDuringApplyPause_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kind");
    QTest::newRow("name") << "CONTROLLER_NAME" << "Hall" << "names";
    QTest::newRow("universe") << "VEXA_UNIVERSE" << "12" << "universes";
    QTest::newRow("address") << "IP_ADDRESS" << "10.0.0.30" << "addresses";
}

void tst_SettingsPage::supplyMovedDuringApplyPause()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(QString, kind);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}});
    select({}, {s});
    RequestRecorder recorder(m_page.get());
    // A property write first, so that every supply write waits.
    comboBox(m_page->dataSupplyPropertyEditors().value("DMX Mode"))->setCurrentText("16 bit");
    if (row == "VEXA_UNIVERSE")
        spinBox(m_page->dataSupplyPropertyEditors().value(row))->setValue(typed.toInt());
    else
        retype(m_page->dataSupplyHeaderEditors().value(row), typed);
    QTimer::singleShot(0, this, [&] {
        // Describes what a discovery would find: the same uid and serial number at another
        // address. It lives only in this function, so the model has to copy the address into the
        // supply it holds. That supply stays the same object, which is why "s" may still be used
        // below.
        DataSupply found(DataSupplyTypeEnum(2), nullptr);
        found.setUID(0x10);
        found.setSerialNumber(0x10);
        found.setName("A");
        found.setIPAddress(QHostAddress("10.0.0.40"));
        m_net->model.moveDataSupply(s, &found);
    });
    QVERIFY(m_page->ApplyAll());
    QCOMPARE(recorder.kinds(), (QStringList{"properties", kind}));
    QCOMPARE(recorder.requests.at(0).targets, (QHash<QString, QList<QString>>{{"10.0.0.20", {s->getSerialNumberString()}}}));
    QCOMPARE(recorder.requests.at(1).values, (QHash<QString, QString>{{"10.0.0.40", typed}}));
    QVERIFY(!m_page->notificationBanner()->isVisible());
}

// At every pause of an apply a rediscovery deletes the selected supply with
// or without its fixtures, makes it anew under its uid, moves it to another
// address, or drops and makes anew its fixture. Under the address sanitizer
// nothing held from before a pause is used after it; each write goes to an
// address a supply of the model holds when it goes out, and the selection
// handed out holds only the model's objects.
void tst_SettingsPage::churnAtEveryApplyPause()
{
    for (int run = 0; run < 30; ++run) {
        // The old page goes before the installation it points to is replaced, in the same order as
        // in cleanup().
        m_page.reset();
        m_net = std::make_unique<Installation>();
        makePage();
        // Seeded with the number of the run, so a run draws the same sequence of changes each
        // time. Several messages below carry the number.
        QRandomGenerator random{quint32(run)};
        DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}});
        m_net->light(0x101, s, {{"DMX Address", "1"}}, 0);
        select({}, {s});
        QStringList stray;
        // Runs while the write is emitted, when the model still is as the page saw it. A check
        // after the apply would look at a model that has changed since.
        const auto outNow = [&](const QHash<QString, QString> &table) {
            for (auto it = table.cbegin(); it != table.cend(); ++it) {
                if (!m_net->model.getVexaDataSupplyByIP(it.key()))
                    stray << it.key();
            }
        };
        connect(m_page.get(), &SettingsPage::signalDataSupplyNamesChanged, this, outNow);
        connect(m_page.get(), &SettingsPage::signalDataSupplyUniversesChanged, this, outNow);
        connect(m_page.get(), &SettingsPage::signalDataSupplyIPAddressesChanged, this, outNow);
        QSignalSpy reset(m_page.get(), &SettingsPage::signalAllPropertiesReset);
        // All four kinds of write are pending, so the apply passes through each of its pauses.
        comboBox(m_page->dataSupplyPropertyEditors().value("DMX Mode"))->setCurrentText("16 bit");
        retype(m_page->dataSupplyHeaderEditors().value("CONTROLLER_NAME"), "Hall");
        spinBox(m_page->dataSupplyPropertyEditors().value("VEXA_UNIVERSE"))->setValue(12);
        retype(m_page->dataSupplyHeaderEditors().value("IP_ADDRESS"), "10.0.0.30");

        int churns = 0;
        QTimer churn;
        // An interval of zero fires whenever the event loop has nothing else to do, so a single
        // pause can see several changes.
        churn.setInterval(0);
        connect(&churn, &QTimer::timeout, this, [&] {
            // After twelve firings the model is left alone, and what remains of the apply runs
            // against a steady state.
            if (++churns > 12)
                return;
            // Looked up anew at each firing, since an earlier one may have deleted or replaced the
            // supply. It is null while there is none.
            DataSupply *held = m_net->model.getDataSupply(0x10);
            const QString ip = QStringLiteral("10.0.0.%1").arg(40 + random.bounded(5));
            switch (random.bounded(4)) {
            case 0:
                if (held)
                    m_net->model.deleteDataSupply(0x10, random.bounded(2) == 0);
                // By now uid 0x10 is free in either case, deleted just above or earlier. Half of
                // the time it stays free, and the apply goes on without its supply. The fixture's
                // uid depends on the count, 0x111 at the first firing and 0x121 at the second,
                // because fixtures of a deleted supply may still be in the model.
                if (random.bounded(2) == 0)
                    m_net->light(0x101 + quint64(churns) * 0x10, m_net->supply(0x10, ip, "A"), {}, 0);
                break;
            case 1:
                if (held) {
                    DataSupply found(DataSupplyTypeEnum(2), nullptr);
                    found.setUID(0x10);
                    found.setSerialNumber(0x10);
                    found.setName("A");
                    found.setIPAddress(QHostAddress(ip));
                    m_net->model.moveDataSupply(held, &found);
                }
                break;
            case 2:
                m_net->model.deleteLight(0x101);
                if (held && random.bounded(2) == 0)
                    m_net->light(0x101, held, {{"DMX Address", "9"}}, 8);
                break;
            // The value 3 lands here, so some firings change nothing.
            default:
                break;
            }
        });
        churn.start();
        // The result is not checked: whether all writes could go out depends on what the run did
        // to the supply.
        m_page->ApplyAll();
        churn.stop();
        QVERIFY(churns > 0); // the apply paused
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("run %1: written to %2").arg(run).arg(stray.join(", "))));
        QVERIFY(!reset.isEmpty());
        const QSet<DataSupply *> supplies = reset.last().at(0).value<QSet<DataSupply *>>();
        // Looks for the pointer among the model's own and does not follow it, so a stale one fails
        // the check without being read.
        for (DataSupply *supply : supplies)
            QVERIFY2(m_net->model.getDataSupplys().values().contains(supply), qPrintable(QString::number(run)));
        QVERIFY(m_page->isEnabled());
    }
}

// The model deletes a selected supply and a selected light (a map loaded
// into "Offline mapping"): the page hands out neither afterwards.
void tst_SettingsPage::deletedDevicesLeaveTheSelection()
{
    DataSupply *kept = m_net->supply(0x10, "10.0.0.20", "A");
    DataSupply *gone = m_net->supply(0x11, "10.0.0.21", "A");
    Light *light = m_net->light(0x101, kept, {{"DMX Address", "1"}}, 0);
    select({light}, {kept, gone});
    QSignalSpy reset(m_page.get(), &SettingsPage::signalAllPropertiesReset);
    m_net->model.deleteDataSupply(0x11, true);
    m_net->model.deleteLight(0x101);
    // Undo is used because its signal hands out the current selection: the supplies as first
    // argument, the lights as second.
    m_page->UndoAll();
    QCOMPARE(reset.size(), 1);
    // Compared, not printed: a held pointer would be one to a deleted object.
    QVERIFY(reset.first().at(0).value<QSet<DataSupply *>>() == QSet<DataSupply *>{kept});
    QVERIFY(reset.first().at(1).value<QSet<Light *>>().isEmpty());
}

void tst_SettingsPage::pixelFixtureNodes()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    Light *fixture = m_net->light(0x101, s, {{"DMX Address", "20"}, {"Pixel Cell Count", "3"}}, 19, 0xA0000101);
    fixture->setProperty("Device Info", "PX.4"); // four channels
    QCOMPARE(fixture->getChannelCount(), 4);
    QList<Light *> nodes;
    for (int i = 1; i <= 3; ++i) {
        // Nodes 1 to 3 start at 24, 28 and 32, each four channels after the one before. They share
        // the fixture's last argument, 0xA0000101, and the model finds them as the nodes on this
        // fixture.
        Light *node = m_net->light(0x200 + i, s, {{"DMX Address", QString::number(20 + 4 * i)}}, 19 + 4 * i,
                                   0xA0000101);
        node->createNodeID();
        nodes << node;
    }
    QCOMPARE(m_net->model.getNodeLightsOnFixture(fixture), nodes);
    select({fixture});
    RequestRecorder recorder(m_page.get());
    spinBox(m_page->dmxAddressEditor())->setValue(1);
    QVERIFY(m_page->ApplyAll());
    QStringList moved;
    for (Light *node : nodes)
        moved << node->getProperty("DMX Address");
    // The fixture moves from 20 to 1 and its nodes keep their distance of four channels each: 1 +
    // 4, 1 + 8 and 1 + 12.
    QCOMPARE(moved, (QStringList{"5", "9", "13"}));
    QCOMPARE(recorder.requests.size(), 1);
    // The nodes are renumbered in the model only. The request names the fixture's serial number
    // and its new address, and no node.
    QCOMPARE(recorder.requests.first().targets,
             (QHash<QString, QList<QString>>{{"10.0.0.20", {fixture->getSerialNumberString()}}}));
    QCOMPARE(recorder.requests.first().values, (QHash<QString, QString>{{"DMX Address", "1"}}));
    QCOMPARE(recorder.requests.first().deviceType, int(DeviceControlTask::FIXTURE));
}

// A value goes only to the devices whose rows the page showed: supplies
// selected with a fixture show the fixture's page, and their own "DMX
// Address" is neither written nor changed in the model.
void tst_SettingsPage::shownRowsAreTheTargets_data()
{
    QTest::addColumn<bool>("withFixture");
    QTest::addColumn<bool>("withOtherSupply");
    QTest::newRow("supply and its fixture") << true << false;
    QTest::newRow("supply, fixture and another supply") << true << true;
    QTest::newRow("two supplies") << false << true;
}

void tst_SettingsPage::shownRowsAreTheTargets()
{
    QFETCH(bool, withFixture);
    QFETCH(bool, withOtherSupply);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Address", "1"}});
    DataSupply *other = m_net->supply(0x11, "10.0.0.21", "N", {{"DMX Address", "1"}});
    Light *fixture = m_net->light(0x101, s, {{"DMX Address", "20"}}, 19);
    QList<DataSupply *> supplies{s};
    if (withOtherSupply)
        supplies << other;
    select(withFixture ? QList<Light *>{fixture} : QList<Light *>{}, supplies);
    QCOMPARE(m_page->currentPage(), withFixture ? 3 : 2);
    RequestRecorder recorder(m_page.get());
    // Two rows carry this property: the start address row of the light page and the "DMX Address"
    // row of the supply page. The edit goes into the one that the selection shows.
    if (withFixture)
        spinBox(m_page->dmxAddressEditor())->setValue(41);
    else
        spinBox(m_page->dataSupplyPropertyEditors().value("DMX Address"))->setValue(41);
    QVERIFY(m_page->ApplyAll());
    QCOMPARE(recorder.kinds(), QStringList{"properties"});
    const Request &write = recorder.requests.first();
    QHash<QString, QList<QString>> targets;
    if (withFixture) {
        targets.insert("10.0.0.20", {fixture->getSerialNumberString()});
    } else {
        targets.insert("10.0.0.20", {s->getSerialNumberString()});
        targets.insert("10.0.0.21", {other->getSerialNumberString()});
    }
    QCOMPARE(write.targets, targets);
    QCOMPARE(write.values, (QHash<QString, QString>{{"DMX Address", "41"}}));
    QCOMPARE(write.deviceType, int(withFixture ? DeviceControlTask::FIXTURE : DeviceControlTask::HXU));
    QCOMPARE(fixture->getProperty("DMX Address"), QString(withFixture ? "41" : "20"));
    // With a fixture selected the supplies keep their 1 although they are selected too, because
    // their row was not on the page.
    QCOMPARE(s->getProperty("DMX Address"), QString(withFixture ? "1" : "41"));
    QCOMPARE(other->getProperty("DMX Address"), QString(withFixture ? "1" : "41"));
}

void tst_SettingsPage::markerDropsPending()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    Light *a = m_net->light(0x101, s, {{"DMX Address", "1"}, {"Pixel Cell Count", "2"}}, 0, 0xA0000101);
    Light *b = m_net->light(0x102, s, {{"DMX Address", "10"}, {"Pixel Cell Count", "2"}}, 9, 0xA0000102);
    Light *node = m_net->light(0x201, s, {{"DMX Address", "4"}}, 3, 0xA0000101);
    node->createNodeID();
    select({a, b});
    QSpinBox *spin = spinBox(m_page->dmxAddressEditor());
    QCOMPARE(spin->text(), QStringLiteral("--"));
    // The marker sits one step below the minimum, so stepping up from it gives 1 and stepping down
    // from 1 gives the marker again.
    spin->stepUp();
    QCOMPARE(m_page->pendingProperties().value("DMX Address"), QStringLiteral("1"));
    spin->stepDown();
    QCOMPARE(spin->text(), QStringLiteral("--"));
    // Tested with contains(), since the entry has to be gone: one left behind with an empty value
    // would still be a pending write.
    QVERIFY(!m_page->pendingProperties().contains("DMX Address"));
    RequestRecorder recorder(m_page.get());
    // An apply with nothing pending succeeds and sends nothing. The node at address 4 is checked
    // too, because a leftover value would have moved it along with its fixture.
    QVERIFY(m_page->ApplyAll());
    QVERIFY(recorder.requests.isEmpty());
    QCOMPARE(a->getProperty("DMX Address"), QStringLiteral("1"));
    QCOMPARE(b->getProperty("DMX Address"), QStringLiteral("10"));
    QCOMPARE(node->getProperty("DMX Address"), QStringLiteral("4"));
}

void tst_SettingsPage::usbRequests()
{
    DataSupply *usb = m_net->supply(0x30, QString(), "USB", {}, 8);
    DataSupply *net = m_net->supply(0x10, "10.0.0.20", "A");
    const QHash<QString, QString> p = {{"Dimming Curve", "Linear"}};
    Light *u1 = m_net->light(0x301, usb, p);
    Light *u2 = m_net->light(0x302, usb, p);
    Light *u3 = m_net->light(0x303, usb, p);
    Light *n1 = m_net->light(0x101, net, p);
    // Ports 1, 2 and 1: the first and third light share a request, the second gets its own.
    u1->setPortNumber(1);
    u2->setPortNumber(2);
    u3->setPortNumber(1);
    select({u1, u2, u3, n1});
    RequestRecorder recorder(m_page.get());
    comboBox(m_page->lightPropertyEditors().value("Dimming Curve"))->setCurrentText("Square");
    QVERIFY(m_page->ApplyAll());
    // Four lights, three requests: one for each port of the USB interface and one for the network
    // supply.
    QCOMPARE(recorder.requests.size(), 3);
    // The interface has no IP address, so its serial number takes the address's place as the key.
    const QString key = usb->getSerialNumberString();
    QHash<QString, QList<QString>> port1{{key, {u1->getSerialNumberString(), u3->getSerialNumberString()}}};
    QHash<QString, QList<QString>> port2{{key, {u2->getSerialNumberString()}}};
    QCOMPARE(recorder.requests.at(0).targets, port1);
    // A request over USB carries the port as an additional value. The network request below has
    // none.
    QCOMPARE(recorder.requests.at(0).values, (QHash<QString, QString>{{"Dimming Curve", "Square"}, {"Port", "1"}}));
    QCOMPARE(recorder.requests.at(0).deviceType, int(DeviceControlTask::USB_FIXTURE));
    QCOMPARE(recorder.requests.at(1).targets, port2);
    QCOMPARE(recorder.requests.at(1).values.value("Port"), QStringLiteral("2"));
    QCOMPARE(recorder.requests.at(2).targets,
             (QHash<QString, QList<QString>>{{"10.0.0.20", {n1->getSerialNumberString()}}}));
    QCOMPARE(recorder.requests.at(2).values, (QHash<QString, QString>{{"Dimming Curve", "Square"}}));
    QCOMPARE(recorder.requests.at(2).deviceType, int(DeviceControlTask::FIXTURE));

    // The interface itself: a controller request of its own.
    select({}, {usb});
    // The recorder stays connected, so the three earlier requests are dropped before the next
    // apply is counted.
    recorder.requests.clear();
    comboBox(m_page->dataSupplyPropertyEditors().value("Time Zone"))->setCurrentText("GMT +3");
    QVERIFY(m_page->ApplyAll());
    QCOMPARE(recorder.requests.size(), 1);
    // No serial numbers under the key: the value is for the interface itself and not for a device
    // on it.
    QCOMPARE(recorder.requests.first().targets, (QHash<QString, QList<QString>>{{key, {}}}));
    QCOMPARE(recorder.requests.first().deviceType, int(DeviceControlTask::CONTROLLER));
}

void tst_SettingsPage::startupColoursPerLight()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    const QHash<QString, QString> p = {{"Startup Channel 1", "1"}, {"Startup Channel 2", "2"},
                                       {"Startup Channel 3", "3"}};
    Light *a = m_net->light(0x101, s, p);
    Light *b = m_net->light(0x102, s, p);
    a->setProperty("Startup Colors", "0");
    b->setProperty("Startup Colors", "0");
    // From here on the lights differ in channel 1, 5 against 1, while the edit below is made in
    // channel 2.
    a->setProperty("Startup Channel 1", "5");
    select({a, b});
    QCOMPARE(spinBox(m_page->startupColorEditors().at(0))->text(), QStringLiteral("--"));
    RequestRecorder recorder(m_page.get());
    spinBox(m_page->startupColorEditors().at(1))->setValue(200);
    QVERIFY(m_page->ApplyAll());
    // The channels also go out together as "Startup Colors". With different first channels that
    // value is the light's own, so one request cannot serve both lights.
    QCOMPARE(recorder.requests.size(), 2);
    QSet<QString> served;
    for (const Request &r : recorder.requests) {
        QCOMPARE(r.targets.size(), 1);
        const QList<QString> serials = r.targets.value("10.0.0.20");
        QCOMPARE(serials.size(), 1);
        // Nothing here depends on which light is served first: the request is matched by its
        // serial number, and the set shows at the end that both had their turn.
        Light *light = serials.first() == a->getSerialNumberString() ? a : b;
        served.insert(serials.first());
        QCOMPARE(r.values.value("Startup Channel 2"), QStringLiteral("200"));
        QCOMPARE(r.values.value("Startup Colors"), light->getProperty("Startup Colors"));
    }
    QCOMPARE(served.size(), 2);
    QVERIFY(a->getProperty("Startup Colors") != b->getProperty("Startup Colors")
            || a->getProperty("Startup Colors") == QLatin1String("0"));
}

void tst_SettingsPage::keypadButtonsLeftOutOfNetworkWrite()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}});
    select({}, {s});
    RequestRecorder recorder(m_page.get());
    comboBox(m_page->dataSupplyPropertyEditors().value("DMX Mode"))->setCurrentText("16 bit");
    // The supply shows no row for this property, so the change is reported straight to the page's
    // slot, by name. The call returns false if no slot of that name and these argument types
    // exists.
    QVERIFY(QMetaObject::invokeMethod(m_page.get(), "onPropertyModified", Q_ARG(QString, "Buttons Enabled"),
                                      Q_ARG(QString, "1")));
    QVERIFY(m_page->ApplyAll());
    QCOMPARE(recorder.requests.size(), 1);
    QVERIFY(!recorder.requests.first().values.contains("Buttons Enabled"));
}

void tst_SettingsPage::stalePendingEntries()
{
    DataSupply *a = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}, {"Power Time", "1 hour"}});
    DataSupply *b = m_net->supply(0x11, "10.0.0.21", "B", {{"DMX Mode", "8 bit"}, {"Power Time", "1 hour"}});
    select({}, {a});
    comboBox(m_page->dataSupplyPropertyEditors().value("DMX Mode"))->setCurrentText("16 bit");
    refresh(); // the map builder changed the model
    QVERIFY(m_page->dataSupplyPropertyEditors().value("DMX Mode")->isModified());
    // Set before the next selection, because that selection raises the box.
    m_boxAnswer = QStringLiteral("Clear changes");
    select({}, {b});
    QCOMPARE(m_boxTexts.size(), 1);
    RequestRecorder recorder(m_page.get());
    comboBox(m_page->dataSupplyPropertyEditors().value("Power Time"))->setCurrentText("10 minutes");
    QVERIFY(m_page->ApplyAll());
    QCOMPARE(recorder.requests.size(), 1);
    // The change dropped with the first supply must not travel on: only what was edited on the
    // second is sent, and neither supply gets "16 bit".
    QCOMPARE(recorder.requests.first().values, (QHash<QString, QString>{{"Power Time", "10 minutes"}}));
    QCOMPARE(b->getProperty("DMX Mode"), QStringLiteral("8 bit"));
    QCOMPARE(a->getProperty("DMX Mode"), QStringLiteral("8 bit"));
}

void tst_SettingsPage::refreshKeepsPendingEdits()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}});
    Light *l = m_net->light(0x101, s, {{"Dimming Curve", "Linear"}});
    select({l});
    comboBox(m_page->lightPropertyEditors().value("Dimming Curve"))->setCurrentText("Square");
    // The model moves to a third value while "Square" is pending, so the row's text tells which of
    // the two a reload shows.
    l->setProperty("Dimming Curve", "Theatrical");
    refresh();
    QCOMPARE(comboBox(m_page->lightPropertyEditors().value("Dimming Curve"))->currentText(), QStringLiteral("Square"));
    m_page->UndoAll();
    refresh();
    // After the undo a reload shows what the model holds now, not the "Linear" from the first
    // load.
    QCOMPARE(comboBox(m_page->lightPropertyEditors().value("Dimming Curve"))->currentText(),
             QStringLiteral("Theatrical"));
    // An inactive page does not reload.
    l->setProperty("Dimming Curve", "Linear");
    m_page->setActive(false);
    refresh();
    QCOMPARE(comboBox(m_page->lightPropertyEditors().value("Dimming Curve"))->currentText(),
             QStringLiteral("Theatrical"));
}

void tst_SettingsPage::undoAll()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}});
    select({}, {s});
    QSignalSpy reset(m_page.get(), &SettingsPage::signalAllPropertiesReset);
    RequestRecorder recorder(m_page.get());
    comboBox(m_page->dataSupplyPropertyEditors().value("DMX Mode"))->setCurrentText("16 bit");
    retype(m_page->dataSupplyHeaderEditors().value("CONTROLLER_NAME"), "Hall");
    QVERIFY(m_page->hasModifications());
    // Clears the rows and the pending tables alike. If a table kept its entry, the apply below
    // would send a value that no row shows any more.
    m_page->UndoAll();
    QVERIFY(!m_page->hasModifications());
    QVERIFY(m_page->pendingProperties().isEmpty());
    QVERIFY(m_page->pendingNames().isEmpty());
    QCOMPARE(reset.size(), 1);
    QCOMPARE(comboBox(m_page->dataSupplyPropertyEditors().value("DMX Mode"))->currentText(), QStringLiteral("8 bit"));
    QVERIFY(m_page->ApplyAll());
    QVERIFY(recorder.requests.isEmpty());
}

void tst_SettingsPage::unsavedChanges_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("text");
    // Begins with the title and a bar, the form in which init() records a box. The first place
    // takes the device's name or "devices", the second its serial number or "#".
    const QString text = QStringLiteral("Apply changes|Changes made on %1 (%2) have not been applied and will be "
                                        "lost. Do you want to apply your changes?");
    QTest::newRow("one fixture, escape") << "light" << "" << false << text.arg("Fixture", "SERIAL");
    QTest::newRow("two supplies, clear") << "supplies" << "Clear changes" << true << text.arg("devices", "#");
    QTest::newRow("supply and fixture, apply") << "mixed" << "Apply changes" << true << text.arg("devices", "#");
    QTest::newRow("nothing modified") << "clean" << "" << true << "";
}

void tst_SettingsPage::unsavedChanges()
{
    QFETCH(QString, selection);
    QFETCH(QString, answer);
    QFETCH(bool, result);
    QFETCH(QString, text);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}});
    DataSupply *t = m_net->supply(0x11, "10.0.0.21", "B", {{"DMX Mode", "8 bit"}});
    Light *l = m_net->light(0x101, s, {{"Dimming Curve", "Linear"}});
    RequestRecorder recorder(m_page.get());
    if (selection == "light" || selection == "mixed" || selection == "clean") {
        select({l}, selection == "mixed" ? QList<DataSupply *>{s} : QList<DataSupply *>{});
        if (selection != "clean")
            comboBox(m_page->lightPropertyEditors().value("Dimming Curve"))->setCurrentText("Square");
    } else {
        select({}, {s, t});
        comboBox(m_page->dataSupplyPropertyEditors().value("DMX Mode"))->setCurrentText("16 bit");
    }
    m_boxAnswer = answer;
    // False means that the user wants to stay. Clearing and applying both return true, and so does
    // a page without changes, which raises no box.
    QCOMPARE(m_page->showUnsavedChangesWindow(), result);
    if (text.isEmpty()) {
        QVERIFY(m_boxTexts.isEmpty());
        return;
    }
    QCOMPARE(m_boxTexts.size(), 1);
    QCOMPARE(m_boxTexts.first(), QString(text).replace("SERIAL", l->getSerialNumberString()));
    // The edits outlive the box only when it was left by Escape; clearing drops them and applying
    // sends them in one request.
    QCOMPARE(m_page->hasModifications(), answer.isEmpty());
    QCOMPARE(recorder.requests.size(), answer == "Apply changes" ? 1 : 0);
    // A refused box keeps the selection: a new one is not taken over.
    if (answer.isEmpty()) {
        // The changes are still pending, so this raises the box again and gets the same answer.
        // The page stays on the light.
        select({}, {t});
        QCOMPARE(m_page->currentPage(), 3);
    }
}

void tst_SettingsPage::noSettingsPageHasNoModifications()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}});
    select({}, {s, m_net->supply(0x11, "10.0.0.21", "B", {{"DMX Mode", "8 bit"}})});
    // With two supplies a name change is recorded nowhere, but still reported.
    QSignalSpy modified(m_page.get(), &SettingsPage::propertyModified);
    QVERIFY(QMetaObject::invokeMethod(m_page.get(), "onPropertyModified", Q_ARG(QString, "Name"),
                                      Q_ARG(QString, "X")));
    QCOMPARE(modified.size(), 1);
    QVERIFY(m_page->pendingNames().isEmpty());
    QVERIFY(QMetaObject::invokeMethod(m_page.get(), "onPropertyModified", Q_ARG(QString, "DMX Mode"),
                                      Q_ARG(QString, "16 bit")));
    // Page 1 has no rows to apply from, so the changes do not count there, although the pending
    // table still holds "16 bit", as checked further down.
    m_page->setCurrentPage(1);
    QVERIFY(!m_page->hasModifications());
    QVERIFY(m_page->showUnsavedChangesWindow());
    QVERIFY(m_boxTexts.isEmpty());
    // A load resets the rows and empties what they had reported.
    QVERIFY(!m_page->pendingProperties().isEmpty());
    select({}, {s});
    QVERIFY(m_page->pendingProperties().isEmpty());
    RequestRecorder recorder(m_page.get());
    QVERIFY(m_page->ApplyAll());
    QVERIFY(recorder.requests.isEmpty());
}

// ------------------------------------------------------------ notices

void tst_SettingsPage::busyWait()
{
    bool disabledDuring = false;
    bool cursorDuring = false;
    // Fires in the middle of the wait of 300 ms. That it fires at all shows that handleWaitTimer()
    // keeps running events while it blocks its caller.
    QTimer::singleShot(50, this, [&] {
        disabledDuring = !m_page->isEnabled();
        // overrideCursor() is null when no cursor is set, so it is tested before its shape is
        // read.
        cursorDuring = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    QElapsedTimer clock;
    clock.start();
    m_page->handleWaitTimer(30000, QString()); // 300 ms at the test's scale
    // 50 ms less than the nominal wait, as room for an inexact timer.
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY(disabledDuring);
    QVERIFY(cursorDuring);
    QVERIFY(m_page->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // An empty text means a wait without a notice.
    QVERIFY(!m_page->notificationBanner()->isVisible());

    bool shown = false;
    // Even a wait of 0 ms runs the event loop once with the banner up, so this sees it. Afterwards
    // the banner is hidden but keeps its text.
    QTimer::singleShot(0, this, [&] { shown = m_page->notificationBanner()->isVisible(); });
    m_page->handleWaitTimer(0, QStringLiteral("Keypad restarting"));
    QVERIFY(shown);
    QCOMPARE(bannerText(*m_page), QStringLiteral("Keypad restarting"));
    QVERIFY(m_page->isEnabled());
    QVERIFY(!m_page->notificationBanner()->isVisible());
}

void tst_SettingsPage::networkError_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("shown");
    QTest::newRow("selected supply") << "10.0.0.20" << "supply" << true;
    // The address is that of the supply, yet only its light is selected: the page has to go from
    // the light to its supply to find the match.
    QTest::newRow("supply of a selected light") << "10.0.0.20" << "light" << true;
    QTest::newRow("other address") << "10.0.0.99" << "supply" << false;
    // An error without an address concerns no supply in particular and is shown whatever is
    // selected, here with nothing selected at all.
    QTest::newRow("empty address") << "" << "none" << true;
}

void tst_SettingsPage::networkError()
{
    QFETCH(QString, ip);
    QFETCH(QString, selection);
    QFETCH(bool, shown);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    Light *l = m_net->light(0x101, s, {{"Dimming Curve", "Linear"}});
    if (selection == "supply")
        select({}, {s});
    else if (selection == "light")
        select({l});
    m_page->hideNotificationBanner();
    // Emitted on the shared instance that the page listens to, so the test needs no connection
    // that really fails.
    emit VexaReadInterface::getInstance()->signalErrorNetwork(ip);
    QCOMPARE(m_page->notificationBanner()->isVisible(), shown);
    if (shown)
        QCOMPARE(bannerText(*m_page), QStringLiteral("ERROR: Cannot connect to the network."));
}

void tst_SettingsPage::writeNotKept_data()
{
    QTest::addColumn<QString>("selection");
    QTest::newRow("supply page") << "supply";
    QTest::newRow("light page") << "light";
}

void tst_SettingsPage::writeNotKept()
{
    // Told with both values, and kept through the reloads the read-back
    // brings, until another selection.
    QFETCH(QString, selection);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"DMX Mode", "8 bit"}});
    Light *l = m_net->light(0x101, s, {{"Dimming Curve", "Linear"}});
    if (selection == "supply")
        select({}, {s});
    else
        select({l});
    m_page->handleWriteNotKept("Desk", "DMX Address", "40", "297");
    // The second notice is added on a line of its own and does not replace the first, so several
    // failed writes can be read together.
    m_page->handleWriteNotKept("Bed", "DMX Address", "41", "298");
    const QString told = QStringLiteral(
        "ERROR: Desk: property \"DMX Address\" was set to \"40\" but reads back \"297\"; the write was not "
        "confirmed.\nERROR: Bed: property \"DMX Address\" was set to \"41\" but reads back \"298\"; the write "
        "was not confirmed.");
    QCOMPARE(bannerText(*m_page), told);
    QVERIFY(m_page->notificationBanner()->isVisible());
    refresh();
    QCOMPARE(bannerText(*m_page), told);
    QVERIFY(m_page->notificationBanner()->isVisible());
    // Two selections in a row, so that the page really changes in both cases: for the supply case
    // the first one selects what is selected already.
    select({}, {s});
    select({l});
    // A banner may be visible with some other notice; just this text has to be gone.
    QVERIFY(!m_page->notificationBanner()->isVisible() || bannerText(*m_page) != told);
}

void tst_SettingsPage::gatewayNotKeptAsTheRowShowsIt()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"Default Gateway", "0"}});
    select({}, {s});
    // The values arrive in the device's form and are shown as the row shows them: 198 + 51 * 256 +
    // 100 * 65536 + 253 * 16777216 is 4251202502.
    m_page->handleWriteNotKept("Node", "Default Gateway", "4251202502", "0");
    QCOMPARE(bannerText(*m_page),
             QStringLiteral("ERROR: Node: property \"Default Gateway\" was set to \"198.51.100.253\" but reads back "
                            "\"0.0.0.0\"; the write was not confirmed."));
}

// A write the job could not send: the model takes back what it held before
// the apply, and the banner names the device, the value as the row shows it
// and the reason.
void tst_SettingsPage::writeNotSent_data()
{
    QTest::addColumn<bool>("light");
    QTest::newRow("supply's gateway") << false;
    QTest::newRow("fixture's start address") << true;
}

void tst_SettingsPage::writeNotSent()
{
    QFETCH(bool, light);
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A", {{"Default Gateway", "0"}});
    Light *fixture = m_net->light(0x101, s, {{"DMX Address", "20"}}, 19);
    const QString property = light ? QStringLiteral("DMX Address") : QStringLiteral("Default Gateway");
    if (light) {
        select({fixture});
        spinBox(m_page->dmxAddressEditor())->setValue(41);
    } else {
        select({}, {s});
        retype(m_page->dataSupplyPropertyEditors().value(property), "198.51.100.253");
    }
    RequestRecorder recorder(m_page.get());
    // Succeeds, because the write is only handed over here. That it could not be sent is reported
    // later, through handleWriteNotSent().
    QVERIFY(m_page->ApplyAll());
    QCOMPARE(recorder.requests.size(), 1);
    // Taken from the request, so it is in the form the device gets: the gateway as a number, while
    // the banner below has to show the dotted form.
    const QString sent = recorder.requests.first().values.value(property);
    const QString serial = light ? fixture->getSerialNumberString() : s->getSerialNumberString();
    // The model takes the new value with the apply, which is why a failed write has to be taken
    // back afterwards.
    QCOMPARE(light ? fixture->getProperty(property) : s->getProperty(property), sent);
    // The device is named by its serial number, which serves supplies and fixtures alike. The
    // banner then gives the device's name.
    m_page->handleWriteNotSent(serial, property, sent, "the request could not be sent");
    QCOMPARE(light ? fixture->getProperty(property) : s->getProperty(property), QString(light ? "20" : "0"));
    QVERIFY(m_page->notificationBanner()->isVisible());
    QCOMPARE(bannerText(*m_page),
             QStringLiteral("ERROR: %1: property \"%2\" was not set to \"%3\": the request could not be sent.")
                 .arg(light ? fixture->name() : s->name(), property, light ? "41" : "198.51.100.253"));
}

// A PDS-150e supply and a Vexa Node 4 are of different device kinds, which
// the write interface does not take in one batch: one request each.
void tst_SettingsPage::supplyKindsWrittenApart()
{
    DataSupply *supply = m_net->supply(0x00150101, "10.0.0.20", "A", {{"Default Gateway", "0"}});
    DataSupply *node = m_net->supply(0x5A5103000001, "10.0.0.21", "B", {{"Default Gateway", "0"}});
    select({}, {supply, node});
    RequestRecorder recorder(m_page.get());
    retype(m_page->dataSupplyPropertyEditors().value("Default Gateway"), "198.51.100.253");
    QVERIFY(m_page->ApplyAll());
    QCOMPARE(recorder.requests.size(), 2);
    QList<QHash<QString, QList<QString>>> targets;
    for (const Request &request : qAsConst(recorder.requests)) {
        QCOMPARE(request.values, (QHash<QString, QString>{{"Default Gateway", "4251202502"}}));
        targets << request.targets;
    }
    // The targets are collected first and searched, so the order of the two requests is left open.
    QVERIFY(targets.contains({{"10.0.0.20", {supply->getSerialNumberString()}}}));
    QVERIFY(targets.contains({{"10.0.0.21", {node->getSerialNumberString()}}}));
}

// Where the selected devices' modes differ the row shows neither mode, as
// the other rows show "--".
void tst_SettingsPage::networkModeOfDifferingKeypads()
{
    DataSupply *a = m_net->supply(0x10, "10.0.0.20", "A", {{"Network Mode", "Broadcast"}, {"Default Gateway", "1"}});
    DataSupply *b = m_net->supply(0x11, "10.0.0.21", "B", {{"Network Mode", "Unicast"}, {"Default Gateway", "2"}});
    select({}, {a, b});
    PropertyWidget *row = m_page->dataSupplyPropertyEditors().value("Network Mode");
    QVERIFY(row && row->isVisible());
    QCOMPARE(lineEdit(m_page->dataSupplyPropertyEditors().value("Default Gateway"))->text(), QStringLiteral("--"));
    // Both buttons have to be off. One left checked from an earlier state would look like a mode
    // that the two supplies share.
    QVERIFY(!row->findChild<QRadioButton *>("radioButtonBroadcast")->isChecked());
    QVERIFY(!row->findChild<QRadioButton *>("radioButtonUnicast")->isChecked());
    QCOMPARE(lineEdit(row)->text(), QStringLiteral("--"));
    // A single supply brings a definite mode back, so the row must also find its way out of the
    // state with neither button checked.
    select({}, {b});
    QVERIFY(row->findChild<QRadioButton *>("radioButtonUnicast")->isChecked());
}

void tst_SettingsPage::bannerTimers()
{
    DataSupply *s = m_net->supply(0x10, "10.0.0.20", "A");
    select({}, {s});
    // The supply's own address counts as in use, which makes it a simple way to have the apply
    // refused and the banner shown.
    retype(m_page->dataSupplyHeaderEditors().value("IP_ADDRESS"), "10.0.0.20");
    QVERIFY(!m_page->ApplyAll());
    auto *timer = m_page->notificationBanner()->findChild<QTimer *>("invalidValueTimer");
    QVERIFY(timer);
    // The full 15 seconds, not scaled by the factor from initTestCase(), so the test cannot just
    // wait for it to run out.
    QCOMPARE(timer->interval(), 15000);
    QVERIFY(timer->isSingleShot() && timer->isActive());
    // A new interval restarts a running timer, so the banner's time is up after a millisecond.
    timer->setInterval(1); // run it out now
    QTRY_VERIFY(!m_page->notificationBanner()->isVisible());

    // Called by name through the meta-object, as no keypad row is shown here that could raise the
    // warning.
    QVERIFY(QMetaObject::invokeMethod(m_page.get(), "handleKeystraButtonWarning"));
    QCOMPARE(bannerText(*m_page), QStringLiteral("At least one available show button must be enabled."));
    QVERIFY(m_page->notificationBanner()->isVisible());
    // A timer separate from the one above, with a shorter interval of ten seconds, so the two
    // notices run out independently.
    auto *warning = m_page->findChild<QTimer *>("buttonWarningTimer");
    QVERIFY(warning);
    QCOMPARE(warning->interval(), 10000);
}

QTEST_MAIN(tst_SettingsPage)
#include "tst_settingspage.moc"
