/*
 * Adds a colour list to the base wash, with a change signal for the property and its own JSON
 * reading and writing.
 */
#pragma once

#include "ColorWashEffect.h"

#include <QList>
#include <QString>

// A wash through up to six chosen colours.
class CustomWashEffect : public ColorWashEffect
{
    Q_OBJECT
    Q_PROPERTY(QList<QString> colorList READ colorList WRITE setColorList NOTIFY colorListChanged)

public:
    // Caps the colours read from and written to JSON, not the list itself.
    static constexpr int MaxColors = 6;

    CustomWashEffect(QObject *parent, KeystraEffectType type);

    QList<QString> colorList() const { return m_colorList; }

    void setDataFromJson(QJsonObject &json) override;
    QJsonObject getDataToJson() const override;

public slots:
    void setColorList(const QList<QString> &colorList);

signals:
    void colorListChanged();

private:
    QList<QString> m_colorList;
};
