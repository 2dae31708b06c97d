// Arbitrary bytes as a map file: ZqMapProcessor::loadData with a processor
// of its own per input, every published record read back as JSON. The
// streamed reading publishes what process() publishes for the same bytes
// parsed into one DOM.

#include "ZqDataParser.h"
#include "ZqMapProcessor.h"
#include "dictionary/XmlMarkupBounds.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ZqMapProcessor processor;
    QStringList streamed;
    QObject::connect(&processor, &ZqMapProcessor::publish, [&streamed](const QString &text) {
        const zq_device_t device = ZqDataParser::stringToDevice(text);
        if (device.serial.isEmpty() || device.address.isEmpty())
            __builtin_trap(); // only complete records are published
        streamed.append(text);
    });
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool ok = processor.loadData(bytes);
    if (ok != processor.errorString().isEmpty())
        __builtin_trap(); // a refusal always has its reason

    if (!XmlMarkupBounds::withinBounds(bytes, nullptr)
        || ZqMapProcessor::nestingDepth(bytes, ZqMapProcessor::MAX_NESTING_DEPTH) > ZqMapProcessor::MAX_NESTING_DEPTH)
        return 0;
    QDomDocument doc;
    const bool parsed = doc.setContent(bytes);
    if (parsed != (ok || !processor.errorString().startsWith(QLatin1String("it is not well-formed"))))
        __builtin_trap(); // both readings take the same documents as well-formed
    if (!parsed)
        return 0;
    ZqMapProcessor whole;
    QStringList fromDom;
    QObject::connect(&whole, &ZqMapProcessor::publish, [&fromDom](const QString &text) { fromDom.append(text); });
    if (whole.process(&doc) != ok || fromDom != streamed)
        __builtin_trap();
    return 0;
}
