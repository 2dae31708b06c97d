/*
 * Adds nothing to the fixed-colour editor: the constructor hands both arguments to it.
 */
#include "VariableColorEffectWidget.h"

VariableColorEffectWidget::VariableColorEffectWidget(QWidget *parent, KeystraEffectType kind)
    : KeystraFixedColorEffectWidget(parent, kind)
{
}
