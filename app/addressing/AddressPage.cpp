#include "AddressPage.h"

AddressPage::AddressPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AddressPage"));
}

void AddressPage::setMapModel(MapModel *model)
{
    m_mapModel = model;
}

MapModel *AddressPage::getMapModel() const
{
    return m_mapModel;
}

void AddressPage::setActive(bool active)
{
    m_active = active;
}

bool AddressPage::isActive() const
{
    return m_active;
}

void AddressPage::reset()
{
    m_currentSupply = 0xFFFFFFFFu;
    m_currentPort = -1;
}

void AddressPage::refreshCurrentPage(const QString &text)
{
    Q_UNUSED(text)
}

void AddressPage::handleTreeViewSelectedLightsChanged(const QList<quint64> &fixtures)
{
    m_selectedLights = fixtures;
}

void AddressPage::handleTreeViewSelectedDataSupplysChanged(quint64 supplyUid, int port)
{
    m_currentSupply = supplyUid;
    m_currentPort = port;
}

void AddressPage::handleAddSelectionToMap()
{
}

void AddressPage::handleAddSelectionAtNextAvailable()
{
}

void AddressPage::handleRemoveSelectionFromMap()
{
}

void AddressPage::handleProgramFixtureAddressesCompleted(bool success)
{
    Q_UNUSED(success)
}
