#include "Lumaset.h"

#include "AboutDialog.h"
#include "AddressPage.h"
#include "AddressProgrammingCheck.h"
#include "AppVersion.h"
#include "BroadcastMode.h"
#include "ColorThumbnail.h"
#include "Comm.h"
#include "CsvHandler.h"
#include "DataSupply.h"
#include "DeviceInformation.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DialogSeam.h"
#include "EffectsPage.h"
#include "JSONHandler.h"
#include "KeypadDialogs.h"
#include "Light.h"
#include "LightControlTask.h"
#include "LightSim.h"
#include "LogFile.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NetworkInfo.h"
#include "NetworkInterfaceTree.h"
#include "PreferenceHandlers.h"
#include "ProgramEnd.h"
#include "SettingsPage.h"
#include "TestPage.h"
#include "USBInterface.h"
#include "UserSettings.h"
#include "ZQColorLibrary.h"
#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "network/NetworkManager.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QIcon>
#include <QMap>
#include <QMenuBar>
#include <QMetaType>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString PAUSE_LIGHT_OUTPUT = QStringLiteral("Pause Light Output");

QIcon pageIcon(const QString &name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/Resources/nav-%1-off.svg").arg(name), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/Resources/nav-%1.svg").arg(name), QSize(), QIcon::Normal, QIcon::On);
    return icon;
}

QPushButton *bottomButton(QWidget *parent, const QString &name, const QString &text, QSize minimum, bool isDefault)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (minimum.isValid())
        button->setMinimumSize(minimum);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    button->setDefault(isDefault);
    return button;
}

QAction *menuAction(QWidget *parent, const QString &name, const QString &text, const QString &toolTip = {})
{
    auto *action = new QAction(text, parent);
    action->setObjectName(name);
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    return action;
}
} // namespace

Lumaset::Lumaset(QWidget *parent)
    : QMainWindow(parent)
{
    QElapsedTimer clock;
    clock.start();
    auto phase = [this, &clock](const char *name) {
        m_startupPhases.append({QString::fromLatin1(name), clock.nsecsElapsed()});
        clock.restart();
    };

    // The keypad code's boxes take the window's road, so one seam answers them all.
    KeypadDialogs::setBoxHook([](const KeypadDialogs::Box &box) {
        DialogSeam::message({box.icon, nullptr, box.title, box.text, QMessageBox::Ok, QMessageBox::Ok});
    });

    qRegisterMetaType<QList<LightControlTask::OutputInterface>>("QList<LightControlTask::OutputInterface>");
    qRegisterMetaType<QHash<QString, QList<quint64>>>("QHash<QString, QList<quint64>>");

    m_categories = {QStringLiteral("address"), QStringLiteral("output"), QStringLiteral("settings"),
                    QStringLiteral("information"), QStringLiteral("statistics")};

    ZQColorLibrary::Instance()->setThumbnailGenerator(ZQColorPickerLib::ColorThumbnail::iconFromColor);
    phase("colour library");

    setupForm();
    m_broadcastMode = new BroadcastMode(m_actionLimitedBroadcast, m_actionDirectedBroadcast);

    m_menuView->removeAction(m_actionShowDeviceTree);
    m_menuView->removeAction(m_actionDockDeviceTree);

    m_dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_dock->setAllowedAreas(Qt::NoDockWidgetArea);

    for (QMenu *menu : {m_menuFile, m_menuView, m_menuNetwork, m_menuPreferences, m_menuHelp})
        menu->setWindowFlag(Qt::NoDropShadowWindowHint);

    setApplicationTitle();
    setWindowIcon(QIcon(QStringLiteral(":/Resources/") + QStringLiteral("/Lumaset.ico")));
    phase("form");
    show();
    phase("show");

    // Help and Preferences commands, and the end of the program.
    connect(m_actionAbout, &QAction::triggered, this, &Lumaset::handleAboutActionTriggered);
    connect(m_actionExit, &QAction::triggered, this, &Lumaset::handleExitButtonClicked);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Lumaset::quit);
    connect(m_actionStartupBehavior, &QAction::triggered, this, &Lumaset::handleStartupBehaviorDialog);
    connect(m_actionLogFiles, &QAction::triggered, this, &Lumaset::handleLogFilesPreferencesDialog);
    connect(m_actionSortingDefaults, &QAction::triggered, this, &Lumaset::handleSortingDefaultsDialog);
    connect(m_actionDefaultFolder, &QAction::triggered, this, &Lumaset::handleDefaultFolderDialog);
    connectFiles();

    removeToolBar(m_toolBar);
    addToolBar(Qt::LeftToolBarArea, m_toolBar);
    m_toolBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea | Qt::TopToolBarArea);
    m_toolBar->show();

    m_actionSettings->setData(SETTINGS_PAGE);
    m_actionAddress->setData(ADDRESS_PAGE);
    m_actionTest->setData(TEST_PAGE);
    m_actionEffects->setData(EFFECTS_PAGE);
    m_pageActions = new QActionGroup(this);
    m_pageActions->setExclusive(true);
    for (QAction *action : {m_actionSettings, m_actionAddress, m_actionTest, m_actionEffects})
        m_pageActions->addAction(action);
    m_actionSettings->setChecked(true);
    m_pages->setCurrentIndex(SETTINGS_PAGE);
    m_settingsPage->setActive(true);

    m_dock->setTitleBarWidget(new QWidget(m_dock));

    m_deviceTree = new DeviceManagementWidget();
    m_dock->setWidget(m_deviceTree);

    m_deviceInformation = new DeviceInformation(this);
    m_informationRow->addWidget(m_deviceInformation);
    m_deviceInformation->hide();
    phase("tool bar and dock");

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
    phase("library");

    m_settingsPage->setMapModel(m_mapModel);
    m_addressPage->setMapModel(m_mapModel);
    m_testPage->setMapModel(m_mapModel);
    m_effectsPage->setMapModel(m_mapModel);
    m_deviceTree->getModel()->setMapModel(m_mapModel);
    m_mapBuilder->setMapModel(m_mapModel);

    m_effectsPage->setFrameRate(m_frameRate);

    m_actionAddress->setEnabled(false);

    connectDiscovery();
    auto *altP = new QShortcut(QKeySequence(QStringLiteral("Alt+P")), this);
    altP->setContext(Qt::WindowShortcut);
    connect(altP, &QShortcut::activated, m_deviceTree, &DeviceManagementWidget::handleSetTreeFocus);
    connectDeviceWrites();
    connectAddressing();
    connectLightOutput();
    connectKeypad();
    initializeConnections();

    m_dock->setContextMenuPolicy(Qt::NoContextMenu);
    m_toolBar->setContextMenuPolicy(Qt::NoContextMenu);
    menuBar()->setContextMenuPolicy(Qt::NoContextMenu);

    m_actionToggleLightOutput->setText(PAUSE_LIGHT_OUTPUT);

    m_applyButton->hide();
    m_undoButton->hide();
    m_scanSelectedButton->hide();

    m_actionAddress->setEnabled(true);
    m_addressPage->reset();

    m_networkActivity->createLightControlTask();
    phase("wiring");

    ScanNIC();
    m_interfaces->addFixedGroups();

    m_deviceTree->sortTree();
    QTreeView *view = m_deviceTree->getDeviceTree();
    if (view->model() && view->model()->rowCount() > 0)
        view->setCurrentIndex(view->model()->index(0, 0));

    phase("interface list");

    toggleBottomBarButtons(false);
    initializeProgressDialogMap();

    loadSettings();

    if (UserSettings().getQueryStartupBehavior())
        showStartupBehaviorDialog(true);
    if (UserSettings().getDiscoverReadAtStartup())
        handleScanNetworkForAllDevices(false);
    phase("settings");
}

Lumaset::~Lumaset()
{
    // Light output runs on its own thread and may still drive USB interfaces:
    // stop it before the USB manager goes.
    if (m_networkActivity)
        m_networkActivity->stopLightControlTask();
    // ~QWidget hides and deletes the children after this body has run (the
    // dock reports its visibility then): no slot of ours may be called then.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    if (m_deviceTree && m_deviceTree->getDeviceTree()->selectionModel())
        disconnect(m_deviceTree->getDeviceTree()->selectionModel(), nullptr, this, nullptr);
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
    delete m_csvHandler;
}

void Lumaset::setupForm()
{
    setObjectName(QStringLiteral("Lumaset"));
    resize(1181, 710);
    setMinimumSize(1000, 500);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::GroupedDragging);
    setUnifiedTitleAndToolBarOnMac(true);
    setWindowTitle(QStringLiteral("Lumaset"));

    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("centralWidget"));
    auto *verticalLayout = new QVBoxLayout(m_centralWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_informationRow = new QHBoxLayout();
    m_informationRow->setObjectName(QStringLiteral("horizontalLayoutDevicInformation"));
    m_informationRow->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addLayout(m_informationRow);

    m_pages = new QStackedWidget(m_centralWidget);
    m_pages->setObjectName(QStringLiteral("stackedWidgetPages"));
    m_pages->setMinimumSize(500, 300);
    m_pages->setFocusPolicy(Qt::NoFocus);
    m_settingsPage = new SettingsPage();
    m_settingsPage->setObjectName(QStringLiteral("settingsPage"));
    m_settingsPage->setFocusPolicy(Qt::StrongFocus);
    m_addressPage = new AddressPage();
    m_addressPage->setObjectName(QStringLiteral("addressPage"));
    m_testPage = new TestPage();
    m_testPage->setObjectName(QStringLiteral("testPage"));
    m_effectsPage = new EffectsPage();
    m_effectsPage->setObjectName(QStringLiteral("effectsPage"));
    m_pages->addWidget(m_settingsPage);
    m_pages->addWidget(m_addressPage);
    m_pages->addWidget(m_testPage);
    m_pages->addWidget(m_effectsPage);
    verticalLayout->addWidget(m_pages);

    m_buttonBar = new QFrame(m_centralWidget);
    m_buttonBar->setObjectName(QStringLiteral("frameButtonBar"));
    m_buttonBar->setFrameShape(QFrame::NoFrame);
    m_buttonBar->setMinimumHeight(60);
    auto *barLayout = new QHBoxLayout(m_buttonBar);
    barLayout->setObjectName(QStringLiteral("horizontalLayout"));
    barLayout->setSpacing(6);
    barLayout->setContentsMargins(24, barLayout->contentsMargins().top(), 24, barLayout->contentsMargins().bottom());
    barLayout->addItem(new QSpacerItem(317, 27, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancelButton = bottomButton(m_buttonBar, QStringLiteral("cancelButton"), tr("Cancel"), QSize(), false);
    m_addButton = bottomButton(m_buttonBar, QStringLiteral("addButton"), tr("Add"), QSize(95, 30), true);
    m_scanSelectedButton =
        bottomButton(m_buttonBar, QStringLiteral("scanSelectedButton"), tr("Read properties"), QSize(150, 30), false);
    m_undoButton =
        bottomButton(m_buttonBar, QStringLiteral("pushButtonUndo"), tr("Clear changes"), QSize(120, 30), false);
    m_applyButton = bottomButton(m_buttonBar, QStringLiteral("pushButtonApply"), tr("Apply"), QSize(95, 30), true);
    for (QPushButton *button : {m_cancelButton, m_addButton, m_scanSelectedButton, m_undoButton, m_applyButton})
        barLayout->addWidget(button);
    verticalLayout->addWidget(m_buttonBar);
    setCentralWidget(m_centralWidget);

    // Menus
    QMenuBar *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    setMenuBar(bar);
    auto addMenu = [bar](const QString &name, const QString &title) {
        QMenu *menu = bar->addMenu(title);
        menu->setObjectName(name);
        return menu;
    };
    m_menuFile = addMenu(QStringLiteral("menuFile"), tr("&File"));
    m_menuView = addMenu(QStringLiteral("menuView"), tr("&View"));
    m_menuNetwork = addMenu(QStringLiteral("menuNetwork"), tr("&Network"));
    m_menuPreferences = addMenu(QStringLiteral("menuPreferences"), tr("&Preferences"));
    m_menuHelp = addMenu(QStringLiteral("menuHelp"), tr("&Help"));

    m_actionExportFixtures = menuAction(this, QStringLiteral("actionExportFixtures"), tr("Export fixtures"),
                                        tr("Export fixtures to CSV file"));
    m_actionExportCSV =
        menuAction(this, QStringLiteral("actionExportCSV"), tr("Export all devices"), tr("Export all devices"));
    m_actionExportSelectedToCSV = menuAction(this, QStringLiteral("actionExportSelectedToCSV"),
                                             tr("Export selected devices"), tr("Export selected devices to CSV file"));
    m_actionImportCSV =
        menuAction(this, QStringLiteral("actionImportCSV"), tr("Import devices"), tr("Import devices from CSV file"));
    for (QAction *action : {m_actionExportFixtures, m_actionExportCSV, m_actionExportSelectedToCSV, m_actionImportCSV})
        m_menuFile->addAction(action);
    m_actionExit = menuAction(this, QStringLiteral("actionExit"), tr("E&xit"));
    m_menuFile->addAction(m_actionExit);

    m_actionShowDeviceTree = menuAction(this, QStringLiteral("actionShowDeviceTree"), tr("Hide Device Tree"));
    m_actionDockDeviceTree = menuAction(this, QStringLiteral("actionDockDeviceTree"), tr("Dock Device Tree"));
    m_actionDockDeviceTree->setEnabled(false);
    m_menuView->addAction(m_actionShowDeviceTree);
    m_menuView->addAction(m_actionDockDeviceTree);
    m_actionShowLightSimulation =
        menuAction(this, QStringLiteral("actionShowLightSimulation"), tr("Show Light Simulation"));
    m_menuView->addAction(m_actionShowLightSimulation);

    m_actionScanInterfaces = menuAction(this, QStringLiteral("actionScanInterfaces"), tr("Refresh network"),
                                        tr("Refresh Network Interfaces"));
    m_menuNetwork->addAction(m_actionScanInterfaces);
    m_menuNetwork->addSeparator();
    m_menuBroadcastMode = m_menuNetwork->addMenu(tr("Broadcast Mode"));
    m_menuBroadcastMode->setObjectName(QStringLiteral("menuBroadcastMode"));
    m_actionLimitedBroadcast = menuAction(this, QStringLiteral("actionLimitedBroadcastMode"), tr("Limited"));
    m_actionLimitedBroadcast->setCheckable(true);
    m_actionLimitedBroadcast->setChecked(true);
    m_actionDirectedBroadcast = menuAction(this, QStringLiteral("actionDirectedBroadcastMode"), tr("Directed"));
    m_actionDirectedBroadcast->setCheckable(true);
    m_menuBroadcastMode->addAction(m_actionLimitedBroadcast);
    m_menuBroadcastMode->addAction(m_actionDirectedBroadcast);
    m_actionToggleLightOutput =
        menuAction(this, QStringLiteral("actionToggleLightOutput"), tr("Stop Light Output"), tr("Toggle Light Output"));
    m_menuNetwork->addAction(m_actionToggleLightOutput);

    m_actionStartupBehavior = menuAction(this, QStringLiteral("actionStartupBehavior"), tr("&Startup behavior"));
    m_actionLogFiles = menuAction(this, QStringLiteral("actionLogFiles"), tr("Log files"));
    m_actionSortingDefaults = menuAction(this, QStringLiteral("actionSortingDefaults"), tr("Sorting defaults"));
    m_actionDefaultFolder = menuAction(this, QStringLiteral("actionDefaultFolder"), tr("Default folder"));
    for (QAction *action : {m_actionStartupBehavior, m_actionLogFiles, m_actionSortingDefaults, m_actionDefaultFolder})
        m_menuPreferences->addAction(action);

    m_actionAbout = menuAction(this, QStringLiteral("actionAbout"), tr("&About"));
    m_menuHelp->addAction(m_actionAbout);

    // Page tool bar
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("mainToolBar"));
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setFocusPolicy(Qt::NoFocus);
    m_toolBar->setWindowTitle(QString());
    addToolBar(Qt::LeftToolBarArea, m_toolBar);
    auto pageAction = [this](QAction *&member, const QString &name, const QString &text, const QString &shortcut,
                             const QString &icon) {
        member = menuAction(this, name, text, text);
        member->setCheckable(true);
        member->setShortcut(QKeySequence(shortcut));
        member->setIcon(pageIcon(icon));
        m_toolBar->addAction(member);
    };
    pageAction(m_actionSettings, QStringLiteral("actionSettings"), tr("Settings"), QStringLiteral("Alt+S"),
               QStringLiteral("settings"));
    pageAction(m_actionAddress, QStringLiteral("actionAddress"), tr("Address"), QStringLiteral("Alt+A"),
               QStringLiteral("address"));
    pageAction(m_actionTest, QStringLiteral("actionTest"), tr("Test"), QStringLiteral("Alt+T"), QStringLiteral("test"));
    pageAction(m_actionEffects, QStringLiteral("actionEffects"), tr("Effects"), QStringLiteral("Alt+X"),
               QStringLiteral("effects"));

    // Device dock
    m_dock = new QDockWidget(this);
    m_dock->setObjectName(QStringLiteral("dockWidgetDevices"));
    m_dock->setMinimumSize(330, 46);
    m_dock->setBaseSize(300, m_dock->baseSize().height());
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    m_dock->setWidget(contents);
    addDockWidget(Qt::LeftDockWidgetArea, m_dock);

    // on_scanSelectedButton_clicked
    QMetaObject::connectSlotsByName(this);
}

void Lumaset::initializeConnections()
{
    connectSelection();
    connectMapChanges();
    connectAddingDevices();
    connect(m_actionShowDeviceTree, &QAction::triggered, this, &Lumaset::handleShowDeviceTree);
    connect(m_actionDockDeviceTree, &QAction::triggered, this, &Lumaset::handleDockDeviceTree);
    connect(m_dock, &QDockWidget::visibilityChanged, this, &Lumaset::onDockWidgetVisible);
    connect(m_dock, &QDockWidget::topLevelChanged, this, &Lumaset::onDockWidgetFloating);
    connect(m_pageActions, &QActionGroup::triggered, this, &Lumaset::onToolbarAction);
}

void Lumaset::loadSettings()
{
    m_broadcastMode->load();

    UserSettings settings;
    LogFile::open(settings);
    m_deviceTree->setSortRoles(settings.getEthernetSortingRole(), settings.getFixtureSortingRole());
    m_deviceTree->setSortOrder(settings.getSortAscending());
}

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
    m_dock->setVisible(m_dock->isHidden());
}

void Lumaset::onDockWidgetFloating(bool floating)
{
    m_actionDockDeviceTree->setEnabled(floating);
}

void Lumaset::handleDockDeviceTree(bool dock)
{
    m_dock->setFloating(dock);
}

void Lumaset::handleAboutActionTriggered(bool)
{
    AboutDialog::doShow(this);
}

void Lumaset::handleExitButtonClicked(bool)
{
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
    event->ignore();
    const int page = m_pages->currentIndex();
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
    if (m_settingsPage->isActive() && action != m_actionSettings && m_settingsPage->hasModifications()
        && !m_settingsPage->showUnsavedChangesWindow()) {
        const bool blocked = blockSignals(true);
        onToolbarAction(m_actionSettings);
        m_actionSettings->setChecked(true);
        blockSignals(blocked);
        return;
    }
    setActivePage(action);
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
        m_networkActivity->resumeDeviceControl({});
    } else if (action == m_actionAddress) {
        emit signalActivePageIndex(ADDRESS_PAGE);
    }
}

void Lumaset::onSettings()
{
    m_buttonBar->show();
    const QHash<quint64, DataSupply *> supplies = m_mapModel->getDataSupplys();
    for (auto it = supplies.cbegin(); it != supplies.cend(); ++it)
        m_deviceTree->clearAddressableFlags(it.key());
    emitSelectedDevices();
}

void Lumaset::onAddress()
{
    m_buttonBar->hide();
    const QModelIndex current =
        m_deviceTree->getProxyModel()->mapToSource(m_deviceTree->getDeviceTree()->currentIndex());
    const QPair<quint64, int> row = currentSupplyAndPort(current);
    emit currentDataSupplysChanged(row.first, row.second);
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
    delete m_progressDialog;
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
    QCoreApplication::processEvents();
}

void Lumaset::handleProgressUpdated(int current)
{
    if (!m_progressDialog)
        return;
    m_progressDialog->setValue(current);
    QCoreApplication::processEvents();
    if (m_progressDialog && current == m_progressDialog->maximum()) {
        delete m_progressDialog;
        m_progressDialog = nullptr;
    }
}

void Lumaset::handleProgressTextChanged(const QString &text)
{
    if (text.isEmpty() || !m_progressDialog)
        return;
    m_progressDialog->setWindowTitle(text);
    QCoreApplication::processEvents();
}


// Light output
