/*
 * Builds the form rows shared by the effect editors and carries out their common edits.
 * createFormLayout() has to run first, because it makes the grid the rows go into and the column
 * addColorPicker() appends to. The widgets made here are children of the editor, so Qt deletes
 * them with it, and the form struct merely points at them. The slider and duration helpers finish
 * by emitting signalEffectChanged(), while the swatch and picker helpers emit nothing themselves
 * and leave that to their caller.
 */
#include "StandardEffectWidget.h"

#include "ColorSwatchWidget.h"
#include "EffectTimeEditWidget.h"
#include "ZQColorLibrary.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"
#include "ZQColorPickerUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using ZQColorPickerLib::ZQColorPicker;
using ZQColorPickerLib::ZQColorPickerButtonsWidget;
using ZQColorPickerLib::ZQColorPickerUtils;

namespace {
// These texts go through QString::fromLatin1() and not tr(), so they are shown untranslated and
// must stay within Latin-1.
const char *const IntensityText = "Intensity";
const char *const DirectionText = "Direction";
const char *const RestoreText = "Restore";
const char *const ForwardText = "Forward";
const char *const ReverseText = "Reverse";
const char *const RestoreTooltip = "Restore default color";
} // namespace

const QString StandardEffectWidget::FavoritesListName = QStringLiteral("Project Swatches");

StandardEffectWidget::StandardEffectWidget(QWidget *parent)
    : QWidget(parent)
{
}

StandardEffectWidget::~StandardEffectWidget() = default;

// The default drops a colour clicked in the library; an editor that wants it overrides this.
void StandardEffectWidget::setColorItemClicked(ZQColor color, QString name)
{
    Q_UNUSED(color)
    Q_UNUSED(name)
}

// Saving a favourite leaves the effect as it is, so signalEffectChanged() is not emitted.
void StandardEffectWidget::handleAddToFavorites(ZQColor color)
{
    ZQColorLibrary::Instance()->createColor(color, QString(), FavoritesListName, QString(), QString());
}

// Either pointer may be null, so a lone spin box or slider can be set up too. The range has to be
// set before the value, because Qt clamps a value to the range in force: a new spin box ends at
// 99, so setting 100 first would leave 99.
void StandardEffectWidget::setUpRange(QSpinBox *spinBox, QSlider *slider, int minimum, int maximum, int value,
                                      const QString &tooltip)
{
    if (spinBox) {
        spinBox->setRange(minimum, maximum);
        spinBox->setValue(value);
        spinBox->setToolTip(tooltip);
    }
    if (slider) {
        slider->setRange(minimum, maximum);
        slider->setValue(value);
        slider->setToolTip(tooltip);
    }
}

// Installs the layout on the editor itself, so call it once per editor: Qt refuses a second layout
// on the same widget. The grid belongs to the outer column once it is added.
QVBoxLayout *StandardEffectWidget::createFormLayout(QGridLayout *&grid)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(10);
    grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    outer->addLayout(grid);
    return outer;
}

QHBoxLayout *StandardEffectWidget::row(QGridLayout *grid, int index, QLabel *label)
{
    grid->addWidget(label, index, 0);
    auto *line = new QHBoxLayout;
    grid->addLayout(line, index, 1);
    return line;
}

// Call this after the row's last control: the expanding spacer takes the spare width, and a widget
// added later would land to the right of the gap.
void StandardEffectWidget::closeRow(QHBoxLayout *line)
{
    line->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void StandardEffectWidget::addIntensityRow(QGridLayout *grid, EditorForm *form)
{
    form->m_labelIntensity = named(new QLabel(this), "m_labelIntensity");
    form->m_spinBoxIntensity = named(new QSpinBox(this), "m_spinBoxIntensity");
    form->m_sliderIntensity = named(new QSlider(Qt::Horizontal, this), "m_sliderIntensity");
    QHBoxLayout *line = row(grid, 0, form->m_labelIntensity);
    line->addWidget(form->m_spinBoxIntensity);
    line->addWidget(form->m_sliderIntensity);
    closeRow(line);

    form->m_labelIntensity->setText(QString::fromLatin1(IntensityText));
    form->m_spinBoxIntensity->setSuffix(QStringLiteral("%"));
    setUpRange(form->m_spinBoxIntensity, form->m_sliderIntensity, 0, 100, 100,
               QStringLiteral("%1% - %2%").arg(0).arg(100));
    // Wired one way only: typing 40 moves the slider to 40. The way back from slider to box is
    // followSlider().
    connect(form->m_spinBoxIntensity, qOverload<int>(&QSpinBox::valueChanged), form->m_sliderIntensity,
            &QSlider::setValue);
}

// The last three parameters are references to pointers, so the caller's own form fields are filled
// in. No signal is connected here; the swatch and its restore button do nothing until the editor
// wires them.
void StandardEffectWidget::addSwatchRow(QGridLayout *grid, int index, const SwatchRowNames &names,
                                        const QColor &color, bool selected, QLabel *&label,
                                        ColorSwatchWidget *&swatch, QPushButton *&restore)
{
    label = named(new QLabel(this), names.label);
    swatch = named(new ColorSwatchWidget(this), names.swatch);
    restore = named(new QPushButton(this), names.restore);
    QHBoxLayout *line = row(grid, index, label);
    line->addWidget(swatch);
    line->addWidget(restore);
    closeRow(line);

    label->setText(QString::fromLatin1(names.text));
    restore->setText(QString::fromLatin1(RestoreText));
    restore->setToolTip(QString::fromLatin1(RestoreTooltip));
    swatch->setColor(color);
    swatch->setSelected(selected);
}

void StandardEffectWidget::addDirectionRow(QGridLayout *grid, int index, QLabel *&label, QGroupBox *&box,
                                           QRadioButton *&forward, QRadioButton *&reverse)
{
    label = named(new QLabel(this), "m_labelDirection");
    box = named(new QGroupBox(this), "groupBox");
    auto *directions = new QHBoxLayout(box);
    // Both buttons are children of the box because Qt makes radio buttons of one parent exclusive:
    // checking one unchecks the other, without touching radio buttons elsewhere in the editor.
    forward = named(new QRadioButton(box), "m_radioButtonForward");
    reverse = named(new QRadioButton(box), "m_radioButtonReverse");
    directions->addWidget(forward);
    directions->addWidget(reverse);
    QHBoxLayout *line = row(grid, index, label);
    line->addWidget(box);
    closeRow(line);

    label->setText(QString::fromLatin1(DirectionText));
    forward->setText(QString::fromLatin1(ForwardText));
    reverse->setText(QString::fromLatin1(ReverseText));
    forward->setChecked(true);
    reverse->setChecked(false);
}

// The minimum is passed to the edit box, but the maximum reaches only the tooltip here. The upper
// limit is enforced by keepDurationInRange(), which must be given the same numbers.
void StandardEffectWidget::addDurationRow(QGridLayout *grid, int index, const char *text, const char *labelName,
                                          const char *editName, int minimum, int maximum, QLabel *&label,
                                          EffectTimeEditWidget *&edit)
{
    label = named(new QLabel(this), labelName);
    edit = named(new EffectTimeEditWidget(this, minimum), editName);
    QHBoxLayout *line = row(grid, index, label);
    line->addWidget(edit);
    closeRow(line);

    label->setText(QString::fromLatin1(text));
    // The starting value is not checked against the limits, so the range passed in has to include
    // 10.
    edit->setSecondCount(10);
    edit->setMaximumWidth(120);
    edit->setToolTip(QStringLiteral("%1 - %2").arg(EffectTimeEditWidget::secondsToString(minimum),
                                                   EffectTimeEditWidget::secondsToString(maximum)));
}

// The buttons are added first so that they sit above the picker, and are tied to it once both
// exist. Only the favourites signal is connected here; the editor connects colour changes itself
// through form->m_colorPicker.
void StandardEffectWidget::addColorPicker(QVBoxLayout *outer, const ZQColor &color, EditorForm *form)
{
    auto *buttons = named(new ZQColorPickerButtonsWidget(this), "m_colorPickerButtons");
    outer->addWidget(buttons);
    auto *picker = named(new ZQColorPicker(this), "m_colorPicker");
    form->m_colorPickerButtons = buttons;
    form->m_colorPicker = picker;
    outer->addWidget(picker);

    picker->setColor(color, QString());
    picker->setOpacitySelectorEnabled(false);
    picker->setFullOpacity(true);
    picker->setColorComparisonsEnabled(true);
    buttons->setColorPicker(picker);
    buttons->setButtonEnabled(ZQColorPickerLib::NCHANNEL_PICKER_BUTTON, true);
    buttons->setButtonEnabled(ZQColorPickerLib::ADD_TO_FAVORITES_BUTTON, true);

    connect(picker, &ZQColorPicker::colorAddedToFavorites, this, &StandardEffectWidget::handleAddToFavorites);
}

// The box is silenced while it is written, or its valueChanged would set the slider again. The
// effect signal is emitted even when the values already match, which is the case when the change
// began in the spin box and the slider followed it.
void StandardEffectWidget::followSlider(QSpinBox *spinBox, int value)
{
    if (spinBox->value() != value) {
        const QSignalBlocker blocker(spinBox);
        spinBox->setValue(value);
    }
    emit signalEffectChanged();
}

// With limits 1 and 86399, a count of 0 becomes 1 and 90000 becomes 86399. A count within the
// limits is not written back, so the text being typed stays untouched. Signals are blocked during
// the correction so that it does not come back as another edit.
void StandardEffectWidget::keepDurationInRange(EffectTimeEditWidget *edit, int minimum, int maximum)
{
    const int seconds = edit->readSecondCount();
    if (seconds < minimum || seconds > maximum) {
        const QSignalBlocker blocker(edit);
        edit->setSecondCount(std::clamp(seconds, minimum, maximum));
    }
    emit signalEffectChanged();
}

// Does not clamp: it writes back whatever count it reads, so the limits rest on
// keepDurationInRange() having run while the user typed.
void StandardEffectWidget::rewriteDuration(EffectTimeEditWidget *edit)
{
    const int seconds = edit->readSecondCount();
    {
        const QSignalBlocker blocker(edit);
        edit->setSecondCount(seconds);
    }
    emit signalEffectChanged();
}

void StandardEffectWidget::showInPicker(ZQColorPicker *picker, const ZQColor &color)
{
    picker->setColorAndSelectMainPreview(color, QString());
    picker->update();
}

// The color parameter refers to the editor's stored colour, so store and swatch change together.
// Deselecting another swatch and announcing the change are left to the caller.
void StandardEffectWidget::restoreSwatch(ColorSwatchWidget *swatch, ZQColor &color, const QColor &value)
{
    color = ZQColor(value);
    swatch->setColor(value);
    swatch->setSelected(true);
}

// The stored colour keeps the full ZQColor, while the swatch gets only its screen representation.
// Read the effect's colour from the stored value, not back from the swatch.
void StandardEffectWidget::takePickedColor(ColorSwatchWidget *swatch, ZQColor &stored, const ZQColor &color)
{
    stored = color;
    swatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
}
