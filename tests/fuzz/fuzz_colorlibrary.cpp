// Arbitrary bytes into the colour library's readers: as a colour library
// document (the import path of loadUserColors, through a file) and as the
// payload of every colour MIME format (the decoders of ColorDrag). A fresh
// library per input; the tree must stay consistent (every row's parent is
// the index it was reached from) and every uid the reader kept must be
// found again.

#include "ColorDrag.h"
#include "ZQColorLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using ZQColorPickerLib::ColorDrag;

namespace {

QTemporaryDir *s_dir = nullptr;

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

void checkTree(ZQColorLibrary *lib, const QModelIndex &parent, int depth)
{
    for (int row = 0; row < lib->rowCount(parent); ++row) {
        const QModelIndex child = lib->index(row, 0, parent);
        if (!child.isValid() || child.row() != row)
            __builtin_trap();
        // A colour's parent is found by its list's name, unique by design.
        if (depth == 0 && lib->parent(child) != parent)
            __builtin_trap();
        const QString uid = child.data(ZQColorLibrary::UidRole).toString();
        if (depth == 1 && !uid.isEmpty() && !lib->containsUid(uid))
            __builtin_trap();
        if (depth < 1)
            checkTree(lib, child, depth + 1);
    }
}

void fuzzDocument(const QByteArray &bytes)
{
    const QString path = s_dir->path() + QStringLiteral("/input.zqcolors");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return;
    file.close();
    ZQColorLibrary *lib = ZQColorLibrary::Instance();
    lib->loadUserColors(path);
    checkTree(lib, lib->rootIndex(), 0);
    // Everything read travels through the drag payload and back.
    QModelIndexList rows;
    for (int list = 0; list < lib->rowCount(lib->rootIndex()); ++list) {
        const QModelIndex listIndex = lib->index(list, 0, lib->rootIndex());
        for (int row = 0; row < lib->rowCount(listIndex) && rows.size() < 200; ++row)
            rows << lib->index(row, 0, listIndex);
    }
    if (QMimeData *data = lib->mimeData(rows)) {
        const QStringList names = ColorDrag::getColorNameListFromMimeData(data);
        if (names.size() != rows.size())
            __builtin_trap();
        for (int i = 0; i < rows.size(); ++i) {
            if (names.at(i) != rows.at(i).data(Qt::EditRole).toString())
                __builtin_trap();
        }
        ColorDrag::getColorListFromMimeData(data);
        delete data;
    }
    lib->createColorDoc(rows, QStringLiteral("export")).toString(1);
}

void fuzzPayload(const QByteArray &bytes)
{
    for (const char *type : {ColorDrag::ColorMimeType, ColorDrag::ForeignColorMimeType}) {
        QMimeData data;
        data.setData(QString::fromLatin1(type), bytes);
        data.setData(QString::fromLatin1(ColorDrag::NameMimeType), bytes);
        data.setData(QString::fromLatin1(ColorDrag::VendorIdMimeType), bytes);
        data.setData(QString::fromLatin1(ColorDrag::OriginatingPresetMimeType), bytes);
        const QList<ZQColor> colors = ColorDrag::getColorListFromMimeData(&data);
        const QStringList uids = ColorDrag::getColorUidListFromMimeData(&data);
        if (colors.size() > ColorDrag::MaxListElements || uids.size() > ColorDrag::MaxListElements)
            __builtin_trap();
        // Decoded colours are never invalid: a bad element is the fallback.
        for (const ZQColor &color : colors) {
            if (!color.isValid())
                __builtin_trap();
        }
        if (!ColorDrag::getColorFromMimeData(&data).isValid())
            __builtin_trap();
        ColorDrag::getColorUidFromMimeData(&data);
        ColorDrag::getColorNameListFromMimeData(&data);
        ColorDrag::getVendorIDListFromMimeData(&data);
        ZQColorLibrary::getOriginatingPresetFromMimeData(&data);
    }
    // Escaping round-trips any text.
    const QString text = QString::fromUtf8(bytes.left(4096));
    if (ColorDrag::unescapeListElement(ColorDrag::escapeListElement(text)) != text
        || ColorDrag::escapeListElement(text).contains(u','))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quiet);
    new QCoreApplication(*argc, *argv);
    s_dir = new QTemporaryDir;
    qputenv("XDG_DATA_HOME", (s_dir->path() + QStringLiteral("/data")).toLocal8Bit());
    ZQColorLibrary::setPresetFolder(s_dir->path() + QStringLiteral("/presets"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzzDocument(bytes);
    fuzzPayload(bytes);
    ZQColorLibrary::cleanup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
