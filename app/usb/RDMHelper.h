#pragma once

#include "protocol/RDMFrame.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

class USBDevice;

// The RDM controller of one USB DMX device: builds requests, hands them to
// the device's RDM transport, checks the replies, finds the fixtures on the
// line by binary search over the UID space and runs the GET and SET
// transactions behind the fixture properties.
class RDMHelper : public QObject
{
    Q_OBJECT

public:
    static constexpr quint64 BROADCAST_UID = 0xFFFFFFFFFFFFull;
    static constexpr int FRAME_SIZE = 258;
    static constexpr int MAX_PARAMETER_DATA = RDMFrame::MAX_PARAMETER_DATA_LENGTH;

    static constexpr quint8 CC_DISCOVERY = 0x10;
    static constexpr quint8 CC_DISCOVERY_RESPONSE = 0x11;
    static constexpr quint8 CC_GET = 0x20;
    static constexpr quint8 CC_GET_RESPONSE = 0x21;
    static constexpr quint8 CC_SET = 0x30;
    static constexpr quint8 CC_SET_RESPONSE = 0x31;

    static constexpr quint16 PID_DISC_UNIQUE_BRANCH = 0x0001;
    static constexpr quint16 PID_DISC_MUTE = 0x0002;
    static constexpr quint16 PID_DISC_UN_MUTE = 0x0003;
    static constexpr quint16 PID_DEVICE_INFO = 0x0060;
    static constexpr quint16 PID_DEVICE_MODEL_DESCRIPTION = 0x0080;
    static constexpr quint16 PID_MANUFACTURER_LABEL = 0x0081;
    static constexpr quint16 PID_SOFTWARE_VERSION_LABEL = 0x00C0;
    static constexpr quint16 PID_DMX_PERSONALITY = 0x00E0;
    static constexpr quint16 PID_DMX_PERSONALITY_DESCRIPTION = 0x00E1;
    static constexpr quint16 PID_DMX_START_ADDRESS = 0x00F0;
    static constexpr quint16 PID_IDENTIFY_DEVICE = 0x1000;
    static constexpr quint16 PID_CURVE = 0x0343;
    static constexpr quint16 PID_LED_CHEMISTRY = 0x9F02;
    static constexpr quint16 PID_STARTUP_COLORS = 0xA021;

    explicit RDMHelper(USBDevice *device);

    QList<quint64> discoverFixtures();
    void Find_Devices(int port, quint64 lower, quint64 upper);
    bool Quick_Find(int port, quint64 uid, quint64 lower, quint64 upper);
    int discoverUniqueBranch(int port, quint64 lower, quint64 upper, quint64 &uid);
    int sendDiscoveryMute(int port, quint64 uid);
    int sendDiscoveryUnMute(int port, quint64 uid, bool noReply);
    void sendDiscoveryUnMuteAll(int port);

    bool doGetCommandTransaction(int port, quint64 uid, quint16 pid, quint8 *data, quint8 &length);
    bool doSetCommandTransaction(int port, quint64 uid, quint16 pid, const quint8 *data, quint8 length);

    bool validatePacket(const quint8 *frame, quint64 uid, quint8 commandClass, quint16 pid) const;
    static bool validateDiscoverPacket(const quint8 *bytes, int count, quint64 &uid);
    // Fills bytes 0 to 23 with PDL 0, taking the next transaction number.
    void buildHeader(quint8 *frame, int port, quint64 destination, quint8 commandClass, quint16 pid);
    static quint16 computeChecksum(const quint8 *frame);
    static void addChecksum(quint8 *frame);
    static int getPacketLength(const quint8 *frame);
    int readReply(quint8 *buffer, quint16 &length);
    static QString formatSN(quint64 value);

    static void uid_from_uint64(quint64 value, quint8 out[6]);
    static quint64 uint64_from_uid(const quint8 uid[6]);

    int readDMXAddress(quint64 uid);
    bool programDMXAddress(quint64 uid, quint16 address);
    bool identifyFixture(quint64 uid, bool on);
    int getIdentifyFixture(quint64 uid);
    int getFixtureModelID(quint64 uid);
    int getFixtureFootprint(quint64 uid);
    QString getFixtureModelDescription(quint64 uid);
    QString getFixtureManufacturerDescription(quint64 uid);
    QString getFixtureVersion(quint64 uid);
    int getFixturePersonality(quint64 uid);
    bool setFixturePersonality(quint64 uid, int personality);
    QStringList getFixturePersonalityList(quint64 uid);
    int getFixtureChannelCount(quint64 uid);
    int getFixtureDimmingCurve(quint64 uid);
    bool setFixtureDimmingCurve(quint64 uid, int curve);
    QList<quint8> getFixtureStartupColors(quint64 uid);
    bool setFixtureStartupColors(quint64 uid, const QList<quint8> &colors);
    int getFixtureLEDChemistry(quint64 uid);

    quint8 transactionNumber() const { return m_transaction; }
    static bool isMakersOwn(const QString &description);

    static std::atomic<bool> transactionInProgress;

signals:
    void progressHasBeenMade();

private:
    // Sends one GET or SET request and reads its reply into `frame` (FRAME_SIZE
    // bytes), checked against the request; a SET to every fixture reads none.
    bool commandTransaction(int port, quint64 uid, quint8 commandClass, quint16 pid, const quint8 *data, quint8 length,
                            quint8 *frame);
    // A discovery mute or un-mute; without a reply when `noReply`.
    int discoveryCommand(int port, quint64 uid, quint16 pid, bool noReply);
    // A whole reply of `length` bytes that answers the last request.
    bool validReply(const quint8 *frame, quint16 length, quint64 uid, quint8 commandClass, quint16 pid) const;
    bool sendAndReceive(const quint8 *frame, bool discover, int waitMs, quint8 *reply, quint16 &length, int &result);

    USBDevice *m_device;
    quint8 m_transaction = 0;
    QList<quint64> m_found;
    QSet<quint64> m_unmutable;
};
