#include "SimLight.h"

#include "Light.h"
#include "ZQColor.h"
#include "ZQColorPickerUtils.h"

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHash>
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

// A dot item that shows where its private part lies, to be asked ahead.
template <class Item>
class DotItem : public Item
{
public:
    using Item::Item;
    const char *privateData() const { return reinterpret_cast<const char *>(this->d_ptr.data()); }
};

// Solid brushes shared by all dots of one colour: a repaint then neither
// allocates a brush per dot nor compares two of them field by field. The
// colour is compared whole, so two colours of one RGB value but another
// spec keep their own brushes.
const QBrush &solidBrush(const QColor &color)
{
    static QHash<QRgb, QBrush> brushes;
    constexpr int MaxBrushes = 4096;
    const QRgb key = color.rgba();
    auto it = brushes.find(key);
    if (it != brushes.end() && it->color() == color)
        return *it;
    if (it == brushes.end() && brushes.size() >= MaxBrushes)
        brushes.clear();
    return *brushes.insert(key, QBrush(color, Qt::SolidPattern));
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
    connect(light, &QObject::destroyed, this, [this] { m_light = nullptr; });
    connect(light, &Light::updatedLightPosition, this, &SimLight::handleUpdatedLightPosition);
    const QRectF rect(0, 0, int(width), int(height));
    // Only ellipses are asked for; any other kind draws as a rectangle.
    if (shape == 0) {
        auto *item = new DotItem<QGraphicsEllipseItem>(rect);
        m_itemData = item->privateData();
        m_item = item;
    } else {
        auto *item = new DotItem<QGraphicsRectItem>(rect);
        m_itemData = item->privateData();
        m_item = item;
    }
    const Geometry geometry = light->geometry();
    m_item->setPos(geometry.x + SceneOffset, geometry.y + SceneOffset);
    m_item->setPen(QPen(Qt::black));
    m_item->setBrush(solidBrush(QColor(Qt::black)));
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
    return m_light;
}

void SimLight::prefetchDot(const SimLight *dot)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(&dot->m_light);
    __builtin_prefetch(&dot->m_filled);
#else
    Q_UNUSED(dot)
#endif
}

void SimLight::prefetch() const
{
    if (m_light)
        m_light->prefetchScreenFields();
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(m_item);
    // A shape item's private part spans some 470 bytes; setting the brush
    // and the update it asks for read across all of it.
    if (m_itemData) {
        for (int offset = 0; offset < 512; offset += 64)
            __builtin_prefetch(m_itemData + offset);
    }
#endif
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
    const Light *light = m_light;
    if (light->hasScreenColor()) {
        color = light->getScreenColor();
        // The value's spec is read only where it matters.
        const auto yxy = [light] { return light->getZQColor().spec() == ZQColor::Yxy; };
        int grey = -1;
        if (light->getRawChannelCount() == 1) {
            grey = greyOf(color.red(), color.green(), color.blue());
        } else if (light->getTintlockIoMode() == IO_MODE_WHITE_A || light->getTintlockIoMode() == IO_MODE_WHITE_B) {
            if (!yxy()) {
                const int g = color.green() / 2;
                grey = greyOf(qMax(color.red(), g), g, qMax(color.blue(), g));
            }
        } else if (light->getTintlockProfileId() == PROFILE_TUNABLE_WHITE
                   || light->getLedChemistry() == CHEMISTRY_YW4) {
            if (!yxy())
                grey = greyOf(color.red(), color.green(), color.blue());
        }
        if (grey >= 0)
            color = QColor(grey, grey, grey, 255);
    } else if (light->hasZQColor()) {
        color = ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(light->getZQColor());
    }
    if (!m_filled || m_fill != color) {
        m_item->setBrush(solidBrush(color));
        m_fill = color;
        m_filled = true;
    }
    m_item->setVisible(true);
}
