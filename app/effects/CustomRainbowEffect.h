#pragma once

#include "Effect.h"
#include "EffectKind.h"
#include "colorEntry.h"

#include <QHash>
#include <QList>

#include <vector>

class Group;
struct CollapsedLightArray;

// Runs the group's nodes through a user palette: each entry is held, then
// faded into the next, the last into the first; every node is one group
// offset further along the palette. The effect owns its palette entries.
class CustomRainbowEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(double m_groupOffset READ getGroupOffset WRITE setGroupOffset)
    Q_PROPERTY(QList<colorEntry *> m_palette READ getColorEntryList WRITE setPaletteColors)
    Q_PROPERTY(unsigned m_totalTime READ getCycleTimeMS)
    Q_PROPERTY(bool m_reverseDir READ getReverseDir WRITE setReverseDir)

public:
    CustomRainbowEffect(MapModel *model, quint64 gid, QDomElement *element);
    ~CustomRainbowEffect() override;

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::CustomRainbow); }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void refreshCycleTime();
    void setGroupOffset(double seconds);
    double getGroupOffset() const { return m_groupOffset; }
    QList<colorEntry *> getColorEntryList() const { return m_palette; }
    void setPaletteColors(QList<colorEntry *> list);
    void addColorEntryItem(colorEntry *entry);
    void removeColorEntryItem(int index);
    void setReverseDir(bool reverse);
    bool getReverseDir() const { return m_reverseDir; }

    void setColorEntryItemColor(int index, ZQColor color);
    ZQColor getColorEntryItemColor(int index) const;
    void setColorEntryItemTransparency(int index, double t);
    double getColorEntryItemTransparency(int index) const;
    void setColorEntryItemWhite(int index, int white);
    int getColorEntryItemWhite(int index) const;
    void setColorEntryItemDuration(int index, double seconds);
    double getColorEntryItemDuration(int index) const;
    void setColorEntryItemFade(int index, double seconds);
    double getColorEntryItemFade(int index) const;

    // The cycle time internalUpdateLights works with.
    quint32 totalTime() const { return m_totalTime; }

protected:
    void readChild(const QDomNode &node, int key) override;
    void readKey(int key, const QString &value) override;

private:
    bool inPalette(int index) const { return index >= 0 && index < m_palette.size(); }
    void freeEntriesNotIn(const QList<colorEntry *> &keep);
    // One palette key: part is the name before its first '_'.
    void readPaletteKey(colorEntry *entry, const QString &part, const QString &value);

    Group *m_group = nullptr;
    quint32 m_totalTime = 0;
    double m_groupOffset = 1.0;
    bool m_reverseDir = false;
    QList<colorEntry *> m_palette;
    CollapsedLightArray *m_lightArray = nullptr;

    // Per frame: the entries' screen colours, and the colours of each
    // palette time already drawn.
    struct Drawn
    {
        ZQColor color;
        QColor screen;
    };
    std::vector<QColor> m_entryScreens;
    QHash<quint32, Drawn> m_drawn;
};
