#pragma once

#include "ZQColor.h"

#include <QWidget>

class QFrame;
class QToolButton;

namespace ZQColorPickerLib {

class ZQColorPicker;

// One bit per button of the picker buttons.
enum ColorPickerButton : int {
    RGB_PICKER_BUTTON = 1,
    WHITE_PICKER_BUTTON = 2,
    NCHANNEL_PICKER_BUTTON = 4,
    ADD_TO_FAVORITES_BUTTON = 8
};

// The tool buttons beside a picker: RGB page, white page, channel control
// and add to project swatches. They drive the picker, follow the page it
// picks for a colour, and keep which pages were shown in the settings.
class ZQColorPickerButtonsWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *RgbDisplayedKey = "colorPickerRGBPickerDisplayed";
    static constexpr const char *WhiteDisplayedKey = "colorPickerWhitePickerDisplayed";
    static constexpr const char *NChannelDisplayedKey = "colorPickerNChannelPickerDisplayed";

    explicit ZQColorPickerButtonsWidget(QWidget *parent = nullptr);
    ~ZQColorPickerButtonsWidget() override;

    void setColorPicker(ZQColorPicker *picker);
    void loadSettings();
    void saveSettings();
    void reset();
    void setButtonEnabled(ColorPickerButton button, bool enabled);
    void setEnabledButtons(int mask);
    void setButtonsForColor(const ZQColor &color);

signals:
    void clearPreviousSelection();

protected slots:
    void updateColorPickerDisplay();
    void updateNChannelWidgetDisplay();
    void addToFavoritesButtonClicked();
    void updatePickerButtons(int selectedPickerIndex, bool enableSliders);

private:
    struct Ui
    {
        QFrame *buttonsFrame = nullptr;
        QToolButton *showRgbPickerButton = nullptr;
        QToolButton *showWhitePickerButton = nullptr;
        QFrame *buttonDivider = nullptr;
        QToolButton *showNChannelPickerButton = nullptr;
        QToolButton *addToFavoritesButton = nullptr;
    };

    void buildForm();
    void updateButtonVisibility();
    void updateButtonControlledDisplays();
    void activateCheckedPage();

    Ui *ui;
    ZQColorPicker *m_colorPicker = nullptr;
    bool m_rgbPickerButtonEnabled = true;
    bool m_whitePickerButtonEnabled = true;
    bool m_nChannelPickerButtonEnabled = true;
    bool m_addToFavoritesButtonEnabled = true;
};

} // namespace ZQColorPickerLib
