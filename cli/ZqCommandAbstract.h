#pragma once

#include "ZqTypes.h"

#include "network/Protocol.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class DeviceDictionary;
class NetworkManager;
class PropertyMapper;
class VexaLightDataInterface;
class VexaReadInterface;
class VexaWriteInterface;

// Base of every VexaCLI command. A command is created in its worker thread by
// the executor from its command word, validated, run, and ends with
// finished(), either by itself or when its execute timer runs out.
class ZqCommandAbstract : public QObject
{
    Q_OBJECT

public:
    static constexpr int DEFAULT_EXECUTE_TIMEOUT_MS = 5000;

    // Exit statuses: 0 the command ran and printed its records (an OFFLINE
    // record is data), 1 wrong command line or no interface, 2 arguments
    // refused, 3 publish failed (dispatcher), 4 the command's own operation
    // failed (write not confirmed or not sent, update failed, map
    // file not readable).
    static constexpr int EXIT_OK = 0;
    static constexpr int EXIT_USAGE = 1;
    static constexpr int EXIT_REFUSED = 2;
    static constexpr int EXIT_OPERATION_FAILED = 4;

    ZqCommandAbstract();
    ~ZqCommandAbstract() override;

    void setCommandArguments(const zq_command_t &command);
    const zq_command_t &command() const { return m_command; }

    // The target and format options a command reads; their forms are checked
    // before validate(). Options a command does not read are not checked.
    enum ArgumentUse {
        USES_ADDRESS = 1,
        USES_DEVICE_SERIAL = 2,
        USES_FORMAT = 4,
        USES_TRANSLATE = 8
    };
    virtual int argumentUse() const { return USES_ADDRESS | USES_DEVICE_SERIAL | USES_FORMAT; }
    // Refuses (logs and returns false) an address, serial, format or
    // translate word that cannot be meant.
    bool checkArgumentForms() const;

    // The sockets of the selected interface the command sends or listens
    // through. A command that needs a socket whose thread could not be
    // started is not run.
    virtual QList<Protocol> socketsNeeded() const { return {Protocol::VEXA}; }
    // Logs an "[ERROR] " line for each needed socket that is missing and
    // returns false when one is.
    bool checkSocketsNeeded() const;

    virtual bool validate() = 0;
    virtual bool run() = 0;
    virtual void onCleanup() = 0;
    virtual void onExecuteTimerNotify() = 0;

    void cleanup();

    // Marks the command's own operation as failed: the run ends with
    // EXIT_OPERATION_FAILED. Call before finished().
    void markOperationFailed() { m_operationFailed = true; }
    bool operationFailed() const { return m_operationFailed; }
    int exitStatus() const { return m_operationFailed ? EXIT_OPERATION_FAILED : EXIT_OK; }

    void startExecuteTimer(int ms);
    void resetExecuteTimer();
    void stopExecuteTimer();
    bool isExecuteTimerActive() const;

    zq_device_property_t getDevicePropertyObject(const QString &serial, const QString &propertyName,
                                                 const QString &value);
    QString getDeviceType(const QString &serial) const;

    // Whether two serial-number texts name one device: 00120001, 0x120001,
    // 0120001 and 120001 do. Texts that are no serial number (or zero)
    // compare as texts, ignoring case and surrounding blanks.
    static bool sameSerialNumber(const QString &a, const QString &b);

    // Logs "[ERROR] Command "<word>" <tail>" at critical level.
    void logRefusal(const QString &tail) const;
    // Logs "Command "<word>" <tail>" at warning and info level.
    void logWarning(const QString &tail) const;
    void logInfo(const QString &tail) const;

signals:
    void finished();
    void publish(QString output);

public slots:
    void onExecuteTimer();

protected:
    // The device record in the format chosen by --format.
    QString format(const zq_device_t &device) const;
    // Scales a long command time-out by the library's time factor.
    static int scaledTimeout(int ms);
    QString quotedWord() const;
    // The device's token of a property name, looked up as a read does (its
    // tokens, secondary tokens and static tokens); empty when the serial does
    // not parse or names no model the dictionary holds.
    QString devicePropertyToken(const QString &serial, const QString &propertyName) const;
    // Refuses (logs and returns false) a property name that the device's model
    // does not have; a serial of no known model is left to the request.
    bool checkPropertyKnown() const;

    VexaReadInterface *m_readInterface = nullptr;
    VexaWriteInterface *m_writeInterface = nullptr;
    VexaLightDataInterface *m_lightDataInterface = nullptr;
    NetworkManager *m_networkManager = nullptr;
    PropertyMapper *m_propertyMapper = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;

    zq_command_t m_command;
    bool m_operationFailed = false;
    QStringList m_workList;

private:
    void dropTimer();

    QPointer<QTimer> m_executeTimer;
    int m_executeTimeout = DEFAULT_EXECUTE_TIMEOUT_MS;
};
