/*
 * Edits a date and time that is exchanged as text, with a blank field standing for "no valid
 * value". QDateTimeEdit cannot hold an invalid date, so showDateTime and shownDateTime translate
 * between an invalid QDateTime and the edit's minimum drawn as a blank; the other methods go
 * through this pair. m_loadedDateTime is what undo returns to.
 */
#include "PropertyDateTime.h"

#include "PropertyRowForm.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace {
// A special value text must not be empty to be shown: one blank.
const QString BLANK = QStringLiteral(" ");
} // namespace

struct PropertyDateTime::Form
{
    QLabel *labelProperty = nullptr;
    QDateTimeEdit *dateTimeProperty = nullptr;
    QToolButton *toolButtonUndo = nullptr;
};

PropertyDateTime::PropertyDateTime(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("PropertyDateTime"));
    resize(648, 42);
    setMinimumSize(0, 42);
    setMaximumHeight(42);

    QDateTimeEdit *edit = new QDateTimeEdit(this);
    m_form->dateTimeProperty = edit;
    edit->setObjectName(QStringLiteral("dateTimeProperty"));
    edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const PropertyRowForm::Parts parts =
        PropertyRowForm::build(this, edit, QStringLiteral("horizontalLayout"), "PropertyDateTime");
    m_form->labelProperty = parts.caption;
    m_form->labelProperty->setIndent(0);
    m_form->toolButtonUndo = parts.undo;

    edit->setProperty("modified", false);
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, &PropertyDateTime::onValueChanged);
    connect(m_form->toolButtonUndo, &QToolButton::clicked, this, &PropertyDateTime::onUndo);
}

PropertyDateTime::~PropertyDateTime() = default;

void PropertyDateTime::setLabel(QString text)
{
    m_form->labelProperty->setText(text);
    m_propertyName = text;
}

void PropertyDateTime::setValue(QString value)
{
    // A text that cannot be parsed leaves this invalid, and onReset then brings the blank field
    // back.
    m_loadedDateTime = QDateTime::fromString(value, Qt::TextDate);
    showDateTime(m_loadedDateTime);
}

bool PropertyDateTime::isModified() const
{
    return m_form->toolButtonUndo->isVisible();
}

void PropertyDateTime::setReadOnly(bool readOnly)
{
    m_form->dateTimeProperty->setDisabled(readOnly);
}

void PropertyDateTime::onReset()
{
    showDateTime(m_loadedDateTime);
    drawModified(false);
}

void PropertyDateTime::onApply()
{
    // Read through shownDateTime so that a blank field is stored as invalid and not as the edit's
    // minimum date.
    m_loadedDateTime = shownDateTime();
    drawModified(false);
}

void PropertyDateTime::onValueChanged()
{
    drawModified(true);
    // Written in the same text form that setValue parses, so a reported value can be loaded again.
    emit valueModified(m_propertyName, shownDateTime().toString(Qt::TextDate));
}

void PropertyDateTime::onUndo()
{
    onReset();
    emit valueReset(m_propertyName);
}

void PropertyDateTime::drawModified(bool modified)
{
    showModifiedLook(m_form->toolButtonUndo, m_form->dateTimeProperty, modified);
}

void PropertyDateTime::showDateTime(const QDateTime &dateTime)
{
    QDateTimeEdit *edit = m_form->dateTimeProperty;
    // Without the blocker, setDateTime would call onValueChanged and mark a loaded value as the
    // user's edit.
    const QSignalBlocker blocker(edit);
    if (dateTime.isValid()) {
        // Qt draws the special text in place of the minimum date, so it is cleared here to let a
        // real value equal to the minimum appear as a date.
        edit->setSpecialValueText(QString());
        edit->setDateTime(dateTime);
    } else {
        edit->setSpecialValueText(BLANK);
        // The special text is drawn only while the edit stands at its minimum, so both calls are
        // needed for a blank.
        edit->setDateTime(edit->minimumDateTime());
    }
}

QDateTime PropertyDateTime::shownDateTime() const
{
    const QDateTimeEdit *edit = m_form->dateTimeProperty;
    // Both conditions count: the minimum is a real date when no special text is set, and once the
    // user moves off the minimum the edit holds a real date although the special text is still
    // set.
    if (!edit->specialValueText().isEmpty() && edit->dateTime() == edit->minimumDateTime())
        return QDateTime();
    return edit->dateTime();
}
