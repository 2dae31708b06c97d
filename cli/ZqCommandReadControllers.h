#pragma once

#include "ZqCommandAbstract.h"

#include <memory>

class QNetworkAccessManager;

// "read-controller" and "ping-controller": asks the asset service for the
// description of one controller by its serial number and prints the
// service's answer as the result line.
class ZqCommandReadControllers : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static const QString CONTROLLER_PATH;

    Q_INVOKABLE ZqCommandReadControllers();
    ~ZqCommandReadControllers() override;

    int argumentUse() const override { return USES_ADDRESS; }
    // Asks the asset service only.
    QList<Protocol> socketsNeeded() const override { return {}; }

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override {}

    void getBearerToken();

public slots:
    void onDeviceResponse();
    void onBearerToken();

private:
    void failAndFinish();

    QString m_token;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
