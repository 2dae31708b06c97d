// Probe for the Python checks of the colour library (check_colorlibrary.py).
//   colorlibrary_probe files <dir>
//       user file and export under <dir> (XDG_DATA_HOME=<dir>/data); prints
//       one JSON object: file paths, the uids made, the colour texts and the
//       payloads of the library's drag data (base64) for two colours.
//   colorlibrary_probe clipboard
//       (X11) puts the drag data of two library colours on the clipboard and
//       prints them as JSON; then for each line "paste" read on stdin prints
//       the colours and uids decoded from the clipboard; ends at end of input.

#include "ColorDrag.h"
#include "ColorThumbnail.h"
#include "ZQColorLibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using ZQColorPickerLib::ColorDrag;

namespace {

// Debug messages are dropped and all other levels go to stderr as bare text, so stdout carries
// nothing but the JSON that the Python side parses.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The compact form has no line breaks and JSON escapes those inside strings, so one object is
// exactly one line and the reader can take the answers line by line.
void printJson(const QJsonObject &object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    // A piped stdout is block buffered. In clipboard mode the process keeps running after each
    // answer, so without the flush the reader would wait for a line still held in the buffer.
    std::fflush(stdout);
}

// Gives one entry per MIME format, keyed by the format name. The bytes go out as base64 because
// JSON strings cannot hold arbitrary binary data unchanged.
QJsonObject payloads(const QMimeData *data)
{
    QJsonObject result;
    for (const QString &format : data->formats())
        result.insert(format, QString::fromLatin1(data->data(format).toBase64()));
    return result;
}

// A user list "Mine" with three colours whose names need escaping in XML
// or in the MIME lists; gives their uids.
QStringList fillLibrary(ZQColorLibrary *lib)
{
    lib->createColorList(QStringLiteral("Mine"), true);
    // The comma and the percent sign collide with list separators and percent escapes, and the
    // vendor id "V,1" carries a comma too.
    lib->createColorWithName(ZQColor::fromRgb8(255, 0, 0), QStringLiteral("Red, warm 100%"), QString(),
                             QStringLiteral("Mine"), QStringLiteral("V,1"));
    // Covers a non-ASCII letter together with the XML special characters for angle brackets,
    // ampersand and quotes.
    lib->createColorWithName(ZQColor::fromRgb8(0, 128, 255), QStringLiteral("Grün <&> \"q\""), QString(),
                             QStringLiteral("Mine"));
    // The control case: this name needs no escaping at all.
    lib->createColorWithName(ZQColor::fromRgb8(1, 2, 3), QStringLiteral("Plain"), QString(), QStringLiteral("Mine"));
    // The uids are read back from the model rather than taken from the create calls, so entry i
    // belongs to row i of the list.
    QStringList uids;
    const QModelIndex list = lib->getIndexOfListId(QStringLiteral("Mine"));
    for (int row = 0; row < lib->rowCount(list); ++row)
        uids << lib->index(row, 0, list).data(ZQColorLibrary::UidRole).toString();
    return uids;
}

// Needs fillLibrary() to have run: the list "Mine" then has three colours, so rows 0 and 1 exist.
QModelIndexList firstTwo(ZQColorLibrary *lib)
{
    const QModelIndex list = lib->getIndexOfListId(QStringLiteral("Mine"));
    return {lib->index(0, 0, list), lib->index(1, 0, list)};
}

QJsonArray texts(const QList<ZQColor> &colors)
{
    QJsonArray result;
    for (const ZQColor &color : colors)
        result.append(color.aName());
    return result;
}

// Fills the library, exports the whole list, imports that export again and prints what came of
// each step. Returns 1 without printing any JSON if the export cannot be written, otherwise 0.
int files(const QString &dir)
{
    ZQColorLibrary *lib = ZQColorLibrary::Instance();
    // Notices for the user go to stderr as well, which keeps them apart from the JSON.
    lib->setUserNotifier([](const QString &, const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    lib->loadUserColors(QString());
    const QStringList uids = fillLibrary(lib);
    const QString exportPath = dir + QStringLiteral("/Export Test.zqcolors");
    const QModelIndex list = lib->getIndexOfListId(QStringLiteral("Mine"));
    QModelIndexList rows;
    for (int row = 0; row < lib->rowCount(list); ++row)
        rows << lib->index(row, 0, list);
    // baseName() turns "Export Test.zqcolors" into "Export Test". That name goes into the
    // document, and the lookup after the import depends on it.
    if (!ZQColorLibrary::writeDocument(lib->createColorDoc(rows, QFileInfo(exportPath).baseName()), exportPath))
        return 1;
    lib->loadUserColors(exportPath); // the import: a list "Export Test"
    QStringList imported;
    const QModelIndex importedList = lib->getIndexOfListId(QStringLiteral("Export Test"));
    // The uids of the imported rows are reported beside the original ones. The probe passes no
    // verdict on them and leaves the comparison to its caller.
    for (int row = 0; row < lib->rowCount(importedList); ++row)
        imported << lib->index(row, 0, importedList).data(ZQColorLibrary::UidRole).toString();
    QJsonObject out;
    out.insert(QStringLiteral("userFile"), ZQColorLibrary::userColorsFilePath());
    out.insert(QStringLiteral("exportFile"), exportPath);
    out.insert(QStringLiteral("uids"), QJsonArray::fromStringList(uids));
    out.insert(QStringLiteral("importedUids"), QJsonArray::fromStringList(imported));
    out.insert(QStringLiteral("values"), texts(lib->getColors(QStringLiteral("Mine"))));
    // The caller owns what mimeData() returns. Nothing here hands the object on, so the unique_ptr
    // has to free it.
    std::unique_ptr<QMimeData> data(lib->mimeData(firstTwo(lib)));
    out.insert(QStringLiteral("mime"), payloads(data.get()));
    printJson(out);
    return 0;
}

// Keeps the process alive as the clipboard's owner until stdin ends. On X11 the owner must answer
// each paste request itself, so the data would go away with the process.
int clipboard(QApplication &app)
{
    ZQColorLibrary *lib = ZQColorLibrary::Instance();
    const QStringList uids = fillLibrary(lib);
    // The clipboard takes ownership of the drag data, so unlike in files() it must not be deleted
    // here.
    QGuiApplication::clipboard()->setMimeData(lib->mimeData(firstTwo(lib)));
    QJsonObject out;
    out.insert(QStringLiteral("uids"), QJsonArray::fromStringList(uids));
    out.insert(QStringLiteral("values"), texts(lib->getColors(QStringLiteral("Mine"))));
    // Printed only once the clipboard is set, so a reader that has received this line can start
    // pasting.
    printJson(out);

    // Waiting for stdin through a notifier leaves the event loop running. A plain blocking read
    // would stop the process from serving clipboard requests from other programs in the meantime.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input] {
        char line[256];
        // The text of the line is not looked at, so whatever the line says triggers a decode; only
        // end of input or a read error ends the loop.
        if (!std::fgets(line, sizeof line, stdin)) {
            // At end of input the descriptor stays readable, so the notifier would keep firing
            // until the loop has ended.
            input.setEnabled(false);
            app.quit();
            return;
        }
        // Fetched anew for each request, because another program may have taken over the clipboard
        // since the last one.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QJsonObject decoded;
        decoded.insert(QStringLiteral("formats"), QJsonArray::fromStringList(data ? data->formats() : QStringList()));
        decoded.insert(QStringLiteral("hasColor"), ColorDrag::mimeDataHasColor(data));
        decoded.insert(QStringLiteral("colors"), texts(ColorDrag::getColorListFromMimeData(data)));
        decoded.insert(QStringLiteral("uids"),
                       QJsonArray::fromStringList(ColorDrag::getColorUidListFromMimeData(data)));
        decoded.insert(QStringLiteral("firstUid"), ColorDrag::getColorUidFromMimeData(data));
        printJson(decoded);
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    ZQColorLibrary::Instance()->setThumbnailGenerator(&ZQColorPickerLib::ColorThumbnail::iconFromColor);
    // QApplication has already removed the options it handles itself, such as -platform, so the
    // exact counts below see only the probe's own arguments.
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("files"))
        return files(args.at(2));
    if (args.size() == 2 && args.at(1) == QLatin1String("clipboard"))
        return clipboard(app);
    std::fprintf(stderr, "usage: colorlibrary_probe files <dir> | clipboard\n");
    // Exit code 2 means wrong usage, distinct from the 1 that files() gives for a failed export.
    return 2;
}
