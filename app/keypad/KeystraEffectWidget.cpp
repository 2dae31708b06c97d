/*
 * Holds the shared parts of an effect editor: it keeps the effect kind, limits seconds to a fixed
 * range and adds favourite colours to the shared colour library.
 */
#include "KeystraEffectWidget.h"

#include "ZQColorLibrary.h"

#include <algorithm>

const char *const KeystraEffectWidget::FavoritesLibrary = "Project Swatches";

KeystraEffectWidget::KeystraEffectWidget(QWidget *parent, KeystraEffectType kind)
    : QWidget(parent)
    , m_kind(kind)
{
}

// Ignores the colour and text it is given.
void KeystraEffectWidget::setColorItemClicked(ZQColor, QString)
{
}

int KeystraEffectWidget::clampSeconds(int seconds)
{
    return std::clamp(seconds, MinSeconds, MaxSeconds);
}

void KeystraEffectWidget::handleAddToFavorites(ZQColor color)
{
    ZQColorLibrary::Instance()->createColor(color, QString(), QString::fromLatin1(FavoritesLibrary), QString(),
                                            QString());
}
