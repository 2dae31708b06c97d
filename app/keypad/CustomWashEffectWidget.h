#pragma once

#include "ColorWashEffectWidget.h"

// Editor of a custom wash: duration, width, direction and a list of 2 to 6
// colours edited with the colour picker.
class CustomWashEffectWidget : public ColorWashEffectWidget
{
    Q_OBJECT

public:
    explicit CustomWashEffectWidget(QWidget *parent = nullptr, KeystraEffectType kind = CustomWash);

    bool setData(KeystraEffect *effect) override;

signals:
    void clearPreviousColorSelection();

protected:
    void relayClearSelection() override { emit clearPreviousColorSelection(); }
};
