/*
 * Holds one colour and spreads it over five choosers. A pick from a chooser goes through its slot
 * into picked, which updates the other four, refreshes the zoom frame on the spectrum and emits
 * colorChanged; setColor does the same from outside without the signal. Zoom requests from the
 * wheel and the shortcuts go to the zoom control, whose level signal drives the grid. Three flags
 * decide which of the splitter's choosers show and whether highlights are enabled. The constructor
 * reads no settings: loadSettings does, and it also joins the grid to its zoom control.
 */
#include "RgbPickerWidget.h"

#include "ColorDrag.h"
#include "HsbSlidersWidget.h"
#include "HsbSpectrumWidget.h"
#include "HsbSpectrumZoomWidget.h"
#include "HsbTintsAndShadesWidget.h"
#include "RgbSlidersWidget.h"
#include "ZoomControlWidget.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QWheelEvent>

#include <cstdlib>

namespace ZQColorPickerLib {

namespace {

constexpr int kWheelStep = 120;

// The colours this page shows, as the composite routes them here.
bool isRgbPageColor(const ZQColor &color)
{
    switch (color.spec()) {
    case ZQColor::Rgb:
    case ZQColor::Hsv:
        return true;
    case ZQColor::NChannel:
        return color.getRenderType() == 0;
    default:
        return false;
    }
}

// The dragged colour when it is one this page shows.
bool acceptColorDrop(QDropEvent *event, QWidget *page)
{
    const QMimeData *mime = event->mimeData();
    if (!ColorDrag::mimeDataHasColor(mime) || !isRgbPageColor(ColorDrag::getColorFromMimeData(mime))) {
        event->ignore();
        return false;
    }
    // source() is the object that began the drag within this application, or null for a drag from
    // elsewhere. A drag begun by the page itself becomes a move; any other keeps the proposed
    // action.
    event->setDropAction(event->source() == page ? Qt::MoveAction : event->proposedAction());
    event->accept();
    return true;
}

void setChooserPolicy(QWidget *chooser)
{
    // The splitter does not let its children collapse, so this minimum is the least a chooser can
    // be dragged down to.
    chooser->setMinimumSize(40, 40);
    chooser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    chooser->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

RgbPickerWidget::RgbPickerWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    // Must come first: everything below reaches through ui to the widgets made here.
    setupUi();
    setAcceptDrops(true);
    setSpectrumEnabled(true);
    setSpectrumZoomEnabled(true);
    setTintsAndShadesEnabled(true);
    initializeConnections();
    initializeShortcuts();
    setDefaultColor();
}

RgbPickerWidget::~RgbPickerWidget()
{
    delete ui;
}

void RgbPickerWidget::setupUi()
{
    setObjectName(QStringLiteral("RgbPickerWidget"));
    setWindowTitle(tr("RgbPickerWidget"));
    resize(1055, 381);
    ui->verticalLayout = new QVBoxLayout(this);
    ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui->verticalLayout->setContentsMargins(0, 0, 0, 0);

    ui->topLayout = new QHBoxLayout();
    ui->topLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui->zoomControlWidget = new ZoomControlWidget(this);
    ui->zoomControlWidget->setObjectName(QStringLiteral("zoomControlWidget"));
    ui->zoomControlWidget->setFixedWidth(30);
    ui->zoomControlWidget->setMinimumHeight(40);
    ui->zoomControlWidget->setFocusPolicy(Qt::NoFocus);
    ui->topLayout->addWidget(ui->zoomControlWidget);

    ui->splitter = new QSplitter(Qt::Horizontal, this);
    ui->splitter->setObjectName(QStringLiteral("splitter"));
    ui->splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->splitter->setOpaqueResize(true);
    ui->splitter->setHandleWidth(5);
    ui->splitter->setChildrenCollapsible(false);
    ui->hsbSpectrumWidget = new HsbSpectrumWidget(ui->splitter);
    ui->hsbSpectrumWidget->setObjectName(QStringLiteral("hsbSpectrumWidget"));
    setChooserPolicy(ui->hsbSpectrumWidget);
    ui->hsbSpectrumZoomWidget = new HsbSpectrumZoomWidget(ui->splitter);
    ui->hsbSpectrumZoomWidget->setObjectName(QStringLiteral("hsbSpectrumZoomWidget"));
    setChooserPolicy(ui->hsbSpectrumZoomWidget);
    ui->hsbTintsAndShadesWidget = new HsbTintsAndShadesWidget(ui->splitter);
    ui->hsbTintsAndShadesWidget->setObjectName(QStringLiteral("hsbTintsAndShadesWidget"));
    setChooserPolicy(ui->hsbTintsAndShadesWidget);
    ui->splitter->addWidget(ui->hsbSpectrumWidget);
    ui->splitter->addWidget(ui->hsbSpectrumZoomWidget);
    ui->splitter->addWidget(ui->hsbTintsAndShadesWidget);
    ui->topLayout->addWidget(ui->splitter);
    ui->verticalLayout->addLayout(ui->topLayout, 1);

    ui->rgbControlsFrame = new QFrame(this);
    ui->rgbControlsFrame->setObjectName(QStringLiteral("rgbControlsFrame"));
    ui->rgbControlsFrame->setFrameShape(QFrame::NoFrame);
    ui->rgbControlsFrame->setLineWidth(0);
    ui->rgbControlsFrame->setFixedHeight(93);
    ui->controlsLayout = new QHBoxLayout(ui->rgbControlsFrame);
    ui->controlsLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    ui->controlsLayout->setSpacing(4);
    ui->controlsLayout->setContentsMargins(4, 0, 4, 2);
    ui->rgbSlidersWidget = new RgbSlidersWidget(ui->rgbControlsFrame);
    ui->rgbSlidersWidget->setObjectName(QStringLiteral("rgbSlidersWidget"));
    ui->rgbSlidersWidget->setFixedHeight(93);
    ui->rgbSlidersWidget->setFocusPolicy(Qt::NoFocus);
    ui->controlsLayout->addWidget(ui->rgbSlidersWidget);
    ui->hsbSlidersWidget = new HsbSlidersWidget(ui->rgbControlsFrame);
    ui->hsbSlidersWidget->setObjectName(QStringLiteral("hsbSlidersWidget"));
    ui->hsbSlidersWidget->setFixedHeight(93);
    ui->hsbSlidersWidget->setFocusPolicy(Qt::NoFocus);
    ui->controlsLayout->addWidget(ui->hsbSlidersWidget);
    ui->verticalLayout->addWidget(ui->rgbControlsFrame);
}

void RgbPickerWidget::initializeConnections()
{
    connect(ui->hsbSpectrumWidget, &HsbSpectrumWidget::colorChanged, this, &RgbPickerWidget::onSpectrumColorChanged);
    connect(ui->hsbTintsAndShadesWidget, &HsbTintsAndShadesWidget::colorChanged, this,
            &RgbPickerWidget::onTintsAndShadesColorChanged);
    connect(ui->hsbSpectrumZoomWidget, &HsbSpectrumZoomWidget::colorChanged, this,
            &RgbPickerWidget::onSpectrumZoomColorChanged);
    connect(ui->zoomControlWidget, &ZoomControlWidget::zoomLevelChanged, this,
            &RgbPickerWidget::onSpectrumZoomLevelChanged);
    connect(ui->rgbSlidersWidget, &RgbSlidersWidget::colorChanged, this, &RgbPickerWidget::onRgbSlidersChanged);
    connect(ui->hsbSlidersWidget, &HsbSlidersWidget::colorChanged, this, &RgbPickerWidget::onHsbSlidersChanged);
    // Goes straight from grid to spectrum, so the frame follows when the grid reports a new area
    // by itself.
    connect(ui->hsbSpectrumZoomWidget, &HsbSpectrumZoomWidget::zoomAreaChanged, ui->hsbSpectrumWidget,
            &HsbSpectrumWidget::setZoomArea);
}

void RgbPickerWidget::initializeShortcuts()
{
    // QT_TR_NOOP marks the text for translation and tr looks it up here at run time. The result is
    // parsed as native text, so a translation must still spell a valid key sequence.
    auto make = [this](const char *text, void (RgbPickerWidget::*slot)()) {
        auto *shortcut = new QShortcut(QKeySequence(tr(text), QKeySequence::NativeText), this);
        // Fires whenever the page's window is active, even if the focus is outside the page.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
        return shortcut;
    };
    m_zoomInShortcut = make(QT_TR_NOOP("CTRL+="), &RgbPickerWidget::zoomIn);
    m_zoomInPlusShortcut = make(QT_TR_NOOP("CTRL++"), &RgbPickerWidget::zoomIn);
    m_zoomOutShortcut = make(QT_TR_NOOP("CTRL+-"), &RgbPickerWidget::zoomOut);
}

HsbSpectrumWidget *RgbPickerWidget::spectrum() const
{
    return ui->hsbSpectrumWidget;
}

HsbSpectrumZoomWidget *RgbPickerWidget::spectrumZoom() const
{
    return ui->hsbSpectrumZoomWidget;
}

HsbTintsAndShadesWidget *RgbPickerWidget::tintsAndShades() const
{
    return ui->hsbTintsAndShadesWidget;
}

ZoomControlWidget *RgbPickerWidget::zoomControl() const
{
    return ui->zoomControlWidget;
}

RgbSlidersWidget *RgbPickerWidget::rgbSliders() const
{
    return ui->rgbSlidersWidget;
}

HsbSlidersWidget *RgbPickerWidget::hsbSliders() const
{
    return ui->hsbSlidersWidget;
}

QSplitter *RgbPickerWidget::splitter() const
{
    return ui->splitter;
}

// --- colour ------------------------------------------------------------------

void RgbPickerWidget::setDefaultColor()
{
    setColor(ZQColor(QColor(Qt::red)));
}

// Takes a colour from outside. m_color keeps the colour's own form, m_displayColor its 16-bit RGB
// conversion, and the choosers are given the latter. Transparency is dropped: both copies are made
// opaque.
void RgbPickerWidget::setColor(ZQColor color)
{
    m_color = color;
    m_color.setAlpha8(255);
    m_displayColor = m_color.toRgb16();
    m_displayColor.setAlpha8(255);
    setHsbSpectrumWidgetColor(m_displayColor);
    setHsbTintsAndShadesWidgetColor(m_displayColor);
    setHsbSpectrumZoomWidgetColor(m_displayColor, true);
    setRGBSlidersWidgetColor(m_displayColor);
    setHSBSlidersWidgetColor(m_displayColor);
    // Last, because centring the grid on the new colour may change the area it covers.
    updateHsbSpectrumWidgetZoomArea();
}

// The common path for all user picks. The sender is skipped so that its own state is not
// overwritten while the user works it: a pick from the RGB sliders sets the spectrum, tints, grid
// and HSB sliders, then emits once. The setters called here must not emit colorChanged, or the
// pick would come back in as a new one from another sender.
void RgbPickerWidget::picked(ZQColor color, Chooser sender)
{
    // Stored as received, without the conversion and forced alpha of setColor.
    m_color = color;
    m_displayColor = color;
    if (sender != Chooser::Spectrum)
        setHsbSpectrumWidgetColor(m_displayColor);
    if (sender != Chooser::TintsAndShades)
        setHsbTintsAndShadesWidgetColor(m_displayColor);
    if (sender != Chooser::Zoom)
        setHsbSpectrumZoomWidgetColor(m_displayColor, true);
    if (sender != Chooser::RgbSliders)
        setRGBSlidersWidgetColor(m_displayColor);
    if (sender != Chooser::HsbSliders)
        setHSBSlidersWidgetColor(m_displayColor);
    updateHsbSpectrumWidgetZoomArea();
    eventColorChanged(m_displayColor, QString());
}

void RgbPickerWidget::onSpectrumColorChanged(ZQColor color)
{
    picked(color, Chooser::Spectrum);
}

void RgbPickerWidget::onTintsAndShadesColorChanged(ZQColor color)
{
    picked(color, Chooser::TintsAndShades);
}

void RgbPickerWidget::onSpectrumZoomColorChanged(ZQColor color)
{
    picked(color, Chooser::Zoom);
}

void RgbPickerWidget::onRgbSlidersChanged(ZQColor color)
{
    picked(color, Chooser::RgbSliders);
}

void RgbPickerWidget::onHsbSlidersChanged(ZQColor color)
{
    picked(color, Chooser::HsbSliders);
}

void RgbPickerWidget::setHsbSpectrumWidgetColor(ZQColor color)
{
    ui->hsbSpectrumWidget->setColor(color);
}

void RgbPickerWidget::setHsbTintsAndShadesWidgetColor(ZQColor color)
{
    ui->hsbTintsAndShadesWidget->setColor(color);
}

// asCenter picks setCenterColor over setColor on the grid. setColor and picked both pass true, so
// the grid recentres on each colour that did not come from itself.
void RgbPickerWidget::setHsbSpectrumZoomWidgetColor(ZQColor color, bool asCenter)
{
    if (asCenter)
        ui->hsbSpectrumZoomWidget->setCenterColor(color);
    else
        ui->hsbSpectrumZoomWidget->setColor(color);
}

void RgbPickerWidget::setRGBSlidersWidgetColor(ZQColor color)
{
    ui->rgbSlidersWidget->setColor(color);
}

void RgbPickerWidget::setHSBSlidersWidgetColor(ZQColor color)
{
    ui->hsbSlidersWidget->setColor(color);
}

// Pulls the area from the grid. Needed after each step here that may move or resize it: a new
// colour, a pick or a zoom level.
void RgbPickerWidget::updateHsbSpectrumWidgetZoomArea()
{
    ui->hsbSpectrumWidget->setZoomArea(ui->hsbSpectrumZoomWidget->getZoomArea());
}

void RgbPickerWidget::eventColorChanged(ZQColor color, const QString &uid)
{
    emit colorChanged(color, uid);
}

// --- showing and hiding ------------------------------------------------------

void RgbPickerWidget::setSpectrumEnabled(bool enabled)
{
    m_spectrumEnabled = enabled;
    // The splitter may have been hidden when the last chooser was turned off, and a child of a
    // hidden parent stays unseen. If none is enabled, the update below hides it again.
    ui->splitter->show();
    ui->hsbSpectrumWidget->setVisible(enabled);
    updateWidgetVisibilityAndSizing();
}

void RgbPickerWidget::setTintsAndShadesEnabled(bool enabled)
{
    m_tintsAndShadesEnabled = enabled;
    ui->splitter->show();
    ui->hsbTintsAndShadesWidget->setVisible(enabled);
    updateWidgetVisibilityAndSizing();
}

void RgbPickerWidget::setSpectrumZoomEnabled(bool enabled)
{
    m_spectrumZoomEnabled = enabled;
    ui->splitter->show();
    ui->hsbSpectrumZoomWidget->setVisible(enabled);
    ui->zoomControlWidget->setVisible(enabled);
    ui->hsbSpectrumWidget->setZoomAreaIndicationEnabled(enabled);
    // With the grid shown, the spectrum and the tints take over its square and border size so that
    // all three match; without it they are reset.
    if (enabled)
        initializeSpectrumSizing();
    else
        resetSpectrumSizing();
    updateWidgetVisibilityAndSizing();
}

void RgbPickerWidget::setRgbSlidersEnabled(bool enabled)
{
    ui->rgbSlidersWidget->setVisible(enabled);
}

// Lasts until a chooser is next enabled or disabled, which sets the highlights again from the
// number shown.
void RgbPickerWidget::setColorSelectorHighlightEnabled(bool enabled)
{
    ui->hsbSpectrumWidget->setHighlightEnabled(enabled);
    ui->hsbTintsAndShadesWidget->setHighlightEnabled(enabled);
    ui->hsbSpectrumZoomWidget->setHighlightEnabled(enabled);
}

void RgbPickerWidget::initializeSpectrumSizing()
{
    const int step = HsbSpectrumZoomWidget::getSquareSize();
    const int border = HsbSpectrumZoomWidget::getHighlightBorderSize();
    ui->hsbSpectrumWidget->setStepSize(step);
    ui->hsbSpectrumWidget->setHighlightBorderSize(border);
    ui->hsbTintsAndShadesWidget->setStepSize(step);
    ui->hsbTintsAndShadesWidget->setHighlightBorderSize(border);
}

void RgbPickerWidget::resetSpectrumSizing()
{
    ui->hsbSpectrumWidget->resetStepSize();
    ui->hsbSpectrumWidget->resetHighlightBorderSize();
    ui->hsbTintsAndShadesWidget->resetStepSize();
    ui->hsbTintsAndShadesWidget->resetHighlightBorderSize();
}

int RgbPickerWidget::shownChooserCount() const
{
    // Counts the flags and not isVisible, which is false for every child until the page itself is
    // shown, as during construction.
    return int(m_spectrumEnabled) + int(m_tintsAndShadesEnabled) + int(m_spectrumZoomEnabled);
}

void RgbPickerWidget::updateWidgetVisibilityAndSizing()
{
    if (shownChooserCount() == 0) {
        ui->splitter->hide();
        return;
    }
    updateWidgetHighlightVisibility();
}

void RgbPickerWidget::updateWidgetHighlightVisibility()
{
    const int shown = shownChooserCount();
    if (shown == 0)
        return;
    // One chooser alone has its highlight off; with two or three, all are switched on, a hidden
    // one included.
    const bool highlight = shown > 1;
    ui->hsbSpectrumWidget->setHighlightEnabled(highlight);
    ui->hsbSpectrumZoomWidget->setHighlightEnabled(highlight);
    ui->hsbTintsAndShadesWidget->setHighlightEnabled(highlight);
}

// --- zoom and settings -------------------------------------------------------

void RgbPickerWidget::initializeZoom()
{
    HsbSpectrumZoomWidget *grid = ui->hsbSpectrumZoomWidget;
    ui->hsbSpectrumZoomWidget->setZoomControlWidget(ui->zoomControlWidget);
    // The limits come from the grid and are set before the level, so the stored level meets the
    // right range.
    ui->zoomControlWidget->setZoomBoundaries(grid->minNumZoomLevel(), grid->maxNumZoomLevel());
    // With nothing stored the grid starts at its minimum level; a stored value that is not a
    // number reads as 0.
    const int level = QSettings().value(QLatin1String(ZoomLevelKey), grid->minNumZoomLevel()).toInt();
    ui->zoomControlWidget->setZoomLevel(level);
    // Set directly too, so the grid has the level even if the control saw no change and sent no
    // signal.
    grid->setZoomLevel(level);
    updateHsbSpectrumWidgetZoomArea();
}

void RgbPickerWidget::onSpectrumZoomLevelChanged(int level)
{
    ui->hsbSpectrumZoomWidget->setZoomLevel(level);
    updateHsbSpectrumWidgetZoomArea();
}

void RgbPickerWidget::zoomIn()
{
    ui->zoomControlWidget->zoomIn();
}

void RgbPickerWidget::zoomOut()
{
    ui->zoomControlWidget->zoomOut();
}

void RgbPickerWidget::loadSettings()
{
    const QVariant state = QSettings().value(QLatin1String(SplitterStateKey));
    // Before the first save there is no state, and the splitter keeps its current sizes.
    if (state.isValid())
        ui->splitter->restoreState(state.toByteArray());
    initializeZoom();
}

void RgbPickerWidget::saveSettings()
{
    QSettings settings;
    settings.setValue(QLatin1String(ZoomLevelKey), ui->hsbSpectrumZoomWidget->getZoomLevel());
    settings.setValue(QLatin1String(SplitterStateKey), ui->splitter->saveState());
}

void RgbPickerWidget::reset()
{
    // Goes back to the last saved zoom and splitter state, not to built-in defaults; the colour
    // and the enabled flags stay.
    loadSettings();
    initializeSpectrumSizing();
}

// --- events ------------------------------------------------------------------

void RgbPickerWidget::wheelEvent(QWheelEvent *event)
{
    const int d = event->angleDelta().y();
    // Less than one full step, such as 60, is dropped and not carried over to the next event.
    if (d > -kWheelStep && d < kWheelStep)
        return;
    // Integer division gives whole steps: 240 zooms in twice, -360 zooms out three times, 300
    // counts as two.
    const int n = qMax(1, std::abs(d / kWheelStep));
    for (int i = 0; i < n; ++i) {
        if (d > 0)
            ui->zoomControlWidget->zoomIn();
        else
            ui->zoomControlWidget->zoomOut();
    }
}

void RgbPickerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends the drop only if the drag was accepted, so the result matters through the event and
    // not the return value.
    acceptColorDrop(event, this);
}

void RgbPickerWidget::dropEvent(QDropEvent *event)
{
    if (!acceptColorDrop(event, this))
        return;
    const ZQColor color = ColorDrag::getColorFromMimeData(event->mimeData());
    const QString uid = ColorDrag::getColorUidFromMimeData(event->mimeData());
    // setColor is silent, so the change is reported by hand on the next line, once. Listeners get
    // the colour as dropped, not the opaque copy kept in m_color.
    setColor(color);
    eventColorChanged(color, uid);
}

} // namespace ZQColorPickerLib
