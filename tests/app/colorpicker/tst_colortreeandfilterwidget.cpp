// The library tree-and-filter panel: its buttons, the filter shared by all
// panels, import and export through the file dialogs.

#include "LibraryTreeHelpers.h"

#include "ColorFileDialogs.h"
#include "ColorTreeAndFilterWidget.h"
#include "FilterBox.h"
#include "ZQColorLibraryTreeView.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace LibraryTreeHelpers;
using namespace ZQColorPickerLib;

// Every test gets a new fixture and empty settings from init(). The filter text is different:
// panels in the process share it, so cleanup() has to empty it. File dialogs are replaced by
// chooser functions, so the import and export tests run without a user.
class tst_ColorTreeAndFilterWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void filterIsSharedBetweenPanels();
    void vendorIdMatchKeepsColour();
    void explicitColorsUntouched();
    void clearButtonShowsAll();
    void newGroupTwice();
    void importCancelled();
    void importFile();
    void exportButtonFollowsSelection();

private:
    // Made in init() and dropped in cleanup(), so each test works on its own instance.
    std::unique_ptr<ColorLibraryFixture> m_fixture;
};

namespace {

QToolButton *button(QWidget &panel, const char *name)
{
    // Gives null when no child has this object name. form() checks for that; the other tests use
    // the result directly and so rely on the names listed there.
    return panel.findChild<QToolButton *>(QLatin1String(name));
}

ZQWidgetsLib::FilterBox *filterOf(QWidget &panel)
{
    return panel.findChild<ZQWidgetsLib::FilterBox *>(QStringLiteral("treeViewFilter"));
}

} // namespace

void tst_ColorTreeAndFilterWidget::init()
{
    // This empties whatever store the default QSettings opens, so main() must have called
    // isolateSettings() first.
    QSettings().clear();
    m_fixture = std::make_unique<ColorLibraryFixture>();
    addSampleLists(*m_fixture);
}

void tst_ColorTreeAndFilterWidget::cleanup()
{
    // The choosers set by the import tests capture locals by reference and must not outlive the
    // test.
    ColorFileDialogs::setOpenFileChooser({});
    ColorFileDialogs::setSaveFileChooser({});
    // The remembered filter lives for the process; start each test without one.
    ColorTreeAndFilterWidget reset;
    // A throwaway panel will do: clearing its box also empties the text that the next panel starts
    // with.
    filterOf(reset)->clear();
    m_fixture.reset();
}

void tst_ColorTreeAndFilterWidget::form()
{
    ColorTreeAndFilterWidget panel;
    QCOMPARE(panel.objectName(), QStringLiteral("ColorTreeAndFilterWidget"));
    struct Expected
    {
        const char *name;
        const char *text;
        const char *toolTip;
    };
    for (const Expected &e :
         {Expected{"newGroupButton", "Create New User Group", "Create a new User Group."},
          Expected{"loadGroupButton", "Import Group...", "Import swatches from a file to a new User Group."},
          Expected{"exportButton", "Export Swatches...", "Export selected swatches to a file."}}) {
        QToolButton *b = button(panel, e.name);
        // On failure this returns before the null pointer is used, and it names the missing
        // button.
        QVERIFY2(b, e.name);
        QCOMPARE(b->text(), QString::fromLatin1(e.text));
        QCOMPARE(b->toolTip(), QString::fromLatin1(e.toolTip));
        QCOMPARE(b->iconSize(), QSize(24, 24));
        // The icon comes from the picker's resources.
        QVERIFY2(!b->icon().pixmap(24, 24).isNull(), e.name);
    }
    QVERIFY(!button(panel, "exportButton")->isEnabled());
    QCOMPARE(button(panel, "loadGroupButton")->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(filterOf(panel)->placeholderText(), QStringLiteral("Filter"));
    QVERIFY(filterOf(panel)->isClearButtonEnabled());
    QCOMPARE(panel.getTreeView()->objectName(), QStringLiteral("colorTreeView"));
    QVERIFY(!QPixmap(QStringLiteral(":/images/userIcon.png")).isNull());
}

void tst_ColorTreeAndFilterWidget::filterIsSharedBetweenPanels()
{
    ColorTreeAndFilterWidget first;
    first.show();
    // keyClicks() sends one key at a time, so the filter passes through s and sk before it reaches
    // sky.
    QTest::keyClicks(filterOf(first), QStringLiteral("sky"));
    ColorTreeAndFilterWidget second;
    QCOMPARE(filterOf(second)->text(), QStringLiteral("sky"));
    ZQColorLibraryTreeView *tree = second.getTreeView();
    // The second panel is not shown, so its text and its hidden rows must be in place once it is
    // built.
    QVERIFY(!shown(*tree, colorIndex("Blues", "Navy")));
    QVERIFY(shown(*tree, colorIndex("Blues", "Sky")));

    // A panel already built takes over the newer filter when its tree shows.
    ColorTreeAndFilterWidget third;
    QTest::keyClicks(filterOf(first), QStringLiteral("x"));
    QCOMPARE(filterOf(third)->text(), QStringLiteral("sky"));
    third.show();
    QCOMPARE(filterOf(third)->text(), QStringLiteral("skyx"));
    // Nothing in Blues matches skyx, so the group's own row is hidden along with its colours.
    QVERIFY(!shown(*third.getTreeView(), listIndex("Blues")));
}

void tst_ColorTreeAndFilterWidget::vendorIdMatchKeepsColour()
{
    ColorTreeAndFilterWidget panel;
    panel.show();
    ZQColorLibraryTreeView *tree = panel.getTreeView();
    // Collapsing first means that the expanded state checked below can only come from the filter.
    tree->collapseAll();
    filterOf(panel)->setText(QStringLiteral("redline"));
    QVERIFY(shown(*tree, colorIndex("Blues", "Sky")));
    QVERIFY(tree->isExpanded(listIndex("Blues")));
    // The name Reds shares its first letters with redline but does not contain it, so the group is
    // hidden.
    QVERIFY(!shown(*tree, listIndex("Reds")));
}

void tst_ColorTreeAndFilterWidget::explicitColorsUntouched()
{
    // An explicit colour, named as the filter will be.
    ZQColorLibrary *library = m_fixture->library();
    // Called for its effect: looking up a colour by this text leaves one entry in the Explicit
    // Colors group.
    library->get(QStringLiteral("#123456"));
    const QModelIndex explicitList = listIndex("Explicit Colors");
    QCOMPARE(library->rowCount(explicitList), 1);
    ColorTreeAndFilterWidget panel;
    panel.show();
    ZQColorLibraryTreeView *tree = panel.getTreeView();
    const QModelIndex entry = library->index(0, 0, explicitList);
    // The test fixes no value for this state, only that filtering leaves it as it was.
    const bool entryHidden = tree->isRowHidden(0, explicitList);
    // The first text is part of the colour's name, the second is part of the group's name, and the
    // empty one lifts the filter. The group has to stay hidden and collapsed for all three.
    for (const QString &text : {QStringLiteral("#12"), QStringLiteral("Explicit"), QString()}) {
        filterOf(panel)->setText(text);
        QVERIFY(!shown(*tree, explicitList));
        QCOMPARE(tree->isRowHidden(0, explicitList), entryHidden);
        QVERIFY(!tree->isExpanded(explicitList));
    }
    Q_UNUSED(entry)
}

void tst_ColorTreeAndFilterWidget::clearButtonShowsAll()
{
    ColorTreeAndFilterWidget panel;
    panel.show();
    ZQColorLibraryTreeView *tree = panel.getTreeView();
    filterOf(panel)->setText(QStringLiteral("lime"));
    QVERIFY(!shown(*tree, colorIndex("Preset Greens", "Olive")));
    // The line edit's clear button is a tool button inside it.
    const auto buttons = filterOf(panel)->findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 1);
    QCoreApplication::processEvents();
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    QCOMPARE(filterOf(panel)->text(), QString());
    for (const QModelIndex &c :
         {colorIndex("Preset Greens", "Olive"), colorIndex("Reds", "Crimson"), colorIndex("Blues", "Navy")})
        QVERIFY(shown(*tree, c));
}

void tst_ColorTreeAndFilterWidget::newGroupTwice()
{
    ColorTreeAndFilterWidget panel;
    // The counter belongs to the class, not to this fixture, so the test compares the growth: one
    // save per click.
    const int savesBefore = ColorLibraryFixture::saves();
    QTest::mouseClick(button(panel, "newGroupButton"), Qt::LeftButton);
    QTest::mouseClick(button(panel, "newGroupButton"), Qt::LeftButton);
    ZQColorLibrary *library = m_fixture->library();
    QVERIFY(library->isUserListIndex(listIndex("New Color Group")));
    QVERIFY(library->isUserListIndex(listIndex("New Color Group 2")));
    QCOMPARE(ColorLibraryFixture::saves(), savesBefore + 2);
}

void tst_ColorTreeAndFilterWidget::importCancelled()
{
    ColorTreeAndFilterWidget panel;
    QString caption;
    QString start;
    QString filterText;
    ColorFileDialogs::setOpenFileChooser([&](QWidget *parent, const QString &c, const QString &s, const QString &f) {
        Q_UNUSED(parent)
        caption = c;
        start = s;
        filterText = f;
        // An empty path stands for a cancelled dialog.
        return QString();
    });
    const int lists = m_fixture->library()->rowCount(m_fixture->library()->rootIndex());
    QTest::mouseClick(button(panel, "loadGroupButton"), Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("Load Color Group From File"));
    QCOMPARE(start, QDir::homePath());
    QCOMPARE(filterText, QStringLiteral("ZQ Color Files (*.zqcolors);;All Files (*.* *)"));
    QCOMPARE(m_fixture->library()->rowCount(m_fixture->library()->rootIndex()), lists);
    // init() cleared the settings, so the key could only come from this import; cancelling must
    // not remember a directory.
    QVERIFY(!settingsAsPythonSeesThem().contains("colorPickerExportDir"));
}

void tst_ColorTreeAndFilterWidget::importFile()
{
    // Export Reds from one panel, import the file from another.
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("Reds.zqcolors"));
    // Both choosers return the same path, so the import reads the file that the export has just
    // written.
    ColorFileDialogs::setSaveFileChooser(
        [&](QWidget *, const QString &, const QString &, const QString &) { return file; });
    ColorFileDialogs::setOpenFileChooser(
        [&](QWidget *, const QString &, const QString &, const QString &) { return file; });
    ColorTreeAndFilterWidget panel;
    // Selecting the group row exports its whole content: both colours come back in Reds 2.
    panel.getTreeView()->selectionModel()->select(listIndex("Reds"), QItemSelectionModel::ClearAndSelect);
    QVERIFY(button(panel, "exportButton")->isEnabled());
    QTest::mouseClick(button(panel, "exportButton"), Qt::LeftButton);
    QVERIFY(QFile::exists(file));
    QTest::mouseClick(button(panel, "loadGroupButton"), Qt::LeftButton);
    // The name is taken, so the imported list is numbered; its colours get new uids.
    QCOMPARE(namesIn("Reds 2"), (QStringList{"Crimson", "Brick"}));
    QVERIFY(colorIndex("Reds 2", "Crimson").data(ZQColorLibrary::UidRole).toString()
            != colorIndex("Reds", "Crimson").data(ZQColorLibrary::UidRole).toString());
    // The directory is stored, not the path of the file.
    QCOMPARE(settingsAsPythonSeesThem().value("colorPickerExportDir").toString(), out.path());
}

void tst_ColorTreeAndFilterWidget::exportButtonFollowsSelection()
{
    ColorTreeAndFilterWidget panel;
    panel.show();
    ZQColorLibraryTreeView *tree = panel.getTreeView();
    tree->expandAll();
    QItemSelectionModel *selection = tree->selectionModel();
    selection->select(colorIndex("Reds", "Crimson"), QItemSelectionModel::Select);
    QVERIFY(button(panel, "exportButton")->isEnabled());
    // Only deselecting: disabled, though another row stays selected.
    selection->select(colorIndex("Reds", "Brick"), QItemSelectionModel::Select);
    // The resulting selectionChanged signal lists Crimson as deselected and nothing as newly
    // selected.
    selection->select(colorIndex("Reds", "Crimson"), QItemSelectionModel::Deselect);
    QVERIFY(selection->isSelected(colorIndex("Reds", "Brick")));
    QVERIFY(!button(panel, "exportButton")->isEnabled());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir config;
    // Runs after the application exists and before qExec() calls init(), which clears the
    // settings. config is declared before test, so the directory is removed only after the test
    // object is gone.
    LibraryTreeHelpers::isolateSettings(config, app);
    tst_ColorTreeAndFilterWidget test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_colortreeandfilterwidget.moc"
