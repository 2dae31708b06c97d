#pragma once

#include "Effect.h"
#include "EffectKind.h"

class Group;
struct CollapsedLightArray;

// Paints every light of its group with one colour on every frame.
class FixedColorEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(ZQColor m_color READ getColor WRITE setColor)

public:
    FixedColorEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::FixedColor); }
    quint32 getCycleTimeMS() const override { return 1000; }
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setColor(ZQColor color) { m_color = color; }
    ZQColor getColor() const { return m_color; }

protected:
    void readKey(int key, const QString &value) override;

private:
    Group *m_group = nullptr;
    ZQColor m_color;
    CollapsedLightArray *m_lightArray = nullptr;
};
