#pragma once

#include "ListedDevices.h"
#include "ZqCommandAbstract.h"

#include <QMap>

// "discover-ports": one record per output port of the device at -i; no
// answer from it ends the run failed.
class ZqCommandDiscoverPorts : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int EXECUTE_TIMEOUT_MS = 5000;

    Q_INVOKABLE ZqCommandDiscoverPorts() = default;

    int argumentUse() const override { return USES_ADDRESS | USES_FORMAT; }

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override;

public slots:
    void handleDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress, QMap<quint8, QString> portTypes);

private:
    const QString m_portNumberLabel = QStringLiteral("Port Number");
    const QString m_portTypeLabel = QStringLiteral("Port Type");
    ListedDevices m_listed;
    bool m_answered = false;
};
