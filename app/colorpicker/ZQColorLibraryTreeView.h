#pragma once

#include "ZQColor.h"

#include <QPersistentModelIndex>
#include <QTreeView>

class QMimeData;
class ZQColorLibrary;

namespace ZQColorPickerLib {

// The colour library as a tree: lists drawn as buttons, their colours below.
// A click on a list opens or closes it (remembered in the settings), a click
// on a colour announces it; colours are dragged out, dropped or pasted into
// lists, renamed, copied, deleted and exported. A text filter hides colours
// whose name and vendor id do not contain it.
class ZQColorLibraryTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit ZQColorLibraryTreeView(QWidget *parent = nullptr);
    ~ZQColorLibraryTreeView() override;

    void restoreModelSettings();
    static void saveExpansionState(const QString &name, bool expanded);
    // The settings key of a list's expanded state. Blanks and both slashes
    // become "_", so no list name reaches into another settings group.
    static QString expansionSettingsKey(const QString &name);
    void hideRows(const QModelIndex &parent, const QString &text);
    void addColorsFromMimeData(const QMimeData *data, QModelIndex target, bool allowSameList);
    QModelIndex activeIndex() const { return m_activeIndex; }

signals:
    void doubleClickedOnWidget(const QMimeData &mimeData);
    void filterText(const QString &text);
    void colorItemClicked(const ZQColor &color, const QString &uid);
    void selectionChangedSignal(const QItemSelection &selected, const QItemSelection &deselected);
    void showed();

public slots:
    void handleFilterChanged(const QString &text);
    void handleExportRequest();
    void handleDragDestroyed(QObject *drag);

protected slots:
    void handleCustomContextMenuRequested(const QPoint &pt);
    void handleContextMenuRenameEvent();
    void handleContextMenuCopyEvent();
    void handleContextMenuPasteEvent();
    void handleContextMenuDeleteEvent();
    void handleUpDownEvent(QKeyEvent *event);
    void showEvent(QShowEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void handleAddedColorToList(QModelIndex &listIndex);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Row visibility below topLeft (taken as a parent), then the filter; run
    // by the view itself on construction and selection changes.
    virtual void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    // The model's own changes: the base view's handling alone.
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    // Drags start in mouseMoveEvent only.
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QModelIndexList selectedColumnZero() const;
    bool canModify(const QModelIndex &index) const;
    void announce(const QModelIndex &index);

    ZQColorLibrary *m_library = nullptr;
    // Persistent, so that rows removed or moved by the library never leave
    // it pointing at another row.
    QPersistentModelIndex m_activeIndex;
    QString m_filterText;
};

} // namespace ZQColorPickerLib
