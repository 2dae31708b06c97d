/*
 * Gives a plain line edit its translated prompt and clear button.
 */
#include "FilterBox.h"

namespace ZQWidgetsLib {

FilterBox::FilterBox(QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(tr("Filter"));
    setClearButtonEnabled(true);
}

} // namespace ZQWidgetsLib
