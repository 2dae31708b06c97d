// The RDM frames of RDMHelper against libola's serialiser and UID type, and
// libola-built replies through RDMHelper's checks.
#include <ola/io/ByteString.h>
#include <ola/rdm/RDMCommand.h>
#include <ola/rdm/RDMCommandSerializer.h>
#include <ola/rdm/UID.h>

#include "RDMHelper.h"
#include "RecordingDevice.h"
#include "dictionary/TimeScale.h"

#include <QTest>

#include <memory>

namespace {
constexpr quint64 CONTROLLER = 0x454E000000A1ull;
constexpr quint64 FIXTURE = 0x7A7012345678ull;

ola::rdm::UID olaUid(quint64 value)
{
    return ola::rdm::UID(quint16(value >> 32), quint32(value));
}

QByteArray packed(const ola::rdm::RDMCommand &command)
{
    ola::io::ByteString bytes;
    if (!ola::rdm::RDMCommandSerializer::PackWithStartCode(command, &bytes))
        return {};
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

// Captures requests and answers with a prepared reply.
class OracleDevice : public RecordingDevice
{
public:
    QList<QByteArray> sent;
    QByteArray reply;
    quint64 getRDMSerialNumber() override { return CONTROLLER; }
    bool sendRDMCommand(const quint8 *frame, quint16 length) override
    {
        sent.append(QByteArray(reinterpret_cast<const char *>(frame), length));
        return true;
    }
    bool sendRDMDiscover(const quint8 *frame, quint16 length) override { return sendRDMCommand(frame, length); }
    int recvRDMResponse(quint8 *buffer, quint16 &length) override
    {
        if (reply.isEmpty())
            return 2;
        const int n = qMin(int(reply.size()), int(length));
        memcpy(buffer, reply.constData(), size_t(n));
        length = quint16(reply.size());
        return 0;
    }
};
} // namespace

class ola_RDMOracle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TimeScale::setFactor(0.0); }
    void requests_data();
    void requests();
    void discovery();
    void uids();
    void replies_data();
    void replies();
};

void ola_RDMOracle::requests_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<int>("pid");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("get start address") << false << 0x00F0 << QByteArray();
    QTest::newRow("get personality description") << false << 0x00E1 << QByteArray(1, '\x02');
    QTest::newRow("set start address") << true << 0x00F0 << QByteArray::fromHex("012c");
    QTest::newRow("set 231 startup colours") << true << 0xA021 << QByteArray(231, '\xfe');
}

void ola_RDMOracle::requests()
{
    QFETCH(bool, set);
    QFETCH(int, pid);
    QFETCH(QByteArray, data);
    OracleDevice device;
    RDMHelper rdm(&device);
    quint8 buffer[255] = {};
    memcpy(buffer, data.constData(), size_t(data.size()));
    quint8 length = quint8(data.size());
    if (set)
        rdm.doSetCommandTransaction(1, FIXTURE, quint16(pid), buffer, length);
    else
        rdm.doGetCommandTransaction(1, FIXTURE, quint16(pid), buffer, length);
    QCOMPARE(device.sent.size(), 1);
    const auto *raw = reinterpret_cast<const uint8_t *>(data.constData());
    std::unique_ptr<ola::rdm::RDMRequest> request;
    if (set)
        request = std::make_unique<ola::rdm::RDMSetRequest>(olaUid(CONTROLLER), olaUid(FIXTURE), 1, 1, 0, quint16(pid),
                                                            raw, unsigned(data.size()));
    else
        request = std::make_unique<ola::rdm::RDMGetRequest>(olaUid(CONTROLLER), olaUid(FIXTURE), 1, 1, 0, quint16(pid),
                                                            raw, unsigned(data.size()));
    QCOMPARE(device.sent.at(0), packed(*request));

    // Both refuse parameter data beyond 231 bytes.
    const QByteArray tooLong(232, '\0');
    ola::rdm::RDMSetRequest oversized(olaUid(CONTROLLER), olaUid(FIXTURE), 1, 1, 0, 0xA021,
                                      reinterpret_cast<const uint8_t *>(tooLong.constData()), 232);
    QCOMPARE(ola::rdm::RDMCommandSerializer::RequiredSize(oversized), 0u);
    QVERIFY(
        !rdm.doSetCommandTransaction(1, FIXTURE, 0xA021, reinterpret_cast<const quint8 *>(tooLong.constData()), 232));
    QCOMPARE(device.sent.size(), 1);
}

void ola_RDMOracle::discovery()
{
    OracleDevice device;
    RDMHelper rdm(&device);
    quint64 uid = 0;
    rdm.discoverUniqueBranch(1, 0x000000000000ull, 0x7FFFFFFFFFFFull, uid);
    rdm.sendDiscoveryMute(1, FIXTURE);
    rdm.sendDiscoveryUnMute(1, RDMHelper::BROADCAST_UID, true);
    QCOMPARE(device.sent.size(), 3);
    std::unique_ptr<ola::rdm::RDMDiscoveryRequest> branch(
        ola::rdm::NewDiscoveryUniqueBranchRequest(olaUid(CONTROLLER), olaUid(0), olaUid(0x7FFFFFFFFFFFull), 1));
    std::unique_ptr<ola::rdm::RDMDiscoveryRequest> mute(
        ola::rdm::NewMuteRequest(olaUid(CONTROLLER), olaUid(FIXTURE), 2));
    std::unique_ptr<ola::rdm::RDMDiscoveryRequest> unmute(
        ola::rdm::NewUnMuteRequest(olaUid(CONTROLLER), ola::rdm::UID::AllDevices(), 3));
    QCOMPARE(device.sent.at(0), packed(*branch));
    QCOMPARE(device.sent.at(1), packed(*mute));
    QCOMPARE(device.sent.at(2), packed(*unmute));
}

void ola_RDMOracle::uids()
{
    for (const quint64 value : {CONTROLLER, FIXTURE, RDMHelper::BROADCAST_UID, quint64(0x12)}) {
        quint8 ours[6];
        RDMHelper::uid_from_uint64(value, ours);
        uint8_t theirs[6];
        olaUid(value).Pack(theirs, sizeof theirs);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(ours), 6), QByteArray(reinterpret_cast<char *>(theirs), 6));
        QCOMPARE(RDMHelper::uint64_from_uid(theirs), value);
    }
    QVERIFY(olaUid(RDMHelper::BROADCAST_UID).IsBroadcast());
}

void ola_RDMOracle::replies_data()
{
    QTest::addColumn<int>("transaction");
    QTest::addColumn<int>("responseType");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ack") << 1 << 0 << true;
    QTest::newRow("wrong transaction") << 2 << 0 << false;
    QTest::newRow("nack") << 1 << 2 << false;
}

void ola_RDMOracle::replies()
{
    QFETCH(int, transaction);
    QFETCH(int, responseType);
    QFETCH(bool, accepted);
    OracleDevice device;
    RDMHelper rdm(&device);
    const uint8_t address[2] = {0x01, 0x2C};
    ola::rdm::RDMGetResponse response(olaUid(FIXTURE), olaUid(CONTROLLER), quint8(transaction), quint8(responseType), 0,
                                      0, 0x00F0, address, 2);
    device.reply = packed(response);
    QCOMPARE(rdm.readDMXAddress(FIXTURE), accepted ? 300 : -1);
}

QTEST_GUILESS_MAIN(ola_RDMOracle)
#include "ola_rdmoracle.moc"
