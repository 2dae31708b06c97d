/*
 * Edits a duration as text, either with units such as 1h30m or with colons such as 1:30:00, and
 * converts it to whole seconds. The validator restricts what can be typed, but parseTimeString
 * still decides whether the text has a value. secondsToString writes the colon form, which the
 * parser reads back to the same count. setSecondCount remembers the number it shows, and
 * readSecondCount falls back to it when the text cannot be parsed.
 */
#include "EffectTimeEditWidget.h"

#include <QDebug>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <climits>
#include <cmath>

namespace {

// What the field lets the user type.
const QString kUnitPattern = QStringLiteral("(?:\\d*\\.?\\d*\\s*(?:h|hs|hour|hours))?\\s*"
                                            "(?:\\d*\\.?\\d*\\s*(?:m|min|mins|minute|minutes))?\\s*"
                                            "(?:\\d*\\.?\\d*\\s*(?:s|sec|secs|second|seconds))?");
const QString kColonPattern = QStringLiteral("(?:\\d*[\\.,]?\\d*)?:?\\s*(?:\\d*[\\.,]?\\d*)?:?\\s*"
                                             "(?:\\d*[\\.,]?\\d*)?:?\\s*(?:\\d*[\\.,]?\\d*)");

// What the parser reads, once whitespace is gone. The unit words are listed
// longest first so that each part takes its whole word ("1hours", "5mins").
const QRegularExpression kUnitForm(QStringLiteral("^(?:(\\d*\\.?\\d*)(hours|hour|hs|h))?"
                                                  "(?:(\\d*\\.?\\d*)(minutes|minute|mins|min|m))?"
                                                  "(?:(\\d*\\.?\\d*)(seconds|second|secs|sec|s))?$"),
                                   QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kColonForm(QStringLiteral("^(\\d*[\\.,]?\\d*)?:?\\s*(\\d*[\\.,]?\\d*)?:?\\s*"
                                                   "(\\d*[\\.,]?\\d*)?:?\\s*(\\d*[\\.,]?\\d*)$"),
                                    QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kWhitespace(QStringLiteral("\\s"));

// Ordered like the unit groups of kUnitForm; the colon branch indexes it from the end.
constexpr double kUnitSeconds[3] = {3600.0, 60.0, 1.0};

// Empty text leaves ok false and is refused, as is a lone point. The C locale keeps the point as
// decimal separator whatever the user's settings are.
bool toNumber(const QString &text, double &value)
{
    bool ok = false;
    value = text.isEmpty() ? 0.0 : QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value);
}

// Truncates a total of seconds toward zero; false when it leaves the int range.
bool toSeconds(double total, int &seconds)
{
    total = std::trunc(total);
    // The range is checked before the cast, because converting a double outside the int range is
    // undefined. The negated form also rejects NaN.
    if (!(total >= 0.0 && total <= double(INT_MAX)))
        return false;
    seconds = int(total);
    return true;
}

} // namespace

EffectTimeEditWidget::EffectTimeEditWidget(QWidget *parent, int minimumSeconds)
    : QLineEdit(parent)
    , m_minimumSeconds(minimumSeconds)
{
    const QRegularExpression accepted(QStringLiteral("(%1|%2)").arg(kUnitPattern, kColonPattern),
                                      QRegularExpression::CaseInsensitiveOption);
    // The validator only limits typing; the minimum is applied later, in readSecondCount.
    setValidator(new QRegularExpressionValidator(accepted, this));
}

// Leading parts that are zero are left out, but minutes always appear: 3725 gives 1:02:05, 65
// gives 1:05 and 5 gives 0:05. Negative counts show as 0:00.
QString EffectTimeEditWidget::secondsToString(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    const int hours = seconds / 3600;
    const int minutes = seconds % 3600 / 60;
    const int rest = seconds % 60;
    if (hours != 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    if (minutes != 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("0:%1").arg(rest, 2, 10, QLatin1Char('0'));
}

// Failure also returns 0, so callers must look at ok to tell it from a real zero. Blank text
// counts as a valid zero.
int EffectTimeEditWidget::parseTimeString(const QString &text, bool &ok)
{
    ok = false;
    const QString simplified = text.simplified();
    if (simplified.isEmpty()) {
        ok = true;
        return 0;
    }
    QString compact = simplified;
    // The added zero fills a field left empty after a colon and does not change the others: "5:"
    // becomes "5:0", 300 seconds, and "1:30" becomes "1:030", still 90.
    compact.replace(QLatin1Char(':'), QLatin1String(":0"));
    compact.remove(kWhitespace);

    int seconds = 0;
    // Every part of this pattern is optional, so it would match empty text too; blank input has
    // already returned, so a match here has at least one unit.
    const QRegularExpressionMatch units = kUnitForm.match(compact);
    if (units.hasMatch()) {
        double total = 0.0;
        for (int part = 0; part < 3; ++part) {
            // Groups come in pairs, number then unit word: 1 and 2 for hours, 3 and 4 for minutes,
            // 5 and 6 for seconds. For "1h30m" the total is 3600 + 1800 = 5400.
            if (units.capturedLength(2 * part + 2) == 0)
                continue; // this unit is absent
            const QString number = units.captured(2 * part + 1);
            double value = 0.0;
            // A unit word without a number, such as "h", makes the whole text invalid.
            if (number.isEmpty() || !toNumber(number, value))
                return 0;
            total += value * kUnitSeconds[part];
        }
        if (!toSeconds(total, seconds))
            return 0;
        ok = true;
        return seconds;
    }

    const QRegularExpressionMatch colons = kColonForm.match(compact);
    if (colons.hasMatch()) {
        // Non-empty fields from the right are seconds, minutes, hours.
        double total = 0.0;
        int filled = 0;
        // Reading from the right gives the last filled field the weight of seconds however many
        // fields there are: "90" is 90 seconds and "1:02:05" is 5 + 120 + 3600 = 3725.
        for (int field = 4; field >= 1; --field) {
            const QString number = colons.captured(field);
            if (number.isEmpty())
                continue;
            double value = 0.0;
            // A fourth filled field has no unit left, so "1:2:3:4" fails, and the index 2 - filled
            // never goes below zero.
            if (filled == 3 || !toNumber(number, value))
                return 0;
            total += value * kUnitSeconds[2 - filled];
            ++filled;
        }
        if (!toSeconds(total, seconds))
            return 0;
        ok = true;
        return seconds;
    }

    qDebug().noquote() << "Failed to parse simplified time string:" << simplified << " originally:" << text;
    return 0;
}

int EffectTimeEditWidget::readSecondCount() const
{
    bool ok = false;
    const int seconds = parseTimeString(text(), ok);
    // With a minimum of 10, both "0:05" and an empty field read as 10. The fallback count is
    // returned as it was set, without applying the minimum.
    return ok ? qMax(seconds, m_minimumSeconds) : m_secondCount;
}

void EffectTimeEditWidget::setSecondCount(int seconds)
{
    m_secondCount = seconds;
    setText(secondsToString(seconds));
}
