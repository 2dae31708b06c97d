#include "SimLight.h"

#include "Light.h"
#include "ZQColor.h"
#include "ZQColorPickerUtils.h"

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>

namespace {
constexpr int IO_MODE_WHITE_A = 16;
constexpr int IO_MODE_WHITE_B = 20;
constexpr int PROFILE_TUNABLE_WHITE = 26;
constexpr unsigned CHEMISTRY_YW4 = 15;

// Perceived brightness of an RGB colour, as one grey level.
int greyOf(int red, int green, int blue)
{
    return (11 * red + 16 * green + 5 * blue) / 32;
}
} // namespace

SimLight::SimLight() = default;

SimLight::SimLight(Light *light, QGraphicsScene *scene, int shape, double width, double height)
    : m_light(light)
    , m_scene(scene)
    , m_shape(shape)
    , m_width(width)
    , m_height(height)
{
    if (!light || !scene)
        return;
    connect(light, &Light::updatedLightPosition, this, &SimLight::handleUpdatedLightPosition);
    const QRectF rect(0, 0, int(width), int(height));
    // Only ellipses are asked for; any other kind draws as a rectangle.
    if (shape == 0)
        m_item = new QGraphicsEllipseItem(rect);
    else
        m_item = new QGraphicsRectItem(rect);
    const Geometry geometry = light->geometry();
    m_item->setPos(geometry.x + SceneOffset, geometry.y + SceneOffset);
    m_item->setPen(QPen(Qt::black));
    m_item->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    m_item->setVisible(true);
    scene->addItem(m_item);
}

SimLight::~SimLight()
{
    if (m_item) {
        if (QGraphicsScene *scene = m_item->scene())
            scene->removeItem(m_item);
        delete m_item;
    }
}

Light *SimLight::getLight() const
{
    return m_light.data();
}

void SimLight::handleUpdatedLightPosition(quint64 uid)
{
    Q_UNUSED(uid) // the position is read from the own light
    if (!m_light || !m_item)
        return;
    const Geometry geometry = m_light->geometry();
    m_item->setPos(geometry.x + SceneOffset, geometry.y + SceneOffset);
}

void SimLight::updateLight()
{
    if (!m_item || !m_light)
        return;
    // The outline is black from construction on and nothing else sets it,
    // so a repaint only looks at the fill.
    QColor color;
    const Light *light = m_light.data();
    if (light->hasScreenColor()) {
        color = light->getScreenColor();
        const bool yxy = light->getZQColor().spec() == ZQColor::Yxy;
        int grey = -1;
        if (light->getRawChannelCount() == 1) {
            grey = greyOf(color.red(), color.green(), color.blue());
        } else if (light->getTintlockIoMode() == IO_MODE_WHITE_A || light->getTintlockIoMode() == IO_MODE_WHITE_B) {
            if (!yxy) {
                const int g = color.green() / 2;
                grey = greyOf(qMax(color.red(), g), g, qMax(color.blue(), g));
            }
        } else if (light->getTintlockProfileId() == PROFILE_TUNABLE_WHITE
                   || light->getLedChemistry() == CHEMISTRY_YW4) {
            if (!yxy)
                grey = greyOf(color.red(), color.green(), color.blue());
        }
        if (grey >= 0)
            color = QColor(grey, grey, grey, 255);
    } else if (light->hasZQColor()) {
        color = ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(light->getZQColor());
    }
    if (!m_filled || m_fill != color) {
        m_item->setBrush(QBrush(color, Qt::SolidPattern));
        m_fill = color;
        m_filled = true;
    }
    m_item->setVisible(true);
}
