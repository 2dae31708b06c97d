#pragma once

#include "ZQColor.h"

class QDropEvent;
class QMimeData;
class QObject;

namespace ZQColorPickerLib {

// Which dragged colours a view showing one colour model takes: colours of
// that model, and N-channel colours that render in it (Yxy for render type
// 1, RGB for render type 0).
class ColorDropFilter
{
public:
    static bool accepts(const QMimeData *mime, ZQColor::Spec displayed);
    // Accepts the event when accepts() says so, as a move when it comes from
    // target itself; ignores it otherwise. Returns whether it was accepted.
    static bool acceptEvent(QDropEvent *event, const QObject *target, ZQColor::Spec displayed);
};

} // namespace ZQColorPickerLib
