/*
 * Shows the map scene and turns a drag of lights into a highlight and then into drop signals.
 * dragEnterEvent stores the payload's channel count, dragMoveEvent derives the highlighted cells
 * from it, and paintEvent draws them over the map. dropEvent reads the payload again and emits one
 * signal per light with its start channel. Highlight and drop both find their first channel
 * through startChannel, so lights land where the highlight showed them.
 */
#include "DmxMapView.h"

#include "DmxMapScene.h"
#include "FixtureDragPayload.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <limits>

namespace {
// Shared by all views. Qt gives a null source for a drag from another application, and such drags
// are refused while this is false.
bool s_acceptDragsWithoutSource = false;

int roundToInt(qreal v)
{
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. The limits are tested before
    // the cast, since converting a value outside the range of int is undefined.
    const qreal r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    if (r >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(r);
}

QPoint wholePixels(const QPointF &p)
{
    return QPoint(roundToInt(p.x()), roundToInt(p.y()));
}
} // namespace

DmxMapView::DmxMapView(QWidget *parent)
    : QGraphicsView(parent)
{
    setRenderHint(QPainter::Antialiasing, false);
    setDragMode(QGraphicsView::RubberBandDrag);
    setCacheMode(QGraphicsView::CacheBackground);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportMargins(1, 1, 1, 1);
    setBackgroundBrush(QBrush(QColor(245, 245, 245), Qt::SolidPattern));
    centerOn(-200, -200);
    setAcceptDrops(true);
}

void DmxMapView::setAcceptDragsWithoutSource(bool accept)
{
    s_acceptDragsWithoutSource = accept;
}

DmxMapScene *DmxMapView::mapScene() const
{
    return qobject_cast<DmxMapScene *>(scene());
}

bool DmxMapView::acceptsPayload(const QDropEvent *event) const
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(QLatin1String(FixtureDragPayload::MimeType)))
        return false;
    return event->source() != nullptr || s_acceptDragsWithoutSource;
}

QPoint DmxMapView::toScenePoint(const QPoint &viewportPoint) const
{
    // The left and top alignment puts the scene's origin in the viewport's corner, so only
    // vertical scrolling is added.
    return QPoint(viewportPoint.x(), viewportPoint.y() + verticalScrollBar()->value());
}

int DmxMapView::startChannel(const QPoint &viewportPoint, qint64 channelCount) const
{
    // The scene must be a DmxMapScene, which callers check first. The block is pulled back to fit:
    // 12 channels dropped at 505 start at 500. A block of 600 would give -88 and starts at 0
    // instead.
    qint64 s = mapScene()->pointToChannel(toScenePoint(viewportPoint));
    if (s > 512 - channelCount)
        s = 512 - channelCount;
    return int(qBound(qint64(0), s, qint64(511)));
}

void DmxMapView::mousePressEvent(QMouseEvent *event)
{
    // A right press stops here, so it changes neither the table's selection nor the map's.
    if (event->button() == Qt::RightButton)
        return;
    emit clearFixtureTableSelection();
    QGraphicsView::mousePressEvent(event);
}

void DmxMapView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
}

void DmxMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        if (QGraphicsItem *item = itemAt(event->position().toPoint()))
            ensureVisible(item, 15, 15);
    }
    QGraphicsView::mouseMoveEvent(event);
}

void DmxMapView::keyPressEvent(QKeyEvent *event)
{
    QGraphicsView::keyPressEvent(event);
}

void DmxMapView::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    if (m_highlightRegion.isEmpty())
        return;
    QPainter painter(viewport());
    for (const QRect &r : m_highlightRegion)
        painter.fillRect(r, QColor(229, 242, 254));
}

void DmxMapView::resizeEvent(QResizeEvent *event)
{
    // Sent before the scene rectangle is read, so that a directly connected slot can reflow the
    // map and the scroll ranges use the new size.
    emit mapViewResized();
    const QRectF rect = sceneRect();
    const QSize vp = viewport()->size();
    verticalScrollBar()->setPageStep(int(rect.height()));
    verticalScrollBar()->setRange(0, int(rect.height() - vp.height()));
    horizontalScrollBar()->setPageStep(int(rect.width()));
    horizontalScrollBar()->setRange(0, int(rect.width() - vp.width()));
    QGraphicsView::resizeEvent(event);
}

QRegion DmxMapView::calculateHighlightRegion(const QPoint &point)
{
    QRegion region;
    DmxMapScene *map = mapScene();
    const int n = m_dragChannelCount;
    if (!map || n <= 0)
        return region;
    const int s = startChannel(point, n);
    const int v = verticalScrollBar()->value();
    for (int i = s; i < qMin(s + n, 512); ++i) {
        const QRect r = map->channelToRect(i);
        // Leaves the top third of the cell visible and subtracts the scroll value to get viewport
        // coordinates. At scale 1, unscrolled, channel 0 spans 1 to 49, so the highlight begins at
        // 1 + 49 / 3 = 17.
        const int y1 = r.top() + (r.bottom() - r.top() + 1) / 3 - v;
        region += QRect(QPoint(r.left(), y1), QPoint(r.right(), r.bottom() - v));
    }
    return region;
}

void DmxMapView::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsPayload(event) && mapScene()) {
        const auto records =
            FixtureDragPayload::read(event->mimeData()->data(QLatin1String(FixtureDragPayload::MimeType)));
        m_dragChannelCount =
            int(qMin<qint64>(FixtureDragPayload::totalChannels(records), std::numeric_limits<int>::max()));
        event->accept();
    } else {
        event->ignore();
    }
    QGraphicsView::dragEnterEvent(event);
    // The standard handling refuses a drag no item takes: the view takes it.
    if (acceptsPayload(event) && mapScene())
        event->accept();
    else
        event->ignore();
}

void DmxMapView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint p = wholePixels(event->position());
    // The old region is repainted along with the new one, or the previous highlight would stay on
    // screen.
    QRegion dirty = m_highlightRegion;
    if (acceptsPayload(event) && mapScene()) {
        m_highlightRegion = calculateHighlightRegion(p);
        dirty += m_highlightRegion;
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        m_highlightRegion = QRegion();
        event->ignore();
    }
    viewport()->update(dirty);
}

void DmxMapView::dragLeaveEvent(QDragLeaveEvent *event)
{
    const QRegion dirty = m_highlightRegion;
    m_highlightRegion = QRegion();
    viewport()->update(dirty);
    event->accept();
}

void DmxMapView::dropEvent(QDropEvent *event)
{
    DmxMapScene *map = mapScene();
    if (!acceptsPayload(event) || !map) {
        event->ignore();
        m_highlightRegion = QRegion();
        return;
    }
    const auto records = FixtureDragPayload::read(event->mimeData()->data(QLatin1String(FixtureDragPayload::MimeType)));
    // Clearing comes before the signals, so that cells selected by their receivers stay selected.
    map->deselectAll();
    qint64 s = startChannel(wholePixels(event->position()), FixtureDragPayload::totalChannels(records));
    // Lights are laid end to end: records of 4 and 8 channels dropped at 100 start at 100 and 104.
    for (const FixtureDragPayload::Record &record : records) {
        emit fixtureDropped(quint64(record.serialNum), quint64(record.uid),
                            int(qMin<qint64>(s, std::numeric_limits<int>::max())));
        s += record.channelCount;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const QRegion dirty = m_highlightRegion;
    m_highlightRegion = QRegion();
    viewport()->update(dirty);
}
