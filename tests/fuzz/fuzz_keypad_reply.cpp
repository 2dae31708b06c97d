// Arbitrary bytes as a keypad HTTP reply, fed to the reply reader in pieces
// whose sizes come from the first bytes, then the document handed to the
// reply parser under each keypad path. The reader must agree with itself
// however the reply was cut.

#include "JSONHandler.h"
#include "KeypadHttpReply.h"
#include "TristimulusFactory.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

static void silentMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(silentMessages);
    TristimulusFactory::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int step = 1 + data[0] % 64;
    const int pathIndex = data[1] % 8;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));

    KeypadHttpReply whole;
    const bool wholeComplete = whole.feed(bytes);
    KeypadHttpReply pieces;
    bool piecesComplete = false;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        piecesComplete = pieces.feed(bytes.mid(at, step));
    if (wholeComplete != piecesComplete || whole.body() != pieces.body() || whole.isOk() != pieces.isOk())
        __builtin_trap();
    if (whole.contentLength() >= 0 && whole.body().size() > whole.contentLength())
        __builtin_trap();

    static const char *const paths[] = {"/api/v1/ifconfig.js", "/api/v1/status.js",  "/api/v1/ambient.js",
                                        "/api/v1/support.js",  "/api/v1/button3.js", "/api/v1/button8.js",
                                        "/api/v1/buttonX.js",  "/api/v1/reset.js"};
    const QJsonDocument document = whole.document();
    JSONHandler handler(false);
    handler.parse(document, QString::fromLatin1(paths[pathIndex]));
    volatile int sink = handler.activeButton();
    (void)sink;
    return 0;
}
