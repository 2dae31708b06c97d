#pragma once

#include "NetworkInfo.h"

#include <QString>
#include <QWidget>

#include <memory>

class MapModel;
class QAction;
class QMenu;

// The Settings page's header for one network entry: the adapter's name and
// address, the discover button with its menu, the add-devices button and the
// map file load and save of that network's devices.
class NetworkInterfaceWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NetworkInterfaceWidget(QWidget *parent = nullptr);
    ~NetworkInterfaceWidget() override;

    void setNetworkInformation(NetworkInfo network);
    void setSecondaryInformation(QString text);
    // Not owned; the header never frees it.
    void setMapModel(MapModel *model);

signals:
    void signalDiscoverHXU(bool checked);
    void signalDiscoverAndReadAll(bool checked);
    void signalAddDevice(NetworkInfo network);
    void signalUpdateMapName(QString networkName, QString mapName);
    void signalClearModel(QString networkName);
    void signalErrorNetwork(QString ip);

private slots:
    void on_saveMap_clicked();
    void on_loadMap_clicked();
    void on_discoverPushButton_clicked();

private:
    void reportLoadFailure(const QString &path, const QString &reason);
    void reportLoaded(const QString &path);
    struct Form;
    void setUpActionMenu();
    bool isOfflineNetwork() const;

    MapModel *m_mapModel = nullptr;
    std::unique_ptr<MapModel> m_ownModel;
    NetworkInfo m_network;
    QMenu *m_menu = nullptr;
    QAction *m_discoverAction = nullptr;
    QAction *m_discoverAllAction = nullptr;
    std::unique_ptr<Form> m_form;
};
