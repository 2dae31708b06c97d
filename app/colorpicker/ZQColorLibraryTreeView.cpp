/*
 * Shows the library's lists and colours as a two-level tree and turns mouse, keyboard, menu, drag
 * and clipboard input into changes of that shared model. The row last pressed, right-clicked or
 * reached with the arrow keys is kept in m_activeIndex, which the menu and drag code use together
 * with the selection. Drops and pastes end in addColorsFromMimeData(), the Delete key and menu
 * entry in handleContextMenuDeleteEvent(). Picked colours leave through colorItemClicked. Which
 * rows show is settled first by the items' own state in dataChanged() and then by the filter text
 * in hideRows().
 */
#include "ZQColorLibraryTreeView.h"

#include "ColorDrag.h"
#include "ColorFileDialogs.h"
#include "PopupMenuRunner.h"
#include "ZQColorLibrary.h"
#include "ZQColorLibraryTreeViewDelegate.h"

#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSettings>

namespace ZQColorPickerLib {

namespace {

const QString kExportDirKey = QStringLiteral("colorPickerExportDir");
const QString kExplicitColors = QString::fromLatin1(ZQColorLibrary::ExplicitColorsListName);
const QString kProjectSwatches = QString::fromLatin1(ZQColorLibrary::ProjectSwatchesListName);
const QString kColorType = QString::fromLatin1(ColorDrag::ColorMimeType);
const QString kForeignColorType = QString::fromLatin1(ColorDrag::ForeignColorMimeType);
// Has to equal ZQColorLibraryItem::ExplicitColorKind, since data() hands the kind out as a plain
// int under KindRole.
constexpr int kExplicitColorKind = 2;

bool carriesLibraryColor(const QMimeData *data)
{
    return data && (data->hasColor() || data->hasFormat(kColorType));
}

} // namespace

ZQColorLibraryTreeView::ZQColorLibraryTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setRootIsDecorated(false);
    setAutoScroll(true);
    setSelectionMode(QAbstractItemView::SingleSelection);

    m_library = ZQColorLibrary::Instance();
    // setModel() installs a new selection model, so it has to come before the connection to
    // selectionModel() below; setRootIndex() needs an index of the model already set.
    setModel(m_library);
    setRootIndex(m_library->rootIndex());

    setContextMenuPolicy(Qt::CustomContextMenu);
    setIndentation(10);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setAcceptDrops(true);
    header()->hide();
    setExpandsOnDoubleClick(false);
    setWordWrap(true);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    setColumnHidden(1, true);

    connect(this, &QWidget::customContextMenuRequested, this,
            &ZQColorLibraryTreeView::handleCustomContextMenuRequested);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZQColorLibraryTreeView::selectionChangedSignal);
    connect(m_library, &ZQColorLibrary::addedColorToList, this, &ZQColorLibraryTreeView::handleAddedColorToList);

    setItemDelegate(new ZQColorLibraryTreeViewDelegate(this, this));

    const QModelIndex root = m_library->rootIndex();
    dataChanged(root, root);
    restoreModelSettings();
}

ZQColorLibraryTreeView::~ZQColorLibraryTreeView()
{
    // A drag not yet deleted goes with the view's children, after this part
    // of the view is gone: its destroyed signal must not reach the view.
    for (QDrag *drag : findChildren<QDrag *>(QString(), Qt::FindDirectChildrenOnly))
        disconnect(drag, nullptr, this, nullptr);
}

QString ZQColorLibraryTreeView::expansionSettingsKey(const QString &name)
{
    QString key = name + QStringLiteral("_expanded");
    // QSettings takes a slash as a group separator and advises against backslashes, so "Warm/Dark
    // 1" becomes "Warm_Dark_1_expanded". Names that differ only in these characters share a key.
    for (const QChar c : {QLatin1Char(' '), QLatin1Char('/'), QLatin1Char('\\')})
        key.replace(c, QLatin1Char('_'));
    return key;
}

void ZQColorLibraryTreeView::restoreModelSettings()
{
    QSettings settings;
    const QModelIndex root = m_library->rootIndex();
    for (int row = 0; row < m_library->rowCount(root); ++row) {
        const QModelIndex list = m_library->index(row, 0, root);
        const QString name = list.data(Qt::EditRole).toString();
        // A list without a saved entry starts collapsed. Expanding a row doesn't save anything by
        // itself; mousePressEvent() does that separately.
        setExpanded(list, settings.value(expansionSettingsKey(name), false).toBool());
    }
}

void ZQColorLibraryTreeView::saveExpansionState(const QString &name, bool expanded)
{
    QSettings().setValue(expansionSettingsKey(name), expanded);
}

// The range only goes to the base class. The loop covers the direct children of topLeft, so
// passing the root settles the lists and passing a list settles its colours.
void ZQColorLibraryTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    QTreeView::dataChanged(topLeft, bottomRight, {});
    for (int row = 0; row < m_library->rowCount(topLeft); ++row) {
        const QModelIndex child = m_library->index(row, 0, topLeft);
        // insertChildren() leaves new items unnamed, and such rows stay hidden until a later pass
        // finds a name.
        const bool hidden = child.data(ZQColorLibrary::VisibleRole).toInt() == 0
            || child.data(Qt::EditRole).toString().isEmpty()
            || child.data(ZQColorLibrary::KindRole).toInt() == kExplicitColorKind;
        setRowHidden(row, topLeft, hidden);
        if (m_library->isListIndex(child) && !isFirstColumnSpanned(row, topLeft))
            setFirstColumnSpanned(row, topLeft, true);
    }
    // The loop above may have shown rows that the filter had hidden, so the filter has to run
    // after it.
    if (!m_filterText.isEmpty())
        hideRows(topLeft, m_filterText);
    update(topLeft);
}

void ZQColorLibraryTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QList<int> &roles)
{
    // Only forwards. Hiding and spanning stay with the two-argument overload, which the
    // constructor and selectionChanged() call directly.
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void ZQColorLibraryTreeView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!selected.isEmpty()) {
        const QModelIndexList indexes = selected.indexes();
        dataChanged(indexes.first(), indexes.last());
    }
    if (!deselected.isEmpty()) {
        const QModelIndexList indexes = deselected.indexes();
        dataChanged(indexes.first(), indexes.last());
    }
}

// Works bottom up: a list with children is settled inside its own recursive call, by the last
// lines, after its colours. With the text "red", a list of "Dark Red" and "Blue" shows the first,
// hides the second and opens; a list of "Blue" alone disappears. A list without children is
// matched by its own name and vendor id.
void ZQColorLibraryTreeView::hideRows(const QModelIndex &parent, const QString &text)
{
    bool allHidden = true;
    for (int row = 0; row < m_library->rowCount(parent); ++row) {
        const QModelIndex child = m_library->index(row, 0, parent);
        const QString name = child.data(Qt::DisplayRole).toString();
        if (name == kExplicitColors)
            continue;
        if (m_library->hasChildren(child)) {
            hideRows(child, text);
            allHidden = false;
            continue;
        }
        const QString vendorId = child.data(ZQColorLibrary::VendorIdRole).toString();
        const bool matches = name.contains(text, Qt::CaseInsensitive) || vendorId.contains(text, Qt::CaseInsensitive);
        setRowHidden(row, parent, !matches);
        if (matches) {
            allHidden = false;
            // An empty text matches every name, so without this test clearing the filter would
            // open the lists.
            if (!text.isEmpty())
                expand(parent);
        }
    }
    // The root has no row of its own in this view.
    if (m_library->hasChildren(parent) && parent != m_library->rootIndex())
        setRowHidden(parent.row(), m_library->parent(parent), allHidden);
}

void ZQColorLibraryTreeView::handleFilterChanged(const QString &text)
{
    m_filterText = text;
    hideRows(m_library->rootIndex(), text);
    viewport()->update();
}

QModelIndexList ZQColorLibraryTreeView::selectedColumnZero() const
{
    QModelIndexList result;
    // A tree view selects whole rows by default, so a row can appear once per column; keeping
    // column 0 leaves one index per row.
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        if (index.column() == 0)
            result.append(index);
    }
    return result;
}

bool ZQColorLibraryTreeView::canModify(const QModelIndex &index) const
{
    return index.data(ZQColorLibrary::CanBeModifiedRole).toBool() && (m_library->flags(index) & Qt::ItemIsEditable);
}

void ZQColorLibraryTreeView::announce(const QModelIndex &index)
{
    if (!index.isValid() || m_library->isListIndex(index))
        return;
    const QString uid = index.data(ZQColorLibrary::UidRole).toString();
    emit colorItemClicked(m_library->get(uid), uid);
}

void ZQColorLibraryTreeView::mousePressEvent(QMouseEvent *event)
{
    // Column 0 stands for the whole row, as data() gives the icon only there.
    m_activeIndex = indexAt(event->position().toPoint()).siblingAtColumn(0);
    if (state() == DragSelectingState)
        setState(NoState);
    QTreeView::mousePressEvent(event);

    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->button() == Qt::LeftButton && model() && m_library->hasChildren(m_activeIndex)
        && !(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
        // Root decorations are off, so a plain press on a row with children is what opens and
        // closes it. Presses with Shift or Ctrl leave it as it is.
        const bool expanded = !isExpanded(m_activeIndex);
        setExpanded(m_activeIndex, expanded);
        saveExpansionState(m_activeIndex.data(Qt::EditRole).toString(), expanded);
    }
}

void ZQColorLibraryTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_activeIndex.isValid())
        return;
    if (event->modifiers() != Qt::NoModifier && selectionModel()->selectedIndexes().size() != 1)
        return;
    const QString uid = m_activeIndex.data(ZQColorLibrary::UidRole).toString();
    // ColorRole yields a valid value even for a list, so it is the uid test that keeps rows
    // without a uid from being announced.
    const QVariant color = m_activeIndex.data(ZQColorLibrary::ColorRole);
    if (!uid.isEmpty() && color.isValid())
        emit colorItemClicked(qvariant_cast<ZQColor>(color), uid);
}

void ZQColorLibraryTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && (m_library->flags(index) & Qt::ItemIsEditable))
        edit(index);
}

void ZQColorLibraryTreeView::mouseMoveEvent(QMouseEvent *event)
{
    QModelIndexList dragged = selectedColumnZero();
    // A left-button drag can begin on a row outside the selection; that row then travels alone.
    if (!dragged.contains(m_activeIndex) && event->buttons() == Qt::LeftButton)
        dragged = {QModelIndex(m_activeIndex)};
    if (!dragged.isEmpty() && event->buttons() != Qt::NoButton) {
        if (QMimeData *data = m_library->mimeData(dragged)) {
            // The guarded pointer is needed because the drag may be deleted while runDrag() runs;
            // it then turns null and deleteLater() is skipped. Either way the destroyed signal
            // leads to handleDragDestroyed(), which ends DraggingState.
            QPointer<QDrag> drag = new QDrag(this);
            drag->setPixmap(qvariant_cast<QPixmap>(dragged.first().data(Qt::DecorationRole)));
            drag->setMimeData(data);
            connect(drag, &QObject::destroyed, this, &ZQColorLibraryTreeView::handleDragDestroyed);
            setState(DraggingState);
            ColorDrag::runDrag(drag, Qt::CopyAction);
            if (drag)
                drag->deleteLater();
        }
    }
    QTreeView::mouseMoveEvent(event);
}

void ZQColorLibraryTreeView::startDrag(Qt::DropActions supportedActions)
{
    // Left empty so that the base class doesn't start a second drag next to the one from
    // mouseMoveEvent().
    Q_UNUSED(supportedActions)
}

void ZQColorLibraryTreeView::handleDragDestroyed(QObject *drag)
{
    // The state is reset only if it is still DraggingState, so that another state entered
    // meanwhile, such as editing, survives.
    Q_UNUSED(drag)
    if (state() == DraggingState)
        setState(NoState);
}

void ZQColorLibraryTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesLibraryColor(event->mimeData())) {
        event->accept();
        viewport()->update();
    } else {
        event->ignore();
    }
}

void ZQColorLibraryTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A row takes the drag if it is either editable or marked modifiable; the flag of the target
    // list is checked again when colours are added.
    if (!index.isValid()
        || (!(m_library->flags(index) & Qt::ItemIsEditable)
            && !index.data(ZQColorLibrary::CanBeModifiedRole).toBool())) {
        event->ignore();
        return;
    }
    if (carriesLibraryColor(event->mimeData())) {
        event->accept();
        viewport()->update();
    } else {
        event->ignore();
    }
}

void ZQColorLibraryTreeView::dropEvent(QDropEvent *event)
{
    // The false keeps a drag that ends in the colour's own list from making a second copy there.
    addColorsFromMimeData(event->mimeData(), indexAt(event->position().toPoint()), false);
}

void ZQColorLibraryTreeView::addColorsFromMimeData(const QMimeData *data, QModelIndex target, bool allowSameList)
{
    if (!data)
        return;
    const QList<ZQColor> colors = ColorDrag::getColorListFromMimeData(data);
    const QStringList uids = ColorDrag::getColorUidListFromMimeData(data);
    const QStringList names = ColorDrag::getColorNameListFromMimeData(data);
    const QStringList vendorIds = ColorDrag::getVendorIDListFromMimeData(data);
    qDebug() << "Adding colours with uids" << uids;

    m_library->setEditingMultipleColors(true);
    const QModelIndex targetList = m_library->isListIndex(target) ? target : m_library->parent(target);
    const QString targetName = targetList.data(Qt::EditRole).toString();
    for (int i = 0; i < colors.size(); ++i) {
        // Uids and vendor ids count only if there is one for each colour, while names are taken as
        // far as they go. Three colours with two uids and two names get no uids, and the third is
        // called "Color".
        const QString uid = uids.size() == colors.size() ? ZQColorLibrary::UidAndValueToUid(uids.at(i)) : QString();
        const QString vendorId = vendorIds.size() == colors.size() ? vendorIds.at(i) : QString();
        const QString name = names.size() > i ? names.at(i) : QStringLiteral("Color");

        QString sourceName;
        if (!uid.isEmpty()) {
            const QModelIndex source = m_library->getIndexOfUid(uid);
            if (source.isValid())
                sourceName = m_library->parent(source).data(Qt::EditRole).toString();
        }
        // sourceName stays empty for a colour the library doesn't know. The exits here are breaks
        // rather than returns, so that the multiple-editing mode and the blocked signals are reset
        // after the loop.
        if (sourceName == targetName && !allowSameList)
            break;
        if (!targetList.data(ZQColorLibrary::CanBeModifiedRole).toBool())
            break;

        // This silences the view's own signals, such as colorItemClicked, while colours are added;
        // signals of the library still come through.
        blockSignals(true);
        if (!uid.isEmpty() && m_library->containsUid(uid))
            m_library->createNewSwatchUidFromUid(uid, targetName);
        else
            m_library->createColorWithName(colors.at(i), name, QString(), targetName, vendorId);
        if (!isExpanded(targetList))
            expand(targetList);
    }
    m_library->setEditingMultipleColors(false);
    blockSignals(false);
    viewport()->update();
}

void ZQColorLibraryTreeView::handleAddedColorToList(QModelIndex &listIndex)
{
    if (!isExpanded(listIndex))
        expand(listIndex);
}

void ZQColorLibraryTreeView::handleCustomContextMenuRequested(const QPoint &pt)
{
    m_activeIndex = indexAt(pt).siblingAtColumn(0);
    if (!m_activeIndex.isValid())
        return;
    const QModelIndexList selected = selectedColumnZero();
    bool allModifiable = true;
    bool anyProjectSwatches = false;
    for (const QModelIndex &index : selected) {
        allModifiable = allModifiable && canModify(index);
        anyProjectSwatches = anyProjectSwatches || index.data(Qt::EditRole).toString() == kProjectSwatches;
    }
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const bool clipboardHasColors =
        clipboard && (clipboard->hasFormat(kColorType) || clipboard->hasFormat(kForeignColorType));

    QMenu menu(this);
    if (allModifiable && selected.size() == 1)
        menu.addAction(tr("Rename"), this, &ZQColorLibraryTreeView::handleContextMenuRenameEvent);
    // The project swatches list is offered Paste even where canModify() fails, and so without
    // Rename or Delete; addColorsFromMimeData() still checks its modifiable flag.
    if ((allModifiable || anyProjectSwatches) && clipboardHasColors)
        menu.addAction(tr("Paste"), this, &ZQColorLibraryTreeView::handleContextMenuPasteEvent);
    if (allModifiable)
        menu.addAction(tr("Delete"), this, &ZQColorLibraryTreeView::handleContextMenuDeleteEvent);
    if (!m_library->isListIndex(m_activeIndex))
        menu.addAction(tr("Copy"), this, &ZQColorLibraryTreeView::handleContextMenuCopyEvent);
    menu.addAction(tr("Export..."), this, &ZQColorLibraryTreeView::handleExportRequest);
    PopupMenuRunner::exec(menu, QCursor::pos());
}

void ZQColorLibraryTreeView::handleContextMenuRenameEvent()
{
    if (m_activeIndex.isValid() && (m_library->flags(m_activeIndex) & Qt::ItemIsEditable))
        edit(m_activeIndex);
}

void ZQColorLibraryTreeView::handleContextMenuCopyEvent()
{
    if (QMimeData *data = m_library->mimeData(selectedColumnZero()))
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void ZQColorLibraryTreeView::handleContextMenuPasteEvent()
{
    // The true lets a colour be pasted into the list it came from, unlike a drop.
    addColorsFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard), m_activeIndex, true);
}

void ZQColorLibraryTreeView::handleContextMenuDeleteEvent()
{
    // Removing a row moves the ones below it, so the rows are held as persistent indexes. One
    // turns invalid if its list is removed first, hence the test in the loop.
    QList<QPersistentModelIndex> doomed;
    for (const QModelIndex &index : selectedColumnZero())
        doomed.append(index);
    m_library->setEditingMultipleColors(true);
    for (const QPersistentModelIndex &row : doomed) {
        if (!row.isValid() || !canModify(row))
            continue;
        const QModelIndex index = row;
        // The neighbour is selected and announced before the removal, while the index still holds.
        // Of rows 0 to 2, deleting row 2 finds no row 3 and moves to 1; deleting an only row
        // leaves nothing selected.
        QModelIndex next = index.sibling(index.row() + 1, 0);
        if (!next.isValid())
            next = index.sibling(index.row() - 1, 0);
        m_activeIndex = next;
        if (next.isValid())
            selectionModel()->select(next, QItemSelectionModel::ClearAndSelect);
        else
            selectionModel()->clearSelection();
        announce(next);
        m_library->removeRows(index.row(), 1, m_library->parent(index));
    }
    m_library->setEditingMultipleColors(false);
}

void ZQColorLibraryTreeView::handleExportRequest()
{
    QModelIndexList selection = selectedColumnZero();
    QString defaultName;
    if (selection.size() == 1 && m_library->isListIndex(selection.first()))
        defaultName = selection.first().data(Qt::EditRole).toString();

    QModelIndexList lists;
    QModelIndexList colors;
    for (const QModelIndex &index : selection)
        (m_library->isListIndex(index) ? lists : colors).append(index);
    for (const QModelIndex &list : lists) {
        for (int row = 0; row < m_library->rowCount(list); ++row) {
            const QModelIndex color = m_library->index(row, 0, list);
            // A colour selected along with its list would otherwise be exported twice.
            if (!colors.contains(color))
                colors.append(color);
        }
    }

    QSettings settings;
    const QString folder = settings.value(kExportDirKey, QDir::homePath()).toString();
    const QString fileName =
        ColorFileDialogs::getSaveFileName(this, tr("Export Colors to a File"), folder + QLatin1Char('/') + defaultName,
                                          tr("ZQ Color Files (*.zqcolors);;All Files (*.* *)"));
    if (fileName.isEmpty())
        return;
    const QFileInfo file(fileName);
    // A cancelled dialog has returned already, so only a chosen folder is remembered, and it is
    // kept even if writing fails.
    settings.setValue(kExportDirKey, file.absolutePath());

    // baseName() ends at the first dot, so "reds.v2.zqcolors" gives the document the name "reds".
    const QDomDocument document = m_library->createColorDoc(colors, file.baseName());
    qDebug().noquote() << document.toString(1);
    QString error;
    if (!ZQColorLibrary::writeDocument(document, fileName, &error)) {
        ColorFileDialogs::warning(this, tr("Export Colors"),
                                  tr("The colors could not be exported to \"%1\": %2").arg(fileName, error));
    }
}

void ZQColorLibraryTreeView::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Clear:
        handleContextMenuDeleteEvent();
        // Ignoring the event after the delete passes the key on to the parent widget as well;
        // Return and Enter go there without any action here.
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        handleUpDownEvent(event);
        return;
    case Qt::Key_C:
        if (control)
            handleContextMenuCopyEvent();
        return;
    case Qt::Key_V:
        if (control)
            handleContextMenuPasteEvent();
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}

void ZQColorLibraryTreeView::handleUpDownEvent(QKeyEvent *event)
{
    // The base class has to move the current index first; only then does currentIndex() give the
    // row to announce.
    QTreeView::keyPressEvent(event);
    m_activeIndex = currentIndex().siblingAtColumn(0);
    announce(m_activeIndex);
}

void ZQColorLibraryTreeView::showEvent(QShowEvent *event)
{
    emit showed();
    QTreeView::showEvent(event);
}

} // namespace ZQColorPickerLib
