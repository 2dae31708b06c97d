#include "firmware/TFTPWriteRequest.h"

#include <cstring>

const char *const TFTPWriteRequest::FILE_NAME = "firmware";
const char *const TFTPWriteRequest::TRANSFER_MODE = "netascii";

namespace {

// The text and its terminating zero byte.
void writeZeroTerminated(QDataStream &stream, const char *text)
{
    const int length = static_cast<int>(std::strlen(text)) + 1;
    if (stream.writeRawData(text, length) != length)
        stream.setStatus(QDataStream::WriteFailed);
}

} // namespace

TFTPWriteRequest::TFTPWriteRequest()
    : TFTPHeader(OPCODE_WRQ)
{
}

void TFTPWriteRequest::serializeBody(QDataStream &stream) const
{
    writeZeroTerminated(stream, FILE_NAME);
    writeZeroTerminated(stream, TRANSFER_MODE);
}

void TFTPWriteRequest::deserializeBody(QDataStream &)
{
}
