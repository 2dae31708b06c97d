#pragma once

#include "ContributionRecorder.h"
#include "Effect.h"
#include "EffectClock.h"
#include "Group.h"
#include "Light.h"
#include "MapModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// The keys every effect writes first, in the writer's order.
// clang-format off
inline const QStringList EFFECT_COMMON_KEYS{
    "type", "name", "eid", "gid", "transparency", "priority",
    "begin", "end", "fadein", "fadeout",
    "starttype", "startfixedtime", "startlinkeid", "startlinkstart", "startlinkoffset",
    "endtype", "endfixedtime", "endlinkeid", "endlinkstart", "endlinkoffset", "endcyclecount"};
// clang-format on

// A model of `nodes` lights, each its own node of one selection group, and a
// recorder of what an effect hands each light in a frame.
class EffectTestModel
{
public:
    static constexpr quint64 SelectionUid = 21317;

    explicit EffectTestModel(int nodes, int lightsPerNode = 1)
    {
        selection = new Group(MULTI_NODE_GROUP, SelectionUid, MapModel::SelectionGroupName);
        QList<quint64> children;
        quint64 uid = 1000;
        for (int n = 0; n < nodes; ++n) {
            QList<quint64> members;
            for (int k = 0; k < lightsPerNode; ++k) {
                auto *light = new Light(nullptr);
                light->setUID(uid++);
                light->setName(QStringLiteral("L%1.%2").arg(n).arg(k));
                light->resetProperties();
                model.addLight(light);
                lights.append(light);
                members.append(light->uid());
            }
            if (lightsPerNode == 1) {
                children.append(members.first());
            } else {
                auto *node = new Group(SINGLE_NODE_GROUP, uid++, QStringLiteral("node"));
                node->appendChildren(members);
                model.addGroup(node);
                children.append(node->uid());
            }
        }
        model.addGroup(selection);
        selection->appendChildren(children);
    }

    MapModel model;
    Group *selection;
    QList<Light *> lights;
};

// Contributions of one frame, by light.
struct Contribution
{
    ZQColor color;
    QColor screen;
    int priority = 0;
    int count = 0;
};

// Records what the effects it is attached to hand each light. Frames run
// through frameAt pass the shared hub, which hands each contribution to the
// recorder of the effect that made it.
class Recorder;

class RecorderHub : public ContributionRecorder
{
public:
    static RecorderHub &instance()
    {
        static RecorderHub hub;
        return hub;
    }
    void contributed(const Effect &effect, Light *light, const ZQColor &color, const QColor &screen,
                     int priority) override;
    QHash<const Effect *, Recorder *> recorders;
};

class Recorder
{
public:
    ~Recorder()
    {
        auto &hub = RecorderHub::instance().recorders;
        for (auto it = hub.begin(); it != hub.end();) {
            if (it.value() == this)
                it = hub.erase(it);
            else
                ++it;
        }
    }
    void attach(const Effect *effect) { RecorderHub::instance().recorders.insert(effect, this); }
    void record(Light *light, const ZQColor &color, const QColor &screen, int priority)
    {
        Contribution &c = seen[light];
        c.color = color;
        c.screen = screen;
        c.priority = priority;
        ++c.count;
        order.append(light);
    }
    void clear()
    {
        seen.clear();
        order.clear();
    }
    QHash<Light *, Contribution> seen;
    QList<Light *> order;
};

inline void RecorderHub::contributed(const Effect &effect, Light *light, const ZQColor &color, const QColor &screen,
                                     int priority)
{
    if (Recorder *recorder = recorders.value(&effect))
        recorder->record(light, color, screen, priority);
}

// Synthetic times: a fixed origin and offsets from it.
inline QDateTime testTime(qint64 ms)
{
    static const QDateTime origin = QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC);
    return origin.addMSecs(ms);
}

// One frame of an effect at `ms` after its origin (origin set to testTime(0)).
inline void frameAt(Effect *effect, qint64 ms, unsigned frame = 0)
{
    RecorderHub &hub = RecorderHub::instance();
    effect->updateLights(testTime(ms), frame, hub.recorders.isEmpty() ? nullptr : &hub);
}

// Runs /usr/bin/python3 with a script text and arguments; returns stdout.
inline QByteArray runPython(const QString &script, const QStringList &args = {}, int *exitCode = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}
