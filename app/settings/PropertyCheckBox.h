#pragma once

#include "PropertyWidget.h"

#include <memory>

// An on/off property, exchanged as "1" or "0". A value that is not a number
// (the "--" marker of differing devices) shows the box partly checked.
class PropertyCheckBox : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertyCheckBox(QWidget *parent = nullptr);
    ~PropertyCheckBox() override;

    using PropertyWidget::setValue;

    void setLabel(QString text);
    void setPropertyName(QString name);

    void setValue(QString value) override;
    bool isModified() const override;
    void setToolTip(const QString &text) override;

public slots:
    void onReset() override;
    void onApply() override;

private slots:
    void onCheckStateChanged(Qt::CheckState state);
    void onUndo();

private:
    void drawModified(bool modified);
    void showState(Qt::CheckState state);

    struct Form;
    std::unique_ptr<Form> m_form;
    Qt::CheckState m_loadedState = Qt::Unchecked;
};
