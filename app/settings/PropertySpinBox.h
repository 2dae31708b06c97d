#pragma once

#include "PropertyWidget.h"

#include <memory>

// A whole number between two limits, optionally shown as 0 to 100 per cent
// of the maximum, with an optional marker text (such as "--") shown one
// below the minimum when the selected devices disagree.
class PropertySpinBox : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertySpinBox(QWidget *parent = nullptr);
    ~PropertySpinBox() override;

    void setLabel(QString text);
    // The property name only; the caption stays.
    void setPropertyName(QString name);
    void setSpecialValue(const QString &text);
    void removeSpecialValue();

    // Percent mode needs a positive maximum; otherwise the row counts plainly.
    void setRange(int min, int max, bool percent) override;
    void setValue(int value) override;
    // A decimal number goes to setValue(int); any other text shows the marker.
    void setValue(QString value) override;
    bool isModified() const override;
    void setToolTip(const QString &text) override;
    void setReadOnly(bool readOnly) override;

    // Keeps the mouse wheel from changing the value; the wheel goes on to
    // the parent widgets.
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void onReset() override;
    void onApply() override;

private slots:
    void onValueChanged();
    void onUndo();

private:
    void drawModified(bool modified);
    int toShown(int deviceValue) const;
    int toDevice(int shownValue) const;
    void showLoadedValue();

    struct Form;
    std::unique_ptr<Form> m_form;
    int m_loadedValue = 0;
    int m_min = 0;
    int m_max = 0;
    bool m_percent = false;
};
