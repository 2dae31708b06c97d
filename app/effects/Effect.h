#pragma once

#include "ZQColor.h"

#include <QColor>
#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class ContributionRecorder;
class EffectLightList;
class Group;
class Light;
class MapModel;
struct CollapsedLightArray;
class QTextStream;

// The abstract base of every light effect: one effect draws on one group of
// the map model and, on each frame, adds its colour to the group's lights.
// It holds the timeline settings its container computes begin and end from,
// the clock of the current frame, and reads and writes the keys every
// effect has in the effect XML.
class Effect : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString m_type READ getType)
    Q_PROPERTY(int m_begin READ beginProperty WRITE setBeginProperty)
    Q_PROPERTY(int m_end READ endProperty WRITE setEndProperty)
    Q_PROPERTY(unsigned m_fadein MEMBER m_fadein)
    Q_PROPERTY(unsigned m_fadeout MEMBER m_fadeout)

    friend class EffectEngine;
    friend class MetaEffect;

public:
    enum StartType {
        START_FIXED = 0,
        START_LINKED = 1
    };
    enum EndType {
        END_FIXED = 0,
        END_LINKED = 1,
        END_CYCLE_COUNT = 2
    };

    static constexpr quint32 NoEid = 4294967295u;
    static constexpr quint64 NoGroup = 4294967295u;

    Effect(MapModel *model, quint64 gid);
    ~Effect() override;

    virtual QDomElement getDomElement(QDomDocument doc) = 0;
    virtual int getTypeId() const = 0;
    virtual quint32 getCycleTimeMS() const = 0;
    virtual QList<quint64> groupList();
    virtual void resetStartDateTime();
    virtual void resetTransparency(double t);
    virtual bool init() = 0;
    virtual void internalUpdateLights() = 0;
    virtual void updateEndTime();
    virtual void load(QDomElement *element) = 0;

    // One frame at `now`; a recorder, when given, sees every colour this
    // effect and the effects it holds hand their lights in the frame.
    void updateLights(const QDateTime &now, unsigned int frame, ContributionRecorder *recorder = nullptr);

    qint64 getElapsedTime() const;
    qint64 getElapsedTime(const QDateTime &t) const;
    qint64 getTotalElapsedTime() const;
    qint64 getTotalElapsedTime(const QDateTime &t) const;
    qint64 msecsTo(const QDateTime &a, const QDateTime &b) const;
    void setStartDateTime(const QDateTime &t);
    void setStartDateTime();
    QDateTime startDateTime() const { return m_startDateTime; }

    bool operator<(const Effect &other) const { return m_priority < other.m_priority; }

    void baseClassLoad(QDomElement *element);
    void baseClassGetDomElement(QDomElement element);
    void save(QTextStream &stream);

    static const QHash<QString, int> s_parseMap;
    static QHash<QString, int> initParseMap();

    // Plain access to the shared fields.
    QString getName() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The kind table's name for this kind; the text read from a file for a
    // type id the table does not know.
    QString getType() const;
    quint64 getGid() const { return m_gid; }
    void setGid(quint64 gid) { m_gid = gid; }
    MapModel *getModel() const { return m_model; }
    double getTransparency() const { return m_transparency; }
    void setTransparency(double t) { m_transparency = t; }
    quint32 getPriority() const { return m_priority; }
    void setPriority(quint32 p) { m_priority = p; }
    quint32 getEid() const { return m_eid; }
    void setEid(quint32 eid) { m_eid = eid; }
    quint32 getBegin() const { return m_begin; }
    void setBegin(quint32 t) { m_begin = t; }
    quint32 getEnd() const { return m_end; }
    void setEnd(quint32 t) { m_end = t; }
    quint32 getFadeIn() const { return m_fadein; }
    void setFadeIn(quint32 t) { m_fadein = t; }
    quint32 getFadeOut() const { return m_fadeout; }
    void setFadeOut(quint32 t) { m_fadeout = t; }
    bool getRunning() const { return m_running; }
    void setRunning(bool on) { m_running = on; }
    qint32 getStartType() const { return m_starttype; }
    void setStartType(qint32 type) { m_starttype = type; }
    quint32 getStartLinkEid() const { return m_startlinkeid; }
    void setStartLinkEid(quint32 eid) { m_startlinkeid = eid; }
    quint32 getStartFixedTime() const { return m_startfixedtime; }
    void setStartFixedTime(quint32 t) { m_startfixedtime = t; }
    bool getStartLinkStart() const { return m_startlinkstart; }
    void setStartLinkStart(bool on) { m_startlinkstart = on; }
    double getStartLinkOffset() const { return m_startlinkoffset; }
    void setStartLinkOffset(double ms) { m_startlinkoffset = ms; }
    qint32 getEndType() const { return m_endtype; }
    void setEndType(qint32 type) { m_endtype = type; }
    quint32 getEndLinkEid() const { return m_endlinkeid; }
    void setEndLinkEid(quint32 eid) { m_endlinkeid = eid; }
    quint32 getEndFixedTime() const { return m_endfixedtime; }
    void setEndFixedTime(quint32 t) { m_endfixedtime = t; }
    bool getEndLinkStart() const { return m_endlinkstart; }
    void setEndLinkStart(bool on) { m_endlinkstart = on; }
    double getEndLinkOffset() const { return m_endlinkoffset; }
    void setEndLinkOffset(double ms) { m_endlinkoffset = ms; }
    quint32 getEndCycleCount() const { return m_endcyclecount; }
    void setEndCycleCount(quint32 n) { m_endcyclecount = n; }
    QDateTime getNow() const { return m_now; }
    quint32 getFrame() const { return m_frame; }

    // Whether the lights' on-screen colours are mixed each frame: only a
    // light simulation shows them (on unless switched off).
    static void setScreenColorsShown(bool shown) { s_screenColorsShown = shown; }
    static bool screenColorsShown() { return s_screenColorsShown; }

    // Value readers shared by the kinds: a flag is true for any int but 0.
    static bool readFlag(const QString &text);
    static double readDouble(const QString &text, double fallback);
    static quint32 readUInt(const QString &text, quint32 fallback);
    // A signed 32-bit text kept as its unsigned bit pattern.
    static quint32 readSignedBits(const QString &text, quint32 fallback);
    // A flag that is also true when the text does not parse.
    static bool readFlagOrTrue(const QString &text);
    // Any colour text QColor accepts; invalid when it accepts none.
    static QColor readQColor(const QString &text);
    static void appendKey(QDomDocument &doc, QDomElement &element, const QString &key, const QString &value);
    static QString number(double value) { return QString::number(value, 'g', 6); }
    // A double truncated toward zero; NaN gives 0 and values beyond the
    // 64-bit range stop at its ends, so texts like "inf" stay defined.
    static qint64 truncate(double x);

signals:
    void cycleTimeChanged(unsigned int newTime);
    void beginChanged();
    void endChanged();

protected:
    // Hands one light its colour and its on-screen colour for this frame.
    void contribute(Light *light, const ZQColor &color, const QColor &screen);
    // The same for kinds that set no on-screen colour.
    void contributeColor(Light *light, const ZQColor &color, double transparency);
    // One colour for every light of every node of the array.
    void contributeToAll(const CollapsedLightArray *array, const ZQColor &color, const QColor &screen);
    // Whether contribute reads its on-screen colour: a kind may skip making
    // it otherwise.
    bool screenColorsWanted() const { return s_screenColorsShown || m_recorder != nullptr; }
    // Cycle-time change of a setter: end by cycle count first, then the signal.
    void reportCycleTime();
    // Looks the kind's group and lights up again when the model deleted a
    // light or group or was cleared since they were taken; runs before each
    // frame and before other uses of the held pointers.
    void refreshLightsIfStale();
    virtual void refreshLights() {}
    // refreshLights of the kinds that keep their own light list: the group
    // looked up again and the lights by uid, or none without the group.
    void refreshGroupLights(Group *&group, EffectLightList &lights, int &lightCount) const;
    // Alpha of a fade from a start to an end at x (0 to 1) when either end is
    // transparent: 0 for both, x for a transparent start, 1 - x for a
    // transparent end, 1 for neither.
    static double fadeAlpha(bool startTransparent, bool endTransparent, double x);
    // The effect's transparency on a colour: with t above 0, the colour's
    // alpha times (1 - t) becomes the alpha of both colours.
    void fadeByTransparency(ZQColor &color, QColor &screen) const;
    // The same on each colour's own alpha.
    void scaleAlphas(ZQColor &color, QColor &screen) const;
    // A new <effect> element holding the keys every kind writes.
    QDomElement effectElement(QDomDocument &doc);
    // Reads the keys every kind has, then hands each child node, in document
    // order, to readChild with its key number (0 for a name not in the key
    // table).
    void loadKeys(QDomElement *element);
    // One child: its key number and text to readKey. A kind overrides it
    // only for children it reads by more than their key and text.
    virtual void readChild(const QDomNode &node, int key);
    virtual void readKey(int key, const QString &value);
    // b over a at t, and the same of their screen colours, the alpha faded
    // by the two transparent flags and then scaled by the transparency.
    void blendPair(const ZQColor &a, const ZQColor &b, const QColor &screenA, const QColor &screenB, double t,
                   bool aTransparent, bool bTransparent, ZQColor &color, QColor &screen) const;

    quint32 m_begin = 0;
    quint32 m_end = 0;
    quint32 m_fadein = 0;
    quint32 m_fadeout = 0;
    bool m_running = false;
    MapModel *m_model;
    QString m_name;
    QString m_type;
    quint64 m_gid;
    double m_transparency = 0.0;
    quint32 m_priority = 0;
    quint32 m_eid = NoEid;
    qint32 m_starttype = START_FIXED;
    quint32 m_startlinkeid = NoEid;
    quint32 m_startfixedtime = 0;
    bool m_startlinkstart = true;
    double m_startlinkoffset = 0.0;
    qint32 m_endtype = END_FIXED;
    quint32 m_endlinkeid = NoEid;
    quint32 m_endfixedtime = 0;
    bool m_endlinkstart = true;
    double m_endlinkoffset = 0.0;
    quint32 m_endcyclecount = 1;
    QDateTime m_lastUpdate;
    QDateTime m_now;
    quint32 m_frame = 0;
    // The current frame's recorder, if it has one.
    ContributionRecorder *m_recorder = nullptr;
    QDateTime m_startDateTime;

private:
    // One of the keys every kind has (2 to 22).
    void readBaseKey(int id, const QString &v);
    int beginProperty() const { return int(m_begin); }
    void setBeginProperty(int t);
    int endProperty() const { return int(m_end); }
    void setEndProperty(int t);

    bool m_lightsStale = false;
    static bool s_screenColorsShown;
};
