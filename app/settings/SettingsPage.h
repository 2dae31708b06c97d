#pragma once

#include "DeviceControlTask.h"
#include "NetworkInfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QWidget>

#include <QMetaType>

#include <memory>

// The signal of reset properties carries sets of supplies and lights: with
// the map model at hand their types are complete, else opaque pointers.
#if __has_include("DataSupply.h") && __has_include("Light.h")
#include "DataSupply.h"
#include "Light.h"
#else
class DataSupply;
class Light;
Q_DECLARE_OPAQUE_POINTER(DataSupply *)
Q_DECLARE_OPAQUE_POINTER(Light *)
#endif

class MapModel;
class NotificationBanner;
class PropertyMapper;
class PropertySpinBox;
class PropertyText;
class PropertyWidget;
class QScrollArea;
class QVBoxLayout;
class SystemConfiguration;
namespace SettingsPageRowTable {
struct NamedRow;
}

// Widgets of the page that other classes provide.
class PropertyFirmware;
class NetworkInterfaceWidget;
class AddDevicesWindow;

using DevicesHash_T = QHash<QString, QList<QString>>;
using PropertiesHash_T = QHash<QString, QString>;

// The Settings page: the common properties of the selected supplies, ports
// and fixtures with one editor row per property, "--" where the devices
// differ. Changes stay pending until Apply, which hands write requests to
// the main window by signals, or Undo. GUI thread only; the page never
// talks to a device itself.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    // Row lists, in layout order. The supply list gains the USB names when
    // the first page is built.
    static const QList<QString> LIGHT_PROPERTY_NAMES;
    static QList<QString> DATA_SUPPLY_PROPERTY_NAMES;
    static const QList<QString> USB_PROPERTY_NAMES;
    static const QList<QString> TIME_ZONE_NAMES;
    static const QList<QString> ACTIVE_SHOW_NAMES;

    // Sub-pages.
    enum Page : int {
        PAGE_NONE = 0,
        PAGE_NO_SETTINGS = 1,
        PAGE_DATA_SUPPLY = 2,
        PAGE_LIGHT = 3
    };

    explicit SettingsPage(QWidget *parent = nullptr);
    ~SettingsPage() override;

    // A null model is ignored.
    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;
    void setActive(bool active);
    bool isActive() const;
    bool hasModifications() const;
    bool showUnsavedChangesWindow();
    void UndoAll();
    bool ApplyAll();

    void setNotificationBanner(const QString &text, const QString &source);
    void setAddDeviceWindowVisible(bool visible);
    void showPage(int page, bool show);
    void showLightPage(bool show);
    void showLightProperties(bool show);
    void showDataSupplyHeader(bool show);
    void showDataSupplyProperties(bool show);
    void showDataSupplyPage(bool show);
    void showNoSettingsPage(bool show);
    void setCurrentPage(int page);
    bool isIPAddressInUse(const QString &address) const;

    // What tests and the render look at.
    int currentPage() const { return m_currentPage; }
    const QMap<QString, PropertyWidget *> &lightPropertyEditors() const { return m_lightPropertyEditors; }
    const QMap<QString, PropertyWidget *> &dataSupplyPropertyEditors() const { return m_dataSupplyPropertyEditors; }
    const QMap<QString, PropertyWidget *> &dataSupplyHeaderEditors() const { return m_dataSupplyHeaderEditors; }
    PropertySpinBox *dmxAddressEditor() const { return m_dmxAddressEditor; }
    PropertyText *lightSerialText() const { return m_lightSerialText; }
    const QList<PropertySpinBox *> &startupColorEditors() const { return m_startupColorEditors; }
    PropertyFirmware *firmwareEditor() const { return m_firmwareEditor; }
    PropertyText *bootloaderVersionText() const { return m_bootloaderVersionText; }
    PropertyText *macText() const { return m_macText; }
    NotificationBanner *notificationBanner() const { return m_notificationBanner; }
    NetworkInterfaceWidget *networkInterfaceWidget() const { return m_networkInterfaceWidget; }
    const QHash<QString, QString> &pendingProperties() const { return m_modifiedProperties; }
    // The supply tables by the address each supply holds now.
    QHash<QString, QString> pendingNames() const { return byCurrentAddress(m_modifiedDataSupplyNames); }
    QHash<QString, QString> pendingAddresses() const { return byCurrentAddress(m_modifiedDataSupplyIPAddresses); }
    QHash<QString, QString> pendingUniverses() const { return byCurrentAddress(m_modifiedDataSupplyUniverses); }
    // The names registered with the read interface at construction.
    const QList<QString> &readPropertyNames() const { return m_readPropertyNames; }
    // The firmware version the selection shares, as handed to the firmware row.
    QString shownFirmwareVersion() const { return m_shownFirmwareVersion; }
    NetworkInfo networkInformation() const { return m_networkInfo; }

signals:
    void resetProperty();
    void applyProperty();
    void propertyModified();
    void signalAllPropertiesReset(const QSet<DataSupply *> &supplies, const QSet<Light *> &lights);
    void signalPropertiesChanged(const QHash<QString, QList<QString>> &targets,
                                 const QHash<QString, QString> &properties, DeviceControlTask::DeviceType deviceType);
    void signalDataSupplyIPAddressesChanged(const QHash<QString, QString> &newAddresses);
    void signalDataSupplyNamesChanged(const QHash<QString, QString> &newNames);
    void signalDataSupplyUniversesChanged(const QHash<QString, QString> &newUniverses);
    void signalDiscoverHXU(bool checked);
    void signalDiscoverAndReadAll(bool checked);
    void signalShowAddDevicesWindow();
    void signalAddButtonClicked();
    void signalUpdateMapName(const QString &network, const QString &mapName);
    void signalClearModel(const QString &network);
    void signalEnableAddButton(bool enabled);
    void signalSettingsButtonTriggered(int buttonId);
    void signalUpdateDeviceState(quint64 uid, int state);

public slots:
    void handleSelectedDevicesChanged(const QList<quint64> &selectedLights,
                                      const QList<QPair<quint64, int>> &selectedDataSupplyPorts,
                                      const QList<QString> &selectedNetworks);
    void onStatusClicked();
    void setNetworkInformation(const NetworkInfo &network);
    void handleShowAddDeviceWindow(const NetworkInfo &network);
    void handleCancelButtonPressed();
    void handleAddFixturesClicked(bool checked);
    void handleWaitTimer(int msecs, const QString &message);
    void hideNotificationBanner();
    void refreshCurrentPage();
    // A written device reads back another value than the one asked: said
    // in the banner until the selection changes, across the reloads.
    void handleWriteNotKept(const QString &device, const QString &property, const QString &asked,
                            const QString &read);
    // A write of the last apply that was not sent: the device keeps the
    // value the model held before, and the banner says why.
    void handleWriteNotSent(const QString &serialNumber, const QString &property, const QString &value,
                            const QString &reason);
    // A written device's read-back got no answer: said the same way.
    void handleWriteUnanswered(const QString &device, const QString &property, const QString &asked);

private slots:
    void onPropertyReset(const QString &propertyName);
    void onPropertyModified(const QString &property, const QString &value);
    void handleInvalidPropertyValue(const QString &propertyName, const QString &value);
    // The firmware row's button. The file choice and the firmware
    // dialog belong to the firmware update's own classes.
    void handleUpdateFirmwareButtonClicked();
    void handleFirmwareUpdateFinished();
    void handleSignalErrorNetwork(const QString &ip);
    void handleKeystraButtonWarning();

private:
    QString keypadUnicastAddress(const SystemConfiguration *configuration) const;
    struct Form;

    // Construction.
    void buildForm();
    void setSettingsPageReadProperties();
    void setUpLightPage();
    void setUpLightProperties();
    void setUpDataSupplyPage();
    void setUpDataSupplyProperties();
    void setUpUSBProperties();
    void setUpColors();
    void setUpFirmwareProperties();
    void setUpNetworkInterfaceHeader();
    void setUpAddDevicesForm();
    void wireEditor(PropertyWidget *editor);

    // Editor factories.
    PropertyWidget *addProperty(const QString &name, const QString &value);
    PropertyWidget *addProperty(const QString &name, int min, int max, bool percent);
    PropertyWidget *addProperty(const QString &name, const QList<QString> &items);
    PropertyWidget *addPropertyCheckBox(const QString &name);
    PropertyWidget *addDateTimeProperty(const QString &name);
    PropertyWidget *addFixtureTypeProperty(const QString &name);
    PropertyWidget *addNetworkModeProperty(const QString &name);
    PropertyWidget *addKeystraButtonsProperty(const QString &name);
    PropertyWidget *addButtonProperty(int id, const QString &label, const QString &buttonLabel);
    PropertyWidget *addNamedRow(const SettingsPageRowTable::NamedRow &row, const QString &name);
    void rangeBounds(const QString &name, int *min, int *max) const;
    QList<QString> listItems(const QString &name, bool sorted) const;

    // Loading.
    void getSelectedLights(const QList<quint64> &uids);
    void getSelectedDataSupplys(const QList<QPair<quint64, int>> &rows);
    void loadCurrentLightsSettings();
    void getLightProperties();
    void getLightsData();
    void loadCurrentDataSupplysSettings();
    void getDataSupplyProperties();
    void getDataSupplysData();
    void loadUSBSettingsPage(DataSupply *supply);
    // Rows whose value a selected device reported once but no reply has
    // confirmed since say "not confirmed".
    void showUnconfirmedRows();
    void setAvailableColorControlModes(const QString &name);
    bool showWriteNotice();
    void clearEarlierErrors();
    void displayStartupColors();
    void showFirmwareVersion(const QString &version);
    void clearPendingTables();
    void beginDeviceWait();
    void waitForDevices(int msecs);
    void endDeviceWait();
    void reloadCurrentPage();
    bool pendingTablesEmpty() const;

    // Apply.
    bool acceptNewAddress();
    void updateSuppliesOutsideSubnet(const QHash<quint64, QString> &names, const QHash<quint64, QString> &universes,
                                     const QHash<quint64, QString> &addresses);
    // A supply table keyed by the address each supply holds now; the uids of
    // supplies the model no longer holds go to `gone`.
    QHash<QString, QString> byCurrentAddress(const QHash<quint64, QString> &table,
                                             QList<quint64> *gone = nullptr) const;
    void processUpdatedProperties();
    QHash<Light *, QString> storePendingProperties(const QList<DataSupply *> &supplies, const QList<Light *> &lights);
    bool checkPendingValues();
    DataSupply *supplyOf(const Light *light) const;
    static QString gatewayShown(const QString &deviceForm);

    std::unique_ptr<Form> m_ui;
    PropertyMapper *m_propertyMapper = nullptr;
    MapModel *m_mapModel = nullptr;
    QList<QString> m_propertyCategories;
    int m_currentPage = PAGE_NONE;
    bool m_active = false;
    bool m_refreshScheduled = false;
    NotificationBanner *m_notificationBanner = nullptr;
    PropertyText *m_lightSerialText = nullptr;
    PropertySpinBox *m_dmxAddressEditor = nullptr;
    QList<PropertySpinBox *> m_startupColorEditors;
    QMap<quint8, QString> m_startupChannelNames;
    QMap<QString, PropertyWidget *> m_dataSupplyHeaderEditors;
    PropertyFirmware *m_firmwareEditor = nullptr;
    PropertyText *m_bootloaderVersionText = nullptr;
    PropertyText *m_macText = nullptr;
    NetworkInterfaceWidget *m_networkInterfaceWidget = nullptr;
    AddDevicesWindow *m_addDevicesWindow = nullptr;
    NetworkInfo m_networkInfo;
    QString m_shownFirmwareVersion;
    QList<QString> m_readPropertyNames;

    // Editors by property name.
    QMap<QString, PropertyWidget *> m_lightPropertyEditors;
    QMap<QString, PropertyWidget *> m_dataSupplyPropertyEditors;

    // Selection.
    QSet<Light *> m_selectedLights;
    QSet<DataSupply *> m_selectedDataSupplies;
    bool m_waitingForDevices = false;
    // The read-back mismatches of the current selection, one line each.
    QString m_writeNotice;
    bool m_nodalicLightSelected = false;
    bool m_allDataSuppliesNodalic = false;
    QSet<QString> m_commonPropertyNames;
    QHash<QString, QString> m_commonPropertyValues;
    qint64 m_commonDmxAddress = -1;
    QString m_commonDeviceName;
    QString m_commonDeviceFamily;
    QString m_commonFirmwareVersion;
    QString m_commonDataSupplyName;
    QString m_commonBootloaderVersion;
    QString m_commonMacAddress;
    quint8 m_startupChannelCount = 0;
    QHash<QString, QString> m_commonStartupValues;

    // Pending changes.
    QHash<QString, QString> m_modifiedProperties;
    // Keyed by the supply's uid: a discovery may move it before the write
    // goes out, which then goes to the address it holds at that moment.
    QHash<quint64, QString> m_modifiedDataSupplyNames;
    QHash<quint64, QString> m_modifiedDataSupplyIPAddresses;
    QHash<quint64, QString> m_modifiedDataSupplyUniverses;
    // The texts as entered, for the checks at apply: "IP Address" and
    // "Default Gateway" are held normalised or in device form.
    QHash<QString, QString> m_enteredValues;
    QHash<QString, QList<QString>> m_writeTargets;
    // What the model held before the last apply stored its values: serial
    // -> property -> value.
    QHash<quint64, QHash<QString, QString>> m_valuesBeforeApply;
};
