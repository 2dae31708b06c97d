/*
 * Builds a row with a caption and one push button, and turns a click into a signal that carries
 * the row's number. Since the number travels with the signal, one receiver can serve several such
 * rows and tell them apart. The row holds no value, so a click emits signalButtonClicked and no
 * change of a property.
 */
#include "PropertyButton.h"

#include "PropertyRowForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

struct PropertyButton::Form
{
    QLabel *labelProperty = nullptr;
    QPushButton *pushButtonProperty = nullptr;
};

PropertyButton::PropertyButton(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("PropertyButton"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(42);
    // The vertical policy is Fixed, so the row takes the height of its size hint, held between 42
    // and 58 pixels.
    setMaximumHeight(58);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Created without a parent; addLayout below makes it a child of the outer layout, which then
    // owns it.
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);

    m_form->labelProperty = PropertyRowForm::makeCaption(this, "PropertyButton");
    m_form->labelProperty->setFixedHeight(30);
    row->addWidget(m_form->labelProperty);
    row->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    m_form->pushButtonProperty = new QPushButton(this);
    m_form->pushButtonProperty->setObjectName(QStringLiteral("pushButtonProperty"));
    m_form->pushButtonProperty->setFixedSize(123, 36);
    m_form->pushButtonProperty->setFocusPolicy(Qt::StrongFocus);
    m_form->pushButtonProperty->setText(QCoreApplication::translate("PropertyButton", "PushButton"));
    row->addWidget(m_form->pushButtonProperty);
    row->addItem(new QSpacerItem(34, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(row);

    connect(m_form->pushButtonProperty, &QPushButton::clicked, this, &PropertyButton::handleButtonClicked);
}

PropertyButton::~PropertyButton() = default;

void PropertyButton::setLabel(QString text)
{
    m_form->labelProperty->setText(text);
    m_propertyName = text;
    // This overwrites the tool tip, so a caller with a text of its own must call setToolTip after
    // setLabel.
    m_form->pushButtonProperty->setToolTip(text);
}

void PropertyButton::setToolTip(const QString &text)
{
    m_form->pushButtonProperty->setToolTip(text);
}

void PropertyButton::setButtonLabel(QString text)
{
    m_form->pushButtonProperty->setText(text);
}

void PropertyButton::setButtonID(int id)
{
    m_buttonID = id;
}

void PropertyButton::handleButtonClicked(bool checked)
{
    // The checked state carries nothing for a plain push button; the id identifies the row and is
    // -1 until setButtonID is called.
    Q_UNUSED(checked)
    emit signalButtonClicked(m_buttonID);
}
