// Arbitrary text as a keypad configuration file: each section goes to its
// reply parser (buttons into the scene model, without pushing to a keypad),
// then the model is written back as a file object, which must hold the five
// sections with whole numbers only.

#include "JSONHandler.h"
#include "TristimulusFactory.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstddef>
#include <cstdint>

static void silentMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

static void wholeNumbersOnly(const QJsonValue &value)
{
    if (value.isDouble() && value.toDouble() != std::floor(value.toDouble()))
        __builtin_trap();
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            wholeNumbersOnly(it.value());
    } else if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            wholeNumbersOnly(v);
    }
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
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonObject top = document.object();
    JSONHandler handler(false);
    handler.parseConfig(top.value("config").toObject());
    handler.parseStatus(top.value("status").toObject());
    handler.parseAmbient(top.value("ambient").toObject());
    handler.parseSupport(top.value("support").toObject());
    const QJsonObject buttons = top.value("buttons").toObject();
    for (int button = 0; button <= 9; ++button)
        handler.parseButton(buttons.value(QString::number(button)).toObject(), button);
    handler.parse(document, QStringLiteral("/api/v1/ifconfig.js"));

    const QJsonObject written = JSONHandler::fileObject();
    if (written.size() != 5)
        __builtin_trap();
    wholeNumbersOnly(written);
    return 0;
}
