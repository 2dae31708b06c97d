#pragma once

#include "ZQColor.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QDataStream;
class ZQColorLibrary;

// One node of the colour library's tree: the root, a colour list or a colour.
// An item owns its children. Each item keeps a lookup from its children's
// uids (explicit colours: their colour text) to the children, and a count of
// its children's names so that unique names are found without a scan.
class ZQColorLibraryItem : public QObject
{
    Q_OBJECT

public:
    enum Kind : quint32 {
        ListKind = 0,
        UidColorKind = 1,
        ExplicitColorKind = 2,
        OldPresetKind = 3
    };

    explicit ZQColorLibraryItem(ZQColorLibraryItem *parent = nullptr);
    ~ZQColorLibraryItem() override;

    virtual QVariant data(int role, int column) const;
    virtual bool setData(const QVariant &value, int role, int column);
    virtual QStringList mimeTypes() const;
    virtual bool mimeData(const QString &format, QDataStream &stream) const;

    // Children.
    ZQColorLibraryItem *child(int row) const;
    int childCount() const { return int(m_children.size()); }
    const QList<ZQColorLibraryItem *> &children() const { return m_children; }
    void appendChild(ZQColorLibraryItem *item);
    bool insertChildren(int row, int count);
    // Takes the children out; each leaves the lookup and is deleted later.
    bool removeChildren(int row, int count);
    ZQColorLibraryItem *childWithUid(const QString &uid) const { return m_lookup.value(uid); }
    ZQColorLibraryItem *childWithExplicitColor(const QString &text) const { return m_lookup.value(text); }
    void addToLookup(const QString &key, ZQColorLibraryItem *item) { m_lookup.insert(key, item); }

    ZQColorLibraryItem *parent() const { return m_parent; }
    int row() const;
    int columnCount() const;

    // Name uniqueness among the children.
    bool hasChildNamed(const QString &name) const { return m_childNames.value(name) > 0; }
    // name when no child has it, else the first "name 2", "name 3", ... none has.
    QString uniqueChildName(const QString &name) const;

    // Fields.
    QString displayName() const { return m_name; }
    void setDisplayName(const QString &name);
    QString getOldPreset() const { return m_oldPreset; }
    void setOldPreset(const QString &text);
    ZQColor getZQColor() const { return m_color; }
    void setZQColor(const ZQColor &color);
    QString getUid() const { return m_uid; }
    void setUid(const QString &uid);
    QString getExplicitColorString() const { return m_explicitColor; }
    void setExplicitColorString(const QString &text);
    QPixmap getIcon() const { return m_icon; }
    void setIcon(const QPixmap &icon) { m_icon = icon; }
    QString vendorID() const { return m_vendorId; }
    void setVendorID(const QString &id) { m_vendorId = id; }
    Kind kind() const { return m_kind; }
    bool isVisible() const { return m_visible != 0; }
    void setVisible(bool visible) { m_visible = visible ? 1 : 0; }
    bool canBeModified() const { return m_canBeModified; }
    void setCanBeModified(bool modifiable) { m_canBeModified = modifiable; }
    QString orignatingPreset() const { return m_originatingPreset; }
    void setOriginatingPreset(const QString &text) { m_originatingPreset = text; }

    // A new uid colour appended to this list, named "Color" made unique.
    ZQColorLibraryItem *createColor(const ZQColor &color, const QString &uid, const QString &originatingPreset,
                                    const QString &vendorId);

    // Document form of this list (format tag "HC3").
    QDomElement createElement(QDomDocument &document, bool *ok, const QString &formatTag, bool isUserLibrary) const;
    bool loadDocument(const QDomDocument &document, QString *error, double version, const QString &formatTag);
    bool set(const QString &text, const ZQColor &color);

    // The library that owns the tree (null for a detached tree).
    ZQColorLibrary *library() const { return m_library; }
    void setLibrary(ZQColorLibrary *library) { m_library = library; }

public slots:
    void handleInsertColor(const QString &uid, const QString &name, const QString &value,
                           const QString &originatingPreset, const QString &listName, const QString &colorId);

private:
    void addChildName(const QString &name);
    void removeChildName(const QString &name);
    bool isColorRow() const;
    void detachFromLibrary();
    void attachToLibrary();

    QList<ZQColorLibraryItem *> m_children;
    QHash<QString, ZQColorLibraryItem *> m_lookup;
    ZQColorLibraryItem *m_parent = nullptr;
    QString m_name;
    QString m_oldPreset;
    ZQColor m_color;
    QString m_uid;
    QString m_explicitColor;
    QPixmap m_icon;
    QString m_vendorId;
    Kind m_kind = ListKind;
    qint32 m_visible = 1;
    bool m_canBeModified = false;
    QString m_originatingPreset;

    ZQColorLibrary *m_library = nullptr;
    mutable int m_rowHint = -1;
    QHash<QString, int> m_childNames;
    // Per wanted name, the counter from which uniqueChildName searches; every
    // lower counter was taken when it was set and only a removal frees one.
    mutable QHash<QString, int> m_nameHints;
};
