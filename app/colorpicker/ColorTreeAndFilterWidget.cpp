/*
 * Builds a panel with a button bar, a filter box and a colour tree, and connects them. Typed
 * filter text goes to the tree, which applies it, and to m_filterText, a static that all panels
 * share; a panel takes its text from there when built and again when its tree is shown. New groups
 * and imports go to the ZQColorLibrary singleton, while export is passed to the tree view.
 */
#include "ColorTreeAndFilterWidget.h"

#include "ColorFileDialogs.h"
#include "FilterBox.h"
#include "ZQColorLibrary.h"
#include "ZQColorLibraryTreeView.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSettings>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace ZQColorPickerLib {

namespace {

// Import reads its starting folder from this settings key and writes it back, so changing the
// string loses the folder a user has stored.
const QString kExportDirKey = QStringLiteral("colorPickerExportDir");
constexpr QSize kIconSize(24, 24);

// The parent owns the button, but the caller still has to place it in a layout and connect it.
QToolButton *makeButton(QWidget *parent, const char *name, const QString &icon, const QString &text,
                        const QString &toolTip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(icon));
    button->setIconSize(kIconSize);
    button->setText(text);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

// Static, so the text outlives any single panel and carries over to the next one; it is held in
// memory here and not written to the settings.
QString ColorTreeAndFilterWidget::m_filterText;

ColorTreeAndFilterWidget::ColorTreeAndFilterWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    setObjectName(QStringLiteral("ColorTreeAndFilterWidget"));
    setWindowTitle(tr("Form"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Created without a parent; addLayout below hands it to the outer layout, which then owns it.
    ui->colorTreeButtonBar = new QHBoxLayout;
    ui->colorTreeButtonBar->setObjectName(QStringLiteral("colorTreeButtonBar"));
    ui->newGroupButton = makeButton(this, "newGroupButton", QStringLiteral(":/images/addColorGroup.png"),
                                    tr("Create New User Group"), tr("Create a new User Group."));
    ui->loadGroupButton = makeButton(this, "loadGroupButton", QStringLiteral(":/images/importColors.png"),
                                     tr("Import Group..."), tr("Import swatches from a file to a new User Group."));
    ui->loadGroupButton->setPopupMode(QToolButton::InstantPopup);
    ui->loadGroupButton->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    ui->loadGroupButton->setArrowType(Qt::NoArrow);
    ui->exportButton = makeButton(this, "exportButton", QStringLiteral(":/images/exportIcon.png"),
                                  tr("Export Swatches..."), tr("Export selected swatches to a file."));
    // Nothing is selected at the start, so there is nothing to export; handleSelectionChanged
    // switches the button from then on.
    ui->exportButton->setEnabled(false);
    ui->colorTreeButtonBar->addWidget(ui->newGroupButton);
    ui->colorTreeButtonBar->addWidget(ui->loadGroupButton);
    ui->colorTreeButtonBar->addWidget(ui->exportButton);
    // Takes up the spare width, which keeps the three buttons together at the start of the row.
    ui->colorTreeButtonBar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(ui->colorTreeButtonBar);

    ui->treeViewFilter = new ZQWidgetsLib::FilterBox(this);
    ui->treeViewFilter->setObjectName(QStringLiteral("treeViewFilter"));
    outer->addWidget(ui->treeViewFilter);

    ui->colorTreeView = new ZQColorLibraryTreeView(this);
    ui->colorTreeView->setObjectName(QStringLiteral("colorTreeView"));
    // Stretch 1 gives the tree the spare height, while the button bar and the filter keep their
    // own.
    outer->addWidget(ui->colorTreeView, 1);

    // Slots run in the order they were connected, so the tree filters first and the text is saved
    // second.
    connect(ui->treeViewFilter, &QLineEdit::textChanged, ui->colorTreeView,
            &ZQColorLibraryTreeView::handleFilterChanged);
    connect(ui->treeViewFilter, &QLineEdit::textChanged, this, &ColorTreeAndFilterWidget::handleFilterChanged);
    connect(ui->newGroupButton, &QToolButton::clicked, this, &ColorTreeAndFilterWidget::handleNewGroupButtonClicked);
    connect(ui->loadGroupButton, &QToolButton::clicked, this, &ColorTreeAndFilterWidget::handleLoadGroupFromFile);
    connect(ui->exportButton, &QToolButton::clicked, this,
            &ColorTreeAndFilterWidget::handleExportSwatchesButtonClicked);
    connect(ui->colorTreeView, &ZQColorLibraryTreeView::selectionChangedSignal, this,
            &ColorTreeAndFilterWidget::handleSelectionChanged);
    // Another panel may have changed the shared text while this tree was hidden, so it is fetched
    // again on showing.
    connect(ui->colorTreeView, &ZQColorLibraryTreeView::showed, this, &ColorTreeAndFilterWidget::reloadSavedFilter);

    ui->exportButton->setEnabled(false);
    // Has to follow the connections: setting a saved text emits textChanged, which filters the new
    // tree at once. An empty saved text changes nothing in an empty box, so no signal is sent.
    ui->treeViewFilter->setText(m_filterText);
}

ColorTreeAndFilterWidget::~ColorTreeAndFilterWidget()
{
    // Frees the pointer struct; the buttons, filter box and tree are child widgets that Qt
    // deletes.
    delete ui;
}

ZQColorLibraryTreeView *ColorTreeAndFilterWidget::getTreeView() const
{
    return ui->colorTreeView;
}

void ColorTreeAndFilterWidget::handleNewGroupButtonClicked()
{
    // The group is created in the shared library, not in this tree, so this panel holds no group
    // data of its own.
    ZQColorLibrary::Instance()->createColorList(tr("New Color Group"), true);
}

void ColorTreeAndFilterWidget::handleLoadGroupFromFile()
{
    QSettings settings;
    // Until a folder has been stored, the dialog opens in the home directory.
    const QString folder = settings.value(kExportDirKey, QDir::homePath()).toString();
    const QString fileName =
        ColorFileDialogs::getOpenFileName(this, QStringLiteral("Load Color Group From File"), folder,
                                          tr("ZQ Color Files (*.zqcolors);;All Files (*.* *)"));
    // An empty name means the dialog was cancelled; returning here keeps the stored folder and
    // loads nothing.
    if (fileName.isEmpty())
        return;
    // Stores the folder without the file name, so /a/b/x.zqcolors leaves /a/b. It is written
    // before loading and so does not depend on the load's outcome.
    settings.setValue(kExportDirKey, QFileInfo(fileName).absolutePath());
    ZQColorLibrary::Instance()->loadUserColors(fileName);
}

void ColorTreeAndFilterWidget::handleExportSwatchesButtonClicked()
{
    // The selection lives in the tree view, so the export is left to it.
    ui->colorTreeView->handleExportRequest();
}

void ColorTreeAndFilterWidget::handleSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    Q_UNUSED(deselected)
    ui->exportButton->setEnabled(!selected.isEmpty());
}

void ColorTreeAndFilterWidget::handleFilterChanged(const QString &text)
{
    // Runs for typed text and for setText alike, so the shared text follows whichever panel
    // changed last.
    m_filterText = text;
}

void ColorTreeAndFilterWidget::reloadSavedFilter()
{
    // Text equal to what the box already shows emits nothing. A different text runs both
    // textChanged slots: the tree is filtered again, and saving the same text back ends the round
    // without a loop.
    ui->treeViewFilter->setText(m_filterText);
}

} // namespace ZQColorPickerLib
