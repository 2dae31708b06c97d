// The library tree's Copy and Paste on a real X clipboard, for
// check_tree_clipboard.py (run under a virtual X server). JSON lines on
// standard output; commands on standard input:
//   (start)  copies two colours of "Reds" with Control+C and prints
//            {"copied": {format: latin-1 text}, "uids": [...], "values": [...]}
//   paste    pastes the clipboard into "Pasted" with Control+V and prints
//            {"pasted": [{"name", "uid", "value"}, ...], "fallback": text}
//   quit     ends the probe.
// The user's files and settings go where XDG_DATA_HOME and XDG_CONFIG_HOME say.

#include "ColorDrag.h"
#include "ColorThumbnail.h"
#include "ZQColorLibrary.h"
#include "ZQColorLibraryTreeView.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using ZQColorPickerLib::ZQColorLibraryTreeView;

namespace {

void print(const QJsonObject &object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QModelIndex row(ZQColorLibrary *library, const QString &list, int index)
{
    return library->index(index, 0, library->getIndexOfListId(list));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("VexaTests"));
    app.setApplicationName(QStringLiteral("ClipboardProbe"));

    ZQColorLibrary *library = ZQColorLibrary::Instance();
    library->setThumbnailGenerator(&ZQColorPickerLib::ColorThumbnail::iconFromColor);
    library->setUserNotifier([](const QString &, const QString &text) { qWarning("told: %s", qPrintable(text)); });
    library->loadUserColors(QString());
    library->createColorList(QStringLiteral("Reds"), true);
    library->createColorList(QStringLiteral("Pasted"), true);
    library->createColorWithName(ZQColor(QStringLiteral("#dc143c")), QStringLiteral("Crimson"), QString(),
                                 QStringLiteral("Reds"), QStringLiteral("R-1"));
    library->createColorWithName(ZQColor(QStringLiteral("#b22222")), QStringLiteral("Brick, old"), QString(),
                                 QStringLiteral("Reds"), QStringLiteral("R,2%"));

    ZQColorLibraryTreeView view;
    view.resize(300, 400);
    view.show();
    view.expandAll();
    if (!QTest::qWaitForWindowExposed(&view))
        qWarning("the tree was not exposed");

    // Both colours selected (the selection model takes several even though
    // the view lets the user pick one), then Control+C.
    QItemSelectionModel *selection = view.selectionModel();
    selection->select(row(library, "Reds", 0), QItemSelectionModel::ClearAndSelect);
    selection->select(row(library, "Reds", 1), QItemSelectionModel::Select);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);

    QJsonObject copied;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    for (const QString &format : data->formats())
        copied.insert(format, QString::fromLatin1(data->data(format)));
    QJsonArray uids;
    QJsonArray values;
    for (int i = 0; i < 2; ++i) {
        const QModelIndex index = row(library, "Reds", i);
        uids.append(index.data(ZQColorLibrary::UidRole).toString());
        values.append(qvariant_cast<ZQColor>(index.data(ZQColorLibrary::ColorRole)).aName());
    }
    print({{"copied", copied}, {"uids", uids}, {"values", values}});

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[256] = {};
        if (!std::fgets(line, sizeof line, stdin) || QByteArray(line).trimmed() == "quit") {
            app.quit();
            return;
        }
        // A click on the list makes it the row pasted into.
        const QModelIndex target = library->getIndexOfListId(QStringLiteral("Pasted"));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(target).center());
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        QJsonArray pasted;
        for (int i = 0; i < library->rowCount(target); ++i) {
            const QModelIndex index = library->index(i, 0, target);
            pasted.append(
                QJsonObject{{"name", index.data(Qt::EditRole).toString()},
                            {"uid", index.data(ZQColorLibrary::UidRole).toString()},
                            {"value", qvariant_cast<ZQColor>(index.data(ZQColorLibrary::ColorRole)).aName()}});
        }
        print({{"pasted", pasted}, {"fallback", ZQColorPickerLib::ColorDrag::fallbackColor().aName()}});
    });
    return app.exec();
}
