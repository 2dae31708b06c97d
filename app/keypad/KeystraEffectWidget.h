#pragma once

#include "KeystraEffectType.h"
#include "ZQColor.h"

#include <QWidget>

class KeystraEffect;

// Base of the six keypad effect editors. An editor shows one effect's values
// and writes every user edit straight into the effect's setters.
class KeystraEffectWidget : public QWidget
{
    Q_OBJECT

public:
    // Library that favourites are added to.
    static const char *const FavoritesLibrary;
    // Duration bounds, in seconds.
    static constexpr int MinSeconds = 1;
    static constexpr int MaxSeconds = 86399;

    KeystraEffectWidget(QWidget *parent, KeystraEffectType kind);

    KeystraEffectType kind() const { return m_kind; }

    // Loads an effect; false (editor unchanged) for none or one of another class.
    virtual bool setData(KeystraEffect *effect) = 0;
    virtual void clearPreviousSelection() {}
    virtual void setColorItemClicked(ZQColor color, QString uid);

    static int clampSeconds(int seconds);

public slots:
    void handleAddToFavorites(ZQColor color);

private:
    KeystraEffectType m_kind;
};
