/*
 * Keeps three views of one white in step and reports the result. Values set from outside enter
 * through setColor, which pushes a displayable version of the colour to both sliders and the
 * canvas. A change on a slider goes to the other views and then through updateColor, which
 * rebuilds the colour from temperature, tint and intensity; a change on the canvas goes the other
 * way, from colour to slider positions. Both paths end in eventColorChanged. The intensity is held
 * by the page in m_intensity and overrides the Y that the canvas reports.
 */
#include "WhitePickerWidget.h"

#include "BlackBodyCurveWidget.h"
#include "CCTUtils.h"
#include "ColorDrag.h"
#include "ColorScreenRepresentation.h"
#include "ColorTempSliderWidget.h"
#include "ColorTintSliderWidget.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QShortcut>
#include <QSpacerItem>

namespace ZQColorPickerLib {

namespace {

constexpr int kShownMinTint = -50;
constexpr int kShownMaxTint = 50;

// Whites: Yxy colours and N-channel colours made from a white.
bool isWhitePageColor(const ZQColor &color)
{
    return color.spec() == ZQColor::Yxy || (color.spec() == ZQColor::NChannel && color.getRenderType() == 1);
}

// Shared by drag enter and drop, so both judge a drag by the same test. Returns true only when the
// data holds a colour that passes isWhitePageColor; otherwise the event is ignored.
bool acceptColorDrop(QDropEvent *event, QWidget *page)
{
    const QMimeData *mime = event->mimeData();
    if (!ColorDrag::mimeDataHasColor(mime) || !isWhitePageColor(ColorDrag::getColorFromMimeData(mime))) {
        event->ignore();
        return false;
    }
    // A drag that began on this page becomes a move; one from elsewhere keeps the action its
    // source proposed.
    event->setDropAction(event->source() == page ? Qt::MoveAction : event->proposedAction());
    event->accept();
    return true;
}

} // namespace

WhitePickerWidget::WhitePickerWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    // Has to run first, since the steps after it dereference the widgets it creates.
    setupUi();
    setAcceptDrops(true);
    ui->tintSliderWidget->setTintRange(kShownMinTint, kShownMaxTint);
    initializeConnections();
    initializeShortcuts();
    setDefaultColor();
}

WhitePickerWidget::~WhitePickerWidget()
{
    // Frees only the struct of pointers; the widgets are children of this page and go with the
    // QWidget base.
    delete ui;
}

void WhitePickerWidget::setupUi()
{
    setObjectName(QStringLiteral("WhitePickerWidget"));
    setWindowTitle(tr("WhitePickerWidget"));
    ui->verticalLayout = new QVBoxLayout(this);
    ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui->verticalLayout->setContentsMargins(0, 0, 0, 3);

    ui->cctSliderWidget = new ColorTempSliderWidget(this);
    ui->cctSliderWidget->setObjectName(QStringLiteral("cctSliderWidget"));
    ui->cctSliderWidget->setMinimumHeight(20);
    ui->cctSliderWidget->setFocusPolicy(Qt::ClickFocus);
    ui->verticalLayout->addWidget(ui->cctSliderWidget);

    ui->horizontalLayout = new QHBoxLayout();
    ui->horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui->tintSliderWidget = new ColorTintSliderWidget(this);
    ui->tintSliderWidget->setObjectName(QStringLiteral("tintSliderWidget"));
    ui->tintSliderWidget->setFocusPolicy(Qt::ClickFocus);
    ui->horizontalLayout->addWidget(ui->tintSliderWidget);
    ui->horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    ui->frame = new QFrame(this);
    ui->frame->setObjectName(QStringLiteral("frame"));
    ui->frame->setMinimumWidth(110);
    ui->frame->setFrameShape(QFrame::NoFrame);
    auto *frameLayout = new QVBoxLayout(ui->frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    ui->blackBodyCurveWidget = new BlackBodyCurveWidget(ui->frame);
    ui->blackBodyCurveWidget->setObjectName(QStringLiteral("blackBodyCurveWidget"));
    ui->blackBodyCurveWidget->setMinimumSize(150, 131);
    ui->blackBodyCurveWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui->blackBodyCurveWidget->setFocusPolicy(Qt::StrongFocus);
    frameLayout->addWidget(ui->blackBodyCurveWidget);
    // The only stretch factor in this row, so extra width goes to the canvas before the spacers on
    // either side.
    ui->horizontalLayout->addWidget(ui->frame, 3);
    ui->horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->verticalLayout->addLayout(ui->horizontalLayout, 1);
}

ColorTempSliderWidget *WhitePickerWidget::cctSlider() const
{
    return ui->cctSliderWidget;
}

ColorTintSliderWidget *WhitePickerWidget::tintSlider() const
{
    return ui->tintSliderWidget;
}

BlackBodyCurveWidget *WhitePickerWidget::blackBodyCurve() const
{
    return ui->blackBodyCurveWidget;
}

void WhitePickerWidget::initializeConnections()
{
    // This method is public, and the unique connections make a repeated call harmless: a second
    // one would otherwise deliver every change twice.
    connect(ui->blackBodyCurveWidget, &BlackBodyCurveWidget::colorChanged, this,
            &WhitePickerWidget::onBlackBodyCurveColorChanged, Qt::UniqueConnection);
    connect(ui->cctSliderWidget, &ColorTempSliderWidget::colorTempChanged, this, &WhitePickerWidget::onColorTempChanged,
            Qt::UniqueConnection);
    connect(ui->tintSliderWidget, &ColorTintSliderWidget::colorTintChanged, this,
            &WhitePickerWidget::onColorTintChanged, Qt::UniqueConnection);
}

void WhitePickerWidget::initializeShortcuts()
{
    auto make = [this](const char *text, void (WhitePickerWidget::*slot)()) {
        // The text is looked up in the translations at run time, which is why the callers mark it
        // with QT_TR_NOOP; a translation can thus assign another key sequence.
        auto *shortcut = new QShortcut(QKeySequence(tr(text), QKeySequence::NativeText), this);
        // Works while the page's window is active, whichever widget in it has the focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
        return shortcut;
    };
    m_increaseRed = make(QT_TR_NOOP("Ctrl+R"), &WhitePickerWidget::onIncreaseRed);
    m_decreaseRed = make(QT_TR_NOOP("Ctrl+Shift+R"), &WhitePickerWidget::onDecreaseRed);
    m_increaseGreen = make(QT_TR_NOOP("Ctrl+G"), &WhitePickerWidget::onIncreaseGreen);
    m_decreaseGreen = make(QT_TR_NOOP("Ctrl+Shift+G"), &WhitePickerWidget::onDecreaseGreen);
    m_increaseBlue = make(QT_TR_NOOP("Ctrl+B"), &WhitePickerWidget::onIncreaseBlue);
    m_decreaseBlue = make(QT_TR_NOOP("Ctrl+Shift+B"), &WhitePickerWidget::onDecreaseBlue);
}

void WhitePickerWidget::setDefaultColor()
{
    setColor(ColorScreenRepresentation::getDefaultxySwatchColor(), true);
}

void WhitePickerWidget::setColor(ZQColor color, bool inWhiteRange)
{
    // Keeps the colour as given, while the sliders and canvas get the nearest one that can be
    // shown. getColor and getDisplayColor can therefore differ after this call.
    m_color = color;
    m_displayColor = ColorScreenRepresentation::instance()->getClosestValidxyColor(color);
    m_intensity = color.getY();
    updateCCTAndTintSliders(m_displayColor);
    setBlackBodyCurveWidgetColor(m_displayColor, inWhiteRange);
}

void WhitePickerWidget::setBlackBodyCurveWidgetColor(ZQColor color, bool inWhiteRange)
{
    ui->blackBodyCurveWidget->setColor(color, inWhiteRange);
    ui->blackBodyCurveWidget->setIntensity(color.getY());
}

void WhitePickerWidget::updateCCTAndTintSliders(ZQColor color)
{
    int cct = 0;
    int tint = 0;
    // Temperature and tint come back as whole numbers, so the sliders may stand slightly off the
    // exact x and y. The colour is not recomputed from them here, which keeps that rounding out of
    // m_color.
    CCTUtils::getCCTAndTintFromxy(color.getx(), color.gety(), cct, tint);
    const double Y = color.getY();
    ui->cctSliderWidget->setColorTemp(cct);
    ui->cctSliderWidget->setIntensity(Y);
    ui->tintSliderWidget->setColorTint(tint);
    ui->tintSliderWidget->setColorTempAndIntensity(cct, Y);
}

void WhitePickerWidget::updateColor(int cct, int tint, double intensity)
{
    // Caps the tint used for the colour at what this temperature allows. If the limit were 30, a
    // slider at 50 would yield the colour for 30 while the slider itself is left at 50.
    tint = qMin(tint, ColorScreenRepresentation::instance()->getMaxValidTintForCCT(cct));
    double x = 0.0;
    double y = 0.0;
    CCTUtils::getxyFromCCTAndTint(cct, tint, x, y);
    m_color.setY(intensity);
    m_color.setx(x);
    m_color.sety(y);
    m_displayColor = m_color;
    // The uid is empty because the colour was mixed here; a dropped colour passes on its own uid.
    eventColorChanged(m_displayColor, QString());
}

void WhitePickerWidget::onColorTempChanged(int cct)
{
    const int tint = ui->tintSliderWidget->getColorTint();
    ui->blackBodyCurveWidget->setCCTAndTint(cct, tint);
    // The tint slider keeps the temperature as well, so it has to learn of the new one; a change
    // of tint needs no such step for the temperature slider.
    ui->tintSliderWidget->setColorTemp(cct);
    updateColor(cct, tint, m_intensity);
}

void WhitePickerWidget::onColorTintChanged(int colorTint)
{
    const int cct = ui->cctSliderWidget->getColorTemp();
    ui->blackBodyCurveWidget->setCCTAndTint(cct, colorTint);
    updateColor(cct, colorTint, m_intensity);
}

void WhitePickerWidget::onIntensityChanged(double intensity)
{
    // Stored before updateColor emits, so a listener that calls getIntensity sees the new value.
    // intensityChanged is not emitted, so whoever drives this slot gets no echo of it.
    m_intensity = intensity;
    ui->cctSliderWidget->setIntensity(intensity);
    ui->tintSliderWidget->setIntensity(intensity);
    ui->blackBodyCurveWidget->setIntensity(intensity);
    updateColor(ui->cctSliderWidget->getColorTemp(), ui->tintSliderWidget->getColorTint(), intensity);
}

void WhitePickerWidget::onBlackBodyCurveColorChanged(ZQColor color)
{
    m_color = color;
    // Takes only the chromaticity from the canvas. The canvas is the source of the change, so only
    // the sliders are brought into line.
    m_color.setY(m_intensity);
    m_displayColor = m_color;
    updateCCTAndTintSliders(m_displayColor);
    eventColorChanged(m_displayColor, QString());
}

void WhitePickerWidget::onIncreaseRed()
{
    // Like the five slots below, this changes nothing on the page directly; the page follows
    // through the canvas's colorChanged signal.
    ui->blackBodyCurveWidget->increaseRed();
}

void WhitePickerWidget::onDecreaseRed()
{
    ui->blackBodyCurveWidget->decreaseRed();
}

void WhitePickerWidget::onIncreaseGreen()
{
    ui->blackBodyCurveWidget->increaseGreen();
}

void WhitePickerWidget::onDecreaseGreen()
{
    ui->blackBodyCurveWidget->decreaseGreen();
}

void WhitePickerWidget::onIncreaseBlue()
{
    ui->blackBodyCurveWidget->increaseBlue();
}

void WhitePickerWidget::onDecreaseBlue()
{
    ui->blackBodyCurveWidget->decreaseBlue();
}

void WhitePickerWidget::eventColorChanged(ZQColor color, const QString &uid)
{
    emit colorChanged(color, uid);
}

void WhitePickerWidget::eventIntensityChanged(double intensity)
{
    m_intensity = intensity;
    emit intensityChanged(intensity);
}

void WhitePickerWidget::reset()
{
}

void WhitePickerWidget::loadSettings()
{
}

void WhitePickerWidget::saveSettings()
{
}

void WhitePickerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only after the drag has been accepted, so the test already has to pass
    // here.
    acceptColorDrop(event, this);
}

void WhitePickerWidget::dropEvent(QDropEvent *event)
{
    if (!acceptColorDrop(event, this))
        return;
    const ZQColor color = ColorDrag::getColorFromMimeData(event->mimeData());
    const QString uid = ColorDrag::getColorUidFromMimeData(event->mimeData());
    // The page shows the nearest valid colour, but the signals below carry the dropped colour
    // itself with its uid. Updating first means listeners find the views already changed.
    setColor(ColorScreenRepresentation::instance()->getClosestValidxyColor(color), true);
    // Replaces the intensity that setColor took from the adjusted colour with the Y of the dropped
    // one.
    eventIntensityChanged(color.getY());
    eventColorChanged(color, uid);
}

} // namespace ZQColorPickerLib
