#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

class KeystraEffect;

// One keypad button scene: the button's path on the keypad and the effect it
// plays, which the scene owns.
class Scene : public QObject
{
    Q_OBJECT

public:
    explicit Scene(QObject *parent = nullptr);
    ~Scene() override;

    KeystraEffect *effect() const { return m_effect; }
    QString url() const { return m_url; }

    // Takes the effect (or none); the effect given up is deleted later.
    void setEffect(KeystraEffect *effect, bool emitChanged);
    void setUrl(const QString &url);

    QJsonObject JsonData(bool unused = false) const;
    // Compact JSON text of JsonData(): "{}" without an effect.
    QString data(bool unused = true) const;

signals:
    void effectChanged(Scene *scene);
    void effectParamsChanged(Scene *scene);

protected slots:
    void handleEffectParamsChanged();

private:
    KeystraEffect *m_effect = nullptr;
    QString m_url;
};

Q_DECLARE_METATYPE(Scene *)
