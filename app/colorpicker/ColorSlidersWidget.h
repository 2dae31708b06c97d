#pragma once

#include "ZQColor.h"

#include <QWidget>

namespace ZQColorPickerLib {

// Abstract base of the slider panels: each shows a colour on its sliders and
// emits colorChanged when the user moves one (never from setColor).
class ColorSlidersWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSlidersWidget(QWidget* parent = nullptr);

    virtual void setColor(ZQColor color) = 0;

signals:
    void colorChanged(ZQColor color);
};

} // namespace ZQColorPickerLib
