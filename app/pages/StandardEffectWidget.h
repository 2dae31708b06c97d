#pragma once

#include "ZQColor.h"

#include <QColor>
#include <QString>
#include <QWidget>

class ColorSwatchWidget;
class EffectTimeEditWidget;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace ZQColorPickerLib {
class ZQColorPicker;
class ZQColorPickerButtonsWidget;
}

// The base of the four standard effect editors: the one change signal the
// standard effects page listens to, the add-to-favourites slot, and the
// operations the page reaches the showing editor through. It also holds the
// building blocks the editors share: the form rows, the colour picker and
// the duration box handling.
class StandardEffectWidget : public QWidget
{
    Q_OBJECT

public:
    // The colour library list the picker's favourites go to.
    static const QString FavoritesListName;

    // The controls every editor's form has: intensity and the colour picker.
    struct EditorForm
    {
        QLabel *m_labelIntensity = nullptr;
        QSpinBox *m_spinBoxIntensity = nullptr;
        QSlider *m_sliderIntensity = nullptr;
        ZQColorPickerLib::ZQColorPickerButtonsWidget *m_colorPickerButtons = nullptr;
        ZQColorPickerLib::ZQColorPicker *m_colorPicker = nullptr;
    };

    explicit StandardEffectWidget(QWidget *parent = nullptr);
    ~StandardEffectWidget() override;

    virtual int getIntensity() = 0;
    virtual void clearPreviousSelection() {}
    virtual void setColorItemClicked(ZQColor color, QString name);

signals:
    void signalEffectChanged();

public slots:
    void handleAddToFavorites(ZQColor color);

protected:
    // Range, start value and tooltip of a spin box and slider pair.
    static void setUpRange(QSpinBox *spinBox, QSlider *slider, int minimum, int maximum, int value,
                           const QString &tooltip);

    template<typename W>
    static W *named(W *widget, const char *name)
    {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    }

    // The editor's column: the form grid on top, returned through grid.
    QVBoxLayout *createFormLayout(QGridLayout *&grid);
    // Puts the label in the first column of the grid row and returns the
    // line that holds the row's controls.
    static QHBoxLayout *row(QGridLayout *grid, int index, QLabel *label);
    // Pushes the row's controls to the left.
    static void closeRow(QHBoxLayout *line);

    // Row 0: the intensity label, percent spin box and slider, 0-100%; the
    // slider follows the spin box.
    void addIntensityRow(QGridLayout *grid, EditorForm *form);
    // A colour row: label, swatch showing color, and its restore button.
    struct SwatchRowNames
    {
        const char *text;
        const char *label;
        const char *swatch;
        const char *restore;
    };
    void addSwatchRow(QGridLayout *grid, int index, const SwatchRowNames &names, const QColor &color, bool selected,
                      QLabel *&label, ColorSwatchWidget *&swatch, QPushButton *&restore);
    // The direction row: forward and reverse in a group box, forward checked.
    void addDirectionRow(QGridLayout *grid, int index, QLabel *&label, QGroupBox *&box, QRadioButton *&forward,
                         QRadioButton *&reverse);
    // A duration box row holding 10 seconds, minimum to maximum.
    void addDurationRow(QGridLayout *grid, int index, const char *text, const char *labelName, const char *editName,
                        int minimum, int maximum, QLabel *&label, EffectTimeEditWidget *&edit);
    // The picker buttons and the picker below the grid, opaque colours only,
    // starting at color; favourites go to the colour library.
    void addColorPicker(QVBoxLayout *outer, const ZQColor &color, EditorForm *form);

    // The spin box follows its slider without echoing back; the effect changed.
    void followSlider(QSpinBox *spinBox, int value);
    // While typing: a count outside minimum..maximum is pulled back in.
    void keepDurationInRange(EffectTimeEditWidget *edit, int minimum, int maximum);
    // On leaving the box: the count is written back in its own form.
    void rewriteDuration(EffectTimeEditWidget *edit);
    // Shows color as the picker's main colour.
    static void showInPicker(ZQColorPickerLib::ZQColorPicker *picker, const ZQColor &color);
    // Puts the swatch and its colour back to value and selects the swatch.
    static void restoreSwatch(ColorSwatchWidget *swatch, ZQColor &color, const QColor &value);
    // Stores a picked colour and shows it on the swatch.
    static void takePickedColor(ColorSwatchWidget *swatch, ZQColor &stored, const ZQColor &color);
};
