/*
 * Shows the fixtures of one supply port as blocks on a map of 512 DMX channels, where they can be
 * moved before their addresses are programmed. Each block has two addresses counted from 0:
 * m_dmxAddress, which the fixture holds, and m_proxyDmxAddress, where the block stands; a
 * difference between them is an unsaved change. Tree selections arrive through the handle slots
 * and count only after setActive(true) and with a map model. setCurrentDataSupplyPort makes a port
 * current, and reset empties the map before a switch. Placing, moving and removing blocks all end
 * in refreshing the scene, the count label and the program button.
 */
#include "AddressPage.h"

#include "DataSupply.h"
#include "DialogSeam.h"
#include "DmxMapChannel.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"
#include "Light.h"
#include "LightChannelSpan.h"
#include "MapModel.h"
#include "MoveFixtureDialog.h"
#include "NotificationBanner.h"
#include "ReportedValues.h"
#include "dictionary/PropertyNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString NotReadyText = QStringLiteral("Scan for properties on this device is incomplete. Please wait until "
                                            "current scan is complete or try to read from device again");

// Question and warning boxes go through this one call to DialogSeam and return the button pressed.
// The caller is held until the box closes, so objects may have changed by then.
QMessageBox::StandardButton askBox(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    return DialogSeam::message({icon, parent, title, text, buttons, defaultButton});
}

// "Name (serial)" of each light.
QString namesOf(const QList<const Light *> &lights, const QString &separator)
{
    QStringList names;
    for (const Light *light : lights)
        names << QStringLiteral("%1 (%2)").arg(light->name(), light->getSerialNumberString());
    return names.join(separator);
}

// Ties the wait cursor to a scope. Qt keeps override cursors on a stack, so each set needs exactly
// one restore, and the destructor delivers it on every way out of the scope.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

AddressPage::AddressPage(QWidget *parent)
    : QWidget(parent)
{
    // Queued connections need the type registered under this name before they can carry a set of
    // uids as an argument.
    qRegisterMetaType<QSet<quint64>>("QSet<quint64>");
    // refreshCurrentPage takes a port as ready once its lights have the properties of these
    // categories.
    m_readCategories = {QStringLiteral("address")};

    buildForm();

    m_dmxMapScene = new DmxMapScene(false, this);
    m_mapView->setScene(m_dmxMapScene);
    m_dmxMapScene->createBaseChannels(1);
    // The bare channels of the map start unselectable; setCollidingBaseChannelsSelectable adjusts
    // this after each placement, move or removal.
    m_dmxMapScene->setBaseChannelsAreSelectable(false);

    buildActionMenu();
    m_actionButton->setShortcut(QKeySequence(QStringLiteral("Alt+M")));

    connect(m_actionButton, &QPushButton::clicked, this, &AddressPage::handleActionButtonClicked);
    connect(m_mapView, &DmxMapView::fixtureDropped, this, &AddressPage::fixtureDroppedOnMap);
    connect(m_mapView, &DmxMapView::mapViewResized, m_dmxMapScene, &DmxMapScene::reflowAllItems);
    connect(m_dmxMapScene, &DmxMapScene::signalFixtureSelectionChanged, this,
            &AddressPage::handleDmxMapSceneFixtureSelectionChanged);
    connect(m_dmxMapScene, &DmxMapScene::deleteChannelsRequested, this, &AddressPage::handleDMXSceneChannelsRemoved);
    connect(m_programAddressesButton, &QPushButton::clicked, this, &AddressPage::attemptProgramFixtureAddresses);
    connect(m_zoomComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &AddressPage::handleZoomComboBoxCurrentIndexChanged);
    // buildForm chose the zoom entry before the signal was connected, so the scale is applied once
    // by hand: entry 2 is "100%" and gives 1.0.
    handleZoomComboBoxCurrentIndexChanged(m_zoomComboBox->currentIndex());

    // Created hidden and outside any layout; setNotificationBanner puts it into its row on first
    // use.
    m_notificationBanner = new NotificationBanner(this);
    m_notificationBanner->hide();
    m_programAddressesButton->hide();
}

AddressPage::~AddressPage()
{
    // The fixtures' cells leave the scene before either goes.
    for (DmxMapFixture *fixture : qAsConst(m_dmxMapFixtures)) {
        // Only the cells are taken out here. A cell without a scene belongs to a fixture that is
        // not on the map.
        for (DmxMapChannel *cell : qAsConst(fixture->m_channels)) {
            if (cell->scene())
                cell->scene()->removeItem(cell);
        }
    }
    // Deleting a child widget also removes it from its parent, so the base class destructor does
    // not delete it a second time.
    delete m_notificationBanner;
    m_notificationBanner = nullptr;
}

void AddressPage::buildForm()
{
    setObjectName(QStringLiteral("AddressPage"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 300);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_bannerRow = new QHBoxLayout();
    m_bannerRow->setObjectName(QStringLiteral("horizontalLayoutNotificationBanner"));
    outer->addLayout(m_bannerRow);
    auto *informationRow = new QHBoxLayout();
    informationRow->setObjectName(QStringLiteral("horizontalLayoutDeviceInformation"));
    outer->addLayout(informationRow);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    // Keeps the map from being dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    outer->addWidget(splitter, 1);

    auto *mapAndMenu = new QWidget(splitter);
    mapAndMenu->setObjectName(QStringLiteral("widgetMapAndMenu"));
    mapAndMenu->setMinimumWidth(190);
    auto *mapLayout = new QVBoxLayout(mapAndMenu);
    mapLayout->setObjectName(QStringLiteral("verticalLayoutMap"));
    mapLayout->setContentsMargins(12, 8, 12, 0);
    mapLayout->setSpacing(6);

    mapLayout->addLayout(buildMapHeader(mapAndMenu));

    m_mapView = new DmxMapView(mapAndMenu);
    m_mapView->setObjectName(QStringLiteral("mapView"));
    m_mapView->setFrameShape(QFrame::NoFrame);
    m_mapView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mapLayout->addWidget(m_mapView, 1);
    splitter->addWidget(mapAndMenu);

    addProgramRow(outer);
}

// Port and fixture count, zoom and the action button above the map.
QHBoxLayout *AddressPage::buildMapHeader(QWidget *mapAndMenu)
{
    auto *header = new QHBoxLayout();
    header->setObjectName(QStringLiteral("horizontalLayoutHeader"));
    m_portLabel = new QLabel(QStringLiteral("Port"), mapAndMenu);
    m_portLabel->setObjectName(QStringLiteral("portLabel"));
    QFont bold = m_portLabel->font();
    bold.setWeight(QFont::Bold);
    m_portLabel->setFont(bold);
    m_portLabel->setAlignment(Qt::AlignCenter);
    m_portLabel->setIndent(2);
    header->addWidget(m_portLabel);
    m_fixturesCountLabel = new QLabel(mapAndMenu);
    m_fixturesCountLabel->setObjectName(QStringLiteral("fixturesCountLabel"));
    header->addWidget(m_fixturesCountLabel);
    // The expanding spacer keeps port and count on the left and pushes zoom and action button to
    // the right.
    header->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *zoomLabel = new QLabel(tr("Zoom:"), mapAndMenu);
    zoomLabel->setObjectName(QStringLiteral("labelZoom"));
    header->addWidget(zoomLabel);
    m_zoomComboBox = new QComboBox(mapAndMenu);
    m_zoomComboBox->setObjectName(QStringLiteral("zoomComboBox"));
    m_zoomComboBox->addItems({QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                              QStringLiteral("150%"), QStringLiteral("200%")});
    // Selects "100%". doZoomIn and doZoomOut step through these entries by index, so the list must
    // stay in ascending order.
    m_zoomComboBox->setCurrentIndex(2);
    m_zoomComboBox->setView(new QListView(m_zoomComboBox));
    header->addWidget(m_zoomComboBox);
    m_actionButton = new QPushButton(tr("  Add to map  "), mapAndMenu);
    m_actionButton->setObjectName(QStringLiteral("actionButton"));
    m_actionButton->setIcon(QIcon(QStringLiteral(":/Resources/dnarrow.png")));
    // The reversed direction places the arrow icon after the text.
    m_actionButton->setLayoutDirection(Qt::RightToLeft);
    m_actionButton->setMinimumWidth(138);
    m_actionButton->setFocusPolicy(Qt::StrongFocus);
    m_actionButton->setAutoDefault(true);
    m_actionButton->setDefault(false);
    header->addWidget(m_actionButton);
    return header;
}

void AddressPage::addProgramRow(QVBoxLayout *outer)
{
    auto *programRow = new QHBoxLayout();
    programRow->setObjectName(QStringLiteral("layoutProgram"));
    programRow->setContentsMargins(12, 8, 12, 12);
    programRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_programAddressesButton = new QPushButton(tr("Program Addresses..."), this);
    m_programAddressesButton->setObjectName(QStringLiteral("programAddressesButton"));
    m_programAddressesButton->setMinimumWidth(200);
    m_programAddressesButton->setAutoDefault(true);
    programRow->addWidget(m_programAddressesButton);
    outer->addLayout(programRow);
}

// The first two actions do the same as the keys C and N. Whether an entry is enabled is decided by
// updateActionMenu each time the menu opens, not here.
void AddressPage::buildActionMenu()
{
    m_actionMenu = new QMenu(this);
    m_actionMenu->setObjectName(QStringLiteral("actionMenu"));
    m_useCurrentAddressAction = m_actionMenu->addAction(tr("&Use current address"));
    m_addAtNextAvailableAction = m_actionMenu->addAction(tr("Add at &next available channel"));
    m_actionMenu->addSeparator();
    m_distributeAllAction = m_actionMenu->addAction(tr("&Distribute all fixtures on map to unique addresses"));
    m_moveAllAction = m_actionMenu->addAction(tr("&Move all fixtures on map to one address..."));
    m_removeAllAction = m_actionMenu->addAction(tr("&Remove all fixtures from the map"));
    connect(m_useCurrentAddressAction, &QAction::triggered, this, &AddressPage::addSelectedFixturesToMap);
    connect(m_addAtNextAvailableAction, &QAction::triggered, this, &AddressPage::addSelectedFixturesAtNextAvailable);
    connect(m_distributeAllAction, &QAction::triggered, this, &AddressPage::distributeAllFixtures);
    connect(m_moveAllAction, &QAction::triggered, this, &AddressPage::handleMoveAllFixturesActionTriggered);
    connect(m_removeAllAction, &QAction::triggered, this, &AddressPage::removeAllFixturesFromMap);
}

void AddressPage::setMapModel(MapModel *model)
{
    m_mapModel = model;
}

QString AddressPage::currentAddress() const
{
    return m_currentDataSupply ? m_currentDataSupply->getIPAddress() : QString();
}

// Action button, keys and zoom

void AddressPage::updateActionMenu()
{
    // m_currentPort is compared with NoPort first, so the supply is asked only about a real port.
    const bool portHasLights = m_currentDataSupply && m_currentPort != NoPort
        && !m_currentDataSupply->getLightsOnPort(m_currentPort).isEmpty();
    m_useCurrentAddressAction->setEnabled(portHasLights);
    m_addAtNextAvailableAction->setEnabled(portHasLights);
    // countNonBaseChannels fills both numbers by reference. Only the total matters here: the last
    // three actions need at least one block on the map.
    int total = 0, selected = 0;
    m_dmxMapScene->countNonBaseChannels(total, selected);
    m_distributeAllAction->setEnabled(total > 0);
    m_moveAllAction->setEnabled(total > 0);
    m_removeAllAction->setEnabled(total > 0);
}

void AddressPage::handleActionButtonClicked()
{
    updateActionMenu();
    m_actionMenu->exec(m_actionButton->mapToGlobal(QPoint(-226, m_actionButton->height())));
}

// Each handled key accepts the event and returns, so it does not travel on to the parent; all
// other keys go to QWidget.
void AddressPage::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool control = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is the shifted equals key, so Ctrl with either one zooms in.
    // Underscore and minus are paired in the same way below.
    case Qt::Key_Equal:
        if (control) {
            doZoomIn();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        if (control) {
            doZoomOut();
            event->accept();
            return;
        }
        break;
    case Qt::Key_0:
        if (control) {
            doZoom100();
            event->accept();
            return;
        }
        break;
    case Qt::Key_C:
        // With Ctrl or Alt held the key is not ours, so combinations such as Ctrl+C pass through.
        if (!control && !alt) {
            addSelectedFixturesToMap();
            event->accept();
            return;
        }
        break;
    case Qt::Key_N:
        if (!control && !alt) {
            addSelectedFixturesAtNextAvailable();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        removeSelectedFixtureFromScene();
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// Turns an entry such as "150%" into 150. A text that is no number, or the empty text of an index
// out of range, gives 0.
int AddressPage::zoomValue(int index) const
{
    QString text = m_zoomComboBox->itemText(index);
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

// The one place where the zoom is applied: doZoomIn, doZoomOut and doZoom100 only change the entry
// and rely on this slot. "75%" sets the scale 0.75.
void AddressPage::handleZoomComboBoxCurrentIndexChanged(int index)
{
    QString text = m_zoomComboBox->itemText(index);
    text.remove(QLatin1Char('%'));
    m_dmxMapScene->setScale(text.toDouble() / 100);
    m_dmxMapScene->setFocus(Qt::OtherFocusReason);
}

void AddressPage::doZoomIn()
{
    const int count = m_zoomComboBox->count();
    for (int i = 0; i < count; ++i) {
        // Both sides come from the same number divided by 100, so comparing doubles for equality
        // works as long as the scene keeps the scale it was given.
        if (zoomValue(i) / 100.0 == m_dmxMapScene->m_scale) {
            // At the last entry the index stays the same, so zooming in further changes nothing.
            // doZoomOut stops at entry 0 in the same way.
            m_zoomComboBox->setCurrentIndex(qMin(i + 1, count - 1));
            return;
        }
    }
}

void AddressPage::doZoomOut()
{
    const int count = m_zoomComboBox->count();
    for (int i = 0; i < count; ++i) {
        if (zoomValue(i) / 100.0 == m_dmxMapScene->m_scale) {
            m_zoomComboBox->setCurrentIndex(qMax(i - 1, 0));
            return;
        }
    }
}

void AddressPage::doZoom100()
{
    for (int i = 0; i < m_zoomComboBox->count(); ++i) {
        if (zoomValue(i) == 100) {
            m_zoomComboBox->setCurrentIndex(i);
            return;
        }
    }
}

// Following the device tree

void AddressPage::handleTreeViewSelectedDataSupplysChanged(quint64 serial, int port)
{
    DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(serial) : nullptr;
    if (!m_active || !supply)
        return;
    // The tree counts ports from 0 and passes a negative number for no particular port, while this
    // page counts from 1. So 2 becomes 3, and -1 becomes port 1.
    const quint8 p = quint8(port < 0 ? 0 : port) + 1;
    if (m_currentDataSupply) {
        // Choosing the shown port again only refreshes it. Any other port goes through
        // checkForUnsavedChanges, which may ask the user and empties the map first.
        if (m_currentPort == NoPort || (supply == m_currentDataSupply && p == m_currentPort))
            setCurrentDataSupplyPort(supply, p);
        else
            checkForUnsavedChanges(supply, p);
        return;
    }
    if (m_currentPort == NoPort)
        reset();
    setCurrentDataSupplyPort(supply, p);
}

// Ends the pause that refreshCurrentPage requested for a device. The address is kept as text, so
// this also works once the supply itself is gone.
void AddressPage::resumeDeviceControl()
{
    if (m_pausedDeviceAddress.isNull())
        return;
    const QString address = m_pausedDeviceAddress;
    // Cleared before the signal, so that a slot leading back here finds nothing left to resume.
    m_pausedDeviceAddress = QString();
    emit signalResumeDeviceControl({address});
}

// Makes a port current and announces the change. With a null supply only the signal goes out: the
// current supply and port keep their values, and reset relies on that to announce that nothing is
// shown.
void AddressPage::setCurrentDataSupplyPort(DataSupply *dataSupply, quint8 port)
{
    const quint64 previous = m_currentDataSupply ? m_currentDataSupply->uid() : NoSupply;
    quint64 current = NoSupply;
    if (dataSupply) {
        // Switching ports within one supply keeps both the pause and the watch on its destruction.
        // A different supply first ends the pause of the earlier device and drops the connection
        // to it.
        if (dataSupply != m_currentDataSupply) {
            resumeDeviceControl();
            disconnect(m_supplyDestroyedConnection);
            // The model may delete the shown supply: its fixtures leave the map
            // and no port stays current.
            m_supplyDestroyedConnection =
                connect(dataSupply, &QObject::destroyed, this, [this, uid = dataSupply->uid()]() {
                    // Cleared first, because the steps below reach updateCountLabel and other code
                    // that would ask the supply for its lights while it is being destroyed. For
                    // the same reason uid was captured beforehand.
                    m_currentDataSupply = nullptr;
                    // No answer will come for a request still pending: its
                    // lights keep what they held before it.
                    if (m_programmingPending) {
                        // Restoring walks the keys of m_programmedAddresses, so the three maps can
                        // be emptied only after the loop.
                        for (auto it = m_programmedAddresses.cbegin(); it != m_programmedAddresses.cend(); ++it)
                            restoreAddressBeforeProgramming(it.key());
                        m_programmedAddresses.clear();
                        m_addressTextsBeforeProgramming.clear();
                        m_channelsBeforeProgramming.clear();
                    }
                    removeAllFixturesFromMap();
                    m_currentPort = NoPort;
                    m_portLabel->setText(QStringLiteral("Port"));
                    m_fixturesCountLabel->clear();
                    m_programAddressesButton->hide();
                    m_programmingPending = false;
                    resumeDeviceControl();
                    emit signalAddressablePortChanged(uid, NoSupply, {NoPort});
                });
        }
        current = dataSupply->uid();
        m_currentDataSupply = dataSupply;
        m_currentPort = port;
        m_portLabel->setText(QStringLiteral("Port ") + QString::number(port));
        // The supply and port members must be set by now: refreshCurrentPage works on them and
        // ignores any address but that of the current supply.
        refreshCurrentPage(dataSupply->getIPAddress());
    }
    emit signalAddressablePortChanged(previous, current, {port});
}

// Decides whether the shown port can be edited. When its lights have been read, device control is
// paused and light control resumed; otherwise the page is disabled, a banner explains why, and
// light control is paused. Calls for another device return at once.
void AddressPage::refreshCurrentPage(const QString &ipAddress)
{
    if (!m_currentDataSupply || m_currentPort == NoPort || ipAddress != m_currentDataSupply->getIPAddress())
        return;
    const QList<Light *> lights = m_currentDataSupply->getLightsOnPort(m_currentPort);
    bool ready = true;
    QList<const Light *> unreported;
    // For a USB supply the lights are not examined, so it counts as ready straight away.
    if (!m_currentDataSupply->isUsbType()) {
        for (Light *light : lights) {
            if (!light || light->hasPropertiesOfCategories(m_readCategories))
                continue;
            // No scan brings the address of a fixture no device reports: it
            // keeps nobody from the others.
            if (isUnreported(light))
                unreported.append(light);
            else
                ready = false;
        }
    }
    const QString address = m_currentDataSupply->getIPAddress();
    if (ready && m_active) {
        if (unreported.isEmpty()) {
            m_notificationBanner->hide();
        } else {
            setNotificationBanner(tr("No device reports these fixtures of the port: %1. Holding no address, they "
                                     "are not placed; Delete on a fixture's row in the device tree removes it.")
                                      .arg(namesOf(unreported, QStringLiteral(", "))),
                                  QString());
            m_notificationBanner->show();
        }
        setEnabled(true);
        // Remembered so that resumeDeviceControl can later end exactly this pause.
        m_pausedDeviceAddress = address;
        emit signalPauseDeviceControl({address});
        emit signalResumeLightControl({address});
    } else {
        setNotificationBanner(NotReadyText, QString());
        m_notificationBanner->show();
        setEnabled(false);
        emit signalPauseLightControl({address});
    }
    // Blocks on the map against lights on the port, for example "3/12 fixtures".
    m_fixturesCountLabel->setText(QString::number(m_fixturesOnMap.size()) + QStringLiteral("/")
                                  + QString::number(lights.size()) + QStringLiteral(" fixtures"));
}

void AddressPage::setNotificationBanner(const QString &text, const QString &detail)
{
    // indexOf gives -1 until the banner is in the row, so it is added only once.
    if (m_bannerRow->indexOf(m_notificationBanner) < 0)
        m_bannerRow->addWidget(m_notificationBanner);
    m_notificationBanner->setNotificationBanner(text, detail);
}

// Selection sync

void AddressPage::handleDmxMapSceneFixtureSelectionChanged(const QSet<quint64> &selectedFixtures)
{
    // The comparison ends the circle between tree and map: a selection that came from the tree is
    // already stored and is not sent back to it.
    if (!m_active || !m_currentDataSupply || selectedFixtures == m_selectedFixtures)
        return;
    m_selectedFixtures = selectedFixtures;
    // A map emptied for another port is not reported: the tree names that
    // port already.
    if (!m_resetting)
        emit signalDmxMapSceneSelectionChanged(m_currentDataSupply->uid(), m_currentPort, selectedFixtures);
}

// The tree's selection replaces the stored one, and the map gets just the difference to undo. From
// {1, 2} to {2, 3} it selects 2 and 3 and deselects 1.
void AddressPage::handleTreeViewSelectedLightsChanged(const QList<quint64> &lids)
{
    if (!m_active || !m_currentDataSupply || m_currentPort == NoPort)
        return;
    refreshCurrentPage(m_currentDataSupply->getIPAddress());
    const QSet<quint64> old = m_selectedFixtures;
    m_selectedFixtures = QSet<quint64>(lids.cbegin(), lids.cend());
    updateDmxMapScene(m_selectedFixtures, old - m_selectedFixtures);
}

void AddressPage::updateDmxMapScene(const QSet<quint64> &selected, const QSet<quint64> &deselected)
{
    if (!m_active)
        return;
    // Uids without a block on the map are passed over, since value() gives null for them.
    for (quint64 uid : selected) {
        if (DmxMapFixture *fixture = m_dmxMapFixtures.value(uid)) {
            // Blocked so that the scene does not report each half-finished selection back to the
            // tree.
            const QSignalBlocker blocker(m_dmxMapScene);
            fixture->selectAllChannels(true);
        }
    }
    for (quint64 uid : deselected) {
        if (DmxMapFixture *fixture = m_dmxMapFixtures.value(uid)) {
            const QSignalBlocker blocker(m_dmxMapScene);
            fixture->selectAllChannels(false);
        }
    }
}

// Unsaved changes, reset, activation

bool AddressPage::hasUnsavedChanges() const
{
    // Compares positions, not actions: a block moved from 10 to 24 and back to 10 is not a change.
    // Blocks off the map do not count.
    for (const DmxMapFixture *fixture : m_dmxMapFixtures) {
        if (fixture && fixture->m_existsOnMap && fixture->m_proxyDmxAddress != fixture->m_dmxAddress)
            return true;
    }
    return false;
}

// Leaves the current port for the given one. The map is emptied in any case; the user only decides
// whether the addresses are programmed before that. Closing the box without a choice counts as not
// applying.
void AddressPage::checkForUnsavedChanges(DataSupply *dataSupply, int port)
{
    // -1 stands for no particular port and becomes the first one.
    if (port == -1)
        port = 1;
    if (hasUnsavedChanges()) {
        QMessageBox box;
        box.setWindowTitle(tr("Apply changes"));
        box.setText(tr("Changes made on this HXU/port have not been applied and will be lost. Do you want to "
                       "apply your changes?"));
        box.setIcon(QMessageBox::NoIcon);
        box.addButton(tr("Clear changes"), QMessageBox::ActionRole);
        QPushButton *apply = box.addButton(tr("Apply changes"), QMessageBox::ActionRole);
        box.setDefaultButton(apply);
        DialogSeam::exec(&box);
        if (box.clickedButton() == apply)
            attemptProgramFixtureAddresses();
    }
    reset();
    setCurrentDataSupplyPort(dataSupply, quint8(port));
}

// Announces first that no port is shown, then empties the map. m_resetting covers only the
// removal, during which blocks are deselected and the scene may report a changed selection.
void AddressPage::reset()
{
    setCurrentDataSupplyPort(nullptr, NoPort);
    m_resetting = true;
    removeAllFixturesFromMap();
    m_resetting = false;
}

void AddressPage::setActive(bool active)
{
    if (!active) {
        // Runs while m_active is still true, because the selection slot ignores the scene on an
        // inactive page and m_selectedFixtures would keep fixtures that have left the map.
        checkForUnsavedChanges();
        resumeDeviceControl();
        m_active = false;
        return;
    }
    m_active = true;
}

// Placement

bool AddressPage::isUnreported(const Light *light)
{
    // Neither listed by a discovery nor given an address by its device (a
    // read of a silent device still answers the model's fixed values).
    if (!light || light->channel() >= 0)
        return false;
    // Reached only for a light with a channel below 0, that is, without an address. A null light
    // has already given false, which deleteUnreported relies on for lights that vanished in the
    // meantime.
    const ReportedValues &reported = light->reported();
    return !reported.listed() && !reported.has(PROPERTY_DMX_ADDRESS);
}

// Creates the block, registers it under the light's uid and puts it on the map at the address the
// light holds. Returns null for a light that cannot be placed, so callers must test the result.
DmxMapFixture *AddressPage::createDmxMapFixture(Light *light)
{
    // A fixture without an address that no device reports has no device to
    // program.
    if (!light || !m_mapModel || !m_mapModel->getDataSupply(light->DataSupplyUID()) || isUnreported(light))
        return nullptr;
    auto *fixture = new DmxMapFixture(this, light->name(), light->uid(), light->serialNumber(),
                                      LightChannelSpan::channelCount(light), light->channel());
    // Qt runs slots in the order they were connected, so a drop is passed on to the outside before
    // this page reacts to it.
    connect(fixture, &DmxMapFixture::signalDeviceItemDropped, this, &AddressPage::signalDeviceItemDropped);
    connect(fixture, &DmxMapFixture::signalDeviceItemDropped, this, &AddressPage::handleFixtureChangeOnDMXMap);
    fixture->setLocationIndex(light->getLocationIndex());
    // One block per uid: a second insert would replace the entry and leave the first block
    // unreachable. Callers therefore look in m_dmxMapFixtures before they create one.
    m_dmxMapFixtures.insert(light->uid(), fixture);
    addFixtureToScene(fixture);
    return fixture;
}

// Also used for a block that is already on the map. It then just renews the look of the cells,
// since the scene test below keeps a cell from being added twice.
void AddressPage::addFixtureToScene(DmxMapFixture *fixture)
{
    const QColor border(44, 148, 247);
    const QColor fill(229, 242, 254);
    for (DmxMapChannel *cell : qAsConst(fixture->m_channels)) {
        cell->setScale(m_dmxMapScene->m_scale);
        // Where blocks overlap, the higher serial number lies on top, whatever the order of
        // placing.
        cell->setZValue(double(fixture->m_serialNum));
        cell->setBorderColor(border);
        cell->m_fillColor = fill;
        cell->createNameSegmentPixmap();
        if (cell->scene() != m_dmxMapScene)
            m_dmxMapScene->addChannel(cell);
    }
    m_fixturesOnMap.insert(fixture->m_uid);
    // During placeLights the scene-wide work is left out here and done once at its end.
    if (!m_placingMany)
        m_dmxMapScene->setCollidingBaseChannelsSelectable();
    fixture->setExistsOnMap(true);
    fixture->m_raiseOnSelect = true;
    if (!m_placingMany) {
        m_dmxMapScene->reflowAllItems();
        m_dmxMapScene->update();
        updateCountLabel();
    }
}

// Places many lights with one refresh: 30 lights cause a single reflow instead of 30. Null entries
// are allowed, because placeLight skips them.
void AddressPage::placeLights(const QList<Light *> &lights)
{
    const WaitCursor cursor;
    // The scene-wide steps of each placement run once for all of them.
    m_placingMany = true;
    for (Light *light : lights)
        placeLight(light);
    // Back to false before the shared steps, so that later single placements refresh the scene
    // themselves again.
    m_placingMany = false;
    m_dmxMapScene->setCollidingBaseChannelsSelectable();
    m_dmxMapScene->reflowAllItems();
    m_dmxMapScene->update();
    updateCountLabel();
}

// Takes a block off the map and gives up its unsaved move. False means there was nothing to do, so
// calling it twice for one block does no harm. Afterwards the block is unregistered and waits for
// deletion.
bool AddressPage::removeFixtureFromScene(DmxMapFixture *fixture)
{
    if (!fixture || !fixture->m_existsOnMap)
        return false;
    // Deselected while the cells are still in the scene, so that the scene can drop them from its
    // selection.
    fixture->selectAllChannels(false);
    for (DmxMapChannel *cell : qAsConst(fixture->m_channels)) {
        if (cell->scene())
            cell->scene()->removeItem(cell);
    }
    fixture->setExistsOnMap(false);
    // Brings the proxy address back to the real one, so an abandoned move no longer counts as
    // unsaved.
    fixture->resetProxyDmxAddress();
    m_dmxMapScene->setCollidingBaseChannelsSelectable();
    m_dmxMapScene->reflowAllItems();
    m_dmxMapScene->update();
    const quint64 uid = fixture->m_uid;
    m_fixturesOnMap.remove(uid);
    // The entry is removed only if it still refers to this block and not to another one with the
    // same uid.
    if (m_dmxMapFixtures.value(uid) == fixture)
        m_dmxMapFixtures.remove(uid);
    // Taken off the map for good: released once control returns.
    fixture->deleteLater();
    // Runs after the block has left both containers, so the count label and the program button
    // already reflect the removal.
    handleFixtureChangeOnDMXMap({uid}, false);
    emit signalDeviceItemDropped({uid}, false);
    return true;
}

// Without a current port the second number is 0, since there is no port to ask.
void AddressPage::updateCountLabel()
{
    const int onPort =
        m_currentDataSupply && m_currentPort != NoPort ? m_currentDataSupply->getLightsOnPort(m_currentPort).size() : 0;
    m_fixturesCountLabel->setText(QString::number(m_fixturesOnMap.size()) + QStringLiteral("/")
                                  + QString::number(onPort) + QStringLiteral(" fixtures"));
}

// Common end of each change on the map. Both arguments are ignored: the state is read afresh from
// the blocks, which lets refreshAfterMovingAll pass an empty set.
void AddressPage::handleFixtureChangeOnDMXMap(const QSet<quint64> &, bool)
{
    // A block's own signal comes from inside a drag step.
    if (qobject_cast<DmxMapFixture *>(sender()))
        refuseUnwritableMovesLater();
    else
        refuseUnwritableMoves();
    updateCountLabel();
    // The program button is visible only while at least one block stands away from its real
    // address.
    m_programAddressesButton->setVisible(hasUnsavedChanges());
}

// Handles a light dropped from outside, first switching to its port if necessary. inDmxAddress
// counts from 0, and the first argument is not used.
void AddressPage::fixtureDroppedOnMap(quint64, quint64 uid, int inDmxAddress)
{
    Light *light = m_mapModel ? m_mapModel->getLight(uid) : nullptr;
    if (!light)
        return;
    // Lights store the port from 0, while m_currentPort counts from 1.
    const quint8 port = quint8(light->portNumber() + 1);
    DataSupply *supply = m_mapModel->getDataSupply(light->DataSupplyUID());
    if (!supply || supply->isNodalic())
        return;
    // The user is asked only if blocks would be lost, that is, if the map shows another port. An
    // empty map switches without a question.
    if (!m_fixturesOnMap.isEmpty() && m_currentDataSupply) {
        if (supply != m_currentDataSupply || port != m_currentPort) {
            const auto answer = askBox(QMessageBox::Question, this, tr("Warning"),
                                       tr("Are you sure you want to switch controller/port?"),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return;
            // The map is emptied before the new port becomes current, so blocks of two ports do
            // not mix.
            reset();
            setCurrentDataSupplyPort(supply, port);
        }
    } else {
        setCurrentDataSupplyPort(supply, port);
    }
    // Looked up only now, because reset removes blocks from m_dmxMapFixtures.
    DmxMapFixture *fixture = m_dmxMapFixtures.value(uid);
    if (fixture)
        addFixtureToScene(fixture);
    else
        fixture = createDmxMapFixture(light);
    if (fixture) {
        fixture->setProxyDmxAddress(inDmxAddress);
        // The flag says whether the block is off its address: a light at 10 dropped on 10 reports
        // false, dropped on 24 it reports true.
        emit signalDeviceItemDropped({light->uid()}, fixture->m_dmxAddress != fixture->m_proxyDmxAddress);
        refuseUnwritableMoves();
    }
}

// Places a light at its own address. Null and non-primary lights are skipped, and an existing
// block is used again instead of creating a second one.
void AddressPage::placeLight(Light *light)
{
    if (!light || !light->isPrimaryLight())
        return;
    if (DmxMapFixture *fixture = m_dmxMapFixtures.value(light->uid()))
        addFixtureToScene(fixture);
    else
        createDmxMapFixture(light);
}

void AddressPage::addSelectedFixturesToMap()
{
    // No selection means the whole port, so the action and the key C always have something to work
    // on when the port has lights.
    if (m_selectedFixtures.isEmpty()) {
        addAllFixturesToMap();
        return;
    }
    if (!m_currentDataSupply || !m_mapModel)
        return;
    QList<Light *> lights;
    for (quint64 uid : qAsConst(m_selectedFixtures))
        lights.append(m_mapModel->getLight(uid));
    placeLights(lights);
}

void AddressPage::addAllFixturesToMap()
{
    if (!m_currentDataSupply || !m_mapModel)
        return;
    placeLights(m_currentDataSupply->getLightsOnPort(m_currentPort));
}

// Looks for the first free channel and lines the selected fixtures up from there, each right
// behind the one before. Only fixtures not yet on the map are placed; the others stay where they
// are.
void AddressPage::addSelectedFixturesAtNextAvailable()
{
    int c = 0;
    bool found = true;
    if (!m_dmxMapFixtures.isEmpty()) {
        QList<DmxMapFixture *> sorted = m_dmxMapFixtures.values();
        std::sort(sorted.begin(), sorted.end(), [](const DmxMapFixture *a, const DmxMapFixture *b) {
            return a->m_proxyDmxAddress < b->m_proxyDmxAddress;
        });
        for (const DmxMapFixture *fixture : qAsConst(sorted)) {
            // A block that starts after c leaves a gap, and c is its first channel. With 4-channel
            // blocks at 0, 4 and 20, c goes to 4, then 8, and 20 > 8 ends the search at 8.
            if (fixture->m_proxyDmxAddress > c)
                break;
            c = fixture->m_proxyDmxAddress + fixture->m_numChannels;
            // Channels run from 0 to 511, so 512 means the end is reached: a 4-channel block at
            // 508 leaves nothing behind it.
            if (c >= 512) {
                found = false;
                break;
            }
        }
    }
    if (!found) {
        askBox(QMessageBox::Warning, this, QStringLiteral("No Available Channel"),
               QStringLiteral("No available channel in the universe.  Addressing will start at 1."), QMessageBox::Ok);
        c = 0;
    }

    QSet<quint64> placed;
    if (m_currentDataSupply && m_mapModel) {
        bool wrapped = false;
        for (quint64 uid : qAsConst(m_selectedFixtures)) {
            Light *light = m_mapModel->getLight(uid);
            if (!light || !light->isPrimaryLight())
                continue;
            // Tested before each primary light, so the warning appears only if another fixture was
            // waiting when the end was reached.
            if (c >= 512) {
                c = 0;
                wrapped = true;
            }
            if (m_dmxMapFixtures.contains(uid))
                continue;
            if (DmxMapFixture *fixture = createDmxMapFixture(light)) {
                placed.insert(uid);
                // A new block starts at the light's own address and is moved to the free channel
                // afterwards, which marks it as unsaved if the two differ.
                fixture->setProxyDmxAddress(c);
                c += fixture->m_numChannels;
            }
        }
        if (wrapped) {
            askBox(QMessageBox::Warning, this, QStringLiteral("Overflow"),
                   QStringLiteral("Next available channel was past the end of the universe.  Remaining fixtures "
                                  "wrapped around to the beginning of the universe."),
                   QMessageBox::Ok);
        }
    }
    emit signalDeviceItemDropped(placed, true);
    refuseUnwritableMoves();
}

// Packs the blocks without gaps from channel 0 in their sort order. When the end is reached, it
// starts again at 0, so the later blocks overlap the first ones, and a warning says so.
void AddressPage::distributeAllFixtures()
{
    QList<DmxMapFixture *> sorted = m_dmxMapFixtures.values();
    std::sort(sorted.begin(), sorted.end(), [](DmxMapFixture *a, DmxMapFixture *b) { return *a < *b; });
    quint16 c = 0;
    quint16 total = 0;
    bool wrapped = false;
    for (DmxMapFixture *fixture : qAsConst(sorted)) {
        if (!fixture->m_existsOnMap)
            continue;
        const int n = fixture->m_numChannels;
        // A block must fit as a whole. At c = 508 a 4-channel block ends at 512 and stays; an
        // 8-channel block would end at 516 and goes to 0.
        if (c + n > 512) {
            wrapped = true;
            c = 0;
        }
        fixture->setProxyDmxAddress(c);
        c = quint16(c + n);
        // Counts on across a wrap, so the message can give the number of channels all blocks need
        // together.
        total = quint16(total + n);
    }
    refreshAfterMovingAll();
    if (wrapped) {
        askBox(QMessageBox::Warning, this, tr("Overflow"),
               tr("A DMX buffer holds 512 channels and these fixtures occupy %1 channels, so some fixtures wrapped "
                  "around to the beginning of the buffer.")
                   .arg(total),
               QMessageBox::Ok);
    }
}

// What a drag refreshes, for every fixture at once: the overlap marks of the
// whole map, the tree's moved marks, the count and the program button.
void AddressPage::refreshAfterMovingAll()
{
    m_dmxMapScene->setCollidingBaseChannelsSelectable();
    m_dmxMapScene->reflowAllItems();
    m_dmxMapScene->update();
    QSet<quint64> moved;
    QSet<quint64> home;
    for (const DmxMapFixture *fixture : qAsConst(m_dmxMapFixtures)) {
        if (fixture->m_existsOnMap)
            (fixture->m_proxyDmxAddress != fixture->m_dmxAddress ? moved : home).insert(fixture->m_uid);
    }
    // One signal carries one flag for its whole set, so moved blocks and those at their own
    // address are sent separately, and an empty set is not sent.
    if (!moved.isEmpty())
        emit signalDeviceItemDropped(moved, true);
    if (!home.isEmpty())
        emit signalDeviceItemDropped(home, false);
    handleFixtureChangeOnDMXMap({}, false);
}

void AddressPage::handleMoveAllFixturesActionTriggered()
{
    MoveFixtureDialog dialog;
    if (DialogSeam::exec(&dialog) == QDialog::Accepted)
        moveAllFixturesTo(dialog.getSelectedDmxAddress());
}

// Puts the blocks on one common address, overlapping on purpose. Those that would pass the end
// keep their position and are counted for the warning.
void AddressPage::moveAllFixturesTo(int inDmxAddress)
{
    int notMoved = 0;
    for (DmxMapFixture *fixture : qAsConst(m_dmxMapFixtures)) {
        if (!fixture->m_existsOnMap)
            continue;
        // The block may end exactly at 512: 4 channels at 508 are moved, 4 channels at 509 are
        // not.
        if (fixture->m_numChannels + inDmxAddress > 512)
            ++notMoved;
        else
            fixture->setProxyDmxAddress(inDmxAddress);
    }
    refreshAfterMovingAll();
    if (notMoved > 0) {
        askBox(QMessageBox::Warning, this, tr("Error"),
               tr("%1 fixtures were not moved because they would have gone past the end of the map.").arg(notMoved),
               QMessageBox::Ok);
    }
}

void AddressPage::removeAllFixturesFromMap()
{
    // Works on a copy of the list, because removeFixtureFromScene takes entries out of
    // m_dmxMapFixtures during the loop. removeSelectedFixtureFromScene does the same.
    const QList<DmxMapFixture *> fixtures = m_dmxMapFixtures.values();
    for (DmxMapFixture *fixture : fixtures) {
        if (fixture->m_existsOnMap)
            removeFixtureFromScene(fixture);
    }
}

void AddressPage::removeSelectedFixtureFromScene()
{
    const QList<DmxMapFixture *> fixtures = m_dmxMapFixtures.values();
    for (DmxMapFixture *fixture : fixtures) {
        if (fixture->isSelected())
            removeFixtureFromScene(fixture);
    }
}

// Deleting any cell removes its whole fixture. The list may hold several cells of one fixture: the
// first removes it, the others change nothing. The fixture pointers stay valid throughout because
// removal deletes with deleteLater.
void AddressPage::handleDMXSceneChannelsRemoved(QList<DmxMapChannel *> &inChannelList)
{
    for (DmxMapChannel *cell : qAsConst(inChannelList)) {
        removeFixtureFromScene(cell->m_fixture);
        // Catches a cell that is still on the map, for example because its fixture was not marked
        // as being there.
        if (cell->scene() == m_dmxMapScene)
            m_dmxMapScene->removeItem(cell);
    }
    m_dmxMapScene->reflowAllItems();
}

void AddressPage::handleAddSelectionToMap()
{
    // Requests from outside the page take effect only while it is active.
    if (m_active)
        addSelectedFixturesToMap();
}

void AddressPage::handleAddSelectionAtNextAvailable()
{
    if (m_active)
        addSelectedFixturesAtNextAvailable();
}

void AddressPage::handleRemoveSelectionFromMap()
{
    if (!m_active)
        return;
    // Taking blocks off the map changes the selection.
    const QSet<quint64> selected = m_selectedFixtures;
    removeSelectedFixtureFromScene();
    deleteUnreported(selected);
}

// The selected fixtures of the tree that no device reports and that hold no
// address are taken out of the map model once the user agreed.
void AddressPage::deleteUnreported(const QSet<quint64> &selected)
{
    if (!m_mapModel)
        return;
    QList<quint64> uids;
    QList<const Light *> lights;
    for (quint64 uid : selected) {
        Light *light = m_mapModel->getLight(uid);
        // A fixture with a block on the map is left alone, even if no device reports it.
        if (isUnreported(light) && !m_fixturesOnMap.contains(uid)) {
            uids << uid;
            lights << light;
        }
    }
    if (uids.isEmpty())
        return;
    // Deleting from the model goes further than leaving the map, so the default answer is No.
    const auto answer = askBox(QMessageBox::Question, this, tr("Delete Fixtures"),
                               tr("No device reports these fixtures, and they hold no address:\n%1\nDelete them from "
                                  "the map?")
                                   .arg(namesOf(lights, QStringLiteral("\n"))),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The box ran events: each is looked up again.
    for (quint64 uid : qAsConst(uids)) {
        // A light that has vanished meanwhile comes back as null, and one that a device has
        // reported since then is no longer unreported; both are left out.
        if (isUnreported(m_mapModel->getLight(uid))) {
            m_mapModel->deleteLight(uid);
            m_selectedFixtures.remove(uid);
        }
    }
    // The banner names the unreported fixtures and the label counts the lights of the port, so
    // both must be built again after deleting.
    if (m_currentDataSupply)
        refreshCurrentPage(m_currentDataSupply->getIPAddress());
}
