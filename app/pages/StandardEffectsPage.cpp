/*
 * Lays out an effect chooser with four stacked editors beside a colour library, and turns editor
 * changes into one signal per effect. A colour clicked in the library goes to the editor on show.
 * When an editor reports a change, its handler here reads the current settings, scales the colours
 * by the intensity and emits the result. The handlers take nothing from the signal, so
 * startEffect() can call them directly. The name list, the order of the stacked editors and the
 * switch in startEffect() share one numbering from 0 to 3 and must change together.
 */
#include "StandardEffectsPage.h"

#include "ColorTreeAndFilterWidget.h"
#include "CustomRainbowWidget.h"
#include "FixedColorWidget.h"
#include "StreakWidget.h"
#include "SweepWidget.h"
#include "ZQColorLibraryTreeView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

using ZQColorPickerLib::ColorTreeAndFilterWidget;
using ZQColorPickerLib::ZQColorLibraryTreeView;

// A name's position is its page number: "Sweep" at 2 opens the third editor added in
// buildEditorColumn().
const QStringList StandardEffectsPage::EffectNames = {QStringLiteral("Fixed Color"), QStringLiteral("Custom Rainbow"),
                                                      QStringLiteral("Sweep"), QStringLiteral("Streak")};

StandardEffectsPage::StandardEffectsPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Form)
{
    setObjectName(QStringLiteral("StandardEffectsPage"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ui->splitter = new QSplitter(Qt::Horizontal, this);
    ui->splitter->setObjectName(QStringLiteral("splitter"));
    outer->addWidget(ui->splitter);

    // The splitter orders its panes by the order in which its children are created, so the editors
    // come first to be on the left. Both columns must exist before connectEditors() uses their
    // widgets.
    buildEditorColumn();
    buildLibraryColumn();

    {
        // Adding the first item moves the current index from -1 to 0; blocking the signals keeps
        // that from looking like a user's choice.
        const QSignalBlocker blocker(ui->m_standardEffectsComboBox);
        ui->m_standardEffectsComboBox->clear();
        ui->m_standardEffectsComboBox->addItems(EffectNames);
    }
    ui->m_standardEffectsComboBox->setView(new QListView(ui->m_standardEffectsComboBox));
    // The flags go to the popup window that holds the list, not to the list, so the new view has
    // to be in place before its window is asked for.
    ui->m_standardEffectsComboBox->view()->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint
                                                                    | Qt::NoDropShadowWindowHint);

    connectEditors();

    ui->m_standardEffectsStackedWidget->setCurrentIndex(0);
    ui->m_colorTreeAndFilter->setVisible(true);
    // Pane 1 is the library column, which the user may drag fully shut.
    ui->splitter->setCollapsible(1, true);
}

void StandardEffectsPage::buildEditorColumn()
{
    ui->layoutWidget = new QWidget(ui->splitter);
    ui->layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    auto *left = new QVBoxLayout(ui->layoutWidget);
    left->setContentsMargins(10, 10, 0, 0);
    left->setSpacing(10);
    auto *chooser = new QHBoxLayout;
    chooser->setObjectName(QStringLiteral("horizontalLayoutStandardEffects"));
    ui->m_standardEffectsLabel = new QLabel(ui->layoutWidget);
    ui->m_standardEffectsLabel->setObjectName(QStringLiteral("m_standardEffectsLabel"));
    ui->m_standardEffectsLabel->setText(QStringLiteral("Effect Type"));
    ui->m_standardEffectsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->m_standardEffectsComboBox = new QComboBox(ui->layoutWidget);
    ui->m_standardEffectsComboBox->setObjectName(QStringLiteral("m_standardEffectsComboBox"));
    ui->m_standardEffectsComboBox->setMinimumWidth(160);
    chooser->addWidget(ui->m_standardEffectsLabel);
    chooser->addWidget(ui->m_standardEffectsComboBox);
    chooser->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    left->addLayout(chooser);
    ui->m_standardEffectsStackedWidget = new QStackedWidget(ui->layoutWidget);
    ui->m_standardEffectsStackedWidget->setObjectName(QStringLiteral("m_standardEffectsStackedWidget"));
    left->addWidget(ui->m_standardEffectsStackedWidget);

    // The editors are created without a parent; the stacked widget takes ownership when they are
    // added below.
    ui->m_fixedColorWidget = new FixedColorWidget;
    ui->m_fixedColorWidget->setObjectName(QStringLiteral("m_fixedColorWidget"));
    ui->m_customRainbowWidget = new CustomRainbowWidget;
    ui->m_customRainbowWidget->setObjectName(QStringLiteral("m_customRainbowWidget"));
    ui->m_sweepWidget = new SweepWidget;
    ui->m_sweepWidget->setObjectName(QStringLiteral("m_sweepWidget"));
    ui->m_streakWidget = new StreakWidget;
    ui->m_streakWidget->setObjectName(QStringLiteral("m_streakWidget"));
    // The order of these calls gives the page indexes 0 to 3.
    ui->m_standardEffectsStackedWidget->addWidget(ui->m_fixedColorWidget);
    ui->m_standardEffectsStackedWidget->addWidget(ui->m_customRainbowWidget);
    ui->m_standardEffectsStackedWidget->addWidget(ui->m_sweepWidget);
    ui->m_standardEffectsStackedWidget->addWidget(ui->m_streakWidget);
}

void StandardEffectsPage::buildLibraryColumn()
{
    ui->layoutWidget_2 = new QWidget(ui->splitter);
    ui->layoutWidget_2->setObjectName(QStringLiteral("layoutWidget_2"));
    auto *right = new QVBoxLayout(ui->layoutWidget_2);
    right->setContentsMargins(0, 10, 10, 0);
    ui->m_colorTreeAndFilter = new ColorTreeAndFilterWidget(ui->layoutWidget_2);
    ui->m_colorTreeAndFilter->setObjectName(QStringLiteral("m_colorTreeAndFilter"));
    right->addWidget(ui->m_colorTreeAndFilter);
}

// Each editor has its own slot, so the page knows which effect changed without asking for the
// sender. The slots do not check which page is showing, so a change in a hidden editor is passed
// on as well.
void StandardEffectsPage::connectEditors()
{
    connect(ui->m_standardEffectsComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &StandardEffectsPage::handleEffectsIndexChanged);
    ZQColorLibraryTreeView *tree = ui->m_colorTreeAndFilter->getTreeView();
    connect(tree, &ZQColorLibraryTreeView::colorItemClicked, this, &StandardEffectsPage::handleColorItemClicked);
    connect(ui->m_fixedColorWidget, &FixedColorWidget::clearPreviousColorSelection, tree,
            &ZQColorLibraryTreeView::clearSelection);
    connect(ui->m_fixedColorWidget, &StandardEffectWidget::signalEffectChanged, this,
            &StandardEffectsPage::handleFixedColorChanged);
    connect(ui->m_customRainbowWidget, &StandardEffectWidget::signalEffectChanged, this,
            &StandardEffectsPage::handleCustomRainbowChanged);
    connect(ui->m_sweepWidget, &StandardEffectWidget::signalEffectChanged, this,
            &StandardEffectsPage::handleSweepChanged);
    connect(ui->m_streakWidget, &StandardEffectWidget::signalEffectChanged, this,
            &StandardEffectsPage::handleStreakChanged);
}

StandardEffectsPage::~StandardEffectsPage()
{
    // Frees only the struct of pointers; the widgets hang below this page in Qt's parent chain and
    // are deleted by the QWidget base afterwards.
    delete ui;
}

ZQColor StandardEffectsPage::applyIntensity(const ZQColor &color, double factor)
{
    double hue = 0;
    double saturation = 0;
    double value = 0;
    double alpha = 0;
    ZQColor scaled = color;
    scaled.getHsvF(&hue, &saturation, &value, &alpha);
    scaled.setHsvF(hue, saturation, value * factor, alpha, ColorUtils::TintlockProfileID(0));
    return scaled;
}

// Sends the showing editor's settings again as if they had just been edited. It asks the stack and
// not the combo box, because setEffectPage() moves only the stack. With no current page the index
// is -1 and nothing is sent.
void StandardEffectsPage::startEffect()
{
    switch (ui->m_standardEffectsStackedWidget->currentIndex()) {
    case 0:
        handleFixedColorChanged();
        break;
    case 1:
        handleCustomRainbowChanged();
        break;
    case 2:
        handleSweepChanged();
        break;
    case 3:
        handleStreakChanged();
        break;
    default:
        break;
    }
}

// Passes each editor's current colours back through its own setters, so the setters run without a
// new colour being chosen. The rainbow editor takes no part.
void StandardEffectsPage::initializeEffects()
{
    ui->m_fixedColorWidget->setColor(ui->m_fixedColorWidget->getColor());
    ui->m_sweepWidget->setForegroundColor(ui->m_sweepWidget->getForegroundColor());
    ui->m_sweepWidget->setBackgroundColor(ui->m_sweepWidget->getBackgroundColor());
    ui->m_streakWidget->setBackgroundColor(ui->m_streakWidget->getBackgroundColor());
    ui->m_streakWidget->setPulseColor(ui->m_streakWidget->getPulseColor());
}

// Moves the stack alone: the combo box keeps its index and signalEffectIndexChanged() is not
// emitted. Qt ignores an index that has no page.
void StandardEffectsPage::setEffectPage(int index)
{
    ui->m_standardEffectsStackedWidget->setCurrentIndex(index);
}

void StandardEffectsPage::handleColorItemClicked(ZQColor color, QString name)
{
    // The stack returns a plain QWidget, so the cast finds the editor interface; without a current
    // page it gives null and the click is dropped.
    if (auto *editor = qobject_cast<StandardEffectWidget *>(ui->m_standardEffectsStackedWidget->currentWidget()))
        editor->setColorItemClicked(color, name);
}

void StandardEffectsPage::handleEffectsIndexChanged(int index)
{
    // The page is switched before the signal goes out, so a listener that calls startEffect() in
    // response gets the newly chosen effect.
    ui->m_standardEffectsStackedWidget->setCurrentIndex(index);
    emit signalEffectIndexChanged(index);
}

void StandardEffectsPage::handleFixedColorChanged()
{
    const ZQColor color = ui->m_fixedColorWidget->getColor();
    // Intensity is a percentage, so 75 gives 0.75. The divisor must stay a floating-point number:
    // integer division would turn everything below 100 into 0.
    const double factor = ui->m_fixedColorWidget->getIntensity() / 100.0;
    emit signalFixedColorChanged(applyIntensity(color, factor));
}

// The palette is one string of colour names separated by '|'. It is split, each colour is scaled,
// and the names are joined again in the same order; speed and width pass through unchanged. Empty
// parts are kept, so the number of entries stays the same.
void StandardEffectsPage::handleCustomRainbowChanged()
{
    CustomRainbowWidget *editor = ui->m_customRainbowWidget;
    const double factor = editor->getIntensity() / 100.0;
    QString palette = editor->getPalette();
    const int speed = editor->getSpeed();
    const int width = editor->getWidth();
    const QStringList parts = palette.split(QLatin1Char('|'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    // The parts are copies, so the string can be emptied and reused for the result.
    palette.clear();
    for (const QString &part : parts)
        palette += applyIntensity(ZQColor(part), factor).aName() + QLatin1Char('|');
    // The loop writes a separator after each entry, so two colours give "a|b|"; this removes the
    // last one. Splitting yields at least one part, so there is always a separator to remove.
    palette.chop(1);
    emit signalCustomRainbowChanged(palette, speed, width);
}

void StandardEffectsPage::handleSweepChanged()
{
    SweepWidget *editor = ui->m_sweepWidget;
    const double factor = editor->getIntensity() / 100.0;
    // Intensity reaches the effect only through the two colours; duration and direction are sent
    // as they are.
    const ZQColor foreground = applyIntensity(editor->getForegroundColor(), factor);
    const ZQColor background = applyIntensity(editor->getBackgroundColor(), factor);
    emit signalSweepChanged(foreground, background, editor->getDuration(), editor->getReverse());
}

void StandardEffectsPage::handleStreakChanged()
{
    StreakWidget *editor = ui->m_streakWidget;
    const double factor = editor->getIntensity() / 100.0;
    const ZQColor background = applyIntensity(editor->getBackgroundColor(), factor);
    const ZQColor pulse = applyIntensity(editor->getPulseColor(), factor);
    // The background goes first here, whereas the sweep signal starts with the foreground. Both
    // colours are of type ZQColor, so the compiler would not notice them swapped.
    emit signalStreakChanged(background, pulse, editor->getDuration(), editor->getPulseWidth(),
                             editor->getForwardTailWidth(), editor->getReverseTailWidth(), editor->getReverse(),
                             editor->getWrap());
}
