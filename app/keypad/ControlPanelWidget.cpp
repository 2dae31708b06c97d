/*
 * Ties six buttons, a slider and a percentage label to the keypad's state machine, Comm and the
 * configuration. A press or release leaves as a button index; the state machine answers with a
 * selection, which is marked and passed on to Comm, or with a correction that moves the check mark
 * alone. A mode change resets styles and marks first and puts the configured enabled flags back
 * last. Brightness runs both ways, so a level coming in is shown with the slider's signals
 * blocked.
 */
#include "ControlPanelWidget.h"

#include "Comm.h"
#include "ControlPanelSM.h"
#include "SystemConfiguration.h"
#include "ui_ControlPanelWidget.h"

#include <QSignalBlocker>
#include <QtGlobal>

#include <cstdlib>

namespace {

// The multi-argument arg() replaces the placeholders in one pass, %1 with the selector in all four
// rules. The :on rule stands last so that a checked button keeps its picture while pressed;
// :!disabled leaves a disabled one to the rule above.
QString styleSheetFor(int button, const QString &base, const QString &pressed, const QString &disabled,
                      const QString &on)
{
    const QString selector = QStringLiteral("QPushButton#pushButton_%1").arg(button);
    return QStringLiteral("%1 { font-size: 15pt; background-color: rgba(0,0,0,0); color: white; border: none; "
                          "border-image: url(%2); }\n"
                          "%1:pressed { border-image: url(%3); }\n"
                          "%1:disabled { border-image: url(%4); }\n"
                          "%1:on:!disabled { border-image: url(%5); }")
        .arg(selector, base, pressed, disabled, on);
}

} // namespace

QString ControlPanelWidget::normalStyleSheet(int button)
{
    const QString stem = QStringLiteral(":/images/button_%1_").arg(button);
    return styleSheetFor(button, stem + QStringLiteral("off.png"), stem + QStringLiteral("down.png"),
                         stem + QStringLiteral("disabled.png"), stem + QStringLiteral("on.png"));
}

QString ControlPanelWidget::dimmingStyleSheet(int button)
{
    // A number other than 5 takes the pictures of button 6, so callers pass just 5 or 6.
    const QString stem =
        button == 5 ? QStringLiteral(":/images/button_5_dim_") : QStringLiteral(":/images/button_6_bright_");
    const QString off = stem + QStringLiteral("off.png");
    // The off picture also serves for pressed and checked, so a dimming button never looks like a
    // selected show.
    return styleSheetFor(button, off, off, stem + QStringLiteral("disabled.png"), off);
}

QString ControlPanelWidget::percentText(int level)
{
    // Integer division drops the fraction: 5 gives 500 / 255 = 1, 128 gives 12800 / 255 = 50, and
    // 254 still gives 99.
    return QStringLiteral("%1%").arg(level * 100 / 255);
}

ControlPanelWidget::ControlPanelWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_ControlPanelWidget)
{
    // setupUi also connects the on_ slots by object name, so renaming a button or the slider in
    // the form cuts its slot off.
    ui->setupUi(this);
    for (int i = 0; i < 6; ++i)
        button(i)->setStyleSheet(normalStyleSheet(i + 1));
    ui->m_labelTitle->setText(tr("Keypad"));
    ui->m_pushButtonReset->setText(tr("Reset"));
    ui->m_pushButtonSave->setText(tr("Save"));

    auto *config = SystemConfiguration::Instance();
    ui->m_labelBrightness->setText(percentText(config->brightness()));

    ControlPanelSM *sm = ControlPanelSM::getInstance();
    Comm *comm = Comm::Instance();
    connect(sm, &ControlPanelSM::buttonModeChanged, this, &ControlPanelWidget::handleButtonModeSet);
    connect(sm, &ControlPanelSM::activateScene, this, &ControlPanelWidget::handleButtonSelected);
    // A forced check reaches only the marks. It bypasses handleButtonSelected, so no
    // sceneIndexSelected goes to Comm.
    connect(sm, &ControlPanelSM::forceButtonChecked, this, &ControlPanelWidget::handleActivateScene);
    connect(this, &ControlPanelWidget::buttonPressed, sm, &ControlPanelSM::handleScenePressed);
    connect(this, &ControlPanelWidget::buttonReleased, sm, &ControlPanelSM::handleSceneReleased);
    connect(comm, &Comm::sceneRestored, sm, &ControlPanelSM::handleSceneRestored);
    connect(this, &ControlPanelWidget::sceneIndexSelected, comm, &Comm::setActiveButton);
    connect(this, &ControlPanelWidget::sceneIndexSelected, comm, qOverload<int>(&Comm::getScene));
    connect(config, &SystemConfiguration::brightnessChangedInternal, this,
            &ControlPanelWidget::handleBrightnessChanged);
    connect(config, &SystemConfiguration::sceneCheckBoxStateChanged, this,
            &ControlPanelWidget::handleButtonStateChanged);
    connect(config, &SystemConfiguration::buttonModeChanged, this, &ControlPanelWidget::handleButtonModeSet);
    connect(comm, &Comm::brightnessChangedExternal, this, &ControlPanelWidget::handleBrightnessChanged);
    connect(comm, &Comm::activeSceneIndexChanged, this, &ControlPanelWidget::handleActivateScene);
    connect(ui->m_pushButtonReset, &QPushButton::clicked, this, &ControlPanelWidget::signalResetScene);
    connect(ui->m_pushButtonSave, &QPushButton::clicked, this, &ControlPanelWidget::signalSaveScene);
}

ControlPanelWidget::~ControlPanelWidget()
{
    delete ui;
}

QPushButton *ControlPanelWidget::button(int index) const
{
    switch (index) {
    case 0:
        return ui->pushButton_1;
    case 1:
        return ui->pushButton_2;
    case 2:
        return ui->pushButton_3;
    case 3:
        return ui->pushButton_4;
    case 4:
        return ui->pushButton_5;
    case 5:
        return ui->pushButton_6;
    default:
        return nullptr;
    }
}

void ControlPanelWidget::enableSaveButton(bool enabled)
{
    ui->m_pushButtonSave->setEnabled(enabled);
}

void ControlPanelWidget::enableResetButton(bool enabled)
{
    ui->m_pushButtonReset->setEnabled(enabled);
}

void ControlPanelWidget::handleActivateScene(int index)
{
    // An index outside 0..5, such as -1, clears all six. setChecked emits neither pressed nor
    // released, so marking a button does not come back as a press.
    for (int i = 0; i < 6; ++i)
        button(i)->setChecked(i == index);
}

void ControlPanelWidget::handleButtonSelected(int index)
{
    handleActivateScene(index);
    emit sceneIndexSelected(index);
}

void ControlPanelWidget::handleButtonStateChanged(bool enabled, int index)
{
    // The index comes from a signal, so the null that button() gives outside 0..5 is checked here,
    // unlike in the fixed loops.
    if (QPushButton *b = button(index))
        b->setEnabled(enabled);
}

void ControlPanelWidget::resetPriorToChange()
{
    // Everything is enabled here whatever the configuration says; applyEnabledFlags takes that
    // back at the end of a mode change.
    for (int i = 0; i < 6; ++i)
        button(i)->setEnabled(true);
    for (int i = 0; i < 6; ++i)
        button(i)->setChecked(false);
    ui->pushButton_5->setStyleSheet(normalStyleSheet(5));
    ui->pushButton_6->setStyleSheet(normalStyleSheet(6));
    ui->dimmingSlider->setEnabled(true);
}

void ControlPanelWidget::setModeUnknown()
{
    resetPriorToChange();
}

void ControlPanelWidget::setMode6ButtonsOnOff()
{
    resetPriorToChange();
    ui->pushButton_5->setText(tr("  Show 5"));
    ui->pushButton_6->setText(tr("Show 6  "));
    ui->dimmingSlider->setEnabled(false);
}

void ControlPanelWidget::setMode6ButtonsHoldToDim()
{
    resetPriorToChange();
    ui->pushButton_5->setText(tr("  Show 5"));
    ui->pushButton_6->setText(tr("Show 6  "));
    ui->dimmingSlider->setEnabled(true);
}

void ControlPanelWidget::setMode4ButtonsDiscreteDimming()
{
    for (int i = 0; i < 6; ++i) {
        button(i)->setEnabled(true);
        button(i)->setChecked(false);
    }
    ui->pushButton_5->setStyleSheet(dimmingStyleSheet(5));
    ui->pushButton_6->setStyleSheet(dimmingStyleSheet(6));
    ui->pushButton_5->setText(QString());
    ui->pushButton_6->setText(QString());
    ui->pushButton_5->setEnabled(true);
    ui->pushButton_6->setEnabled(true);
    ui->dimmingSlider->setEnabled(true);
}

void ControlPanelWidget::handleButtonModeSet(int buttonMode)
{
    // A repeated mode must not run the reset again, for that would clear the active scene's check
    // mark.
    if (buttonMode == m_buttonMode)
        return;
    switch (buttonMode) {
    case 1:
        setMode6ButtonsOnOff();
        break;
    case 2:
        setMode4ButtonsDiscreteDimming();
        break;
    case 3:
        setMode6ButtonsHoldToDim();
        break;
    default:
        setModeUnknown();
        break;
    }
    // Stored before the flags are applied, because applyEnabledFlags reads it to decide about
    // buttons 5 and 6.
    m_buttonMode = buttonMode;
    applyEnabledFlags();
}

void ControlPanelWidget::applyEnabledFlags()
{
    const SystemConfiguration *config = SystemConfiguration::Instance();
    for (int i = 0; i < 4; ++i)
        button(i)->setEnabled(config->isSceneEnabled(i));
    // In mode 2 these two dim instead of selecting scenes 4 and 5, so the flags of those scenes do
    // not apply.
    if (m_buttonMode == 2) {
        ui->pushButton_5->setEnabled(true);
        ui->pushButton_6->setEnabled(true);
    } else {
        ui->pushButton_5->setEnabled(config->isSceneEnabled(4));
        ui->pushButton_6->setEnabled(config->isSceneEnabled(5));
    }
}

void ControlPanelWidget::handleBrightnessChanged(int dimLevel)
{
    {
        // Without the blocker setValue would run on_dimmingSlider_valueChanged, which could write
        // the level back to the configuration as a new one. The label is therefore set by hand
        // below.
        const QSignalBlocker blocker(ui->dimmingSlider);
        ui->dimmingSlider->setValue(dimLevel);
    }
    ui->m_labelBrightness->setText(percentText(dimLevel));
}

void ControlPanelWidget::on_dimmingSlider_valueChanged(int value)
{
    // After 100 was written, 103 moves just the label and 105 is written. In modes other than 2
    // and 3 dragging changes the label alone.
    if ((m_buttonMode == 2 || m_buttonMode == 3) && std::abs(value - m_lastSentBrightness) >= SliderThrottle) {
        m_lastSentBrightness = value;
        SystemConfiguration::Instance()->setBrightness(value, true, false);
    }
    ui->m_labelBrightness->setText(percentText(value));
}

void ControlPanelWidget::on_dimmingSlider_sliderReleased()
{
    const int value = ui->dimmingSlider->value();
    // Written without the throttle, so a drag that ends at 103 after 100 does not stay at 100.
    SystemConfiguration::Instance()->setBrightness(value, true, false);
    // Zero lets the next drag write its first level of 5 or more at once, as that is at least
    // SliderThrottle away.
    m_lastSentBrightness = 0;
    ui->m_labelBrightness->setText(percentText(value));
}

// Slot names count from 1, the emitted index from 0; the state machine and the scenes use the
// index.
void ControlPanelWidget::on_pushButton_1_pressed()
{
    emit buttonPressed(0);
}
void ControlPanelWidget::on_pushButton_2_pressed()
{
    emit buttonPressed(1);
}
void ControlPanelWidget::on_pushButton_3_pressed()
{
    emit buttonPressed(2);
}
void ControlPanelWidget::on_pushButton_4_pressed()
{
    emit buttonPressed(3);
}
void ControlPanelWidget::on_pushButton_5_pressed()
{
    emit buttonPressed(4);
}
void ControlPanelWidget::on_pushButton_6_pressed()
{
    emit buttonPressed(5);
}
void ControlPanelWidget::on_pushButton_1_released()
{
    emit buttonReleased(0);
}
void ControlPanelWidget::on_pushButton_2_released()
{
    emit buttonReleased(1);
}
void ControlPanelWidget::on_pushButton_3_released()
{
    emit buttonReleased(2);
}
void ControlPanelWidget::on_pushButton_4_released()
{
    emit buttonReleased(3);
}
void ControlPanelWidget::on_pushButton_5_released()
{
    emit buttonReleased(4);
}
void ControlPanelWidget::on_pushButton_6_released()
{
    emit buttonReleased(5);
}
