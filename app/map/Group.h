/*
 * Declares a group as a list of uids plus several caches derived from it through the model. The
 * uid list is the lasting state; pointers, arrays, bounds and profiles can be rebuilt from it at
 * any time. Getters fill a missing cache and update methods rebuild an existing one, so array
 * pointers should be fetched when needed, not kept. A map has to be set before any of these yields
 * lights.
 */
#pragma once

#include "CollapsedLightArray.h"
#include "GroupTypeEnum.h"
#include "LightProfile.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class Light;
class MapFileNode;
class MapFileWriter;
class MapModel;

// A named, ordered list of child uids that effects run on. Children are group
// uids; a light's own group carries the light's uid, so a light uid stands for
// the light. The arrays handed out are cached and rebuilt on request.
class Group : public QObject
{
    Q_OBJECT

public:
    explicit Group(QDomElement *element);
    Group(GroupTypeEnum type, quint64 uid, const QString &name);
    ~Group() override;

    // Tag table of the "g" reader: tag to field id.
    static QHash<QString, int> initParseMap();

    bool setMap(MapModel *map);

    quint64 uid() const { return m_uid; }
    void setUID(quint64 uid);
    QString name() const { return m_name; }
    void setName(const QString &name);
    GroupTypeEnum groupType() const { return m_groupType; }
    void setGroupType(GroupTypeEnum type);
    int getNodeOrder() const { return m_nodeOrder; }
    void setNodeOrder(int order);
    QString getNodeOrderName() const;

    bool appendChild(quint64 uid);
    bool appendChildren(QList<quint64> uids);
    bool removeChild(quint64 uid);
    void removeAllChildren();
    bool swapChildren(QList<quint64> uids);
    bool swapChildren(QList<Light *> lights);
    bool containsGroup(quint64 uid) const;
    QList<quint64> getChildList() const { return m_children; }

    // Uids in child order, with a light reached along two paths listed twice.
    QList<quint64> getAllLights() const;
    int getChasingNodeCount() const;
    void createChildPointers();
    CollapsedLightArray *getCollapsedLightArray();
    void updateCollapsedLightArray();
    // `count` receives the number of entries; entries can be null.
    Light **getFlatLightArray(int &count);
    void updateFlatLightArray();
    void getBounds(double &minX, double &minY, double &maxX, double &maxY);
    void updateBounds();
    QList<LightProfile> getLightProfiles();
    LightProfile getMostCommonLightProfile();

    // Drops every cached array (collapsed, flat, child pointers, bounds,
    // profiles); the next read rebuilds from the model.
    void invalidateCaches();

    QDomElement getDomElement(QDomDocument doc) const;
    // Shared with getDomElement, so both give the same content.
    void writeElement(MapFileWriter &writer) const;
    void load(QDomElement *element);
    void load(const MapFileNode &element);

public slots:
    void handleUpdatedLight(quint64 uid);

signals:
    void msg(const QString &s);
    void updatedGroup(quint64 uid);

private:
    void notifyUpdated();
    void initStartingPointMap();
    void clearChildPointers();
    void clearFlatLightArray();
    void childrenChanged();
    // Here and in the private builders below, `visited` holds the groups on the current path and
    // must be passed on through recursion.
    void collectLights(QList<quint64> &out, QSet<const Group *> &visited) const;
    int chasingNodeCount(QSet<const Group *> &visited) const;
    void buildChildPointers(QSet<const Group *> &visited);
    void buildCollapsedLightArray(QSet<const Group *> &visited);
    CollapsedLightArray *collapsedFor(QSet<const Group *> &visited);

    QList<quint64> m_children;
    // Owned array of groups that are not owned; null when the count is 0.
    Group **m_childPointers = nullptr;
    int m_childPointerCount = 0;
    // Separate from the pointer, since a built array may rightly be empty.
    bool m_childPointersValid = false;
    // Filled for a light's own group only, and null otherwise.
    Light *m_singleLight = nullptr;
    CollapsedLightArray *m_collapsedLightArray = nullptr;
    Light **m_flatLightArray = nullptr;
    int m_flatLightCount = 0;
    // Tells an empty group's built array from one not built yet.
    bool m_flatLightArrayValid = false;
    QHash<int, QString> m_startingPointNames;
    GroupTypeEnum m_groupType = static_cast<GroupTypeEnum>(0);
    quint64 m_uid = 0;
    QString m_name;
    // Not owned; without it the group keeps its uids but resolves none.
    MapModel *m_map = nullptr;
    bool m_boundsValid = false;
    double m_minX = 0;
    double m_minY = 0;
    double m_maxX = 0;
    double m_maxY = 0;
    int m_nodeOrder = 40;
    // Profiles in the order first met; the counts in the next field share its indexes.
    QList<LightProfile> m_lightProfiles;
    QList<int> m_lightProfileCounts;
    LightProfile m_mostCommonProfile;

    static const QHash<QString, int> s_parseMap;
};
