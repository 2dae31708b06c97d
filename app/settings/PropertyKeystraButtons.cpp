/*
 * Shows six keypad keys as pictures with check boxes and keeps them in step with a
 * SystemConfiguration. Loading goes from the configuration through loadButtonStates and showKey
 * into the widgets, with the boxes' signals blocked. A click goes the other way, through a slot
 * per key into handleBoxChanged, which redraws the key and emits valueModified; the configuration
 * is written only in onApply. The undo button's visibility serves as the modified flag, so code
 * that shows or hides it also changes what isModified and onApply do.
 */
#include "PropertyKeystraButtons.h"

#include "PropertyRowForm.h"
#include "SystemConfiguration.h"
#include "dictionary/PropertyNames.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// In this button mode keys 5 and 6 dim instead of starting shows.
constexpr int DIMMING_BUTTON_MODE = 2;

// The order matters, because keyImage finds a picture by its index: five enabled pictures first,
// then the disabled ones in the same order, five places later.
const char *const IMAGE_FILES[10] = {":/Resources/BlackButton1.png", ":/Resources/BlackButton2.png",
                                     ":/Resources/BlackButton.png",  ":/Resources/BlackButton5.png",
                                     ":/Resources/BlackButton6.png", ":/Resources/GrayButton1.png",
                                     ":/Resources/GrayButton2.png",  ":/Resources/GrayButton.png",
                                     ":/Resources/GrayButton5.png",  ":/Resources/GrayButton6.png"};

// Reads the stored state of one key. Callers pass 1 to 6; the default branch stands for key 6, so
// a number outside the range would read the sixth state too.
bool sceneState(const SystemConfiguration *configuration, int key)
{
    switch (key) {
    case 1:
        return configuration->scene1CheckBoxState();
    case 2:
        return configuration->scene2CheckBoxState();
    case 3:
        return configuration->scene3CheckBoxState();
    case 4:
        return configuration->scene4CheckBoxState();
    case 5:
        return configuration->scene5CheckBoxState();
    default:
        return configuration->scene6CheckBoxState();
    }
}
} // namespace

// Plain pointers into the widget tree: the row owns the widgets as their Qt parent. Both arrays
// are indexed by the key number minus 1.
struct PropertyKeystraButtons::Form
{
    QLabel *labelProperty = nullptr;
    QToolButton *toolButtonUndo = nullptr;
    std::array<QCheckBox *, 6> checkBoxButton{};
    std::array<QLabel *, 6> labelButton{};
};

PropertyKeystraButtons::PropertyKeystraButtons(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("PropertyKeystraButtons"));
    resize(648, 134);
    setMinimumHeight(134);
    setMaximumSize(648, 134);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Loaded before keyImage is first asked for a picture further down.
    for (int i = 0; i < 10; ++i)
        m_images[i] = QPixmap(QString::fromLatin1(IMAGE_FILES[i]));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The two builders fill the pointers in Form, so they have to run before the pictures, the
    // caption text and the connections are set.
    buildCaptionRow(outer);
    buildButtonArea(outer);

    // The boxes are built checked, so the enabled pictures match them until the first load.
    for (int key = 1; key <= 6; ++key)
        m_form->labelButton[key - 1]->setPixmap(keyImage(key, true));
    m_form->labelProperty->setText(QStringLiteral("Enabled Buttons"));
    // Connected last, so that the setChecked calls made while building do not reach
    // handleBoxChanged and count as edits.
    connectControls();
}

// The caption and the undo button.
void PropertyKeystraButtons::buildCaptionRow(QVBoxLayout *outer)
{
    auto *captionRow = new QHBoxLayout();
    captionRow->setObjectName(QStringLiteral("horizontalLayout"));
    captionRow->setSpacing(0);
    // Only the top and bottom margins are cleared; left and right stay as the layout reports them.
    const QMargins margins = captionRow->contentsMargins();
    captionRow->setContentsMargins(margins.left(), 0, margins.right(), 0);
    m_form->labelProperty = PropertyRowForm::makeCaption(this, "PropertyKeystraButtons");
    m_form->labelProperty->setMaximumHeight(30);
    captionRow->addWidget(m_form->labelProperty);
    captionRow->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    captionRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form->toolButtonUndo = PropertyRowForm::makeUndoButton(this);
    m_form->toolButtonUndo->setFixedSize(34, 34);
    captionRow->addWidget(m_form->toolButtonUndo);
    outer->addLayout(captionRow);
}

// The keypad face: the odd and the even keys in two columns, each with its
// check boxes on the outer side.
void PropertyKeystraButtons::buildButtonArea(QVBoxLayout *outer)
{
    auto *buttonArea = new QHBoxLayout();
    buttonArea->setObjectName(QStringLiteral("horizontalLayout_buttonArea"));
    buttonArea->setSpacing(4);
    buttonArea->setSizeConstraint(QLayout::SetMinimumSize);
    // 224 is the caption's minimum width of 200 plus the 24 spacer of the row above, so the keys
    // start where the caption ends. The Maximum policy lets the gap shrink in a narrow window.
    buttonArea->addItem(new QSpacerItem(224, 20, QSizePolicy::Maximum, QSizePolicy::Minimum));

    // Lays out one column of three keys: starting at 1 in steps of 2 gives keys 1, 3 and 5,
    // starting at 2 gives 2, 4 and 6. A call makes either check boxes or pictures, so it takes all
    // four calls below to fill both arrays in Form.
    auto column = [this, buttonArea](const char *name, int spacing, bool boxes, int firstKey, QMargins columnMargins) {
        auto *layout = new QVBoxLayout();
        layout->setObjectName(QString::fromLatin1(name));
        layout->setSpacing(spacing);
        layout->setContentsMargins(columnMargins);
        for (int key = firstKey; key <= 6; key += 2) {
            if (boxes) {
                auto *box = new QCheckBox(this);
                box->setObjectName(QStringLiteral("checkBoxButton%1").arg(key));
                box->setFixedSize(20, 20);
                box->setText(QString());
                box->setChecked(true);
                layout->addWidget(box);
                m_form->checkBoxButton[key - 1] = box;
            } else {
                auto *image = new QLabel(this);
                image->setObjectName(QStringLiteral("labelButton%1").arg(key));
                image->setFixedSize(35, 25);
                image->setText(QString());
                layout->addWidget(image);
                m_form->labelButton[key - 1] = image;
            }
        }
        buttonArea->addLayout(layout);
    };
    column("verticalLayout_3", 7, true, 1, QMargins());
    column("verticalLayout_4", 4, false, 1, QMargins(2, 0, 0, 0));
    column("verticalLayout_5", 4, false, 2, QMargins(0, 0, 2, 0));
    column("verticalLayout_6", 7, true, 2, QMargins());
    buttonArea->addItem(new QSpacerItem(80, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(buttonArea);
}

void PropertyKeystraButtons::connectControls()
{
    using Handler = void (PropertyKeystraButtons::*)(Qt::CheckState);
    // Kept in key order: entry i is connected to box i, which belongs to key i + 1.
    const Handler handlers[6] = {
        &PropertyKeystraButtons::handleButtonCheckBox1Changed, &PropertyKeystraButtons::handleButtonCheckBox2Changed,
        &PropertyKeystraButtons::handleButtonCheckBox3Changed, &PropertyKeystraButtons::handleButtonCheckBox4Changed,
        &PropertyKeystraButtons::handleButtonCheckBox5Changed, &PropertyKeystraButtons::handleButtonCheckBox6Changed};
    for (int i = 0; i < 6; ++i) {
        QCheckBox *box = m_form->checkBoxButton[i];
        const Handler handler = handlers[i];
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
        connect(box, &QCheckBox::checkStateChanged, this, handler);
#else
        // Before Qt 6.7 the state arrives as an int, so it is cast here to let both branches end
        // in the same slots.
        connect(box, &QCheckBox::stateChanged, this,
                [this, handler](int state) { (this->*handler)(static_cast<Qt::CheckState>(state)); });
#endif
    }
    connect(m_form->toolButtonUndo, &QToolButton::clicked, this, &PropertyKeystraButtons::onUndo);
}

// Defined here because the unique_ptr needs the complete Form to delete it, and the header only
// declares that type.
PropertyKeystraButtons::~PropertyKeystraButtons() = default;

void PropertyKeystraButtons::setValue(QString value)
{
    Q_UNUSED(value)
    loadButtonStates();
}

bool PropertyKeystraButtons::isModified() const
{
    return m_form->toolButtonUndo->isVisible();
}

// Only stores the pointer: the boxes keep their old states until the next load. The row does not
// delete the configuration, so it must stay alive for as long as the row may load or apply.
void PropertyKeystraButtons::setConfiguration(SystemConfiguration *configuration)
{
    m_configuration = configuration;
}

const SystemConfiguration *PropertyKeystraButtons::configuration() const
{
    return m_configuration ? m_configuration : SystemConfiguration::Instance();
}

// Overwrites the boxes with the stored states, dropping clicks that were not applied. In button
// mode 2, key 6 is shown checked and disabled without its stored state being read, while key 4
// still shows its own.
void PropertyKeystraButtons::loadButtonStates()
{
    const SystemConfiguration *configuration = this->configuration();
    const bool dimming = configuration->buttonMode() == DIMMING_BUTTON_MODE;
    for (int key = 1; key <= 6; ++key) {
        // Keys 5 and 6 dim in the dimming mode: shown on and not to be changed.
        const bool fixed = key >= 5 && dimming;
        showKey(key, fixed || sceneState(configuration, key), !fixed);
    }
    m_form->toolButtonUndo->hide();
}

bool PropertyKeystraButtons::minimumEnabledButtons() const
{
    // Keys 5 and 6 are left out in the dimming mode because loadButtonStates shows them checked
    // there; counting them would let the test pass with keys 1 to 4 all off.
    const int available = configuration()->buttonMode() == DIMMING_BUTTON_MODE ? 4 : 6;
    for (int key = 1; key <= available; ++key) {
        if (m_form->checkBoxButton[key - 1]->isChecked())
            return true;
    }
    return false;
}

void PropertyKeystraButtons::onReset()
{
    loadButtonStates();
    m_form->toolButtonUndo->hide();
}

void PropertyKeystraButtons::onApply()
{
    // A row without changes writes nothing. Otherwise all six states are written, not just the
    // changed ones.
    if (!isModified())
        return;
    m_form->toolButtonUndo->hide();
    // configuration() returns a const pointer, so its fallback is repeated here to get one that
    // can be written to.
    SystemConfiguration *configuration = m_configuration ? m_configuration : SystemConfiguration::Instance();
    const auto checked = [this](int key) { return m_form->checkBoxButton[key - 1]->isChecked(); };
    configuration->setScene1CheckBoxState(checked(1), false);
    configuration->setScene2CheckBoxState(checked(2), false);
    configuration->setScene3CheckBoxState(checked(3), false);
    configuration->setScene4CheckBoxState(checked(4), false);
    configuration->setScene5CheckBoxState(checked(5), false);
    configuration->setScene6CheckBoxState(checked(6), false);
}

// The mode is read again from the configuration, not taken from the argument, so the configuration
// must already hold the new mode when this runs. Clicks not yet applied are lost in the reload.
void PropertyKeystraButtons::handleButtonModeChanged(int buttonMode)
{
    Q_UNUSED(buttonMode)
    loadButtonStates();
}

// This slot and the five after it only add the key number, which the box's signal does not carry.
void PropertyKeystraButtons::handleButtonCheckBox1Changed(Qt::CheckState state)
{
    handleBoxChanged(1, state);
}

void PropertyKeystraButtons::handleButtonCheckBox2Changed(Qt::CheckState state)
{
    handleBoxChanged(2, state);
}

void PropertyKeystraButtons::handleButtonCheckBox3Changed(Qt::CheckState state)
{
    handleBoxChanged(3, state);
}

void PropertyKeystraButtons::handleButtonCheckBox4Changed(Qt::CheckState state)
{
    handleBoxChanged(4, state);
}

void PropertyKeystraButtons::handleButtonCheckBox5Changed(Qt::CheckState state)
{
    handleBoxChanged(5, state);
}

void PropertyKeystraButtons::handleButtonCheckBox6Changed(Qt::CheckState state)
{
    handleBoxChanged(6, state);
}

// Reloads as onReset does, and also emits valueReset, so that a listener can withdraw the change
// it was told of by valueModified.
void PropertyKeystraButtons::onUndo()
{
    loadButtonStates();
    m_form->toolButtonUndo->hide();
    emit valueReset(PROPERTY_BUTTONS_ENABLED);
}

// Runs after the box has changed, so minimumEnabledButtons already sees the new state. If key 3 is
// the last one on and is clicked off, the test fails, the box is checked again and only the
// warning is emitted; the picture, the undo button and the reported value stay as they were.
void PropertyKeystraButtons::handleBoxChanged(int key, Qt::CheckState state)
{
    QCheckBox *box = m_form->checkBoxButton[key - 1];
    const bool checked = state == Qt::Checked;
    if (!checked) {
        if (!minimumEnabledButtons()) {
            // Without the blocker, checking the box again would enter this method a second time
            // and report an edit that did not take place.
            const QSignalBlocker blocker(box);
            box->setCheckState(Qt::Checked);
            emit signalKeystraButtonWarning();
            return;
        }
    }
    m_form->labelButton[key - 1]->setPixmap(keyImage(key, checked));
    // The text is the state of the box just changed; it does not tell which key that was.
    emit valueModified(PROPERTY_BUTTONS_ENABLED, checked ? QStringLiteral("1") : QStringLiteral("0"));
    m_form->toolButtonUndo->show();
}

void PropertyKeystraButtons::setPlaceholder(bool notRead)
{
    if (!notRead) {
        // Leaving the placeholder is an ordinary load: showKey turns tristate off again and sets
        // which boxes are enabled.
        loadButtonStates();
        return;
    }
    for (int key = 1; key <= 6; ++key) {
        QCheckBox *box = m_form->checkBoxButton[key - 1];
        {
            // Blocked because handleBoxChanged would take the partial state for an unchecked box
            // and treat it as a click.
            const QSignalBlocker blocker(box);
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        }
        box->setEnabled(false);
        m_form->labelButton[key - 1]->setPixmap(keyImage(key, false));
    }
    m_form->toolButtonUndo->hide();
}

void PropertyKeystraButtons::showKey(int key, bool checked, bool enabled)
{
    QCheckBox *box = m_form->checkBoxButton[key - 1];
    {
        // Blocked so that a load does not show the undo button, nor run the minimum test while the
        // other boxes still hold their old states.
        const QSignalBlocker blocker(box);
        // setPlaceholder may have left the box tristate. With that off, clicks switch between
        // checked and unchecked only.
        box->setTristate(false);
        box->setChecked(checked);
    }
    box->setEnabled(enabled);
    m_form->labelButton[key - 1]->setPixmap(keyImage(key, checked));
}

const QPixmap &PropertyKeystraButtons::keyImage(int key, bool checked) const
{
    // Keys 3 and 4 share one image.
    static constexpr int IMAGE_OF_KEY[6] = {0, 1, 2, 2, 3, 4};
    // Key 4 gives 2 when checked and 2 + 5 = 7 when not; key 6 unchecked gives 4 + 5 = 9, the last
    // picture. The key must be 1 to 6.
    return m_images[IMAGE_OF_KEY[key - 1] + (checked ? 0 : 5)];
}
