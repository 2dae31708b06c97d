/*
 * Keeps a row of tool buttons and a ZQColorPicker in step, in both directions. Clicks go down to
 * the picker to switch page, show the channel sliders or store a favourite; the picker's
 * pickerSetOnSetColor comes back to updatePickerButtons(), which moves the check marks. Checked
 * states persist in QSettings, and a separate set of flags decides which buttons are visible.
 * Until setColorPicker() supplies a picker, clicks have no effect on any display, but the check
 * marks are already loaded and are applied once it arrives.
 */
#include "ZQColorPickerButtonsWidget.h"

#include "ZQColorPicker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>

namespace ZQColorPickerLib {

namespace {

// Checkable buttons are also made auto-exclusive, which Qt applies among siblings of one parent,
// so the parent passed in decides the group. RGB and white share buttonsFrame and exclude each
// other; the channel button sits directly on the widget, alone in its group, and can be switched
// on and off freely.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &toolTip, bool checkable)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(33, 32);
    button->setLayoutDirection(Qt::RightToLeft);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setAutoExclusive(checkable);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

ZQColorPickerButtonsWidget::ZQColorPickerButtonsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    // Has to come first, since it creates the buttons that the lines below use.
    buildForm();
    ui->showRgbPickerButton->setIcon(QIcon(QStringLiteral(":/images/SpectrumThumbnail.png")));
    ui->showWhitePickerButton->setIcon(QIcon(QStringLiteral(":/images/BlackBodyCurveThumbnail.png")));
    ui->showNChannelPickerButton->setIcon(QIcon(QStringLiteral(":/images/NChannelPickerThumbnail.png")));
    ui->addToFavoritesButton->setIcon(QIcon(QStringLiteral(":/images/AddToFavorites.png")));
    ui->addToFavoritesButton->setIconSize(QSize(17, 15));

    // Connected to clicked, which setChecked() does not emit. Code can therefore move the check
    // marks without switching the picker, and must call the update methods itself when the picker
    // should follow.
    connect(ui->showRgbPickerButton, &QToolButton::clicked, this,
            &ZQColorPickerButtonsWidget::updateColorPickerDisplay);
    connect(ui->showWhitePickerButton, &QToolButton::clicked, this,
            &ZQColorPickerButtonsWidget::updateColorPickerDisplay);
    connect(ui->showNChannelPickerButton, &QToolButton::clicked, this,
            &ZQColorPickerButtonsWidget::updateNChannelWidgetDisplay);
    connect(ui->addToFavoritesButton, &QToolButton::clicked, this,
            &ZQColorPickerButtonsWidget::addToFavoritesButtonClicked);
    loadSettings();
}

ZQColorPickerButtonsWidget::~ZQColorPickerButtonsWidget()
{
    // Frees the struct of pointers; the widgets it points to are children of this widget and go
    // with it.
    delete ui;
}

void ZQColorPickerButtonsWidget::buildForm()
{
    setObjectName(QStringLiteral("ZQColorPickerButtonsWidget"));
    resize(172, 37);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    setWindowTitle(tr("Form"));

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    ui->buttonsFrame = new QFrame(this);
    ui->buttonsFrame->setObjectName(QStringLiteral("buttonsFrame"));
    ui->buttonsFrame->setFrameShape(QFrame::NoFrame);
    ui->buttonsFrame->setFrameShadow(QFrame::Raised);
    auto *frameLayout = new QHBoxLayout(ui->buttonsFrame);
    frameLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    frameLayout->setSpacing(6);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *pageButtons = new QHBoxLayout;
    pageButtons->setObjectName(QStringLiteral("horizontalLayout_5"));
    pageButtons->setSpacing(0);
    frameLayout->addLayout(pageButtons);
    ui->showRgbPickerButton = toolButton(ui->buttonsFrame, "showRgbPickerButton", tr("Display RGB Range"), true);
    ui->showWhitePickerButton = toolButton(ui->buttonsFrame, "showWhitePickerButton", tr("Display White Range"), true);
    pageButtons->addWidget(ui->showRgbPickerButton);
    pageButtons->addWidget(ui->showWhitePickerButton);
    layout->addWidget(ui->buttonsFrame);

    // One expanding spacer on each side of the divider shares the spare width, keeping the line
    // midway between the page buttons and the right-hand buttons.
    layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->buttonDivider = new QFrame(this);
    ui->buttonDivider->setObjectName(QStringLiteral("buttonDivider"));
    ui->buttonDivider->setFrameShape(QFrame::VLine);
    ui->buttonDivider->setFrameShadow(QFrame::Sunken);
    ui->buttonDivider->setMaximumHeight(30);
    ui->buttonDivider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addWidget(ui->buttonDivider);
    layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    ui->showNChannelPickerButton = toolButton(this, "showNChannelPickerButton", tr("Display Channel Control"), true);
    ui->addToFavoritesButton = toolButton(this, "addToFavoritesButton", tr("Add to Project Swatches"), false);
    // A tool button shows just its icon by default, so the icon set in the constructor appears
    // instead of this heart.
    ui->addToFavoritesButton->setText(QString(QChar(0x2665)));
    layout->addWidget(ui->showNChannelPickerButton);
    layout->addWidget(ui->addToFavoritesButton);
}

// Pushes the loaded button states to the picker at once. Null is accepted and detaches the buttons
// from any display, as the other methods test the pointer before use.
void ZQColorPickerButtonsWidget::setColorPicker(ZQColorPicker *picker)
{
    m_colorPicker = picker;
    if (picker)
        connect(picker, &ZQColorPicker::pickerSetOnSetColor, this, &ZQColorPickerButtonsWidget::updatePickerButtons);
    updateButtonControlledDisplays();
}

// With nothing stored, RGB is checked and the other two are not. On a reset from RGB to a stored
// white, unchecking RGB is refused because it is the checked button of its group; checking white
// on the next line then releases it.
void ZQColorPickerButtonsWidget::loadSettings()
{
    QSettings settings;
    ui->showRgbPickerButton->setChecked(settings.value(QLatin1String(RgbDisplayedKey), true).toBool());
    ui->showWhitePickerButton->setChecked(settings.value(QLatin1String(WhiteDisplayedKey), false).toBool());
    ui->showNChannelPickerButton->setChecked(settings.value(QLatin1String(NChannelDisplayedKey), false).toBool());
}

void ZQColorPickerButtonsWidget::saveSettings()
{
    QSettings settings;
    settings.setValue(QLatin1String(RgbDisplayedKey), ui->showRgbPickerButton->isChecked());
    settings.setValue(QLatin1String(WhiteDisplayedKey), ui->showWhitePickerButton->isChecked());
    settings.setValue(QLatin1String(NChannelDisplayedKey), ui->showNChannelPickerButton->isChecked());
}

// Falls back to the last saved states. The second call is needed because loading moves the check
// marks without emitting clicked.
void ZQColorPickerButtonsWidget::reset()
{
    loadSettings();
    updateButtonControlledDisplays();
}

// "Enabled" means shown here: the flags drive setVisible(), not QWidget::setEnabled(). A hidden
// button keeps its check mark, which activateCheckedPage() and saveSettings() still read.
void ZQColorPickerButtonsWidget::setButtonEnabled(ColorPickerButton button, bool enabled)
{
    switch (button) {
    case RGB_PICKER_BUTTON:
        m_rgbPickerButtonEnabled = enabled;
        break;
    case WHITE_PICKER_BUTTON:
        m_whitePickerButtonEnabled = enabled;
        break;
    case NCHANNEL_PICKER_BUTTON:
        m_nChannelPickerButtonEnabled = enabled;
        break;
    case ADD_TO_FAVORITES_BUTTON:
        m_addToFavoritesButtonEnabled = enabled;
        break;
    }
    updateButtonVisibility();
}

// Replaces all four flags at once, so a button whose bit is missing from the mask gets hidden;
// setButtonEnabled() changes one and leaves the rest.
void ZQColorPickerButtonsWidget::setEnabledButtons(int mask)
{
    m_rgbPickerButtonEnabled = mask & RGB_PICKER_BUTTON;
    m_whitePickerButtonEnabled = mask & WHITE_PICKER_BUTTON;
    m_nChannelPickerButtonEnabled = mask & NCHANNEL_PICKER_BUTTON;
    m_addToFavoritesButtonEnabled = mask & ADD_TO_FAVORITES_BUTTON;
    updateButtonVisibility();
}

void ZQColorPickerButtonsWidget::updateButtonVisibility()
{
    ui->showRgbPickerButton->setVisible(m_rgbPickerButtonEnabled);
    ui->showWhitePickerButton->setVisible(m_whitePickerButtonEnabled);
    ui->showNChannelPickerButton->setVisible(m_nChannelPickerButtonEnabled);
    ui->addToFavoritesButton->setVisible(m_addToFavoritesButtonEnabled);
    const int pageButtons =
        int(m_rgbPickerButtonEnabled) + int(m_whitePickerButtonEnabled) + int(m_nChannelPickerButtonEnabled);
    // RGB, white and favourites give 2 page buttons and show the divider. RGB with favourites
    // gives 1 and hides it, as does any set without the favourites button.
    ui->buttonDivider->setVisible(pageButtons >= 2 && m_addToFavoritesButtonEnabled);
}

// Callers must have checked m_colorPicker. The old selection is cleared before the page changes,
// and also when neither page button is checked, in which case the picker keeps its page.
void ZQColorPickerButtonsWidget::activateCheckedPage()
{
    emit clearPreviousSelection();
    if (ui->showRgbPickerButton->isChecked())
        m_colorPicker->activateRgbPicker();
    else if (ui->showWhitePickerButton->isChecked())
        m_colorPicker->activateWhitePicker();
}

void ZQColorPickerButtonsWidget::updateButtonControlledDisplays()
{
    if (!m_colorPicker)
        return;
    activateCheckedPage();
    m_colorPicker->setNChannnelPickerDisplayed(ui->showNChannelPickerButton->isChecked());
}

// Clicking the page button that is already checked still emits clicked, so the selection is
// cleared and the page activated again.
void ZQColorPickerButtonsWidget::updateColorPickerDisplay()
{
    if (m_colorPicker)
        activateCheckedPage();
}

void ZQColorPickerButtonsWidget::updateNChannelWidgetDisplay()
{
    if (m_colorPicker)
        m_colorPicker->setNChannnelPickerDisplayed(ui->showNChannelPickerButton->isChecked());
}

void ZQColorPickerButtonsWidget::addToFavoritesButtonClicked()
{
    if (m_colorPicker)
        m_colorPicker->addCurrentColorToFavorites();
}

// Follows a picker that has already chosen its page: 0 checks RGB, 1 checks white, and another
// index such as -1 leaves both unchecked. The page is not activated again, but the slider display
// is sent back to match its button.
void ZQColorPickerButtonsWidget::updatePickerButtons(int selectedPickerIndex, bool enableSliders)
{
    // Silences this widget's own signals until return; the buttons are separate objects and are
    // not blocked.
    const QSignalBlocker blocker(this);
    if (selectedPickerIndex == 1) {
        ui->showWhitePickerButton->setChecked(true);
    } else if (selectedPickerIndex == 0) {
        ui->showRgbPickerButton->setChecked(true);
    } else {
        // Auto-exclusive buttons keep one checked unless exclusivity is lifted.
        for (QToolButton *button : {ui->showRgbPickerButton, ui->showWhitePickerButton}) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            // Restored before the next button is handled, so both end up exclusive again with
            // neither checked, and the next click checks one as usual.
            button->setAutoExclusive(true);
        }
    }
    ui->showNChannelPickerButton->setChecked(enableSliders);
    if (m_colorPicker)
        m_colorPicker->setNChannnelPickerDisplayed(ui->showNChannelPickerButton->isChecked());
}

void ZQColorPickerButtonsWidget::setButtonsForColor(const ZQColor &color)
{
    // Acts just while the picker's signals are blocked. In that state pickerSetOnSetColor does not
    // reach updatePickerButtons(), so the buttons have to be set from the colour here; otherwise
    // the connection does the work.
    if (!m_colorPicker || !m_colorPicker->signalsBlocked())
        return;
    // An NChannel colour counts as white when its render type is 1; colours of any spec other than
    // these two go to the RGB page.
    const bool white =
        color.spec() == ZQColor::Yxy || (color.spec() == ZQColor::NChannel && color.getRenderType() == 1);
    // The channel button can be turned on here but not off. An NChannel colour of render type 1
    // with the button off gives (1, true); a non-white colour of another spec with it on gives (0,
    // true).
    updatePickerButtons(white ? 1 : 0, ui->showNChannelPickerButton->isChecked() || color.spec() == ZQColor::NChannel);
}

} // namespace ZQColorPickerLib
