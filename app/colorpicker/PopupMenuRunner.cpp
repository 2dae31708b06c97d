/*
 * Routes a menu request to an installed callback, or to QMenu::exec while that callback, a
 * function-local static shared by all callers, is empty.
 */
#include "PopupMenuRunner.h"

#include <QMenu>

namespace ZQColorPickerLib {

namespace {

PopupMenuRunner::Runner &installedRunner()
{
    static PopupMenuRunner::Runner runner;
    return runner;
}

} // namespace

void PopupMenuRunner::exec(QMenu &menu, const QPoint &globalPos)
{
    if (installedRunner())
        installedRunner()(menu, globalPos);
    else
        menu.exec(globalPos);
}

void PopupMenuRunner::setRunner(Runner runner)
{
    installedRunner() = std::move(runner);
}

} // namespace ZQColorPickerLib
