/*
 * Builds a form of stacked rows for a streak effect and reports edits through
 * signalEffectChanged(). The constructor fills the grid with base-class helpers, which store the
 * created widgets in the Form, then adds the colour picker and makes its connections last. The
 * pulse colour is kept in the base class's foreground colour, so the pulse slots forward to the
 * foreground functions. The width and wrap slots pass no value along: a listener reads the current
 * state through the getters, which ask the widgets directly.
 */
#include "StreakWidget.h"

#include "ColorSwatchWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtGlobal>

namespace {
const char *const PulseWidthText = "Pulse Width";
const char *const ForwardTailText = "Forward Tail Width";
const char *const ReverseTailText = "Reverse Tail Width";
const char *const WrapText = "Wrap";
} // namespace

StreakWidget::StreakWidget(QWidget *parent)
    : NodeChaseWidget(parent)
    , ui(new Form)
{
    setObjectName(QStringLiteral("StreakWidget"));
    // Set by createFormLayout() through its reference parameter; the row helpers below need it.
    QGridLayout *grid = nullptr;
    QVBoxLayout *outer = createFormLayout(grid);

    addIntensityRow(grid, ui);
    addBackgroundRow(grid, 1, ui);
    addSwatchRow(grid, 2, {"Pulse Color", "m_labelPulseColor", "m_pulseSwatch", "m_pushButtonRestorePulse"},
                 QColor(Qt::green), true, ui->m_labelPulseColor, ui->m_pulseSwatch, ui->m_pushButtonRestorePulse);
    addDurationRow(grid, 3, ui);
    // The pulse starts one unit wide and both tails at 0, so a new form describes a bare pulse
    // without tails.
    addWidthRow(grid, 4, PulseWidthText, "m_labelPulseWidth", "m_spinBoxPulseWidth", 1, ui->m_labelPulseWidth,
                ui->m_spinBoxPulseWidth);
    addWidthRow(grid, 5, ForwardTailText, "m_labelForwardTailWidth", "m_spinBoxForwardTailWidth", 0,
                ui->m_labelForwardTailWidth, ui->m_spinBoxForwardTailWidth);
    addWidthRow(grid, 6, ReverseTailText, "m_labelReverseTailWidth", "m_spinBoxReverseTailWidth", 0,
                ui->m_labelReverseTailWidth, ui->m_spinBoxReverseTailWidth);
    addDirectionRow(grid, 7, ui);

    ui->m_labelWrap = named(new QLabel(this), "m_labelWrap");
    ui->m_checkBoxWrap = named(new QCheckBox(this), "m_checkBoxWrap");
    QHBoxLayout *line = row(grid, 8, ui->m_labelWrap);
    line->addWidget(ui->m_checkBoxWrap);
    closeRow(line);
    ui->m_labelWrap->setText(QString::fromLatin1(WrapText));
    ui->m_checkBoxWrap->setChecked(false);

    addColorPicker(outer, m_foregroundColor, ui);

    // From here on the swatches, buttons and boxes must exist, because the connections use the
    // pointers the row helpers stored in the form. Start values set above reach none of the slots
    // connected here.
    attach(ui, ui->m_pulseSwatch);
    connect(ui->m_pulseSwatch, &ColorSwatchWidget::signalSelected, this, &StreakWidget::handlePulseSelected);
    connect(ui->m_pushButtonRestorePulse, &QPushButton::clicked, this, &StreakWidget::handleRestorePulse);
    connect(ui->m_spinBoxPulseWidth, qOverload<int>(&QSpinBox::valueChanged), this,
            &StreakWidget::handlePulseWidthChanged);
    connect(ui->m_spinBoxForwardTailWidth, qOverload<int>(&QSpinBox::valueChanged), this,
            &StreakWidget::handleForwardTailWidthChanged);
    connect(ui->m_spinBoxReverseTailWidth, qOverload<int>(&QSpinBox::valueChanged), this,
            &StreakWidget::handleReverseTailWidthChanged);
    // clicked() comes from the user's action, not from setChecked(), so setting a direction from
    // code does not run this slot.
    connect(ui->m_radioButtonForward, &QRadioButton::clicked, this, &StreakWidget::handleDirectionChanged);
    connect(ui->m_radioButtonReverse, &QRadioButton::clicked, this, &StreakWidget::handleDirectionChanged);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // Qt 6.7 brought checkStateChanged() as the successor of stateChanged(). The slot takes no
    // argument, so it fits either signal.
    connect(ui->m_checkBoxWrap, &QCheckBox::checkStateChanged, this, &StreakWidget::handleWrapChanged);
#else
    connect(ui->m_checkBoxWrap, &QCheckBox::stateChanged, this, &StreakWidget::handleWrapChanged);
#endif
}

StreakWidget::~StreakWidget()
{
    // Frees just the struct of pointers. The widgets were created with this editor as parent and
    // are deleted by Qt with it.
    delete ui;
}

void StreakWidget::addWidthRow(QGridLayout *grid, int index, const char *text, const char *labelName,
                               const char *boxName, int value, QLabel *&label, QSpinBox *&box)
{
    // label and box are references to the form's pointers, so these assignments fill the form.
    label = named(new QLabel(this), labelName);
    box = named(new QSpinBox(this), boxName);
    QHBoxLayout *line = row(grid, index, label);
    line->addWidget(box);
    closeRow(line);

    label->setText(QString::fromLatin1(text));
    // The range goes first because setValue() clamps to the range in force, and a fresh QSpinBox
    // ends at 99: a start value of 200 would otherwise become 99.
    box->setRange(0, MaxWidth);
    box->setValue(value);
    box->setToolTip(QStringLiteral("%1 - %2").arg(0).arg(MaxWidth));
}

int StreakWidget::getPulseWidth() const
{
    return ui->m_spinBoxPulseWidth->value();
}

int StreakWidget::getForwardTailWidth() const
{
    return ui->m_spinBoxForwardTailWidth->value();
}

int StreakWidget::getReverseTailWidth() const
{
    return ui->m_spinBoxReverseTailWidth->value();
}

bool StreakWidget::getWrap() const
{
    return ui->m_checkBoxWrap->isChecked();
}

void StreakWidget::handlePulseWidthChanged()
{
    emit signalEffectChanged();
}

void StreakWidget::handleForwardTailWidthChanged()
{
    emit signalEffectChanged();
}

void StreakWidget::handleReverseTailWidthChanged()
{
    emit signalEffectChanged();
}

void StreakWidget::handleWrapChanged()
{
    emit signalEffectChanged();
}
