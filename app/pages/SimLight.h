#pragma once

#include <QColor>
#include <QObject>

class Light;
class QAbstractGraphicsShapeItem;
class QGraphicsScene;

// One fixture in the light simulation: owns its dot in the scene, follows
// the light's position and repaints the dot from the light's colour. The
// light is watched, not owned: once the map model deletes it the dot is
// no longer touched.
class SimLight : public QObject
{
    Q_OBJECT

public:
    static constexpr double SceneOffset = 10.0;

    SimLight();
    SimLight(Light *light, QGraphicsScene *scene, int shape, double width, double height);
    ~SimLight() override;

    Light *getLight() const;
    QAbstractGraphicsShapeItem *item() const { return m_item; }
    void updateLight();
    // Ask ahead for what updateLight() reads: prefetchDot() for the dot's
    // own fields, then prefetch() for its light and item.
    static void prefetchDot(const SimLight *dot);
    void prefetch() const;

public slots:
    void handleUpdatedLightPosition(quint64 uid);

private:
    // What a repaint reads comes first, close together. The light is
    // cleared when it is destroyed.
    Light *m_light = nullptr;
    QAbstractGraphicsShapeItem *m_item = nullptr;
    const char *m_itemData = nullptr; // the item's private part
    // The fill of the last repaint (a new dot is black until its first).
    QColor m_fill;
    bool m_filled = false;
    QGraphicsScene *m_scene = nullptr;
    int m_shape = 0;
    double m_width = 0;
    double m_height = 0;
};
