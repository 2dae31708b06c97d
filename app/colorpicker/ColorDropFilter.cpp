/*
 * Judges whether a view takes a dragged colour, and records the answer and the drop action on the
 * event.
 */
#include "ColorDropFilter.h"

#include "ColorDrag.h"

#include <QDropEvent>

namespace ZQColorPickerLib {

bool ColorDropFilter::accepts(const QMimeData *mime, ZQColor::Spec displayed)
{
    if (!ColorDrag::mimeDataHasColor(mime))
        return false;
    // Only the first colour is looked at, so a list of mixed models is judged by its first
    // element.
    const ZQColor c = ColorDrag::getColorFromMimeData(mime);
    if (c.spec() == displayed)
        return true;
    if (c.spec() != ZQColor::NChannel)
        return false;
    return (displayed == ZQColor::Yxy && c.getRenderType() == 1)
        || (displayed == ZQColor::Rgb && c.getRenderType() == 0);
}

bool ColorDropFilter::acceptEvent(QDropEvent *event, const QObject *target, ZQColor::Spec displayed)
{
    if (!accepts(event->mimeData(), displayed)) {
        event->ignore();
        return false;
    }
    // Set before accept(), which keeps this action; acceptProposedAction() would put the proposed
    // one back.
    event->setDropAction(event->source() == target ? Qt::MoveAction : event->proposedAction());
    event->accept();
    return true;
}

} // namespace ZQColorPickerLib
