#pragma once

#include <QPoint>
#include <QStringList>
#include <QWidget>

// An editable row of colour swatches, one per colour text, followed by an
// add button. Its text form is the entries joined by "|". One swatch is the
// edited one (marked with a triangle): the embedder loads it into its
// picker on editColor and sends the picker's changes back to
// editColorChanged.
class ColorListPicker : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    enum MouseState {
        Idle,
        AddPressed,
        AddPressedOutside,
        SwatchPressed,
        SwatchDragging,
        Inserted,
        Appended
    };

    explicit ColorListPicker(QWidget *parent = nullptr);

    QString text() const;
    // Replaces the entries (no limits applied) and edits the first; emits nothing.
    void setText(const QString &text);
    QString getOneColor(int index) const;
    void setColor(int index, const QString &color);
    bool indexIsValid(int index) const;
    void setEditSwatchIndex(int index);
    int editSwatchIndex() const { return m_editSwatchIndex; }
    MouseState mouseState() const { return m_mouseState; }
    QSize minimumSizeHint() const override;

    // Limits the user can reach by adding and deleting; set by embedders.
    int m_maxColorCount = 800;
    int m_minColorCount = 1;

public slots:
    void editColorChanged(const QString &inNewColor);
    // Drops the swatch that the last insert or append made.
    void onCancelledColor(const QString &c);
    void onContextMenuDelete();
    void onContextMenuInsert();

signals:
    void editColor(const QString &color);
    void colorChanged(int index, QString color);
    void colorCountChanged();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool mouseIsOverAddButton(const QPoint &pos) const;
    int findIntersectingSwatch(const QPoint &pos) const;
    void appendSwatch(const QString &color);
    void deleteSwatch(int index);
    QString getColorToolTipAtPoint(const QPoint &pos) const;
    bool cellContains(int cell, const QPoint &pos) const;
    QRect cellRect(int cell) const;
    void refit();

    int m_swatchSize = 27;
    MouseState m_mouseState = Idle;
    mutable QString m_text;
    QStringList m_colors;
    int m_dragIndex = -1;
    int m_targetIndex = -1;
    int m_editSwatchIndex = -1;
    QPoint m_mousePos;
    QPoint m_grabOffset;
    bool m_externalDragOver = false;
    bool m_swatchDraggedOut = false;
};
