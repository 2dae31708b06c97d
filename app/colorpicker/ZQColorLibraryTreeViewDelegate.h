#pragma once

#include <QStyledItemDelegate>

class QTreeView;

namespace ZQColorPickerLib {

// Paints the colour library's lists as push buttons with a branch arrow,
// the user icon for user lists and the name centred; colours as usual.
class ZQColorLibraryTreeViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ZQColorLibraryTreeViewDelegate(QTreeView *view, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QTreeView *m_view;
};

} // namespace ZQColorPickerLib
