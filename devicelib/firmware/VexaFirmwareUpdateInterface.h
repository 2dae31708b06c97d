#pragma once

#include "dictionary/FirmwareTypes.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

// The one interface of every firmware-update method. A caller creates the
// method that fits the device, connects the three signals, starts one run
// with an update operation and learns everything else from the signals.
// Status lines read "Status: <word>, State: <step>, Details - <details>".
class VexaFirmwareUpdateInterface : public QObject
{
    Q_OBJECT

public:
    enum FirmwareUpdateState {
        FIRMWARE_UPDATE_STARTED = 0,
        FIRMWARE_UPDATE_FINISHED = 1,
    };
    Q_ENUM(FirmwareUpdateState)

    using AddressSerialPair = std::pair<QString, QString>;

    explicit VexaFirmwareUpdateInterface(QObject* parent = nullptr);
    ~VexaFirmwareUpdateInterface() override;

    virtual void updateFirmware(const QString& address, const QStringList& serialNumbers,
                                const QString& secondaryDevice, const QString& fileName) = 0;
    virtual void updateFirmware(const QString& address, bool discover, const QString& fileName) = 0;
    virtual void updateFirmwareMulti(const QList<AddressSerialPair>& targets, const QString& fileName) = 0;
    virtual void abort() = 0;

    // The method object for an update type; null (with the warning
    // "Unsupported type.") for NONE and for a method this library lacks.
    static std::unique_ptr<VexaFirmwareUpdateInterface> create(FirmwareUpdateType type);

    // A standard status line: "Status: " + status + ", State: " + step +
    // ", Details - " + details (for example "Failed", "Write Request", "IP:... Serial:...").
    static QString statusLine(const QString& status, const QString& step, const QString& details);

    // Registers FirmwareUpdateState for queued connections; done by every constructor.
    static void registerMetaTypes();

protected:
    // The key of the discovered light that a target serial names, or empty:
    // the serials compare as numbers, so a target with or without leading
    // zeros finds its light.
    static QString discoveredSerialOf(const QMap<QString, quint8>& lights, const QString& target);

signals:
    void signalFirmwareUpdateStatus(QString currentStatus);
    void signalFirmwareUpdateComplete(bool success = true);
    void signalUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                   QStringList serialNumbers);
};

Q_DECLARE_METATYPE(VexaFirmwareUpdateInterface::AddressSerialPair)
