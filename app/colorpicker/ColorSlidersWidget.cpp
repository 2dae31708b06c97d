#include "ColorSlidersWidget.h"

namespace ZQColorPickerLib {

ColorSlidersWidget::ColorSlidersWidget(QWidget* parent) : QWidget(parent) {}

} // namespace ZQColorPickerLib
