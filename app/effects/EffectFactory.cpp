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
#include "dictionary/XmlMarkupBounds.h"
#include "dictionary/XmlNesting.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>

namespace {

template <typename T>
Effect *make(MapModel *model, quint64 gid, QDomElement *element)
{
    return new T(model, gid, element);
}

// One row per kind: the type name its "type" key holds, its icon and the
// class that implements it.
struct Kind
{
    EffectKind kind;
    const char *name;
    const char *icon;
    Effect *(*build)(MapModel *, quint64, QDomElement *);
};

const Kind kKinds[] = {
    {EffectKind::FixedColor, "Fixed Color", ":/icons/fixedColor.svg", make<FixedColorEffect>},
    {EffectKind::ChasingRainbow, "Chasing Rainbow", ":/icons/chase.svg", make<ChasingRainbowEffect>},
    {EffectKind::CrossFade, "Cross Fade", ":/icons/crossFade.svg", make<CrossFadeEffect>},
    {EffectKind::CustomRainbow, "Custom Rainbow", ":/icons/chasingNodeEffect.svg", make<CustomRainbowEffect>},
    {EffectKind::FixedWhite, "White Fixed Color", ":/icons/whiteWash.svg", make<FixedWhiteEffect>},
    {EffectKind::Animation, "Animation", ":/icons/videoEffect.svg", make<FlashEffect>},
    {EffectKind::ImageScroll, "Image Scroll", ":/icons/imageFade.svg", make<ImageEffect>},
    {EffectKind::Meta, "Meta Effect", ":/icons/sparkle.svg", make<MetaEffect>},
    {EffectKind::RandomColor, "Random Color", ":/icons/randomColor.svg", make<RandomColorEffect>},
    {EffectKind::Sparkle, "Sparkle", ":/icons/sparkle.svg", make<SparkleEffect>},
    {EffectKind::SparkleGroup, "Sparkle Group", ":/icons/sparkle.svg", make<SparkleGroupEffect>},
    {EffectKind::Streak, "Streak", ":/icons/streak.svg", make<StreakEffect>},
    {EffectKind::Sweep, "Sweep", ":/icons/sweep.svg", make<SweepEffect>},
    {EffectKind::WhiteCrossFade, "White Cross Fade", ":/icons/sparkle.svg", make<WhiteCrossFadeEffect>},
    {EffectKind::XYBurst, "XYBurst", ":/icons/burst.svg", make<XYBurstEffect>},
    {EffectKind::XYSpiral, "XYSpiral", ":/icons/spiral.svg", make<XYSpiralEffect>},
    {EffectKind::Text, "Text", ":/icons/text.svg", make<XYTextEffect>},
    {EffectKind::Selection, "Selection", ":/icons/sparkle.svg", make<SelectionEffect>},
};

const Kind *kindOf(int id)
{
    for (const Kind &kind : kKinds) {
        if (typeId(kind.kind) == id)
            return &kind;
    }
    return nullptr;
}

} // namespace

const QHash<QString, int> EffectFactory::s_parseMap = EffectFactory::initParseMap();
const QHash<int, QString> EffectFactory::s_svgMap = EffectFactory::initSvgMap();

QHash<QString, int> EffectFactory::initParseMap()
{
    QHash<QString, int> map;
    for (const Kind &kind : kKinds)
        map.insert(QString::fromLatin1(kind.name), typeId(kind.kind));
    return map;
}

QHash<int, QString> EffectFactory::initSvgMap()
{
    QHash<int, QString> map;
    for (const Kind &kind : kKinds)
        map.insert(typeId(kind.kind), QString::fromLatin1(kind.icon));
    return map;
}

QString EffectFactory::typeName(int id)
{
    const Kind *kind = kindOf(id);
    return kind ? QString::fromLatin1(kind->name) : QString();
}

Effect *EffectFactory::effectMaker(const QString &type, MapModel *model, QDomElement *element)
{
    const auto it = s_parseMap.constFind(type);
    if (it == s_parseMap.constEnd()) {
        qDebug().noquote() << "Unsupported Effect Type: " + type;
        return nullptr;
    }
    const Kind *kind = kindOf(it.value());
    return kind ? kind->build(model, Effect::NoGroup, element) : nullptr;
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
    // Checked before any parser reads it, the depth scan's included.
    QString bound;
    if (!XmlMarkupBounds::withinBounds(document, &bound))
        return refused(reason, bound);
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
