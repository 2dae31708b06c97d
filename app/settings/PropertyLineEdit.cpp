/*
 * Edits one property as text and reports user edits under the name given to setLabel. setValue and
 * onApply set m_loadedText, the text that onReset and onUndo put back. Edits arrive through
 * textEdited, which QLineEdit does not emit for setText, so loading and restoring do not come back
 * as edits. The undo button's visibility is what isModified reports.
 */
#include "PropertyLineEdit.h"

#include "AddressInputValidator.h"
#include "MaskInputValidator.h"
#include "PropertyRowForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>

struct PropertyLineEdit::Form
{
    QLabel *labelProperty = nullptr;
    QLineEdit *lineEditProperty = nullptr;
    QToolButton *toolButtonUndo = nullptr;
};

PropertyLineEdit::PropertyLineEdit(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("PropertyLineEdit"));
    resize(844, 42);
    setMinimumSize(150, 42);

    m_form->lineEditProperty = new QLineEdit(this);
    m_form->lineEditProperty->setObjectName(QStringLiteral("lineEditProperty"));
    m_form->lineEditProperty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The field cuts longer text, also when it comes from setValue.
    m_form->lineEditProperty->setMaxLength(256);
    const PropertyRowForm::Parts parts = PropertyRowForm::build(
        this, m_form->lineEditProperty, QStringLiteral("horizontalLayout_2"), "PropertyLineEdit");
    m_form->lineEditProperty->setFixedHeight(36);
    m_form->labelProperty = parts.caption;
    m_form->toolButtonUndo = parts.undo;

    m_form->lineEditProperty->setProperty("modified", false);
    connect(m_form->lineEditProperty, &QLineEdit::textEdited, this, &PropertyLineEdit::onTextChanged);
    connect(m_form->toolButtonUndo, &QToolButton::clicked, this, &PropertyLineEdit::onUndo);
}

PropertyLineEdit::~PropertyLineEdit() = default;

// The caption is also the name sent with valueModified and valueReset, so a changed text changes
// the property the row reports.
void PropertyLineEdit::setLabel(QString text)
{
    m_form->labelProperty->setText(text);
    m_propertyName = text;
}

// The field uses one validator at a time, so each of the three add methods replaces the one set
// before. The row is their parent: a replaced validator lives on until the row is destroyed.
void PropertyLineEdit::addValidator(QRegularExpression expression)
{
    m_form->lineEditProperty->setValidator(new QRegularExpressionValidator(expression, this));
}

void PropertyLineEdit::addAddressValidator()
{
    m_form->lineEditProperty->setValidator(new AddressInputValidator(this));
}

void PropertyLineEdit::addMaskValidator()
{
    m_form->lineEditProperty->setValidator(new MaskInputValidator(this));
}

void PropertyLineEdit::setValue(QString value)
{
    QLineEdit *edit = m_form->lineEditProperty;
    {
        // "modified" is also the line edit's own property, which setText
        // clears: loading keeps the look until undo, reset or apply.
        const bool modified = edit->isModified();
        const QSignalBlocker blocker(edit);
        edit->setText(value);
        edit->setModified(modified);
    }
    showInvalidLook(edit, false);
    m_loadedText = value;
    m_form->toolButtonUndo->hide();
}

bool PropertyLineEdit::isModified() const
{
    return m_form->toolButtonUndo->isVisible();
}

void PropertyLineEdit::setToolTip(const QString &text)
{
    m_form->lineEditProperty->setToolTip(text);
}

// Disables the field, which also keeps it from taking focus, unlike QLineEdit's own read-only
// mode.
void PropertyLineEdit::setReadOnly(bool readOnly)
{
    m_form->lineEditProperty->setDisabled(readOnly);
}

void PropertyLineEdit::onReset()
{
    showText(m_loadedText);
    drawModified(false);
}

void PropertyLineEdit::onApply()
{
    // From here on, undo and reset return to this text.
    m_loadedText = m_form->lineEditProperty->text();
    showInvalidLook(m_form->lineEditProperty, false);
    drawModified(false);
}

void PropertyLineEdit::onTextChanged()
{
    QLineEdit *edit = m_form->lineEditProperty;
    // Unfinished input only gets the invalid look and is still reported below. Without a validator
    // no text counts as invalid.
    showInvalidLook(edit, edit->validator() && !edit->hasAcceptableInput());
    drawModified(true);
    emit valueModified(m_propertyName, m_form->lineEditProperty->text());
}

// Does what onReset does and also tells listeners through valueReset.
void PropertyLineEdit::onUndo()
{
    showText(m_loadedText);
    drawModified(false);
    emit valueReset(m_propertyName);
}

void PropertyLineEdit::drawModified(bool modified)
{
    showModifiedLook(m_form->toolButtonUndo, m_form->lineEditProperty, modified);
}

void PropertyLineEdit::showText(const QString &text)
{
    m_form->lineEditProperty->setText(text);
    showInvalidLook(m_form->lineEditProperty, false);
}
