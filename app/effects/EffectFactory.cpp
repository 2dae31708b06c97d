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

#include "dictionary/GuardedFileRead.h"
#include "dictionary/XmlNesting.h"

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

namespace {
// An effect document is a few kilobytes per effect, colour and light list:
// 16 MB holds shows for tens of thousands of lights.
constexpr qint64 MAX_EFFECT_FILE_BYTES = 16 * 1024 * 1024;

MetaEffect *refused(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return nullptr;
}

// The root container of a document handed to the parser as it is: a text,
// or bytes decoded as they say (a byte-order mark or the declaration's
// encoding, UTF-8 otherwise). The depth is measured before the parser sees
// it: a deep document costs the DOM minutes and its destruction the stack.
template <typename Document>
MetaEffect *readShow(const Document &document, MapModel *model, QString *reason)
{
    if (!XmlNesting::withinLimit(document))
        return refused(reason,
                       QStringLiteral("its elements are nested deeper than %1 levels").arg(XmlNesting::MAX_DEPTH));
    QDomDocument doc(QStringLiteral("mydocument"));
    QString message;
    if (!doc.setContent(document, false, &message))
        return refused(reason, QStringLiteral("it is not an XML document (%1)").arg(message));
    if (doc.childNodes().size() != 1)
        return refused(reason, QStringLiteral("it does not hold one effect"));
    QDomNode top = doc.firstChild();
    if (!top.isElement())
        return refused(reason, QStringLiteral("it does not hold one effect"));
    QDomElement element = top.toElement();
    if (element.tagName() != QLatin1String("effect"))
        return refused(reason, QStringLiteral("it does not hold one effect"));
    MetaEffect::resetNestingRefused();
    auto *root = new MetaEffect(model, ~quint64(0), &element);
    if (MetaEffect::nestingRefused()) {
        root->deleteAllChildren();
        delete root;
        MetaEffect::resetNestingRefused();
        return refused(reason, QStringLiteral("its effects are nested too deeply"));
    }
    return root;
}
} // namespace

MetaEffect *EffectFactory::loadShowString(QString text, MapModel *model, QString *reason)
{
    return readShow(text, model, reason);
}

MetaEffect *EffectFactory::loadShowFile(QString path, MapModel *model, QString *reason)
{
    QByteArray bytes;
    QString why;
    if (!GuardedFileRead::read(path, MAX_EFFECT_FILE_BYTES, &bytes, &why))
        return refused(reason, why);
    if (bytes.isEmpty())
        return refused(reason, QStringLiteral("it is empty"));
    return readShow(bytes, model, reason);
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
