#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class QTreeView;

// Paints the 44-pixel rows of the device tree (icon, one or two text lines,
// the DMX box and the expand arrow) and turns presses and releases on a row
// into arrow, plain and right clicks.
class DeviceTreeViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 44;

    DeviceTreeViewDelegate(QTreeView *view, QWidget *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // " (total)" when all are shown, else " (shown/total)".
    static QString getCountString(int shown, int total);

    // What paint draws for a row: texts, pictures, indent, colours and font.
    struct RowLook
    {
        bool valid = false; // false: not a device row, the base class paints it
        QString firstLine;
        QString secondLine;
        QString thirdText;
        QString iconFile;
        QString arrowFile;
        int indent = 0;
        bool selected = false;
        // In italics: a value the device once reported and no reply confirmed since.
        bool firstLineUnconfirmed = false;
        bool thirdTextUnconfirmed = false;
        QColor textColor;
        QColor background;
        QFont font;
    };
    RowLook rowLook(const QStyleOptionViewItem &option, const QModelIndex &index) const;

signals:
    void itemArrowClicked(QModelIndex index, bool altKey);
    void itemClicked(QModelIndex index);
    void itemRightClicked(QModelIndex index, QPoint globalPos);

private:
    // Loaded once per file; icons already scaled to their drawn width.
    QPixmap icon(const QString &path) const;
    QPixmap arrow(const QString &path) const;

    int m_devicePixelRatio;
    mutable QHash<QString, QPixmap> m_icons;
    mutable QHash<QString, QPixmap> m_arrows;
};
