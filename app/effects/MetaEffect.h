#pragma once

#include "Effect.h"
#include "EffectKind.h"
#include "EffectLightList.h"

#include <QHash>
#include <QList>
#include <QSet>

class Light;
class QTextStream;

// The timeline container: runs child effects on a timeline measured from its
// own origin, switches them on and off at their begin and end, fades them in
// and out, raises their priority by its own and passes each frame on.
// Children are not owned; deleteAllChildren frees them.
class MetaEffect : public Effect
{
    Q_OBJECT

public:
    // Deepest nesting of containers a document may have.
    static constexpr int MaxNesting = 32;

    MetaEffect(MapModel *model, quint64 gid, QDomElement *element);
    ~MetaEffect() override;

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::Meta); }
    quint32 getCycleTimeMS() const override;
    void resetStartDateTime() override;
    void resetTransparency(double t) override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;
    virtual QList<quint64> groupList() const;

    void addChild(Effect *e);
    void insertEffect(Effect *e);
    void removeEffect(Effect *e);
    void deleteAllChildren();
    void clearEffectHash();
    QList<Effect *> getEffects() const { return m_effects; }
    Effect *getEffect(unsigned int eid) const;
    Effect *getCurrentEffect(quint64 t) const;
    void sortEffects();
    static bool compareItems(Effect *a, Effect *b);
    void initChildren();
    void stopChildren();
    void setBrightness(double b) { m_brightness = b; }
    double getBrightness() const { return m_brightness; }
    void setLoop(bool on) { m_loop = on; }
    bool getLoop() const { return m_loop; }
    void internalSave(QTextStream &stream);

    // True when a load since the last reset met a document nested deeper
    // than MaxNesting containers (the deep part is not read).
    static bool nestingRefused();
    static void resetNestingRefused();

public slots:
    void updateEffectTimes();
    void updateEffectTime(Effect *e);
    void updateEndTime() override;

signals:
    void updateEffectTimesComplete();
    void internalUpdateLightsComplete();

protected:
    void readChild(const QDomNode &node, int key) override;
    void readKey(int key, const QString &value) override;
    void refreshLights() override;

private:
    Effect *findChild(quint32 eid) const;
    // The linked time of e's start (start true) or end, 0 for a link that
    // closes a cycle.
    quint32 linkedTime(Effect *e, Effect *link, bool followBegin, double offset);

    bool m_loop = true;
    bool m_restart = false;
    double m_brightness = 1.0;
    QList<Effect *> m_effects;
    QHash<quint32, Effect *> m_effectHash;
    EffectLightList m_lights;
    // Children whose times are being computed in this pass.
    QSet<Effect *> m_computing;

    static int s_loadDepth;
    static bool s_nestingRefused;
};
