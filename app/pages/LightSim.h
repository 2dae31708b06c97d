#pragma once

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QHideEvent>
#include <QList>
#include <QPair>
#include <QShowEvent>
#include <QString>

#include <utility>

class Light;
class MapModel;
class OutputPausedNotice;
class QFrame;
class QGraphicsScene;
class QGraphicsView;
class QToolButton;
class QVBoxLayout;
class SimLight;

// The light simulation window: the selected fixtures as small dots at their
// map positions, filled with the colours the running effects give them.
// It repaints on one engine tick out of refresh count + 1, and deletes
// itself when it is hidden or closed.
class LightSim : public QDialog
{
    Q_OBJECT

public:
    static constexpr double DotSize = 10.0;
    static constexpr double SceneMargin = 20.0;

    LightSim(MapModel *model, QWidget *parent, const QString &title, bool modal);
    ~LightSim() override;

    MapModel *getMapModel() const;
    void updateScene(const QList<Light *> &lights);
    void pause(bool paused);
    void setCanvasColor(QColor &color);

    // For tests and the renders.
    QGraphicsScene *scene() const { return m_scene; }
    QGraphicsView *view() const { return m_view; }
    double zoomFactor() const { return m_zoomFactor; }
    int refreshCount() const { return m_refreshCount; }
    SimLight *simLight(quint64 uid) const { return m_lights.value(uid); }
    QList<quint64> shownLights() const { return m_lights.keys(); }
    QToolButton *zoomInButton() const { return m_zoomInButton; }
    QToolButton *zoomOutButton() const { return m_zoomOutButton; }
    // The light output is paused: the window says so.
    void setLightOutputPaused(bool paused);
    OutputPausedNotice *outputPausedNotice() const { return m_outputPausedNotice; }

signals:
    void simStateChanged(bool shown);

public slots:
    void updateLights();
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void setRefreshCount(int count);
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void handleSelectedDevicesChanged(const QList<quint64> &fixtures,
                                      const QList<std::pair<quint64, int>> &suppliesAndPorts,
                                      const QList<QString> &networks);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySceneRect();
    void placeZoomButtons();
    void applyZoom();
    void dropLight(quint64 uid);
    void dropAllLights();

    MapModel *m_mapModel;
    QVBoxLayout *m_vboxLayout = nullptr;
    OutputPausedNotice *m_outputPausedNotice = nullptr;
    QFrame *m_simFrame = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QVBoxLayout *m_frameLayout = nullptr;
    QGraphicsView *m_view = nullptr;
    QToolButton *m_zoomInButton = nullptr;
    QToolButton *m_zoomOutButton = nullptr;
    QHash<quint64, SimLight *> m_lights;
    double m_minX = 10000000;
    double m_maxX = 0;
    double m_minY = 10000000;
    double m_maxY = 0;
    double m_zoomFactor = 1.0;
    int m_refreshCount = 4;
    int m_refreshCounter = 0;
    bool m_paused = false;
    bool m_fitted = false;
};
