/*
 * Checks which colour references the RGB and the white picker page accept as drops, what they emit
 * and keep afterwards, and when a mouse move on the zoom grid starts a colour drag. Incoming drops
 * are built as mime data and handed straight to the page, then judged by the event flags, the
 * colorChanged signal and the page's colour. For outgoing drags a callback installed with
 * setDragRunner takes the place of the real drag, so a test can count the calls and read the
 * payload. That callback is set through a static call and refers to locals of the running test, so
 * it has to be removed after each test.
 */
#include "BlackBodyCurveWidget.h"
#include "ColorDrag.h"
#include "ColorLibraryFixture.h"
#include "ColorScreenRepresentation.h"
#include "HsbSpectrumZoomWidget.h"
#include "RgbPickerWidget.h"
#include "WhitePickerWidget.h"

#include <QDrag>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace ZQColorPickerLib;

namespace {

const QString kZq = QStringLiteral("data/x-zqcolor");

// The channel values are fixed, so two results differ only in render type. The drop table relies
// on this: type 0 is expected on the RGB page and type 1 on the white page.
ZQColor nchannel(unsigned renderType)
{
    ZQColor c = ZQColor::fromNChannelF(QList<double>{1.0, 0.2, 0.4, 0.6}, ColorUtils::RGB,
                                       ColorUtils::TintlockProfileID(0), false);
    c.setRenderType(renderType);
    return c;
}

// Starts from the default swatch and replaces only Y, which gives a Yxy colour that the table
// expects the white page to take and the RGB page to refuse.
ZQColor whiteColour(double Y)
{
    ZQColor c = ColorScreenRepresentation::getDefaultxySwatchColor();
    c.setY(Y);
    return c;
}

// The caller owns the result and must keep it alive during dragAndDrop(), because the drag events
// hold only a plain pointer to it.
std::unique_ptr<QMimeData> mimeFor(const QString &reference)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(kZq, reference.toLatin1());
    return mime;
}

// What a drag enter and a drop with the same data did.
struct DropResult
{
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
};

// Hands a drag enter and a drop with the same data (proposed action: copy)
// to the widget's event handler; the application delivers drag events only
// during a real drag.
DropResult dragAndDrop(QWidget *target, const QMimeData *mime)
{
    const QPoint p(10, 10);
    QDragEnterEvent enter(p, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared first so that a true in the result can come only from the widget's handler.
    enter.setAccepted(false);
    // event() is protected in QWidget but public in QObject. The cast makes the call compile, and
    // virtual dispatch still reaches the widget's own override.
    static_cast<QObject *>(target)->event(&enter);
    // Sent even when the enter was refused, so the drop handler has to reach the same verdict by
    // itself.
    QDropEvent drop(QPointF(p), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    static_cast<QObject *>(target)->event(&drop);
    return {enter.isAccepted(), drop.isAccepted(), enter.dropAction()};
}

} // namespace

class tst_PickerPageDrops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pageDrops_data();
    void pageDrops();
    void rgbDropCarriesLibraryUid();
    void whiteDropOrder();
    void gridDrag();
    void gridNoDrag_data();
    void gridNoDrag();
};

void tst_PickerPageDrops::initTestCase()
{
    ColorDrag::setColorDraggingEnabled(true);
}

void tst_PickerPageDrops::cleanup()
{
    // The test lambdas capture locals by reference. Qt Test calls cleanup() even after a failed
    // check has left the test early, so no runner outlives the variables it writes to.
    ColorDrag::setDragRunner(nullptr);
}

// Each of the five colour kinds is tried on both pages and is accepted by exactly one of them. An
// empty reference marks the rows for which pageDrops() sends plain text instead of a colour.
void tst_PickerPageDrops::pageDrops_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("accepted");
    const QString rgb = ZQColor::fromRgb8(10, 200, 30).aName();
    const QString hsv = ZQColor::fromHsv8(100, 50, 200).aName();
    const QString yxy = whiteColour(0.5).aName();
    const QString n0 = nchannel(0).aName();
    const QString n1 = nchannel(1).aName();
    QTest::newRow("rgb page, rgb") << "rgb" << rgb << true;
    QTest::newRow("rgb page, hsv") << "rgb" << hsv << true;
    QTest::newRow("rgb page, yxy") << "rgb" << yxy << false;
    QTest::newRow("rgb page, nchannel 0") << "rgb" << n0 << true;
    QTest::newRow("rgb page, nchannel 1") << "rgb" << n1 << false;
    QTest::newRow("white page, rgb") << "white" << rgb << false;
    QTest::newRow("white page, hsv") << "white" << hsv << false;
    QTest::newRow("white page, yxy") << "white" << yxy << true;
    QTest::newRow("white page, nchannel 0") << "white" << n0 << false;
    QTest::newRow("white page, nchannel 1") << "white" << n1 << true;
    QTest::newRow("rgb page, no colour") << "rgb" << QString() << false;
    QTest::newRow("white page, no colour") << "white" << QString() << false;
}

void tst_PickerPageDrops::pageDrops()
{
    QFETCH(QString, page);
    QFETCH(QString, reference);
    QFETCH(bool, accepted);
    // Declared before the pages, so it exists when they are built and is destroyed after them.
    ColorLibraryFixture f;
    RgbPickerWidget rgbPage;
    WhitePickerWidget whitePage;
    // The two page types are unrelated pointers, so one branch needs the cast to give the
    // conditional expression a common type.
    QWidget *target = page == "rgb" ? static_cast<QWidget *>(&rgbPage) : &whitePage;
    QSignalSpy rgbSpy(&rgbPage, &RgbPickerWidget::colorChanged);
    QSignalSpy whiteSpy(&whitePage, &WhitePickerWidget::colorChanged);
    const ZQColor rgbBefore = rgbPage.getColor();
    const ZQColor whiteBefore = whitePage.getColor();
    std::unique_ptr<QMimeData> mime;
    if (reference.isEmpty()) {
        mime = std::make_unique<QMimeData>();
        mime->setText(QStringLiteral("not a colour"));
    } else {
        mime = mimeFor(reference);
    }
    const auto result = dragAndDrop(target, mime.get());
    QCOMPARE(result.enterAccepted, accepted);
    QCOMPARE(result.dropAccepted, accepted);
    if (accepted)
        QCOMPARE(result.enterAction, Qt::CopyAction); // from another widget: the proposed action
    QSignalSpy &spy = page == "rgb" ? rgbSpy : whiteSpy;
    // An accepted drop emits exactly once, and a refused one emits nothing and leaves the colour
    // as it was.
    QCOMPARE(spy.count(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(spy.at(0).at(0).value<ZQColor>(), ZQColor(reference));
        // The second signal argument is the library uid, empty here because the reference has no
        // uid in front of the colour name.
        QCOMPARE(spy.at(0).at(1).toString(), QString());
    } else if (page == "rgb") {
        QCOMPARE(rgbPage.getColor(), rgbBefore);
    } else {
        QCOMPARE(whitePage.getColor(), whiteBefore);
    }
}

// The dropped reference is the uid directly followed by the colour name, and the page has to split
// it into the two signal arguments. Alpha 90 shows that the emitted colour and the stored colour
// differ.
void tst_PickerPageDrops::rgbDropCarriesLibraryUid()
{
    ColorLibraryFixture f;
    const ZQColor colour = ZQColor::fromRgb8(250, 120, 10, 90);
    const QString uid =
        f.library()->createColor(colour, QString(), QStringLiteral("Project Swatches"), QString(), QString());
    RgbPickerWidget page;
    QSignalSpy spy(&page, &RgbPickerWidget::colorChanged);
    auto mime = mimeFor(uid + colour.aName());
    QVERIFY(dragAndDrop(&page, mime.get()).dropAccepted);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toString(), uid);
    // The dropped colour as read; the page keeps it at alpha 255.
    QCOMPARE(spy.at(0).at(0).value<ZQColor>().alpha8(), 90);
    QCOMPARE(page.getColor().alpha8(), 255);
    QCOMPARE(page.spectrumZoom()->getCenterColor().red8(), 250);
}

// The first value passed to setYxyF() is Y, so a drop with Y = 0.4 must report intensity 0.4. The
// signal carries the colour as dropped, while the page keeps the closest valid one.
void tst_PickerPageDrops::whiteDropOrder()
{
    ColorLibraryFixture f;
    WhitePickerWidget page;
    ZQColor outside;
    outside.setYxyF(0.4, 0.33, 0.56);
    const QString uid = QStringLiteral("{5d2c8f1e-1111-4a4a-9b9b-0123456789ab}");
    QStringList order;
    ZQColor dropped;
    QString droppedUid;
    // A start value that cannot pass for the expected 0.4 if the signal is not emitted.
    double intensity = -1;
    // Both lambdas append to one list, which records the relative order of the two signals;
    // separate spies would give only their counts.
    connect(&page, &WhitePickerWidget::intensityChanged, this, [&](double y) {
        order << QStringLiteral("intensity");
        intensity = y;
    });
    connect(&page, &WhitePickerWidget::colorChanged, this, [&](ZQColor c, const QString &u) {
        order << QStringLiteral("colour");
        dropped = c;
        droppedUid = u;
    });
    auto mime = mimeFor(uid + outside.aName());
    QVERIFY(dragAndDrop(&page, mime.get()).dropAccepted);
    QCOMPARE(order, QStringList({"intensity", "colour"}));
    QCOMPARE(intensity, 0.4);
    QCOMPARE(droppedUid, uid);
    QCOMPARE(dropped.getx(), outside.getx()); // exactly as dropped, not moved
    QCOMPARE(page.getColor(), ColorScreenRepresentation::instance()->getClosestValidxyColor(outside));
    QVERIFY(page.blackBodyCurve()->isInRange());
    QCOMPARE(page.getIntensity(), 0.4);
}

void tst_PickerPageDrops::gridDrag()
{
    ColorLibraryFixture f;
    HsbSpectrumZoomWidget grid;
    grid.resize(200, 200);
    grid.setZoomLevel(1);
    grid.setColor(ZQColor::fromHsv8(200, 100, 180));
    QByteArray payload;
    QObject *parent = nullptr;
    int runs = 0;
    // Payload and parent are read inside the callback, while the drag object is certain to exist.
    ColorDrag::setDragRunner([&](QDrag *drag, Qt::DropActions) {
        ++runs;
        payload = drag->mimeData()->data(kZq);
        parent = drag->parent();
        return Qt::CopyAction;
    });
    QSignalSpy spy(&grid, &HsbSpectrumZoomWidget::colorChanged);
    const QPoint press = grid.getSquareCenter(2, 1);
    // Exactly the start distance, which must already be enough; the "short move" row of
    // gridNoDrag() is one pixel less.
    const QPoint to = press + QPoint(QApplication::startDragDistance(), 0);
    QTest::mousePress(&grid, Qt::LeftButton, Qt::NoModifier, press);
    // A move event has no causing button, so the held left button goes into the second button
    // argument.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), grid.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
    QCOMPARE(runs, 1);
    QCOMPARE(parent, &grid);
    QCOMPARE(QString::fromLatin1(payload), grid.getColorInGrid(2, 1).aName());
    // The press was on column 2, yet no colour is picked and the selection stays at offset 0: a
    // drag must not count as a click.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(grid.getSelectedSquareXOffset(), 0);
}

// The press column holds a cell offset from the grid's centre, not pixels; gridNoDrag() converts
// it with getSquareCenter(). The distance is in pixels.
void tst_PickerPageDrops::gridNoDrag_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("distance");
    QTest::newRow("short move") << QPoint(2, 1) << QApplication::startDragDistance() - 1;
    // From here on the move of 30 pixels exceeds Qt's default start distance of 10, so only the
    // pressed place can prevent the drag.
    QTest::newRow("invalid cell") << QPoint(6, 0) << 30;
    QTest::newRow("left of grid") << QPoint(-7, 0) << 30;
    QTest::newRow("above grid") << QPoint(0, -7) << 30;
    QTest::newRow("below grid") << QPoint(0, 7) << 30;
}

void tst_PickerPageDrops::gridNoDrag()
{
    QFETCH(QPoint, press);
    QFETCH(int, distance);
    ColorLibraryFixture f;
    HsbSpectrumZoomWidget grid;
    grid.resize(200, 200);
    grid.setZoomLevel(1);
    grid.setColor(ZQColor::fromHsv8(330, 100, 180)); // columns past +2 are invalid
    int runs = 0;
    ColorDrag::setDragRunner([&](QDrag *, Qt::DropActions) {
        ++runs;
        return Qt::CopyAction;
    });
    const QPoint at = grid.getSquareCenter(press.x(), press.y());
    const QPoint to = at + QPoint(0, distance);
    QTest::mousePress(&grid, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), grid.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
    QCOMPARE(runs, 0);
}

QTEST_MAIN(tst_PickerPageDrops)
#include "tst_pickerpagedrops.moc"
