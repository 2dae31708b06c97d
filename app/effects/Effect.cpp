#include "Effect.h"

#include "CollapsedLightArray.h"
#include "ContributionRecorder.h"
#include "EffectClock.h"
#include "EffectFactory.h"
#include "EffectLightList.h"
#include "Light.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <QDomText>
#include <QTextStream>

namespace {
struct ParseKey
{
    const char *key;
    int id;
};

// The effect XML keys and the ids the readers switch on.
const ParseKey kParseKeys[] = {{"effect", 1},
                               {"type", 2},
                               {"name", 3},
                               {"eid", 4},
                               {"gid", 5},
                               {"transparency", 6},
                               {"priority", 7},
                               {"begin", 8},
                               {"end", 9},
                               {"fadein", 10},
                               {"fadeout", 11},
                               {"starttype", 12},
                               {"startfixedtime", 13},
                               {"startlinkeid", 14},
                               {"startlinkstart", 15},
                               {"startlinkoffset", 16},
                               {"endtype", 17},
                               {"endfixedtime", 18},
                               {"endlinkeid", 19},
                               {"endlinkstart", 20},
                               {"endlinkoffset", 21},
                               {"endcyclecount", 22},
                               {"brightness", 23},
                               {"loop", 24},
                               {"color", 25},
                               {"groupoffset", 26},
                               {"reversedir", 27},
                               {"reversecolor", 28},
                               {"startcolor", 29},
                               {"endcolor", 30},
                               {"starttrans", 31},
                               {"endtrans", 32},
                               {"time", 33},
                               {"temperature", 34},
                               {"intensity", 35},
                               {"inputType", 36},
                               {"warm", 37},
                               {"cool", 38},
                               {"animationdir", 39},
                               {"preload", 40},
                               {"fps", 41},
                               {"xoffset", 42},
                               {"yoffset", 43},
                               {"scale", 44},
                               {"transcolor", 45},
                               {"transenabled", 46},
                               {"smooth", 47},
                               {"imagefile", 48},
                               {"cycletime", 49},
                               {"startx", 50},
                               {"starty", 51},
                               {"endx", 52},
                               {"endy", 53},
                               {"startscale", 54},
                               {"endscale", 55},
                               {"fadetime", 56},
                               {"cyclecount", 57},
                               {"offset", 58},
                               {"fgcolor", 59},
                               {"bgcolor", 60},
                               {"decay", 61},
                               {"density", 62},
                               {"sparklecolor", 63},
                               {"sparkletrans", 64},
                               {"fgtrans", 65},
                               {"bgtrans", 66},
                               {"width", 67},
                               {"fwdtail", 68},
                               {"revtail", 69},
                               {"reverse", 70},
                               {"wrap", 71},
                               {"temperatureStart", 72},
                               {"intensityStart", 73},
                               {"inputTypeStart", 74},
                               {"warmStart", 75},
                               {"coolStart", 76},
                               {"temperatureEnd", 77},
                               {"intensityEnd", 78},
                               {"inputTypeEnd", 79},
                               {"warmEnd", 80},
                               {"coolEnd", 81},
                               {"centerx", 82},
                               {"centery", 83},
                               {"cycledir", 84},
                               {"rainbowdir", 85},
                               {"twist", 86},
                               {"number", 87},
                               {"clockwise", 88},
                               {"text", 89},
                               {"font", 90},
                               {"fontsize", 91},
                               {"bold", 92},
                               {"italic", 93}};
} // namespace

const QHash<QString, int> Effect::s_parseMap = Effect::initParseMap();
bool Effect::s_screenColorsShown = true;

QHash<QString, int> Effect::initParseMap()
{
    QHash<QString, int> map;
    for (const auto &entry : kParseKeys)
        map.insert(QString::fromLatin1(entry.key), entry.id);
    return map;
}

Effect::Effect(MapModel *model, quint64 gid)
    : m_model(model)
    , m_name(QStringLiteral("Unnamed Effect"))
    , m_type(QStringLiteral("Generic Effect"))
    , m_gid(gid)
    , m_startDateTime(EffectClock::now())
{
    if (m_model) {
        // Deletions free the lights and the groups' arrays: held pointers
        // are looked up again before they are read.
        const auto stale = [this] { m_lightsStale = true; };
        connect(m_model, &MapModel::deletedLight, this, stale);
        connect(m_model, &MapModel::deletedGroup, this, stale);
        connect(m_model, &MapModel::clearedMap, this, stale);
    }
}

Effect::~Effect() = default;

QList<quint64> Effect::groupList()
{
    return {m_gid};
}

void Effect::resetStartDateTime()
{
    m_startDateTime = m_now;
}

void Effect::resetTransparency(double)
{
}

void Effect::updateEndTime()
{
}

void Effect::updateLights(const QDateTime &now, unsigned int frame, ContributionRecorder *recorder)
{
    m_now = now;
    m_frame = frame;
    m_recorder = recorder;
    refreshLightsIfStale();
    if (m_running)
        internalUpdateLights();
    m_recorder = nullptr;
    m_lastUpdate = now;
}

void Effect::refreshLightsIfStale()
{
    if (!m_lightsStale)
        return;
    m_lightsStale = false;
    refreshLights();
}

qint64 Effect::msecsTo(const QDateTime &a, const QDateTime &b) const
{
    if (!a.isValid() || !b.isValid())
        return 0;
    const qint64 ms = a.msecsTo(b);
    return ms > 0 ? ms : 0;
}

qint64 Effect::getElapsedTime() const
{
    return msecsTo(m_lastUpdate, m_now);
}

qint64 Effect::getElapsedTime(const QDateTime &t) const
{
    return msecsTo(m_lastUpdate, t);
}

qint64 Effect::getTotalElapsedTime() const
{
    return msecsTo(m_startDateTime, m_now);
}

qint64 Effect::getTotalElapsedTime(const QDateTime &t) const
{
    return msecsTo(m_startDateTime, t);
}

void Effect::setStartDateTime(const QDateTime &t)
{
    m_startDateTime = t;
}

void Effect::setStartDateTime()
{
    if (!m_lastUpdate.isValid())
        m_lastUpdate = EffectClock::now();
    m_startDateTime = m_lastUpdate;
}

void Effect::setBeginProperty(int t)
{
    m_begin = quint32(t);
    emit beginChanged();
}

void Effect::setEndProperty(int t)
{
    m_end = quint32(t);
    emit endChanged();
}

void Effect::contribute(Light *light, const ZQColor &color, const QColor &screen)
{
    if (!light)
        return;
    if (m_recorder)
        m_recorder->contributed(*this, light, color, screen, int(m_priority));
    light->addZQColorProperty(color, int(m_priority), m_transparency, 1.0);
    if (s_screenColorsShown)
        light->setScreenColor(screen, int(m_priority));
}

void Effect::contributeColor(Light *light, const ZQColor &color, double transparency)
{
    if (!light)
        return;
    if (m_recorder)
        m_recorder->contributed(*this, light, color, QColor(), int(m_priority));
    light->addZQColorProperty(color, int(m_priority), transparency, 1.0);
}

void Effect::contributeToAll(const CollapsedLightArray *array, const ZQColor &color, const QColor &screen)
{
    if (!array)
        return;
    for (int n = 0; n < array->nodeCount; ++n) {
        Light **lights = array->nodes[n];
        for (int i = 0; i < array->nodeLightCounts[n]; ++i)
            contribute(lights[i], color, screen);
    }
}

double Effect::fadeAlpha(bool startTransparent, bool endTransparent, double x)
{
    if (startTransparent && endTransparent)
        return 0;
    if (startTransparent)
        return x;
    if (endTransparent)
        return 1 - x;
    return 1;
}

void Effect::fadeByTransparency(ZQColor &color, QColor &screen) const
{
    if (m_transparency > 0) {
        const double a = color.alphaF() * (1.0 - m_transparency);
        color.setAlphaF(a);
        screen.setAlphaF(a);
    }
}

void Effect::scaleAlphas(ZQColor &color, QColor &screen) const
{
    if (m_transparency > 0) {
        color.setAlphaF(color.alphaF() * (1 - m_transparency));
        screen.setAlphaF(screen.alphaF() * (1 - m_transparency));
    }
}

void Effect::blendPair(const ZQColor &a, const ZQColor &b, const QColor &screenA, const QColor &screenB, double t,
                       bool aTransparent, bool bTransparent, ZQColor &color, QColor &screen) const
{
    color = ZQColor::blend(a, b, t);
    color.setAlphaF(color.alphaF() * fadeAlpha(aTransparent, bTransparent, t));
    ZQColor mixed = ZQColor::blend(ZQColor(screenA), ZQColor(screenB), t);
    mixed.setAlphaF(color.alphaF());
    screen = ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(mixed);
    scaleAlphas(color, screen);
}

void Effect::reportCycleTime()
{
    if (m_endtype == END_CYCLE_COUNT)
        updateEndTime();
    emit cycleTimeChanged(getCycleTimeMS());
}

bool Effect::readFlag(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v != 0;
}

qint64 Effect::truncate(double x)
{
    if (!(x == x))
        return 0;
    constexpr double limit = 9.0e18;
    if (x >= limit)
        return qint64(limit);
    if (x <= -limit)
        return -qint64(limit);
    return qint64(x);
}

double Effect::readDouble(const QString &text, double fallback)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : fallback;
}

quint32 Effect::readUInt(const QString &text, quint32 fallback)
{
    bool ok = false;
    const uint v = text.toUInt(&ok);
    return ok ? quint32(v) : fallback;
}

quint32 Effect::readSignedBits(const QString &text, quint32 fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? quint32(v) : fallback;
}

bool Effect::readFlagOrTrue(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return !ok || v != 0;
}

QColor Effect::readQColor(const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0)
    return QColor::fromString(text);
#else
    return QColor(text);
#endif
}

void Effect::appendKey(QDomDocument &doc, QDomElement &element, const QString &key, const QString &value)
{
    QDomElement child = doc.createElement(key);
    child.appendChild(doc.createTextNode(value));
    element.appendChild(child);
}

void Effect::baseClassLoad(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const int id = s_parseMap.value(node.nodeName(), 0);
        if (id < 2 || id > 22)
            continue;
        readBaseKey(id, node.firstChild().nodeValue());
    }
}

void Effect::readBaseKey(int id, const QString &v)
{
    bool ok = false;
    switch (id) {
    case 2:
        m_type = v;
        break;
    case 3:
        m_name = v;
        break;
    case 4:
        m_eid = readUInt(v, NoEid);
        break;
    case 5: {
        const qulonglong gid = v.toULongLong(&ok);
        m_gid = ok ? quint64(gid) : NoGroup;
        init();
        break;
    }
    case 6:
        m_transparency = readDouble(v, 0.0);
        break;
    case 7:
        m_priority = readUInt(v, 0);
        break;
    case 8:
        m_begin = readUInt(v, 0);
        break;
    case 9:
        m_end = readUInt(v, 0);
        break;
    case 10:
        m_fadein = readUInt(v, 0);
        break;
    case 11:
        m_fadeout = readUInt(v, 0);
        break;
    case 12: {
        const int t = v.toInt(&ok);
        m_starttype = ok ? t : 0;
        break;
    }
    case 13:
        m_startfixedtime = readUInt(v, 0);
        break;
    case 14:
        m_startlinkeid = readUInt(v, NoEid);
        break;
    case 15: {
        const int t = v.toInt(&ok);
        m_startlinkstart = !(ok && t == 0);
        break;
    }
    case 16:
        m_startlinkoffset = readDouble(v, 0.0);
        break;
    case 17: {
        const int t = v.toInt(&ok);
        m_endtype = ok ? t : 0;
        break;
    }
    case 18:
        m_endfixedtime = readUInt(v, 0);
        break;
    case 19:
        m_endlinkeid = readUInt(v, NoEid);
        break;
    case 20: {
        const int t = v.toInt(&ok);
        m_endlinkstart = !(ok && t == 0);
        break;
    }
    case 21:
        m_endlinkoffset = readDouble(v, 0.0);
        break;
    case 22:
        m_endcyclecount = readUInt(v, 1);
        break;
    }
}

QString Effect::getType() const
{
    const QString name = EffectFactory::typeName(getTypeId());
    return name.isEmpty() ? m_type : name;
}

void Effect::baseClassGetDomElement(QDomElement element)
{
    QDomDocument doc = element.ownerDocument();
    appendKey(doc, element, QStringLiteral("type"), getType());
    appendKey(doc, element, QStringLiteral("name"), m_name);
    appendKey(doc, element, QStringLiteral("eid"), QString::number(m_eid));
    appendKey(doc, element, QStringLiteral("gid"), QString::number(m_gid));
    appendKey(doc, element, QStringLiteral("transparency"), number(m_transparency));
    appendKey(doc, element, QStringLiteral("priority"), QString::number(m_priority));
    appendKey(doc, element, QStringLiteral("begin"), QString::number(m_begin));
    appendKey(doc, element, QStringLiteral("end"), QString::number(m_end));
    appendKey(doc, element, QStringLiteral("fadein"), QString::number(m_fadein));
    appendKey(doc, element, QStringLiteral("fadeout"), QString::number(m_fadeout));
    appendKey(doc, element, QStringLiteral("starttype"), QString::number(m_starttype));
    appendKey(doc, element, QStringLiteral("startfixedtime"), QString::number(m_startfixedtime));
    appendKey(doc, element, QStringLiteral("startlinkeid"), QString::number(m_startlinkeid));
    appendKey(doc, element, QStringLiteral("startlinkstart"), m_startlinkstart ? "1" : "0");
    appendKey(doc, element, QStringLiteral("startlinkoffset"), number(m_startlinkoffset));
    appendKey(doc, element, QStringLiteral("endtype"), QString::number(m_endtype));
    appendKey(doc, element, QStringLiteral("endfixedtime"), QString::number(m_endfixedtime));
    appendKey(doc, element, QStringLiteral("endlinkeid"), QString::number(m_endlinkeid));
    appendKey(doc, element, QStringLiteral("endlinkstart"), m_endlinkstart ? "1" : "0");
    appendKey(doc, element, QStringLiteral("endlinkoffset"), number(m_endlinkoffset));
    appendKey(doc, element, QStringLiteral("endcyclecount"), QString::number(m_endcyclecount));
}

void Effect::refreshGroupLights(Group *&group, EffectLightList &lights, int &lightCount) const
{
    group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (!group) {
        lights.clear();
        lightCount = 0;
        return;
    }
    lights.resolve(m_model);
}

QDomElement Effect::effectElement(QDomDocument &doc)
{
    QDomElement element = doc.createElement(QStringLiteral("effect"));
    baseClassGetDomElement(element);
    return element;
}

void Effect::loadKeys(QDomElement *element)
{
    if (!element || element->isNull())
        return;
    baseClassLoad(element);
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling())
        readChild(node, s_parseMap.value(node.nodeName()));
}

void Effect::readChild(const QDomNode &node, int key)
{
    readKey(key, node.firstChild().nodeValue());
}

void Effect::readKey(int, const QString &)
{
}

void Effect::save(QTextStream &stream)
{
    QDomDocument doc;
    const QDomElement element = getDomElement(doc);
    element.save(stream, 0);
}
