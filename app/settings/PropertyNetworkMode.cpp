/*
 * Offers two modes and an address field that is enabled only while Unicast is checked. setValue
 * fills the stored fields and shows them; onReset and onUndo return to them, and onApply replaces
 * them with what is on screen. Mode clicks end in handleBroadcastToggled and typing in
 * onTextChanged, which report the mode under m_propertyName and the address under
 * PROPERTY_UNICAST_IP_ADDRESS. In a third state neither button is checked, and m_shownDiffer tells
 * whether that state is on screen.
 */
#include "PropertyNetworkMode.h"

#include "AddressInputValidator.h"
#include "PropertyRowForm.h"
#include "SystemConfiguration.h"
#include "dictionary/PropertyNames.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// These texts are the button captions as well as the values compared in setValue and sent with
// valueModified, so a new wording would change both.
const QString BROADCAST = QStringLiteral("Broadcast");
const QString UNICAST = QStringLiteral("Unicast");
// What the row shows for devices whose modes differ.
const QString DIFFER = QStringLiteral("--");
} // namespace

struct PropertyNetworkMode::Form
{
    QLabel *labelProperty = nullptr;
    QRadioButton *radioButtonBroadcast = nullptr;
    QRadioButton *radioButtonUnicast = nullptr;
    QLineEdit *lineEditProperty = nullptr;
    QToolButton *toolButtonUndo = nullptr;
};

PropertyNetworkMode::PropertyNetworkMode(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("PropertyNetworkMode"));
    resize(648, 84);
    setMinimumHeight(84);
    setMaximumHeight(84);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *broadcastRow = new QHBoxLayout();
    broadcastRow->setObjectName(QStringLiteral("horizontalLayoutBroadcast"));
    broadcastRow->setSpacing(0);
    m_form->labelProperty = PropertyRowForm::makeCaption(this, "PropertyNetworkMode");
    m_form->labelProperty->setLayoutDirection(Qt::LeftToRight);
    broadcastRow->addWidget(m_form->labelProperty);
    broadcastRow->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_form->radioButtonBroadcast = new QRadioButton(this);
    m_form->radioButtonBroadcast->setObjectName(QStringLiteral("radioButtonBroadcast"));
    m_form->radioButtonBroadcast->setMinimumWidth(376);
    broadcastRow->addWidget(m_form->radioButtonBroadcast);
    broadcastRow->addItem(new QSpacerItem(12, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_form->toolButtonUndo = PropertyRowForm::makeUndoButton(this);
    broadcastRow->addWidget(m_form->toolButtonUndo);
    broadcastRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(broadcastRow);

    auto *unicastRow = new QHBoxLayout();
    unicastRow->setObjectName(QStringLiteral("horizontalLayoutUnicast"));
    unicastRow->setSpacing(0);
    // 224 is the caption's minimum of 200 plus the 24 spacer above, which puts Unicast under
    // Broadcast. Button and field take 188 + 188 = 376, the minimum width of the Broadcast button,
    // and the 46 after them matches the 12 gap plus the 34 undo button.
    unicastRow->addItem(new QSpacerItem(224, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_form->radioButtonUnicast = new QRadioButton(this);
    m_form->radioButtonUnicast->setObjectName(QStringLiteral("radioButtonUnicast"));
    m_form->radioButtonUnicast->setMinimumWidth(188);
    unicastRow->addWidget(m_form->radioButtonUnicast);
    m_form->lineEditProperty = new QLineEdit(this);
    m_form->lineEditProperty->setObjectName(QStringLiteral("lineEditProperty"));
    m_form->lineEditProperty->setFixedSize(188, 36);
    unicastRow->addWidget(m_form->lineEditProperty);
    unicastRow->addItem(new QSpacerItem(46, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    unicastRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(unicastRow);

    m_form->radioButtonBroadcast->setText(BROADCAST);
    m_form->radioButtonUnicast->setText(UNICAST);
    m_form->lineEditProperty->setValidator(new AddressInputValidator(this));

    // The buttons exclude each other, so Broadcast toggles on a switch in either direction and
    // this connection covers both. The test of m_shownDiffer in the next one keeps such a switch
    // from being reported twice.
    connect(m_form->radioButtonBroadcast, &QRadioButton::toggled, this, &PropertyNetworkMode::handleBroadcastToggled);
    // From the differing state (neither checked) only Unicast toggles.
    connect(m_form->radioButtonUnicast, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked && m_shownDiffer)
            handleBroadcastToggled();
    });
    connect(m_form->lineEditProperty, &QLineEdit::textEdited, this, &PropertyNetworkMode::onTextChanged);
    connect(m_form->toolButtonUndo, &QToolButton::clicked, this, &PropertyNetworkMode::onUndo);
}

PropertyNetworkMode::~PropertyNetworkMode() = default;

void PropertyNetworkMode::setLabel(QString text)
{
    m_form->labelProperty->setText(text);
    m_propertyName = text;
}

// "--" clears both buttons and puts "--" in the disabled field; "Unicast", or an empty text,
// checks Unicast and enables the field. The address falls back to the configuration only when
// m_keypadAddress is null: an empty but not null one is shown as an empty field.
void PropertyNetworkMode::setValue(QString value)
{
    m_storedDiffer = value == DIFFER;
    // Devices of differing modes: neither mode, and no one keypad's address.
    const QString address = m_storedDiffer ? DIFFER
        : m_keypadAddress.isNull()         ? SystemConfiguration::Instance()->DMXUnicastIpAddress()
                                           : m_keypadAddress;
    m_storedBroadcast = value == BROADCAST;
    showMode(m_storedDiffer, m_storedBroadcast);
    {
        // setText clears the line edit's own "modified" property: keep it.
        QLineEdit *edit = m_form->lineEditProperty;
        const bool modified = edit->isModified();
        const QSignalBlocker blocker(edit);
        edit->setText(address);
        edit->setModified(modified);
        showInvalidLook(edit, false);
    }
    // Stored as shown, so undo and reset bring back the same text without asking the configuration
    // again.
    m_storedAddress = address;
    m_form->toolButtonUndo->hide();
}

bool PropertyNetworkMode::isModified() const
{
    return m_form->toolButtonUndo->isVisible();
}

void PropertyNetworkMode::onReset()
{
    showStoredState();
}

void PropertyNetworkMode::onApply()
{
    // Nothing to take over: the stored state already matches the row.
    if (!isModified())
        return;
    m_storedBroadcast = m_form->radioButtonBroadcast->isChecked();
    // Picking a mode has cleared m_shownDiffer. Without this copy, a later reset would go back to
    // showing neither mode.
    m_storedDiffer = m_shownDiffer;
    m_storedAddress = m_form->lineEditProperty->text();
    showInvalidLook(m_form->lineEditProperty, false);
    drawModified(false);
}

// Sets the buttons from the program's side. Both are blocked, since checking one also unchecks the
// other and either signal could end in handleBroadcastToggled as if the user had clicked.
void PropertyNetworkMode::showMode(bool differ, bool broadcast)
{
    const QSignalBlocker blockBroadcast(m_form->radioButtonBroadcast);
    const QSignalBlocker blockUnicast(m_form->radioButtonUnicast);
    if (differ) {
        // Exclusive buttons cannot both be cleared while exclusive.
        for (QRadioButton *button : {m_form->radioButtonBroadcast, m_form->radioButtonUnicast}) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    } else if (broadcast) {
        m_form->radioButtonBroadcast->setChecked(true);
    } else {
        m_form->radioButtonUnicast->setChecked(true);
    }
    // Read by the Unicast connection made in the constructor, which acts only when leaving this
    // state.
    m_shownDiffer = differ;
    m_form->lineEditProperty->setEnabled(m_form->radioButtonUnicast->isChecked());
}

void PropertyNetworkMode::handleBroadcastToggled()
{
    // Cleared first, because any pick by the user ends the differing state.
    m_shownDiffer = false;
    const bool broadcast = m_form->radioButtonBroadcast->isChecked();
    m_form->lineEditProperty->setEnabled(m_form->radioButtonUnicast->isChecked());
    // Shown directly and not through drawModified, which also passes on the address field, whose
    // text has not changed here.
    m_form->toolButtonUndo->show();
    emit valueModified(m_propertyName, broadcast ? BROADCAST : UNICAST);
    // Switching to unicast brings the address into use although nobody typed it, so it is reported
    // along with the mode.
    if (!broadcast)
        emit valueModified(PROPERTY_UNICAST_IP_ADDRESS, m_form->lineEditProperty->text());
}

// Runs for typing only, not for setText. Text that is not yet a full address is marked invalid but
// still reported; the mode is not reported again.
void PropertyNetworkMode::onTextChanged()
{
    QLineEdit *edit = m_form->lineEditProperty;
    showInvalidLook(edit, !edit->hasAcceptableInput());
    drawModified(true);
    emit valueModified(PROPERTY_UNICAST_IP_ADDRESS, m_form->lineEditProperty->text());
}

// Both names are reset, because the mode and the address may each have been reported since the
// last load or apply.
void PropertyNetworkMode::onUndo()
{
    showStoredState();
    emit valueReset(m_propertyName);
    emit valueReset(PROPERTY_UNICAST_IP_ADDRESS);
}

void PropertyNetworkMode::drawModified(bool modified)
{
    showModifiedLook(m_form->toolButtonUndo, m_form->lineEditProperty, modified);
}

// Shared by onReset and onUndo. Emits nothing from this row: showMode blocks the buttons, and
// setText does not cause textEdited.
void PropertyNetworkMode::showStoredState()
{
    showMode(m_storedDiffer, m_storedBroadcast);
    m_form->lineEditProperty->setText(m_storedAddress);
    showInvalidLook(m_form->lineEditProperty, false);
    drawModified(false);
}
