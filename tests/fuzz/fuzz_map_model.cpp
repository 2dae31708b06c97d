// Arbitrary text as a desktop map file: MapModel::loadFromString, one frame
// of output over what was read, a light deleted with its cascades, then the
// model saved to memory. What the saver writes must read back.

#include "Light.h"
#include "MapModel.h"
#include "ZQColor.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

static void silentMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(silentMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MapModel *model = new MapModel;
    model->clear();
    model->setPostSync(false);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!model->loadFromString(text, false))
        return 0;

    model->enableOutput(true);
    model->setUseTintlock3(size % 2 == 1);
    const ZQColor red = ZQColor::fromRgbF(1, 0, 0, 1);
    for (Light *light : model->getLights())
        light->addZQColorProperty(red, 1, 1, 1);
    model->updateLights();

    const QList<quint64> lights = model->getLights().keys();
    if (!lights.isEmpty())
        model->deleteLight(lights.first());
    model->updateGroups();

    const QByteArray saved = model->saveToByteArray();
    static MapModel *reread = new MapModel;
    reread->clear();
    if (!reread->loadFromString(QString::fromUtf8(saved), false))
        __builtin_trap(); // our own output reads back
    if (reread->getLights().size() != model->getLights().size()
        || reread->getDataSupplys().size() > model->getDataSupplys().size())
        __builtin_trap();
    return 0;
}
