/*
 * Checks two hue effects that colour lights by their place on a plane: a burst by distance from a
 * centre, a spiral by distance and angle. Lights turns a list of points into a model, starts an
 * effect built on that model, and reads back what the recorder saw in a frame. Hues are compared
 * exactly with worked-out degrees, then the recorded 8-bit colours go through Python's colorsys as
 * a second conversion. Other tests cover settings that leave nothing to divide by, and reading
 * from XML.
 */
#include "EffectTestModel.h"
#include "XYBurstEffect.h"
#include "XYSpiralEffect.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QDomElement parse(QDomDocument &doc, const QString &body)
{
    doc.setContent("<effect>" + body + "</effect>");
    return doc.documentElement();
}

// Holds the model but not the effect, which needs the model's address when it is built. Declare
// Lights first, so that the effect is destroyed before the model.
struct Lights
{
    explicit Lights(const QList<QPointF> &places)
        : fixture(int(places.size()))
    {
        for (int i = 0; i < places.size(); ++i) {
            Geometry g;
            g.x = places.at(i).x();
            g.y = places.at(i).y();
            fixture.lights.at(i)->setGeometry(g);
        }
    }
    void start(Effect &effect)
    {
        effect.init();
        effect.setRunning(true);
        effect.setStartDateTime(testTime(0));
        recorder.attach(&effect);
    }
    void at(Effect &effect, qint64 ms)
    {
        recorder.clear();
        frameAt(&effect, ms);
    }
    int hue(int light) const
    {
        int h;
        unsigned s, v;
        recorder.seen.value(fixture.lights.at(light)).color.getHsv16(&h, &s, &v);
        return h;
    }
    QString rgb(int light) const
    {
        const ZQColor c = recorder.seen.value(fixture.lights.at(light)).color;
        return QStringLiteral("%1,%2,%3").arg(c.red8()).arg(c.green8()).arg(c.blue8());
    }
    EffectTestModel fixture;
    Recorder recorder;
};

// Hues in whole degrees of 8-bit colours "r,g,b", from Python's colorsys.
QList<int> pythonHues(const QStringList &rgb)
{
    // Starts as a failure, so a run that never sets it yields the empty list, which the size check
    // in compareWithPython rejects.
    int code = -1;
    const QByteArray out =
        runPython("import colorsys,sys\n"
                  "print(' '.join(str(round(colorsys.rgb_to_hsv(*[int(x)/255 for x in a.split(',')])[0]*360)%360)"
                  " for a in sys.argv[1:]))",
                  rgb, &code);
    QList<int> hues;
    if (code != 0)
        return hues;
    for (const QString &h : QString::fromLatin1(out).trimmed().split(' '))
        hues.append(h.toInt());
    return hues;
}

// Only the first expected.size() lights are compared, so a caller can add lights that merely
// stretch the box.
void compareWithPython(const Lights &l, const QList<int> &expected)
{
    QStringList rgb;
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(l.hue(i), expected.at(i));
        rgb << l.rgb(i);
    }
    const QList<int> py = pythonHues(rgb);
    QCOMPARE(py.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const int d = qAbs(py.at(i) - expected.at(i));
        // Hues lie on a circle: 359 against 0 differs by 359 one way but by 1 the other. One
        // degree is allowed because rounding to 8-bit channels can shift the hue.
        QVERIFY2(qMin(d, 360 - d) <= 1, qPrintable(QStringLiteral("%1 against %2").arg(py.at(i)).arg(expected.at(i))));
    }
}

} // namespace

class tst_XYEffects : public QObject
{
    Q_OBJECT

private slots:
    // Corner lights of a 120 x 0 ... box: the centre at the minimum corner.
    void burstHues_data()
    {
        QTest::addColumn<bool>("cycleDir");
        QTest::addColumn<bool>("rainbowDir");
        QTest::addColumn<uint>("width");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QList<int>>("hues"); // lights at distance 0, 0.5 and 1 radius
        // With a 10 s cycle, 2.5 s is a quarter turn, and counting down from 360 gives 270 at the
        // centre. Width 100 spreads a full turn over one radius, so half a radius shifts the hue
        // by 180 to 90.
        QTest::newRow("both false, 2.5 s: base 270") << false << false << 100u << qint64(2500) << QList<int>{270, 90, 270};
        QTest::newRow("outward, growing") << true << true << 100u << qint64(2500) << QList<int>{270, 90, 270};
        QTest::newRow("outward, falling") << true << false << 100u << qint64(2500) << QList<int>{90, 270, 90};
        // At width 200 one radius covers 180 degrees, so 270, 180, 90 shows the hue falling
        // outwards; at width 100 a step of 180 lands on the same hue either way.
        QTest::newRow("width 200: half a turn") << false << false << 200u << qint64(2500) << QList<int>{270, 180, 90};
        QTest::newRow("after 10 s as at 0") << false << false << 100u << qint64(10000) << QList<int>{0, 180, 0};
        // 25 s modulo 10 s is 5 s, half a turn, hence 180 at the centre.
        QTest::newRow("after 25 s as at 5") << false << false << 100u << qint64(25000) << QList<int>{180, 0, 180};
    }
    void burstHues()
    {
        QFETCH(bool, cycleDir);
        QFETCH(bool, rainbowDir);
        QFETCH(uint, width);
        QFETCH(qint64, at);
        QFETCH(QList<int>, hues);
        // Box 0..60 x 0..80: radius 50; lights at distance 0, 25 and 50.
        Lights l({{0, 0}, {15, 20}, {30, 40}, {60, 80}});
        XYBurstEffect e(&l.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setCycleDir(cycleDir);
        e.setRainbowDir(rainbowDir);
        e.setWidth(width);
        l.start(e);
        QCOMPARE(e.getRadius(), 50.0);
        // distance() counts in radii: the corner lies 100 units from the centre, and 100 / 50 is
        // 2. This light's hue is not checked; it is there to fix the box.
        QCOMPARE(e.distance(3), 2.0); // the far corner
        l.at(e, at);
        compareWithPython(l, hues);
    }

    void burstTransparencyAndSize()
    {
        Lights l({{0, 0}, {120, 60}});
        XYBurstEffect e(&l.fixture.model, EffectTestModel::SelectionUid, nullptr);
        QSignalSpy label(&e, &XYBurstEffect::updateOutputSizeLabel);
        l.start(e);
        QCOMPARE(label.count(), 1);
        // One pixel is 12 map units and both edges count: 120 / 12 + 1 is 11 and 60 / 12 + 1 is 6.
        QCOMPARE(e.getOutputSize(), QStringLiteral("11 x 6"));
        e.setTransparency(0.25);
        l.at(e, 100);
        const Contribution c = l.recorder.seen.value(l.fixture.lights.first());
        QVERIFY(qAbs(c.color.alphaF() - 0.75) < 1e-4);
        QVERIFY(qAbs(c.screen.alphaF() - 0.75) < 0.01);
        // Centre 1 pixel right of the minimum corner: 12 map units.
        e.setCenterX(1);
        // The centre can move after start(): distance() already uses the new one, here about 0.179
        // of the 67.08 radius.
        QVERIFY(qAbs(e.distance(0) - 12 / std::sqrt(60.0 * 60 + 30 * 30)) < 1e-9);
    }

    void burstWithoutDivisorDrawsNothing_data()
    {
        QTest::addColumn<QList<QPointF>>("places");
        QTest::addColumn<uint>("width");
        QTest::addColumn<double>("cycle");
        QTest::newRow("width 0") << QList<QPointF>{{0, 0}, {10, 10}} << 0u << 10.0;
        // Two lights on one spot make a box without extent, so its radius is 0.
        QTest::newRow("radius 0") << QList<QPointF>{{5, 5}, {5, 5}} << 100u << 10.0;
        QTest::newRow("cycle 0") << QList<QPointF>{{0, 0}, {10, 10}} << 100u << 0.0;
    }
    void burstWithoutDivisorDrawsNothing()
    {
        QFETCH(QList<QPointF>, places);
        QFETCH(uint, width);
        QFETCH(double, cycle);
        Lights l(places);
        XYBurstEffect e(&l.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setWidth(width);
        e.setCycleTime(cycle);
        l.start(e);
        l.at(e, 1234);
        QVERIFY(l.recorder.seen.isEmpty());
    }

    void spiralBaseHues_data()
    {
        QTest::addColumn<QPointF>("place"); // relative to the centre light at (0, 0)
        QTest::addColumn<double>("twist");
        QTest::addColumn<uint>("number");
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<int>("hue");
        QTest::newRow("on the x axis, no twist") << QPointF(40, 0) << 0.0 << 2u << true << 0;
        QTest::newRow("on the y axis, clockwise") << QPointF(0, 40) << 0.0 << 2u << true << 180;
        // A quarter turn times two arms is 180 degrees, and minus 180 is the same hue, so both
        // directions expect 180.
        QTest::newRow("on the y axis, anticlockwise") << QPointF(0, 40) << 0.0 << 2u << false << 180;
        QTest::newRow("twist 10, 25 units out") << QPointF(25, 0) << 10.0 << 2u << true << 100;
        // 83 fits 25 * 40 / 12, with the twist cut to its whole part; dividing by 12.5 would give
        // 80.
        QTest::newRow("twist 12.5, 25 units out") << QPointF(25, 0) << 12.5 << 2u << true << 83;
        // The place lies at 270 degrees; clockwise takes that off a full turn, leaving 90.
        QTest::newRow("one arm, below the axis") << QPointF(0, -36) << 0.0 << 1u << true << 90;
        // 100 units at 4 degrees each give 400, which baseHue() leaves unreduced.
        QTest::newRow("sum above 359 kept") << QPointF(100, 0) << 10.0 << 2u << true << 400;
    }
    void spiralBaseHues()
    {
        QFETCH(QPointF, place);
        QFETCH(double, twist);
        QFETCH(uint, number);
        QFETCH(bool, clockwise);
        QFETCH(int, hue);
        // The centre light sits on the group's minimum corner.
        Lights l({{0, 0}, place, {qMax(0.0, place.x()), qMax(0.0, place.y())}, {qMin(0.0, place.x()), qMin(0.0, place.y())}});
        XYSpiralEffect e(&l.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setTwist(twist);
        e.setNumber(number);
        e.setClockwise(clockwise);
        // The centre is counted in 12-unit pixels from the box's minimum corner. For place (0,
        // -36) that corner lies at y -36, and 36 / 12 = 3 pixels bring the centre back to the
        // light at the origin.
        e.setCenterX(-qMin(0.0, place.x()) / 12);
        e.setCenterY(-qMin(0.0, place.y()) / 12);
        l.start(e);
        QCOMPARE(int(e.baseHue(1)), hue);
        QCOMPARE(int(e.baseHue(0)), 0);
    }

    void spiralTurns()
    {
        Lights l({{0, 0}, {25, 0}, {0, 40}});
        XYSpiralEffect e(&l.fixture.model, EffectTestModel::SelectionUid, nullptr);
        l.start(e);
        // A far end keeps 2500 ms from being wrapped by the modulo.
        e.setEnd(100000);
        // In degrees per millisecond: a full turn takes 5000 ms.
        QCOMPARE(e.rotationSpeed(), 0.072);
        l.at(e, 0);
        // Twist 10: 160 out along the y axis, less the angle term 180.
        compareWithPython(l, {0, 100, 340});
        l.at(e, 2500); // 180 degrees on
        // For the third light, 340 + 180 is 520, which wraps to 160.
        compareWithPython(l, {180, 280, 160});
        e.setEnd(2000); // elapsed taken modulo the end: 500 ms, 36 degrees
        l.at(e, 2500);
        compareWithPython(l, {36, 136, 16});
        e.setTransparency(0.25);
        l.at(e, 2500);
        QVERIFY(qAbs(l.recorder.seen.value(l.fixture.lights.first()).color.alphaF() - 0.75) < 1e-4);
    }

    void spiralWithoutDivisorDrawsNothing_data()
    {
        QTest::addColumn<quint32>("end");
        QTest::addColumn<double>("cycle");
        // The end is the modulus for elapsed time and the cycle time sets the turning speed, so
        // zero in either leaves no rotation to work out.
        QTest::newRow("end 0") << 0u << 10.0;
        QTest::newRow("cycle 0") << 5000u << 0.0;
    }
    void spiralWithoutDivisorDrawsNothing()
    {
        QFETCH(quint32, end);
        QFETCH(double, cycle);
        Lights l({{0, 0}, {10, 0}});
        XYSpiralEffect e(&l.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setCycleTime(cycle);
        l.start(e);
        e.setEnd(end);
        l.at(e, 1000);
        QVERIFY(l.recorder.seen.isEmpty());
    }

    // A twist written with a fraction reads back with it.
    void spiralXml_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<double>("twist");
        QTest::addColumn<uint>("number");
        QTest::addColumn<bool>("clockwise");
        QTest::newRow("fraction") << "<twist>12.5</twist>" << 12.5 << 2u << true;
        QTest::newRow("integer") << "<twist>7</twist><number>3</number>" << 7.0 << 3u << true;
        QTest::newRow("words") << "<twist>x</twist><number>y</number><clockwise>z</clockwise>" << 10.0 << 2u << true;
        QTest::newRow("clockwise 0") << "<clockwise>0</clockwise><number>-1</number>" << 10.0 << 4294967295u << false;
    }
    void spiralXml()
    {
        QFETCH(QString, body);
        QFETCH(double, twist);
        QFETCH(uint, number);
        QFETCH(bool, clockwise);
        MapModel model;
        QDomDocument doc;
        QDomElement element = parse(doc, body);
        XYSpiralEffect e(&model, 1, &element);
        QCOMPARE(e.getTwist(), twist);
        QCOMPARE(e.getNumber(), number);
        QCOMPARE(e.getClockwise(), clockwise);
        QDomDocument out;
        // Writing and reading again catches a twist that loses its fraction on the way out.
        QDomElement written = e.getDomElement(out);
        XYSpiralEffect again(&model, 1, &written);
        QCOMPARE(again.getTwist(), twist);
    }

    void burstXml()
    {
        MapModel model;
        QDomDocument doc;
        QDomElement element = parse(doc,
                                    "<width>99999999999</width><cycletime>x</cycletime><centerx>2</centerx>"
                                    "<cycledir>5</cycledir><rainbowdir>q</rainbowdir>");
        XYBurstEffect e(&model, 1, &element);
        // 99999999999 does not fit 32 bits, so the width falls back to 100. Of the flags below, 5
        // counts as true and the word q gives false.
        QCOMPARE(e.getWidth(), 100u);
        QCOMPARE(e.getCycleTime(), 10.0);
        QCOMPARE(e.getCenterX(), 2.0);
        QVERIFY(e.getCycleDir());
        QVERIFY(!e.getRainbowDir());
    }
};

QTEST_MAIN(tst_XYEffects)
#include "tst_XYEffects.moc"
