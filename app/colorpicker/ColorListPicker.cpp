/*
 * Keeps a list of colour texts, draws each as a square cell with an add cell after the last, and
 * turns mouse, menu and drag events into edits of that list. Painting and hit testing share one
 * cell geometry. A press sets m_mouseState and the indices, moves reorder the list at once, and
 * the release decides between adding and deleting. A new swatch becomes the edited one and leaves
 * the state at Inserted or Appended, which is what lets onCancelledColor take it back. The fixed
 * widget size depends on the entry count, so refit goes with a change of length.
 */
#include "ColorListPicker.h"

#include "ColorDrag.h"
#include "PopupMenuRunner.h"
#include "ZQColor.h"
#include "ZQColorLibrary.h"
#include "ZQColorPickerUtils.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using ZQColorPickerLib::ColorDrag;
using ZQColorPickerLib::PopupMenuRunner;

namespace {

const QString kSeparator = QStringLiteral("|");
const QString kForeignColorType = QStringLiteral("x-huecraft3/color");
const QString kColorType = QStringLiteral("data/x-zqcolor");
const QColor kCellOutline(0x98, 0x98, 0x98);
const QColor kMarkerFill(0x50, 0x50, 0x50);
const QColor kAddPressedFill(0xc0, 0xc0, 0xc0);

// Entries are parsed and converted again at each paint; nothing is cached here, and the entry text
// itself is left as it was.
QColor screenColor(const QString &entry)
{
    return ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(ZQColor(entry));
}

} // namespace

ColorListPicker::ColorListPicker(QWidget *parent)
    : QWidget(parent)
{
    // Moves without a held button now reach mouseMoveEvent too, so that handler has to go by
    // m_mouseState and the indices.
    setMouseTracking(true);
    setAcceptDrops(true);
}

QString ColorListPicker::text() const
{
    // The list is the source of truth: m_text is rebuilt on each call and never read for its old
    // value.
    m_text = m_colors.join(kSeparator);
    return m_text;
}

void ColorListPicker::setText(const QString &text)
{
    m_text = text;
    // Empty parts are kept so that indices survive a round trip: "a||b" gives three entries, and
    // an empty text gives one empty entry rather than none.
    m_colors = text.split(kSeparator, Qt::KeepEmptyParts);
    refit();
    // update() only schedules a paint, so the index set after it is already in place when the row
    // is drawn.
    update();
    m_editSwatchIndex = 0;
}

QString ColorListPicker::getOneColor(int index) const
{
    return indexIsValid(index) ? m_colors.at(index) : QString();
}

void ColorListPicker::setColor(int index, const QString &color)
{
    // Compares texts, not colours, so another spelling of the same colour counts as a change. No
    // signal is emitted from here.
    if (!indexIsValid(index) || m_colors.at(index) == color)
        return;
    m_colors[index] = color;
    update();
}

bool ColorListPicker::indexIsValid(int index) const
{
    return index >= 0 && index < m_colors.size();
}

void ColorListPicker::setEditSwatchIndex(int index)
{
    // Stored without a range check: for an index outside the list no triangle is drawn and
    // setColor does nothing.
    m_editSwatchIndex = index;
    update();
}

QSize ColorListPicker::minimumSizeHint() const
{
    // The 7 extra pixels below the cells make room for the triangle, whose lowest point is at y =
    // 31 in a widget 34 high.
    return QSize(m_swatchSize * int(m_colors.size()), m_swatchSize + 7);
}

void ColorListPicker::refit()
{
    const int n = int(m_colors.size());
    const QSize hint = minimumSizeHint();
    // One cell more than the entries leaves space for the add button, and the 3 pixels for the
    // outline. Three entries give 27 * 4 + 3 = 111 by 34.
    setFixedSize(qMax(m_swatchSize * (n + 1) + 3, hint.width()), qMax(m_swatchSize + 2, hint.height()));
}

// Takes a position on screen, not a list index; the two differ while a swatch is lifted out. Cells
// start at x = 1, 28, 55 and so on.
QRect ColorListPicker::cellRect(int cell) const
{
    return QRect(cell * m_swatchSize + 1, 1, m_swatchSize, m_swatchSize);
}

bool ColorListPicker::cellContains(int cell, const QPoint &pos) const
{
    // The real-valued square, edges included.
    const int left = cell * m_swatchSize + 1;
    // Neighbours share an edge: cell 0 covers x 1 to 28 and cell 1 covers 28 to 55, so the order
    // in which callers test cells decides who gets x = 28.
    return pos.x() >= left && pos.x() <= left + m_swatchSize && pos.y() >= 1 && pos.y() <= 1 + m_swatchSize;
}

int ColorListPicker::findIntersectingSwatch(const QPoint &pos) const
{
    const int drawn = int(m_colors.size()) - (m_swatchDraggedOut ? 1 : 0);
    // The first match wins, which gives a shared edge to the left cell.
    for (int i = 0; i < drawn; ++i) {
        if (cellContains(i, pos))
            return i;
    }
    return -1;
}

bool ColorListPicker::mouseIsOverAddButton(const QPoint &pos) const
{
    const int n = int(m_colors.size());
    if (n >= m_maxColorCount)
        return false;
    // The button follows the last drawn swatch, so it sits one cell further left while a swatch is
    // lifted out.
    return cellContains(n - (m_swatchDraggedOut ? 1 : 0), pos);
}

// Does not check the maximum itself. Callers get here only through mouseIsOverAddButton, which is
// false for a full row.
void ColorListPicker::appendSwatch(const QString &color)
{
    m_colors.append(color);
    refit();
    m_mouseState = Appended;
    // The index must be set before editColor goes out, since a receiver may answer at once through
    // editColorChanged, which writes to the entry at this index.
    m_editSwatchIndex = int(m_colors.size()) - 1;
    emit editColor(m_colors.last());
    emit colorCountChanged();
    update();
}

// The minimum count is the callers' duty; only the index is checked here.
void ColorListPicker::deleteSwatch(int index)
{
    if (!indexIsValid(index))
        return;
    m_colors.removeAt(index);
    refit();
    // Keeps the mark on the same entry when an earlier one goes: with entry 3 edited, deleting 1
    // moves the mark to 2. Deleting the edited entry marks the one before it, or the new first
    // one. If the list is now empty, editColor carries an empty text.
    if (index <= m_editSwatchIndex) {
        m_editSwatchIndex = qMax(m_editSwatchIndex - 1, 0);
        emit editColor(getOneColor(m_editSwatchIndex));
    }
    emit colorCountChanged();
    update();
}

void ColorListPicker::editColorChanged(const QString &inNewColor)
{
    setColor(m_editSwatchIndex, inNewColor);
    // Emitted even when setColor found the same text and changed nothing.
    emit colorChanged(m_editSwatchIndex, inNewColor);
}

void ColorListPicker::onCancelledColor(const QString &c)
{
    Q_UNUSED(c)
    if ((m_mouseState == Inserted || m_mouseState == Appended) && indexIsValid(m_editSwatchIndex)) {
        m_colors.removeAt(m_editSwatchIndex);
        refit();
        // Embedders re-read text() on this signal.
        emit colorCountChanged();
    }
    update();
}

void ColorListPicker::onContextMenuDelete()
{
    // The comparison is strict, so a minimum of 1 protects the last swatch.
    if (m_colors.size() > m_minColorCount)
        deleteSwatch(m_targetIndex);
}

void ColorListPicker::onContextMenuInsert()
{
    if (!indexIsValid(m_targetIndex) || m_colors.size() >= m_maxColorCount)
        return;
    // The copy takes the target's place and the original moves right: A B C with target 1 becomes
    // A B B C, and the copy at 1 is the one edited.
    m_colors.insert(m_targetIndex, m_colors.at(m_targetIndex));
    refit();
    update();
    m_mouseState = Inserted;
    m_editSwatchIndex = m_targetIndex;
    emit editColor(m_colors.at(m_editSwatchIndex));
    emit colorCountChanged();
}

QString ColorListPicker::getColorToolTipAtPoint(const QPoint &pos) const
{
    const int index = findIntersectingSwatch(pos);
    if (index < 0)
        return QString();
    const QString entry = m_colors.at(index);
    ZQColorLibrary *library = ZQColorLibrary::Instance();
    // The name for descriptor 0 takes precedence, then the fixed text for Yxy colours, then
    // whatever descriptor 2 gives.
    const QString name = library->getName(entry, ZQColorLibrary::ColorDescriptor(0));
    const ZQColor color = library->get(entry);
    if (!name.isEmpty())
        return name;
    if (color.spec() == ZQColor::Yxy)
        return tr("White-Range White");
    return library->getName(entry, ZQColorLibrary::ColorDescriptor(2));
}

bool ColorListPicker::event(QEvent *event)
{
    // The base class dispatches the other events to the handlers below, so they must be passed on.
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QString tip =
        mouseIsOverAddButton(help->pos()) ? tr("Click to add a color") : getColorToolTipAtPoint(help->pos());
    // Hides a tip left over from a neighbouring cell.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

void ColorListPicker::mousePressEvent(QMouseEvent *event)
{
    // Any press, whichever button, ends the time in which onCancelledColor may remove the newest
    // swatch.
    m_mouseState = Idle;
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !contentsRect().contains(pos)) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragIndex = -1;
    m_mousePos = pos;
    // Tested before the swatches, so the edge shared with the last swatch belongs to the button.
    if (mouseIsOverAddButton(pos) && m_colors.size() < m_maxColorCount) {
        m_mouseState = AddPressed;
        update();
        return;
    }
    const int index = findIntersectingSwatch(pos);
    if (index < 0)
        return;
    m_dragIndex = m_targetIndex = m_editSwatchIndex = index;
    // The offset of the cursor inside the cell keeps the dragged square from jumping. A press at
    // (40, 10) on cell 1 gives (12, 9), and 40 - 12 = 28 is the left edge of that cell.
    m_grabOffset = QPoint(pos.x() - index * m_swatchSize - 1, pos.y() - 1);
    m_mouseState = SwatchPressed;
    emit editColor(m_colors.at(index));
    update();
}

void ColorListPicker::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_mouseState == SwatchPressed || m_mouseState == SwatchDragging) {
        m_mousePos = pos;
        const QRect dragged(m_mousePos - m_grabOffset, QSize(m_swatchSize, m_swatchSize));
        m_targetIndex = -1;
        const int quarter = m_swatchSize / 4;
        const int slotSize = m_swatchSize / 2 - 2;
        for (int i = 0; i < m_colors.size(); ++i) {
            // The target is a small square in the middle of each cell, so a swatch must travel
            // some way before it changes place. With 27 pixels, slot 0 spans 8 to 18 and slot 1
            // spans 35 to 45; a square dragged from cell 0 reaches slot 1 alone once its left edge
            // is at 19, 18 pixels from the start.
            const QRect slot(i * m_swatchSize + quarter + 2, quarter + 2, slotSize, slotSize);
            if (slot.intersects(dragged)) {
                m_targetIndex = i;
                break;
            }
        }
        // The release sets m_dragIndex to -1 but leaves the state, so this check stops later moves
        // without a button from reordering the list.
        if (indexIsValid(m_targetIndex) && indexIsValid(m_dragIndex)) {
            if (m_targetIndex != m_dragIndex) {
                m_colors.move(m_dragIndex, m_targetIndex);
                // The dragged entry now lives at the target; without this the next move would
                // shift a different swatch.
                m_dragIndex = m_editSwatchIndex = m_targetIndex;
                // The count is unchanged here, but the order, and so text(), is not.
                emit colorCountChanged();
            }
            m_mouseState = SwatchDragging;
        }
        update();
    } else if (m_mouseState == AddPressed || m_mouseState == AddPressedOutside) {
        // Sliding off the button disarms the press and sliding back arms it again; a release adds
        // only in AddPressed.
        m_mouseState = mouseIsOverAddButton(pos) ? AddPressed : AddPressedOutside;
        update();
    }
}

void ColorListPicker::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The last move left the square clear of all slots. Over the add button that duplicates the
    // swatch; elsewhere it deletes it, as when it is pulled 18 or more pixels straight down.
    if (m_mouseState == SwatchDragging && m_targetIndex == -1) {
        if (mouseIsOverAddButton(pos))
            appendSwatch(getOneColor(m_dragIndex));
        else if (m_colors.size() > m_minColorCount)
            deleteSwatch(m_dragIndex);
    } else if (m_mouseState == AddPressed) {
        if (!m_colors.isEmpty())
            appendSwatch(m_colors.last());
        else
            m_colors.append(QStringLiteral("#000000"));
    }
    m_dragIndex = -1;
    m_swatchDraggedOut = false;
    update();
}

void ColorListPicker::paintEvent(QPaintEvent *)
{
    {
        // Recomputed from the previous value: while lifted, one cell fewer counts.
        const bool lifted = m_mouseState == SwatchPressed && findIntersectingSwatch(m_mousePos) < 0
            && !mouseIsOverAddButton(m_mousePos);
        m_swatchDraggedOut = lifted;
    }

    QPainter painter(this);
    const auto outlinePen = [](const QColor &color, qreal width = 2) { return QPen(color, width); };
    int cell = 0;
    for (int i = 0; i < m_colors.size(); ++i) {
        if (m_swatchDraggedOut && i == m_dragIndex)
            continue;
        // cell advances only for drawn swatches, so the ones after a lifted swatch close the gap.
        const QRect outer = cellRect(cell++);
        const QRect inner = outer.adjusted(2, 2, -2, -2);
        painter.setPen(outlinePen(kCellOutline));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outer);
        painter.setPen(outlinePen(Qt::white));
        painter.setBrush(screenColor(m_colors.at(i)));
        painter.drawRect(inner);
        if (i == m_editSwatchIndex) {
            const int m = inner.left() + inner.width() / 2;
            const int b = inner.bottom();
            // For cell 0 the inner square spans 3 to 25, which puts the tip at (14, 26) and the
            // base at y = 31.
            const QPoint triangle[3] = {QPoint(m, b + 1), QPoint(m + 5, b + 6), QPoint(m - 5, b + 6)};
            painter.setPen(outlinePen(Qt::black, 1));
            painter.setBrush(kMarkerFill);
            painter.drawPolygon(triangle, 3);
        }
    }

    if (m_colors.size() < m_maxColorCount) {
        const QRect outer = cellRect(cell);
        const QRect inner = outer.adjusted(2, 2, -2, -2);
        painter.setPen(outlinePen(kCellOutline));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outer);
        painter.setPen(outlinePen(Qt::white));
        painter.setBrush(m_mouseState == AddPressed ? kAddPressedFill : QColor(Qt::white));
        painter.drawRect(inner);
        painter.setPen(outlinePen(Qt::black));
        const QPoint c = inner.center();
        const int arm = inner.width() / 4;
        painter.drawLine(c.x() - arm, c.y(), c.x() + arm, c.y());
        painter.drawLine(c.x(), c.y() - arm, c.x(), c.y() + arm);
    }

    // True from press to release: the held swatch is painted again at the cursor, after the cells
    // so that it lies on top.
    if (indexIsValid(m_dragIndex)) {
        const qreal alpha = m_swatchDraggedOut ? 0.5 : 1.0;
        const auto faded = [alpha](QColor color) {
            color.setAlphaF(color.alphaF() * alpha);
            return color;
        };
        const QRect outer(m_mousePos - m_grabOffset, QSize(m_swatchSize, m_swatchSize));
        painter.setPen(outlinePen(faded(Qt::black)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outer);
        painter.setPen(outlinePen(faded(Qt::white)));
        painter.setBrush(faded(screenColor(m_colors.at(m_dragIndex))));
        painter.drawRect(outer.adjusted(2, 2, -2, -2));
    }

    if (m_externalDragOver) {
        painter.setPen(outlinePen(Qt::black));
        painter.setBrush(Qt::NoBrush);
        if (mouseIsOverAddButton(m_mousePos)) {
            painter.drawRect(cellRect(int(m_colors.size()) - (m_swatchDraggedOut ? 1 : 0)));
        } else {
            const int index = findIntersectingSwatch(m_mousePos);
            if (index >= 0)
                painter.drawRect(cellRect(index));
        }
    }
}

void ColorListPicker::closeEvent(QCloseEvent *event)
{
    // Drops all connections to this widget's signals, so embedders hear nothing more after a
    // close, even if it is shown again.
    disconnect();
    QWidget::closeEvent(event);
}

void ColorListPicker::contextMenuEvent(QContextMenuEvent *event)
{
    // Both menu slots work on m_targetIndex, so it has to be set before the menu runs.
    m_targetIndex = findIntersectingSwatch(event->pos());
    if (!indexIsValid(m_targetIndex))
        return;
    QMenu menu(this);
    QAction *insert = menu.addAction(tr("Insert Color"), this, &ColorListPicker::onContextMenuInsert);
    QAction *remove = menu.addAction(tr("Delete Color"), this, &ColorListPicker::onContextMenuDelete);
    insert->setEnabled(m_colors.size() < m_maxColorCount);
    remove->setEnabled(m_colors.size() > m_minColorCount);
    PopupMenuRunner::exec(menu, event->globalPos());
}

void ColorListPicker::dragEnterEvent(QDragEnterEvent *event)
{
    if (!ColorDrag::mimeDataHasColor(event->mimeData())) {
        event->ignore();
        return;
    }
    m_externalDragOver = true;
    event->accept();
    update();
}

void ColorListPicker::dragMoveEvent(QDragMoveEvent *event)
{
    // Kept for the highlight in paintEvent and for dropEvent, which picks its target from this
    // position.
    m_mousePos = event->position().toPoint();
    update();
}

void ColorListPicker::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_externalDragOver = false;
    update();
    event->accept();
}

void ColorListPicker::dropEvent(QDropEvent *event)
{
    // No leave event follows a drop, so the highlight flag is cleared here as well.
    m_externalDragOver = false;
    const QMimeData *data = event->mimeData();
    if (!ColorDrag::mimeDataHasColor(data)) {
        event->ignore();
        return;
    }
    QString dropped;
    if (data->hasFormat(kForeignColorType) || data->hasFormat(kColorType)) {
        const QByteArray payload = data->data(data->hasFormat(kForeignColorType) ? kForeignColorType : kColorType);
        const int comma = payload.indexOf(',');
        // Only the text before the first comma is used, or all of it without a comma. The foreign
        // type wins when both are present.
        dropped = ZQColorLibrary::UidAndValueToValue(QString::fromUtf8(comma < 0 ? payload : payload.left(comma)));
    } else {
        // Only the platform's colour type: take the colour it carries.
        const QColor color = qvariant_cast<QColor>(data->colorData());
        if (color.isValid())
            dropped = ZQColor(color).aName();
    }
    // An entry holding the separator would become several entries; a
    // platform colour that does not decode gives nothing to add.
    if (dropped.contains(kSeparator)
        || (dropped.isEmpty() && !data->hasFormat(kForeignColorType) && !data->hasFormat(kColorType))) {
        event->ignore();
        update();
        return;
    }
    // A drop on a swatch replaces it; a drop anywhere else in the row appends, not just one on the
    // add button, unless the row is full.
    const int index = findIntersectingSwatch(m_mousePos);
    if (index >= 0) {
        m_colors[index] = dropped;
        m_editSwatchIndex = index;
        emit editColor(dropped);
    } else if (m_colors.size() < m_maxColorCount) {
        m_colors.append(dropped);
        refit();
        m_mouseState = Appended;
        m_editSwatchIndex = int(m_colors.size()) - 1;
        emit editColor(dropped);
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    update();
}
