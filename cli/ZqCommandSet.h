#pragma once

#include "ZqCommandAbstract.h"

// "set": writes one property by name, reads it back and prints the device
// with the value read back, always as JSON. A read-back that differs from
// the value asked, fails or does not come within the execute time-out ends
// the command with EXIT_OPERATION_FAILED.
class ZqCommandSet : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static const QString IPV4_IP_ADDRESS_TOKEN;
    static const QString DEVICE_NAME_TOKEN;
    // Longer than the read interface's own retries of a two-byte read.
    static constexpr int EXECUTE_TIMEOUT_MS = 15000;

    Q_INVOKABLE ZqCommandSet() = default;

    int argumentUse() const override { return USES_ADDRESS | USES_DEVICE_SERIAL; }

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override;

public slots:
    void handleReadReply(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                         QString value);
    void handleReadFailed(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                          QString sixth);

private:
    QString propertyToken() const;
    bool isValueConvertible(const QString &token) const;
    void failWrite(const QString &reason);

    bool m_done = false;
};
