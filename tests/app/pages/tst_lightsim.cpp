// The light simulation window: which fixtures of the selection become dots,
// where the dots lie, how they are filled (white-only fixtures as grey), the
// repaint throttle, zoom, the background picture, and the end of the window
// when it is hidden. A light the map model deletes loses its dot.
#include "LightSim.h"
#include "SimLight.h"
#include "TestPageKit.h"

#include "ZQColorPickerUtils.h"

#include <QFrame>
#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

using TestPageKit::Installation;
using Ports = QList<QPair<quint64, int>>;

namespace {
// The two supplies that init() adds. The selection rows name them by these uids, while 0x888 in
// those rows has to stay a uid that no supply carries.
constexpr quint64 SUPPLY = 0xA1;
constexpr quint64 OTHER = 0xB1;
} // namespace

// Drives the light simulation window against a small installation built anew for each test. A test
// usually prepares lights in the model, calls makeSim(), feeds the window a selection and then
// compares the ellipse items in its scene with the lights behind them. Colours reach a dot only
// through updateLights(), which is throttled, whereas moves and deletions in the model show
// without it. The window works on the model owned by m_net, so the window has to go first.
class tst_LightSim : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these private slots by name: initTestCase() once, init() and cleanup() around
    // each test and each of its data rows. A slot ending in _data fills the rows for the slot of
    // the same name without that ending.
    void initTestCase();
    void init();
    void cleanup();
    void emptyWindow();
    void oneFixture();
    void selection_data();
    void selection();
    void deselectKeepsBounds();
    void refreshThrottle();
    void fill_data();
    void fill();
    void fillWithoutScreenColor();
    void zoomSteps();
    void wheel_data();
    void wheel();
    void movedFixtureMovesDot();
    void backgroundPicture_data();
    void backgroundPicture();
    void hidingEndsWindow();
    void deletedLightLosesDot();
    void clearedMapDropsAllDots();

private:
    // Builds the window without a parent and keeps it in m_sim. What the constructor reads from
    // the model, such as the background picture, must be set before this call. Call it again only
    // once the earlier window is gone, because the pointer is simply overwritten.
    LightSim *makeSim()
    {
        m_sim = new LightSim(&m_net->model, nullptr, QStringLiteral("Light Simulation"), false);
        return m_sim;
    }
    // Collects the ellipses straight from the scene, as a check independent of shownLights(). The
    // cast goes by item type, so a background pixmap is passed over. The result follows stacking
    // order, not uid, so tests use its size or its sole entry.
    static QList<QGraphicsEllipseItem *> dots(const LightSim *sim)
    {
        QList<QGraphicsEllipseItem *> out;
        for (QGraphicsItem *item : sim->scene()->items())
            if (auto *e = qgraphicsitem_cast<QGraphicsEllipseItem *>(item))
                out.append(e);
        return out;
    }
    // The light must have a dot: simLight() gives null for a light that is not shown, and the
    // result is dereferenced here.
    QColor brushOf(quint64 uid) const { return m_sim->simLight(uid)->item()->brush().color(); }

    std::unique_ptr<Installation> m_net;
    // A guarded pointer, because the window can delete itself after being hidden. It then reads
    // null, which hidingEndsWindow() waits for and cleanup() can delete without effect.
    QPointer<LightSim> m_sim;
    // Shared by all rows of the run, so the picture files in it need names that tell the rows
    // apart.
    QTemporaryDir m_dir;
};

void tst_LightSim::initTestCase()
{
    TestPageKit::useFixedFont();
}

// Places the lights by uid, supply, port index and position. The positions matter to later
// numbers: x = 300 of 0x103 and y = 50 of 0x101 set the scene bounds of 320 x 70 when the whole
// first supply is selected.
void tst_LightSim::init()
{
    m_net = std::make_unique<Installation>();
    DataSupply *a = m_net->addSupply(SUPPLY, QStringLiteral("10.0.0.11"), 2);
    DataSupply *b = m_net->addSupply(OTHER, QStringLiteral("10.0.0.12"), 1, 0x00150002, QStringLiteral("10.1.0.1"));
    m_net->addLight(0x101, a, 0, 100, 50);
    m_net->addLight(0x102, a, 0, 20, 30);
    m_net->addLight(0x103, a, 1, 300, 10);
    m_net->addLight(0x201, b, 0, 40, 400);
    // A node that is not a fixture of its own.
    Light *node = m_net->addLight(0x104, a, 1, 500, 500);
    // This property is what keeps 0x104 from being drawn. At 500, 500 it lies outside the other
    // lights of its supply, so drawing it would also upset the expected bounds.
    node->setProperty(QStringLiteral("Device Info"), QStringLiteral("PX f.0000 node"));
}

// The window goes before the installation, since it was given a pointer to the model inside it.
void tst_LightSim::cleanup()
{
    delete m_sim.data();
    m_net.reset();
}

void tst_LightSim::emptyWindow()
{
    makeSim();
    QCOMPARE(m_sim->objectName(), QStringLiteral("LightSim"));
    QCOMPARE(m_sim->windowTitle(), QStringLiteral("Light Simulation"));
    QVERIFY(m_sim->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!m_sim->isModal());
    QVERIFY(!m_sim->isSizeGripEnabled());
    QCOMPARE(m_sim->size(), QSize(302, 308));
    auto *frame = m_sim->findChild<QFrame *>(QStringLiteral("m_simFrame"));
    QVERIFY(frame);
    QCOMPARE(frame->minimumSize(), QSize(300, 300));
    QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
    QCOMPARE(frame->frameShadow(), QFrame::Raised);
    // With no lights the bounds are zero, which leaves just the margin of 20 on each axis.
    QCOMPARE(m_sim->scene()->sceneRect(), QRectF(0, 0, 20, 20));
    QCOMPARE(m_sim->zoomInButton()->text(), QStringLiteral("+"));
    QCOMPARE(m_sim->zoomOutButton()->text(), QStringLiteral("-"));
    for (QToolButton *button : {m_sim->zoomInButton(), m_sim->zoomOutButton()}) {
        QVERIFY(button->autoRepeat());
        QCOMPARE(button->styleSheet(), QStringLiteral("QToolButton { border: 1px solid black;}"));
        QCOMPARE(button->parentWidget(), m_sim.data());
    }

    m_sim->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sim));
    // Taken after the window is exposed, when the layout has given the frame its real size.
    const QSize f = frame->size();
    QCOMPARE(m_sim->zoomInButton()->geometry(), QRect(f.width() - 35, f.height() - 35, 24, 24));
    // The zoom-out button touches the left edge of the zoom-in button: 59 is 35 plus the width of
    // 24.
    QCOMPARE(m_sim->zoomOutButton()->geometry(), QRect(f.width() - 59, f.height() - 35, 24, 24));
    // The fit to empty bounds divides by 10000000 + 0 + 20.
    const QRect visible = m_sim->view()->visibleRegion().boundingRect();
    // An empty region would make the expected fit meaningless. With a visible side of 300, for
    // example, the fit is about 0.00003, so the first click of 0.1 practically sets the zoom by
    // itself.
    QVERIFY(!visible.isEmpty());
    const double fit = qMin(visible.width(), visible.height()) / 10000020.0;
    QCOMPARE(m_sim->zoomFactor(), fit);
    m_sim->zoomInButton()->click();
    QCOMPARE(m_sim->zoomFactor(), fit + 0.1);
    QCOMPARE(m_sim->view()->transform(), QTransform::fromScale(fit + 0.1, fit + 0.1));
    // Buttons follow a resize.
    m_sim->resize(500, 420);
    // Lets the event loop deliver the resize and layout events before the buttons are measured.
    QTest::qWait(10);
    QCOMPARE(m_sim->zoomInButton()->geometry(), QRect(frame->width() - 35, frame->height() - 35, 24, 24));
}

void tst_LightSim::oneFixture()
{
    makeSim();
    m_sim->handleSelectedDevicesChanged({0x101}, {}, {});
    const QList<QGraphicsEllipseItem *> shown = dots(m_sim);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->rect(), QRectF(0, 0, 10, 10));
    // A dot lies 10 right of and 10 below its light's position: 100 + 10 and 50 + 10.
    QCOMPARE(shown.first()->pos(), QPointF(110, 60));
    // The bounding rectangle of an ellipse item includes half of its pen, here 0.5 on each side,
    // so its corner is at 109.5, 59.5.
    QCOMPARE(shown.first()->sceneBoundingRect().topLeft() + QPointF(0.5, 0.5), QPointF(110, 60));
    QVERIFY(m_sim->scene()->sceneRect().width() >= 120);
    QVERIFY(m_sim->scene()->sceneRect().height() >= 70);
    // The scene ends where the dot ends: 110 + 10 = 120 across and 60 + 10 = 70 down.
    QCOMPARE(m_sim->scene()->sceneRect(), QRectF(0, 0, 120, 70));
    // A new dot is black until its first repaint.
    QCOMPARE(shown.first()->brush(), QBrush(Qt::black, Qt::SolidPattern));
    QCOMPARE(shown.first()->pen().color(), QColor(Qt::black));
    QVERIFY(shown.first()->isVisible());
}

// A supply entry pairs a uid with a port index, where -1 takes all ports. The expected uids must
// be in ascending order, because selection() sorts what it gets before comparing.
void tst_LightSim::selection_data()
{
    QTest::addColumn<QList<quint64>>("fixtures");
    QTest::addColumn<Ports>("supplies");
    QTest::addColumn<QStringList>("networks");
    QTest::addColumn<QList<quint64>>("expected");
    QTest::newRow("supply: fixtures of all its ports, no node")
        << QList<quint64>{} << Ports{{SUPPLY, -1}} << QStringList{} << QList<quint64>{0x101, 0x102, 0x103};
    QTest::newRow("port index 0: port number 1 only")
        << QList<quint64>{} << Ports{{SUPPLY, 0}} << QStringList{} << QList<quint64>{0x101, 0x102};
    QTest::newRow("network row") << QList<quint64>{} << Ports{} << QStringList{"10.1.0.1"}
                                 << QList<quint64>{0x201};
    // Light 0x101 is named twice directly and once more through its port, yet must yield one dot.
    QTest::newRow("fixture twice, with its port")
        << QList<quint64>{0x101, 0x101} << Ports{{SUPPLY, 0}} << QStringList{} << QList<quint64>{0x101, 0x102};
    // Has an unknown entry of each kind: a fixture, a whole supply, a single port and a network.
    QTest::newRow("unknown uids skipped")
        << QList<quint64>{0x999} << Ports{{0x888, -1}, {0x888, 0}} << QStringList{"10.9.9.9"} << QList<quint64>{};
    QTest::newRow("a node alone is not drawn") << QList<quint64>{0x104} << Ports{} << QStringList{}
                                               << QList<quint64>{};
}

void tst_LightSim::selection()
{
    QFETCH(QList<quint64>, fixtures);
    QFETCH(Ports, supplies);
    QFETCH(QStringList, networks);
    QFETCH(QList<quint64>, expected);
    makeSim();
    m_sim->handleSelectedDevicesChanged(fixtures, supplies, networks);
    QList<quint64> shown = m_sim->shownLights();
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, expected);
    // Counting the ellipses as well catches a second dot for the same light, which a list of uids
    // need not reveal.
    QCOMPARE(dots(m_sim).size(), expected.size());
    for (quint64 uid : expected) {
        const Geometry g = m_net->model.getLight(uid)->geometry();
        QCOMPARE(m_sim->simLight(uid)->item()->pos(), QPointF(g.x + 10, g.y + 10));
    }
}

// A new selection replaces the old one, but the scene does not shrink with it. Light 0x101 alone
// would need 120 x 70, and the 320 x 70 of the earlier selection stays.
void tst_LightSim::deselectKeepsBounds()
{
    makeSim();
    m_sim->handleSelectedDevicesChanged({}, {{SUPPLY, -1}}, {});
    QCOMPARE(m_sim->scene()->sceneRect(), QRectF(0, 0, 320, 70));
    SimLight *kept = m_sim->simLight(0x101);
    m_sim->handleSelectedDevicesChanged({0x101}, {}, {});
    QCOMPARE(m_sim->shownLights(), QList<quint64>{0x101});
    QCOMPARE(m_sim->simLight(0x101), kept); // an unchanged light keeps its dot
    QCOMPARE(dots(m_sim).size(), 1);
    QCOMPARE(m_sim->scene()->sceneRect(), QRectF(0, 0, 320, 70));
}

// Counts on which calls a dot takes its new colour. Both the constructor and a selection change
// use up a call, so the loop starts at 3 and the first repaint falls on call 5.
void tst_LightSim::refreshThrottle()
{
    makeSim(); // the constructor's call is the first of the count
    Light *light = m_net->model.getLight(0x101);
    light->setScreenColor(QColor(10, 20, 30), 1);
    m_sim->handleSelectedDevicesChanged({0x101}, {}, {}); // the second
    QList<int> repaints;
    for (int call = 3; call <= 16; ++call) {
        // Each call gets a colour of its own, so a match proves that the repaint happened in this
        // very call and is not left from an earlier one.
        light->setScreenColor(QColor(call, 0, 0), 100 + call);
        m_sim->updateLights();
        if (brushOf(0x101) == QColor(call, 0, 0))
            repaints << call;
    }
    QCOMPARE(repaints, QList<int>({5, 10, 15}));
    // A count of 0 is raised to 1, and 1 still means a repaint on every second call, not on each.
    // Other tests therefore call updateLights() twice after this setting.
    m_sim->setRefreshCount(0);
    QCOMPARE(m_sim->refreshCount(), 1);
    repaints.clear();
    for (int call = 1; call <= 6; ++call) {
        light->setScreenColor(QColor(0, call, 0), 200 + call);
        m_sim->updateLights();
        if (brushOf(0x101) == QColor(0, call, 0))
            repaints << call;
    }
    QCOMPARE(repaints, QList<int>({2, 4, 6}));
    // Paused: nothing repaints and nothing counts.
    m_sim->pause(true);
    light->setScreenColor(QColor(0, 0, 99), 300);
    for (int i = 0; i < 4; ++i)
        m_sim->updateLights();
    // Four calls would have brought two repaints, so the colour of call 6 shows that the pause
    // held.
    QCOMPARE(brushOf(0x101), QColor(0, 6, 0));
}

// Greys are weighted (11 x red + 16 x green + 5 x blue) / 32, rounded down: pure red gives 2805 /
// 32 = 87 and pure blue 1275 / 32 = 39. A Yxy value switches the grey off for io mode 16 and yW4,
// but not for a single channel.
void tst_LightSim::fill_data()
{
    QTest::addColumn<int>("chemistry");
    QTest::addColumn<int>("ioMode");
    QTest::addColumn<int>("profile");
    QTest::addColumn<bool>("yxyValue");
    QTest::addColumn<QColor>("screen");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("single channel, pure red") << 7 << 0 << 0 << false << QColor(255, 0, 0) << QColor(87, 87, 87);
    QTest::newRow("single channel, white") << 7 << 0 << 0 << false << QColor(255, 255, 255)
                                           << QColor(255, 255, 255);
    QTest::newRow("single channel with a Yxy value") << 7 << 0 << 0 << true << QColor(0, 0, 255) << QColor(39, 39, 39);
    // g = 100 / 2 = 50: (11 x 200 + 16 x 50 + 5 x 50) / 32 = 101
    QTest::newRow("io mode 16") << 0 << 16 << 0 << false << QColor(200, 100, 30) << QColor(101, 101, 101);
    QTest::newRow("io mode 20") << 0 << 20 << 0 << false << QColor(200, 100, 30) << QColor(101, 101, 101);
    QTest::newRow("io mode 16 with a Yxy value") << 0 << 16 << 0 << true << QColor(200, 100, 30)
                                                 << QColor(200, 100, 30);
    // (11 x 64 + 16 x 128 + 5 x 32) / 32 = 91
    QTest::newRow("tunable white profile 26") << 0 << 0 << 26 << false << QColor(64, 128, 32) << QColor(91, 91, 91);
    QTest::newRow("yW4 chemistry") << 15 << 0 << 0 << false << QColor(64, 128, 32) << QColor(91, 91, 91);
    QTest::newRow("yW4 with a Yxy value") << 15 << 0 << 0 << true << QColor(64, 128, 32) << QColor(64, 128, 32);
    QTest::newRow("colour fixture") << 0 << 0 << 0 << false << QColor(255, 0, 0) << QColor(255, 0, 0);
}

void tst_LightSim::fill()
{
    QFETCH(int, chemistry);
    QFETCH(int, ioMode);
    QFETCH(int, profile);
    QFETCH(bool, yxyValue);
    QFETCH(QColor, screen);
    QFETCH(QColor, expected);
    Light *light = m_net->model.getLight(0x101);
    light->setLedChemistry(unsigned(chemistry));
    light->setTintlockIoMode(ioMode);
    light->setTintlockProfileId(profile);
    // Checks that the chemistry really yields the channel count the row relies on; otherwise a
    // grey could come from the wrong rule.
    if (chemistry == 7)
        QCOMPARE(light->getRawChannelCount(), 1);
    else
        QVERIFY(light->getRawChannelCount() > 1);
    // Two chromaticity numbers make the Yxy kind of value, a QColor the other kind.
    if (yxyValue)
        light->setZQColor(ZQColor(0.3127, 0.3290));
    else
        light->setZQColor(ZQColor(Qt::red));
    makeSim();
    m_sim->setRefreshCount(0);
    m_sim->handleSelectedDevicesChanged({0x101}, {}, {});
    light->setScreenColor(screen, 10);
    // With the count at 1, two calls in a row contain one repaint wherever the counter stands
    // after the selection.
    m_sim->updateLights();
    m_sim->updateLights();
    const QBrush brush = m_sim->simLight(0x101)->item()->brush();
    QCOMPARE(brush.style(), Qt::SolidPattern);
    QCOMPARE(brush.color(), expected);
    QCOMPARE(brush.color().alpha(), 255);
    QCOMPARE(m_sim->simLight(0x101)->item()->pen().color(), QColor(Qt::black));
}

// Covers lights that never got a screen colour. 0x101 falls back to the screen form of its own
// colour value; 0x102 has no value either, and its brush ends up with an invalid colour in place
// of the initial black.
void tst_LightSim::fillWithoutScreenColor()
{
    Light *withValue = m_net->model.getLight(0x101);
    const ZQColor value(QColor(20, 200, 90));
    withValue->setZQColor(value);
    makeSim();
    m_sim->setRefreshCount(0);
    m_sim->handleSelectedDevicesChanged({0x101, 0x102}, {}, {});
    m_sim->updateLights();
    m_sim->updateLights();
    QVERIFY(!withValue->hasScreenColor());
    QCOMPARE(brushOf(0x101), ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(value));
    QVERIFY(!m_net->model.getLight(0x102)->hasZQColor());
    QVERIFY(!brushOf(0x102).isValid());
}

// The window is never shown here, so no fit takes place and the zoom starts at 1.0.
void tst_LightSim::zoomSteps()
{
    makeSim();
    // Ten steps of 0.1 need not land exactly on 0 in floating point, so the eleventh makes the
    // lower limit take hold. One more click then has to leave it at 0.
    for (int i = 0; i < 11; ++i)
        m_sim->zoomOutButton()->click();
    QCOMPARE(m_sim->zoomFactor(), 0.0);
    m_sim->zoomOutButton()->click();
    QCOMPARE(m_sim->zoomFactor(), 0.0);
    // From 0, 200 steps of 0.1 reach 20; the other 50 push against the upper limit.
    for (int i = 0; i < 250; ++i)
        m_sim->zoomIn();
    QCOMPARE(m_sim->zoomFactor(), 20.0);
    QCOMPARE(m_sim->view()->transform(), QTransform::fromScale(20, 20));
}

// Only the control key makes the wheel zoom, and one event is one step of 0.1 however large its
// delta. The direction turns at 8, not at 0: a delta of 7 still zooms out and 8 zooms in.
void tst_LightSim::wheel_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("expected");
    QTest::newRow("control, up") << 120 << int(Qt::ControlModifier) << 1.1;
    QTest::newRow("control, big step still one") << 960 << int(Qt::ControlModifier) << 1.1;
    QTest::newRow("control, down") << -120 << int(Qt::ControlModifier) << 0.9;
    QTest::newRow("control, 7 zooms out") << 7 << int(Qt::ControlModifier) << 0.9;
    QTest::newRow("control, -7 zooms out") << -7 << int(Qt::ControlModifier) << 0.9;
    QTest::newRow("control, 8 zooms in") << 8 << int(Qt::ControlModifier) << 1.1;
    QTest::newRow("no modifier") << 120 << int(Qt::NoModifier) << 1.0;
    QTest::newRow("shift only") << -120 << int(Qt::ShiftModifier) << 1.0;
}

void tst_LightSim::wheel()
{
    QFETCH(int, delta);
    QFETCH(int, modifiers);
    QFETCH(double, expected);
    makeSim();
    QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
    // Delivered straight to the dialog and handled before the call returns, so the zoom can be
    // read at once. The unshown window is still at its starting zoom of 1.0.
    QCoreApplication::sendEvent(m_sim, &event);
    QCOMPARE(m_sim->zoomFactor(), expected);
}

void tst_LightSim::movedFixtureMovesDot()
{
    makeSim();
    m_sim->handleSelectedDevicesChanged({0x102}, {}, {});
    Light *light = m_net->model.getLight(0x102);
    Geometry g = light->geometry();
    g.x = 77;
    g.y = 88;
    // The changed copy has to be set back for the model to notice. The dot follows from that
    // alone, with no updateLights() call: 77 + 10 and 88 + 10.
    light->setGeometry(g);
    QCOMPARE(m_sim->simLight(0x102)->item()->pos(), QPointF(87, 98));
}

// The suffix test is case-sensitive: a picture ending in .jpg only sizes the scene, while .JPG is
// drawn like a png.
void tst_LightSim::backgroundPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("png") << "plan.png" << true;
    QTest::newRow("jpg") << "plan.jpg" << false;
    QTest::newRow("JPG is not jpg") << "plan.JPG" << true;
}

void tst_LightSim::backgroundPicture()
{
    QFETCH(QString, name);
    QFETCH(bool, shown);
    QImage plan(400, 90, QImage::Format_RGB32);
    plan.fill(Qt::darkCyan);
    const QString path = m_dir.filePath(name);
    QVERIFY(plan.save(path, name.endsWith(QLatin1String("png")) ? "PNG" : "JPG"));
    // Must come before makeSim(), as the scene is expected to have the picture's size right after
    // construction.
    m_net->model.setImageFile(path);
    makeSim();
    // The picture sizes the scene whether it is shown or not.
    QCOMPARE(m_sim->scene()->sceneRect(), QRectF(0, 0, 400, 90));
    m_sim->handleSelectedDevicesChanged({0x101}, {}, {});
    // Light 0x101 needs 120 x 70, which fits inside the 400 x 90 picture, so the scene does not
    // grow.
    QCOMPARE(m_sim->scene()->sceneRect(), QRectF(0, 0, 400, 90));
    QList<QGraphicsPixmapItem *> pictures;
    for (QGraphicsItem *item : m_sim->scene()->items())
        if (auto *p = qgraphicsitem_cast<QGraphicsPixmapItem *>(item))
            pictures.append(p);
    QCOMPARE(pictures.size(), shown ? 1 : 0);
    // The point 115, 65 is the centre of the dot at 110, 60. The scene lists items from the top
    // down, so the first one is what the user sees there.
    if (shown) {
        QCOMPARE(pictures.first()->pos(), QPointF(0, 0));
        // The dots draw over the picture.
        QCOMPARE(m_sim->scene()->items(QPointF(115, 65)).first(),
                 static_cast<QGraphicsItem *>(m_sim->simLight(0x101)->item()));
    }
}

// Hiding is treated as the end of the window: it reports the state false exactly once, finishes
// the dialog and then deletes it.
void tst_LightSim::hidingEndsWindow()
{
    makeSim();
    QSignalSpy state(m_sim.data(), &LightSim::simStateChanged);
    QSignalSpy finished(m_sim.data(), &QDialog::finished);
    m_sim->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sim));
    m_sim->hide();
    QCOMPARE(state.size(), 1);
    QCOMPARE(state.first().first().toBool(), false);
    QVERIFY(finished.size() >= 1);
    // The deletion is not expected at once, so this keeps the event loop running until the guarded
    // pointer turns null.
    QTRY_VERIFY(m_sim.isNull());
    // A fresh window fits its zoom again.
    makeSim();
    m_sim->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sim));
    // Tells a fitted zoom, about 0.00003 for a side of 300, from the starting value of 1.0.
    QVERIFY(m_sim->zoomFactor() < 0.001);
}

void tst_LightSim::deletedLightLosesDot()
{
    makeSim();
    m_sim->setRefreshCount(0);
    m_sim->handleSelectedDevicesChanged({}, {{SUPPLY, -1}}, {});
    QCOMPARE(dots(m_sim).size(), 3);
    // The dot must vanish with the deletion itself; the checks below come before any
    // updateLights() call.
    m_net->model.deleteLight(0x102);
    QVERIFY(!m_sim->simLight(0x102));
    QCOMPARE(dots(m_sim).size(), 2);
    m_net->model.getLight(0x101)->setScreenColor(QColor(1, 2, 3), 5);
    // The next repaints do not touch the deleted light.
    m_sim->updateLights();
    m_sim->updateLights();
    QCOMPARE(brushOf(0x101), QColor(1, 2, 3));
    QList<quint64> shown = m_sim->shownLights();
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, QList<quint64>({0x101, 0x103}));
    m_sim->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sim));
    // Forces the scene to paint at once, so an item left behind by the deleted light would be
    // touched within this test.
    m_sim->view()->viewport()->repaint();
}

void tst_LightSim::clearedMapDropsAllDots()
{
    makeSim();
    m_sim->handleSelectedDevicesChanged({}, {{SUPPLY, -1}, {OTHER, -1}}, {});
    // Three lights of the first supply and one of the second; the node is again left out.
    QCOMPARE(dots(m_sim).size(), 4);
    QVERIFY(m_net->model.clear());
    QVERIFY(m_sim->shownLights().isEmpty());
    QVERIFY(dots(m_sim).isEmpty());
    // At the default rate of one repaint in five calls, ten calls are sure to include repaints
    // with no lights left.
    for (int i = 0; i < 10; ++i)
        m_sim->updateLights();
    // Lights of the next map are shown as usual.
    DataSupply *supply = m_net->addSupply(0xE1, QStringLiteral("10.0.0.21"), 1);
    m_net->addLight(0x301, supply, 0, 5, 5);
    m_sim->handleSelectedDevicesChanged({0x301}, {}, {});
    QCOMPARE(dots(m_sim).size(), 1);
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_LightSim)
#include "tst_lightsim.moc"
