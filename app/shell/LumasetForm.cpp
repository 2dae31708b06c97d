// The main window's form: the page stack, the bottom bar, the menus, the page
// tool bar and the device dock, and their placing once the form stands.
#include "Lumaset.h"

#include "AddressPage.h"
#include "DeviceInformation.h"
#include "DeviceManagementWidget.h"
#include "EffectsPage.h"
#include "SettingsPage.h"
#include "TestPage.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Builds an icon with two pictures, chosen by the checked state of its action. For "settings" the
// unchecked picture is nav-settings-off.svg and the checked one nav-settings.svg, so both files
// must be in the resources for each page name.
QIcon pageIcon(const QString &name)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/Resources/nav-%1-off.svg").arg(name), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/Resources/nav-%1.svg").arg(name), QSize(), QIcon::Normal, QIcon::On);
    return icon;
}

// Creates a button of the bottom bar. A default QSize is invalid, which leaves the button at its
// natural size; the Cancel button uses this.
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

// Without a tool tip text nothing is set, and Qt then derives the tip from the action's text.
QAction *menuAction(QWidget *parent, const QString &name, const QString &text, const QString &toolTip = {})
{
    auto *action = new QAction(text, parent);
    action->setObjectName(name);
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    return action;
}
} // namespace

// Builds the widgets of the window in a fixed order. The device tree and information panel are not
// among them: setupPageActionsAndDock adds those later.
void Lumaset::setupForm()
{
    setObjectName(QStringLiteral("Lumaset"));
    resize(1181, 710);
    setMinimumSize(1000, 500);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::GroupedDragging);
    setUnifiedTitleAndToolBarOnMac(true);
    setWindowTitle(QStringLiteral("Lumaset"));

    setupPages();
    setupMenus();
    setupToolBarAndDock();

    // on_scanSelectedButton_clicked
    QMetaObject::connectSlotsByName(this);
}

// The page stack below the information row, and the bottom button bar.
void Lumaset::setupPages()
{
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("centralWidget"));
    auto *verticalLayout = new QVBoxLayout(m_centralWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    // The row stays empty here and takes no height. It is kept in a member because
    // setupPageActionsAndDock puts the information panel into it.
    m_informationRow = new QHBoxLayout();
    m_informationRow->setObjectName(QStringLiteral("horizontalLayoutDevicInformation"));
    m_informationRow->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addLayout(m_informationRow);

    m_pages = new QStackedWidget(m_centralWidget);
    m_pages->setObjectName(QStringLiteral("stackedWidgetPages"));
    m_pages->setMinimumSize(500, 300);
    m_pages->setFocusPolicy(Qt::NoFocus);
    // The pages are created without a parent; adding them to the stack below makes the stack their
    // owner.
    m_settingsPage = new SettingsPage();
    m_settingsPage->setObjectName(QStringLiteral("settingsPage"));
    m_settingsPage->setFocusPolicy(Qt::StrongFocus);
    m_addressPage = new AddressPage();
    m_addressPage->setObjectName(QStringLiteral("addressPage"));
    m_testPage = new TestPage();
    m_testPage->setObjectName(QStringLiteral("testPage"));
    m_effectsPage = new EffectsPage();
    m_effectsPage->setObjectName(QStringLiteral("effectsPage"));
    // The order of these four calls fixes the page indexes. It has to match SETTINGS_PAGE,
    // ADDRESS_PAGE, TEST_PAGE and EFFECTS_PAGE, which other methods compare with currentIndex.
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
    // Only the left and right margins are set to 24; top and bottom keep the values that the style
    // gave the layout.
    barLayout->setContentsMargins(24, barLayout->contentsMargins().top(), 24, barLayout->contentsMargins().bottom());
    // The expanding spacer takes all spare width, which pushes the buttons to the right edge of
    // the bar.
    barLayout->addItem(new QSpacerItem(317, 27, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancelButton = bottomButton(m_buttonBar, QStringLiteral("cancelButton"), tr("Cancel"), QSize(), false);
    m_addButton = bottomButton(m_buttonBar, QStringLiteral("addButton"), tr("Add"), QSize(95, 30), true);
    m_scanSelectedButton =
        bottomButton(m_buttonBar, QStringLiteral("scanSelectedButton"), tr("Read properties"), QSize(150, 30), false);
    m_undoButton =
        bottomButton(m_buttonBar, QStringLiteral("pushButtonUndo"), tr("Clear changes"), QSize(120, 30), false);
    m_applyButton = bottomButton(m_buttonBar, QStringLiteral("pushButtonApply"), tr("Apply"), QSize(95, 30), true);
    // The list order is the order of the buttons from left to right.
    for (QPushButton *button : {m_cancelButton, m_addButton, m_scanSelectedButton, m_undoButton, m_applyButton})
        barLayout->addWidget(button);
    verticalLayout->addWidget(m_buttonBar);
    setCentralWidget(m_centralWidget);
}

// Creates the menus and their actions but connects nothing; connectDiscovery and connectFiles
// attach some of the handlers later. The window is the parent of all the actions, so they live as
// long as it does, whichever menu shows them.
void Lumaset::setupMenus()
{
    QMenuBar *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    setMenuBar(bar);
    // Each menu gets an object name besides its title, because the title is translated and cannot
    // serve as a fixed name.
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
    // The four CSV actions are added in this order, and Exit follows them as the last entry of the
    // File menu.
    for (QAction *action : {m_actionExportFixtures, m_actionExportCSV, m_actionExportSelectedToCSV, m_actionImportCSV})
        m_menuFile->addAction(action);
    m_actionExit = menuAction(this, QStringLiteral("actionExit"), tr("E&xit"));
    m_menuFile->addAction(m_actionExit);

    m_actionShowDeviceTree = menuAction(this, QStringLiteral("actionShowDeviceTree"), tr("Hide Device Tree"));
    m_actionDockDeviceTree = menuAction(this, QStringLiteral("actionDockDeviceTree"), tr("Dock Device Tree"));
    // The dock action starts disabled. Both device tree actions are taken out of the menu again in
    // polishForm.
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
    // Limited is the mode shown at the start. Checking an action from code does not emit
    // triggered, so the handler connected in connectDiscovery does not run through such a call.
    m_actionLimitedBroadcast->setChecked(true);
    m_actionDirectedBroadcast = menuAction(this, QStringLiteral("actionDirectedBroadcastMode"), tr("Directed"));
    m_actionDirectedBroadcast->setCheckable(true);
    // The two modes are separate checkable actions here, without a group that would make them
    // exclude each other; the window passes their changes on to m_broadcastMode.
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
}

// The page tool bar and the device dock.
void Lumaset::setupToolBarAndDock()
{
    m_toolBar = new QToolBar(this);
    // QMainWindow identifies tool bars and docks by object name when it saves or restores its
    // state, so these names should stay unchanged.
    m_toolBar->setObjectName(QStringLiteral("mainToolBar"));
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setFocusPolicy(Qt::NoFocus);
    m_toolBar->setWindowTitle(QString());
    addToolBar(Qt::LeftToolBarArea, m_toolBar);
    // Creates one page action and appends it to the tool bar. The member is taken by reference
    // because the lambda assigns the new action to it; the order of the calls is the order of the
    // buttons.
    auto pageAction = [this](QAction *&member, const QString &name, const QString &text, const QString &shortcut,
                             const QString &icon) {
        member = menuAction(this, name, text, text);
        // The action must be checkable for its icon to switch: pageIcon supplies the second
        // picture for the checked state only.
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
    // An empty widget fills the dock until setupPageActionsAndDock sets the device tree as its
    // content.
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    m_dock->setWidget(contents);
    addDockWidget(Qt::LeftDockWidgetArea, m_dock);
}

// What the form gets once the broadcast mode holds its actions.
void Lumaset::polishForm()
{
    // Removing an action from a menu does not delete it. Both still belong to the window, so the
    // member pointers remain valid, and the View menu is left with the light simulation entry.
    m_menuView->removeAction(m_actionShowDeviceTree);
    m_menuView->removeAction(m_actionDockDeviceTree);

    // Without any dock features the user can neither close, move nor float the device dock, so it
    // stays in the left area where setupToolBarAndDock put it.
    m_dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_dock->setAllowedAreas(Qt::NoDockWidgetArea);

    for (QMenu *menu : {m_menuFile, m_menuView, m_menuNetwork, m_menuPreferences, m_menuHelp})
        menu->setWindowFlag(Qt::NoDropShadowWindowHint);

    setApplicationTitle();
    setWindowIcon(QIcon(QStringLiteral(":/Resources/") + QStringLiteral("/Lumaset.ico")));
}

// The tool bar moves to the left, the page actions become one exclusive
// group on the Settings page, and the device tree and information panel go in.
void Lumaset::setupPageActionsAndDock()
{
    removeToolBar(m_toolBar);
    addToolBar(Qt::LeftToolBarArea, m_toolBar);
    m_toolBar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea | Qt::TopToolBarArea);
    // removeToolBar hides the tool bar without deleting it, and adding it again does not bring it
    // back into view; without this call it would stay hidden.
    m_toolBar->show();

    // Each action carries the index of its page as data, so the page can be found from the action
    // without comparing pointers.
    m_actionSettings->setData(SETTINGS_PAGE);
    m_actionAddress->setData(ADDRESS_PAGE);
    m_actionTest->setData(TEST_PAGE);
    m_actionEffects->setData(EFFECTS_PAGE);
    m_pageActions = new QActionGroup(this);
    // In an exclusive group, checking one action unchecks the one before it, so a single page
    // button looks pressed at a time.
    m_pageActions->setExclusive(true);
    for (QAction *action : {m_actionSettings, m_actionAddress, m_actionTest, m_actionEffects})
        m_pageActions->addAction(action);
    m_actionSettings->setChecked(true);
    // Checking the action only changes how the button looks. The stack index and the page's active
    // state are set separately so that all three agree from the start.
    m_pages->setCurrentIndex(SETTINGS_PAGE);
    m_settingsPage->setActive(true);

    // An empty widget as title bar replaces the dock's normal one, so neither a title nor buttons
    // are drawn above the device tree.
    m_dock->setTitleBarWidget(new QWidget(m_dock));

    m_deviceTree = new DeviceManagementWidget();
    // Replaces the empty placeholder content, and the dock becomes the parent of the device tree.
    m_dock->setWidget(m_deviceTree);

    m_deviceInformation = new DeviceInformation(this);
    m_informationRow->addWidget(m_deviceInformation);
    // The panel starts hidden, so the information row takes no space above the pages until the
    // panel is shown.
    m_deviceInformation->hide();
}
