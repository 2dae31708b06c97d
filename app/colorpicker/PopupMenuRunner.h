#pragma once

#include <QPoint>

#include <functional>

class QMenu;

namespace ZQColorPickerLib {

// Opens the library widgets' context menus. Tests install a runner that
// records the menu and triggers an action instead of running a menu loop.
class PopupMenuRunner
{
public:
    using Runner = std::function<void(QMenu &menu, const QPoint &globalPos)>;

    static void exec(QMenu &menu, const QPoint &globalPos);
    // An empty runner restores the real menu.
    static void setRunner(Runner runner);
};

} // namespace ZQColorPickerLib
