#include "EffectFactory.h"

#include "ChasingRainbowEffect.h"
#include "CrossFadeEffect.h"
#include "CustomRainbowEffect.h"
#include "FixedColorEffect.h"
#include "FixedWhiteEffect.h"
#include "FlashEffect.h"
#include "ImageEffect.h"
#include "MetaEffect.h"
#include "RandomColorEffect.h"
#include "SelectionEffect.h"
#include "SparkleEffect.h"
#include "SparkleGroupEffect.h"
#include "StreakEffect.h"
#include "SweepEffect.h"
#include "WhiteCrossFadeEffect.h"
#include "XYBurstEffect.h"
#include "XYSpiralEffect.h"
#include "XYTextEffect.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>

namespace {

struct Kind
{
    int id;
    const char *name;
    const char *icon;
};

const Kind kKinds[] = {
    {0, "Fixed Color", ":/icons/fixedColor.svg"},
    {1, "Chasing Rainbow", ":/icons/chase.svg"},
    {2, "Cross Fade", ":/icons/crossFade.svg"},
    {3, "Custom Rainbow", ":/icons/chasingNodeEffect.svg"},
    {4, "White Fixed Color", ":/icons/whiteWash.svg"},
    {5, "Animation", ":/icons/videoEffect.svg"},
    {6, "Image Scroll", ":/icons/imageFade.svg"},
    {7, "Meta Effect", ":/icons/sparkle.svg"},
    {8, "Random Color", ":/icons/randomColor.svg"},
    {9, "Sparkle", ":/icons/sparkle.svg"},
    {10, "Sparkle Group", ":/icons/sparkle.svg"},
    {11, "Streak", ":/icons/streak.svg"},
    {12, "Sweep", ":/icons/sweep.svg"},
    {13, "White Cross Fade", ":/icons/sparkle.svg"},
    {14, "XYBurst", ":/icons/burst.svg"},
    {15, "XYSpiral", ":/icons/spiral.svg"},
    {16, "Text", ":/icons/text.svg"},
    {17, "Selection", ":/icons/sparkle.svg"},
};

} // namespace

const QHash<QString, int> EffectFactory::s_parseMap = EffectFactory::initParseMap();
const QHash<int, QString> EffectFactory::s_svgMap = EffectFactory::initSvgMap();

QHash<QString, int> EffectFactory::initParseMap()
{
    QHash<QString, int> map;
    for (const Kind &kind : kKinds)
        map.insert(QString::fromLatin1(kind.name), kind.id);
    return map;
}

QHash<int, QString> EffectFactory::initSvgMap()
{
    QHash<int, QString> map;
    for (const Kind &kind : kKinds)
        map.insert(kind.id, QString::fromLatin1(kind.icon));
    return map;
}

Effect *EffectFactory::effectMaker(const QString &type, MapModel *model, QDomElement *element)
{
    const auto it = s_parseMap.constFind(type);
    if (it == s_parseMap.constEnd()) {
        qDebug().noquote() << "Unsupported Effect Type: " + type;
        return nullptr;
    }
    const quint64 gid = Effect::NoGroup;
    switch (it.value()) {
    case 0:
        return new FixedColorEffect(model, gid, element);
    case 1:
        return new ChasingRainbowEffect(model, gid, element);
    case 2:
        return new CrossFadeEffect(model, gid, element);
    case 3:
        return new CustomRainbowEffect(model, gid, element);
    case 4:
        return new FixedWhiteEffect(model, gid, element);
    case 5:
        return new FlashEffect(model, gid, element);
    case 6:
        return new ImageEffect(model, gid, element);
    case 7:
        return new MetaEffect(model, gid, element);
    case 8:
        return new RandomColorEffect(model, gid, element);
    case 9:
        return new SparkleEffect(model, gid, element);
    case 10:
        return new SparkleGroupEffect(model, gid, element);
    case 11:
        return new StreakEffect(model, gid, element);
    case 12:
        return new SweepEffect(model, gid, element);
    case 13:
        return new WhiteCrossFadeEffect(model, gid, element);
    case 14:
        return new XYBurstEffect(model, gid, element);
    case 15:
        return new XYSpiralEffect(model, gid, element);
    case 16:
        return new XYTextEffect(model, gid, element);
    case 17:
        return new SelectionEffect(model, gid, element);
    }
    return nullptr;
}

Effect *EffectFactory::getEffectFromDom(QDomNode *node, MapModel *model)
{
    if (!node || node->isNull() || node->nodeName() != QLatin1String("effect"))
        return nullptr;
    QDomElement element = node->toElement();
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == QLatin1String("type"))
            return effectMaker(child.firstChild().nodeValue(), model, &element);
    }
    return nullptr;
}

MetaEffect *EffectFactory::loadShowString(QString text, MapModel *model)
{
    QDomDocument doc(QStringLiteral("mydocument"));
    if (!doc.setContent(text, false))
        return nullptr;
    if (doc.childNodes().size() != 1)
        return nullptr;
    QDomNode top = doc.firstChild();
    if (!top.isElement())
        return nullptr;
    QDomElement element = top.toElement();
    if (element.tagName() != QLatin1String("effect"))
        return nullptr;
    MetaEffect::resetNestingRefused();
    auto *root = new MetaEffect(model, ~quint64(0), &element);
    if (MetaEffect::nestingRefused()) {
        root->deleteAllChildren();
        delete root;
        MetaEffect::resetNestingRefused();
        return nullptr;
    }
    return root;
}

MetaEffect *EffectFactory::loadShowFile(QString path, MapModel *model)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return nullptr;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    if (text.isEmpty())
        return nullptr;
    return loadShowString(text, model);
}

QStringList EffectFactory::getEffectNames()
{
    return s_parseMap.keys();
}

int EffectFactory::getEffectType(QString name)
{
    return s_parseMap.value(name, 0);
}

QString EffectFactory::getEffectIcon(int id)
{
    return s_svgMap.value(id);
}
