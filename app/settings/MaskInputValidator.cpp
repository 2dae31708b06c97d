#include "MaskInputValidator.h"

MaskInputValidator::MaskInputValidator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State MaskInputValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (isDeviceForm(input))
        return Acceptable;
    for (const QChar c : qAsConst(input)) {
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return Invalid;
    }
    return Intermediate;
}

bool MaskInputValidator::isDeviceForm(const QString &text)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    text.toUInt(&ok, 10);
    return ok;
}
