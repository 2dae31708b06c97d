#include "ZqCommandFirmwareUpdate.h"

#include "ZqInterruptWatcher.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/FirmwareTypes.h"
#include "dictionary/GuardedFileRead.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "firmware/FirmwareImageFile.h"
#include "firmware/Pathway2FirmwareUpdateInterface.h"
#include "firmware/RVRFirmwareUpdateInterface.h"
#include "firmware/TFTPFirmwareUpdateInterface.h"
#include "firmware/VexaFirmwareUpdateInterface.h"
#include "firmware/ZQDMXSecureFirmwareUpdateInterface.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

ZqCommandFirmwareUpdate::ZqCommandFirmwareUpdate() = default;

ZqCommandFirmwareUpdate::~ZqCommandFirmwareUpdate() = default;

QList<Protocol> ZqCommandFirmwareUpdate::socketsNeeded() const
{
    if (m_tftpMethod)
        return {Protocol::VEXA, Protocol::TFTP};
    return {Protocol::VEXA};
}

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
        m_tftpMethod = true;
        // The restart wait, then the rediscovery (five sync frames and its
        // time-out), or the longest wait for a block sent again.
        m_methodSilenceMs = std::max(TimeScale::scaled(TFTPFirmwareUpdateInterface::REBOOT_WAIT_MS)
                                         + VexaReadInterface::DISCOVERY_SYNC_COUNT
                                             * VexaReadInterface::DISCOVERY_SYNC_PAUSE_MS
                                         + TFTPFirmwareUpdateInterface::STATE_TIMEOUT_MS,
                                     TFTPFirmwareUpdateInterface::REPEAT_WAIT_MAX_MS);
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
    // From here on an interrupt ends the process as it would without us. Later:
    // the watcher may be the sender of the running slot.
    if (m_interruptWatcher) {
        m_interruptWatcher->stop();
        disconnect(m_interruptWatcher.get(), nullptr, this, nullptr);
        m_interruptWatcher.release()->deleteLater();
    }
    if (m_updater)
        disconnect(m_updater.get(), nullptr, this, nullptr);
}

QString ZqCommandFirmwareUpdate::imageFileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("does not exist");
    if (info.isDir())
        return QStringLiteral("is a folder");
    if (!info.isFile())
        return QStringLiteral("is not a regular file");
    // Opened the way that never waits: a pipe swapped in after the checks
    // above is refused, not waited on.
    QFile file;
    QString why;
    switch (GuardedFileRead::open(path, &file, &why)) {
    case GuardedFileRead::Opened::Yes:
        break;
    case GuardedFileRead::Opened::NotRegular:
        return QStringLiteral("is not a regular file");
    case GuardedFileRead::Opened::Failed:
        return QStringLiteral("cannot be read (%1)").arg(why);
    }
    // No device takes a larger image; the methods refuse it unread as well.
    if (file.size() > FirmwareImageFile::MAX_BYTES)
        return QStringLiteral("is larger than %1").arg(GuardedFileRead::sizeText(FirmwareImageFile::MAX_BYTES));
    char byte = 0;
    if (file.read(&byte, 1) < 0)
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    return QString();
}

QString ZqCommandFirmwareUpdate::stepOf(const QString &statusLine)
{
    static const QRegularExpression state(QStringLiteral("State: ([^,]+)"));
    const QRegularExpressionMatch match = state.match(statusLine);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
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
    m_interruptWatcher = std::make_unique<ZqInterruptWatcher>();
    connect(m_interruptWatcher.get(), &ZqInterruptWatcher::interrupted, this,
            &ZqCommandFirmwareUpdate::handleInterrupt);
    // The method reads its image in this thread, where the watcher cannot
    // report until the read is over: the read itself stops.
    FirmwareImageFile::setStopCheck(&ZqInterruptWatcher::interruptRaised);
    const QString problem = imageFileProblem(m_command.options.fileName);
    if (!problem.isEmpty()) {
        // The method reports the file in its own words as well.
        qCritical().noquote()
            << QStringLiteral("[ERROR] Firmware image file \"%1\" %2.").arg(m_command.options.fileName, problem);
        markOperationFailed();
    }
    // Started first: a method may end its run inside updateFirmware.
    startExecuteTimer(inactivityTimeout(EXECUTE_TIMEOUT_MS));
    m_updater->updateFirmware(m_command.target.ipAddress, m_workList, QString(), m_command.options.fileName);
    return true;
}

void ZqCommandFirmwareUpdate::handleFirmwareUpdateStatus(QString message)
{
    qInfo() << message;
    const QString step = stepOf(message);
    if (!step.isEmpty())
        m_step = step;
    // After an interrupt only the abort wait runs.
    if (!m_ended && !m_interrupted)
        startExecuteTimer(inactivityTimeout(STATUS_TIMEOUT_MS));
}

void ZqCommandFirmwareUpdate::handleFirmwareUpdateEnd(bool success)
{
    if (m_ended)
        return;
    m_ended = true;
    stopExecuteTimer();
    // A signal that came while the method held the thread (in its image
    // read, say) is reported here: the method has already ended on it.
    const int pending = m_interruptWatcher && !m_interrupted ? m_interruptWatcher->takePending() : 0;
    if (pending != 0) {
        m_interrupted = true;
        qCritical().noquote() << QStringLiteral("[ERROR] Firmware update interrupted by %1; the update ended before "
                                                "it could be aborted.")
                                     .arg(ZqInterruptWatcher::signalName(pending));
    }
    qInfo().noquote() << "Firmware Update End";
    if (success && !m_interrupted && !operationFailed()) {
        qInfo().noquote() << "Firmware update succeeded.";
    } else {
        qCritical().noquote() << "[ERROR] Firmware update failed.";
        markOperationFailed();
    }
    emit finished();
}

void ZqCommandFirmwareUpdate::handleInterrupt(int signalNumber)
{
    if (m_ended)
        return;
    const QString name = ZqInterruptWatcher::signalName(signalNumber);
    if (m_interrupted) {
        qCritical().noquote() << QStringLiteral("[ERROR] %1 again: ending without waiting for the abort.").arg(name);
        endNow();
        return;
    }
    m_interrupted = true;
    qCritical().noquote()
        << QStringLiteral("[ERROR] Firmware update interrupted by %1 %2; aborting the update.").arg(name, whereText());
    markOperationFailed();
    // The method may end inside abort(); the wait is armed before.
    startExecuteTimer(ABORT_WAIT_MS);
    m_updater->abort();
}

void ZqCommandFirmwareUpdate::onExecuteTimerNotify()
{
    // The base ends the command after this.
    m_ended = true;
    markOperationFailed();
    if (m_interrupted)
        qCritical().noquote() << "[ERROR] The update method did not end after the abort; the update state of the "
                                 "devices is unknown.";
    else
        qCritical().noquote() << "[ERROR] Firmware update timed out: the method reported nothing in time; the update "
                                 "state of the devices is unknown.";
}

QString ZqCommandFirmwareUpdate::whereText() const
{
    return m_step.isEmpty() ? QStringLiteral("before its first step") : QStringLiteral("at step \"%1\"").arg(m_step);
}

void ZqCommandFirmwareUpdate::endNow()
{
    m_ended = true;
    markOperationFailed();
    stopExecuteTimer();
    emit finished();
}
