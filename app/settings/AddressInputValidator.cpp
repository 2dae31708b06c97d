#include "AddressInputValidator.h"

#include "dictionary/UtilitiesConstants.h"

AddressInputValidator::AddressInputValidator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State AddressInputValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (IP_ADDRESS_REGEX.match(input).hasMatch())
        return Acceptable;
    for (const QChar c : qAsConst(input)) {
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return Invalid;
    }
    return Intermediate;
}
