#include "EffectsPage.h"

EffectsPage::EffectsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EffectsPage"));
}

void EffectsPage::setMapModel(MapModel *model)
{
    m_mapModel = model;
}

MapModel *EffectsPage::getMapModel() const
{
    return m_mapModel;
}

void EffectsPage::setFrameRate(quint8 framesPerSecond)
{
    m_frameRate = framesPerSecond;
}

quint8 EffectsPage::frameRate() const
{
    return m_frameRate;
}

void EffectsPage::setActive(bool active)
{
    m_active = active;
}

bool EffectsPage::isActive() const
{
    return m_active;
}

void EffectsPage::setPaused(bool paused)
{
    Q_UNUSED(paused) // no effect engine yet
}

void EffectsPage::refreshCurrentPage(const QString &text)
{
    Q_UNUSED(text)
}

void EffectsPage::handleSelectedDevicesChanged(const QList<quint64> &fixtures,
                                               const QList<QPair<quint64, int>> &supplies,
                                               const QList<QString> &networks)
{
    Q_UNUSED(fixtures)
    Q_UNUSED(supplies)
    Q_UNUSED(networks)
}

void EffectsPage::handleDiscoveryOnSelectedEnd(bool active)
{
    m_discoveryActive = active;
}
