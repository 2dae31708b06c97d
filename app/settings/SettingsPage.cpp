#include "SettingsPage.h"

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
}

void SettingsPage::setMapModel(MapModel *model)
{
    if (model)
        m_mapModel = model;
}

MapModel *SettingsPage::getMapModel() const
{
    return m_mapModel;
}

void SettingsPage::setActive(bool active)
{
    m_active = active;
}

bool SettingsPage::isActive() const
{
    return m_active;
}

void SettingsPage::setNetworkInformation(const NetworkInfo &network)
{
    Q_UNUSED(network)
}

bool SettingsPage::hasModifications() const
{
    return false;
}

bool SettingsPage::showUnsavedChangesWindow()
{
    return true; // nothing is ever modified yet
}

void SettingsPage::UndoAll()
{
}

bool SettingsPage::ApplyAll()
{
    return true;
}

void SettingsPage::refreshCurrentPage()
{
}

void SettingsPage::handleSelectedDevicesChanged(const QList<quint64> &fixtures,
                                                const QList<QPair<quint64, int>> &supplies,
                                                const QList<QString> &networks)
{
    m_fixtures = fixtures;
    m_supplies = supplies;
    m_networks = networks;
}

void SettingsPage::handleWaitTimer(int milliseconds, const QString &text)
{
    Q_UNUSED(milliseconds)
    Q_UNUSED(text)
}

void SettingsPage::hideNotificationBanner()
{
}

void SettingsPage::handleAddFixturesClicked(bool checked)
{
    Q_UNUSED(checked)
    emit signalShowAddDevicesWindow();
}

void SettingsPage::handleCancelButtonPressed()
{
}
