/*
 * Declares an effect whose single colour is set either by setColor, which announces a change, or
 * from JSON, which does not.
 */
#pragma once

#include "KeystraEffect.h"

// One steady colour, held in the colour value's text form.
class KeystraFixedColorEffect : public KeystraEffect
{
    Q_OBJECT
    Q_PROPERTY(QString color READ color WRITE setColor)

public:
    KeystraFixedColorEffect(QObject *parent, KeystraEffectType type);

    static QString getDefaultColorString();

    QString color() const { return m_color; }

    void setDataFromJson(QJsonObject &json) override;
    QJsonObject getDataToJson() const override;

public slots:
    void setColor(const QString &inColor);

private:
    // Starts as the default, "#ff0000"; setColor stores any text unchecked.
    QString m_color;
};
