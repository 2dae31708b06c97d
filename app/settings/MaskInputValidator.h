#pragma once

#include <QValidator>

// Input of a subnet mask in the device's form: one decimal number of 0 to
// 4294967295. Digits and dots are never refused, so a dotted mask stays as
// typed; it is intermediate, shown invalid and refused on apply.
class MaskInputValidator : public QValidator
{
    Q_OBJECT

public:
    explicit MaskInputValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Whether the text is a mask in the device's form.
    static bool isDeviceForm(const QString &text);
};
