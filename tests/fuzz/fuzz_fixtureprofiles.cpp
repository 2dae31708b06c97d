// Arbitrary bytes into the fixture profiles reader, over the live sets.
#include "ProfileHandler.h"
#include "TristimulusFactory.h"

#include <QBuffer>
#include <QtCore5Compat/QXmlInputSource>
#include <QtCore5Compat/QXmlSimpleReader>

#include <cstddef>
#include <cstdint>

static void silentMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TristimulusFactory *factory = [] {
        qInstallMessageHandler(silentMessages);
        return TristimulusFactory::getInstance();
    }();
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), int(size));
    buffer.open(QIODevice::ReadOnly);
    ProfileHandler handler(factory);
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    QXmlInputSource source(&buffer);
    reader.parse(&source);
    return 0;
}
