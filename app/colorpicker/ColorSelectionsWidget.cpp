/*
 * Builds a strip with two label and swatch pairs and tracks which of them is active. The colours
 * have no members of their own: they are put on the frames and read back from them through
 * SwatchFrameColor. m_foregroundActive decides which side setColor writes to, and the thicker
 * border shows the same choice, so flag and styles have to change together. A press switches the
 * side and then reports it with selectionChanged.
 */
#include "ColorSelectionsWidget.h"

#include "SwatchFrameColor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSpacerItem>

namespace {

const QString kActiveStyle = QStringLiteral("border: 2px solid white");
const QString kInactiveStyle = QStringLiteral("border: 1px solid white");
constexpr int kStripHeight = 42;
constexpr int kLabelHeight = 40;
constexpr int kFrameSize = 30;

QFrame *makeColorFrame(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFixedSize(kFrameSize, kFrameSize);
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumSize(0, kLabelHeight);
    // Minimum and maximum height are equal, which fixes the height while the width stays free for
    // longer texts.
    label->setMaximumSize(QWIDGETSIZE_MAX, kLabelHeight);
    return label;
}

} // namespace

ColorSelectionsWidget::ColorSelectionsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ColorSelectionsWidget"));
    setWindowTitle(tr("Form"));
    resize(634, kStripHeight);
    setMinimumSize(0, kStripHeight);
    // The height is fixed at 42, just enough for the 40 pixel labels; only the width can vary, up
    // to 1000.
    setMaximumSize(1000, kStripHeight);

    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_3"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *fgRow = new QHBoxLayout;
    fgRow->setObjectName(QStringLiteral("horizontalLayout"));
    fgRow->setSpacing(10);
    ui->m_fgLabel = makeLabel(this, "m_fgLabel", tr("Foreground Color"));
    ui->m_fgColor = makeColorFrame(this, "m_fgColor");
    fgRow->addWidget(ui->m_fgLabel);
    fgRow->addWidget(ui->m_fgColor);

    auto *bgRow = new QHBoxLayout;
    bgRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    bgRow->setSpacing(10);
    ui->m_bgLabel = makeLabel(this, "m_bgLabel", tr("Background Color"));
    ui->m_bgColor = makeColorFrame(this, "m_bgColor");
    bgRow->addWidget(ui->m_bgLabel);
    bgRow->addWidget(ui->m_bgColor);

    outer->addLayout(fgRow);
    outer->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(bgRow);
    outer->addItem(new QSpacerItem(174, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Must agree with the initial value of m_foregroundActive, which is true.
    ui->m_fgColor->setStyleSheet(kActiveStyle);
    ui->m_bgColor->setStyleSheet(kInactiveStyle);
}

ColorSelectionsWidget::~ColorSelectionsWidget()
{
    // Frees only the struct of pointers. The labels and frames are children of the widget, and
    // QWidget deletes them.
    delete ui;
}

void ColorSelectionsWidget::setFgLabel(const QString &text)
{
    ui->m_fgLabel->setText(text);
}

void ColorSelectionsWidget::setBgLabel(const QString &text)
{
    ui->m_bgLabel->setText(text);
}

void ColorSelectionsWidget::setFgColor(QColor color)
{
    SwatchFrameColor::show(ui->m_fgColor, this, color);
}

void ColorSelectionsWidget::setBgColor(QColor color)
{
    SwatchFrameColor::show(ui->m_bgColor, this, color);
}

QColor ColorSelectionsWidget::fgColor() const
{
    return SwatchFrameColor::shown(ui->m_fgColor);
}

QColor ColorSelectionsWidget::bgColor() const
{
    return SwatchFrameColor::shown(ui->m_bgColor);
}

void ColorSelectionsWidget::setColor(QColor color)
{
    if (m_foregroundActive)
        setFgColor(color);
    else
        setBgColor(color);
}

void ColorSelectionsWidget::mousePressEvent(QMouseEvent *event)
{
    // Hit-tested at the press itself, not at wherever the cursor is now.
    QWidget *hit = childAt(event->position().toPoint());
    // QLabel derives from QFrame, so labels pass this test as well as swatches. A press on the
    // bare strip finds no child and changes nothing.
    if (!hit || !qobject_cast<QFrame *>(hit))
        return;
    // Both colours are read before the style sheets are replaced and shown again afterwards, so
    // that restyling a frame does not cost it its colour.
    const QColor fg = fgColor();
    const QColor bg = bgColor();
    if (hit == ui->m_fgColor || hit == ui->m_fgLabel) {
        m_foregroundActive = true;
        ui->m_fgColor->setStyleSheet(kActiveStyle);
        ui->m_bgColor->setStyleSheet(kInactiveStyle);
    } else {
        // Any framed child that is not on the foreground side counts as background.
        m_foregroundActive = false;
        ui->m_fgColor->setStyleSheet(kInactiveStyle);
        ui->m_bgColor->setStyleSheet(kActiveStyle);
    }
    setFgColor(fg);
    setBgColor(bg);
    // Sent for each press that hits a side, even when that side was already active.
    emit selectionChanged(m_foregroundActive);
}
