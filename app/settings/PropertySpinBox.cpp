/*
 * Edits one whole number in a spin box and remembers the last loaded value in device units.
 * Programmatic changes block the box's signals, so a change that reaches onValueChanged() is the
 * user's; it marks the row modified and is reported. Undo and reset go back to the loaded value,
 * while apply makes the shown value the loaded one. setRange() has to come before setValue(),
 * because the box clamps to its limits and these start at 0 to 0.
 */
#include "PropertySpinBox.h"

#include "PropertyRowForm.h"

#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

struct PropertySpinBox::Form
{
    QLabel *labelProperty = nullptr;
    QSpinBox *spinBoxProperty = nullptr;
    QToolButton *toolButtonUndo = nullptr;
};

PropertySpinBox::PropertySpinBox(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("PropertySpinBox"));
    resize(648, 42);
    setMinimumSize(0, 42);
    setMaximumHeight(42);

    m_form->spinBoxProperty = new QSpinBox(this);
    m_form->spinBoxProperty->setObjectName(QStringLiteral("spinBoxProperty"));
    m_form->spinBoxProperty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_form->spinBoxProperty->setCursor(Qt::ArrowCursor);
    m_form->spinBoxProperty->setFrame(false);
    m_form->spinBoxProperty->setRange(0, 0);
    const PropertyRowForm::Parts parts =
        PropertyRowForm::build(this, m_form->spinBoxProperty, QStringLiteral("horizontalLayout"), "PropertySpinBox");
    m_form->labelProperty = parts.caption;
    m_form->labelProperty->setIndent(0);
    m_form->toolButtonUndo = parts.undo;

    m_form->spinBoxProperty->setProperty("modified", false);
    m_form->spinBoxProperty->installEventFilter(this);
    connect(m_form->spinBoxProperty, qOverload<int>(&QSpinBox::valueChanged), this, &PropertySpinBox::onValueChanged);
    connect(m_form->toolButtonUndo, &QToolButton::clicked, this, &PropertySpinBox::onUndo);
}

PropertySpinBox::~PropertySpinBox() = default;

// Also takes the caption as the property name, so a different name has to be set with
// setPropertyName() after this call.
void PropertySpinBox::setLabel(QString text)
{
    m_form->labelProperty->setText(text);
    m_propertyName = text;
}

void PropertySpinBox::setPropertyName(QString name)
{
    m_propertyName = name;
}

void PropertySpinBox::setRange(int min, int max, bool percent)
{
    m_min = min;
    m_max = max;
    // Per cent of a maximum of 0 or less has no meaning: count plainly.
    m_percent = percent && max > 0;
    QSpinBox *spin = m_form->spinBoxProperty;
    const QSignalBlocker blocker(spin);
    // A marker needs one extra step below the minimum: in a plain row, limits 1 to 512 with a
    // marker give the box 0 to 512.
    const bool marker = !spin->specialValueText().isEmpty();
    if (m_percent) {
        spin->setRange(marker ? min - 1 : 0, 100);
        spin->setSuffix(QStringLiteral(" %"));
    } else {
        spin->setRange(marker ? min - 1 : min, max);
    }
}

void PropertySpinBox::setSpecialValue(const QString &text)
{
    QSpinBox *spin = m_form->spinBoxProperty;
    if (!spin->specialValueText().isEmpty())
        return;
    const QSignalBlocker blocker(spin);
    spin->setMinimum(m_min - 1);
    spin->setSpecialValueText(text);
}

void PropertySpinBox::removeSpecialValue()
{
    QSpinBox *spin = m_form->spinBoxProperty;
    if (spin->specialValueText().isEmpty())
        return;
    // Raising the minimum moves a box that stands on the marker up to m_min; the blocker keeps
    // that move from counting as a user's edit.
    const QSignalBlocker blocker(spin);
    spin->setMinimum(m_min);
    spin->setSpecialValueText(QString());
}

void PropertySpinBox::setValue(int value)
{
    QSpinBox *spin = m_form->spinBoxProperty;
    {
        const QSignalBlocker blocker(spin);
        spin->setValue(toShown(value));
    }
    // Read back from the box, so an out-of-range value is remembered as its limit: 600 in a plain
    // 1 to 512 row loads as 512.
    m_loadedValue = toDevice(spin->value());
    drawModified(false);
}

void PropertySpinBox::setValue(QString value)
{
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    if (ok) {
        setValue(number);
        return;
    }
    setSpecialValue(QStringLiteral("--"));
    // The marker position itself, not a device value run through the per
    // cent conversion, which could round it back into the range.
    QSpinBox *spin = m_form->spinBoxProperty;
    {
        const QSignalBlocker blocker(spin);
        spin->setValue(spin->minimum());
    }
    m_loadedValue = toDevice(spin->value());
    drawModified(false);
}

bool PropertySpinBox::isModified() const
{
    return m_form->toolButtonUndo->isVisible();
}

void PropertySpinBox::setToolTip(const QString &text)
{
    m_form->spinBoxProperty->setToolTip(text);
}

void PropertySpinBox::setReadOnly(bool readOnly)
{
    m_form->spinBoxProperty->setDisabled(readOnly);
}

bool PropertySpinBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form->spinBoxProperty && event->type() == QEvent::Wheel) {
        // Returning true keeps the event from the spin box; ignoring it is what lets Qt offer it
        // to the parent.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PropertySpinBox::onReset()
{
    showLoadedValue();
    drawModified(false);
}

void PropertySpinBox::onApply()
{
    m_loadedValue = toDevice(m_form->spinBoxProperty->value());
    drawModified(false);
    // The marker goes once a real value is applied. In a plain row with a minimum of 1 the marker
    // stands at 0, so applying it untouched keeps it.
    if (m_loadedValue >= m_min)
        removeSpecialValue();
}

void PropertySpinBox::onValueChanged()
{
    drawModified(true);
    // text() carries the suffix, so in per cent mode listeners get "50 %" rather than a device
    // value.
    emit valueModified(m_propertyName, m_form->spinBoxProperty->text());
}

void PropertySpinBox::onUndo()
{
    showLoadedValue();
    drawModified(false);
    // onReset() does the same without this signal; here listeners learn that the pending change is
    // gone.
    emit valueReset(m_propertyName);
}

void PropertySpinBox::drawModified(bool modified)
{
    showModifiedLook(m_form->toolButtonUndo, m_form->spinBoxProperty, modified);
}

int PropertySpinBox::toShown(int deviceValue) const
{
    // Only per cent mode divides, and setRange() allows it only for a maximum above 0. 128 of 255
    // gives 12800 / 255 = 50; the 64-bit product keeps large values from overflowing.
    return m_percent ? int(qint64(deviceValue) * 100 / m_max) : deviceValue;
}

int PropertySpinBox::toDevice(int shownValue) const
{
    return m_percent ? int(qint64(shownValue) * m_max / 100) : shownValue;
}

void PropertySpinBox::showLoadedValue()
{
    const QSignalBlocker blocker(m_form->spinBoxProperty);
    m_form->spinBoxProperty->setValue(toShown(m_loadedValue));
}
