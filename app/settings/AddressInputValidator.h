#pragma once

#include <QValidator>

// Input of a dotted-quad IPv4 address. Digits and dots are never refused,
// so the field keeps what was typed (198.51.100.300 stays as typed instead
// of losing its last digit); only four numbers of 0 to 255 are acceptable,
// anything else with digits and dots is intermediate and shown invalid.
class AddressInputValidator : public QValidator
{
    Q_OBJECT

public:
    explicit AddressInputValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};
