/*
 * Ties the choosers of one page together around a shared colour. Code outside sets and reads the
 * colour, turns choosers on or off and loads or saves the view state; the choosers report through
 * the slots, and colorChanged is the one signal out. The chooser types are only forward-declared,
 * so a caller that uses the pointers from the getters must include their headers.
 */
#pragma once

#include "ZQColor.h"

#include <QWidget>

class QFrame;
class QHBoxLayout;
class QShortcut;
class QSplitter;
class QVBoxLayout;

namespace ZQColorPickerLib {

class HsbSlidersWidget;
class HsbSpectrumWidget;
class HsbSpectrumZoomWidget;
class HsbTintsAndShadesWidget;
class RgbSlidersWidget;
class ZoomControlWidget;

// The RGB page: spectrum, zoomed grid with its zoom control, tints and
// shades, and the RGB and HSB slider panels, kept in step. setColor never
// emits; a pick in one chooser reaches the other four and leaves the page as
// one colorChanged with an empty text (a drop carries the colour's uid).
class RgbPickerWidget : public QWidget
{
    Q_OBJECT

public:
    // QSettings keys; renaming one orphans the value already stored under it.
    static constexpr const char *ZoomLevelKey = "colorPickerZoomLevel";
    static constexpr const char *SplitterStateKey = "colorPickerTopSplitterState";

    explicit RgbPickerWidget(QWidget *parent = nullptr);
    ~RgbPickerWidget() override;

    void setColor(ZQColor color);
    ZQColor getColor() const { return m_color; }
    ZQColor getDisplayColor() const { return m_displayColor; }
    void setDefaultColor();

    void setSpectrumEnabled(bool enabled);
    void setTintsAndShadesEnabled(bool enabled);
    void setSpectrumZoomEnabled(bool enabled);
    void setRgbSlidersEnabled(bool enabled);
    void setColorSelectorHighlightEnabled(bool enabled);

    // Call once the page is built: the constructor neither reads settings nor calls
    // initializeZoom.
    void loadSettings();
    void saveSettings();
    void reset();
    void initializeZoom();

    void setHsbSpectrumWidgetColor(ZQColor color);
    void setHsbTintsAndShadesWidgetColor(ZQColor color);
    void setHsbSpectrumZoomWidgetColor(ZQColor color, bool asCenter);
    void setRGBSlidersWidgetColor(ZQColor color);
    void setHSBSlidersWidgetColor(ZQColor color);
    void updateHsbSpectrumWidgetZoomArea();
    void initializeSpectrumSizing();
    void resetSpectrumSizing();
    void updateWidgetVisibilityAndSizing();
    void updateWidgetHighlightVisibility();
    // Emits colorChanged and changes no state.
    void eventColorChanged(ZQColor color, const QString &uid);

    HsbSpectrumWidget *spectrum() const;
    HsbSpectrumZoomWidget *spectrumZoom() const;
    HsbTintsAndShadesWidget *tintsAndShades() const;
    ZoomControlWidget *zoomControl() const;
    RgbSlidersWidget *rgbSliders() const;
    HsbSlidersWidget *hsbSliders() const;
    QSplitter *splitter() const;

signals:
    void colorChanged(ZQColor color, const QString &uid);

public slots:
    void onSpectrumColorChanged(ZQColor color);
    void onTintsAndShadesColorChanged(ZQColor color);
    void onSpectrumZoomColorChanged(ZQColor color);
    void onSpectrumZoomLevelChanged(int level);
    void onRgbSlidersChanged(ZQColor color);
    void onHsbSlidersChanged(ZQColor color);
    void zoomOut();
    void zoomIn();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Non-owning pointers: the widgets and layouts belong to Qt's parent tree, the struct itself
    // to the page, which deletes it.
    struct Ui
    {
        QVBoxLayout *verticalLayout = nullptr;
        QHBoxLayout *topLayout = nullptr;
        ZoomControlWidget *zoomControlWidget = nullptr;
        QSplitter *splitter = nullptr;
        HsbSpectrumWidget *hsbSpectrumWidget = nullptr;
        HsbSpectrumZoomWidget *hsbSpectrumZoomWidget = nullptr;
        HsbTintsAndShadesWidget *hsbTintsAndShadesWidget = nullptr;
        QFrame *rgbControlsFrame = nullptr;
        QHBoxLayout *controlsLayout = nullptr;
        RgbSlidersWidget *rgbSlidersWidget = nullptr;
        HsbSlidersWidget *hsbSlidersWidget = nullptr;
    };

    // Which chooser a pick came from; it is not set again.
    enum class Chooser {
        Spectrum,
        TintsAndShades,
        Zoom,
        RgbSliders,
        HsbSliders
    };

    void setupUi();
    void initializeConnections();
    void initializeShortcuts();
    // Shares a chooser's pick with the rest; the sender's slot passes its own tag.
    void picked(ZQColor color, Chooser sender);
    int shownChooserCount() const;

    // Allocated before the constructor body runs, which fills it through setupUi.
    Ui *ui;
    // What the setters last asked for, not what is on screen; the splitter and highlight rules
    // count these three.
    bool m_spectrumEnabled = true;
    bool m_tintsAndShadesEnabled = true;
    bool m_spectrumZoomEnabled = true;
    // The colour as given, in its own spec and, when it came through setColor, opaque.
    ZQColor m_color;
    // The colour the choosers show: 16-bit RGB after setColor, the same as m_color after a pick.
    ZQColor m_displayColor;
    QShortcut *m_zoomInShortcut = nullptr;
    QShortcut *m_zoomInPlusShortcut = nullptr;
    QShortcut *m_zoomOutShortcut = nullptr;
};

} // namespace ZQColorPickerLib
