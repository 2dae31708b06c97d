#pragma once

#include "ListedDevices.h"
#include "ZqCommandAbstract.h"

// "discover-supplies": one discovery request, to -i or broadcast, and one
// record per supply or Ethernet device that answers.
class ZqCommandDiscoverSupplies : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int EXECUTE_TIMEOUT_MS = 5000;

    Q_INVOKABLE ZqCommandDiscoverSupplies() = default;

    int argumentUse() const override { return USES_ADDRESS | USES_FORMAT | USES_TRANSLATE; }

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override;

    // The properties made from a discovery reply's version text; with
    // `versionWords` (a device that reports version words) its firmware
    // line's number is shown dotted.
    static QList<zq_device_property_t> versionProperties(const QString &versionString, const QString &translate,
                                                         bool versionWords = false);

public slots:
    void handleDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString macAddress,
                             QString vexaVersion, QString universe, QString versionString, QString idString);

private:
    QString m_pendingAddress;
    ListedDevices m_listed;
};
