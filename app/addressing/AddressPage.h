#pragma once

#include "DataSupply.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class DmxMapChannel;
class DmxMapFixture;
class DmxMapScene;
class DmxMapView;
class Light;
class MapModel;
class NotificationBanner;
class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

// The Address page: lays the fixtures of one supply port on a 512-channel
// DMX map, rearranges them, and programs the changed start addresses.
class AddressPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr quint64 NoSupply = 4294967295u;
    static constexpr quint8 NoPort = 255;

    explicit AddressPage(QWidget *parent = nullptr);
    ~AddressPage() override;

    void setMapModel(MapModel *model);
    MapModel *getMapModel() const { return m_mapModel; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void reset();
    void setCurrentDataSupplyPort(DataSupply *dataSupply, quint8 port);
    void setNotificationBanner(const QString &text, const QString &detail);
    void updateDmxMapScene(const QSet<quint64> &selected, const QSet<quint64> &deselected);

    DmxMapFixture *createDmxMapFixture(Light *light);
    void addFixtureToScene(DmxMapFixture *fixture);
    bool removeFixtureFromScene(DmxMapFixture *fixture);
    void removeSelectedFixtureFromScene();
    bool hasUnsavedChanges() const;

    DmxMapScene *dmxMapScene() const { return m_dmxMapScene; }
    DmxMapView *mapView() const { return m_mapView; }
    QMenu *actionMenu() const { return m_actionMenu; }
    QHash<quint64, DmxMapFixture *> dmxMapFixtures() const { return m_dmxMapFixtures; }
    QSet<quint64> fixturesOnMap() const { return m_fixturesOnMap; }
    QSet<quint64> selectedFixtures() const { return m_selectedFixtures; }
    QHash<quint64, QString> programmedAddresses() const { return m_programmedAddresses; }
    DataSupply *currentDataSupply() const { return m_currentDataSupply; }
    quint8 currentPort() const { return m_currentPort; }
    NotificationBanner *notificationBanner() const { return m_notificationBanner; }
    // Whether the road that programs the shown network supply can write a
    // light's start address; without a rule every light counts as writable.
    using AddressWritable = std::function<bool(const Light *)>;
    void setAddressWritable(AddressWritable rule) { m_addressWritable = std::move(rule); }
    // Works out the five menu entries' enabled states, as a click does.
    void updateActionMenu();

public slots:
    void refreshCurrentPage(const QString &ipAddress = QString());
    void handleAddSelectionToMap();
    void handleAddSelectionAtNextAvailable();
    void handleRemoveSelectionFromMap();
    void handleTreeViewSelectedDataSupplysChanged(quint64 serial, int port);
    void handleTreeViewSelectedLightsChanged(const QList<quint64> &lids);
    // failedLights: uids of the fixtures that did not take their address.
    void handleProgramFixtureAddressesCompleted(bool success, const QList<quint64> &failedLights = {});

signals:
    void signalAddressablePortChanged(quint64 previousCID, quint64 cid, const QList<quint8> &port);
    void signalDmxMapSceneSelectionChanged(quint64 dataSupplyID, quint8 portNumber, const QSet<quint64> &lids);
    void signalDeviceItemDropped(const QSet<quint64> &lights, bool onOff);
    void signalPauseDeviceControl(const QList<QString> &ipAddressList);
    void signalPauseLightControl(const QList<QString> &ipAddresses);
    void signalResumeLightControl(const QList<QString> &ipAddressList = {});
    void signalProgramFixtureAddresses(const QString &ipAddress, const QHash<quint64, QString> &addressList);
    void signalProgramUSBFixtureAddresses(quint64 usbSerial, const QHash<quint64, QString> &addressList);
    // Device jobs paused for the shown supply may run again.
    void signalResumeDeviceControl(const QList<QString> &ipAddressList);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void handleZoomComboBoxCurrentIndexChanged(int index);
    void doZoomIn();
    void doZoomOut();
    void doZoom100();
    void handleActionButtonClicked();
    void checkForUnsavedChanges(DataSupply *dataSupply = nullptr, int port = -1);
    void handleDmxMapSceneFixtureSelectionChanged(const QSet<quint64> &selectedFixtures);
    void addAllFixturesToMap();
    void removeAllFixturesFromMap();
    void distributeAllFixtures();
    void addSelectedFixturesToMap();
    void addSelectedFixturesAtNextAvailable();
    void handleMoveAllFixturesActionTriggered();
    void moveAllFixturesTo(int inDmxAddress);
    void fixtureDroppedOnMap(quint64 inSerialNum, quint64 uid, int inDmxAddress);
    void handleFixtureChangeOnDMXMap(const QSet<quint64> &lids, bool dmxAddressChanged);
    void handleDMXSceneChannelsRemoved(QList<DmxMapChannel *> &inChannelList);
    void attemptProgramFixtureAddresses();

private:
    void buildForm();
    QHBoxLayout *buildMapHeader(QWidget *mapAndMenu);
    void addProgramRow(QVBoxLayout *outer);
    void buildActionMenu();
    void placeLight(Light *light);
    // No device reports the light and it holds no address: it neither locks
    // the port nor goes on the map.
    static bool isUnreported(const Light *light);
    void deleteUnreported(const QSet<quint64> &selected);
    void placeLights(const QList<Light *> &lights);
    void updateCountLabel();
    void refreshAfterMovingAll();
    void commitProgrammedAddress(quint64 uid, const QString &text);
    void restoreAddressBeforeProgramming(quint64 uid);
    void refuseUnwritableMoves();
    // A drag moves each cell of a block in turn: the refusal waits until
    // the whole step is done, once for all its cells.
    void refuseUnwritableMovesLater();
    void showProgrammingFailed(const QList<quint64> &programmed, const QList<quint64> &notProgrammed);
    void resumeDeviceControl();
    QString currentAddress() const;
    int zoomValue(int index) const;

    // Form
    QHBoxLayout *m_bannerRow = nullptr;
    QLabel *m_portLabel = nullptr;
    QLabel *m_fixturesCountLabel = nullptr;
    QComboBox *m_zoomComboBox = nullptr;
    QPushButton *m_actionButton = nullptr;
    DmxMapView *m_mapView = nullptr;
    QPushButton *m_programAddressesButton = nullptr;

    bool m_active = false;
    DmxMapScene *m_dmxMapScene = nullptr;
    QHash<quint64, DmxMapFixture *> m_dmxMapFixtures;
    QMenu *m_actionMenu = nullptr;
    QAction *m_useCurrentAddressAction = nullptr;
    QAction *m_addAtNextAvailableAction = nullptr;
    QAction *m_distributeAllAction = nullptr;
    QAction *m_moveAllAction = nullptr;
    QAction *m_removeAllAction = nullptr;
    NotificationBanner *m_notificationBanner = nullptr;
    MapModel *m_mapModel = nullptr;
    QStringList m_readCategories;
    QPointer<DataSupply> m_currentDataSupply;
    quint8 m_currentPort = NoPort;
    QSet<quint64> m_fixturesOnMap;
    QSet<quint64> m_selectedFixtures;
    QHash<quint64, QString> m_programmedAddresses;

    // A request is with the main window until its completion is handled.
    bool m_programmingPending = false;
    bool m_refusalQueued = false;
    // Set while many lights are laid at once.
    bool m_placingMany = false;
    // Set while reset() empties the map for another port.
    bool m_resetting = false;
    // The lights' "DMX Address" texts and channels before the request set
    // the new ones.
    QHash<quint64, QString> m_addressTextsBeforeProgramming;
    QHash<quint64, int> m_channelsBeforeProgramming;
    // The supply address whose device jobs this page asked to pause.
    QString m_pausedDeviceAddress;
    QMetaObject::Connection m_supplyDestroyedConnection;
    AddressWritable m_addressWritable;
};
