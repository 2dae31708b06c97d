#pragma once

#include "ListedDevices.h"
#include "ZqCommandAbstract.h"

#include <QJsonObject>
#include <QMap>

#include <memory>

class MBWInterface;
class PharosInterface;
class QNetworkAccessManager;

// "discover-controllers": Pharos controllers, each confirmed by its own
// controller list over HTTP, and the maker's MBW controllers, printed as
// soon as they answer. Ends 5000 ms after the last answer.
class ZqCommandDiscoverControllers : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int EXECUTE_TIMEOUT_MS = 5000;
    static constexpr int PHAROS_REPLY_TIMEOUT_MS = 100;

    Q_INVOKABLE ZqCommandDiscoverControllers();
    ~ZqCommandDiscoverControllers() override;

    int argumentUse() const override { return USES_ADDRESS | USES_FORMAT; }
    QList<Protocol> socketsNeeded() const override { return {Protocol::PHAROS, Protocol::MBW}; }

    bool validate() override { return true; }
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override {}

    // Publishes every pending controller that the list names with a name;
    // true when `serial` was among them.
    bool checkReadPharosResponse(const QByteArray &body, const QString &serial);

public slots:
    void handlePharosDiscoveredControllers(QJsonObject discoveredController);
    void handleMBWDiscoveredControllers(QString adrr, int port);

private:
    bool isFilteredOut(const QString &address, const QString &serial) const;
    // Publishes the first record of a controller (`key`) only.
    void publishRecord(zq_device_t device, const QString &key);
    void handleControllerReply();

    PharosInterface *m_pharosInterface = nullptr;
    MBWInterface *m_mbwInterface = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_http;
    int m_pendingCount = 0;
    QMap<QString, zq_device_t> m_pendingControllers;
    ListedDevices m_listed;
};
