#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class MapModel;

// The light simulation window over the map model. It deletes itself when
// closed; the drawing of the lights comes later.
class LightSim : public QDialog
{
    Q_OBJECT

public:
    LightSim(MapModel *model, QWidget *parent, const QString &title, bool modal);

    MapModel *getMapModel() const;

public slots:
    void handleSelectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                      const QList<QString> &networks);
    void updateLights();

private:
    MapModel *m_mapModel;
    QList<quint64> m_fixtures;
};
