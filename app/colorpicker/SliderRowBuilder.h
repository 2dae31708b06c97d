#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QSlider;
class QSpinBox;
class QWidget;

namespace ZQColorPickerLib {

// Builds the rows of the slider panels: a label, a growing slider, a
// 62-pixel spin box and a 58-pixel label, spacing 3.
class SliderRowBuilder
{
public:
    struct Row
    {
        QLabel *label = nullptr;
        QSlider *slider = nullptr;
        QSpinBox *spinBox = nullptr;
        QLabel *rightLabel = nullptr;
    };

    // The outer layout of a panel: 304 x 96 by default, side margins 6, no row spacing.
    static QBoxLayout *panelLayout(QWidget *panel);
    static Row addRow(QWidget *panel, QBoxLayout *layout, const QString &name, const QString &text,
                      const QString &toolTip, int maximum, const QString &rightName, const QString &rightText);
};

} // namespace ZQColorPickerLib
