#include "ZQColorLibrary.h"

#include "HC3ProjectHelper.h"
#include "dictionary/CheckedSave.h"
#include "dictionary/GuardedFileRead.h"
#include "dictionary/XmlMarkupBounds.h"
#include "dictionary/XmlNesting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStringConverter>

// The library's files: where they live, the user colour file read and
// written, the preset files read, documents of colours made and read.

namespace {

QString s_supportRoot;
QString s_supportDir;
bool s_supportDirKnown = false;
QString s_presetFolder;

const QString kProjectSwatches = QString::fromLatin1(ZQColorLibrary::ProjectSwatchesListName);
const QString kFormatTag = QStringLiteral("HC3");

// A colour file holds a few hundred bytes per colour: 8 MB is tens of
// thousands of colours, far more than any preset or user library.
constexpr qint64 MAX_COLOR_FILE_BYTES = 8 * 1024 * 1024;

// XML 1.0 has no form for most control characters (names may carry them from
// a pasted text): each is written as U+FFFD so that the file always reads
// back, and reads back as it was written.
QString withoutForbiddenXmlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const bool allowed =
            u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800) || (u >= 0xE000 && u <= 0xFFFD);
        out += allowed ? c : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// Reads a colour file into a document: a regular file of bounded size, UTF-8
// unless it declares its own encoding, nested no deeper than a reader copes
// with, well-formed. The reason comes back for the user.
bool readColorFile(const QString &path, QDomDocument *document, QString *reason)
{
    QByteArray bytes;
    if (!GuardedFileRead::read(path, MAX_COLOR_FILE_BYTES, &bytes, reason))
        return false;
    if (bytes.trimmed().isEmpty()) {
        *reason = ZQColorLibrary::tr("it is empty");
        return false;
    }
    const bool declared = bytes.startsWith("<?xml") && bytes.left(bytes.indexOf("?>")).contains("encoding");
    const bool utf16 = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
    if (!declared && !utf16) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(bytes);
        Q_UNUSED(decoded)
        if (utf8.hasError()) {
            *reason = ZQColorLibrary::tr("it is not UTF-8 text");
            return false;
        }
    }
    // Checked before any parser reads it, the depth scan's included.
    switch (XmlMarkupBounds::check(bytes)) {
    case XmlMarkupBounds::Refusal::Declarations:
        *reason = ZQColorLibrary::tr("its document type declares entities or attribute lists");
        return false;
    case XmlMarkupBounds::Refusal::Attributes:
        *reason = ZQColorLibrary::tr("an element holds more than %1 attributes").arg(XmlMarkupBounds::MAX_ATTRIBUTES);
        return false;
    case XmlMarkupBounds::Refusal::None:
        break;
    }
    if (!XmlNesting::withinLimit(bytes)) {
        *reason = ZQColorLibrary::tr("its elements are nested deeper than %1 levels").arg(XmlNesting::MAX_DEPTH);
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!document->setContent(bytes, true, &message, &line, &column)) {
        *document = QDomDocument();
        *reason = ZQColorLibrary::tr("line %1, column %2: %3").arg(line).arg(column).arg(message);
        return false;
    }
    return true;
}

// The wait cursor for the length of a scope, when there is a GUI.
class WaitCursor
{
public:
    WaitCursor()
        : m_active(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_active)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_active;
};

} // namespace

QString ZQColorLibrary::applicationSupportDir()
{
    if (!s_supportDirKnown) {
        QString folder = s_supportRoot;
        if (folder.isEmpty()) {
            folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            QDir().mkpath(folder);
        }
        s_supportDir = folder + QStringLiteral("\\Halvard Orvane");
        s_supportDirKnown = true;
    }
    return s_supportDir;
}

QString ZQColorLibrary::userColorsFilePath()
{
    return applicationSupportDir() + u'\\' + QString::fromLatin1(UserFileName);
}

QString ZQColorLibrary::presetFolder()
{
    if (!s_presetFolder.isEmpty())
        return s_presetFolder;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Presets");
}

void ZQColorLibrary::setApplicationSupportRoot(const QString &folder)
{
    s_supportRoot = folder;
    s_supportDirKnown = false;
}

void ZQColorLibrary::setPresetFolder(const QString &folder)
{
    s_presetFolder = folder;
}

void ZQColorLibrary::notifyUser(const QString &title, const QString &text)
{
    qWarning().noquote() << title << text;
    if (m_notifier) {
        m_notifier(title, text);
        return;
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::warning(QApplication::activeWindow(), title, text);
}

bool ZQColorLibrary::writeDocument(const QDomDocument &document, const QString &path, QString *error)
{
    // Only a document that reads back is written; the earlier file stays
    // otherwise.
    const QByteArray text = withoutForbiddenXmlCharacters(document.toString(1)).toUtf8();
    QDomDocument check;
    QString message;
    if (!check.setContent(text, true, &message)) {
        if (error)
            *error = tr("the document would not read back: %1").arg(message);
        return false;
    }
    return CheckedSave::write(path, text, error);
}

bool ZQColorLibrary::writeText(const QString &text, const QString &path, QString *error)
{
    return CheckedSave::write(path, text.toUtf8(), error);
}

bool ZQColorLibrary::backUpUnreadableUserFile(const QString &path, const QString &reason)
{
    QString backup = path + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = path + QStringLiteral(".bak%1").arg(n);
    bool kept = QFile::copy(path, backup);
    if (!kept)
        kept = QFile::rename(path, backup);
    if (kept) {
        notifyUser(tr("Color Library"),
                   tr("Your color library file could not be read (%1). It was kept as \"%2\"; "
                      "the colors in it are not loaded.")
                       .arg(reason, QDir::toNativeSeparators(backup)));
    } else {
        notifyUser(tr("Color Library"),
                   tr("Your color library file \"%1\" could not be read (%2) and could not be set "
                      "aside. Changes to your color groups are not saved during this session.")
                       .arg(QDir::toNativeSeparators(path), reason));
    }
    return kept;
}

void ZQColorLibrary::loadUserColors(const QString &path)
{
    WaitCursor wait;
    setEditingMultipleColors(true);

    const QString filePath = path.isEmpty() ? userColorsFilePath() : path;
    // No user file yet is the first start, not a fault.
    const bool present = !path.isEmpty() || QFileInfo::exists(filePath) || QFileInfo(filePath).isSymLink();
    QDomDocument document;
    QString reason;
    const bool readable = !present || readColorFile(filePath, &document, &reason);
    qDebug() << "loadUserColors: read" << (present && readable);
    if (!readable && !path.isEmpty()) {
        notifyUser(tr("Color Library"),
                   tr("The colors in \"%1\" could not be loaded: %2.").arg(QDir::toNativeSeparators(filePath), reason));
    }

    auto *helper = new HC3ProjectHelper;
    connect(helper, &HC3ProjectHelper::insertList, this, &ZQColorLibrary::createColorList);
    connect(helper, &HC3ProjectHelper::insertColor, this, &ZQColorLibrary::handleInsertColor);
    // A colour read without uid gets a new one, which only a save keeps.
    bool madeUid = false;
    const QMetaObject::Connection watch =
        connect(helper, &HC3ProjectHelper::insertColor, this, [&madeUid](const QString &uid) {
            if (uid.isEmpty())
                madeUid = true;
        });
    QString error;
    QStringList oldPresets;
    helper->loadDocument(document, &error, 0, &oldPresets);
    disconnect(watch);
    helper->deleteLater();

    if (path.isEmpty()) {
        // Otherwise the rows just read are what the user file holds: reading
        // it writes nothing back, only a later change does.
        if (!madeUid)
            m_savePending = false;
        // Saves replace the user file, so a file that could not be read is
        // set aside first; without that, nothing is saved.
        if (readable || backUpUnreadableUserFile(filePath, reason))
            m_userFileLoaded = true;
    }

    setEditingMultipleColors(false);
}

void ZQColorLibrary::saveUserColors()
{
    if (!m_userFileLoaded || !m_root)
        return;
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("ColorLibraryList"));
    document.appendChild(root);
    for (ZQColorLibraryItem *list : m_root->children()) {
        if (!isUserListIndex(indexOfItem(list)))
            continue;
        bool ok = false;
        root.appendChild(list->createElement(document, &ok, kFormatTag, true));
    }
    const QString support = applicationSupportDir();
    if (!QFileInfo(support).isDir())
        QDir().mkdir(support);
    const QString filePath = userColorsFilePath();
    QString error;
    if (writeDocument(document, filePath, &error)) {
        qDebug("%s", UserFileSavedMessage);
        m_saveFailureReported = false;
        return;
    }
    // Reported once until a save succeeds again; the old file stays.
    if (!m_saveFailureReported) {
        m_saveFailureReported = true;
        notifyUser(
            tr("Color Library"),
            tr("Your color groups could not be saved to \"%1\": %2").arg(QDir::toNativeSeparators(filePath), error));
    }
}

void ZQColorLibrary::loadPresetFiles()
{
    const QDir folder(presetFolder());
    const QStringList files =
        folder.entryList({QStringLiteral("*.zqcolors")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty())
        return;
    auto *helper = new HC3ProjectHelper;
    connect(helper, &HC3ProjectHelper::insertList, this, &ZQColorLibrary::createColorList);
    connect(helper, &HC3ProjectHelper::insertColor, this, &ZQColorLibrary::handleInsertColor);
    for (const QString &name : files) {
        QDomDocument document;
        QString reason;
        if (!readColorFile(folder.filePath(name), &document, &reason)) {
            qWarning().noquote() << "Preset colour file" << name << "not loaded:" << reason;
            continue;
        }
        QString error;
        QStringList oldPresets;
        helper->loadDocument(document, &error, 0, &oldPresets);
    }
    helper->deleteLater();
}

QDomDocument ZQColorLibrary::createColorDoc(const QModelIndexList &indexes, const QString &name) const
{
    QDomDocument document;
    QStringList uids, names, values, presets, ids;
    for (const QModelIndex &index : indexes) {
        ZQColorLibraryItem *item = itemFromIndex(index);
        if (!item || item->getUid().isEmpty())
            continue;
        uids << QString();
        names << item->displayName();
        values << item->getZQColor().aName();
        presets << item->orignatingPreset();
        ids << item->vendorID();
    }
    bool ok = false;
    QDomElement element = HC3ProjectHelper::createElement(document, &ok, uids, names, values, presets, ids);
    element.setAttribute(QStringLiteral("name"), name);
    element.setAttribute(QStringLiteral("isUserLibrary"), 1);
    document.appendChild(element);
    return document;
}

QDomElement ZQColorLibrary::createElement(QDomDocument &document, bool *ok, const QString &formatTag) const
{
    ZQColorLibraryItem *list = listItem(kProjectSwatches);
    if (!list) {
        if (ok)
            *ok = false;
        return QDomElement();
    }
    return list->createElement(document, ok, formatTag, false);
}

bool ZQColorLibrary::loadDocument(const QDomDocument &document, QString *error, double version,
                                  const QString &formatTag)
{
    ZQColorLibraryItem *list = listItem(kProjectSwatches);
    if (!list)
        return false;
    // The list's rows are freed and replaced: views start over.
    beginResetModel();
    const bool result = list->loadDocument(document, error, version, formatTag);
    endResetModel();
    return result;
}
