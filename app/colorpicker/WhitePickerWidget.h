/*
 * Declares the page on which a white is chosen by temperature, tint or a point on the canvas.
 * Callers set a colour with setColor and an intensity with onIntensityChanged, then listen to
 * colorChanged. The constructor already loads a default colour, so the getters give usable values
 * at once.
 */
#pragma once

#include "ZQColor.h"

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QShortcut;
class QVBoxLayout;

namespace ZQColorPickerLib {

class BlackBodyCurveWidget;
class ColorTempSliderWidget;
class ColorTintSliderWidget;

// The white page: a CCT slider, a tint slider and the black-body canvas,
// kept in step, turned into one Yxy colour whose Y is the page's intensity.
// setColor never emits; each change made on the page emits colorChanged once.
class WhitePickerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WhitePickerWidget(QWidget *parent = nullptr);
    ~WhitePickerWidget() override;

    // color is kept for getColor, while the widgets show the closest valid colour; inWhiteRange is
    // passed on to the canvas only.
    void setColor(ZQColor color, bool inWhiteRange);
    ZQColor getColor() const { return m_color; }
    ZQColor getDisplayColor() const { return m_displayColor; }
    double getIntensity() const { return m_intensity; }
    void setDefaultColor();
    void reset();
    void loadSettings();
    void saveSettings();
    void initializeConnections();

    ColorTempSliderWidget *cctSlider() const;
    ColorTintSliderWidget *tintSlider() const;
    BlackBodyCurveWidget *blackBodyCurve() const;

signals:
    // uid is empty for a colour mixed on the page and comes from the drag data for a dropped one.
    void colorChanged(ZQColor color, const QString &uid);
    // Emitted for a drop, not for a call to onIntensityChanged.
    void intensityChanged(double intensity);

public slots:
    void onIntensityChanged(double intensity);

protected slots:
    void onBlackBodyCurveColorChanged(ZQColor color);
    void onColorTempChanged(int cct);
    void onColorTintChanged(int colorTint);
    void onIncreaseRed();
    void onDecreaseRed();
    void onIncreaseGreen();
    void onDecreaseGreen();
    void onIncreaseBlue();
    void onDecreaseBlue();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Pointers only; Qt's parent and layout ownership deletes the objects.
    struct Ui
    {
        QVBoxLayout *verticalLayout = nullptr;
        ColorTempSliderWidget *cctSliderWidget = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        ColorTintSliderWidget *tintSliderWidget = nullptr;
        QFrame *frame = nullptr;
        BlackBodyCurveWidget *blackBodyCurveWidget = nullptr;
    };

    void setupUi();
    void eventColorChanged(ZQColor color, const QString &uid);
    void eventIntensityChanged(double intensity);
    // Rebuilds both colours from the slider values and emits colorChanged.
    void updateColor(int cct, int tint, double intensity);
    void updateCCTAndTintSliders(ZQColor color);
    void setBlackBodyCurveWidgetColor(ZQColor color, bool inWhiteRange);
    void initializeShortcuts();

    // Owned by this page and deleted in the destructor.
    Ui *ui;
    ZQColor m_color;
    // What the sliders and canvas show; equal to m_color after a change by slider or canvas.
    ZQColor m_displayColor;
    // Y for every colour built on the page, whichever control moved.
    double m_intensity = 1.0;
    QShortcut *m_increaseRed = nullptr;
    QShortcut *m_decreaseRed = nullptr;
    QShortcut *m_increaseGreen = nullptr;
    QShortcut *m_decreaseGreen = nullptr;
    QShortcut *m_increaseBlue = nullptr;
    QShortcut *m_decreaseBlue = nullptr;
};

} // namespace ZQColorPickerLib
