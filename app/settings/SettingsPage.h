#pragma once

#include "DeviceControlTask.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QWidget>

#include <QMetaType>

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
struct NetworkInfo;

// The Settings page: the common properties of the selected supplies, ports
// and fixtures with one editor per property, and the network header. The
// editors come later; the page keeps the state the main window hands it.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    // A null model is ignored.
    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;
    void setActive(bool active);
    bool isActive() const;
    void setNetworkInformation(const NetworkInfo &network);
    bool hasModifications() const;
    bool showUnsavedChangesWindow();
    void UndoAll();
    bool ApplyAll();

public slots:
    void refreshCurrentPage();
    void handleSelectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                      const QList<QString> &networks);
    void handleWaitTimer(int milliseconds, const QString &text);
    void hideNotificationBanner();
    void handleAddFixturesClicked(bool checked);
    void handleCancelButtonPressed();

signals:
    void propertyModified();
    void signalAllPropertiesReset(const QSet<DataSupply *> &supplies, const QSet<Light *> &lights);
    void signalPropertiesChanged(const QHash<QString, QList<QString>> &targets,
                                 const QHash<QString, QString> &properties, DeviceControlTask::DeviceType deviceType);
    void signalDataSupplyIPAddressesChanged(const QHash<QString, QString> &newAddresses);
    void signalDataSupplyUniversesChanged(const QHash<QString, QString> &newUniverses);
    void signalDataSupplyNamesChanged(const QHash<QString, QString> &newNames);
    void signalSettingsButtonTriggered(int buttonId);
    void signalDiscoverHXU(bool checked);
    void signalDiscoverAndReadAll(bool checked);
    void signalUpdateMapName(const QString &network, const QString &mapName);
    void signalClearModel(const QString &text);
    void signalUpdateDeviceState(quint64 uid, int state);
    void signalShowAddDevicesWindow();
    void signalEnableAddButton(bool enabled);
    void signalAddButtonClicked();

private:
    MapModel *m_mapModel = nullptr;
    bool m_active = false;
    QList<quint64> m_fixtures;
    QList<QPair<quint64, int>> m_supplies;
    QList<QString> m_networks;
};
