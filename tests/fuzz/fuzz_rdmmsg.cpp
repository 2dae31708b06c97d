// Arbitrary bytes into RDM parsing: RDMMsg from bytes, from a stream, and
// the RDM replies built from a datagram, each rendered afterwards.

#include "protocol/RDMMsg.h"
#include "protocol/VexaRdmGetReply.h"
#include "protocol/VexaRdmSetReply.h"

#include <QDataStream>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

// Decodes one input four ways: as a bare RDMMsg from bytes, as one read from a stream, and as the
// body of a GET and of a SET reply. Nothing is compared; the run only has to get through parsing
// and rendering without a crash.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("devicelib.protocol=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const RDMMsg parsed(bytes);
    // The volatile sink keeps the results in use, so the optimizer cannot drop the calls.
    volatile qsizetype sink = parsed.dump().size() + parsed.getStatus().size();

    RDMMsg streamed;
    QDataStream stream(bytes);
    streamed.deserialize(stream);
    sink = sink + streamed.getParameterData().size() + streamed.isMessageValid();

    // Twelve fixed header bytes come first so that the input lands in the body; the two headers
    // differ only in byte 6.
    const QByteArray getHeader = QByteArray::fromHex("0401DC4A0300040301000000");
    const QByteArray setHeader = QByteArray::fromHex("0401DC4A0300060301000000");
    const VexaRdmGetReply getReply(getHeader + bytes);
    sink = sink + getReply.toUserFormat().size() + getReply.isValid() + getReply.dump().size();
    const VexaRdmSetReply setReply(setHeader + bytes);
    sink = sink + setReply.isNAckMsg() + setReply.getValue().size();
    (void)sink;
    return 0;
}
