#include "LightSim.h"

LightSim::LightSim(MapModel *model, QWidget *parent, const QString &title, bool modal)
    : QDialog(parent)
    , m_mapModel(model)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setModal(modal);
}

MapModel *LightSim::getMapModel() const
{
    return m_mapModel;
}

void LightSim::handleSelectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                            const QList<QString> &networks)
{
    Q_UNUSED(supplies)
    Q_UNUSED(networks)
    m_fixtures = fixtures;
}

void LightSim::updateLights()
{
    update();
}
