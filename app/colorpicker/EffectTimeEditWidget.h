#pragma once

#include <QLineEdit>

// A one-line field for a duration in whole seconds. It takes a unit form
// ("1h 2m 3s") or a colon form ("1:02:03") and shows values back in the
// colon form.
class EffectTimeEditWidget : public QLineEdit
{
    Q_OBJECT

public:
    EffectTimeEditWidget(QWidget *parent, int minimumSeconds);

    // "H:mm:ss", "m:ss" or "0:ss"; the hours are not wrapped at a day and a
    // negative count shows as 0:00.
    static QString secondsToString(int seconds);
    // The seconds a text gives. Fractional parts count before the total is
    // truncated (1.9m is 114). Fails (0, ok false) on texts of neither form,
    // four colon fields, or totals beyond the int range.
    static int parseTimeString(const QString &text, bool &ok);

    // The parsed text, at least the minimum; the last set value when the text
    // does not parse.
    int readSecondCount() const;
    void setSecondCount(int seconds);

private:
    int m_secondCount = 1;
    int m_minimumSeconds;
};
