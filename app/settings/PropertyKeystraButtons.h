#pragma once

#include "PropertyWidget.h"

#include <QPixmap>

#include <array>
#include <memory>

class QVBoxLayout;
class SystemConfiguration;

// Which of the wall keypad's six show buttons are enabled, drawn as the
// keypad face with one check box per key. It loads the states and the
// button mode from one keypad's configuration (by default the one the
// program works with) and writes the states back on apply. At least one
// available show button stays enabled. Every signal it emits names
// PROPERTY_BUTTONS_ENABLED.
class PropertyKeystraButtons : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertyKeystraButtons(QWidget *parent = nullptr);
    ~PropertyKeystraButtons() override;

    using PropertyWidget::setValue;

    // The value is not read: the states come from the keypad configuration.
    void setValue(QString value) override;
    bool isModified() const override;
    // The keypad configuration is not this keypad's: every box shows its
    // state as not read and none can be changed.
    void setPlaceholder(bool notRead) override;

    // The keypad whose states the row shows and sets (null: the one the
    // program works with); read by the next load.
    void setConfiguration(SystemConfiguration *configuration);
    // Re-reads the six states and the button mode; the row becomes clean.
    void loadButtonStates();
    // Whether at least one available box is checked (boxes 1 to 4 in button
    // mode 2, where keys 5 and 6 dim; all six otherwise).
    bool minimumEnabledButtons() const;

signals:
    void signalKeystraButtonWarning();

public slots:
    void onReset() override;
    void onApply() override;
    void handleButtonModeChanged(int buttonMode);
    void handleButtonCheckBox1Changed(Qt::CheckState state);
    void handleButtonCheckBox2Changed(Qt::CheckState state);
    void handleButtonCheckBox3Changed(Qt::CheckState state);
    void handleButtonCheckBox4Changed(Qt::CheckState state);
    void handleButtonCheckBox5Changed(Qt::CheckState state);
    void handleButtonCheckBox6Changed(Qt::CheckState state);

private slots:
    void onUndo();

private:
    void buildCaptionRow(QVBoxLayout *outer);
    void buildButtonArea(QVBoxLayout *outer);
    void connectControls();
    // Box `key` (1 to 6) changed to `state` by the user.
    void handleBoxChanged(int key, Qt::CheckState state);
    void showKey(int key, bool checked, bool enabled);
    const QPixmap &keyImage(int key, bool checked) const;

    const SystemConfiguration *configuration() const;

    struct Form;
    std::unique_ptr<Form> m_form;
    SystemConfiguration *m_configuration = nullptr;
    // Enabled keys 1, 2, 3 and 4, 5, 6, then the disabled ones likewise.
    std::array<QPixmap, 10> m_images;
};
