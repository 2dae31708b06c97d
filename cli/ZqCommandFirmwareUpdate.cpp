#include "ZqCommandFirmwareUpdate.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/FirmwareTypes.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "firmware/Pathway2FirmwareUpdateInterface.h"
#include "firmware/RVRFirmwareUpdateInterface.h"
#include "firmware/TFTPFirmwareUpdateInterface.h"
#include "firmware/VexaFirmwareUpdateInterface.h"
#include "firmware/ZQDMXSecureFirmwareUpdateInterface.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

ZqCommandFirmwareUpdate::ZqCommandFirmwareUpdate() = default;

ZqCommandFirmwareUpdate::~ZqCommandFirmwareUpdate() = default;

bool ZqCommandFirmwareUpdate::validate()
{
    const zq_args_record_t &target = m_command.target;
    if (target.ipAddress.isEmpty() || m_command.options.fileName.isEmpty() || target.serialNumber.isEmpty()) {
        // Without serial numbers no method can be chosen.
        logRefusal(QStringLiteral("accepts following options: --ipAddress, --fileName and --serialNumber."));
        return false;
    }
    if (target.serialNumber.contains(QLatin1Char(',')))
        m_workList.append(target.serialNumber.split(QLatin1Char(','), Qt::KeepEmptyParts));
    else
        m_workList.append(target.serialNumber);

    const quint64 serial = ZQUtilities::serialNumberToInt(m_workList.first());
    const FirmwareUpdateType type =
        serial == 0 ? FirmwareUpdateType::NONE : m_deviceDictionary->getFirmwareUpdateType(serial);
    switch (type) {
    case FirmwareUpdateType::RVR:
        qDebug().noquote() << "Detected a RVR type, creating a RVRFirmwareUpdateInterface object.";
        m_updater = std::make_unique<RVRFirmwareUpdateInterface>();
        m_methodSilenceMs = RVRFirmwareUpdateInterface::longestSilentWaitMs();
        return true;
    case FirmwareUpdateType::TFTP:
        qDebug().noquote() << "Detected a TFTP type, creating a TFTPFirmwareUpdate object.";
        m_updater = std::make_unique<TFTPFirmwareUpdateInterface>();
        // The restart wait, then the rediscovery (five sync frames and its time-out).
        m_methodSilenceMs = TimeScale::scaled(TFTPFirmwareUpdateInterface::REBOOT_WAIT_MS)
                            + VexaReadInterface::DISCOVERY_SYNC_COUNT * VexaReadInterface::DISCOVERY_SYNC_PAUSE_MS
                            + TFTPFirmwareUpdateInterface::STATE_TIMEOUT_MS;
        return true;
    case FirmwareUpdateType::PATHWAY2:
        qDebug().noquote() << "Detected RDM type, creating a Pathway2FirmwareUpdateInterface object.";
        m_updater = std::make_unique<Pathway2FirmwareUpdateInterface>();
        // The fixtures' reset wait, the lights discovery, an ACK_TIMER wait and its request.
        m_methodSilenceMs = std::max({TimeScale::scaled(Pathway2FirmwareUpdateInterface::RESET_WAIT_MS),
                                      TimeScale::scaled(Pathway2FirmwareUpdateInterface::LIGHT_DISCOVERY_WINDOW_MS),
                                      Pathway2FirmwareUpdateInterface::MAX_ACK_TIMER_WAIT_MS
                                          + Pathway2FirmwareUpdateInterface::REQUEST_TIMEOUT_MS});
        return true;
    case FirmwareUpdateType::ZQDMX:
        qDebug().noquote() << "Detected Fixture type, using ZQDMXSecureFirmwareUpdateInterface";
        m_updater = std::make_unique<ZQDMXSecureFirmwareUpdateInterface>();
        // The restart wait of a .uu image, the lights discovery and the SFT query.
        m_methodSilenceMs = std::max({TimeScale::scaled(ZQDMXSecureFirmwareUpdateInterface::UU_RESTART_WAIT_MS),
                                      TimeScale::scaled(ZQDMXSecureFirmwareUpdateInterface::LIGHT_DISCOVERY_TIMEOUT_MS),
                                      TimeScale::scaled(ZQDMXSecureFirmwareUpdateInterface::SFT_QUERY_TIMEOUT_MS),
                                      ZQDMXSecureFirmwareUpdateInterface::NODE_DISCOVERY_TIMEOUT_MS});
        return true;
    case FirmwareUpdateType::NONE:
        break;
    }
    logRefusal(QStringLiteral("Unsupported type."));
    return false;
}

void ZqCommandFirmwareUpdate::onCleanup()
{
    m_ended = true;
    if (m_updater)
        disconnect(m_updater.get(), nullptr, this, nullptr);
}

int ZqCommandFirmwareUpdate::inactivityTimeout(int commandMs) const
{
    // The execute timer scales what it is given; the method's wait is real time.
    const double needed = double(m_methodSilenceMs + SILENCE_MARGIN_MS) / TimeScale::factor();
    return static_cast<int>(std::min(double(0x7fffffff), std::max(double(commandMs), std::ceil(needed))));
}

bool ZqCommandFirmwareUpdate::run()
{
    qDebug().noquote() << "Running Firmware Update";
    connect(m_updater.get(), &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
            &ZqCommandFirmwareUpdate::handleFirmwareUpdateStatus);
    connect(m_updater.get(), &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete, this,
            &ZqCommandFirmwareUpdate::handleFirmwareUpdateEnd);
    qDebug().noquote() << "Sending a scan command";
    // Started first: a method may end its run inside updateFirmware.
    startExecuteTimer(inactivityTimeout(EXECUTE_TIMEOUT_MS));
    m_updater->updateFirmware(m_command.target.ipAddress, m_workList, QString(), m_command.options.fileName);
    return true;
}

void ZqCommandFirmwareUpdate::handleFirmwareUpdateStatus(QString message)
{
    qInfo() << message;
    if (!m_ended)
        startExecuteTimer(inactivityTimeout(STATUS_TIMEOUT_MS));
}

void ZqCommandFirmwareUpdate::handleFirmwareUpdateEnd(bool success)
{
    if (m_ended)
        return;
    m_ended = true;
    stopExecuteTimer();
    qInfo().noquote() << "Firmware Update End";
    if (success)
        qInfo().noquote() << "Firmware update succeeded.";
    else
        qCritical().noquote() << "[ERROR] Firmware update failed.";
    emit finished();
}
