#pragma once

#include "network/VexaLightDataInterface.h"

#include <QByteArray>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class LightOutputBackend;
class QTimer;

// The single light-output task: sends the pages' frames to the current
// light-output targets from a worker thread of its own.
class LightControlTask : public QObject
{
    Q_OBJECT

public:
    enum LightControlType : int {
        SEND_LIGHT_DATA = 0,
        IDENTIFY_LIGHT = 1
    };
    Q_ENUM(LightControlType)

    enum InterfaceType : int {
        ETHERNET = 0,
        USB = 1
    };
    Q_ENUM(InterfaceType)

    enum InterfaceProtocol : int {
        Vexa_v1 = 1,
        Vexa_v2 = 2
    };
    Q_ENUM(InterfaceProtocol)

    // One light-output target. The universe and the model flag take no part
    // in equality.
    struct OutputInterface
    {
        QString address; // supply IP address, or a USB DMX interface's uid in decimal
        quint64 serialNumber = 0;
        qint32 universe = 0;
        InterfaceType interfaceType = ETHERNET;
        InterfaceProtocol protocol = Vexa_v1;
        quint8 port = 0;
        bool model = false; // identify through the highlight frame, RDM fixtures too

        bool operator==(const OutputInterface &other) const
        {
            return address == other.address && serialNumber == other.serialNumber
                && interfaceType == other.interfaceType && protocol == other.protocol && port == other.port;
        }
        bool operator!=(const OutputInterface &other) const { return !(*this == other); }
    };

    static constexpr int FRAME_INTERVAL_MS = 25;
    static constexpr int IDENTIFY_INTERVAL_MS = 250;
    static constexpr int BLACK_FRAMES = 5;
    static constexpr int FRAME_SIZE = 512;

    explicit LightControlTask(QObject *parent = nullptr);
    explicit LightControlTask(LightControlType type);
    ~LightControlTask() override;

    int getLightControlTaskID() const;
    LightControlType getLightControlType() const;

    static LightControlType getLightControlType(const QString &text);
    static InterfaceType getInterfaceType(const QString &text);
    static QString getLightControlTypeString(const LightControlType &type);
    static QString getInterfaceTypeString(const InterfaceType &type);

public slots:
    void start();
    // Called from the task layer's thread.
    void pause(QStringList ipAddressList = QStringList());
    void resume(QStringList ipAddressList = QStringList());
    void handleToggleLightOutput(bool onOff);
    void handleActivePageIndex(int activePageIndex);
    void handleOutputInterfaceForLightOutput(QList<LightControlTask::OutputInterface> outputInterfaceList);
    void handleSelectedFixturesForLightOutput(QList<quint64> fixtureList);
    void handleDeselectedFixturesForLightOutput(QHash<QString, QList<quint64>> fixtureList);
    void handleFrameDataForLightOutput(QByteArray lightData);
    void handleSendDmxFrame(QString ip, quint16 startCode, quint16 timerVal, QByteArray dmxData);
    void handleSendPortOut(QString ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                           QByteArray dmxData);
    void handleSendBufferByUSBPortIndex(quint64 serialNumber, int port, QByteArray dmxData);
    // A tick's port-out frames: each held back as handleSendPortOut would,
    // the rest sent in one call.
    void handleSendPortOutFrames(QList<VexaLightDataInterface::PortOutFrame> frames);

signals:
    void signalStart(LightControlTask::LightControlType taskType, QStringList ipAddressList);
    void signalLog(int taskID, QString log);
    void signalStop(QStringList ipAddressList);
    void signalTaskStatus(int id, QString status);

private slots:
    void debounceSelectedDevicesForLightOutput();
    void sendBlackDataLightOutput();
    void sendFrameDataLightOutput();
    void sendEnableIdentifyLightOutput();
    void sendDisableIdentifyLightOutput();

private:
    enum Page {
        SETTINGS_PAGE = 0,
        ADDRESS_PAGE = 1,
        TEST_PAGE = 2,
        EFFECTS_PAGE = 3
    };

    void debounceSelectedInterfacesForLightOutput();
    void debounceSelectedFixturesForLightOutput();
    // One identify-off command for the fixtures queued under an address;
    // false when the entry was dropped because no port can carry it.
    bool processDisableIdentifyLightOutput(const QString &outputInterfaceAddress,
                                           const QList<OutputInterface> &outputInterfaceList);
    void sendFrame(const OutputInterface &port, const QByteArray &frame);
    // The same frame to every port in order; runs of port-out ports go out
    // as one batch each.
    void sendFrameToPorts(const QList<OutputInterface> &ports, const QByteArray &frame);
    void queueIdentifyOff(quint64 fixture, const QString &fallbackAddress);
    bool isPaused(const QString &address) const;
    bool mayForward(const QString &address) const;
    void startOutputTimerUnlessSettings();
    void stopPageOutput();
    void queueIdentifyOffForShownFixtures();
    void connectPageTimers(int page, int previous);
    void connectFrameTimers(bool sendsFrames);

    LightControlType m_lightControlType = SEND_LIGHT_DATA;
    LightOutputBackend *m_backend = nullptr;
    int m_taskId = 0;
    QTimer *m_outputTimer = nullptr;
    QTimer *m_blackoutTimer = nullptr;
    QTimer *m_identifyOffTimer = nullptr;
    int m_blackFrameCount = 0;
    QList<OutputInterface> m_outputInterfaces;
    QList<OutputInterface> m_pendingOutputInterfaces;
    QList<QString> m_outputAddresses;
    // The same addresses, for the check of every forwarded frame.
    QSet<QString> m_outputAddressSet;
    mutable QMutex m_pausedMutex;
    QList<QString> m_pausedAddresses;
    QList<OutputInterface> m_releasedInterfaces;
    QHash<quint64, qint32> m_identifyStates;
    // The port that carried each fixture's identify on: its identify off
    // goes out the same way.
    QHash<quint64, OutputInterface> m_identifyPorts;
    QHash<QString, QList<quint64>> m_deselectedFixtures;
    QList<quint64> m_selectedFixtures;
    QByteArray m_frameData;
    int m_activePageIndex = SETTINGS_PAGE;
    bool m_lightOutputEnabled = true;

    static int counter;
};

// Consistent with OutputInterface::operator==.
inline size_t qHash(const LightControlTask::OutputInterface &target, size_t seed = 0)
{
    return qHashMulti(seed, target.address, target.serialNumber, int(target.interfaceType), int(target.protocol),
                      target.port);
}

Q_DECLARE_METATYPE(LightControlTask::OutputInterface)
