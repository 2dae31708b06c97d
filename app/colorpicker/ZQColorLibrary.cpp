/*
 * Stores named colours in a tree of lists with colour rows beneath m_root and offers it as a Qt
 * item model. The root has a valid index of its own, so the lists are reached through rootIndex(),
 * and a default QModelIndex has no rows. Callers name a colour by a reference, a uid ending in a
 * closing brace followed by a colour text; get() resolves it and may add a row while doing so.
 * Changes run between the model's begin and end calls, and those that touch an editable list end
 * in requestSave, which can hold the save back during a batch.
 */
#include "ZQColorLibrary.h"

#include "ColorDrag.h"
#include "ColorScreenRepresentation.h"
#include "ZQColorPickerUtils.h"

#include <QDebug>
#include <QMimeData>
#include <QPersistentModelIndex>

namespace {

// Filled by the first Instance() call and cleared by the destructor, after which Instance() makes
// a new library.
ZQColorLibrary *s_instance = nullptr;

const QString kExplicitColors = QString::fromLatin1(ZQColorLibrary::ExplicitColorsListName);
const QString kProjectSwatches = QString::fromLatin1(ZQColorLibrary::ProjectSwatchesListName);

} // namespace

// ---------------------------------------------------------------------------
// Lifetime

ZQColorLibrary::ZQColorLibrary(QObject *parent)
    : QAbstractItemModel(parent)
    , m_defaultColor(Qt::magenta)
{
    // The root must exist before any list is created, since rootIndex() is built on it.
    m_root = new ZQColorLibraryItem;
    m_root->setLibrary(this);
    createNewLibraryIfNecessary(kExplicitColors, true);
    const QModelIndex swatches = createNewLibraryIfNecessary(kProjectSwatches, false);
    // Opens the project swatches to change, yet flags() still withholds the editable flag from
    // that list, so isUserListIndex is false for it and its changes request no save.
    setData(swatches, true, CanBeModifiedRole);
}

ZQColorLibrary::~ZQColorLibrary()
{
    // Set first, so that removing the rows below does not write emptied lists to the user's saved
    // colours.
    m_destroying = true;
    removeRows(0, m_root->childCount(), rootIndex());
    emit dataChanged(rootIndex(), rootIndex());
    beginResetModel();
    delete m_root;
    // Cleared before endResetModel, whose signal can make views query the model again; the lookups
    // test m_root for that reason.
    m_root = nullptr;
    m_uidIndex.clear();
    endResetModel();
    // A library built directly, not by Instance(), must leave the shared one alone.
    if (s_instance == this)
        s_instance = nullptr;
}

ZQColorLibrary *ZQColorLibrary::Instance()
{
    if (!s_instance)
        s_instance = new ZQColorLibrary;
    return s_instance;
}

void ZQColorLibrary::cleanup()
{
    // Deleting null does nothing, so this may run before any Instance() call or twice.
    delete s_instance;
    s_instance = nullptr;
}

QPixmap ZQColorLibrary::generatePixmap(const ZQColor &color) const
{
    // With no generator set, the result is a null pixmap.
    return m_thumbnailGenerator ? m_thumbnailGenerator(color) : QPixmap();
}

void ZQColorLibrary::setEditingMultipleColors(bool editing)
{
    m_editingMultipleColors = editing;
    // Writes once what requestSave put off during the batch. The flag drops before the save, so a
    // request made while saving is not lost.
    if (m_savePending) {
        m_savePending = false;
        saveUserColors();
    }
}

void ZQColorLibrary::requestSave()
{
    if (m_editingMultipleColors)
        m_savePending = true;
    else
        saveUserColors();
}

void ZQColorLibrary::registerUid(ZQColorLibraryItem *item, const QString &uid)
{
    if (!uid.isEmpty())
        m_uidIndex.insert(uid, item);
}

void ZQColorLibrary::unregisterUid(ZQColorLibraryItem *item, const QString &uid)
{
    if (!uid.isEmpty())
        m_uidIndex.remove(uid, item);
}

// ---------------------------------------------------------------------------
// Item model

ZQColorLibraryItem *ZQColorLibrary::itemFromIndex(const QModelIndex &index) const
{
    // An index of another model, such as a proxy, is refused because its internal pointer need not
    // be a library item.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<ZQColorLibraryItem *>(index.internalPointer());
}

QModelIndex ZQColorLibrary::indexOfItem(ZQColorLibraryItem *item, int column) const
{
    if (!item)
        return QModelIndex();
    return createIndex(item->row(), column, item);
}

QModelIndex ZQColorLibrary::rootIndex() const
{
    // The root is addressed as row 0, column 0 with no parent; parent() returns this index for the
    // lists.
    return m_root ? createIndex(0, 0, m_root) : QModelIndex();
}

QModelIndex ZQColorLibrary::index(int row, int column, const QModelIndex &parent) const
{
    ZQColorLibraryItem *parentItem = itemFromIndex(parent);
    if (!parentItem)
        return QModelIndex();
    ZQColorLibraryItem *item = parentItem->child(row);
    if (!item)
        return QModelIndex();
    return createIndex(row, column, item);
}

QModelIndex ZQColorLibrary::parent(const QModelIndex &index) const
{
    ZQColorLibraryItem *item = itemFromIndex(index);
    if (!item || item == m_root || !item->parent())
        return QModelIndex();
    ZQColorLibraryItem *parentItem = item->parent();
    if (parentItem == m_root)
        return rootIndex();
    // A list is found again by its name, so list names must be unique. setData refuses a name
    // already used under the same parent and createColorList asks for a free one.
    if (parentItem->parent() == m_root)
        return getIndexOfListId(parentItem->displayName());
    return indexOfItem(parentItem);
}

int ZQColorLibrary::rowCount(const QModelIndex &parent) const
{
    ZQColorLibraryItem *item = itemFromIndex(parent);
    return item ? item->childCount() : 0;
}

int ZQColorLibrary::columnCount(const QModelIndex &parent) const
{
    ZQColorLibraryItem *item = itemFromIndex(parent);
    return item ? item->columnCount() : 0;
}

bool ZQColorLibrary::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) != 0;
}

QVariant ZQColorLibrary::data(const QModelIndex &index, int role) const
{
    ZQColorLibraryItem *item = itemFromIndex(index);
    return item ? item->data(role, index.column()) : QVariant();
}

bool ZQColorLibrary::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ZQColorLibraryItem *item = itemFromIndex(index);
    if (!item)
        return false;
    QVariant stored = value;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Names are stored trimmed, so "  Sky " becomes "Sky", and a blank name is refused.
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return false;
        // A name already present among the siblings is refused, and that includes the row's own
        // present name. The root has no parent, so it is compared with its own name instead.
        ZQColorLibraryItem *parentItem = itemFromIndex(parent(index));
        if (parentItem ? parentItem->hasChildNamed(text) : item->displayName() == text)
            return false;
        stored = text;
    }
    // Stored for column 0 whichever column the index names.
    const bool result = item->setData(stored, role, 0);
    emit dataChanged(index, index);
    // Changes count for saving only after the user file is loaded and only in a user list or one
    // of its rows, so filling the lists beforehand writes nothing back.
    if (!m_destroying && m_userFileLoaded && (isUserListIndex(parent(index)) || isUserListIndex(index)))
        requestSave();
    return result;
}

QVariant ZQColorLibrary::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == 0 ? tr("Swatches") : tr("Color ID");
}

QStringList ZQColorLibrary::mimeTypes() const
{
    return m_root ? m_root->mimeTypes() : QStringList();
}

QMimeData *ZQColorLibrary::mimeData(const QModelIndexList &indexes) const
{
    using ZQColorPickerLib::ColorDrag;
    QMimeData *data = nullptr;
    // Four parallel comma-separated lists: the entry at a given position in each belongs to the
    // same row, so names, presets and vendor ids are escaped to keep a comma inside them from
    // splitting an entry.
    QString references, names, presets, vendorIds;
    const QModelIndex last = indexes.isEmpty() ? QModelIndex() : indexes.last();
    for (const QModelIndex &index : indexes) {
        if (index.row() < 0 || index.column() < 0 || !index.model())
            continue;
        ZQColorLibraryItem *item = itemFromIndex(index);
        if (!item)
            continue;
        // Created for the first usable index, so a selection without one returns null.
        if (!data)
            data = new QMimeData;
        // Uid and colour text joined without a separator form the reference that UidAndValueToUid
        // and UidAndValueToValue take apart.
        references += item->getUid() + item->getZQColor().aName();
        names += ColorDrag::escapeListElement(item->displayName());
        presets += ColorDrag::escapeListElement(item->orignatingPreset());
        vendorIds += ColorDrag::escapeListElement(item->vendorID());
        const bool isLast = index.row() == last.row() && index.column() == last.column()
            && index.internalPointer() == last.internalPointer() && index.model() == last.model();
        if (!isLast) {
            references += u',';
            names += u',';
            presets += u',';
            vendorIds += u',';
        }
    }
    if (!data)
        return nullptr;
    // Uids and colour texts are ASCII; the other lists are UTF-8.
    if (!references.isEmpty())
        data->setData(QString::fromLatin1(ColorDrag::ColorMimeType), references.toLatin1());
    if (!names.isEmpty())
        data->setData(QString::fromLatin1(ColorDrag::NameMimeType), names.toUtf8());
    if (!presets.isEmpty())
        data->setData(QString::fromLatin1(ColorDrag::OriginatingPresetMimeType), presets.toUtf8());
    if (!vendorIds.isEmpty())
        data->setData(QString::fromLatin1(ColorDrag::VendorIdMimeType), vendorIds.toUtf8());
    return data;
}

bool ZQColorLibrary::insertRows(int row, int count, const QModelIndex &parent)
{
    ZQColorLibraryItem *item = itemFromIndex(parent);
    // A row equal to the child count is allowed and appends. Everything is checked before
    // beginInsertRows, because once that is called the insertion has to happen.
    if (!item || count <= 0 || row < 0 || row > item->childCount())
        return false;
    beginInsertRows(parent, row, row + count - 1);
    item->insertChildren(row, count);
    endInsertRows();
    emit dataChanged(parent, parent);
    return true;
}

bool ZQColorLibrary::removeRows(int row, int count, const QModelIndex &parent)
{
    ZQColorLibraryItem *item = itemFromIndex(parent);
    // An empty parent is refused here, so clearing an empty list sends no signals.
    if (!item || item->childCount() == 0)
        return false;
    if (row < 0 || count <= 0 || row + count > item->childCount())
        return false;
    bool save = false;
    // Decided before the removal, when the row can still be looked up. It counts both for a colour
    // taken from a user list and for a user list that is itself removed.
    if (!m_destroying)
        save = isUserListIndex(parent) || isUserListIndex(index(row, 0, parent));
    beginRemoveRows(parent, row, row + count - 1);
    item->removeChildren(row, count);
    endRemoveRows();
    emit dataChanged(parent, parent);
    if (save)
        requestSave();
    return true;
}

Qt::ItemFlags ZQColorLibrary::flags(const QModelIndex &index) const
{
    ZQColorLibraryItem *item = itemFromIndex(index);
    if (!item)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    // Rows with children cannot be dragged, which keeps a filled list in place while its colours
    // can be dragged out.
    if (item->childCount() == 0)
        result |= Qt::ItemIsDragEnabled;
    // isUserListIndex reads this flag, so the condition decides not only what can be renamed in a
    // view but also which lists are saved.
    if (index.column() == 0 && item->canBeModified() && item->displayName() != kProjectSwatches)
        result |= Qt::ItemIsEditable;
    return result;
}

bool ZQColorLibrary::isListIndex(const QModelIndex &index) const
{
    // Once m_root is null, both sides of the comparison below would be invalid and equal, so an
    // invalid index is turned away first.
    if (!index.model())
        return false;
    return parent(index) == rootIndex();
}

bool ZQColorLibrary::isUserListIndex(const QModelIndex &index) const
{
    return isListIndex(index) && flags(index).testFlag(Qt::ItemIsEditable);
}

// ---------------------------------------------------------------------------
// Lookups

ZQColorLibraryItem *ZQColorLibrary::listItem(const QString &name) const
{
    if (!m_root)
        return nullptr;
    for (ZQColorLibraryItem *list : m_root->children()) {
        if (list->displayName() == name)
            return list;
    }
    return nullptr;
}

QModelIndex ZQColorLibrary::getIndexOfListId(const QString &name) const
{
    return indexOfItem(listItem(name));
}

QModelIndex ZQColorLibrary::findColorRow(int role, const QString &text) const
{
    if (!m_root)
        return QModelIndex();
    // Walks the lists and their rows in order and returns the first match. An empty text matches
    // the first row whose value for the role is empty.
    for (ZQColorLibraryItem *list : m_root->children()) {
        for (ZQColorLibraryItem *item : list->children()) {
            if (item->data(role, 0).toString() == text)
                return indexOfItem(item);
        }
    }
    return QModelIndex();
}

QModelIndex ZQColorLibrary::getIndexOfUid(const QString &uid) const
{
    // registerUid skips empty uids, so the uid index cannot answer for them and the rows are
    // scanned instead.
    if (uid.isEmpty())
        return findColorRow(UidRole, uid);
    // The uid index holds every colour row under its uid; with more than one
    // row the first in list and row order wins.
    auto it = m_uidIndex.constFind(uid);
    if (it == m_uidIndex.constEnd())
        return QModelIndex();
    ZQColorLibraryItem *best = it.value();
    for (++it; it != m_uidIndex.constEnd() && it.key() == uid; ++it) {
        ZQColorLibraryItem *other = it.value();
        // The list's position counts before the row's: row 4 of list 1 beats row 0 of list 2. The
        // order of equal keys in the uid index says nothing about this.
        const int bestList = best->parent()->row();
        const int otherList = other->parent()->row();
        if (otherList < bestList || (otherList == bestList && other->row() < best->row()))
            best = other;
    }
    return indexOfItem(best);
}

QModelIndex ZQColorLibrary::getIndexOfExplicitColor(const QString &text) const
{
    return findColorRow(ExplicitColorRole, text);
}

QModelIndex ZQColorLibrary::getIndexOfOldPreset(const QString &text) const
{
    return findColorRow(OldPresetRole, text);
}

QModelIndex ZQColorLibrary::getIndexOfOriginatingPreset(const QString &text) const
{
    return findColorRow(OriginatingPresetRole, text);
}

QModelIndex ZQColorLibrary::getIndexOfName(const QString &name, const QModelIndex &start) const
{
    // Looks exactly two levels below start, so start has to be rootIndex(); a default QModelIndex
    // has no rows and finds nothing.
    const int lists = rowCount(start);
    for (int i = 0; i < lists; ++i) {
        const QModelIndex list = index(i, 0, start);
        const int rows = rowCount(list);
        for (int j = 0; j < rows; ++j) {
            const QModelIndex row = index(j, 0, list);
            if (data(row, Qt::EditRole).toString() == name)
                return row;
        }
    }
    return QModelIndex();
}

bool ZQColorLibrary::containsUid(const QString &uid) const
{
    return getIndexOfUid(uid).isValid();
}

bool ZQColorLibrary::nameExists(const QString &name) const
{
    return getIndexOfName(name, rootIndex()).isValid();
}

bool ZQColorLibrary::nameExists(const QString &name, const QString &listName) const
{
    ZQColorLibraryItem *list = listItem(listName);
    // Looks in the named list only and is false when there is no such list, whereas the other
    // overload searches them all.
    return list && list->hasChildNamed(name);
}

QList<ZQColor> ZQColorLibrary::getColors(const QString &listName) const
{
    QList<ZQColor> colors;
    if (ZQColorLibraryItem *list = listItem(listName)) {
        for (ZQColorLibraryItem *item : list->children()) {
            // Rows without a uid, such as those made by createExplicitColor, are left out.
            if (!item->getUid().isEmpty())
                colors.append(item->getZQColor());
        }
    }
    return colors;
}

QStringList ZQColorLibrary::oldPresets() const
{
    QStringList result;
    if (!m_root)
        return result;
    for (ZQColorLibraryItem *list : m_root->children()) {
        for (ZQColorLibraryItem *item : list->children()) {
            if (!item->getOldPreset().isEmpty())
                result.append(item->getOldPreset());
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Colour references

QString ZQColorLibrary::UidAndValueToUid(const QString &reference)
{
    // "{a}#ff0000" gives "{a}" here and "#ff0000" from UidAndValueToValue. Without a closing brace
    // there is no uid and the whole text is the value.
    const qsizetype brace = reference.indexOf(u'}');
    return brace < 0 ? QString() : reference.left(brace + 1);
}

QString ZQColorLibrary::UidAndValueToValue(const QString &reference)
{
    const qsizetype brace = reference.indexOf(u'}');
    return brace > 0 ? reference.mid(brace + 1) : reference;
}

ZQColor ZQColorLibrary::get(const QString &reference)
{
    const qsizetype brace = reference.indexOf(u'}');
    // Splits as the two static helpers do, but into views of reference, so no strings are copied.
    const QStringView uid = brace < 0 ? QStringView() : QStringView(reference).left(brace + 1);
    const QStringView value = brace > 0 ? QStringView(reference).mid(brace + 1) : QStringView(reference);

    if (uid.isEmpty() && !value.isEmpty()) {
        const QModelIndex list = createNewLibraryIfNecessary(kExplicitColors, true);
        ZQColorLibraryItem *listItem = itemFromIndex(list);
        const QString text = value.toString();
        // A plain colour text is parsed once and then answered from the explicit list, so a
        // repeated text adds no second row.
        if (ZQColorLibraryItem *item = listItem->childWithExplicitColor(text))
            return item->getZQColor();
        const ZQColor color(text);
        // A text that is no colour is not kept.
        if (color.isValid())
            createExplicitColor(color, text);
        return color;
    }
    if (!uid.isEmpty()) {
        // The uid in a reused buffer: no allocation per lookup.
        m_uidKey.resize(0);
        m_uidKey.append(uid);
        for (ZQColorLibraryItem *list : m_root->children()) {
            if (ZQColorLibraryItem *item = list->childWithUid(m_uidKey))
                return item->getZQColor();
        }
    }
    // The uid is unknown, so the value behind it decides: "{gone}#00ff00" still gives green, and
    // nothing is added to the explicit list.
    if (!value.isEmpty())
        return ZQColor(value.toString());
    // Reached for an empty reference or an unknown uid with no value; the constructor sets this
    // colour to magenta.
    return m_defaultColor;
}

QColor ZQColorLibrary::getQColor(const QString &reference)
{
    return get(reference).getQColor();
}

QString ZQColorLibrary::getName(const QString &reference, ColorDescriptor descriptor) const
{
    const QString uid = UidAndValueToUid(reference);
    const QString value = UidAndValueToValue(reference);
    QString candidate;
    // Tries the name of the uid's row, then the text of an explicit colour, and falls back to the
    // form the caller chose in descriptor.
    QModelIndex idx = getIndexOfUid(uid);
    if (idx.isValid()) {
        candidate = data(idx, Qt::EditRole).toString();
    } else {
        idx = getIndexOfExplicitColor(value);
        if (idx.isValid())
            candidate = data(idx, ExplicitColorRole).toString();
    }
    if (!candidate.isEmpty())
        return candidate;
    return getAlternativeColorDescriptor(reference, descriptor);
}

QString ZQColorLibrary::getAlternativeColorDescriptor(const QString &reference, ColorDescriptor descriptor) const
{
    switch (descriptor) {
    case NoDescriptor:
        return QString();
    case UidAndValueDescriptor:
        return reference;
    case HexDescriptor: {
        const ZQColor color(UidAndValueToValue(reference));
        return color.spec() == ZQColor::NChannel ? color.nameFull8() : color.name8();
    }
    }
    return QString();
}

QString ZQColorLibrary::pathOfUid(const QString &uid) const
{
    const QString name = getName(uid, UidAndValueDescriptor);
    const QString list = data(parent(getIndexOfUid(uid)), Qt::EditRole).toString();
    // Gives list and name joined by a slash, so a row Sky in a list Web is "Web/Sky".
    // createNewSwatchUidFromUid stores this path as the originating preset of the copy.
    return name.isEmpty() ? QString() : list + u'/' + name;
}

QString ZQColorLibrary::createExplicitColor(const ZQColor &color, const QString &text)
{
    const QModelIndex list = createNewLibraryIfNecessary(kExplicitColors, true);
    ZQColorLibraryItem *listItem = itemFromIndex(list);
    const int row = listItem->childCount();
    beginInsertRows(list, row, row);
    auto *item = new ZQColorLibraryItem(listItem);
    listItem->appendChild(item);
    item->setExplicitColorString(text);
    item->setZQColor(color);
    // Entered under its text, by which get() asks the list for it the next time.
    listItem->addToLookup(text, item);
    endInsertRows();
    return text;
}

QStringList ZQColorLibrary::getColorUids(const QString &listName)
{
    QStringList uids;
    ZQColorLibraryItem *list = listItem(listName);
    if (!list)
        return uids;
    // A copy, because get() treats a uid without a closing brace as a colour text and may then
    // append a row while the loop runs.
    const QList<ZQColorLibraryItem *> items = list->children();
    for (ZQColorLibraryItem *item : items) {
        const QString uid = item->getUid();
        if (!uid.isEmpty() && get(uid).isValid())
            uids.append(uid);
    }
    return uids;
}

QString ZQColorLibrary::createNewSwatchUidFromUid(const QString &uid, const QString &listName)
{
    const QString path = pathOfUid(uid);
    const QModelIndex idx = getIndexOfUid(uid);
    if (!idx.isValid())
        return QString();
    const QString name = data(idx, Qt::EditRole).toString();
    const ZQColor color = data(idx, ColorRole).value<ZQColor>();
    const QString vendorId = data(idx, VendorIdRole).toString();
    // Passing no uid leaves the new row to supply its own, which createColor returns. Name, colour
    // and vendor id have all been read from the source row by then.
    const QString newUid = createColor(color, QString(), listName, path, vendorId);
    ZQColorLibraryItem *list = listItem(listName);
    // The list is asked for a free name because setData refuses a duplicate. The last argument
    // keeps the preset path and vendor id just stored.
    rename(newUid, list ? list->uniqueChildName(name) : name, true);
    return newUid;
}

QString ZQColorLibrary::getExposableUidFromUid(const QString &uid)
{
    const QModelIndex idx = getIndexOfUid(uid);
    // A colour already among the project swatches needs no copy.
    if (data(parent(idx), Qt::EditRole).toString() == kProjectSwatches)
        return uid;
    QString path = data(idx, OriginatingPresetRole).toString();
    if (path.isEmpty())
        path = pathOfUid(uid);
    // Looks for an earlier copy by its path before making one. For a row with no preset of its
    // own, the first call for "Web/Sky" creates a swatch with that path and a second call finds
    // it.
    const QModelIndex copy = getIndexOfOriginatingPreset(path);
    if (copy.isValid())
        return data(copy, UidRole).toString();
    return createNewSwatchUidFromUid(uid, kProjectSwatches);
}

QString ZQColorLibrary::getOriginatingPresetFromMimeData(const QMimeData *data)
{
    using ZQColorPickerLib::ColorDrag;
    // Only data marked with the foreign colour type is read; of several presets the first one
    // counts.
    if (!data || !data->hasFormat(QString::fromLatin1(ColorDrag::ForeignColorMimeType)))
        return QString();
    const QStringList parts = ColorDrag::listElements(data, QString::fromLatin1(ColorDrag::OriginatingPresetMimeType));
    return parts.isEmpty() ? QString() : ColorDrag::unescapeListElement(parts.first());
}

// ---------------------------------------------------------------------------
// Creation and change

QString ZQColorLibrary::createColor(const ZQColor &color, QString uid, const QString &listName,
                                    const QString &originatingPreset, const QString &vendorId)
{
    // A missing list is created visible, so a caller need not prepare it.
    QModelIndex list = createNewLibraryIfNecessary(listName, false);
    ZQColorLibraryItem *item = itemFromIndex(list);
    const int n = item->childCount();
    beginInsertRows(list, n, n);
    // No name is passed in; callers that want one follow with rename().
    ZQColorLibraryItem *created = item->createColor(color, uid, originatingPreset, vendorId);
    endInsertRows();
    if (isUserListIndex(list))
        requestSave();
    emit dataChanged(list, list);
    // Sent after the row is in place, so a receiver can read the new colour from the list.
    emit addedColorToList(list);
    return created->getUid();
}

void ZQColorLibrary::createColorWithName(const ZQColor &color, const QString &name, QString uid,
                                         const QString &listName, const QString &vendorId)
{
    const QString newUid = createColor(color, uid, listName, QString(), vendorId);
    // Looked up after createColor, which may just have created the list. A name already taken
    // there is replaced by a free one.
    ZQColorLibraryItem *list = listItem(listName);
    const QString finalName = list ? list->uniqueChildName(name) : name;
    rename(newUid, finalName, true);
}

QModelIndex ZQColorLibrary::createNewLibraryIfNecessary(const QString &name, bool hidden)
{
    const QModelIndex existing = getIndexOfListId(name);
    // An existing list is returned as it stands; hidden matters only for a new one.
    if (existing.isValid())
        return existing;
    const QModelIndex root = rootIndex();
    const int row = m_root->childCount();
    insertRows(row, 1, root);
    const QModelIndex created = index(row, 0, root);
    // The row is inserted first and named through setData, so the naming is announced like any
    // other change.
    setData(created, name, Qt::EditRole);
    if (hidden)
        setData(created, false, VisibleRole);
    emit dataChanged(root, created);
    return created;
}

QString ZQColorLibrary::getNewColorListName(const QString &name) const
{
    return m_root ? m_root->uniqueChildName(name) : name;
}

bool ZQColorLibrary::set(const QString &uid, const ZQColor &color)
{
    bool result = false;
    bool matched = false;
    // Updates the first row with this uid in every list, not just the first list. An unknown uid
    // returns false; with several matches the last update decides the result.
    for (ZQColorLibraryItem *list : m_root->children()) {
        for (ZQColorLibraryItem *item : list->children()) {
            if (item->getUid() == uid) {
                result = setData(indexOfItem(item), QVariant::fromValue(color), ColorRole);
                matched = true;
                break;
            }
        }
    }
    return matched && result;
}

QString ZQColorLibrary::rename(const QString &uid, const QString &newName, bool keepPresetAndVendor)
{
    const QModelIndex idx = getIndexOfUid(uid);
    const bool save = !m_destroying && isUserListIndex(parent(idx)) && m_userFileLoaded;
    QString result;
    if (idx.isValid()) {
        // Preset and vendor id are read before the name changes and written back afterwards, so
        // they survive whatever setting the name does to them.
        QString preset, vendor;
        if (keepPresetAndVendor) {
            preset = data(idx, OriginatingPresetRole).toString();
            vendor = data(idx, VendorIdRole).toString();
        }
        setData(idx, newName, Qt::EditRole);
        if (keepPresetAndVendor) {
            setData(idx, preset, OriginatingPresetRole);
            setData(idx, vendor, VendorIdRole);
        }
        result = newName;
        emit dataChanged(idx, idx);
    }
    if (save)
        requestSave();
    return result;
}

void ZQColorLibrary::remove(const QString &uid)
{
    // Works on copies of the child lists, since removeRows changes the originals during the loops.
    const QList<ZQColorLibraryItem *> lists = m_root->children();
    for (ZQColorLibraryItem *list : lists) {
        const QList<ZQColorLibraryItem *> items = list->children();
        for (ZQColorLibraryItem *item : items) {
            if (item->getUid() == uid) {
                removeRows(item->row(), 1, indexOfItem(list));
                // Takes at most one row from each list, then goes on to the next list.
                break;
            }
        }
    }
    emit dataChanged(rootIndex(), rootIndex());
}

void ZQColorLibrary::clear(const QString &listName)
{
    const QModelIndex list = getIndexOfListId(listName);
    // The list itself stays; only its rows go.
    if (list.isValid())
        removeRows(0, rowCount(list), list);
}

void ZQColorLibrary::clearOldPresets()
{
    // Rows are collected first and held by persistent indexes, which Qt moves as rows disappear.
    // With rows 2 and 3 marked, removing row 2 turns the second index into row 2, so the right row
    // still goes.
    QList<QPersistentModelIndex> rows;
    for (ZQColorLibraryItem *list : m_root->children()) {
        for (ZQColorLibraryItem *item : list->children()) {
            if (item->kind() == ZQColorLibraryItem::OldPresetKind)
                rows.append(QPersistentModelIndex(indexOfItem(item)));
        }
    }
    for (const QPersistentModelIndex &row : std::as_const(rows)) {
        if (row.isValid())
            removeRows(row.row(), 1, parent(row));
    }
    emit dataChanged(rootIndex(), rootIndex());
}

void ZQColorLibrary::eventLibraryChanged(const QString &name)
{
    // An unknown list name is dropped silently, whereas onColorLibraryListChanged passes on any
    // name.
    if (listItem(name))
        emit changed(name);
}

void ZQColorLibrary::onColorLibraryListChanged(const QString &listName)
{
    emit changed(listName);
}

void ZQColorLibrary::createColorList(const QString &name, bool isUserList)
{
    // The name is made unique first, so a new list results even when one of that name exists.
    const QModelIndex list = createNewLibraryIfNecessary(getNewColorListName(name), false);
    if (ZQColorLibraryItem *item = itemFromIndex(list))
        item->setCanBeModified(isUserList);
    if (isUserList && m_userFileLoaded)
        requestSave();
}

void ZQColorLibrary::handleInsertColor(const QString &uid, const QString &name, const QString &value,
                                       const QString & /*originatingPreset*/, const QString &listName,
                                       const QString &colorId)
{
    // The text is parsed directly instead of through get(), so no explicit row is left behind, and
    // colorId is stored as the vendor id.
    createColorWithName(ZQColor(value), name, uid, listName, colorId);
}

// Declared with the screen-colour helper in app/color; a reference needs the library.
QColor ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(const QString &uid)
{
    // Goes through get(), so a full reference or plain colour text works as well as a uid.
    return ColorScreenRepresentation::instance()->getScreenRepresentationColor(ZQColorLibrary::Instance()->get(uid));
}
