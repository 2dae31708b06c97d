/*
 * Edits a colour as fixture channel levels, with m_color holding the current colour in the
 * channels of the chosen profile. Colours coming in pass through setColor, which converts them and
 * then renames and refills the sliders. Slider moves go the other way: onDmxChanged builds a new
 * m_color from the levels and leaves the sliders alone. A change of profile or of the Tintlock box
 * reconverts m_color. The slots and the drop handler emit colorChanged after updating m_color.
 */
#include "NChannelPickerWidget.h"

#include "ColorDrag.h"
#include "ColorDropFilter.h"
#include "DmxSliderWidget.h"
#include "DmxSlidersWidget.h"
#include "ProfileSelector.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace ZQColorPickerLib {

namespace {

NChannelPickerWidget::MessageBoxRunner &messageBoxRunner()
{
    // One runner serves every instance. As a function-local static it is created on first use, so
    // it is ready even if setMessageBoxRunner is called before a widget exists.
    static NChannelPickerWidget::MessageBoxRunner runner = [](QMessageBox &box) { box.exec(); };
    return runner;
}

} // namespace

void NChannelPickerWidget::setMessageBoxRunner(MessageBoxRunner runner)
{
    // An empty runner restores the modal default, so the stored function can be called without a
    // check.
    messageBoxRunner() = runner ? std::move(runner) : [](QMessageBox &box) { box.exec(); };
}

NChannelPickerWidget::NChannelPickerWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    buildForm();
    ui->tintlockProfileComboBox->setProfile(ColorUtils::ProfileGenericRGB);
    // The id selector keeps the grey on this frame; a plain QFrame rule would also colour the
    // labels inside it, since QLabel derives from QFrame.
    ui->backgroundFrame->setStyleSheet(
        QStringLiteral("QFrame#backgroundFrame {background-color: rgb(225, 225, 225);}"));
    connect(ui->tintlockCheckBox, &QCheckBox::toggled, this, &NChannelPickerWidget::onTintlockCheckBoxStateChanged);
    connect(ui->infoButton, &QToolButton::clicked, this, &NChannelPickerWidget::onInfoButton);
    connect(ui->tintlockProfileComboBox, &ProfileSelector::selectedProfile, this,
            &NChannelPickerWidget::onTintlockProfileChanged);
    connect(ui->dmxSlidersWidget, &DmxSlidersWidget::dmxChanged, this, &NChannelPickerWidget::onDmxChanged);
    ui->infoButton->setIcon(QIcon(QString::fromLatin1(InfoIcon)));
    ui->infoButton->setIconSize(QSize(32, 32));
    ui->tintlockProfileComboBox->setProfile(ColorUtils::ProfileGenericRGB);
    ui->tintlockCheckBox->setChecked(false);
    Tristimulus *tristimulus =
        TristimulusFactory::getInstance()->getTristimulus(ColorUtils::ProfileGenericRGB, ColorUtils::RGB, 0);
    // A missing tristimulus gives an empty name list instead of a null dereference.
    QStringList names = tristimulus ? QStringList(tristimulus->getChannelNames()) : QStringList();
    ui->dmxSlidersWidget->setSliderNames(names);
}

NChannelPickerWidget::~NChannelPickerWidget()
{
    delete ui;
}

void NChannelPickerWidget::buildForm()
{
    setObjectName(QStringLiteral("NChannelPickerWidget"));
    setWindowTitle(tr("NChannelPickerWidget"));
    setMinimumWidth(600);
    // Without this Qt would not deliver drag and drop events to the handlers at the end of the
    // class.
    setAcceptDrops(true);

    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 3, 0, 6);

    ui->backgroundFrame = new QFrame(this);
    ui->backgroundFrame->setObjectName(QStringLiteral("backgroundFrame"));
    ui->backgroundFrame->setMinimumHeight(150);
    ui->backgroundFrame->setFrameShape(QFrame::StyledPanel);
    ui->backgroundFrame->setFrameShadow(QFrame::Raised);
    pageLayout->addWidget(ui->backgroundFrame);

    auto *frameLayout = new QHBoxLayout(ui->backgroundFrame);
    auto *modeColumn = new QVBoxLayout;
    ui->colorModeLabel = new QLabel(tr("Color Control Mode"), ui->backgroundFrame);
    ui->colorModeLabel->setObjectName(QStringLiteral("colorModeLabel"));
    modeColumn->addWidget(ui->colorModeLabel);

    auto *profileRow = new QHBoxLayout;
    ui->tintlockProfileComboBox = new ProfileSelector(ui->backgroundFrame, {}, false);
    ui->tintlockProfileComboBox->setObjectName(QStringLiteral("tintlockProfileComboBox"));
    ui->tintlockProfileComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    ui->tintlockCheckBox = new QCheckBox(tr("+ Tintlock"), ui->backgroundFrame);
    ui->tintlockCheckBox->setObjectName(QStringLiteral("tintlockCheckBox"));
    profileRow->addWidget(ui->tintlockProfileComboBox);
    profileRow->addWidget(ui->tintlockCheckBox);
    modeColumn->addLayout(profileRow);
    modeColumn->addStretch();
    frameLayout->addLayout(modeColumn);

    ui->dmxSlidersWidget = new DmxSlidersWidget(ui->backgroundFrame);
    ui->dmxSlidersWidget->setObjectName(QStringLiteral("dmxSlidersWidget"));
    ui->dmxSlidersWidget->setMinimumWidth(80);
    ui->dmxSlidersWidget->setFocusPolicy(Qt::StrongFocus);
    frameLayout->addWidget(ui->dmxSlidersWidget);

    ui->infoButton = new QToolButton(ui->backgroundFrame);
    ui->infoButton->setObjectName(QStringLiteral("infoButton"));
    ui->infoButton->setText(QString());
    frameLayout->addWidget(ui->infoButton);
}

void NChannelPickerWidget::setColor(const ZQColor &color)
{
    const ColorUtils::TintlockProfileID profile = ui->tintlockProfileComboBox->currentProfile();
    const ColorUtils::ChannelConfiguration configuration =
        ColorUtils::nChannelConfigurationForTintlockProfileID(profile);
    // The result is 0 only when the box is ticked and the profile is not 1; profile 1 gives 1
    // whatever the box says.
    const int gamutType = (profile == ColorUtils::TintlockProfileID(1) || !ui->tintlockCheckBox->isChecked()) ? 1 : 0;
    // The slots pass m_color itself as color, so color must not be read after this assignment,
    // when it may already hold the converted value.
    m_color = color.convertTo(ZQColor::NChannel, configuration, profile, gamutType);
    setupSliders();
    // Replaces the fixed minimum of 600 from buildForm with one that follows the current size of
    // the controls.
    setMinimumWidth(ui->tintlockProfileComboBox->sizeHint().width() + ui->tintlockCheckBox->width()
                    + ui->dmxSlidersWidget->minimumWidth() + ui->infoButton->width());
}

void NChannelPickerWidget::setSelectedProfile(ColorUtils::TintlockProfileID id, bool tintlock)
{
    ui->tintlockProfileComboBox->setProfile(id);
    // Comes after the profile so that the caller's choice has the last word over a state set by
    // onTintlockProfileChanged. If the state changes, toggled fires, so this setter can convert
    // the colour and emit colorChanged.
    ui->tintlockCheckBox->setChecked(tintlock);
}

void NChannelPickerWidget::setDisplayedColorSpec(ZQColor::Spec spec)
{
    // m_color keeps its render type; the new spec takes effect with the next colour built from the
    // sliders and the next drag or drop.
    m_displayedColorSpec = spec;
    update();
}

void NChannelPickerWidget::setFixtureDataList(QList<FixtureData> list)
{
    QList<ColorUtils::TintlockProfileID> profiles;
    for (const FixtureData &fixture : list) {
        // Several fixtures can share a profile. Each is listed once, in order of first appearance:
        // 5, 3, 5 becomes 5, 3.
        if (!profiles.contains(fixture.profileId))
            profiles.append(fixture.profileId);
    }
    ui->tintlockProfileComboBox->setupProfiles(profiles);
}

// Names and levels are both read from m_color, so it must already be converted to the wanted
// profile.
void NChannelPickerWidget::setupSliders()
{
    setSliderNames();
    setSlidersToColor();
    setTabOrderAfterSliders();
}

void NChannelPickerWidget::setTabOrderAfterSliders()
{
    setTabOrder(ui->tintlockProfileComboBox, ui->dmxSlidersWidget);
}

void NChannelPickerWidget::setSliderNames()
{
    Tristimulus *tristimulus = TristimulusFactory::getInstance()->getTristimulus(m_color.getTintlockProfileId(),
                                                                                 m_color.getChannelConfiguration(), 0);
    QStringList names = tristimulus ? QStringList(tristimulus->getChannelNames()) : QStringList();
    ui->dmxSlidersWidget->setSliderNames(names);
}

void NChannelPickerWidget::setSlidersToColor()
{
    ui->dmxSlidersWidget->setSliderValues(getDmxFromColor());
}

QList<int> NChannelPickerWidget::getDmxFromColor() const
{
    QList<int> values;
    m_color.getNChannel8(&values);
    // The first entry has no slider; getColorFromDmx puts a fixed 1.0 in its place on the way
    // back. The check is needed because removeFirst must not be called on an empty list.
    if (!values.isEmpty())
        values.removeFirst();
    return values;
}

ZQColor NChannelPickerWidget::getColorFromDmx(QList<int> dmx) const
{
    const ColorUtils::TintlockProfileID profile = ui->tintlockProfileComboBox->currentProfile();
    // Slider levels become fractions behind the leading 1.0: 255 and 51 give 1.0, 1.0, 0.2.
    QList<double> values{1.0};
    for (int level : dmx)
        values.append(level / 255.0);
    return getColorFromNChannel(values, ColorUtils::nChannelConfigurationForTintlockProfileID(profile), profile,
                                ui->tintlockCheckBox->checkState() != Qt::Unchecked);
}

ZQColor NChannelPickerWidget::getColorFromNChannel(QList<double> values, ColorUtils::ChannelConfiguration configuration,
                                                   ColorUtils::TintlockProfileID profile, bool tintlock) const
{
    ZQColor color = ZQColor::fromNChannelF(values, configuration, profile, tintlock);
    color.setRenderType(unsigned(getRenderType()));
    return color;
}

int NChannelPickerWidget::getRenderType() const
{
    return m_displayedColorSpec == ZQColor::Rgb ? 0 : 1;
}

bool NChannelPickerWidget::checkIsTintlockForced(ColorUtils::TintlockProfileID id)
{
    switch (int(id)) {
    case 4:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
        return true;
    default:
        return false;
    }
}

// For these profiles onTintlockProfileChanged unticks and disables the box; for all others it
// ticks and enables it.
bool NChannelPickerWidget::checkIsTintlockDisabled(ColorUtils::TintlockProfileID id)
{
    switch (int(id)) {
    case 0:
    case 1:
    case 21:
    case 22:
    case 25:
    case 40:
        return true;
    default:
        return false;
    }
}

void NChannelPickerWidget::emitColorChanged()
{
    // The signal takes non-const references, so uid has to be a named variable. A directly
    // connected slot that writes to the colour changes m_color itself.
    QString uid;
    emit colorChanged(m_color, uid);
}

void NChannelPickerWidget::setTintlockBox(bool checked, bool enabled)
{
    // A change of the checked state converts the colour (toggled signal)
    // before the profile change goes on.
    ui->tintlockCheckBox->setChecked(checked);
    ui->tintlockCheckBox->setEnabled(enabled);
}

void NChannelPickerWidget::onTintlockProfileChanged(ColorUtils::TintlockProfileID tintlockProfileID)
{
    // Choosing the profile that m_color already has must not reset the Tintlock box or emit.
    if (tintlockProfileID == m_color.getTintlockProfileId())
        return;
    const bool disabled = checkIsTintlockDisabled(tintlockProfileID);
    try {
        // If this flips the box, onTintlockCheckBoxStateChanged runs inside the call and emits
        // too, so one profile change can emit colorChanged twice. An exception from that slot ends
        // in qFatal, which aborts the program.
        setTintlockBox(!disabled, !disabled);
    } catch (const std::exception &e) {
        qFatal("Error %s ", e.what());
    } catch (...) {
        qFatal("Unknown error in setting the state of tintlock enabled/disabled checkbox");
    }
    // setColor takes the profile from the combo box, not from this slot's argument, so the combo
    // box must already show the new one.
    setColor(m_color);
    emitColorChanged();
}

// Runs for setChecked calls from code as well as for user clicks, but only when the state really
// changes.
void NChannelPickerWidget::onTintlockCheckBoxStateChanged(bool checked)
{
    // The levels were made under the previous setting: mark them so, then
    // convert them under the new one.
    m_color.setTintlockEnabled(!checked);
    setColor(m_color);
    emitColorChanged();
}

void NChannelPickerWidget::onDmxChanged(QList<int> dmx)
{
    // The levels are taken as they are, without setColor, so no conversion moves the sliders under
    // the user's hand.
    m_color = getColorFromDmx(dmx);
    m_color.setRenderType(unsigned(getRenderType()));
    m_color.setTintlockEnabled(ui->tintlockCheckBox->checkState() != Qt::Unchecked);
    emitColorChanged();
}

void NChannelPickerWidget::onInfoButton()
{
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setText(tr("Target Fixture Settings"));
    box.setInformativeText(
        tr("Select the fixture type and check the \"+ Tintlock\" box if it is enabled on your target fixture.  "
           "Then select a color or adjust the sliders.")
        + QStringLiteral("\n\n")
        + tr("The channel sliders represent the values sent to the fixture to achieve the desired color."));
    box.setStandardButtons(QMessageBox::Close);
    // The box lives on the stack, so a runner must finish with it before returning and must not
    // keep the reference.
    messageBoxRunner()(box);
}

void NChannelPickerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    ColorDropFilter::acceptEvent(event, this, m_displayedColorSpec);
}

void NChannelPickerWidget::dropEvent(QDropEvent *event)
{
    if (!ColorDropFilter::acceptEvent(event, this, m_displayedColorSpec))
        return;
    ZQColor dropped = ColorDrag::getColorFromMimeData(event->mimeData());
    QString uid = ColorDrag::getColorUidFromMimeData(event->mimeData());
    setColor(dropped);
    // Listeners get the colour as it was dropped, with the uid from the drag data, while m_color
    // holds the version converted to the fixture's channels.
    emit colorChanged(dropped, uid);
}

} // namespace ZQColorPickerLib
