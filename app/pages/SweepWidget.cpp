/*
 * Builds the form for a sweep effect: intensity, foreground, background, duration and direction
 * rows, with a colour picker below. The base class supplies the rows and keeps the colours; this
 * class adds the foreground swatch and its restore button, whose slots forward to the base's
 * foreground functions. The connections come last because they need the widgets stored in the
 * form.
 */
#include "SweepWidget.h"

#include "ColorSwatchWidget.h"

#include <QPushButton>
#include <QRadioButton>

SweepWidget::SweepWidget(QWidget *parent)
    : NodeChaseWidget(parent)
    , ui(new Form)
{
    setObjectName(QStringLiteral("SweepWidget"));
    QGridLayout *grid = nullptr;
    QVBoxLayout *outer = createFormLayout(grid);

    addIntensityRow(grid, ui);
    addSwatchRow(grid, 1,
                 {"Foreground Color", "m_labelForegroundColor", "m_foregroundSwatch", "m_pushButtonRestoreForeground"},
                 QColor(Qt::green), true, ui->m_labelForegroundColor, ui->m_foregroundSwatch,
                 ui->m_pushButtonRestoreForeground);
    addBackgroundRow(grid, 2, ui);
    addDurationRow(grid, 3, ui);
    addDirectionRow(grid, 4, ui);

    addColorPicker(outer, m_foregroundColor, ui);

    attach(ui, ui->m_foregroundSwatch);
    connect(ui->m_foregroundSwatch, &ColorSwatchWidget::signalSelected, this, &SweepWidget::handleForegroundSelected);
    connect(ui->m_pushButtonRestoreForeground, &QPushButton::clicked, this, &SweepWidget::handleRestoreForeground);
    // toggled() also fires when code changes the button, and on the button that loses its check as
    // well as the one that gains it.
    connect(ui->m_radioButtonForward, &QRadioButton::toggled, this, &SweepWidget::handleDirectionChanged);
    connect(ui->m_radioButtonReverse, &QRadioButton::toggled, this, &SweepWidget::handleDirectionChanged);
}

SweepWidget::~SweepWidget()
{
    delete ui;
}
