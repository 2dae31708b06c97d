/*
 * Edits one current colour through an RGB page or a white page, with shared sliders, channel
 * pickers, a main swatch and three comparison swatches. Most changes pass through setColor, which
 * picks the page, settles the alpha, writes the colour into the selected swatch and then signals
 * the result. The swatch views show one page's set at a time while m_colorSwatches keeps a set per
 * page, so the views must be stored before the page index changes. A static copy of both sets
 * hands the colours to later instances once saveSettings has run.
 */
#include "ZQColorPickerWidget.h"

#include "ColorScreenRepresentation.h"
#include "ColorViewWidget.h"
#include "IntensitySliderWidget.h"
#include "NChannelPickerWidget.h"
#include "OpacitySliderWidget.h"
#include "RgbPickerWidget.h"
#include "WhitePickerWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace ZQColorPickerLib {

// Shared by all instances and indexed by page. It lives as long as the process;
// storePersistentColorSwatches overwrites both sets at once, so the last instance to save wins.
std::array<ColorSwatches, 2> ZQColorPickerWidget::m_persistentColorSwatches;
// Tells reset() whether the shared sets have been seeded. Being static, it turns true in the first
// instance's constructor and stays true for later ones.
bool ZQColorPickerWidget::m_initialized = false;

namespace {

// With a parent the layout installs itself on that widget. Without one it has no owner until the
// caller nests it with addLayout. The zeroed margins keep nested layouts from adding the style's
// default inset at every level.
template <typename Layout>
Layout *namedLayout(const char *name, QWidget *parent = nullptr)
{
    auto *layout = parent ? new Layout(parent) : new Layout;
    layout->setObjectName(QString::fromLatin1(name));
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QFrame *flatFrame(const char *name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(0);
    return frame;
}

// Maps 0..1 to the slider's 0..255, rounding to the nearest step: 0.25 gives 63.75, plus 0.5 is
// 64.25, so 64. onIntensityChanged divides by 255, and a step sent that way and back comes out as
// the same step. There is no clamping here.
int toSliderIntensity(double intensity)
{
    return int(std::floor(intensity * 255 + 0.5));
}

} // namespace

ZQColorPickerWidget::ZQColorPickerWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
    , m_color(Qt::red)
{
    // Has to come first, since the calls below dereference the widget pointers that it fills in.
    buildForm();
    setAcceptDrops(false);
    setMouseTracking(true);
    ui->stackedWidget->setCurrentIndex(RGB_PICKER_INDEX);
    ui->nChannelPickerStackedWidget->setCurrentIndex(RGB_PICKER_INDEX);
    // Shown exactly while the white page is current.
    ui->intensitySliderWidget->hide();
    ui->intensitySliderWidget->setIntensityRange(0, 255);
    // Selects the main swatch, so setPreviewColor has a target from the start. It runs before
    // connectWidgets, so the selection changes made here reach none of this class's slots.
    setColorComparisonsEnabled(true);
    connectWidgets();
    createShortcuts();
    initializeNChannelPickers();
    reset();
}

ZQColorPickerWidget::~ZQColorPickerWidget()
{
    // Frees just the struct of pointers. The widgets belong to their Qt parents and are deleted
    // with them.
    delete ui;
}

void ZQColorPickerWidget::buildForm()
{
    setObjectName(QStringLiteral("ZQColorPickerWidget"));
    resize(849, 396);
    setMinimumSize(600, 290);
    setWindowTitle(tr("ZQColorPickerWidget"));

    auto *mainLayout = namedLayout<QVBoxLayout>("mainLayout", this);
    mainLayout->setSpacing(3);
    // The order of these four calls is the order on screen, from top to bottom.
    addPickerPages(mainLayout);
    addCommonSliders(mainLayout);
    addNChannelPages(mainLayout);
    addSwatches(mainLayout);
}

// The RGB and the white picker, one page each.
void ZQColorPickerWidget::addPickerPages(QVBoxLayout *mainLayout)
{
    ui->stackedWidget = new QStackedWidget(this);
    ui->stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Created without a parent because addWidget below hands the page to the stack. The order of
    // the addWidget calls gives the page its index, which must agree with RGB_PICKER_INDEX and
    // WHITE_PICKER_INDEX.
    ui->rgbPickerPage = new QWidget;
    ui->rgbPickerPage->setObjectName(QStringLiteral("rgbPickerPage"));
    auto *rgbLayout = namedLayout<QHBoxLayout>("horizontalLayout_8", ui->rgbPickerPage);
    ui->rgbPickerWidget = new RgbPickerWidget(ui->rgbPickerPage);
    ui->rgbPickerWidget->setObjectName(QStringLiteral("rgbPickerWidget"));
    ui->rgbPickerWidget->setMinimumHeight(229);
    rgbLayout->addWidget(ui->rgbPickerWidget);
    ui->stackedWidget->addWidget(ui->rgbPickerPage);
    ui->whitePickerPage = new QWidget;
    ui->whitePickerPage->setObjectName(QStringLiteral("whitePickerPage"));
    auto *whiteLayout = namedLayout<QVBoxLayout>("verticalLayout_5", ui->whitePickerPage);
    ui->whitePickerWidget = new WhitePickerWidget(ui->whitePickerPage);
    ui->whitePickerWidget->setObjectName(QStringLiteral("whitePickerWidget"));
    whiteLayout->addWidget(ui->whitePickerWidget);
    ui->stackedWidget->addWidget(ui->whitePickerPage);
    // Stretch 6 competes with 3 for the main swatch and 1 for the comparison row. Those two are
    // capped at 64 and 40 pixels, so in a tall window the pages take the remaining height.
    mainLayout->addWidget(ui->stackedWidget, 6);
}

// Opacity and intensity, shared by both pages.
void ZQColorPickerWidget::addCommonSliders(QVBoxLayout *mainLayout)
{
    ui->commonSlidersFrame = flatFrame("commonSlidersFrame", this);
    ui->commonSlidersFrame->setMaximumHeight(34);
    auto *slidersColumn = namedLayout<QVBoxLayout>("verticalLayout_4", ui->commonSlidersFrame);
    auto *slidersRow = namedLayout<QHBoxLayout>("horizontalLayout_3");
    slidersColumn->addLayout(slidersRow);
    ui->opacitySliderWidget = new OpacitySliderWidget(ui->commonSlidersFrame);
    ui->opacitySliderWidget->setObjectName(QStringLiteral("opacitySliderWidget"));
    ui->opacitySliderWidget->setFixedHeight(30);
    ui->opacitySliderWidget->setFocusPolicy(Qt::NoFocus);
    ui->intensitySliderWidget = new IntensitySliderWidget(ui->commonSlidersFrame);
    ui->intensitySliderWidget->setObjectName(QStringLiteral("intensitySliderWidget"));
    slidersRow->addWidget(ui->opacitySliderWidget);
    slidersRow->addWidget(ui->intensitySliderWidget);
    mainLayout->addWidget(ui->commonSlidersFrame);
}

void ZQColorPickerWidget::addNChannelPages(QVBoxLayout *mainLayout)
{
    ui->nChannelPickerStackedWidget = new QStackedWidget(this);
    ui->nChannelPickerStackedWidget->setObjectName(QStringLiteral("nChannelPickerStackedWidget"));
    // Builds one page with its channel picker and returns both pointers, so the RGB and the white
    // page cannot drift apart in layout or styling.
    const auto addNChannelPage = [this](const char *pageName, const char *layoutName, const char *pickerName) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(pageName));
        auto *layout = namedLayout<QVBoxLayout>(layoutName, page);
        layout->setSpacing(6);
        auto *picker = new NChannelPickerWidget(page);
        picker->setObjectName(QString::fromLatin1(pickerName));
        picker->setFixedHeight(150);
        // The selector matches by object name. The picker itself is named differently, so the grey
        // background can apply only to a child called nChannelWidget.
        picker->setStyleSheet(QStringLiteral("QWidget#nChannelWidget{background-color: rgb(215, 215, 215);}"));
        layout->addWidget(picker);
        ui->nChannelPickerStackedWidget->addWidget(page);
        return std::make_pair(page, picker);
    };
    // RGB is added before white, as in addPickerPages, because setPickerIndex uses the same index
    // for both stacks.
    std::tie(ui->rgbNChannelPickerPage, ui->rgbNChannelPickerWidget) =
        addNChannelPage("rgbNChannelPickerPage", "verticalLayout", "rgbNChannelPickerWidget");
    std::tie(ui->whiteNChannelPickerPage, ui->whiteNChannelPickerWidget) =
        addNChannelPage("whiteNChannelPickerPage", "verticalLayout_3", "whiteNChannelPickerWidget");
    mainLayout->addWidget(ui->nChannelPickerStackedWidget);
}

// The main swatch above the row of three comparisons.
void ZQColorPickerWidget::addSwatches(QVBoxLayout *mainLayout)
{
    ui->mainColorView = new ColorViewWidget(this);
    ui->mainColorView->setObjectName(QStringLiteral("mainColorView"));
    ui->mainColorView->setMinimumSize(30, 30);
    ui->mainColorView->setMaximumHeight(64);
    ui->mainColorView->setAcceptDrops(true);
    mainLayout->addWidget(ui->mainColorView, 3);

    ui->colorComparisonFrame = flatFrame("colorComparisonFrame", this);
    ui->colorComparisonFrame->setMinimumSize(32, 21);
    ui->colorComparisonFrame->setMaximumHeight(40);
    auto *comparisonColumn = namedLayout<QVBoxLayout>("verticalLayout_2", ui->colorComparisonFrame);
    auto *comparisonRow = namedLayout<QHBoxLayout>("horizontalLayout");
    comparisonRow->setSpacing(2);
    comparisonColumn->addLayout(comparisonRow);
    // Addresses of the Ui members, so that the loop can store each new view in its own field.
    ColorViewWidget **comparisons[] = {&ui->colorComparison1, &ui->colorComparison2, &ui->colorComparison3};
    for (int i = 0; i < 3; ++i) {
        auto *view = new ColorViewWidget(ui->colorComparisonFrame);
        view->setObjectName(QStringLiteral("colorComparison%1").arg(i + 1));
        view->setMinimumSize(30, 21);
        view->setMaximumHeight(40);
        view->setAcceptDrops(true);
        comparisonRow->addWidget(view);
        *comparisons[i] = view;
    }
    mainLayout->addWidget(ui->colorComparisonFrame, 1);
}

void ZQColorPickerWidget::connectWidgets()
{
    // setColor is overloaded, so the cast names the two-argument form. That form treats the colour
    // as coming from outside and therefore updates the picker too.
    const auto openInPicker =
        static_cast<void (ZQColorPickerWidget::*)(const ZQColor &, const QString &)>(&ZQColorPickerWidget::setColor);

    connect(ui->rgbPickerWidget, &RgbPickerWidget::colorChanged, this, &ZQColorPickerWidget::onRgbPickerColorChanged);
    connect(ui->whitePickerWidget, &WhitePickerWidget::colorChanged, this,
            &ZQColorPickerWidget::onWhitePickerColorChanged);
    // The white picker and the intensity slider drive each other: this link moves the slider, and
    // the slider's own signal goes back to the picker through onIntensityChanged.
    connect(ui->whitePickerWidget, &WhitePickerWidget::intensityChanged, this, &ZQColorPickerWidget::setIntensity);
    connect(ui->opacitySliderWidget, &OpacitySliderWidget::opacityChanged, this,
            &ZQColorPickerWidget::onOpacityChanged);
    connect(ui->intensitySliderWidget, &IntensitySliderWidget::intensityChanged, this,
            &ZQColorPickerWidget::onIntensityChanged);
    connect(ui->rgbNChannelPickerWidget, &NChannelPickerWidget::colorChanged, this,
            &ZQColorPickerWidget::onNChannelPickerColorChanged);
    connect(ui->whiteNChannelPickerWidget, &NChannelPickerWidget::colorChanged, this,
            &ZQColorPickerWidget::onNChannelPickerColorChanged);

    connect(ui->mainColorView, &ColorViewWidget::selected, this, &ZQColorPickerWidget::onMainSwatchSelected);
    connect(ui->mainColorView, &ColorViewWidget::addToFavorites, this, &ZQColorPickerWidget::onAddColorToFavorites);
    // Both signals share one slot. The page that opens follows from the spec of the colour they
    // carry, in selectCorrectPickerForColor, and not from which signal was sent.
    connect(ui->mainColorView, &ColorViewWidget::openInRGBPicker, this, openInPicker);
    connect(ui->mainColorView, &ColorViewWidget::openInWhitePicker, this, openInPicker);

    using SelectedSlot = void (ZQColorPickerWidget::*)();
    using ChangedSlot = void (ZQColorPickerWidget::*)(ZQColor, const QString &);
    // The three arrays run in parallel: entry i of each belongs to the same swatch, so they must
    // be kept in the same order.
    const std::array<ColorViewWidget *, 3> comparisons{ui->colorComparison1, ui->colorComparison2,
                                                       ui->colorComparison3};
    const std::array<SelectedSlot, 3> selectedSlots{&ZQColorPickerWidget::onComparisonSwatch1Selected,
                                                    &ZQColorPickerWidget::onComparisonSwatch2Selected,
                                                    &ZQColorPickerWidget::onComparisonSwatch3Selected};
    const std::array<ChangedSlot, 3> changedSlots{&ZQColorPickerWidget::onComparisonSwatch1Changed,
                                                  &ZQColorPickerWidget::onComparisonSwatch2Changed,
                                                  &ZQColorPickerWidget::onComparisonSwatch3Changed};
    for (size_t i = 0; i < comparisons.size(); ++i) {
        ColorViewWidget *view = comparisons[i];
        connect(view, &ColorViewWidget::addToFavorites, this, &ZQColorPickerWidget::onAddColorToFavorites);
        connect(view, &ColorViewWidget::copyToMainColor, this, &ZQColorPickerWidget::onCopyColorToMainSwatch);
        connect(view, &ColorViewWidget::openInRGBPicker, this, openInPicker);
        connect(view, &ColorViewWidget::openInWhitePicker, this, openInPicker);
        connect(view, &ColorViewWidget::selected, this, selectedSlots[i]);
        connect(view, &ColorViewWidget::colorChanged, this, changedSlots[i]);
    }
}

void ZQColorPickerWidget::createShortcuts()
{
    const auto make = [this](const QString &keys, void (ZQColorPickerWidget::*slot)()) {
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        // Window context lets the keys work while the focus is anywhere in the same window, not
        // just inside this widget.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
        return shortcut;
    };
    m_comparisonShortcut1 = make(tr("Ctrl+1"), &ZQColorPickerWidget::onComparisonSwatch1Selected);
    m_comparisonShortcut2 = make(tr("CTRL+2"), &ZQColorPickerWidget::onComparisonSwatch2Selected);
    m_comparisonShortcut3 = make(tr("Ctrl+3"), &ZQColorPickerWidget::onComparisonSwatch3Selected);
}

void ZQColorPickerWidget::initializeNChannelPickers()
{
    // The same two specs choose the target in setNChannelPickerColor: Rgb for the first picker,
    // Yxy for the second.
    ui->rgbNChannelPickerWidget->setDisplayedColorSpec(ZQColor::Rgb);
    ui->whiteNChannelPickerWidget->setDisplayedColorSpec(ZQColor::Yxy);
}

RgbPickerWidget *ZQColorPickerWidget::rgbPicker() const
{
    return ui->rgbPickerWidget;
}

WhitePickerWidget *ZQColorPickerWidget::whitePicker() const
{
    return ui->whitePickerWidget;
}

// Index 0 is the main swatch and 1 to 3 are the comparisons. Any index outside the array makes
// at() throw std::out_of_range, and so does -1, which becomes a huge size_t.
ColorViewWidget *ZQColorPickerWidget::swatch(int index) const
{
    return swatches().at(size_t(index));
}

// This order is also the slot order inside ColorSwatches. Storing and loading pair views with
// colours by position, and slot 0 is taken to be the main swatch.
std::array<ColorViewWidget *, ColorSwatches::Count> ZQColorPickerWidget::swatches() const
{
    return {ui->mainColorView, ui->colorComparison1, ui->colorComparison2, ui->colorComparison3};
}

// Searches in swatches() order, so the main swatch wins if several are selected. Returns null when
// none is, which callers have to check.
ColorViewWidget *ZQColorPickerWidget::firstSelectedSwatch() const
{
    for (ColorViewWidget *view : swatches()) {
        if (view->isSelected())
            return view;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Swatch sets

void ZQColorPickerWidget::reset()
{
    // Later instances, and later calls on this one, return to the last saved sets; swatch changes
    // that were not saved are dropped. The other branch runs once per process, from the first
    // constructor, when the RGB page is current.
    if (m_initialized) {
        reloadPreviousSwatches();
    } else {
        m_initialized = true;
        // Fills the shared store and not m_colorSwatches, so the two loads must follow in this
        // order: store to member, then member to views.
        initializeColorSwatches();
        loadPersistentColorSwatches();
        loadColorSwatchesForPicker(RGB_PICKER_INDEX);
    }
    ui->mainColorView->setIsMainColor(true);
    ui->rgbPickerWidget->reset();
    ui->whitePickerWidget->reset();
}

void ZQColorPickerWidget::reloadPreviousSwatches()
{
    loadPersistentColorSwatches();
    loadColorSwatchesForPicker(getPickerIndex());
    // Both pickers are set, including the one on the hidden page, so that each already shows its
    // own main colour when its page is opened.
    ui->rgbPickerWidget->setColor(m_colorSwatches[RGB_PICKER_INDEX].colors[0]);
    ui->whitePickerWidget->setColor(m_colorSwatches[WHITE_PICKER_INDEX].colors[0], true);
}

void ZQColorPickerWidget::saveSettings()
{
    ui->rgbPickerWidget->saveSettings();
    ui->whitePickerWidget->saveSettings();
    // The current page's latest colours exist only in the views, so they are collected before the
    // sets are copied to the shared store. The other page's set was collected when that page was
    // left.
    storeColorSwatchesForPicker(getPickerIndex());
    storePersistentColorSwatches();
}

void ZQColorPickerWidget::loadPersistentColorSwatches()
{
    m_colorSwatches = m_persistentColorSwatches;
}

void ZQColorPickerWidget::storePersistentColorSwatches()
{
    m_persistentColorSwatches = m_colorSwatches;
}

void ZQColorPickerWidget::initializeColorSwatches()
{
    ColorSwatches &rgb = m_persistentColorSwatches[RGB_PICKER_INDEX];
    ColorSwatches &white = m_persistentColorSwatches[WHITE_PICKER_INDEX];
    // Slot 0 starts with whatever colour the picker itself starts with; the comparison slots get
    // the default for their page.
    rgb.colors[0] = ui->rgbPickerWidget->getColor();
    white.colors[0] = ui->whitePickerWidget->getColor();
    for (int i = 1; i < ColorSwatches::Count; ++i) {
        rgb.colors[size_t(i)] = ColorScreenRepresentation::getDefaultRGBSwatchColor();
        white.colors[size_t(i)] = ColorScreenRepresentation::getDefaultxySwatchColor();
    }
    rgb.uids.fill(QString());
    white.uids.fill(QString());
}

void ZQColorPickerWidget::storeColorSwatchesForPicker(int index)
{
    // A reference, so the loop writes straight into the member. The index must be that of the page
    // whose colours the views show now, otherwise one page's set overwrites the other's.
    ColorSwatches &set = m_colorSwatches.at(size_t(index));
    const auto views = swatches();
    for (size_t k = 0; k < views.size(); ++k) {
        set.colors[k] = views[k]->getColor();
        set.uids[k] = views[k]->uid();
    }
}

void ZQColorPickerWidget::loadColorSwatchesForPicker(int index)
{
    const ColorSwatches &set = m_colorSwatches.at(size_t(index));
    const auto views = swatches();
    for (size_t k = 0; k < views.size(); ++k)
        views[k]->setColor(set.colors[k], set.uids[k]);
    // The slider follows slot 0, the main swatch. setColor sets it again afterwards when the
    // colour being applied brings its own alpha.
    ui->opacitySliderWidget->setOpacity(set.colors[0].alpha8());
}

// ---------------------------------------------------------------------------
// Page choice

bool ZQColorPickerWidget::treatColorAsRgb(const ZQColor &color)
{
    // Channel colours have no page of their own, so their render type decides: 0 belongs here, 1
    // to the white page. A channel colour with another render type matches neither test.
    return color.spec() == ZQColor::Rgb || color.spec() == ZQColor::Hsv
        || (color.spec() == ZQColor::NChannel && color.getRenderType() == 0);
}

bool ZQColorPickerWidget::treatColorAsWhite(const ZQColor &color)
{
    return color.spec() == ZQColor::Yxy || (color.spec() == ZQColor::NChannel && color.getRenderType() == 1);
}

bool ZQColorPickerWidget::isNChannelSelectionDisplayed(const ZQColor &color) const
{
    // isVisibleTo asks whether the channel picker would show if this widget were shown, so the
    // answer also holds while the window is still hidden. A channel colour counts as displayed
    // either way.
    const int page = getPickerIndex();
    return (page == RGB_PICKER_INDEX && ui->rgbNChannelPickerWidget->isVisibleTo(this))
        || (page == WHITE_PICKER_INDEX && ui->whiteNChannelPickerWidget->isVisibleTo(this))
        || color.spec() == ZQColor::NChannel;
}

// A colour that is neither RGB nor white leaves the page, the pickers and the listeners untouched.
// updatePicker is false when the colour came from the picker itself, which then is not set again.
void ZQColorPickerWidget::selectCorrectPickerForColor(const ZQColor &color, bool updatePicker)
{
    if (treatColorAsRgb(color)) {
        // The switch comes before the new colour is applied, because it files the visible swatches
        // under the old page and loads the new page's set. Applied earlier, the colour would land
        // in the wrong set.
        if (getPickerIndex() != RGB_PICKER_INDEX)
            activateRgbPickerWithoutNotification();
        if (updatePicker)
            setRgbPickerColor(color);
        // Sent even when the page did not change, since the second argument can still differ from
        // one colour to the next.
        emit pickerSetOnSetColor(RGB_PICKER_INDEX, isNChannelSelectionDisplayed(color));
    } else if (treatColorAsWhite(color)) {
        if (getPickerIndex() != WHITE_PICKER_INDEX)
            activateWhitePickerWithoutNotification();
        if (updatePicker)
            setWhitePickerColor(color);
        emit pickerSetOnSetColor(WHITE_PICKER_INDEX, isNChannelSelectionDisplayed(color));
    }
}

void ZQColorPickerWidget::setRgbPickerColor(const ZQColor &color)
{
    ui->rgbPickerWidget->setColor(color);
    setColorComparisonSpecs(ZQColor::Rgb);
}

void ZQColorPickerWidget::setWhitePickerColor(const ZQColor &color)
{
    // The white picker works in Yxy, so RGB, HSV and channel colours are converted first.
    const ZQColor yxy = color.toYxy(ColorUtils::ChannelConfiguration(0), ColorUtils::TintlockProfileID(-1));
    // Only channel colours are tested against the valid xy area, and the test uses the original
    // colour, not the converted one. Other specs are passed on as in range.
    const bool inWhiteRange = color.spec() == ZQColor::NChannel
        ? ColorScreenRepresentation::instance()->isNChannelColorWithinValidxyArea(color)
        : true;
    ui->whitePickerWidget->setColor(yxy, inWhiteRange);
    setColorComparisonSpecs(ZQColor::Yxy);
    // Keeps the slider in step with the colour's Y: a Y of 0.5 gives 127.5, plus 0.5 is 128, so
    // step 128.
    ui->intensitySliderWidget->setIntensity(toSliderIntensity(yxy.getY()));
}

// Goes by the current page and never switches it, unlike setColor, which chooses the page from the
// colour.
void ZQColorPickerWidget::setSelectedPickerColor(const ZQColor &color)
{
    if (getPickerIndex() == WHITE_PICKER_INDEX)
        setWhitePickerColor(color);
    else
        setRgbPickerColor(color);
}

// ---------------------------------------------------------------------------
// The current colour

void ZQColorPickerWidget::setColor(const ZQColor &color, const QString &uid)
{
    // Not a local change: the colour comes from outside the pickers, so they have to be updated to
    // show it.
    setColor(color, uid, false);
}

// Central path for a new colour. isLocalColorChange means that a picker on this widget produced
// it: that picker is then not set again, and without a uid the alpha comes from the slider.
void ZQColorPickerWidget::setColor(const ZQColor &color, const QString &uid, bool isLocalColorChange)
{
    m_color = color;
    m_uid = uid;
    // Done before the alpha is settled, because a page switch sets the opacity slider from the
    // stored set and would undo the value chosen below.
    selectCorrectPickerForColor(m_color, !isLocalColorChange);
    // Full opacity forces 255 and leaves the slider alone. A local change without a uid takes the
    // slider's value, so with the slider at 128 a newly picked colour gets alpha 128. In the
    // remaining cases the slider moves to the colour's own alpha.
    if (m_fullOpacity)
        m_color.setAlpha8(255);
    else if (isLocalColorChange && m_uid.isEmpty())
        m_color.setAlpha8(ui->opacitySliderWidget->getOpacity());
    else
        ui->opacitySliderWidget->setOpacity(m_color.alpha8());
    // The channel picker gets the colour as it was passed in, before the alpha change above.
    // Whatever does not count as RGB goes to the white one.
    if (treatColorAsRgb(color))
        ui->rgbNChannelPickerWidget->setColor(color);
    else
        ui->whiteNChannelPickerWidget->setColor(color);
    // Comes last because it also signals the change, by which time the page, the sliders and
    // m_color agree.
    setPreviewColor(m_color, uid);
}

void ZQColorPickerWidget::setColorAndSelectMainPreview(const ZQColor &color, const QString &uid)
{
    // The selection has to move first: setColor writes into the first selected swatch, so a
    // comparison that was still selected would receive the colour instead.
    ui->mainColorView->setSelected(true);
    ui->colorComparison1->setSelected(false);
    ui->colorComparison2->setSelected(false);
    ui->colorComparison3->setSelected(false);
    setColor(color, uid, false);
}

void ZQColorPickerWidget::setPreviewColor(const ZQColor &color, const QString &uid)
{
    // With comparisons off, the main swatch is the target whatever the selection says.
    if (!m_colorComparisonsEnabled) {
        ui->mainColorView->setColor(color, uid);
    } else if (ColorViewWidget *view = firstSelectedSwatch()) {
        view->setColor(color, uid);
    }
    eventColorPreviewChanged();
}

// On false, color and uid are left as the caller passed them.
bool ZQColorPickerWidget::getSelectedColor(ZQColor &color, QString &uid) const
{
    ColorViewWidget *view = firstSelectedSwatch();
    if (!view)
        return false;
    color = view->getColor();
    uid = view->uid();
    return true;
}

void ZQColorPickerWidget::eventColorPreviewChanged()
{
    ZQColor color;
    QString uid;
    // Reads the colour back from the swatch instead of using m_color, so that listeners get what
    // is displayed, including an opacity that was set on the swatch directly.
    getSelectedColor(color, uid);
    if (ui->mainColorView->isSelected())
        emit mainColorChanged(color, uid);
    else
        emit comparisonColorChanged(color, uid);
}

void ZQColorPickerWidget::newColorPreviewSelected()
{
    // Brings the current page's picker and the slider in line with m_color without writing to a
    // swatch; listeners are told afterwards.
    setSelectedPickerColor(m_color);
    ui->opacitySliderWidget->setOpacity(m_color.alpha8());
    eventColorPreviewChanged();
}

void ZQColorPickerWidget::onColorComparisonColorChanged(const ZQColor &color, const QString &uid)
{
    setColor(color, uid, false);
}

// ---------------------------------------------------------------------------
// Page switching

void ZQColorPickerWidget::activateRgbPickerWithoutNotification()
{
    // Must precede setPickerIndex, as getPickerIndex still has to name the page being left. No
    // colour signal is sent from this method, because setColor calls it midway and announces the
    // final colour itself.
    storeColorSwatchesForPicker(getPickerIndex());
    setPickerIndex(RGB_PICKER_INDEX);
    setColorComparisonSpecs(ZQColor::Rgb);
    loadColorSwatchesForPicker(RGB_PICKER_INDEX);
    ui->intensitySliderWidget->hide();
}

void ZQColorPickerWidget::activateWhitePickerWithoutNotification()
{
    // Same order as for the RGB page: store under the old index, switch, then load the new set.
    storeColorSwatchesForPicker(getPickerIndex());
    setPickerIndex(WHITE_PICKER_INDEX);
    setColorComparisonSpecs(ZQColor::Yxy);
    loadColorSwatchesForPicker(WHITE_PICKER_INDEX);
    ui->intensitySliderWidget->show();
}

void ZQColorPickerWidget::activateRgbPicker()
{
    // Already on this page, so storing, reloading and signalling are skipped; just the slider's
    // visibility is enforced.
    if (getPickerIndex() == RGB_PICKER_INDEX) {
        ui->intensitySliderWidget->hide();
        return;
    }
    activateRgbPickerWithoutNotification();
    // The channel picker takes the colour of the picker on the newly opened page, so the two start
    // out equal.
    ui->rgbNChannelPickerWidget->setColor(ui->rgbPickerWidget->getColor());
    eventColorPreviewChanged();
}

void ZQColorPickerWidget::activateWhitePicker()
{
    if (getPickerIndex() == WHITE_PICKER_INDEX) {
        ui->intensitySliderWidget->show();
        return;
    }
    activateWhitePickerWithoutNotification();
    ui->whiteNChannelPickerWidget->setColor(ui->whitePickerWidget->getColor());
    eventColorPreviewChanged();
}

// The one place that moves the two stacks, so a page and its channel picker stay paired.
void ZQColorPickerWidget::setPickerIndex(COLORPICKER_INDEX index)
{
    ui->stackedWidget->setCurrentIndex(index);
    ui->nChannelPickerStackedWidget->setCurrentIndex(index);
}

int ZQColorPickerWidget::getPickerIndex() const
{
    // The stack is the sole record of the current page, and its index also selects the set in
    // m_colorSwatches.
    return ui->stackedWidget->currentIndex();
}

// ---------------------------------------------------------------------------
// Switches

void ZQColorPickerWidget::setColorComparisonsEnabled(bool on)
{
    // Set before anything else because setColor, called at the end, reaches setPreviewColor, which
    // reads this flag. The selection returns to the main swatch whether comparisons go on or off.
    m_colorComparisonsEnabled = on;
    ui->mainColorView->setSelected(true);
    ui->colorComparison1->setSelected(false);
    ui->colorComparison2->setSelected(false);
    ui->colorComparison3->setSelected(false);
    ui->colorComparisonFrame->setVisible(on);
    for (ColorViewWidget *view : swatches())
        view->setSelectionIndicationDisplayed(on);
    // The pickers may still show a comparison's colour, so the main swatch's colour is applied
    // again through the full path.
    if (!on)
        setColor(ui->mainColorView->getColor(), ui->mainColorView->uid(), false);
}

void ZQColorPickerWidget::setFullOpacity(bool on)
{
    // Recorded for setColor, which forces alpha 255 on the colours it applies from now on; the
    // swatches are told directly.
    m_fullOpacity = on;
    for (ColorViewWidget *view : swatches())
        view->setFullOpacity(on);
}

void ZQColorPickerWidget::setOpacitySelectorEnabled(bool on)
{
    ui->opacitySliderWidget->setVisible(on);
}

void ZQColorPickerWidget::setNChannnelPickerDisplayed(bool on)
{
    // Both pages are switched together so that the state survives a page change. The RGB sliders
    // are enabled exactly when the channel pickers are hidden.
    ui->rgbNChannelPickerWidget->setVisible(on);
    ui->whiteNChannelPickerWidget->setVisible(on);
    ui->rgbPickerWidget->setRgbSlidersEnabled(!on);
}

void ZQColorPickerWidget::setColorComparisonSpecs(ZQColor::Spec spec)
{
    for (ColorViewWidget *view : swatches())
        view->setDisplayedColorSpec(spec);
}

void ZQColorPickerWidget::setFixtureDataList(QList<FixtureData> list)
{
    ui->rgbNChannelPickerWidget->setFixtureDataList(list);
    ui->whiteNChannelPickerWidget->setFixtureDataList(list);
}

void ZQColorPickerWidget::setSelectedProfile(ColorUtils::TintlockProfileID profile, bool tintlock)
{
    ui->rgbNChannelPickerWidget->setSelectedProfile(profile, tintlock);
    ui->whiteNChannelPickerWidget->setSelectedProfile(profile, tintlock);
}

void ZQColorPickerWidget::setNChannelPickerColor(const ZQColor &color, ZQColor::Spec spec)
{
    // Specs other than Rgb and Yxy are ignored, so an Hsv request changes neither picker.
    if (spec == ZQColor::Rgb)
        ui->rgbNChannelPickerWidget->setColor(color);
    else if (spec == ZQColor::Yxy)
        ui->whiteNChannelPickerWidget->setColor(color);
}

void ZQColorPickerWidget::setOpacitySliderWidgetOpacity(int opacity)
{
    ui->opacitySliderWidget->setOpacity(opacity);
}

void ZQColorPickerWidget::addCurrentColorToFavorites()
{
    ZQColor color;
    QString uid;
    getSelectedColor(color, uid);
    emit colorAddedToFavorites(color);
}

// ---------------------------------------------------------------------------
// Swatch and page events

void ZQColorPickerWidget::selectSwatchColor(ColorViewWidget *view)
{
    // Passed as a non-local change, so the page, the pickers and the opacity slider follow the
    // swatch's colour.
    setColor(view->getColor(), view->uid(), false);
}

void ZQColorPickerWidget::onMainSwatchSelected()
{
    selectSwatchColor(ui->mainColorView);
}

void ZQColorPickerWidget::onComparisonSwatch1Selected()
{
    selectSwatchColor(ui->colorComparison1);
}

void ZQColorPickerWidget::onComparisonSwatch2Selected()
{
    selectSwatchColor(ui->colorComparison2);
}

void ZQColorPickerWidget::onComparisonSwatch3Selected()
{
    selectSwatchColor(ui->colorComparison3);
}

void ZQColorPickerWidget::comparisonSwatchChanged(ColorViewWidget *view, const ZQColor &color, const QString &uid)
{
    // A comparison that is not selected may change without disturbing the colour being edited. If
    // it is selected, its new colour becomes the current one.
    if (view->isSelected())
        setColor(color, uid, false);
}

void ZQColorPickerWidget::onComparisonSwatch1Changed(ZQColor color, const QString &uid)
{
    comparisonSwatchChanged(ui->colorComparison1, color, uid);
}

void ZQColorPickerWidget::onComparisonSwatch2Changed(ZQColor color, const QString &uid)
{
    comparisonSwatchChanged(ui->colorComparison2, color, uid);
}

void ZQColorPickerWidget::onComparisonSwatch3Changed(ZQColor color, const QString &uid)
{
    comparisonSwatchChanged(ui->colorComparison3, color, uid);
}

void ZQColorPickerWidget::onCopyColorToMainSwatch(ZQColor color, const QString &uid)
{
    // When the main swatch is selected the pickers must follow, hence the full path. Otherwise
    // only the swatch changes, and the pickers stay with the comparison being edited.
    if (ui->mainColorView->isSelected())
        setColor(color, uid, false);
    else
        ui->mainColorView->setColor(color, uid); // keeps the colour's own alpha and the uid
    // Needed for the second branch above, where nothing else in this method announces the new main
    // colour.
    emit mainColorChanged(color, uid);
}

void ZQColorPickerWidget::onAddColorToFavorites(ZQColor color)
{
    emit colorAddedToFavorites(color);
}

void ZQColorPickerWidget::onRgbPickerColorChanged(ZQColor color, const QString &uid)
{
    // Local change: the RGB picker already shows this colour and is not set again.
    setColor(color, uid, true);
    emit clearPreviousSelection();
}

void ZQColorPickerWidget::onWhitePickerColorChanged(ZQColor color, const QString &uid)
{
    setColor(color, uid, true);
    emit clearPreviousSelection();
}

void ZQColorPickerWidget::onNChannelPickerColorChanged(ZQColor &color, QString &uid)
{
    // Bypasses setColor, so the page stays as it is and the channel picker that sent the colour is
    // not written back to. The other picker on the page and the selected swatch are updated here
    // instead.
    m_color = color;
    // The slider decides the alpha, whatever the incoming colour carries: at 128 the stored colour
    // gets 128.
    m_color.setAlpha8(ui->opacitySliderWidget->getOpacity());
    m_uid = uid;
    setSelectedPickerColor(m_color);
    setPreviewColor(m_color, m_uid);
    emit clearPreviousSelection();
}

void ZQColorPickerWidget::onOpacityChanged(int opacity)
{
    // Opacity goes straight to the swatch that setPreviewColor would pick, so the pickers need no
    // reload. The signal below then reads the new value back from the swatch.
    if (m_colorComparisonsEnabled) {
        if (ColorViewWidget *view = firstSelectedSwatch())
            view->setOpacity(opacity);
    } else {
        ui->mainColorView->setOpacity(opacity);
    }
    eventColorPreviewChanged();
}

void ZQColorPickerWidget::onIntensityChanged(int intensity)
{
    // The slider belongs to the white page, so changes to it while the RGB page is current are
    // ignored. Step 64 becomes 64 / 255, about 0.251.
    if (getPickerIndex() == WHITE_PICKER_INDEX)
        ui->whitePickerWidget->onIntensityChanged(intensity / 255.0);
}

void ZQColorPickerWidget::setIntensity(double intensity)
{
    // The reverse direction of onIntensityChanged: the white picker's 0..1 value is rounded to a
    // slider step.
    ui->intensitySliderWidget->setIntensity(toSliderIntensity(intensity));
}

} // namespace ZQColorPickerLib
