#pragma once

#include "PropertyWidget.h"

#include <QRegularExpression>

#include <memory>

// A property edited as text, optionally held to a regular expression.
class PropertyLineEdit : public PropertyWidget
{
    Q_OBJECT

public:
    explicit PropertyLineEdit(QWidget *parent = nullptr);
    ~PropertyLineEdit() override;

    using PropertyWidget::setValue;

    void setLabel(QString text);
    // Keystrokes that can no longer complete a match are refused; text that
    // may still become one is accepted and reported.
    void addValidator(QRegularExpression expression);
    // An address row: every digit and dot typed is kept, and a text that is
    // not four numbers of 0 to 255 is shown invalid.
    void addAddressValidator();
    // A subnet mask row: one decimal number of 0 to 4294967295, the device's
    // form; a dotted mask is kept as typed and shown invalid.
    void addMaskValidator();

    void setValue(QString value) override;
    bool isModified() const override;
    void setToolTip(const QString &text) override;
    void setReadOnly(bool readOnly) override;

public slots:
    void onReset() override;
    void onApply() override;

private slots:
    void onTextChanged();
    void onUndo();

private:
    void drawModified(bool modified);
    void showText(const QString &text);

    struct Form;
    std::unique_ptr<Form> m_form;
    QString m_loadedText;
};
