/*
 * Owns one effect at a time, relays its parameter changes with the scene as argument, and renders
 * the effect as JSON.
 */
#include "Scene.h"

#include "KeystraEffect.h"

#include <QJsonDocument>

Scene::Scene(QObject *parent)
    : QObject(parent)
{
}

Scene::~Scene()
{
    delete m_effect;
}

void Scene::setEffect(KeystraEffect *effect, bool emitChanged)
{
    if (effect == m_effect)
        return; // the held effect must not be scheduled for deletion
    if (m_effect) {
        // deleteLater() frees the old effect only when control returns to the event loop;
        // disconnecting first keeps its late changes from being reported as this scene's.
        disconnect(m_effect, nullptr, this, nullptr);
        m_effect->deleteLater();
    }
    m_effect = effect;
    if (!m_effect)
        return;
    connect(m_effect, &KeystraEffect::effectParamsChanged, this, &Scene::handleEffectParamsChanged);
    if (emitChanged)
        emit effectChanged(this);
}

void Scene::setUrl(const QString &url)
{
    m_url = url;
}

QJsonObject Scene::JsonData(bool) const
{
    return m_effect ? m_effect->getDataToJson() : QJsonObject();
}

QString Scene::data(bool) const
{
    return QString::fromUtf8(QJsonDocument(JsonData(false)).toJson(QJsonDocument::Compact));
}

void Scene::handleEffectParamsChanged()
{
    emit effectParamsChanged(this);
}
