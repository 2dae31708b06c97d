/*
 * Declares the fixed-colour editor, which holds its own copy of the colour beside a guarded
 * pointer to the effect it edits, so it can work before an effect is loaded.
 */
#pragma once

#include "KeystraEffectWidget.h"

#include <QPointer>
#include <QString>

#include "KeystraFixedColorEffect.h"

namespace ZQColorPickerLib {
class ZQColorPicker;
class ZQColorPickerButtonsWidget;
} // namespace ZQColorPickerLib

// Editor of a fixed-colour effect: the colour picker with its buttons row.
class KeystraFixedColorEffectWidget : public KeystraEffectWidget
{
    Q_OBJECT

public:
    explicit KeystraFixedColorEffectWidget(QWidget *parent = nullptr, KeystraEffectType kind = FixedColor);

    bool setData(KeystraEffect *effect) override;
    void setColorItemClicked(ZQColor color, QString uid) override;

    QString currentColor() const { return m_currentColor; }

signals:
    void colorChanged(QString color);
    // Passed on from the picker; KeystraEffectsPage connects it to the library tree, which then
    // drops its selection.
    void clearPreviousColorSelection();

public slots:
    void setColor(QString inColor);
    void clearPreviousSelection() override {}
    void handleMainColorChanged(ZQColor color, QString uid);
    void handleComparisonColorChanged(ZQColor color, QString uid);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void takeColor(const ZQColor &color);

    QString m_currentColor;
    ZQColorPickerLib::ZQColorPickerButtonsWidget *m_pickerButtons = nullptr;
    ZQColorPickerLib::ZQColorPicker *m_picker = nullptr;
    // Not owned. QPointer turns null when the effect is deleted, so takeColor can test it before
    // writing.
    QPointer<KeystraFixedColorEffect> m_effect;
};
