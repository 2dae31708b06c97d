#pragma once

#include "PropertyWidget.h"

#include <memory>

// A value the user reads but does not edit: a caption and the value as
// selectable text. It never reports a change.
class PropertyText : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertyText(QWidget *parent = nullptr);
    ~PropertyText() override;

    using PropertyWidget::setValue;

    // The caption only; the property name stays empty.
    void setLabel(QString text);

    void setValue(QString value) override;
    void setToolTip(const QString &text) override;
    // A placeholder value is drawn grey by the style sheet.
    void setPlaceholder(bool placeholder) override;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};
