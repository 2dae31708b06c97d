/*
 * Splits tree painting in two: a list row in column 0 is composed by hand from style primitives,
 * while other indexes go to the base delegate. The split needs the index's model to be a
 * ZQColorLibrary, since that object tells lists from colours. Selection and expansion are read
 * from the view on each paint, so the delegate keeps no row state of its own. Size and editor
 * start from the base results and are then adjusted.
 */
#include "ZQColorLibraryTreeViewDelegate.h"

#include "ZQColorLibrary.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTreeView>

namespace ZQColorPickerLib {

namespace {

// The arrow takes pixels 4 to 12 from the row's left edge, so text starting at 18 clears it. A row
// 200 wide leaves 200 - 18 - 4 = 178 for the name.
constexpr int kBranchSize = 9;
constexpr int kBranchLeft = 4;
constexpr int kTextLeft = 18;
constexpr int kTextRight = 4;
const QString kUserIcon = QStringLiteral(":/images/userIcon.png");

// Null for an invalid index or another model, such as a proxy around the library; paint() then
// falls back to the base drawing.
const ZQColorLibrary *libraryOf(const QModelIndex &index)
{
    return qobject_cast<const ZQColorLibrary *>(index.model());
}

} // namespace

ZQColorLibraryTreeViewDelegate::ZQColorLibraryTreeViewDelegate(QTreeView *view, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_view(view)
{
}

void ZQColorLibraryTreeViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    const ZQColorLibrary *library = libraryOf(index);
    if (!library || index.column() != 0 || !library->isListIndex(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle *style = m_view ? m_view->style() : QApplication::style();
    const QRect row = option.rect;
    painter->save();

    QStyleOptionButton button;
    button.rect = row;
    button.palette = option.palette;
    button.features = QStyleOptionButton::None;
    // Focus is masked out so that no focus frame is drawn on the button; selection shows through
    // State_On below instead.
    button.state = (option.state & ~(QStyle::State_HasFocus | QStyle::State_Raised)) | QStyle::State_Raised;
    if (m_view && m_view->selectionModel() && m_view->selectionModel()->isSelected(index))
        button.state |= QStyle::State_On;
    style->drawControl(QStyle::CE_PushButton, &button, painter, m_view);

    if (library->hasChildren(index)) {
        QStyleOption branch;
        // Centred vertically: a row 21 high puts the 9 pixel arrow (21 - 9) / 2 = 6 below its top.
        branch.rect =
            QRect(row.left() + kBranchLeft, row.top() + (row.height() - kBranchSize) / 2, kBranchSize, kBranchSize);
        branch.palette = option.palette;
        branch.state = QStyle::State_Children;
        if (m_view && m_view->isExpanded(index))
            branch.state |= QStyle::State_Open;
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, m_view);
    }

    const QRect textRect(row.left() + kTextLeft, row.top(), row.width() - kTextLeft - kTextRight, row.height());
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString elided = option.fontMetrics.elidedText(name, Qt::ElideMiddle, textRect.width());
    if (library->isUserListIndex(index))
        style->drawItemPixmap(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, QPixmap(kUserIcon));
    style->drawItemText(painter, textRect, Qt::AlignCenter, option.palette, !m_view || m_view->isEnabled(), elided);
    painter->restore();
}

QSize ZQColorLibraryTreeViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(2, 2);
}

QWidget *ZQColorLibraryTreeViewDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                      const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (!editor)
        return editor;
    // A fixed width also bounds later geometry changes, so the view cannot shrink the editor back
    // to the item's cell.
    editor->setFixedWidth(parent->width());
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && index.model()->hasChildren(index))
        line->setAlignment(Qt::AlignCenter);
    return editor;
}

} // namespace ZQColorPickerLib
