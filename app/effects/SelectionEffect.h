#pragma once

#include "Effect.h"
#include "EffectKind.h"

#include <QHash>
#include <QPointer>

class Group;
struct CollapsedLightArray;

// Shows a selection on the installation: every light of the map model in a
// foreground colour when selected, else in a background colour. The
// selection changes through the slots; a highlight walks one group's nodes,
// one node per frame.
class SelectionEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(ZQColor m_fgColor READ getFgColor WRITE setFgColor)
    Q_PROPERTY(ZQColor m_bgColor READ getBgColor WRITE setBgColor)

public:
    static constexpr int ReservedLights = 15000;

    SelectionEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::Selection); }
    quint32 getCycleTimeMS() const override { return 1000; }
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setFgColor(ZQColor color);
    ZQColor getFgColor() const { return m_fgColor; }
    void setBgColor(ZQColor color);
    ZQColor getBgColor() const { return m_bgColor; }

    bool isSelected(quint64 uid) const { return m_selection.value(uid, false); }
    bool isKnown(quint64 uid) const { return m_selection.contains(uid); }
    int knownCount() const { return int(m_selection.size()); }
    bool highlightOn() const { return m_highlightOn; }
    int highlightPosition() const { return m_highlightPosition; }

public slots:
    void handleNewLight(quint64 uid);
    void handleUpdatedLight(quint64 uid);
    void handleDeletedLight(quint64 uid);
    void handleClearedMap();
    void setLightSelected(quint64 uid, bool selected);
    void setGroupSelected(quint64 gid, bool selected);
    void setDataSupplySelected(quint64 uid, bool selected);
    void highlightGroup(quint64 gid);
    void clearSelection();
    void selectAll();

signals:
    void lightSelectionChanged(quint64 uid, bool selected);

protected:
    void readKey(int key, const QString &value) override;

private:
    ZQColor m_fgColor;
    ZQColor m_bgColor;
    QHash<quint64, bool> m_selection;
    bool m_highlightOn = false;
    int m_highlightPosition = 0;
    CollapsedLightArray *m_highlightArray = nullptr;
    Group *m_highlightGroup = nullptr;
    // The group whose nodes the walk visits; its arrays are fetched afresh
    // each frame, so a rebuilt or deleted group leaves nothing dangling.
    QPointer<Group> m_highlightOwner;
};
