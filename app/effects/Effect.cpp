#include "Effect.h"

#include "CollapsedLightArray.h"
#include "EffectClock.h"
#include "EffectLightList.h"
#include "Light.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <QDomText>
#include <QTextStream>

const QHash<QString, int> Effect::s_parseMap = Effect::initParseMap();
bool Effect::s_screenColorsShown = true;

QHash<QString, int> Effect::initParseMap()
{
    static const char *const keys[] = {"effect",
                                       "type",
                                       "name",
                                       "eid",
                                       "gid",
                                       "transparency",
                                       "priority",
                                       "begin",
                                       "end",
                                       "fadein",
                                       "fadeout",
                                       "starttype",
                                       "startfixedtime",
                                       "startlinkeid",
                                       "startlinkstart",
                                       "startlinkoffset",
                                       "endtype",
                                       "endfixedtime",
                                       "endlinkeid",
                                       "endlinkstart",
                                       "endlinkoffset",
                                       "endcyclecount",
                                       "brightness",
                                       "loop",
                                       "color",
                                       "groupoffset",
                                       "reversedir",
                                       "reversecolor",
                                       "startcolor",
                                       "endcolor",
                                       "starttrans",
                                       "endtrans",
                                       "time",
                                       "temperature",
                                       "intensity",
                                       "inputType",
                                       "warm",
                                       "cool",
                                       "animationdir",
                                       "preload",
                                       "fps",
                                       "xoffset",
                                       "yoffset",
                                       "scale",
                                       "transcolor",
                                       "transenabled",
                                       "smooth",
                                       "imagefile",
                                       "cycletime",
                                       "startx",
                                       "starty",
                                       "endx",
                                       "endy",
                                       "startscale",
                                       "endscale",
                                       "fadetime",
                                       "cyclecount",
                                       "offset",
                                       "fgcolor",
                                       "bgcolor",
                                       "decay",
                                       "density",
                                       "sparklecolor",
                                       "sparkletrans",
                                       "fgtrans",
                                       "bgtrans",
                                       "width",
                                       "fwdtail",
                                       "revtail",
                                       "reverse",
                                       "wrap",
                                       "temperatureStart",
                                       "intensityStart",
                                       "inputTypeStart",
                                       "warmStart",
                                       "coolStart",
                                       "temperatureEnd",
                                       "intensityEnd",
                                       "inputTypeEnd",
                                       "warmEnd",
                                       "coolEnd",
                                       "centerx",
                                       "centery",
                                       "cycledir",
                                       "rainbowdir",
                                       "twist",
                                       "number",
                                       "clockwise",
                                       "text",
                                       "font",
                                       "fontsize",
                                       "bold",
                                       "italic"};
    QHash<QString, int> map;
    int id = 1;
    for (const char *key : keys)
        map.insert(QString::fromLatin1(key), id++);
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

void Effect::updateLights(const QDateTime &now, unsigned int frame)
{
    m_now = now;
    m_frame = frame;
    refreshLightsIfStale();
    if (m_running)
        internalUpdateLights();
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
    if (m_probe)
        m_probe(light, color, screen, int(m_priority));
    light->addZQColorProperty(color, int(m_priority), m_transparency, 1.0);
    if (s_screenColorsShown)
        light->setScreenColor(screen, int(m_priority));
}

void Effect::contributeColor(Light *light, const ZQColor &color, double transparency)
{
    if (!light)
        return;
    if (m_probe)
        m_probe(light, color, QColor(), int(m_priority));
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

void Effect::baseClassGetDomElement(QDomElement element)
{
    QDomDocument doc = element.ownerDocument();
    appendKey(doc, element, QStringLiteral("type"), m_type);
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
        readKey(s_parseMap.value(node.nodeName()), node.firstChild().nodeValue());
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
