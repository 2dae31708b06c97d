/*
 * Shows the selected fixtures as dots in a zoomable graphics scene, over the map's picture where
 * there is one. A selection is resolved to lights through the map model, and updateScene then adds
 * and removes dots until m_lights matches it. Repeated calls to updateLights refresh the dots,
 * thinned out by a counter. The position bounds gathered while dots are added set both the scene's
 * size and the first zoom. The map model is used but not owned, and may be null.
 */
#include "LightSim.h"


#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"
#include "OutputPausedNotice.h"
#include "SimLight.h"

#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPixmap>
#include <QResizeEvent>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
const char *const s_zoomButtonStyle = "QToolButton { border: 1px solid black;}";
constexpr double ZOOM_STEP = 0.1;
constexpr double ZOOM_MAX = 20.0;
constexpr int BUTTON_SIZE = 24;
} // namespace

LightSim::LightSim(MapModel *model, QWidget *parent, const QString &title, bool modal)
    : QDialog(parent)
    , m_mapModel(model)
{
    setObjectName(QStringLiteral("LightSim"));
    setWindowTitle(QStringLiteral("Simulation"));
    resize(302, 308);
    setSizeGripEnabled(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_vboxLayout = new QVBoxLayout(this);
    m_vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    m_vboxLayout->setContentsMargins(0, 0, 0, 0);
    m_simFrame = new QFrame(this);
    m_simFrame->setObjectName(QStringLiteral("m_simFrame"));
    m_simFrame->setFrameShape(QFrame::StyledPanel);
    m_simFrame->setFrameShadow(QFrame::Raised);
    m_simFrame->setMinimumSize(300, 300);
    m_outputPausedNotice = new OutputPausedNotice(this);
    m_vboxLayout->addWidget(m_outputPausedNotice);
    m_vboxLayout->addWidget(m_simFrame);

    setAttribute(Qt::WA_DeleteOnClose);
    setModal(modal);
    setWindowTitle(title);

    // Without a model or a readable picture the pixmap is null and its size is 0. As the bounds
    // also start at 0, the scene then begins as a square of SceneMargin, 20 by 20, until
    // updateScene enlarges it.
    const QPixmap image(m_mapModel ? m_mapModel->getImageFile() : QString());
    const double width = image.width() > m_maxX ? image.width() : m_maxX + SceneMargin;
    const double height = image.height() > m_maxY ? image.height() : m_maxY + SceneMargin;
    m_scene = new QGraphicsScene(0, 0, int(width), int(height));
    // Dots are added and removed with the selection but never searched by
    // position: no spatial index to keep.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);

    m_frameLayout = new QVBoxLayout(m_simFrame);
    m_frameLayout->setContentsMargins(0, 0, 0, 0);
    m_view = new QGraphicsView(m_simFrame);
    m_view->setObjectName(QStringLiteral("simView"));
    m_frameLayout->addWidget(m_view);
    m_view->setScene(m_scene);
    m_view->setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing);

    m_zoomInButton = new QToolButton(this);
    m_zoomInButton->setObjectName(QStringLiteral("zoomInButton"));
    m_zoomInButton->setText(QStringLiteral("+"));
    m_zoomInButton->setAutoRepeat(true);
    m_zoomOutButton = new QToolButton(this);
    m_zoomOutButton->setObjectName(QStringLiteral("zoomOutButton"));
    m_zoomOutButton->setText(QStringLiteral("-"));
    m_zoomOutButton->setAutoRepeat(true);
    placeZoomButtons();
    m_zoomInButton->setStyleSheet(QLatin1String(s_zoomButtonStyle));
    m_zoomOutButton->setStyleSheet(QLatin1String(s_zoomButtonStyle));
    connect(m_zoomInButton, &QToolButton::clicked, this, &LightSim::zoomIn);
    connect(m_zoomOutButton, &QToolButton::clicked, this, &LightSim::zoomOut);

    // The map's picture under the dots; jpg pictures are not shown.
    const QString file = m_mapModel ? m_mapModel->getImageFile() : QString();
    // The text after the last dot decides: "plan.png" gives "png". A name without a dot gives an
    // empty extension and no background item. A picture left out here has still given the scene
    // its size above.
    const int dot = int(file.lastIndexOf(QLatin1Char('.')));
    const QString extension = dot < 0 ? QString() : file.mid(dot + 1);
    if (!extension.isEmpty() && extension != QLatin1String("jpg")) {
        auto *background = new QGraphicsPixmapItem(image);
        background->setPos(0, 0);
        m_scene->addItem(background);
        background->show();
    }

    // A deleted light takes its dot along; a cleared map takes all of them.
    if (m_mapModel) {
        // The dots are built on Light pointers, so they have to go when the model drops its
        // lights; otherwise updateLights would go on visiting them.
        connect(m_mapModel, &MapModel::deletedLight, this, &LightSim::dropLight);
        connect(m_mapModel, &MapModel::clearedMap, this, &LightSim::dropAllLights);
    }

    updateLights();
    m_scene->update();
}

LightSim::~LightSim()
{
    // The dots go first, while the scene they were made with still exists. The scene was created
    // without a parent, so it has to be deleted here, and it takes the background picture with it.
    qDeleteAll(m_lights);
    m_lights.clear();
    delete m_view;
    delete m_frameLayout;
    delete m_scene;
}

MapModel *LightSim::getMapModel() const
{
    return m_mapModel;
}

// Places the buttons by hand, as they are in no layout. In a frame 300 wide zoom in starts at x
// 265 and zoom out at 241, which is one button width of 24 to its left. Raising them keeps them
// above the view.
void LightSim::placeZoomButtons()
{
    const int w = m_simFrame->width();
    const int h = m_simFrame->height();
    m_zoomInButton->setGeometry(w - 35, h - 35, BUTTON_SIZE, BUTTON_SIZE);
    m_zoomOutButton->setGeometry(w - 59, h - 35, BUTTON_SIZE, BUTTON_SIZE);
    m_zoomInButton->raise();
    m_zoomOutButton->raise();
}

// Sizes the scene to the picture, or to the farthest light plus a margin if that light is at or
// beyond the picture's edge. With a picture 800 wide, a largest x of 750 keeps 800, while 900
// gives 920.
void LightSim::applySceneRect()
{
    const QPixmap image(m_mapModel ? m_mapModel->getImageFile() : QString());
    const double width = image.width() > m_maxX ? image.width() : m_maxX + SceneMargin;
    const double height = image.height() > m_maxY ? image.height() : m_maxY + SceneMargin;
    m_scene->setSceneRect(0, 0, int(width), int(height));
}

// Turns the selection into one set of lights, so a fixture that is chosen directly and also
// through its port or network counts once. Uids the model does not know are skipped.
void LightSim::handleSelectedDevicesChanged(const QList<quint64> &fixtures,
                                            const QList<std::pair<quint64, int>> &suppliesAndPorts,
                                            const QList<QString> &networks)
{
    if (!m_mapModel)
        return;
    QSet<Light *> lights;
    auto addAllPorts = [&lights](DataSupply *supply) {
        for (int i = 0; i < supply->getPortCount(); ++i) {
            for (Light *light : supply->getLightsOnPort(supply->getPortNumber(i)))
                lights.insert(light);
        }
    };
    for (quint64 uid : fixtures) {
        if (Light *light = m_mapModel->getLight(uid))
            lights.insert(light);
    }
    for (const std::pair<quint64, int> &entry : suppliesAndPorts) {
        DataSupply *supply = m_mapModel->getDataSupply(entry.first);
        if (!supply)
            continue;
        // Index -1 stands for the whole supply. Other indexes count from zero while port numbers
        // count from one, so index 0 asks for port 1.
        if (entry.second == -1) {
            addAllPorts(supply);
        } else {
            for (Light *light : supply->getLightsOnPort(quint8(entry.second + 1)))
                lights.insert(light);
        }
    }
    for (const QString &network : networks) {
        for (DataSupply *supply : m_mapModel->getDataSupplyOnNIC(network))
            addAllPorts(supply);
    }
    updateScene(lights.values());
}

// Brings the dots in line with the given lights. Null entries and lights that are not fixtures are
// passed over, and a dot already shown is kept rather than rebuilt. An empty list removes all
// dots.
void LightSim::updateScene(const QList<Light *> &lights)
{
    QSet<quint64> wanted;
    for (Light *light : lights) {
        if (!light || !light->isFixture())
            continue;
        wanted.insert(light->uid());
        if (m_lights.contains(light->uid()))
            continue;
        // The bounds only ever widen: removing a dot does not shrink them, so the scene keeps its
        // extent when the selection gets smaller. A light's position is read here just once, when
        // its dot is made.
        const Geometry geometry = light->geometry();
        m_maxX = qMax(m_maxX, geometry.x);
        m_minX = qMin(m_minX, geometry.x);
        m_maxY = qMax(m_maxY, geometry.y);
        m_minY = qMin(m_minY, geometry.y);
        m_lights.insert(light->uid(), new SimLight(light, m_scene, 0, DotSize, DotSize));
    }
    for (auto it = m_lights.begin(); it != m_lights.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        // erase() returns the next entry, so the iterator must not be advanced again on this path.
        it = m_lights.erase(it);
    }
    // Has to follow the loop above, which may have moved the bounds.
    applySceneRect();
    updateLights();
    m_scene->update();
}

// For a light without a dot take() returns null, and deleting null does nothing.
void LightSim::dropLight(quint64 uid)
{
    delete m_lights.take(uid);
}

void LightSim::dropAllLights()
{
    qDeleteAll(m_lights);
    m_lights.clear();
}

// While paused, updateLights returns before it counts, so the refresh rhythm resumes where it
// stopped.
void LightSim::pause(bool paused)
{
    m_paused = paused;
}

void LightSim::setCanvasColor(QColor &color)
{
    if (m_scene)
        m_scene->setBackgroundBrush(QBrush(color, Qt::SolidPattern));
}

void LightSim::updateLights()
{
    if (m_paused)
        return;
    // With a refresh count of 4 the calls see 0, 1, 2 and 3 and return; the fifth sees 4, resets
    // the counter and repaints. Calls made from updateScene are counted too.
    const int count = m_refreshCounter++;
    if (m_refreshCount > count)
        return;
    m_refreshCounter = 0;
    // One update of the whole scene first: the dots' own update requests
    // then cost nothing, and the view repaints once.
    m_scene->update();
    // Dots, lights and items lie scattered in memory: each batch first asks
    // for everything it will read, so the loads overlap instead of queueing.
    constexpr int Batch = 32;
    // Holds borrowed pointers for one round. 70 dots are handled as batches of 32, 32 and 6.
    SimLight *batch[Batch];
    auto it = m_lights.cbegin();
    const auto end = m_lights.cend();
    while (it != end) {
        int count = 0;
        for (; count < Batch && it != end; ++it)
            batch[count++] = it.value();
        for (int i = 0; i < count; ++i)
            SimLight::prefetchDot(batch[i]);
        for (int i = 0; i < count; ++i)
            batch[i]->prefetch();
        for (int i = 0; i < count; ++i)
            batch[i]->updateLight();
    }
}

// Zero and negative counts become 1, which repaints on every second call. The counter restarts, so
// a full new interval passes before the next repaint.
void LightSim::setRefreshCount(int count)
{
    m_refreshCount = count <= 0 ? 1 : count;
    m_refreshCounter = 0;
}

// ---------------------------------------------------------------- zoom

void LightSim::applyZoom()
{
    // Replaces the view's transform instead of multiplying it, so m_zoomFactor is the absolute
    // scale.
    m_view->setTransform(QTransform::fromScale(m_zoomFactor, m_zoomFactor));
    m_scene->update();
}

void LightSim::zoomIn()
{
    m_zoomFactor = qMin(m_zoomFactor + ZOOM_STEP, ZOOM_MAX);
    applyZoom();
}

void LightSim::zoomOut()
{
    m_zoomFactor = qMax(m_zoomFactor - ZOOM_STEP, 0.0);
    applyZoom();
}

// Fits the lights into the view once. Later calls do nothing, so showing the window again does not
// discard the user's own zoom.
void LightSim::zoomFit()
{
    if (m_fitted)
        return;
    const QRect visible = m_view->visibleRegion().boundingRect();
    // Adding the smallest x leaves the same gap on the right as on the left. Lights from 100 to
    // 500 give 100 + 500 + 20 = 620, so a view 310 wide gets the factor 0.5.
    const int across = int(m_minX + m_maxX + SceneMargin);
    const int down = int(m_minY + m_maxY + SceneMargin);
    // Lights at negative positions can leave nothing to divide by.
    if (across <= 0 || down <= 0)
        return;
    const double factorX = double(visible.width()) / across;
    const double factorY = double(visible.height()) / down;
    // The smaller factor is the one at which both directions fit.
    m_zoomFactor = qMin(factorX, factorY);
    applyZoom();
    m_fitted = true;
}

void LightSim::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    // A usual wheel notch reports 120, which makes 1.0 here. Only the sign is used, so a notch of
    // 240 in one event also zooms by a single step.
    const double steps = (event->angleDelta().y() / 8) / 15.0;
    if (steps > 0)
        zoomIn();
    else
        zoomOut();
}

void LightSim::resizeEvent(QResizeEvent *event)
{
    Q_UNUSED(event)
    placeZoomButtons();
}

void LightSim::showEvent(QShowEvent *event)
{
    Q_UNUSED(event)
    zoomFit();
}

// Ends the dialog on a plain hide() as well, so that WA_DeleteOnClose takes effect. A caller must
// not keep using the pointer after hiding the window. The signal goes out first, while the window
// is still whole.
void LightSim::hideEvent(QHideEvent *event)
{
    Q_UNUSED(event)
    emit simStateChanged(false);
    accept();
}

void LightSim::setLightOutputPaused(bool paused)
{
    m_outputPausedNotice->setPaused(paused);
}
