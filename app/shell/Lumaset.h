#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QString>
#include <QStringList>

class AddressPage;
class BroadcastMode;
class CsvHandler;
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

    QStringList propertyCategories() const { return m_categories; }
    QList<quint64> selectedFixtures() const { return m_selectedFixtures; }
    // Until the tree selection is handled here, tests set it directly.
    void setSelectedFixturesForTest(const QList<quint64> &fixtures) { m_selectedFixtures = fixtures; }
    DeviceManagementWidget *deviceTree() const { return m_deviceTree; }
    MapModel *mapModel() const { return m_mapModel; }
    MapBuilder *mapBuilder() const { return m_mapBuilder; }

public slots:
    void altDslot();
    void altEslot();
    void altLslot();
    void onDockWidgetVisible(bool visible);
    void handleShowDeviceTree(bool visible);
    void onDockWidgetFloating(bool floating);
    void handleDockDeviceTree(bool dock);
    void handleAboutActionTriggered(bool checked);
    void handleExitButtonClicked(bool checked);
    void quit();
    void onToolbarAction(QAction *action);
    void onUndo();
    void onApply();

signals:
    void signalActivePageIndex(int pageIndex);
    void signalDiscoveryOnSelectedActive(bool active);
    void selectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                const QList<QString> &networks);
    void selectedLightsChanged(const QList<quint64> &fixtures);
    void currentDataSupplysChanged(quint64 supplyUid, int port);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();
    void initializeConnections();
    void loadSettings();
    void saveSettings();
    void onSettings();
    void onAddress();
    void onTest();
    void onEffects();
    void emitSelectedDevices();

    QActionGroup *m_pageActions = nullptr;
    DeviceManagementWidget *m_deviceTree = nullptr;
    QWidget *m_deviceInformation = nullptr;
    LightSim *m_lightSim = nullptr;
    QProgressDialog *m_progressDialog = nullptr;
    MapModel *m_mapModel = nullptr;
    MapBuilder *m_mapBuilder = nullptr;
    CsvHandler *m_csvHandler = nullptr;
    NetworkActivity *m_networkActivity = nullptr;
    VexaWriteInterface *m_writeInterface = nullptr;
    NetworkInterfaceTree *m_interfaces = nullptr;
    BroadcastMode *m_broadcastMode = nullptr;
    QStringList m_categories;
    quint8 m_frameRate = FRAME_RATE;
    QList<quint64> m_selectedFixtures;
    QList<QPair<quint64, int>> m_selectedSupplies;
    QHash<QString, QPair<QString, QString>> m_selectedNetworks;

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
};
