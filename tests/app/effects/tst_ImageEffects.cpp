/*
 * Plays the flash and image effects frame by frame on a small row of lights and compares the
 * colour each light receives with worked-out values. The test pictures carry a number in their red
 * channel, so a recorded colour tells which frame or column was sampled. A test writes its
 * pictures to a temporary directory shared by the class, builds a Row, configures the effect, then
 * calls start() and at(). start() has to come first: it initialises the effect, sets its time
 * origin and attaches the recorder that at() reads.
 */
#include "EffectTestModel.h"
#include "FlashEffect.h"
#include "ImageEffect.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The caller supplies the document because QDom elements only refer to its tree: the returned
// element is usable only while doc lives.
QDomElement parse(QDomDocument &doc, const QString &body)
{
    doc.setContent("<effect>" + body + "</effect>");
    return doc.documentElement();
}

// A solid image whose red channel carries a number.
QImage solid(int w, int h, int red)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(red, 10, 20));
    return image;
}

// Lights on the x axis at the given positions, each its own node.
struct Row
{
    // One light is made for each x. An empty ys puts them all at y 0; otherwise ys needs an entry
    // for every x, as both lists are read with the same index.
    explicit Row(const QList<double> &xs, const QList<double> &ys = {})
        : fixture(int(xs.size()))
    {
        for (int i = 0; i < xs.size(); ++i) {
            Geometry g;
            g.x = xs.at(i);
            g.y = ys.isEmpty() ? 0 : ys.at(i);
            fixture.lights.at(i)->setGeometry(g);
        }
    }
    // Settings that init() reads, such as the image folder, have to be in place before this call.
    // The milliseconds later given to at() count from the origin set here.
    template <typename T>
    void start(T &effect)
    {
        effect.init();
        effect.setRunning(true);
        effect.setStartDateTime(testTime(0));
        recorder.attach(&effect);
    }
    // Clearing first keeps an entry of an earlier frame from passing as one of this frame. The
    // other lights' contributions stay in recorder.seen, so a test can check neighbours without
    // playing another frame.
    Contribution at(Effect &effect, qint64 ms, int light)
    {
        recorder.clear();
        frameAt(&effect, ms);
        return recorder.seen.value(fixture.lights.at(light));
    }
    EffectTestModel fixture;
    Recorder recorder;
};

} // namespace

class tst_ImageEffects : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A folder of frames named as given, frame i solid with red = red[i].
    QString folder(const QString &name, const QStringList &files, const QList<int> &reds, int w = 8, int h = 8)
    {
        // mkpath() also succeeds for an existing folder and leaves its files there, so each set of
        // frames needs a name of its own.
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        for (int i = 0; i < files.size(); ++i)
            solid(w, h, reds.at(i)).save(path + "/" + files.at(i));
        return path;
    }

private slots:
    // Sorted as plain text, frame10 would come before frame2. Numeric order gives red 10, 20, 30
    // at 0, 25 and 50 ms, as a frame lasts 25 ms at the default 40 fps.
    void framesInNumericOrder()
    {
        const QString dir = folder("order", {"frame10.png", "frame2.png", "frame1.png"}, {30, 20, 10});
        Row row({0, 10});
        FlashEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setSmooth(false);
        e.setAnimationDir(dir);
        row.start(e);
        QCOMPARE(e.fileList(), (QStringList{"frame1.png", "frame2.png", "frame10.png"}));
        QCOMPARE(row.at(e, 0, 0).color.red8(), 10);
        QCOMPARE(row.at(e, 25, 0).color.red8(), 20);
        QCOMPARE(row.at(e, 50, 1).color.red8(), 30);
    }

    void loopTiming_data()
    {
        QTest::addColumn<uint>("fps");
        QTest::addColumn<int>("frames");
        QTest::addColumn<uint>("cycle");
        QTest::addColumn<qint64>("restart"); // first step that shows frame 0 again
        QTest::newRow("40 fps, 10 frames") << 40u << 10 << 250u << qint64(250);
        // At 30 fps one frame lasts 1000 / 30 = 33 whole ms, so three frames are over at 99 ms,
        // although the reported cycle is 3 * 1000 / 30 = 100 ms. At 40 fps both values are 250.
        QTest::newRow("30 fps, 3 frames") << 30u << 3 << 100u << qint64(99);
    }
    void loopTiming()
    {
        QFETCH(uint, fps);
        QFETCH(int, frames);
        QFETCH(uint, cycle);
        QFETCH(qint64, restart);
        QStringList files;
        QList<int> reds;
        for (int i = 0; i < frames; ++i) {
            files << QStringLiteral("f%1.png").arg(i);
            reds << 100 + i;
        }
        const QString dir = folder(QStringLiteral("loop%1").arg(fps), files, reds);
        Row row({0, 10});
        FlashEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setSmooth(false);
        e.setFps(fps);
        e.setAnimationDir(dir);
        row.start(e);
        QCOMPARE(e.getCycleTimeMS(), cycle);
        // Integer division matches the table: with 33 ms the loop visits 0, 33 and 66 and stops
        // before 99, where the restart is checked separately.
        const qint64 period = 1000 / fps;
        for (qint64 step = 0; step * period < restart; ++step) {
            row.at(e, step * period, 0);
            QCOMPARE(e.currentFrame(), int(step));
        }
        QCOMPARE(row.at(e, restart, 0).color.red8(), 100);
        QCOMPARE(e.currentFrame(), 0);
    }

    // The middle frame is mixed from a quarter of each neighbour and half of itself. The first and
    // last are shown as they are: mixing would lift the 0 and lower the 201. Preloading must not
    // change the colours.
    void smoothingSparesFirstAndLast()
    {
        const QString dir = folder("smooth", {"a.png", "b.png", "c.png"}, {0, 100, 201});
        Row row({0, 10});
        for (bool preload : {false, true}) {
            FlashEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
            e.setPreload(preload);
            e.setAnimationDir(dir);
            row.start(e);
            QCOMPARE(row.at(e, 0, 0).color.red8(), 0);
            QCOMPARE(row.at(e, 25, 0).color.red8(), 100); // 201 * .25 + (0 * .25 + 100 * .5) = 100.25
            QCOMPARE(row.at(e, 50, 0).color.red8(), 201);
            row.recorder = Recorder();
        }
    }

    void pixelMapping_data()
    {
        QTest::addColumn<double>("xOffset");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("red"); // of the light at the group's maximum x
        // The light at the maximum x takes the last of the 8 columns, 7. Scale 0.5 halves that to
        // 3.5, which falls in column 3, and an offset of 1 pushes it past the right edge, where
        // black is drawn.
        QTest::newRow("last column") << 0.0 << 1.0 << 7;
        QTest::newRow("offset 1 beyond the image") << 1.0 << 1.0 << 0;
        QTest::newRow("half scale") << 0.0 << 0.5 << 3;
    }
    void pixelMapping()
    {
        QFETCH(double, xOffset);
        QFETCH(double, scale);
        QFETCH(int, red);
        // Column c of the frame has red c (c + 1 for c = 0, so black means outside).
        const QString path = m_dir.filePath("columns");
        QDir().mkpath(path);
        QImage image(8, 4, QImage::Format_RGB32);
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 4; ++r)
                image.setPixelColor(c, r, QColor(c, 50, 60));
        image.save(path + "/only.png");
        Row row({0, 70}, {0, 30});
        FlashEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setXOffset(xOffset);
        e.setScale(scale);
        e.setAnimationDir(path);
        row.start(e);
        const Contribution c = row.at(e, 0, 1);
        QCOMPARE(c.color.red8(), red);
        // Green is 50 on every pixel of the picture, column 0 included, so green 0 is what proves
        // that the light fell outside; red 0 alone could also be column 0.
        QCOMPARE(c.color.green8(), red == 0 && xOffset > 0 ? 0 : 50);
        QCOMPARE(e.getOutputSize(), QStringLiteral("70 x 30"));
        QCOMPARE(e.getImageSize(), QStringLiteral("8 x 4"));
    }

    void transparentBlack()
    {
        const QString dir = m_dir.filePath("black");
        QDir().mkpath(dir);
        QImage black(8, 8, QImage::Format_RGB32);
        black.fill(Qt::black);
        black.save(dir + "/k.png");
        Row row({0, 10});
        FlashEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setAnimationDir(dir);
        row.start(e);
        QCOMPARE(row.at(e, 0, 0).color.alphaF(), 1.0); // disabled: paints black
        e.setTransparencyEnabled(true);
        QCOMPARE(row.at(e, 0, 0).color.alphaF(), 0.0);
        e.setTransparency(0.5);
        QCOMPARE(row.at(e, 0, 0).color.alphaF(), 0.0); // the effect's own share not applied
        // Only the alpha differs from the pixel's opaque black, so the key compares alpha too.
        // With no match, the pixel is drawn with just the effect's transparency of 0.5.
        e.setTransparentColor(ZQColor::fromRgb8(0, 0, 0, 128)); // not a pixel's colour
        QVERIFY(qAbs(row.at(e, 0, 0).color.alphaF() - 0.5) < 1e-4);
    }

    // No frame length, no lights' spread, files that do not decode.
    void edges_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("contributions");
        QTest::addColumn<int>("red");
        QTest::newRow("fps 0") << "fps0" << 0 << 0;
        QTest::newRow("fps 1001") << "fps1001" << 0 << 0;
        QTest::newRow("no spread: relative 0") << "flat" << 2 << 200;
        // A frame that cannot be loaded still paints both lights black. ImageEffect differs:
        // outputSizeAndRefusals() expects no contribution at all from a refused file.
        QTest::newRow("not an image: black") << "text" << 2 << 0;
        QTest::newRow("oversize refused: black") << "huge" << 2 << 0;
    }
    void edges()
    {
        QFETCH(QString, setup);
        QFETCH(int, contributions);
        QFETCH(int, red);
        const QString path = m_dir.filePath("edge-" + setup);
        QDir().mkpath(path);
        if (setup == "text") {
            QFile f(path + "/frame.png");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        } else if (setup == "huge") {
            QImage wide(8193, 1, QImage::Format_RGB32);
            wide.fill(QColor(200, 1, 1));
            QVERIFY(wide.save(path + "/wide.png"));
        } else {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(QColor(5, 5, 5));
            // Only the top left pixel has red 200. Both lights of the flat row stand at 5, so the
            // group has no width; relative position 0 is used and leads to this pixel.
            image.setPixelColor(0, 0, QColor(200, 5, 5));
            image.save(path + "/frame.png");
        }
        Row row(setup == "flat" ? QList<double>{5, 5} : QList<double>{0, 10});
        FlashEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setAnimationDir(path);
        if (setup == "fps0")
            e.setFps(0);
        if (setup == "fps1001")
            e.setFps(1001);
        row.start(e);
        row.at(e, 100, 0);
        QCOMPARE(row.recorder.seen.size(), contributions);
        if (contributions)
            QCOMPARE(row.recorder.seen.value(row.fixture.lights.at(1)).color.red8(), red);
        if (setup == "fps0")
            QCOMPARE(e.getCycleTimeMS(), 0u);
    }

    // Values that do not parse leave the defaults in place: 40 fps, smoothing on, preloading off,
    // black as transparent colour, scale 1.
    void flashXml()
    {
        const QString dir = folder("xml", {"1.png", "2.png"}, {1, 2});
        Row row({0, 10});
        QDomDocument doc;
        QDomElement element = parse(doc, "<gid>" + QString::number(EffectTestModel::SelectionUid) +
                                             "</gid><animationdir>" + dir +
                                             "</animationdir><fps>x</fps><smooth>x</smooth><preload>x</preload>"
                                             "<transcolor>bad</transcolor><scale>y</scale>");
        FlashEffect e(&row.fixture.model, 1, &element);
        e.init(); // as the container does: the folder is read now
        QCOMPARE(e.getFps(), 40u);
        QVERIFY(e.getSmooth());
        QVERIFY(!e.getPreload());
        QCOMPARE(e.getTransparentColor(), ZQColor(Qt::black));
        QCOMPARE(e.getScale(), 1.0);
        QVERIFY(e.getAnimationLoaded());
        QCOMPARE(e.getFrameCount(), QStringLiteral("2"));
    }

    // Image scroll: the centre light of three follows the centre point.
    void scrollPath_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("column");
        QTest::newRow("start") << qint64(0) << 0;
        QTest::newRow("after 5 s") << qint64(5000) << 50;
        QTest::newRow("after 10 s") << qint64(10000) << 0;
        QTest::newRow("after 12.5 s") << qint64(12500) << 25;
    }
    // The centre point moves from x 0 to x 100 in 10 s: 5 s gives 100 * 5 / 10 = 50, and 12.5 s is
    // 2.5 s into the second cycle, so 25.
    void scrollPath()
    {
        QFETCH(qint64, at);
        QFETCH(int, column);
        QImage image(128, 4, QImage::Format_RGB32);
        for (int c = 0; c < 128; ++c)
            for (int r = 0; r < 4; ++r)
                image.setPixelColor(c, r, QColor(c, 1, 2));
        const QString file = m_dir.filePath("ramp.png");
        image.save(file);
        // 12 units make one pixel, so the lights get the column offsets -1, 0 and 1 around the
        // centre at 12.
        Row row({0, 12, 24});
        ImageEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setImageFile(file);
        e.setCycleTime(10);
        e.setEndX(100);
        e.setSmooth(false);
        row.start(e);
        QCOMPARE(e.columnOffset(1), 0);
        QCOMPARE(row.at(e, at, 1).color.red8(), column);
        // The neighbours sit one pixel either side.
        QCOMPARE(row.recorder.seen.value(row.fixture.lights.at(2)).color.red8(), column + 1);
    }

    void pixelOffsets_data()
    {
        QTest::addColumn<double>("units");
        QTest::addColumn<int>("offset");
        // The offset is units / 12 rounded down, not towards zero: -6 gives -0.5 and so -1, -13
        // gives -1.08 and so -2, while 6 gives 0.5 and so 0.
        QTest::newRow("6 left: -0.5 px") << -6.0 << -1;
        QTest::newRow("12 left: -1.0 px") << -12.0 << -1;
        QTest::newRow("13 left") << -13.0 << -2;
        QTest::newRow("6 right") << 6.0 << 0;
        QTest::newRow("centre") << 0.0 << 0;
        QTest::newRow("24 right") << 24.0 << 2;
    }
    void pixelOffsets()
    {
        QFETCH(double, units);
        QFETCH(int, offset);
        QCOMPARE(ImageEffect::pixelOffset(units), offset);
        // The same through a group centred on 0.
        Row row({-24, units, 24});
        ImageEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.init();
        QCOMPARE(e.columnOffset(1), offset);
    }

    void scaleOutsideAndSmoothing()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                image.setPixelColor(c, r, QColor(40 * (c + 1), 0, 0));
        const QString file = m_dir.filePath("small.png");
        image.save(file);
        Row row({0, 24, 48});
        ImageEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setImageFile(file);
        e.setStartScale(2);
        e.setEndScale(2);
        e.setStartX(1);
        e.setEndX(1);
        e.setSmooth(false);
        e.setBackgroundColor(ZQColor::fromRgb8(0, 0, 99));
        row.start(e);
        // Offsets -2, 0, 2 at scale 2: columns 0, 1, 2 (1 px apart, not 2).
        QCOMPARE(row.at(e, 0, 0).color.red8(), 40);
        QCOMPARE(row.recorder.seen.value(row.fixture.lights.at(2)).color.red8(), 120);
        // At scale 1 the left light lands at column -1: the background.
        e.setStartScale(1);
        e.setEndScale(1);
        const Contribution outside = row.at(e, 0, 0);
        QCOMPARE(outside.color.blue8(), 99);
        e.setTransparency(0.5);
        QVERIFY(qAbs(row.at(e, 0, 0).color.alphaF() - 0.5) < 1e-4);
        QVERIFY(qAbs(row.recorder.seen.value(row.fixture.lights.at(1)).color.alphaF() - 0.5) < 1e-4);
        e.setTransparency(0);
        // Half a pixel beyond the left edge, smoothed: half edge pixel, half background.
        e.setSmooth(true);
        e.setStartX(1.5);
        e.setEndX(1.5);
        const Contribution half = row.at(e, 0, 0);
        // Light 0 is at 1.5 - 2 = -0.5, half column -1 and half column 0: red is 40 / 2 = 20, and
        // blue is 99 / 2 = 49.5, cut to 49.
        QCOMPARE(half.color.red8(), 20);
        QCOMPARE(half.color.blue8(), 49);
    }

    void transparentRegion()
    {
        QImage image(4, 1, QImage::Format_RGB32);
        image.fill(QColor(0, 255, 0));
        image.setPixelColor(0, 0, QColor(255, 0, 255));
        image.setPixelColor(1, 0, QColor(255, 0, 255));
        const QString file = m_dir.filePath("keyed.png");
        image.save(file);
        // The centre is 18, so the offsets round down from -1.5, -0.5, 0.5 and 1.5 to -2, -1, 0
        // and 1. With x 2 the lights read columns 0 to 3: two keyed ones, then two green ones.
        Row row({0, 12, 24, 36});
        ImageEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setImageFile(file);
        e.setStartX(2);
        e.setEndX(2);
        e.setTransparentColor(ZQColor::fromRgb8(255, 0, 255));
        e.setTransparencyEnabled(true);
        e.setSmooth(false);
        row.start(e);
        QCOMPARE(row.at(e, 0, 0).color.alphaF(), 0.0);
        QCOMPARE(row.recorder.seen.value(row.fixture.lights.at(2)).color.alphaF(), 1.0);
        // Smoothed half way between a keyed and a plain pixel: half transparent.
        e.setSmooth(true);
        // Light 1 has offset -1 and now reads 2.5 - 1 = 1.5, between keyed column 1 and green
        // column 2.
        e.setStartX(2.5);
        e.setEndX(2.5);
        QVERIFY(qAbs(row.at(e, 0, 1).color.alphaF() - 0.5) < 1e-4);
    }

    void outputSizeAndRefusals()
    {
        Row row({0, 120}, {0, 60});
        ImageEffect e(&row.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.init();
        // Both ends count, at 12 units a pixel: 120 / 12 + 1 = 11 and 60 / 12 + 1 = 6. A single
        // light has no spread and gives 1 x 1.
        QCOMPARE(e.getOutputSize(), QStringLiteral("11 x 6"));
        Row single({5});
        ImageEffect one(&single.fixture.model, EffectTestModel::SelectionUid, nullptr);
        one.init();
        QCOMPARE(one.getOutputSize(), QStringLiteral("1 x 1"));

        // An oversize file is refused: nothing is loaded, nothing drawn.
        QImage tall(2, 8193, QImage::Format_RGB32);
        tall.fill(Qt::red);
        const QString file = m_dir.filePath("tall.png");
        QVERIFY(tall.save(file));
        e.setImageFile(file);
        QVERIFY(!e.getImageLoaded());
        row.start(e);
        row.at(e, 0, 0);
        QVERIFY(row.recorder.seen.isEmpty());
        // Under a millisecond of cycle: nothing either.
        solid(4, 4, 1).save(m_dir.filePath("one.png"));
        e.setImageFile(m_dir.filePath("one.png"));
        // Shows that the empty result below comes from the cycle time of 0.4 ms and not from a
        // missing picture.
        QVERIFY(e.getImageLoaded());
        e.setCycleTime(0.0004);
        row.at(e, 10, 0);
        QVERIFY(row.recorder.seen.isEmpty());
    }
};

QTEST_MAIN(tst_ImageEffects)
#include "tst_ImageEffects.moc"
