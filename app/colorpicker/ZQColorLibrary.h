#pragma once

#include "ZQColor.h"
#include "ZQColorLibraryItem.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QDomDocument>
#include <QList>
#include <QModelIndex>
#include <QMultiHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;

// The application's store of named colours: an item model over colour
// lists (top-level rows) and their colours. Colours are referred to by a
// colour reference: a braced uid directly followed by the colour's text
// form, a bare uid, or a bare colour text (an explicit colour, kept in the
// hidden list "Explicit Colors"). User lists are saved to the user colour
// file after every change, once per batch inside setEditingMultipleColors.
// GUI thread only.
class ZQColorLibrary : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum ItemRole {
        ColorRole = Qt::UserRole + 1,
        UidRole,
        ExplicitColorRole,
        OldPresetRole,
        CanBeModifiedRole,
        KindRole,
        VisibleRole,
        OriginatingPresetRole,
        VendorIdRole
    };
    enum ColorDescriptor {
        NoDescriptor = 0,
        UidAndValueDescriptor = 1,
        HexDescriptor = 2
    };

    using ThumbnailGenerator = QPixmap (*)(const ZQColor &);
    // Shows a message to the user (default: a warning box).
    using UserNotifier = std::function<void(const QString &title, const QString &text)>;

    static constexpr const char *ExplicitColorsListName = "Explicit Colors";
    static constexpr const char *ProjectSwatchesListName = "Project Swatches";
    static constexpr const char *UserFileName = "userColors.xml";
    // The debug line of every written user file (it never holds the file's text).
    static constexpr const char *UserFileSavedMessage = "saveUserColors: user colour file written";

    explicit ZQColorLibrary(QObject *parent = nullptr);
    ~ZQColorLibrary() override;

    static ZQColorLibrary *Instance();
    static void cleanup();

    // Hooks and flags.
    void setThumbnailGenerator(ThumbnailGenerator generator) { m_thumbnailGenerator = generator; }
    bool canGeneratePixmap() const { return m_thumbnailGenerator != nullptr; }
    QPixmap generatePixmap(const ZQColor &color) const;
    bool containsDefaults() const { return m_containsDefaults; }
    void setContainsDefaults() { m_containsDefaults = true; }
    void setEditingMultipleColors(bool editing);
    bool editingMultipleColors() const { return m_editingMultipleColors; }
    bool userFileLoaded() const { return m_userFileLoaded; }
    ZQColor defaultColor() const { return m_defaultColor; }

    // Item model.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QModelIndex rootIndex() const;
    bool isListIndex(const QModelIndex &index) const;
    bool isUserListIndex(const QModelIndex &index) const;

    // Lookups: the first match, lists in row order, colours in row order.
    QModelIndex getIndexOfListId(const QString &name) const;
    QModelIndex getIndexOfUid(const QString &uid) const;
    QModelIndex getIndexOfExplicitColor(const QString &text) const;
    QModelIndex getIndexOfOldPreset(const QString &text) const;
    QModelIndex getIndexOfOriginatingPreset(const QString &text) const;
    QModelIndex getIndexOfName(const QString &name, const QModelIndex &start) const;
    bool containsUid(const QString &uid) const;
    bool nameExists(const QString &name) const;
    bool nameExists(const QString &name, const QString &listName) const;
    QList<ZQColor> getColors(const QString &listName) const;
    QStringList oldPresets() const;

    // Colour references.
    static QString UidAndValueToUid(const QString &reference);
    static QString UidAndValueToValue(const QString &reference);
    static QString color2Text(const ZQColor &color) { return color.aName(); }
    ZQColor get(const QString &reference);
    QColor getQColor(const QString &reference);
    QString getName(const QString &reference, ColorDescriptor descriptor) const;
    QString getAlternativeColorDescriptor(const QString &reference, ColorDescriptor descriptor) const;
    QString pathOfUid(const QString &uid) const;
    QString createExplicitColor(const ZQColor &color, const QString &text);
    QStringList getColorUids(const QString &listName);
    QString createNewSwatchUidFromUid(const QString &uid, const QString &listName);
    QString getExposableUidFromUid(const QString &uid);
    static QString getOriginatingPresetFromMimeData(const QMimeData *data);

    // Creation and change.
    QString createColor(const ZQColor &color, QString uid, const QString &listName,
                        const QString &originatingPreset = QString(), const QString &vendorId = QString());
    void createColorWithName(const ZQColor &color, const QString &name, QString uid, const QString &listName,
                             const QString &vendorId = QString());
    QModelIndex createNewLibraryIfNecessary(const QString &name, bool hidden);
    QString getNewColorListName(const QString &name) const;
    bool set(const QString &uid, const ZQColor &color);
    QString rename(const QString &uid, const QString &newName, bool keepPresetAndVendor);
    void remove(const QString &uid);
    void clear(const QString &listName);
    void clearOldPresets();
    void eventLibraryChanged(const QString &name);

    // Files.
    void loadUserColors(const QString &path);
    void saveUserColors();
    void loadPresetFiles();
    QDomDocument createColorDoc(const QModelIndexList &indexes, const QString &name) const;
    QDomElement createElement(QDomDocument &document, bool *ok, const QString &formatTag) const;
    bool loadDocument(const QDomDocument &document, QString *error, double version, const QString &formatTag);

    // Locations. The support folder is the per-user application-support
    // folder followed by "\Halvard Orvane" (a backslash join, as stored by the
    // program on every platform); the user file follows it after another
    // backslash.
    static QString applicationSupportDir();
    static QString userColorsFilePath();
    static QString presetFolder();
    // Test seams: a folder used in place of the platform's application-support
    // folder, and a preset folder in place of the one beside the executable.
    // Empty text restores the default.
    static void setApplicationSupportRoot(const QString &folder);
    static void setPresetFolder(const QString &folder);
    void setUserNotifier(UserNotifier notifier) { m_notifier = std::move(notifier); }

    // Writes a document (one blank of indentation per level, no declaration)
    // through QSaveFile; false with the reason in error when it fails, and the
    // old file stays.
    static bool writeDocument(const QDomDocument &document, const QString &path, QString *error = nullptr);
    static bool writeText(const QString &text, const QString &path, QString *error = nullptr);

signals:
    void changed(const QString &listName);
    void addedColorToList(QModelIndex &listIndex);

public slots:
    void onColorLibraryListChanged(const QString &listName);
    void createColorList(const QString &name, bool isUserList);
    void handleInsertColor(const QString &uid, const QString &name, const QString &value,
                           const QString &originatingPreset, const QString &listName, const QString &colorId);

private:
    friend class ZQColorLibraryItem;

    ZQColorLibraryItem *itemFromIndex(const QModelIndex &index) const;
    QModelIndex indexOfItem(ZQColorLibraryItem *item, int column = 0) const;
    ZQColorLibraryItem *listItem(const QString &name) const;
    QModelIndex findColorRow(int role, const QString &text) const;
    void requestSave();
    void notifyUser(const QString &title, const QString &text);
    bool backUpUnreadableUserFile(const QString &path, const QString &reason);
    void loadDocumentFile(const QDomDocument &document);

    // The uid index of colour rows, kept by the items.
    void registerUid(ZQColorLibraryItem *item, const QString &uid);
    void unregisterUid(ZQColorLibraryItem *item, const QString &uid);

    ZQColorLibraryItem *m_root = nullptr;
    ZQColor m_defaultColor;
    ThumbnailGenerator m_thumbnailGenerator = nullptr;
    bool m_containsDefaults = false;
    bool m_destroying = false;
    bool m_userFileLoaded = false;
    bool m_editingMultipleColors = false;
    bool m_savePending = false;
    bool m_saveFailureReported = false;
    QMultiHash<QString, ZQColorLibraryItem *> m_uidIndex;
    UserNotifier m_notifier;
    QString m_uidKey;
};
