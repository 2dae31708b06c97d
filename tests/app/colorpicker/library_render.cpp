// Renders the colour library panel and the small colour editors to PNG for
// review.   library_render <output dir>
// Run through tools/colorrender/render-library-images.sh, which keeps the
// user's files and settings in a temporary folder.

#include "ColorListPicker.h"
#include "ColorSelectionsWidget.h"
#include "ColorSwatchWidget.h"
#include "ColorThumbnail.h"
#include "ColorTreeAndFilterWidget.h"
#include "FilterBox.h"
#include "RenderSave.h"
#include "ZQColorLibrary.h"
#include "ZQColorLibraryTreeView.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTextStream>

using namespace ZQColorPickerLib;

namespace {

using RenderSave::save;

// With a prefix the colours get running vendor ids in the order given: "GP-" and five colours make
// GP-1 to GP-5. Without one the vendor id stays empty.
void addColors(ZQColorLibrary *library, const QString &list, const QList<QPair<QString, QString>> &colors,
               const QString &vendorPrefix = QString())
{
    int n = 1;
    for (const auto &[name, value] : colors) {
        library->createColorWithName(ZQColor(value), name, QString(), list,
                                     vendorPrefix.isEmpty() ? QString() : vendorPrefix + QString::number(n++));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Both names are part of the QSettings path, so they are set before any widget or library code
    // can open the settings.
    app.setOrganizationName(QStringLiteral("VexaRenders"));
    app.setApplicationName(QStringLiteral("LibraryRender"));
    if (argc < 2) {
        QTextStream(stderr) << "usage: library_render <output dir>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Each save is carried out even after a failure; a single failed one turns the exit code into
    // 1.
    bool ok = true;

    ZQColorLibrary *library = ZQColorLibrary::Instance();
    library->setThumbnailGenerator(&ColorThumbnail::iconFromColor);
    library->loadUserColors(QString());
    library->createColorList(QStringLiteral("Stage Reds"), true);
    library->createColorList(QStringLiteral("Lobby Blues"), true);
    addColors(library, QStringLiteral("Stage Reds"),
              {{"Crimson", "#dc143c"}, {"Cherry Red", "#d2042d"}, {"Coral", "#ff7f50"}, {"Rose", "#ff007f"}});
    addColors(library, QStringLiteral("Lobby Blues"), {{"Navy", "#000080"}, {"Sky", "#87ceeb"}, {"Teal", "#008080"}});
    // This list has no createColorList() call, unlike the two user lists; it is named only by the
    // colours added to it. The same goes for "Project Swatches" below.
    addColors(library, QStringLiteral("Gel Presets"),
              {{"Fire Red", "#e0301e"},
               {"Straw", "#f4d35e"},
               {"Moss", "#6b8e23"},
               {"Deep Red", "#8b0000"},
               {"Lavender", "#b57edc"}},
              QStringLiteral("GP-"));
    // Given as chromaticity instead of RGB: x 0.4369, y 0.4041 is a white of about 3000 K.
    ZQColor warmWhite;
    warmWhite.setYxyF(1.0, 0.4369, 0.4041);
    // Added apart from the others because it has no #rrggbb text; the vendor id continues the run
    // that addColors() ended at GP-5.
    library->createColorWithName(warmWhite, QStringLiteral("Warm White"), QString(), QStringLiteral("Gel Presets"),
                                 QStringLiteral("GP-6"));
    library->createColorWithName(ZQColor(QStringLiteral("#ffd700")), QStringLiteral("Gold"), QString(),
                                 QStringLiteral("Project Swatches"), QString());

    {
        ColorTreeAndFilterWidget panel;
        panel.resize(300, 520);
        // Collapsed lists would show just their names, and the picture is meant to show the
        // colours.
        panel.getTreeView()->expandAll();
        ok &= save(panel, out.filePath("library_panel.png"));
        // "red" keeps the red colours of the user list and the preset list
        // (names and vendor ids); Lobby Blues has none and disappears.
        panel.findChild<ZQWidgetsLib::FilterBox *>()->setText(QStringLiteral("red"));
        ZQColorLibraryTreeView *tree = panel.getTreeView();
        const QModelIndex reds = library->getIndexOfListId(QStringLiteral("Stage Reds"));
        // The index comes straight from the library, so the row number counts all colours of the
        // list, including those the filter hides. ClearAndSelect leaves this as the only selected
        // row.
        tree->selectionModel()->select(library->index(1, 0, reds), QItemSelectionModel::ClearAndSelect);
        ok &= save(panel, out.filePath("library_panel_filtered.png"));
        panel.findChild<ZQWidgetsLib::FilterBox *>()->clear();
    }

    {
        ColorListPicker picker;
        // Entries are separated by "|". The last one uses aName() because the warm white was made
        // from xy values.
        picker.setText(QStringLiteral("#ff0000|#ff8000|#ffff00|#00c000|#0060ff|") + warmWhite.aName());
        picker.setEditSwatchIndex(2);
        // Taken before the drag events, so the two editor pictures differ only by the drop
        // feedback.
        ok &= save(picker, out.filePath("color_list_editor.png"));
        // A colour dragged over the fourth swatch.
        QMimeData data;
        data.setData(QStringLiteral("data/x-zqcolor"), "#ffffff");
        // The fourth swatch has index 3. At 27 pixels per swatch it starts at x = 81, and 14 more
        // reaches its middle at x = 95.
        const QPoint over(3 * 27 + 14, 14);
        // The events are sent by hand, so no real mouse drag is needed. Enter goes before move, as
        // in a real drag, and neither a drop nor a leave follows, so the feedback is still there
        // when the picture is taken.
        QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&picker, &enter);
        QDragMoveEvent move(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&picker, &move);
        ok &= save(picker, out.filePath("color_list_editor_drop.png"));
    }

    {
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        auto *a = new ColorSwatchWidget(&row);
        auto *b = new ColorSwatchWidget(&row);
        a->setColor(QColor(220, 20, 60));
        b->setColor(QColor(0, 96, 255));
        // One swatch is selected and the other is not, so a single picture shows both frames.
        a->setSelected(true);
        layout->addWidget(a);
        layout->addWidget(b);
        auto *strip = new ColorSelectionsWidget(&row);
        strip->setFgColor(QColor(255, 128, 0));
        strip->setBgColor(QColor(20, 20, 20));
        layout->addWidget(strip);
        row.resize(760, 60);
        ok &= save(row, out.filePath("swatches_and_selection_strip.png"));
    }
    return ok ? 0 : 1;
}
