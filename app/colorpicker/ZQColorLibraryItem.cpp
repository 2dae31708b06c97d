/*
 * Implements the nodes of a three-level tree, root, lists and colours, read and edited through the
 * role-based data() and setData(). appendChild(), insertChildren() and removeChildren() keep the
 * child list, the name counts and the library's uid registry in step. createColor() and set() put
 * a bare item into the tree first and fill it in afterwards, so the setters carry each change into
 * the parent's counts or the registry. loadDocument() replaces the children from a document, each
 * colour passing through handleInsertColor() and set().
 */
#include "ZQColorLibraryItem.h"

#include "HC3ProjectHelper.h"
#include "ZQColorLibrary.h"

#include <QDataStream>
#include <QUuid>

namespace {

const QString kColorMimeType = QStringLiteral("data/x-zqcolor");
const QString kFormatTag = QStringLiteral("HC3");

} // namespace

// The parent given here only supplies the back pointer, the edit flag and the library; the caller
// still has to put the item into the child list. The QObject base gets no parent, so children are
// deleted through m_children alone.
ZQColorLibraryItem::ZQColorLibraryItem(ZQColorLibraryItem *parent)
    : m_parent(parent)
{
    if (parent) {
        m_canBeModified = parent->m_canBeModified;
        m_library = parent->m_library;
    }
}

ZQColorLibraryItem::~ZQColorLibraryItem()
{
    qDeleteAll(m_children);
}

QVariant ZQColorLibraryItem::data(int role, int column) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (column == 0)
            return m_name;
        if (column == 1)
            return m_vendorId;
        return QVariant();
    case Qt::DecorationRole:
        return column == 0 ? QVariant(m_icon) : QVariant();
    case Qt::EditRole:
        return m_name;
    case ZQColorLibrary::ColorRole:
        return QVariant::fromValue(m_color);
    case ZQColorLibrary::UidRole:
        return m_uid;
    case ZQColorLibrary::ExplicitColorRole:
        return m_explicitColor;
    case ZQColorLibrary::OldPresetRole:
        return m_oldPreset;
    case ZQColorLibrary::CanBeModifiedRole:
        return m_canBeModified;
    case ZQColorLibrary::KindRole:
        return int(m_kind);
    case ZQColorLibrary::VisibleRole:
        return m_visible ? 1 : 0;
    case ZQColorLibrary::OriginatingPresetRole:
        return m_originatingPreset;
    case ZQColorLibrary::VendorIdRole:
        return m_vendorId;
    default:
        return QVariant();
    }
}

bool ZQColorLibraryItem::setData(const QVariant &value, int role, int /*column*/)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::EditRole:
        setDisplayName(value.toString());
        return true;
    case ZQColorLibrary::ColorRole:
        if (value.canConvert<ZQColor>())
            setZQColor(value.value<ZQColor>());
        else
            setZQColor(ZQColor());
        return true;
    case ZQColorLibrary::UidRole:
        setUid(value.toString());
        return true;
    case ZQColorLibrary::ExplicitColorRole:
        setExplicitColorString(value.toString());
        return true;
    case ZQColorLibrary::OldPresetRole:
        setOldPreset(value.toString());
        return true;
    case ZQColorLibrary::CanBeModifiedRole:
        m_canBeModified = value.toBool();
        return true;
    case ZQColorLibrary::VisibleRole:
        setVisible(value.toBool());
        return true;
    case ZQColorLibrary::OriginatingPresetRole:
        m_originatingPreset = value.toString();
        return true;
    case ZQColorLibrary::VendorIdRole:
        m_vendorId = value.toString();
        return true;
    default:
        return false;
    }
}

QStringList ZQColorLibraryItem::mimeTypes() const
{
    if (!m_uid.isEmpty() || !m_explicitColor.isEmpty() || !m_oldPreset.isEmpty())
        return {kColorMimeType};
    return {};
}

bool ZQColorLibraryItem::mimeData(const QString &format, QDataStream &stream) const
{
    if (format != kColorMimeType)
        return false;
    stream << m_uid.toLatin1() << m_color.aName().toLatin1();
    return true;
}

ZQColorLibraryItem *ZQColorLibraryItem::child(int row) const
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    return m_children.at(row);
}

void ZQColorLibraryItem::appendChild(ZQColorLibraryItem *item)
{
    item->m_parent = this;
    item->m_canBeModified = m_canBeModified;
    item->m_rowHint = int(m_children.size());
    m_children.append(item);
    addChildName(item->m_name);
    // The library and m_parent both have to be set before attachToLibrary(): it returns at once
    // without a library, and its depth test walks the parents.
    item->m_library = m_library;
    item->attachToLibrary();
}

bool ZQColorLibraryItem::insertChildren(int row, int count)
{
    if (row < 0 || row > m_children.size() || count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        auto *item = new ZQColorLibraryItem(this);
        m_children.insert(row + i, item);
        // A new child counts under the empty name, so that a later setDisplayName() finds an entry
        // to take away.
        addChildName(QString());
        item->attachToLibrary();
    }
    return true;
}

bool ZQColorLibraryItem::removeChildren(int row, int count)
{
    if (row < 0 || count < 0 || row + count > m_children.size())
        return false;
    for (int i = 0; i < count; ++i) {
        // Each removal shifts the rest up, so the same row is taken every time: row 2 with count 3
        // removes the former rows 2, 3 and 4.
        ZQColorLibraryItem *item = m_children.takeAt(row);
        // The lookup entry is found by value; its key is normally the uid or
        // the explicit colour text, so try those first.
        bool found = false;
        for (const QString &key : {item->m_uid, item->m_explicitColor}) {
            auto it = m_lookup.find(key);
            // The key may meanwhile lead to another child, whose entry must stay; hence the
            // comparison with item.
            if (it != m_lookup.end() && it.value() == item) {
                m_lookup.erase(it);
                found = true;
                break;
            }
        }
        if (!found) {
            for (auto it = m_lookup.begin(); it != m_lookup.end(); ++it) {
                if (it.value() == item) {
                    m_lookup.erase(it);
                    break;
                }
            }
        }
        removeChildName(item->m_name);
        // Detaching comes before m_parent is cleared, because the uid is unregistered only while
        // isColorRow() can still find two ancestors.
        item->detachFromLibrary();
        item->m_parent = nullptr;
        item->deleteLater();
    }
    return true;
}

int ZQColorLibraryItem::row() const
{
    if (!m_parent)
        return 0;
    const auto &siblings = m_parent->m_children;
    // The remembered row is checked before use, so inserting or removing siblings needn't update
    // it. If another item sits there now, the row is searched for again; an item not yet in its
    // parent's list yields -1.
    if (m_rowHint >= 0 && m_rowHint < siblings.size() && siblings.at(m_rowHint) == this)
        return m_rowHint;
    m_rowHint = int(siblings.indexOf(const_cast<ZQColorLibraryItem *>(this)));
    return m_rowHint;
}

int ZQColorLibraryItem::columnCount() const
{
    return (m_kind == ListKind || m_kind == UidColorKind) ? 2 : 0;
}

QString ZQColorLibraryItem::uniqueChildName(const QString &name) const
{
    if (!hasChildNamed(name))
        return name;
    // With "Color" and "Color 2" taken and no hint, the search starts at 2, finds "Color 3" free
    // and stores 3. The next search for "Color" starts at 3 instead of trying the lower numbers
    // again.
    int counter = qMax(2, m_nameHints.value(name, 2));
    QString candidate;
    for (;; ++counter) {
        candidate = QStringLiteral("%1 %2").arg(name).arg(counter);
        if (!hasChildNamed(candidate))
            break;
    }
    m_nameHints.insert(name, counter);
    return candidate;
}

void ZQColorLibraryItem::addChildName(const QString &name)
{
    ++m_childNames[name];
}

void ZQColorLibraryItem::removeChildName(const QString &name)
{
    auto it = m_childNames.find(name);
    if (it == m_childNames.end() || --it.value() > 0)
        return;
    m_childNames.erase(it);
    // A freed "base n" lowers the counter from which base is searched.
    const qsizetype blank = name.lastIndexOf(u' ');
    if (blank <= 0)
        return;
    bool ok = false;
    const QString suffix = name.mid(blank + 1);
    const int counter = suffix.toInt(&ok);
    // Only the exact form that uniqueChildName() builds may touch the hint, so "Color 02" and
    // "Color 1" stop here. Removing "Color 2" while the hint for "Color" is 4 lowers it to 2, and
    // the next new name fills the gap.
    if (!ok || counter < 2 || QString::number(counter) != suffix)
        return;
    auto hint = m_nameHints.find(name.left(blank));
    if (hint != m_nameHints.end() && hint.value() > counter)
        hint.value() = counter;
}

void ZQColorLibraryItem::setDisplayName(const QString &name)
{
    if (name.isEmpty())
        return;
    if (m_parent) {
        m_parent->removeChildName(m_name);
        m_parent->addChildName(name);
    }
    m_name = name;
    // Renaming drops the preset and vendor id that went with the former name. Callers that want to
    // set them do so after this call, as createColor() and handleInsertColor() do.
    m_originatingPreset.clear();
    m_vendorId.clear();
}

void ZQColorLibraryItem::setOldPreset(const QString &text)
{
    m_oldPreset = text;
    m_kind = OldPresetKind;
}

void ZQColorLibraryItem::setZQColor(const ZQColor &color)
{
    m_color = color;
    // The icon is made only for a uid colour in a library, so a new item needs setUid() before
    // this call. Otherwise the former icon stays.
    if (m_kind == UidColorKind && m_library && m_library->canGeneratePixmap())
        m_icon = m_library->generatePixmap(color);
}

void ZQColorLibraryItem::setUid(const QString &uid)
{
    // m_uid still holds the old uid here, which must be unregistered before it is overwritten.
    // Away from colour depth the uid is only stored, and attachToLibrary() registers it when the
    // item is attached as a colour.
    if (m_library && isColorRow()) {
        m_library->unregisterUid(this, m_uid);
        m_library->registerUid(this, uid);
    }
    m_uid = uid;
    m_kind = UidColorKind;
}

void ZQColorLibraryItem::setExplicitColorString(const QString &text)
{
    m_explicitColor = text;
    m_kind = ExplicitColorKind;
}

bool ZQColorLibraryItem::isColorRow() const
{
    // True exactly at depth two: the parent's parent exists and has no parent itself. The root and
    // the lists therefore never enter the uid registry.
    return m_parent && m_parent->m_parent && !m_parent->m_parent->m_parent;
}

void ZQColorLibraryItem::attachToLibrary()
{
    if (!m_library)
        return;
    if (isColorRow())
        m_library->registerUid(this, m_uid);
    // The recursion matters when a filled list is appended: its colours reach depth two only now,
    // and each needs the library pointer before it can register.
    for (ZQColorLibraryItem *item : std::as_const(m_children)) {
        item->m_library = m_library;
        item->attachToLibrary();
    }
}

void ZQColorLibraryItem::detachFromLibrary()
{
    if (!m_library)
        return;
    if (isColorRow())
        m_library->unregisterUid(this, m_uid);
    for (ZQColorLibraryItem *item : std::as_const(m_children))
        item->detachFromLibrary();
    m_library = nullptr;
}

ZQColorLibraryItem *ZQColorLibraryItem::createColor(const ZQColor &color, const QString &uid,
                                                    const QString &originatingPreset, const QString &vendorId)
{
    const QString name = uniqueChildName(QStringLiteral("Color"));
    auto *item = new ZQColorLibraryItem(this);
    // The order of these calls matters. appendChild() gives the item its library, setUid() sets
    // the kind that setZQColor() needs for the icon, and setDisplayName() clears the preset and
    // vendor id, which are therefore set last.
    appendChild(item);
    const QString newUid = uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithBraces) : uid;
    item->setUid(newUid);
    item->setZQColor(color);
    item->setDisplayName(name);
    item->m_originatingPreset = originatingPreset;
    if (!vendorId.isEmpty())
        item->m_vendorId = vendorId;
    m_lookup.insert(newUid, item);
    return item;
}

QDomElement ZQColorLibraryItem::createElement(QDomDocument &document, bool *ok, const QString &formatTag,
                                              bool isUserLibrary) const
{
    if (formatTag != kFormatTag) {
        if (ok)
            *ok = false;
        return QDomElement();
    }
    QStringList uids, names, values, presets, ids;
    for (const ZQColorLibraryItem *item : m_children) {
        // Children without a uid are left out, and each one kept adds an entry to all five lists,
        // so an index means the same colour in each.
        if (item->m_uid.isEmpty())
            continue;
        uids << item->m_uid;
        names << item->m_name;
        values << item->m_color.aName();
        presets << item->m_originatingPreset;
        ids << item->m_vendorId;
    }
    QDomElement element = HC3ProjectHelper::createElement(document, ok, uids, names, values, presets, ids);
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("isUserLibrary"), isUserLibrary ? 1 : 0);
    if (ok)
        *ok = true;
    return element;
}

bool ZQColorLibraryItem::loadDocument(const QDomDocument &document, QString *error, double version,
                                      const QString &formatTag)
{
    if (formatTag != kFormatTag)
        return true;
    // The items are detached while their parent pointers still stand, which unregisters their
    // uids, and the containers are emptied before the items are deleted, so none keeps a dangling
    // pointer.
    const QList<ZQColorLibraryItem *> old = m_children;
    for (ZQColorLibraryItem *item : old) {
        item->detachFromLibrary();
        item->m_parent = nullptr;
    }
    m_children.clear();
    m_lookup.clear();
    m_childNames.clear();
    m_nameHints.clear();
    qDeleteAll(old);

    auto *helper = new HC3ProjectHelper;
    connect(helper, &HC3ProjectHelper::insertColor, this, &ZQColorLibraryItem::handleInsertColor);
    QStringList oldPresets;
    if (helper->loadDocument(document, error, version, &oldPresets)) {
        for (const QString &text : std::as_const(oldPresets)) {
            auto *item = new ZQColorLibraryItem(this);
            item->setOldPreset(text);
            appendChild(item);
        }
    }
    helper->deleteLater();
    return true;
}

bool ZQColorLibraryItem::set(const QString &text, const ZQColor &color)
{
    if (!color.isValid())
        return false;
    const QString uid = ZQColorLibrary::UidAndValueToUid(text);
    ZQColorLibraryItem *item = m_lookup.value(uid);
    if (!item) {
        item = new ZQColorLibraryItem(this);
        appendChild(item);
        item->setUid(text);
        m_lookup.insert(text, item);
    }
    item->setZQColor(color);
    return true;
}

void ZQColorLibraryItem::handleInsertColor(const QString &uid, const QString &name, const QString &value,
                                           const QString &originatingPreset, const QString & /*listName*/,
                                           const QString &colorId)
{
    set(uid, ZQColor(value));
    // set() creates nothing for an invalid colour, so the lookup can come back empty, and the name
    // and ids are then dropped.
    ZQColorLibraryItem *item = m_lookup.value(uid);
    if (!item)
        return;
    item->setDisplayName(name);
    item->m_originatingPreset = originatingPreset;
    item->m_vendorId = colorId;
}
