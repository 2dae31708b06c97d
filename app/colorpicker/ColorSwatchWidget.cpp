/*
 * Shows one colour on a fixed-size frame and tracks whether the swatch is selected. The colour has
 * no member of its own: setColor hands it to SwatchFrameColor, and color() reads it back from the
 * frame. Selecting, by call or by mouse, swaps the frame's style sheet, so both paths read the
 * colour first and put it back afterwards.
 */
#include "ColorSwatchWidget.h"

#include "SwatchFrameColor.h"

#include <QFrame>
#include <QMouseEvent>

namespace {

// Both borders are 2 px wide, so selecting keeps the inner area at 27 x 27 of the 31 pixels.
const QString kSelectedStyle = QStringLiteral("border: 2px solid #D9D9D9");
const QString kUnselectedStyle = QStringLiteral("border: 2px solid #EDEDF0");
constexpr int kSwatchSize = 31;

} // namespace

ColorSwatchWidget::ColorSwatchWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ColorSwatchWidget"));
    setWindowTitle(tr("Form"));
    resize(kSwatchSize, kSwatchSize);
    setMinimumSize(kSwatchSize, kSwatchSize);
    setMaximumSize(kSwatchSize, kSwatchSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    ui->m_color = new QFrame(this);
    ui->m_color->setObjectName(QStringLiteral("m_color"));
    ui->m_color->setGeometry(0, 0, kSwatchSize, kSwatchSize);
    ui->m_color->setMinimumSize(kSwatchSize, kSwatchSize);
    ui->m_color->setMaximumSize(kSwatchSize, kSwatchSize);
    ui->m_color->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui->m_color->setFrameShape(QFrame::NoFrame);
    ui->m_color->setFrameShadow(QFrame::Plain);
    ui->m_color->setLineWidth(0);
    ui->m_color->setStyleSheet(kUnselectedStyle);
}

ColorSwatchWidget::~ColorSwatchWidget()
{
    // Frees only the struct of pointers; the frame is a child of this widget and Qt deletes it.
    delete ui;
}

void ColorSwatchWidget::setColor(QColor color)
{
    SwatchFrameColor::show(ui->m_color, this, color);
}

QColor ColorSwatchWidget::color() const
{
    return SwatchFrameColor::shown(ui->m_color);
}

void ColorSwatchWidget::setSelected(bool selected)
{
    m_selected = selected;
    // Must be read before the style sheet is replaced, because the frame is the only source of the
    // colour.
    const QColor shown = color();
    ui->m_color->setStyleSheet(selected ? kSelectedStyle : kUnselectedStyle);
    setColor(shown);
}

void ColorSwatchWidget::mousePressEvent(QMouseEvent *event)
{
    // The button is not checked, so a press of any mouse button selects, and pressing a selected
    // swatch emits again.
    m_selected = true;
    const QColor shown = color();
    ui->m_color->setStyleSheet(kSelectedStyle);
    setColor(shown);
    event->accept();
    // Emitted last, so a listener already finds isSelected() true and the colour back in place.
    emit signalSelected();
}
