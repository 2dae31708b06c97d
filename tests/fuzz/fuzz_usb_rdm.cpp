// Arbitrary bytes as the widget's RDM reply: GET and SET transactions, mute
// and discovery replies, and the discovery-reply decoder.
#include "RDMHelper.h"
#include "USBDevice.h"
#include "dictionary/TimeScale.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>

namespace {
// Takes the widget's place under RDMHelper: the sends report success and do nothing, and each
// receive answers with the same fuzz input. The entry point lends it the input by pointer, runs a
// GET, a SET, a mute and a discovery through one helper, then gives the raw bytes straight to the
// discovery decoder.
class ReplyDevice : public USBDevice
{
public:
    ReplyDevice()
        : USBDevice(BRIDGELET_PRO)
    {
    }
    const uint8_t *reply = nullptr;
    size_t size = 0;

    bool livePlay(quint8, const quint8 *, int) override { return true; }
    bool sendBufferByPortIndex(int, unsigned int, const uchar *, int) override { return true; }
    quint64 getRDMSerialNumber() override { return 0x454E00000001ull; }
    bool sendRDMCommand(const quint8 *, quint16) override { return true; }
    bool sendRDMDiscover(const quint8 *, quint16) override { return true; }
    int recvRDMResponse(quint8 *buffer, quint16 &length) override
    {
        // An empty input returns here with buffer and length untouched.
        if (size == 0)
            return 2;
        // On entry length is the buffer's capacity, on return the input's full size: with room for
        // 255, a 600-byte input copies 255 and reports 600.
        const size_t n = size < length ? size : length;
        std::memcpy(buffer, reply, n);
        length = quint16(size > 0xFFFF ? 0xFFFF : size);
        return 0;
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TimeScale::setFactor(0.0);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReplyDevice device;
    device.reply = data;
    device.size = size;
    RDMHelper rdm(&device);
    // Make the replies' transaction numbers match now and then.
    quint8 buffer[255] = {};
    quint8 length = 0;
    rdm.doGetCommandTransaction(1, 0x7A7000000001ull, RDMHelper::PID_DEVICE_MODEL_DESCRIPTION, buffer, length);
    // Sends the first two bytes of the shared buffer, zero unless the GET wrote there.
    rdm.doSetCommandTransaction(1, 0x7A7000000001ull, RDMHelper::PID_DMX_START_ADDRESS, buffer, 2);
    rdm.sendDiscoveryMute(1, 0x7A7000000001ull);
    quint64 uid = 0;
    rdm.discoverUniqueBranch(1, 0, 0xFFFFFFFFFFFEull, uid);
    // Clamped because a larger size would not fit the int parameter.
    RDMHelper::validateDiscoverPacket(data, int(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), uid);
    return 0;
}
