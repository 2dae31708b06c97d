/*
 * Builds the main window, joins its pages, device tree, map and task layer, and takes them apart
 * again in a fixed order. The constructor creates the form, then the shared objects, then the
 * connections, and only after that lists interfaces and loads settings. A tool bar action passes
 * through onToolbarAction(), which guards unsaved settings, marks the active page, switches the
 * stack and calls that page's entry method. Closing goes through closeEvent(), which may ask
 * first, and the broadcast mode is saved when the application is about to quit. Long map
 * operations report to one modal progress dialog managed here.
 */
#include "Lumaset.h"

#include "AboutDialog.h"
#include "AddressPage.h"
#include "AppVersion.h"
#include "BroadcastMode.h"
#include "ColorThumbnail.h"
#include "CsvHandler.h"
#include "DeviceInformation.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DeviceTaskLayer.h"
#include "DialogSeam.h"
#include "EffectsPage.h"
#include "LightSim.h"
#include "LogFile.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NetworkInterfaceTree.h"
#include "PreferenceHandlers.h"
#include "ProgramEnd.h"
#include "SettingsPage.h"
#include "TestPage.h"
#include "USBInterface.h"
#include "UserSettings.h"
#include "ZQColorLibrary.h"
#include "access/VexaWriteInterface.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>

Lumaset::Lumaset(QWidget *parent)
    : QMainWindow(parent)
{
    QElapsedTimer clock;
    clock.start();
    // Each entry holds the nanoseconds since the previous phase ended, not since the start,
    // because the clock restarts here. The lambda refers to a local clock and must not outlive the
    // constructor.
    auto phase = [this, &clock](const char *name) {
        m_startupPhases.append({QString::fromLatin1(name), clock.nsecsElapsed()});
        clock.restart();
    };

    // The models' boxes take the window's road, so one seam answers them all.
    DialogSeam::routeNoticeBoxes();

    // Registers the two types by name with Qt's meta-type system, which queued signals between
    // threads use to copy their arguments.
    qRegisterMetaType<QList<LightControlTask::OutputInterface>>("QList<LightControlTask::OutputInterface>");
    qRegisterMetaType<QHash<QString, QList<quint64>>>("QHash<QString, QList<quint64>>");

    m_categories = {QStringLiteral("address"), QStringLiteral("output"), QStringLiteral("settings"),
                    QStringLiteral("information"), QStringLiteral("statistics")};

    ZQColorLibrary::Instance()->setThumbnailGenerator(ZQColorPickerLib::ColorThumbnail::iconFromColor);
    phase("colour library");

    setupForm();
    // Needs the two actions that setupForm() has just created. The stored mode is not applied
    // until loadSettings().
    m_broadcastMode = new BroadcastMode(m_actionLimitedBroadcast, m_actionDirectedBroadcast);

    polishForm();
    phase("form");
    show();
    phase("show");

    connectMenuCommands();
    connectFiles();

    setupPageActionsAndDock();
    phase("tool bar and dock");

    createLibraryObjects();
    phase("library");

    // The pages and the tree come from the form and dock steps, the map from
    // createLibraryObjects(), so this can run only after them.
    shareMapModel();

    m_actionAddress->setEnabled(false);

    // Done before listInterfaces(), so that when the first row is made current there, the slots
    // are already connected.
    initializeConnections();

    m_dock->setContextMenuPolicy(Qt::NoContextMenu);
    m_toolBar->setContextMenuPolicy(Qt::NoContextMenu);
    menuBar()->setContextMenuPolicy(Qt::NoContextMenu);

    m_applyButton->hide();
    m_undoButton->hide();
    m_scanSelectedButton->hide();

    m_actionAddress->setEnabled(true);
    m_addressPage->reset();

    DeviceTaskLayer::instance()->createLightControlTask();
    phase("wiring");

    listInterfaces();
    phase("interface list");

    toggleBottomBarButtons(false);
    initializeProgressDialogMap();

    // Comes before the start-up dialog and scan, so the broadcast mode has been handed to the
    // sockets and the log file has been opened by the time discovery may run.
    loadSettings();

    if (UserSettings().getQueryStartupBehavior())
        showStartupBehaviorDialog(true);
    // The setting is read anew after the dialog above has returned, so a choice stored there
    // already counts for this start.
    if (UserSettings().getDiscoverReadAtStartup())
        handleScanNetworkForAllDevices(false);
    phase("settings");
}

Lumaset::~Lumaset()
{
    // Light output runs on its own thread and may still drive USB interfaces:
    // stop it before the USB manager goes.
    if (m_networkActivity)
        DeviceTaskLayer::instance()->stopLightControlTask();
    // ~QWidget hides and deletes the children after this body has run (the
    // dock reports its visibility then): no slot of ours may be called then.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    // The loop above reaches only objects in the window's child tree, so the tree's selection
    // model is dealt with explicitly.
    if (m_deviceTree && m_deviceTree->getDeviceTree()->selectionModel())
        disconnect(m_deviceTree->getDeviceTree()->selectionModel(), nullptr, this, nullptr);
    // Deleting a child by hand also takes it off its parent's list, so ~QWidget does not delete it
    // a second time.
    delete m_pageActions;
    m_pageActions = nullptr;
    delete m_deviceTree;
    m_deviceTree = nullptr;
    delete m_progressDialog;
    m_progressDialog = nullptr;
    delete m_deviceInformation;
    m_deviceInformation = nullptr;
    USBInterface::requestDelete(USBInterface::getInstance());
    delete m_broadcastMode;
    delete m_interfaces;
    // The CSV handler was given the map, which is a child of the window and still exists here; it
    // goes later, with the other children.
    delete m_csvHandler;
}

// One map for the pages, the tree and the map builder.
void Lumaset::shareMapModel()
{
    m_settingsPage->setMapModel(m_mapModel);
    m_addressPage->setMapModel(m_mapModel);
    m_testPage->setMapModel(m_mapModel);
    m_effectsPage->setMapModel(m_mapModel);
    m_deviceTree->getModel()->setMapModel(m_mapModel);
    m_mapBuilder->setMapModel(m_mapModel);

    m_effectsPage->setFrameRate(m_frameRate);
}

// The adapters and the fixed groups in the tree, the first row current.
void Lumaset::listInterfaces()
{
    ScanNIC();
    m_interfaces->addFixedGroups();

    // Sorting comes first, so that row 0 below is the top row as the user sees it.
    m_deviceTree->sortTree();
    QTreeView *view = m_deviceTree->getDeviceTree();
    if (view->model() && view->model()->rowCount() > 0)
        view->setCurrentIndex(view->model()->index(0, 0));
}

// Each road of the window is wired in its own connector, beside the slots it
// reaches: LumasetDiscovery, LumasetDeviceWrites, LumasetAddressing,
// LumasetLightOutput, LumasetKeypad, LumasetSelection and LumasetMap. The
// menu commands and LumasetFiles are wired earlier, once the window shows.
void Lumaset::initializeConnections()
{
    connectDiscovery();
    connectWindow();
    connectDeviceWrites();
    connectAddressing();
    connectLightOutput();
    connectKeypad();
    connectSelection();
    connectMapChanges();
    connectAddingDevices();
}

// Help and Preferences commands, and the end of the program.
void Lumaset::connectMenuCommands()
{
    connect(m_actionAbout, &QAction::triggered, this, &Lumaset::handleAboutActionTriggered);
    connect(m_actionExit, &QAction::triggered, this, &Lumaset::handleExitButtonClicked);
    // Tied to the application and not to the Exit command, so settings are also saved when the
    // program ends another way, as long as the event loop is left normally.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Lumaset::quit);
    connect(m_actionStartupBehavior, &QAction::triggered, this, &Lumaset::handleStartupBehaviorDialog);
    connect(m_actionLogFiles, &QAction::triggered, this, &Lumaset::handleLogFilesPreferencesDialog);
    connect(m_actionSortingDefaults, &QAction::triggered, this, &Lumaset::handleSortingDefaultsDialog);
    connect(m_actionDefaultFolder, &QAction::triggered, this, &Lumaset::handleDefaultFolderDialog);
}

// The page tool bar, the device dock and Alt+P into the tree.
void Lumaset::connectWindow()
{
    auto *altP = new QShortcut(QKeySequence(QStringLiteral("Alt+P")), this);
    altP->setContext(Qt::WindowShortcut);
    connect(altP, &QShortcut::activated, m_deviceTree, &DeviceManagementWidget::handleSetTreeFocus);
    connect(m_pageActions, &QActionGroup::triggered, this, &Lumaset::onToolbarAction);
    connect(m_actionShowDeviceTree, &QAction::triggered, this, &Lumaset::handleShowDeviceTree);
    connect(m_actionDockDeviceTree, &QAction::triggered, this, &Lumaset::handleDockDeviceTree);
    connect(m_dock, &QDockWidget::visibilityChanged, this, &Lumaset::onDockWidgetVisible);
    connect(m_dock, &QDockWidget::topLevelChanged, this, &Lumaset::onDockWidgetFloating);
}

// The map, the map builder and the task layer the window drives.
void Lumaset::createLibraryObjects()
{
    // Owned by the window: deleted with it, after the pages made before them.
    m_mapModel = new MapModel();
    m_mapModel->setParent(this);
    m_mapBuilder = new MapBuilder();
    m_mapBuilder->setParent(this);

    m_networkActivity = NetworkActivity::getInstance();
    m_writeInterface = VexaWriteInterface::getInstance();
    Q_ASSERT(m_networkActivity && m_writeInterface);
    // The threads these start end with the application object.
    ProgramEnd::install();

    m_csvHandler = new CsvHandler(m_mapModel);
}

void Lumaset::loadSettings()
{
    m_broadcastMode->load();

    UserSettings settings;
    // Messages logged before this point do not reach the file, because the handler is installed by
    // this call.
    LogFile::open(settings);
    m_deviceTree->setSortRoles(settings.getEthernetSortingRole(), settings.getFixtureSortingRole());
    m_deviceTree->setSortOrder(settings.getSortAscending());
}

// Writes the broadcast mode only; the other preferences are not saved here.
void Lumaset::saveSettings()
{
    if (m_broadcastMode)
        m_broadcastMode->save();
}

void Lumaset::setApplicationTitle()
{
    setWindowTitle(tr("%1 - Release %2.%3.%4 [Build %5-%6]")
                       .arg(AppVersion::APPLICATION_NAME)
                       .arg(AppVersion::MAJOR)
                       .arg(AppVersion::MINOR)
                       .arg(AppVersion::PATCH)
                       .arg(AppVersion::buildNumber())
                       .arg(AppVersion::commitId()));
}

void Lumaset::onDockWidgetVisible(bool visible)
{
    m_actionShowDeviceTree->setText(visible ? tr("Hide Device Tree") : tr("Show Device Tree"));
}

void Lumaset::handleShowDeviceTree(bool)
{
    // isHidden() speaks of the dock's own state, while isVisible() also depends on its parents.
    // The action's text is not touched here: it follows from the dock's visibilityChanged signal.
    m_dock->setVisible(m_dock->isHidden());
}

void Lumaset::onDockWidgetFloating(bool floating)
{
    m_actionDockDeviceTree->setEnabled(floating);
}

void Lumaset::handleDockDeviceTree(bool dock)
{
    // False puts the dock back into the window. The topLevelChanged signal then disables the
    // action, which is enabled only while the dock floats.
    m_dock->setFloating(dock);
}

void Lumaset::handleAboutActionTriggered(bool)
{
    AboutDialog::doShow(this);
}

void Lumaset::handleExitButtonClicked(bool)
{
    // Sends a close event to the windows instead of quitting at once, so Exit leads to the same
    // question in closeEvent() as the title bar's close button.
    QApplication::closeAllWindows();
}

void Lumaset::quit()
{
    saveSettings();
}

void Lumaset::showStartupBehaviorDialog(bool showQuery)
{
    PreferenceHandlers::showStartupBehaviorDialog(this, showQuery);
}

void Lumaset::handleStartupBehaviorDialog(bool)
{
    showStartupBehaviorDialog(false);
}

void Lumaset::handleLogFilesPreferencesDialog()
{
    PreferenceHandlers::handleLogFilesPreferencesDialog(this);
}

void Lumaset::handleSortingDefaultsDialog()
{
    PreferenceHandlers::handleSortingDefaultsDialog(this);
}

void Lumaset::handleDefaultFolderDialog()
{
    PreferenceHandlers::handleDefaultFolderDialog(this);
}

void Lumaset::closeEvent(QCloseEvent *event)
{
    // Refused by default. QMainWindow::closeEvent() accepts the event again, so the window closes
    // only on the paths that reach it, and answering No simply returns.
    event->ignore();
    const int page = m_pages->currentIndex();
    // The Effects page asks whatever is selected; the Address page asks only with at least one
    // fixture selected. On the Settings and Test pages the window closes without a question.
    const bool ask = page == EFFECTS_PAGE || (page == ADDRESS_PAGE && !m_selectedFixtures.isEmpty());
    if (!ask) {
        QMainWindow::closeEvent(event);
        return;
    }
    const QString text =
        QStringList{QStringLiteral("Currently light data is being sent to fixtures."),
                    QStringLiteral("You can navigate to 'Settings' page to stop light data before exit."),
                    QStringLiteral("Do you want to exit ?")}
            .join(QLatin1Char('\n'));
    const QMessageBox::StandardButton answer =
        DialogSeam::message({QMessageBox::Question, this, tr("Light are 'On'"), text,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes});
    if (answer == QMessageBox::Yes)
        QMainWindow::closeEvent(event);
}

void Lumaset::onToolbarAction(QAction *action)
{
    // The operands are ordered so that the dialog appears last, and only when Settings is being
    // left with changes. A false result means the user stays on Settings.
    if (m_settingsPage->isActive() && action != m_actionSettings && m_settingsPage->hasModifications()
        && !m_settingsPage->showUnsavedChangesWindow()) {
        // The window's own signals are blocked so that returning to Settings does not announce a
        // page change. The nested call cannot ask again, because its action is m_actionSettings.
        // setChecked() does not emit triggered, so it does not start another switch, and the
        // former blocking state is restored afterwards.
        const bool blocked = blockSignals(true);
        onToolbarAction(m_actionSettings);
        m_actionSettings->setChecked(true);
        blockSignals(blocked);
        return;
    }
    setActivePage(action);
    // The action's data is the page's index in the stack, so the page constants, the data and the
    // order of the stacked widgets must agree.
    const int index = action->data().toInt();
    m_pages->setCurrentIndex(index);
    if (QWidget *page = m_pages->currentWidget())
        page->setFocus();
    switch (index) {
    case SETTINGS_PAGE:
        onSettings();
        break;
    case ADDRESS_PAGE:
        onAddress();
        break;
    case TEST_PAGE:
        onTest();
        break;
    case EFFECTS_PAGE:
        onEffects();
        break;
    default:
        break;
    }
}

// Tells each page whether it is the active one, then announces the new page. The Test page is
// initialised on each visit and announced through the network activity object, the other three
// through the window's own signal. An action that matches none of the four leaves them inactive
// and the effects paused.
void Lumaset::setActivePage(QAction *action)
{
    m_settingsPage->setActive(action == m_actionSettings);
    m_addressPage->setActive(action == m_actionAddress);
    m_testPage->setActive(action == m_actionTest);
    m_effectsPage->setActive(action == m_actionEffects);
    m_effectsPage->setPaused(action != m_actionEffects);
    if (action == m_actionTest) {
        m_testPage->initialize();
        emit m_networkActivity->forwardActivePageIndex(TEST_PAGE);
    } else if (action == m_actionEffects) {
        emit signalActivePageIndex(EFFECTS_PAGE);
    } else if (action == m_actionSettings) {
        emit signalActivePageIndex(SETTINGS_PAGE);
        // Called only for Settings, after the page change has been announced.
        DeviceTaskLayer::instance()->resumeDeviceControl({});
    } else if (action == m_actionAddress) {
        emit signalActivePageIndex(ADDRESS_PAGE);
    }
}

void Lumaset::onSettings()
{
    m_buttonBar->show();
    // A local copy of the map's supplies, so the loop does not depend on the map staying unchanged
    // while the flags are cleared.
    const QHash<quint64, DataSupply *> supplies = m_mapModel->getDataSupplys();
    for (auto it = supplies.cbegin(); it != supplies.cend(); ++it)
        m_deviceTree->clearAddressableFlags(it.key());
    emitSelectedDevices();
}

void Lumaset::onAddress()
{
    m_buttonBar->hide();
    // The view shows a sorted proxy, so its current index must be mapped to the source model
    // before currentSupplyAndPort() can use it.
    const QModelIndex current =
        m_deviceTree->getProxyModel()->mapToSource(m_deviceTree->getDeviceTree()->currentIndex());
    const QPair<quint64, int> row = currentSupplyAndPort(current);
    emit currentDataSupplysChanged(row.first, row.second);
    // The supply and port go out first, then the fixtures. With no fixture selected the second
    // signal is left out, so receivers do not get an empty list from here.
    if (!m_selectedFixtures.isEmpty())
        emit selectedLightsChanged(m_selectedFixtures);
    emitSelectedDevices();
}

void Lumaset::onTest()
{
    m_buttonBar->hide();
    emitSelectedDevices();
}

void Lumaset::onEffects()
{
    m_buttonBar->hide();
    emitSelectedDevices();
}

// With `show` true, Apply and Undo take the bar. Otherwise they are hidden, and Scan Selected
// appears only when no network is selected and at least one fixture or supply is. For example, two
// fixtures show it, but two fixtures and a network do not.
void Lumaset::toggleBottomBarButtons(bool show)
{
    m_cancelButton->hide();
    m_addButton->hide();
    m_scanSelectedButton->hide();
    if (show) {
        m_applyButton->show();
        m_undoButton->show();
        return;
    }
    m_applyButton->hide();
    m_undoButton->hide();
    if (m_selectedNetworks.isEmpty() && (!m_selectedFixtures.isEmpty() || !m_selectedSupplies.isEmpty()))
        m_scanSelectedButton->show();
}

// Progress dialog

void Lumaset::initializeProgressDialogMap()
{
    connect(m_mapModel, &MapModel::progressUpdated, this, &Lumaset::handleProgressUpdated);
    connect(m_mapModel, &MapModel::progressStarted, this, &Lumaset::handleProgressStarted);
    connect(m_mapModel, &MapModel::progressTextChanged, this, &Lumaset::handleProgressTextChanged);
}

void Lumaset::initializeProgressDialog()
{
    // A dialog left over from an operation that never reached its maximum is removed here, so at
    // most one exists. Deleting null is harmless.
    delete m_progressDialog;
    // The null button text leaves out the Cancel button, and the window flags leave out the close
    // button, so the user is given no button to end the operation with.
    m_progressDialog = new QProgressDialog(QString(), QString(), 0, 0, this,
                                           Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
}

void Lumaset::handleProgressStarted(int min, int max, const QString &windowText)
{
    initializeProgressDialog();
    m_progressDialog->setModal(true);
    m_progressDialog->show();
    m_progressDialog->setRange(min, max);
    m_progressDialog->setWindowTitle(windowText);
    // The map reports progress from running code, so events are handled here to let the dialog
    // paint before that work goes on.
    QCoreApplication::processEvents();
}

void Lumaset::handleProgressUpdated(int current)
{
    if (!m_progressDialog)
        return;
    m_progressDialog->setValue(current);
    QCoreApplication::processEvents();
    // Handling events may run slots that delete or replace the dialog, so the pointer is tested
    // again. Only a value equal to the maximum ends the dialog: with a range of 0 to 8, the update
    // to 8 removes it, while stopping at 7 leaves it open until the next start.
    if (m_progressDialog && current == m_progressDialog->maximum()) {
        delete m_progressDialog;
        m_progressDialog = nullptr;
    }
}

void Lumaset::handleProgressTextChanged(const QString &text)
{
    // An empty text keeps the present title, and a text that arrives with no dialog open is
    // dropped.
    if (text.isEmpty() || !m_progressDialog)
        return;
    m_progressDialog->setWindowTitle(text);
    QCoreApplication::processEvents();
}
