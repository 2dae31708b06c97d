#pragma once

#include "DataSupply.h"
#include "DeviceControlTask.h"
#include "Light.h"
#include "LightControlTask.h"
#include "PlannedValues.h"

#include <QHash>
#include <QItemSelection>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class AddressPage;
class AddressProgrammingCheck;
class BroadcastMode;
class CsvHandler;
class DeviceInformation;
class DeviceManagementWidget;
class EffectsPage;
class LightSim;
class MapBuilder;
class MapModel;
class NetworkActivity;
class NetworkInterfaceTree;
class QAction;
class QActionGroup;
class QDockWidget;
class QFrame;
class QHBoxLayout;
class QMenu;
class QProgressDialog;
class QPushButton;
class QStackedWidget;
class QToolBar;
class SettingsPage;
class TestPage;
class VexaWriteInterface;

// The main window: four pages in a stack, the page tool bar, the menus, the
// device dock and the bottom button bar. It connects the pages, the device
// tree, the map builder and the task layer.
class Lumaset : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr quint8 FRAME_RATE = 40;

    explicit Lumaset(QWidget *parent = nullptr);
    ~Lumaset() override;

    void setApplicationTitle();
    void toggleBottomBarButtons(bool show);
    void setActivePage(QAction *action);

    // The light-output targets of the current selection: the selected
    // networks' supplies, then the selected supplies and ports, then the
    // supplies of the selected lights; in that order, each target once.
    QList<LightControlTask::OutputInterface> compileOutputInterfaceListForLightOutput() const;
    void showStartupBehaviorDialog(bool showQuery);
    void openKeystraFile();
    void saveKeystraFile();
    void resetKeystra();

    // How long each stage of the constructor took, in nanoseconds, in order:
    // "colour library", "form", "show", "tool bar and dock", "library",
    // "wiring", "interface list", "settings".
    QList<QPair<QString, qint64>> startupPhases() const { return m_startupPhases; }
    QStringList propertyCategories() const { return m_categories; }
    QList<quint64> selectedFixtures() const { return m_selectedFixtures; }
    QList<QPair<quint64, int>> selectedSupplies() const { return m_selectedSupplies; }
    QHash<QString, QPair<QString, QString>> selectedNetworks() const { return m_selectedNetworks; }
    DeviceManagementWidget *deviceTree() const { return m_deviceTree; }
    DeviceInformation *deviceInformation() const { return m_deviceInformation; }
    LightSim *lightSimulation() const;
    QProgressDialog *progressDialog() const { return m_progressDialog; }
    MapModel *mapModel() const { return m_mapModel; }
    MapBuilder *mapBuilder() const { return m_mapBuilder; }
    CsvHandler *csvHandler() const { return m_csvHandler; }

public slots:
    void onToolbarAction(QAction *action);
    void onPropertyModified();
    void onClearModifiedFlags(const QSet<DataSupply *> &controllers, const QSet<Light *> &lights);
    void handleShowLightSimulation();
    void handleShowDeviceTree(bool visible);
    void handleDockDeviceTree(bool dock);
    void handleScanFailed();
    void handleLightingProfileTriggered(bool checked);
    void handleExportCsvActionTriggered(bool checked);
    void handleExportSelectedToCsvActionTriggered(bool checked);
    void handleImportCsvActionTriggered(bool checked);
    void ScanNIC();
    void handleScanEthernetDevicesActionTriggered(bool checked);
    void handleScanLightsActionTriggered(bool checked);
    void handleScanNetworkForAllDevices(bool checked);
    void handleReadDevicesActionTriggered(bool checked);
    void handlePropertiesChanged(const QHash<QString, QList<QString>> &devices,
                                 const QHash<QString, QString> &properties, DeviceControlTask::DeviceType deviceType);
    void handleDMXAddressChanged(const QString &ipAddress, const QHash<quint64, QString> &pendingDMXAddresses);
    void handleUSBFixtureDMXAddressChanged(quint64 serial, const QHash<quint64, QString> &pendingDMXAddresses);
    void handleDeviceWriteNotSent(const QString &address, const QString &serialNumber, const QString &property,
                                  const QString &value, const QString &reason);
    void handleDataSupplyIPAddressesChanged(const QHash<QString, QString> &newIPs);
    void handleDataSupplyUniversesChanged(const QHash<QString, QString> &newUniverses);
    void handleDataSupplyNamesChanged(const QHash<QString, QString> &newNames);
    void handleDmxMapSceneSelectionChanged(quint64 dataSupplyID, quint8 portNumber, const QSet<quint64> &lids);
    void handleCloseLightSimulation();
    void handleAddressablePortChanged(quint64 previousCID, quint64 cid, const QList<quint8> &port);
    void handleSetAddressableState(quint64 cid, const QList<quint8> &port);
    void clearAddressableState();
    void on_scanSelectedButton_clicked(bool checked);
    void altDslot();
    void altEslot();
    void altLslot();
    void handleDeviceItemDroppedOnAddressPage(const QSet<quint64> &lids, bool addressChanged);
    void handleDataSupplyNameChanged(const QString &ip, const QString &newName);
    void handleDataSupplyUniverseChanged(const QString &ip, const QString &newUniverse);
    void handleDataSupplyIPChanged(const QString &oldIp, const QString &newIP);
    void handlePropertiesChangedCompleted();
    void handleShowAddDeviceWindow();
    void handleCancelButtonPressed();
    void handleLimitedModeChanged(bool checked);
    void handleDirectedModeChanged(bool checked);
    void handleToggleLightOutput(bool onOff);
    void handleStopLightOutputAlert(bool onOff);
    void handleSettingsButtonTriggered(int buttonID);
    void handleStartupBehaviorDialog(bool checked);
    void handleLogFilesPreferencesDialog();
    void handleSortingDefaultsDialog();
    void handleDefaultFolderDialog();
    void handleAboutActionTriggered(bool checked);
    void handleExitButtonClicked(bool checked);
    void onUndo();
    void onApply();
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void openRightClickMenu();
    void setDeviceInformation(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                              const QList<QString> &networks);
    void onDockWidgetVisible(bool visible);
    void onDockWidgetFloating(bool floating);
    void handleProgressUpdated(int current);
    void handleProgressStarted(int min, int max, const QString &windowText);
    void handleProgressTextChanged(const QString &text);
    void handleDeviceControlTaskEnded();
    void reportReplacedPlan();
    void quit();

signals:
    void selectedLightsChanged(const QList<quint64> &fixtures);
    void selectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                const QList<QString> &networks);
    void currentDataSupplysChanged(quint64 supplyUid, int port);
    void signalTaskStatus(int id, const QString &status);
    // failedLights: uids of the fixtures that did not take their address.
    void signalProgramFixtureAddressesCompleted(bool success, const QList<quint64> &failedLights = QList<quint64>());
    void signalActivePageIndex(int pageIndex);
    void signalDiscoveryOnSelectedActive(bool active);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Page indices in the stack, the tool bar's action data.
    static constexpr int SETTINGS_PAGE = 0;
    static constexpr int ADDRESS_PAGE = 1;
    static constexpr int TEST_PAGE = 2;
    static constexpr int EFFECTS_PAGE = 3;

    // The form (LumasetForm.cpp).
    void setupForm();
    void setupPages();
    void setupMenus();
    void setupToolBarAndDock();
    void polishForm();
    void setupPageActionsAndDock();

    // Start-up steps, settings, page switching, progress (Lumaset.cpp).
    void createLibraryObjects();
    void shareMapModel();
    void listInterfaces();
    void loadSettings();
    void saveSettings();
    void onSettings();
    void onAddress();
    void onTest();
    void onEffects();
    void initializeProgressDialogMap();
    void initializeProgressDialog();

    // The wiring: initializeConnections calls one connector per road, each in
    // the file of the slots it reaches; the menu commands and files are wired
    // before it, right after the window shows.
    void initializeConnections();
    void connectMenuCommands();
    void connectWindow();

    // Discovery and reads (LumasetDiscovery.cpp): scan commands, the Network
    // menu, job ends.
    void connectDiscovery();
    void disablePageWidgets();
    void enablePageWidgets();
    void setPageWidgetsEnabled(bool enabled);
    bool isDiscoverActiveOnSelectedDevices() const;

    // Device writes (LumasetDeviceWrites.cpp): the Settings page's changes,
    // Undo and Apply, the answers.
    void connectDeviceWrites();

    // Address programming (LumasetAddressing.cpp): the Address page, its map
    // scene and the tree.
    void connectAddressing();
    // Closes the progress and, on the Address page, reports the programming
    // and the serials of the fixtures that did not take their address.
    void finishDMXAddressProgramming(bool programmed, const QList<QString> &failedSerials);

    // Light output (LumasetLightOutput.cpp): the Test and Effects pages, the
    // output switch, the simulation.
    void connectLightOutput();
    LightControlTask::OutputInterface outputTarget(const DataSupply *supply) const;
    void showLightOutputPaused();

    // Files (LumasetFiles.cpp): the File menu's CSV commands.
    void connectFiles();
    void initializeProgressDialogCSV();
    void showCsvSaveFailed(const QString &path);

    // Keypad (LumasetKeypad.cpp): its configuration file and factory reset.
    void connectKeypad();

    // Selection and information panel (LumasetSelection.cpp).
    void connectSelection();
    // (supply uid, port) of a source-model row by the current-row rule.
    QPair<quint64, int> currentSupplyAndPort(const QModelIndex &sourceIndex) const;
    // Drop the deselected rows from the selection, noting deselected fixtures
    // by supply address; add the selected ones. Each says whether it changed.
    bool removeDeselectedRows(const QModelIndexList &rows, QHash<QString, QList<quint64>> &deselectedFixtures);
    bool addSelectedRows(const QModelIndexList &rows);
    bool dropUnselectedNetworks();
    // Whether the supply is on another adapter than the current one; if so it
    // becomes the current adapter.
    bool adapterChanged(const DataSupply *supply);
    void appendSelectedFixture(quint64 uid);
    void appendSelectedSupply(const QPair<quint64, int> &entry);
    void clearSelectedFixtures();
    void clearSelectedSupplies();
    void emitSelectedDevices();
    QString modelName(const DataSupply *supply) const;
    void showLightNamePanelForFirstFixture();

    // The map (LumasetMap.cpp): changes shown in the pages and the tree;
    // devices added by hand.
    void connectMapChanges();
    void connectAddingDevices();

    QActionGroup *m_pageActions = nullptr;
    DeviceManagementWidget *m_deviceTree = nullptr;
    DeviceInformation *m_deviceInformation = nullptr;
    QPointer<LightSim> m_lightSim;
    QProgressDialog *m_progressDialog = nullptr;
    MapModel *m_mapModel = nullptr;
    // The map's values no device had reported when a discovery or read
    // began: those the replies replace are named when a job ends.
    PlannedValues m_plannedValues;
    // What the ended jobs replaced, named when the last has ended.
    QStringList m_replacedLines;
    MapBuilder *m_mapBuilder = nullptr;
    CsvHandler *m_csvHandler = nullptr;
    NetworkActivity *m_networkActivity = nullptr;
    VexaWriteInterface *m_writeInterface = nullptr;
    // Reads the addresses of the running network programming back.
    QPointer<AddressProgrammingCheck> m_addressCheck;
    // Serial text (without ":") -> light uid of the running programming.
    QHash<QString, quint64> m_addressRequest;
    NetworkInterfaceTree *m_interfaces = nullptr;
    BroadcastMode *m_broadcastMode = nullptr;
    QStringList m_categories;
    quint8 m_frameRate = FRAME_RATE;
    // The selection, in selection order; the sets mirror the lists for lookups.
    QList<quint64> m_selectedFixtures;
    QSet<quint64> m_selectedFixtureSet;
    QList<QPair<quint64, int>> m_selectedSupplies;
    QSet<QPair<quint64, int>> m_selectedSupplySet;
    QHash<QString, QPair<QString, QString>> m_selectedNetworks;
    QString m_currentAdapterName;
    QList<QPair<QString, qint64>> m_startupPhases;

    // Form
    QWidget *m_centralWidget = nullptr;
    QHBoxLayout *m_informationRow = nullptr;
    QStackedWidget *m_pages = nullptr;
    SettingsPage *m_settingsPage = nullptr;
    AddressPage *m_addressPage = nullptr;
    TestPage *m_testPage = nullptr;
    EffectsPage *m_effectsPage = nullptr;
    QFrame *m_buttonBar = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_scanSelectedButton = nullptr;
    QPushButton *m_undoButton = nullptr;
    QPushButton *m_applyButton = nullptr;
    QToolBar *m_toolBar = nullptr;
    QDockWidget *m_dock = nullptr;
    QMenu *m_menuFile = nullptr;
    QMenu *m_menuView = nullptr;
    QMenu *m_menuNetwork = nullptr;
    QMenu *m_menuBroadcastMode = nullptr;
    QMenu *m_menuPreferences = nullptr;
    QMenu *m_menuHelp = nullptr;
    QAction *m_actionSettings = nullptr;
    QAction *m_actionAddress = nullptr;
    QAction *m_actionTest = nullptr;
    QAction *m_actionEffects = nullptr;
    QAction *m_actionExit = nullptr;
    QAction *m_actionAbout = nullptr;
    QAction *m_actionShowDeviceTree = nullptr;
    QAction *m_actionDockDeviceTree = nullptr;
    QAction *m_actionLimitedBroadcast = nullptr;
    QAction *m_actionDirectedBroadcast = nullptr;
    QAction *m_actionToggleLightOutput = nullptr;
    QAction *m_actionShowLightSimulation = nullptr;
    QAction *m_actionScanInterfaces = nullptr;
    QAction *m_actionExportFixtures = nullptr;
    QAction *m_actionExportCSV = nullptr;
    QAction *m_actionExportSelectedToCSV = nullptr;
    QAction *m_actionImportCSV = nullptr;
    QAction *m_actionStartupBehavior = nullptr;
    QAction *m_actionLogFiles = nullptr;
    QAction *m_actionSortingDefaults = nullptr;
    QAction *m_actionDefaultFolder = nullptr;
};
