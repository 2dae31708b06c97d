// Arbitrary bytes into VexaMessageProcessor::messageReceived, with every
// decoded message read by its receivers.
//
// The first input byte picks the form: odd values put a valid header with one
// of the decoded message types in front of the rest, so that the bodies are
// reached; even values feed the rest unchanged.

#include "ProtocolDecodeDriver.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

constexpr quint16 TYPES[] = {0x0001, 0x0002, 0x0003, 0x0005, 0x0006, 0x000A, 0x000B, 0x000F, 0x0101,
                             0x0102, 0x0103, 0x0105, 0x0106, 0x0108, 0x0109, 0x0201, 0x0202, 0x0203,
                             0x0204, 0x0206, 0x0207, 0x0208, 0x0303, 0x0304, 0x0305, 0x0306};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("devicelib.protocol=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ProtocolDecodeDriver driver;
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if ((data[0] & 1) == 0) {
        driver.feed(rest);
        return 0;
    }
    const quint16 type = TYPES[(data[0] >> 1) % std::size(TYPES)];
    QByteArray datagram = QByteArray::fromHex("0401DC4A0100000001000000");
    datagram[6] = char(type);
    datagram[7] = char(type >> 8);
    driver.feed(datagram + rest);
    return 0;
}
