#pragma once

#include <QLineEdit>

namespace ZQWidgetsLib {

// A line edit for filter texts: placeholder "Filter" and a clear button.
class FilterBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit FilterBox(QWidget *parent = nullptr);
};

} // namespace ZQWidgetsLib
