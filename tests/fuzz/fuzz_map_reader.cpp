// Arbitrary bytes as a map file: ZqMapProcessor::loadData with a processor
// of its own per input, every published record read back as JSON.

#include "ZqDataParser.h"
#include "ZqMapProcessor.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QObject>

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
    QObject::connect(&processor, &ZqMapProcessor::publish, [](const QString &text) {
        const zq_device_t device = ZqDataParser::stringToDevice(text);
        if (device.serial.isEmpty() || device.address.isEmpty())
            __builtin_trap(); // only complete records are published
    });
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool ok = processor.loadData(bytes);
    if (ok != processor.errorString().isEmpty())
        __builtin_trap(); // a refusal always has its reason
    return 0;
}
