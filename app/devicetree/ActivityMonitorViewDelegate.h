#pragma once

#include <QStyledItemDelegate>

class QTreeView;

// Paints the activity monitor's rows (title row with task count and arrow,
// two-line task rows with "Cancel task" and a command button, one-line
// sub-task rows) and turns presses on their buttons into signals.
class ActivityMonitorViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ActivityMonitorViewDelegate(QTreeView *view, QWidget *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void itemClicked(const QModelIndex &index);
    void itemCommandButtonClicked(const QModelIndex &index);
    void itemCancelButtonClicked(const QModelIndex &index);

private:
    QTreeView *m_view = nullptr;
    int m_devicePixelRatio = 1;
};
