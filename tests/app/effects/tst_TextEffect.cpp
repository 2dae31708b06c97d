#include "EffectTestModel.h"
#include "XYTextEffect.h"

#include <QFontDatabase>
#include <QtTest>

namespace {

constexpr int kColumns = 100;
constexpr int kRows = 34; // y = 0, 3, ... 99: window rows 0 to 99
constexpr int kStemRow = 15; // window row 45: half way up a capital

QDomElement parse(QDomDocument &doc, const QString &body)
{
    doc.setContent("<effect>" + body + "</effect>");
    return doc.documentElement();
}

// Lights one per window column (x = 0 .. 99) on every third window row, so
// that with font size 100 a light's column is its x and its row its y.
struct Grid
{
    Grid()
        : fixture(kColumns * kRows)
    {
        for (int i = 0; i < kColumns * kRows; ++i) {
            Geometry g;
            g.x = i % kColumns;
            g.y = (i / kColumns) * 3;
            fixture.lights.at(i)->setGeometry(g);
        }
    }
    void start(XYTextEffect &effect)
    {
        effect.init();
        effect.setRunning(true);
        effect.setStartDateTime(testTime(0));
        recorder.attach(&effect);
    }
    void at(XYTextEffect &effect, qint64 ms)
    {
        recorder.clear();
        frameAt(&effect, ms);
    }
    const Contribution &light(int column, int row) const
    {
        static const Contribution none;
        auto it = recorder.seen.constFind(fixture.lights.at(row * kColumns + column));
        return it == recorder.seen.constEnd() ? none : it.value();
    }
    // Share of text-coloured lights in each column.
    QVector<double> textShare(const QColor &fg) const
    {
        QVector<double> share(kColumns, 0.0);
        for (int c = 0; c < kColumns; ++c) {
            int lit = 0;
            for (int r = 0; r < kRows; ++r) {
                const ZQColor &color = light(c, r).color;
                if (color.red8() == fg.red() && color.green8() == fg.green() && color.blue8() == fg.blue())
                    ++lit;
            }
            share[c] = double(lit) / kRows;
        }
        return share;
    }
    EffectTestModel fixture;
    Recorder recorder;
};

// Columns with any text, as first, last and count.
struct Band
{
    int first = -1;
    int last = -1;
    int count = 0;
    double centre() const { return (first + last) / 2.0; }
};

Band bandOf(const QVector<double> &share)
{
    Band b;
    for (int c = 0; c < share.size(); ++c) {
        if (share[c] > 0) {
            if (b.first < 0)
                b.first = c;
            b.last = c;
            ++b.count;
        }
    }
    return b;
}

} // namespace

class tst_TextEffect : public QObject
{
    Q_OBJECT

    QString m_family;

private slots:
    void initTestCase()
    {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Resources/Liberation Sans regular.ttf"));
        QVERIFY2(id >= 0, "bundled font");
        m_family = QFontDatabase::applicationFontFamilies(id).value(0);
        QCOMPARE(m_family, QStringLiteral("Liberation Sans"));
    }

    // A single stem ("I") crosses the window toward the minimum x.
    void stemMovesTowardMinimumX()
    {
        Grid g;
        XYTextEffect e(&g.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setFontName(m_family);
        e.setText(QStringLiteral("I"));
        g.start(e);
        const QImage image = e.textImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.height() > 50);
        // The ink reaches both sides of the image: nothing is cut off.
        const auto inkInColumn = [&image](int x) {
            for (int y = 0; y < image.height(); ++y)
                if (qRed(image.pixel(x, y)) > 64)
                    return true;
            return false;
        };
        QVERIFY(inkInColumn(0));
        QVERIFY(inkInColumn(image.width() - 1));
        const int W = image.width();
        const int H = image.height();

        // Start of a cycle: every light shows the background.
        g.at(e, 0);
        QCOMPARE(g.recorder.seen.size(), kColumns * kRows);
        QCOMPARE(bandOf(g.textShare(Qt::red)).count, 0);

        g.at(e, 2000);
        const QVector<double> share1 = g.textShare(Qt::red);
        const Band b1 = bandOf(share1);
        const int mid = (b1.first + b1.last) / 2;
        QVERIFY(g.light(mid, kStemRow).color.red8() == 255);
        QVERIFY(g.light(mid, 0).color.red8() == 0); // above the capital
        g.at(e, 3000);
        const Band b2 = bandOf(g.textShare(Qt::red));
        QVERIFY2(b1.count >= 4 && b1.count <= 20, qPrintable(QString::number(b1.count)));
        // Truncation toward zero maps two columns onto image column 0 when
        // the scroll offset is negative: a band may grow by one.
        QVERIFY(qAbs(b2.count - b1.count) <= 1);
        QCOMPARE(b1.last - b1.first + 1, b1.count); // one solid stem
        // Moved left by the scroll of one fifth of a cycle.
        const double shift = (H + W) * 0.2;
        QVERIFY2(qAbs((b1.centre() - b2.centre()) - shift) <= 1.5,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(b1.centre()).arg(b2.centre()).arg(shift)));
        // The stem covers the cap height of the window's rows, bottom aligned.
        for (int c = b1.first; c <= b1.last; ++c)
            QVERIFY2(share1[c] > 0.5 && share1[c] < 0.9, qPrintable(QString::number(share1[c])));
        // The same stem in the text image: its columns on the middle row.
        int stem = 0;
        for (int x = 0; x < W; ++x)
            stem += qRed(image.pixel(x, H / 2)) > 64 ? 1 : 0;
        QCOMPARE(b1.count, stem);

        // Smoothing counts a column beside the stem as text as well.
        e.setSmooth(true);
        g.at(e, 2000);
        QVERIFY(bandOf(g.textShare(Qt::red)).count >= b1.count);
        // After the cycle the text starts again from the maximum x.
        e.setSmooth(false);
        g.at(e, 7000);
        QCOMPARE(bandOf(g.textShare(Qt::red)).centre(), b1.centre());
    }

    void transparencyFlags_data()
    {
        QTest::addColumn<bool>("fgTrans");
        QTest::addColumn<bool>("bgTrans");
        QTest::addColumn<double>("textAlpha");
        QTest::addColumn<double>("backAlpha"); // background inside and outside the image
        QTest::newRow("neither") << false << false << 0.75 << 0.75;
        QTest::newRow("foreground") << true << false << 0.0 << 0.75;
        QTest::newRow("background") << false << true << 0.75 << 0.0;
        QTest::newRow("both") << true << true << 0.0 << 0.0;
    }
    void transparencyFlags()
    {
        QFETCH(bool, fgTrans);
        QFETCH(bool, bgTrans);
        QFETCH(double, textAlpha);
        QFETCH(double, backAlpha);
        Grid g;
        XYTextEffect e(&g.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setFontName(m_family);
        e.setText(QStringLiteral("I"));
        e.setFgTransparency(fgTrans);
        e.setBgTransparency(bgTrans);
        e.setTransparency(0.25);
        g.start(e);
        // At the cycle start every light lies outside the text image.
        g.at(e, 0);
        for (const Contribution &c : g.recorder.seen)
            QVERIFY2(qAbs(c.color.alphaF() - backAlpha) < 1e-4, qPrintable(QString::number(c.color.alphaF())));
        // Mid-cycle: the stem's lights and the other lights.
        e.setTransparency(0.25);
        e.setFgTransparency(false);
        e.setBgTransparency(false);
        g.at(e, 2000);
        const Band b = bandOf(g.textShare(Qt::red));
        e.setFgTransparency(fgTrans);
        e.setBgTransparency(bgTrans);
        e.setStartDateTime(testTime(0));
        g.at(e, 2000);
        QVERIFY(b.count > 0 && b.last < kColumns - 1);
        const int mid = (b.first + b.last) / 2;
        QVERIFY(qAbs(g.light(mid, kStemRow).color.alphaF() - textAlpha) < 1e-4);
        // Background inside the text image (above the capital) and beyond it.
        QVERIFY(qAbs(g.light(mid, 0).color.alphaF() - backAlpha) < 1e-4);
        QVERIFY(qAbs(g.light(kColumns - 1, kStemRow).color.alphaF() - backAlpha) < 1e-4);
        QVERIFY(!g.light(b.first, 0).screen.isValid()); // no screen colour
    }

    void fontSizeFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("size");
        QTest::newRow("48") << "48" << 48u;
        QTest::newRow("word") << "big" << 100u;
        QTest::newRow("huge") << "5000" << 4096u;
        QTest::newRow("negative") << "-5" << 4096u;
        QTest::newRow("beyond 32 bits") << "99999999999" << 100u;
    }
    void fontSizeFromText()
    {
        QFETCH(QString, text);
        QFETCH(uint, size);
        MapModel model;
        QDomDocument doc;
        QDomElement element = parse(doc, "<fontsize>" + text + "</fontsize><fgcolor>nope</fgcolor><bgcolor>#123</bgcolor>");
        XYTextEffect e(&model, 1, &element);
        QCOMPARE(e.getFontSize(), size);
        QCOMPARE(e.getFgColor(), QColor(Qt::red));
        QCOMPARE(e.getBgColor(), QColor(0x11, 0x22, 0x33));
    }

    void noWindowOrCycleDrawsNothing_data()
    {
        QTest::addColumn<uint>("size");
        QTest::addColumn<double>("cycle");
        QTest::newRow("font size 0") << 0u << 5.0;
        QTest::newRow("cycle 0") << 100u << 0.0;
        QTest::newRow("cycle under 1 ms") << 100u << 0.0004;
        QTest::newRow("negative cycle") << 100u << -2.0;
    }
    void noWindowOrCycleDrawsNothing()
    {
        QFETCH(uint, size);
        QFETCH(double, cycle);
        Grid g;
        XYTextEffect e(&g.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setFontSize(size);
        e.setCycleTime(cycle);
        g.start(e);
        g.at(e, 1500);
        QVERIFY(g.recorder.seen.isEmpty());
    }

    void emptyTextKeepsTheImage()
    {
        Grid g;
        XYTextEffect e(&g.fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setFontName(m_family);
        g.start(e);
        const QImage hello = e.textImage();
        QVERIFY(!hello.isNull());
        e.setText(QString());
        QCOMPARE(e.textImage(), hello);
        // A text too large to draw keeps it as well.
        e.setText(QStringLiteral("WWWWWWWWWW"));
        const QImage wide = e.textImage();
        QVERIFY(wide.width() > hello.width());
        e.setFontSize(4096); // some 700 MB of image: refused
        QCOMPARE(e.getFontSize(), 4096u);
        QCOMPARE(e.textImage(), wide);
    }

    // All lights on one x: every light's column is 0, no division by zero.
    void flatGroup()
    {
        EffectTestModel fixture(5);
        for (int i = 0; i < 5; ++i) {
            Geometry geometry;
            geometry.x = 7;
            geometry.y = i * 10;
            fixture.lights.at(i)->setGeometry(geometry);
        }
        XYTextEffect e(&fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.init();
        e.setRunning(true);
        e.setStartDateTime(testTime(0));
        Recorder r;
        r.attach(&e);
        frameAt(&e, 2500);
        QCOMPARE(r.seen.size(), 5);
    }
};

QTEST_MAIN(tst_TextEffect)
#include "tst_TextEffect.moc"
