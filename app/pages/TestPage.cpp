#include "TestPage.h"

TestPage::TestPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TestPage"));
}

void TestPage::setMapModel(MapModel *model)
{
    m_mapModel = model;
}

MapModel *TestPage::getMapModel() const
{
    return m_mapModel;
}

void TestPage::initialize()
{
}

void TestPage::setActive(bool active)
{
    m_active = active;
}

bool TestPage::isActive() const
{
    return m_active;
}

void TestPage::handleSelectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                            const QList<QString> &networks)
{
    Q_UNUSED(fixtures)
    Q_UNUSED(supplies)
    Q_UNUSED(networks)
}
