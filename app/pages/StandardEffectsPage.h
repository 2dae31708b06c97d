#pragma once

#include "ZQColor.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class CustomRainbowWidget;
class FixedColorWidget;
class QComboBox;
class QLabel;
class QSplitter;
class QStackedWidget;
class StreakWidget;
class SweepWidget;

namespace ZQColorPickerLib {
class ColorTreeAndFilterWidget;
}

// The editing half of the Effects page: an "Effect Type" chooser, one editor
// per standard effect and the colour library beside them. On every change of
// the showing editor it emits the finished effect parameters, the editor's
// intensity applied to its colours.
class StandardEffectsPage : public QWidget
{
    Q_OBJECT

public:
    static const QStringList EffectNames;

    struct Form
    {
        QSplitter *splitter = nullptr;
        QWidget *layoutWidget = nullptr;
        QLabel *m_standardEffectsLabel = nullptr;
        QComboBox *m_standardEffectsComboBox = nullptr;
        QStackedWidget *m_standardEffectsStackedWidget = nullptr;
        FixedColorWidget *m_fixedColorWidget = nullptr;
        CustomRainbowWidget *m_customRainbowWidget = nullptr;
        SweepWidget *m_sweepWidget = nullptr;
        StreakWidget *m_streakWidget = nullptr;
        QWidget *layoutWidget_2 = nullptr;
        ZQColorPickerLib::ColorTreeAndFilterWidget *m_colorTreeAndFilter = nullptr;
    };

    explicit StandardEffectsPage(QWidget *parent = nullptr);
    ~StandardEffectsPage() override;

    // The colour with its HSV value scaled by the factor (0.0 to 1.0).
    static ZQColor applyIntensity(const ZQColor &color, double factor);

    void startEffect();
    void initializeEffects();
    void setEffectPage(int index);
    const Form *form() const { return ui; }

signals:
    void signalEffectIndexChanged(int index);
    void signalFixedColorChanged(ZQColor color);
    void signalCustomRainbowChanged(QString palette, int speed, int width);
    void signalSweepChanged(ZQColor foreground, ZQColor background, int duration, bool reverse);
    void signalStreakChanged(ZQColor background, ZQColor pulse, int duration, int pulseWidth, int forwardTailWidth,
                             int reverseTailWidth, bool reverse, bool wrap);

public slots:
    void handleColorItemClicked(ZQColor color, QString name);
    void handleEffectsIndexChanged(int index);
    void handleFixedColorChanged();
    void handleCustomRainbowChanged();
    void handleSweepChanged();
    void handleStreakChanged();

private:
    // The effect chooser above the stack of the four editors.
    void buildEditorColumn();
    // The colour library beside the editors.
    void buildLibraryColumn();
    // The chooser, the library's clicks and each editor's change signal.
    void connectEditors();

    Form *ui;
};
