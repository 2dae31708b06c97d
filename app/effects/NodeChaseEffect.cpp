#include "NodeChaseEffect.h"

#include "CollapsedLightArray.h"
#include "Group.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

using ZQColorPickerLib::ZQColorPickerUtils;

NodeChaseEffect::NodeChaseEffect(MapModel *model, quint64 gid)
    : Effect(model, gid)
    , m_fgColor(Qt::green)
    , m_bgColor(Qt::black)
{
}

quint32 NodeChaseEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
}

bool NodeChaseEffect::init()
{
    m_group = m_model ? m_model->getGroup(m_gid) : nullptr;
    if (m_group) {
        m_nodeCount = double(m_group->getChasingNodeCount());
        m_lightArray = m_group->getCollapsedLightArray();
    } else {
        m_lightArray = nullptr;
    }
    return true;
}

void NodeChaseEffect::setFgColor(ZQColor color)
{
    m_fgColor = color;
    init();
}

void NodeChaseEffect::setBgColor(ZQColor color)
{
    m_bgColor = color;
    init();
}

void NodeChaseEffect::setCycleTime(double seconds)
{
    m_cycleTime = seconds;
    reportCycleTime();
}

NodeChaseEffect::FrameColors NodeChaseEffect::frameColors() const
{
    return {m_fgColor, m_bgColor, ZQColorPickerUtils::getScreenRepresentationColor(m_fgColor),
            ZQColorPickerUtils::getScreenRepresentationColor(m_bgColor)};
}

qint64 NodeChaseEffect::cyclePeriod() const
{
    const qint64 T = truncate(m_cycleTime * 1000);
    return T < 0 ? -T : T;
}

void NodeChaseEffect::paintNode(int i, const ZQColor &color, const QColor &screen)
{
    Light **lights = m_lightArray->nodes[i];
    for (int l = 0; l < m_lightArray->nodeLightCounts[i]; ++l)
        contribute(lights[l], color, screen);
}

void NodeChaseEffect::appendColorKeys(QDomDocument &doc, QDomElement &element) const
{
    appendKey(doc, element, QStringLiteral("fgcolor"), m_fgColor.aName());
    appendKey(doc, element, QStringLiteral("bgcolor"), m_bgColor.aName());
}

void NodeChaseEffect::appendTransparencyKeys(QDomDocument &doc, QDomElement &element) const
{
    appendKey(doc, element, QStringLiteral("fgtrans"), m_fgTransparency ? "1" : "0");
    appendKey(doc, element, QStringLiteral("bgtrans"), m_bgTransparency ? "1" : "0");
}

void NodeChaseEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void NodeChaseEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 49:
        m_cycleTime = readDouble(value, 10.0);
        reportCycleTime();
        break;
    case 59: {
        const ZQColor color(value);
        m_fgColor = color.isValid() ? color : ZQColor(Qt::green);
        init();
        break;
    }
    case 60: {
        const ZQColor color(value);
        m_bgColor = color.isValid() ? color : ZQColor(Qt::black);
        init();
        break;
    }
    case 65:
        m_fgTransparency = readFlag(value);
        break;
    case 66:
        m_bgTransparency = readFlag(value);
        break;
    case 70:
        m_reverse = readFlag(value);
        break;
    default:
        break;
    }
}
