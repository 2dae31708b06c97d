/*
 * Shows an on/off property as a check box with an undo button and tracks whether the user has
 * changed it. Loading through setValue and going back through onReset both set the box with its
 * signals blocked, so only a user's change reaches onCheckStateChanged and is reported as
 * valueModified. m_loadedState is the state that undo returns to; onApply moves it to what the box
 * shows.
 */
#include "PropertyCheckBox.h"

#include "PropertyRowForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

struct PropertyCheckBox::Form
{
    QLabel *labelProperty = nullptr;
    QCheckBox *checkBoxProperty = nullptr;
    QToolButton *toolButtonUndo = nullptr;
};

PropertyCheckBox::PropertyCheckBox(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("PropertyCheckBox"));
    resize(648, 42);
    setMinimumSize(0, 42);
    setMaximumSize(648, 42);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));

    m_form->labelProperty = PropertyRowForm::makeCaption(this, "PropertyCheckBox");
    m_form->labelProperty->setMaximumHeight(30);
    row->addWidget(m_form->labelProperty);
    row->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    QCheckBox *box = new QCheckBox(this);
    m_form->checkBoxProperty = box;
    box->setObjectName(QStringLiteral("checkBoxProperty"));
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    box->setMinimumSize(20, 30);
    box->setFocusPolicy(Qt::StrongFocus);
    box->setLayoutDirection(Qt::LeftToRight);
    box->setIconSize(QSize(24, 24));
    box->setText(QString());
    row->addWidget(box);
    row->addItem(new QSpacerItem(388, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));

    m_form->toolButtonUndo = PropertyRowForm::makeUndoButton(this);
    row->addWidget(m_form->toolButtonUndo);
    row->addItem(new QSpacerItem(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    outer->addLayout(row);

    box->setProperty("modified", false);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // From Qt 6.7 on the signal carries the enum itself; the older one in the other branch carries
    // an int, which the lambda casts so that both reach the same slot.
    connect(box, &QCheckBox::checkStateChanged, this, &PropertyCheckBox::onCheckStateChanged);
#else
    connect(box, &QCheckBox::stateChanged, this,
            [this](int state) { onCheckStateChanged(static_cast<Qt::CheckState>(state)); });
#endif
    connect(m_form->toolButtonUndo, &QToolButton::clicked, this, &PropertyCheckBox::onUndo);
}

PropertyCheckBox::~PropertyCheckBox() = default;

void PropertyCheckBox::setLabel(QString text)
{
    m_form->labelProperty->setText(text);
    m_propertyName = text;
}

void PropertyCheckBox::setPropertyName(QString name)
{
    m_propertyName = name;
}

void PropertyCheckBox::setValue(QString value)
{
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    // "1" gives Checked, "0" and negative numbers give Unchecked, and "--" fails the conversion
    // and gives PartiallyChecked.
    m_loadedState = !ok ? Qt::PartiallyChecked : number > 0 ? Qt::Checked : Qt::Unchecked;
    showState(m_loadedState);
    drawModified(false);
}

bool PropertyCheckBox::isModified() const
{
    // The undo button's visibility serves as the modified flag; there is no separate field to keep
    // in step with it.
    return m_form->toolButtonUndo->isVisible();
}

void PropertyCheckBox::setToolTip(const QString &text)
{
    m_form->checkBoxProperty->setToolTip(text);
}

void PropertyCheckBox::onReset()
{
    showState(m_loadedState);
    drawModified(false);
}

void PropertyCheckBox::onApply()
{
    // Only the baseline moves: the box already shows the applied state, and no signal is emitted.
    m_loadedState = m_form->checkBoxProperty->checkState();
    drawModified(false);
}

void PropertyCheckBox::onCheckStateChanged(Qt::CheckState state)
{
    Q_UNUSED(state)
    QCheckBox *box = m_form->checkBoxProperty;
    // The partly checked look only shows differing devices: once the user
    // picks a state, the box toggles between on and off.
    if (box->isTristate() && box->checkState() != Qt::PartiallyChecked) {
        const QSignalBlocker blocker(box);
        box->setTristate(false);
    }
    // The new state is not compared with m_loadedState, so switching on and back off by hand still
    // leaves the row marked until undo, reset or apply.
    drawModified(true);
    emit valueModified(m_propertyName, box->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void PropertyCheckBox::onUndo()
{
    // The box is restored before valueReset goes out, so a receiver that queries the row finds it
    // unmodified.
    onReset();
    emit valueReset(m_propertyName);
}

void PropertyCheckBox::drawModified(bool modified)
{
    showModifiedLook(m_form->toolButtonUndo, m_form->checkBoxProperty, modified);
}

void PropertyCheckBox::showState(Qt::CheckState state)
{
    QCheckBox *box = m_form->checkBoxProperty;
    const QSignalBlocker blocker(box);
    // The third state is enabled only while it has to be shown. A box loaded with "0" or "1" can
    // therefore not be clicked into it, while undo to a partly checked baseline enables it again.
    box->setTristate(state == Qt::PartiallyChecked);
    box->setCheckState(state);
}
