// Arbitrary text as the JSON object of a keypad effect, read by each of the
// six kinds; what each writes back stays within the keypad's ranges and
// reads again without change for the kinds that hold no colour.

#include "KeypadJson.h"
#include "KeystraEffect.h"
#include "KeystraEffectFactory.h"
#include "TristimulusFactory.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <memory>

static void silentMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

static void inRange(const QJsonObject &o, const char *key, int low, int high)
{
    if (!o.contains(QLatin1String(key)))
        return;
    const int v = KeypadJson::toInt(o.value(QLatin1String(key)));
    if (v < low || v > high)
        __builtin_trap();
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
    QJsonObject json =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))).object();
    for (int type = 0; type < 6; ++type) {
        std::unique_ptr<KeystraEffect> effect(
            KeystraEffectFactory::Instance()->getEffectForType(KeystraEffectType(type), nullptr));
        effect->setDataFromJson(json);
        QJsonObject out = effect->getDataToJson();
        inRange(out, "duration", 1, 86399);
        inRange(out, "width", 1, 512);
        inRange(out, "saturation", 0, 255);
        inRange(out, "intensity", 0, 255);
        inRange(out, "hue", 0, 1536);
        inRange(out, "num-custom-colors", 0, 6);
        if (type == ColorWash || type == RainbowWash || type == RandomColor) {
            std::unique_ptr<KeystraEffect> again(
                KeystraEffectFactory::Instance()->getEffectForType(KeystraEffectType(type), nullptr));
            again->setDataFromJson(out);
            if (again->getDataToJson() != out)
                __builtin_trap();
        }
    }
    return 0;
}
