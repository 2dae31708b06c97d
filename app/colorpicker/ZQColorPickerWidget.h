/*
 * Keeps one current colour with its uid for the whole widget and, beside it, one set of swatches
 * for each of the two picker pages. Colours come in through the public setters and slots, while
 * the protected slots are the entry points for the sliders, pages and swatches inside the form.
 * Results leave through signals, with separate ones for the main colour and for the comparison
 * colours. Two static members are common to all instances, so what one widget puts there is seen
 * by the next.
 */
#pragma once

#include "ColorSwatches.h"
#include "ColorUtils.h"
#include "FixtureData.h"
#include "ZQColor.h"

#include <QList>
#include <QWidget>

#include <array>

// Only pointers to these types appear below, so forward declarations are enough. A source that
// calls into one of them has to include its full header.
class QFrame;
class QShortcut;
class QStackedWidget;
class QVBoxLayout;

namespace ZQColorPickerLib {

class ColorViewWidget;
class IntensitySliderWidget;
class NChannelPickerWidget;
class OpacitySliderWidget;
class RgbPickerWidget;
class WhitePickerWidget;

// The composite picker: the RGB and white pages with their N-channel
// pages, the opacity and intensity sliders and four swatches (main and
// three comparisons). Each page keeps its own set of swatches; the sets of
// the last saved picker are kept for the next picker of the process.
class ZQColorPickerWidget : public QWidget
{
    Q_OBJECT

public:
    // The values double as indexes into the two-element swatch arrays declared below. A third page
    // would need a value of 2 and both arrays made larger, or at(2) would throw.
    enum COLORPICKER_INDEX {
        RGB_PICKER_INDEX = 0,
        WHITE_PICKER_INDEX = 1
    };

    explicit ZQColorPickerWidget(QWidget *parent = nullptr);
    ~ZQColorPickerWidget() override;

    void reset();
    void saveSettings();
    // Returns a copy, so a caller can change the result without touching the widget's colour.
    ZQColor getColor() const { return m_color; }
    QString getUid() const { return m_uid; }
    void setColorAndSelectMainPreview(const ZQColor &color, const QString &uid);

    void activateRgbPicker();
    void activateWhitePicker();
    void activateRgbPickerWithoutNotification();
    void activateWhitePickerWithoutNotification();
    void setPickerIndex(COLORPICKER_INDEX index);
    int getPickerIndex() const;

    void setColorComparisonsEnabled(bool on);
    bool colorComparisonsEnabled() const { return m_colorComparisonsEnabled; }
    void setFullOpacity(bool on);
    void setOpacitySelectorEnabled(bool on);
    void setNChannnelPickerDisplayed(bool on);
    void setColorComparisonSpecs(ZQColor::Spec spec);
    void setFixtureDataList(QList<FixtureData> list);
    void setSelectedProfile(ColorUtils::TintlockProfileID profile, bool tintlock);
    void setNChannelPickerColor(const ZQColor &color, ZQColor::Spec spec);
    void setOpacitySliderWidgetOpacity(int opacity);
    void addCurrentColorToFavorites();
    void initializeNChannelPickers();

    // Static, so a colour can be classified without a picker at hand and the answer can't depend
    // on which page a widget shows.
    static bool treatColorAsRgb(const ZQColor &color);
    static bool treatColorAsWhite(const ZQColor &color);
    bool isNChannelSelectionDisplayed(const ZQColor &color) const;
    void selectCorrectPickerForColor(const ZQColor &color, bool updatePicker);
    void setRgbPickerColor(const ZQColor &color);
    void setWhitePickerColor(const ZQColor &color);
    void setSelectedPickerColor(const ZQColor &color);
    void setPreviewColor(const ZQColor &color, const QString &uid);
    // False, outputs untouched, when no swatch is selected.
    bool getSelectedColor(ZQColor &color, QString &uid) const;
    void eventColorPreviewChanged();
    void newColorPreviewSelected();

    void storeColorSwatchesForPicker(int index);
    void loadColorSwatchesForPicker(int index);
    void initializeColorSwatches();
    void reloadPreviousSwatches();
    void loadPersistentColorSwatches();
    void storePersistentColorSwatches();
    // Only 0 and 1 are valid. at() checks the range and throws std::out_of_range for others; -1
    // becomes a huge unsigned index and throws too. The result is a reference into this widget, so
    // it follows later changes and must not outlive the widget.
    const ColorSwatches &colorSwatches(int index) const { return m_colorSwatches.at(index); }

    RgbPickerWidget *rgbPicker() const;
    WhitePickerWidget *whitePicker() const;
    // Main swatch at 0, comparison swatches at 1 to 3.
    ColorViewWidget *swatch(int index) const;

signals:
    void mainColorChanged(ZQColor color, const QString &uid);
    void comparisonColorChanged(ZQColor color, const QString &uid);
    void colorAddedToFavorites(ZQColor color);
    void pickerSetOnSetColor(int index, bool isNChannel);
    void clearPreviousSelection();

public slots:
    // Two overloads share this name, so a connect() by member pointer has to pick one, for example
    // with qOverload; a plain &ZQColorPickerWidget::setColor is ambiguous.
    void setColor(const ZQColor &color, const QString &uid, bool isLocalColorChange);
    void setColor(const ZQColor &color, const QString &uid);
    void onColorComparisonColorChanged(const ZQColor &color, const QString &uid);

protected slots:
    // Being protected, these slots can't be named by member pointer from unrelated classes, so
    // such connections have to be made inside this class or a subclass.
    void onOpacityChanged(int opacity);
    void onIntensityChanged(int intensity);
    void onMainSwatchSelected();
    void onComparisonSwatch1Selected();
    void onComparisonSwatch2Selected();
    void onComparisonSwatch3Selected();
    void onCopyColorToMainSwatch(ZQColor color, const QString &uid);
    void onComparisonSwatch1Changed(ZQColor color, const QString &uid);
    void onComparisonSwatch2Changed(ZQColor color, const QString &uid);
    void onComparisonSwatch3Changed(ZQColor color, const QString &uid);
    void onAddColorToFavorites(ZQColor color);
    void onRgbPickerColorChanged(ZQColor color, const QString &uid);
    void onWhitePickerColorChanged(ZQColor color, const QString &uid);
    void setIntensity(double intensity);
    // Both parameters are non-const references: a caller has to pass named variables, not
    // temporaries, and must expect that the slot is able to change them.
    void onNChannelPickerColorChanged(ZQColor &color, QString &uid);

private:
    // Every pointer starts as null, so a widget that has not been built yet reads as null and not
    // as a stray address.
    struct Ui
    {
        QStackedWidget *stackedWidget = nullptr;
        QWidget *rgbPickerPage = nullptr;
        RgbPickerWidget *rgbPickerWidget = nullptr;
        QWidget *whitePickerPage = nullptr;
        WhitePickerWidget *whitePickerWidget = nullptr;
        QFrame *commonSlidersFrame = nullptr;
        OpacitySliderWidget *opacitySliderWidget = nullptr;
        IntensitySliderWidget *intensitySliderWidget = nullptr;
        QStackedWidget *nChannelPickerStackedWidget = nullptr;
        QWidget *rgbNChannelPickerPage = nullptr;
        NChannelPickerWidget *rgbNChannelPickerWidget = nullptr;
        QWidget *whiteNChannelPickerPage = nullptr;
        NChannelPickerWidget *whiteNChannelPickerWidget = nullptr;
        ColorViewWidget *mainColorView = nullptr;
        QFrame *colorComparisonFrame = nullptr;
        ColorViewWidget *colorComparison1 = nullptr;
        ColorViewWidget *colorComparison2 = nullptr;
        ColorViewWidget *colorComparison3 = nullptr;
    };

    void buildForm();
    void addPickerPages(QVBoxLayout *mainLayout);
    void addCommonSliders(QVBoxLayout *mainLayout);
    void addNChannelPages(QVBoxLayout *mainLayout);
    void addSwatches(QVBoxLayout *mainLayout);
    void connectWidgets();
    void createShortcuts();
    // The array is returned by value, but it holds pointers, so changes made through it reach the
    // real swatches.
    std::array<ColorViewWidget *, ColorSwatches::Count> swatches() const;
    ColorViewWidget *firstSelectedSwatch() const;
    void selectSwatchColor(ColorViewWidget *swatch);
    void comparisonSwatchChanged(ColorViewWidget *swatch, const ZQColor &color, const QString &uid);

    // The struct is not a QObject, so Qt's parent ownership does not free it; it needs its own
    // delete.
    Ui *ui;
    // getColor() and getUid() read this pair one at a time, so update both before emitting
    // anything that may lead a receiver to ask for them.
    ZQColor m_color;
    QString m_uid;
    // Entry 0 belongs to the RGB page and entry 1 to the white page, matching COLORPICKER_INDEX.
    std::array<ColorSwatches, 2> m_colorSwatches;
    bool m_colorComparisonsEnabled = true;
    // The three shortcuts are null until they are created, so code that can run earlier has to
    // check them.
    QShortcut *m_comparisonShortcut1 = nullptr;
    QShortcut *m_comparisonShortcut2 = nullptr;
    QShortcut *m_comparisonShortcut3 = nullptr;
    bool m_fullOpacity = false;

    // Shared by every composite of the process; process memory only.
    static std::array<ColorSwatches, 2> m_persistentColorSwatches;
    // Neither static has a lock around it, which fits widgets, since Qt confines them to the GUI
    // thread. Each needs exactly one definition in a source file.
    static bool m_initialized;
};

} // namespace ZQColorPickerLib
