#pragma once

#include "PropertyWidget.h"

#include <memory>

// A row that offers an action instead of a value: a caption and one push
// button whose click reports the row's button id.
class PropertyButton : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertyButton(QWidget *parent = nullptr);
    ~PropertyButton() override;

    // Caption, property name and the button's tool tip.
    void setLabel(QString text);
    // Replaces the tool tip that setLabel gave the button.
    void setToolTip(const QString &text) override;
    void setButtonLabel(QString text);
    void setButtonID(int id);

signals:
    void signalButtonClicked(int buttonID);

public slots:
    void handleButtonClicked(bool checked);

private:
    struct Form;
    std::unique_ptr<Form> m_form;
    int m_buttonID = -1;
};
