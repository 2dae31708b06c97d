#pragma once

#include "KeystraFixedColorEffectWidget.h"

// Editor of a variable-colour effect: the fixed-colour editor.
class VariableColorEffectWidget : public KeystraFixedColorEffectWidget
{
public:
    VariableColorEffectWidget(QWidget *parent, KeystraEffectType kind);
};
