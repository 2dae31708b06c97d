// Arbitrary text as an effect document: EffectFactory::loadShowString, the
// timeline's times, a few frames on a small model, then the document saved
// again. What the writer writes must read back.

#include "EffectClock.h"
#include "EffectFactory.h"
#include "Group.h"
#include "Light.h"
#include "MapModel.h"
#include "MetaEffect.h"
#include "ZQColorPickerUtils.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstddef>
#include <cstdint>

static void silentMessages(QtMsgType, const QMessageLogContext &, const QString &)
{
}

static MapModel *makeModel()
{
    auto *model = new MapModel;
    auto *selection = new Group(MULTI_NODE_GROUP, 1, MapModel::SelectionGroupName);
    model->addGroup(selection);
    for (quint64 uid = 100; uid < 106; ++uid) {
        auto *light = new Light(nullptr);
        light->setUID(uid);
        light->resetProperties();
        model->addLight(light);
        selection->appendChild(uid);
    }
    return model;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    qInstallMessageHandler(silentMessages);
    // The screen colours' tables are built once, before the first input.
    ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(ZQColor(Qt::red));
    EffectClock::setSource([] { return QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MapModel *model = makeModel();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    MetaEffect *root = EffectFactory::loadShowString(text, model);
    if (!root)
        return 0;
    root->init();
    root->initChildren();
    root->updateEffectTimes();
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);
    root->setStartDateTime(t0);
    for (int frame = 0; frame < 4; ++frame)
        root->updateLights(t0.addMSecs(qint64(frame) * 977 + qint64(size)), unsigned(frame));
    model->updateLights();

    QString saved;
    {
        QTextStream stream(&saved);
        root->save(stream);
    }
    MetaEffect *again = EffectFactory::loadShowString(saved, model);
    // Our own output reads back. A child may drop out: its "type" key names
    // the kind it writes, and a later duplicate of that key may name another.
    if (!again || again->getEffects().size() > root->getEffects().size())
        __builtin_trap();
    again->deleteAllChildren();
    delete again;
    root->deleteAllChildren();
    delete root;
    return 0;
}
