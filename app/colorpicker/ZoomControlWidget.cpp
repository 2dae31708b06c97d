/*
 * Builds a column with a plus button, a slider and a minus button, and keeps m_zoomLevel in step
 * with the slider. The slider is the one place where a level changes: the buttons only move it,
 * and its valueChanged signal leads to onZoomSliderChanged, which stores the level and announces
 * it. The two setters block that signal and therefore copy the slider's value back themselves.
 */
#include "ZoomControlWidget.h"

#include <QBoxLayout>
#include <QIcon>
#include <QSlider>
#include <QToolButton>

namespace ZQColorPickerLib {

namespace {

// The parent owns the button. NoFocus keeps a press from taking the keyboard focus away from the
// widget that has it.
QToolButton *makeButton(QWidget *parent, const QString &name, const char *icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(24, 24);
    button->setAutoRaise(true);
    button->setText(QString());
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(14, 14));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

ZoomControlWidget::ZoomControlWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    // Has to come first, because the lines below use the widgets it creates. The range is set
    // before the connections, so setting it can't reach the handler.
    setupUi();
    ui->zoomSlider->setRange(m_min, m_max);
    ui->zoomSlider->setSingleStep(m_singleStep);
    // Connected to pressed and not clicked, so the level steps when the mouse goes down, without
    // waiting for the release.
    connect(ui->zoomInButton, &QToolButton::pressed, this, &ZoomControlWidget::zoomIn);
    connect(ui->zoomOutButton, &QToolButton::pressed, this, &ZoomControlWidget::zoomOut);
    connect(ui->zoomSlider, &QSlider::valueChanged, this, &ZoomControlWidget::onZoomSliderChanged);
}

ZoomControlWidget::~ZoomControlWidget()
{
    // Frees only the struct. The widgets it points to are children of this one and go with the
    // QWidget destructor.
    delete ui;
}

void ZoomControlWidget::setupUi()
{
    setObjectName(QStringLiteral("ZoomControlWidget"));
    setWindowTitle(tr("Form"));
    ui->verticalLayout = new QVBoxLayout(this);
    ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui->verticalLayout->setContentsMargins(0, 0, 0, 0);
    ui->verticalLayout->setSpacing(2);
    ui->zoomInButton = makeButton(this, QStringLiteral("zoomInButton"), PlusIcon);
    ui->verticalLayout->addWidget(ui->zoomInButton, 0, Qt::AlignHCenter);
    ui->zoomSlider = new QSlider(Qt::Vertical, this);
    ui->zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
    ui->zoomSlider->setFocusPolicy(Qt::ClickFocus);
    ui->zoomSlider->setTickPosition(QSlider::NoTicks);
    // The QSlider default of 10 would cross the whole initial range of 0 to 4 in one page step.
    ui->zoomSlider->setPageStep(1);
    ui->verticalLayout->addWidget(ui->zoomSlider, 1, Qt::AlignHCenter);
    ui->zoomOutButton = makeButton(this, QStringLiteral("zoomOutButton"), MinusIcon);
    ui->verticalLayout->addWidget(ui->zoomOutButton, 0, Qt::AlignHCenter);
}

QToolButton *ZoomControlWidget::zoomInButton() const
{
    return ui->zoomInButton;
}

QToolButton *ZoomControlWidget::zoomOutButton() const
{
    return ui->zoomOutButton;
}

QSlider *ZoomControlWidget::zoomSlider() const
{
    return ui->zoomSlider;
}

void ZoomControlWidget::setZoomBoundaries(int min, int max)
{
    m_min = min;
    m_max = max;
    // The earlier blocking state is kept and put back, so a caller that had already blocked the
    // slider finds it still blocked.
    const bool blocked = ui->zoomSlider->blockSignals(true);
    ui->zoomSlider->setRange(min, max);
    ui->zoomSlider->blockSignals(blocked);
    // A new range can move the slider: at level 4, boundaries of 0 to 2 leave it at 2. Without
    // this line getZoomLevel() would still report 4.
    m_zoomLevel = ui->zoomSlider->value();
}

void ZoomControlWidget::setZoomLevel(int level)
{
    const bool blocked = ui->zoomSlider->blockSignals(true);
    ui->zoomSlider->setValue(level);
    ui->zoomSlider->blockSignals(blocked);
    m_zoomLevel = ui->zoomSlider->value();
}

void ZoomControlWidget::zoomIn()
{
    // From level 2 the slider is set to 3, and its signal does the storing and the emitting. At
    // the upper boundary nothing happens.
    if (m_zoomLevel < m_max)
        ui->zoomSlider->setValue(m_zoomLevel + 1);
}

void ZoomControlWidget::zoomOut()
{
    if (m_zoomLevel > m_min)
        ui->zoomSlider->setValue(m_zoomLevel - 1);
}

void ZoomControlWidget::onZoomSliderChanged(int value)
{
    // Stored before the signal goes out, so a receiver that calls getZoomLevel() gets the new
    // level.
    m_zoomLevel = value;
    emit zoomLevelChanged(value);
}

} // namespace ZQColorPickerLib
