/*
 * Builds a read-only row, a caption and a selectable value label, and passes text straight to the
 * two labels. The row keeps no copy of the value and sends no signals. Only the text form of
 * setValue() is overridden, so a number has to be turned into text first; the inherited integer
 * form does nothing.
 */
#include "PropertyText.h"

#include "PropertyRowForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

struct PropertyText::Form
{
    QLabel *labelProperty = nullptr;
    QLabel *labelValue = nullptr;
};

PropertyText::PropertyText(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PropertyText"));
    resize(648, 42);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumSize(500, 42);
    setWindowTitle(QCoreApplication::translate("PropertyText", "Form"));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Has no parent yet: addLayout() below hands it to the outer layout, which then owns it.
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);

    m_form->labelProperty = PropertyRowForm::makeCaption(this, "PropertyText");
    row->addWidget(m_form->labelProperty);
    row->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    m_form->labelValue = new QLabel(this);
    m_form->labelValue->setObjectName(QStringLiteral("labelValue"));
    m_form->labelValue->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_form->labelValue->setMinimumSize(180, 30);
    m_form->labelValue->setIndent(13);
    m_form->labelValue->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse
                                                | Qt::TextSelectableByKeyboard);
    m_form->labelValue->setText(QCoreApplication::translate("PropertyText", "0"));
    row->addWidget(m_form->labelValue);
    // Takes up the spare width, so caption and value stay together at the left.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(row);
}

PropertyText::~PropertyText() = default;

void PropertyText::setLabel(QString text)
{
    m_form->labelProperty->setText(text);
}

void PropertyText::setValue(QString value)
{
    m_form->labelValue->setText(value);
}

void PropertyText::setToolTip(const QString &text)
{
    m_form->labelValue->setToolTip(text);
}

void PropertyText::setPlaceholder(bool placeholder)
{
    QLabel *value = m_form->labelValue;
    value->setProperty("placeholder", placeholder);
    // Qt does not check a style sheet selector on a dynamic property again when the property
    // changes; taking the style off and applying it anew makes the look follow.
    value->style()->unpolish(value);
    value->style()->polish(value);
}
