#pragma once

#include "ZqCommandAbstract.h"

// "ping": whether one device answers; online as soon as it does, offline
// after the execute time-out.
class ZqCommandPing : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int EXECUTE_TIMEOUT_MS = 5000;

    Q_INVOKABLE ZqCommandPing() = default;

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override;

public slots:
    void handlePingReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber);

private:
    QString m_pendingAddress;
    QString m_pendingSerial;
    zq_device_t m_device;
};
