// On-screen colours of colour values, the picker images and the bounded
// screen-colour cache.
#include "CCTUtils.h"
#include "ColorScreenRepresentation.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Asks for the instance on each call instead of keeping the pointer. Several tests call
// requestDelete() and then expect a fresh object, so a stored pointer would still refer to the old
// one.
ColorScreenRepresentation *rep()
{
    return ColorScreenRepresentation::instance();
}

// Builds a Yxy colour from a colour temperature and tint. CCTUtils supplies the chromaticity,
// while Y and alpha pass straight through, so a test can vary brightness or opacity without moving
// the point in the xy plane.
ZQColor whiteAt(int cct, int tint, double Y, double alpha = 1.0)
{
    double x = 0.0, y = 0.0;
    CCTUtils::getxyFromCCTAndTint(cct, tint, x, y);
    ZQColor c;
    c.setYxyF(Y, x, y, alpha);
    return c;
}

// Reads the lookup image at the point the instance maps to this temperature and tint. The
// QColor(QRgb) constructor ignores alpha, so the result is opaque and callers have to add the
// alpha they expect.
QColor lookupPixel(int cct, int tint)
{
    QImage *lookup = rep()->getLookupImage();
    return QColor(lookup->pixel(rep()->getPointFromCCTAndTint(cct, tint, lookup)));
}

} // namespace

// The tests share one instance and its screen-colour cache, and Qt Test runs the slots in
// declaration order. A test that counts entries or hits therefore has to call requestDelete()
// first, or it would also count lookups made by earlier tests.
class tst_ColorScreenRepresentation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The drawn images go to a cache folder of the test's own.
        QVERIFY(m_cacheHome.isValid());
        // Has to run before the first rep() call, since building an instance reads or writes the
        // image file. Qt Test calls initTestCase() ahead of the other slots, which gives that
        // order.
        ColorScreenRepresentation::setImageCacheFolder(m_cacheHome.path());
        TristimulusFactory::getInstance();
    }

    void images();
    void plainColors_data();
    void plainColors();
    void whiteInsideArea_data();
    void whiteInsideArea();
    void tintAboveMaximum();
    void expandedArea();
    void nChannel();
    void cacheEntriesAndBound();
    void gradientColors();
    void swatchDefaults();
    void requestDeleteBuildsAnew();
    void gamutRendering();
    void cachedImagesMatchDrawn();
    void cacheDecoding_data();
    void cacheDecoding();

private:
    // A member, so the folder outlives the single tests. QTemporaryDir removes it with its
    // contents when the test object is destroyed.
    QTemporaryDir m_cacheHome;
};

void tst_ColorScreenRepresentation::images()
{
    QCOMPARE(rep()->getImage()->size(), QSize(1600, 1206));
    QCOMPARE(rep()->getLookupImage()->size(), QSize(1600, 1206));
    QCOMPARE(rep()->getBBCStrip()->size(), QSize(1600, 10));
    QCOMPARE(rep()->validator().validScreenArea().size(), 1806);
    // The rectangle follows from the image size alone, so the pixels may stay uninitialised. On
    // the canvas of gamutRendering(), x 0.1 to 0.7 and y 0.65 down to 0, it starts at x = 0.1 +
    // 0.6 * 540 / 2400 = 0.235 and y = 0.65 - 0.65 * 700 / 2600 = 0.475.
    QCOMPARE(ColorScreenRepresentation::getGamutSubImageRect(QImage(2400, 2600, QImage::Format_RGB32)),
             QRectF(540, 700, 1220, 920));
    // The gamut resource is in the bundle; the screen image shows it outside the area.
    const QImage gamut(QStringLiteral(":/RGBGamut.png"));
    QCOMPARE(gamut.size(), QSize(2400, 2600));
    const QColor corner(rep()->getImage()->pixel(3, 3)); // x 0.2357, y 0.4744
    QVERIFY2(corner.green() > 240 && corner.red() < 10, qPrintable(corner.name()));
    // Inside the area the canvas shows the black-body gradient near the locus.
    const QColor locus(rep()->getImage()->pixel(rep()->getPointFromCCT(4000, rep()->getImage())));
    QVERIFY2(locus.red() > 230 && locus.green() > 230 && locus.blue() > 220, qPrintable(locus.name()));
}

void tst_ColorScreenRepresentation::plainColors_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::newRow("rgb") << ZQColor::fromRgb8(12, 200, 99, 128);
    QTest::newRow("hsv") << ZQColor::fromHsv8(200, 100, 50);
    ZQColor far;
    far.setYxyF(0.7, 0.2, 0.6); // far outside the area
    QTest::newRow("yxy outside") << far;
}

// Each row has to come back as the colour's own conversion: the first two because they are not Yxy
// colours, the last because its point lies outside the area although its spec is Yxy.
void tst_ColorScreenRepresentation::plainColors()
{
    QFETCH(ZQColor, color);
    QCOMPARE(rep()->getScreenRepresentationColor(color), color.getQColor());
}

void tst_ColorScreenRepresentation::whiteInsideArea_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<int>("tint");
    QTest::newRow("4000 K") << 4000 << 0;
    QTest::newRow("2700 K green") << 2700 << 8000;
    QTest::newRow("6500 K magenta") << 6500 << -20000;
}

void tst_ColorScreenRepresentation::whiteInsideArea()
{
    QFETCH(int, cct);
    QFETCH(int, tint);
    const ZQColor color = whiteAt(cct, tint, 0.5, 0.4);
    const QColor shown = rep()->getScreenRepresentationColor(color);
    int gotCct = 0, gotTint = 0;
    // Converts the stored x and y back instead of reusing cct and tint. The result is in whole
    // numbers and may differ slightly from the row's values, and the expected pixel has to be
    // looked up from the same xy point.
    CCTUtils::getCCTAndTintFromxy(color.getx(), color.gety(), gotCct, gotTint);
    const QColor q = lookupPixel(gotCct, std::min(gotTint, rep()->getMaxValidTintForCCT(gotCct)));
    // Hue and saturation come from the lookup pixel, the value from Y (0.5) and the alpha from the
    // colour (0.4). The casts match the float parameters of QColor, so both sides are rounded
    // alike.
    const QColor expected = QColor::fromHsvF(q.hueF(), q.saturationF(), 0.5f, float(color.alphaF()));
    QCOMPARE(shown, expected);
    QCOMPARE(shown.alphaF(), float(color.alphaF()));
    // Shows that the lookup was really used: falling back to the plain conversion would give this
    // other colour.
    QVERIFY(shown != color.getQColor());
}

void tst_ColorScreenRepresentation::tintAboveMaximum()
{
    const int max = rep()->getMaxValidTintForCCT(2200);
    // With the maximum below 30000, max + 1500 stays under 31500, which leaves room for a tint
    // above the maximum.
    QVERIFY(max < 30000);
    const ZQColor above = whiteAt(2200, max + 1500, 1.0);
    int cct = 0, tint = 0;
    CCTUtils::getCCTAndTintFromxy(above.getx(), above.gety(), cct, tint);
    // Compares with the maximum for the temperature read back from x and y, because that may not
    // be exactly 2200 and the limit depends on it.
    QVERIFY(tint > rep()->getMaxValidTintForCCT(cct));
    // Within 0.001 Duv of the area: shown at the maximum tint's pixel.
    if (rep()->xyPointIsWithinExpandedValidxyArea(QPointF(above.getx(), above.gety()))) {
        const QColor q = lookupPixel(cct, rep()->getMaxValidTintForCCT(cct));
        QCOMPARE(rep()->getScreenRepresentationColor(above), QColor::fromHsvF(q.hueF(), q.saturationF(), 1.0f, 1.0f));
    }
    // Needs no check of the area: the xy lookup itself limits the tint to the maximum, so the
    // colour above it and the one exactly at it look the same.
    QCOMPARE(rep()->getxyScreenRepresentationColor(above),
             rep()->getxyScreenRepresentationColor(whiteAt(cct, rep()->getMaxValidTintForCCT(cct), 1.0)));
}

void tst_ColorScreenRepresentation::expandedArea()
{
    // Just outside the bottom edge at 5000 K: outside the area, within 0.001 Duv.
    const QPointF edge = CCTCoordinateValidator::getxyPointFromCCTAndTint(5000, -32767);
    // Together with the edge this gives a direction across the boundary. The step from -30000 to
    // -32767 is 2767 tint units, so 0.05 of it lands roughly 138 units outside, and 3.0 of it,
    // used further down, roughly 8300.
    const QPointF inner = CCTCoordinateValidator::getxyPointFromCCTAndTint(5000, -30000);
    const QPointF justOutside = edge + (edge - inner) * 0.05;
    QVERIFY(!rep()->xypointIsWithinValidxyArea(justOutside, false));
    QVERIFY(rep()->xypointIsWithinValidxyArea(justOutside, true));
    QVERIFY(rep()->xyPointIsWithinExpandedValidxyArea(justOutside));
    ZQColor near;
    near.setYxyF(0.5, justOutside.x(), justOutside.y());
    // The tolerance has to reach the colour lookup too: a point in the narrow band outside the
    // edge is shown through the xy lookup, not through the plain conversion.
    QCOMPARE(rep()->getScreenRepresentationColor(near), rep()->getxyScreenRepresentationColor(near));
    const QPointF farOutside = edge + (edge - inner) * 3.0;
    QVERIFY(!rep()->xypointIsWithinValidxyArea(farOutside, true));
}

void tst_ColorScreenRepresentation::nChannel()
{
    ZQColor lit = ZQColor::fromNChannel8({255, 200, 180, 150}, ColorUtils::RGB, ColorUtils::ProfileGenericRGB, false);
    // With render type 0 an N-channel colour is shown by its plain conversion. The same holds
    // below for the black colour once its type is set back to 0, although its point counts as
    // inside the area.
    lit.setRenderType(0);
    QCOMPARE(rep()->getScreenRepresentationColor(lit), lit.getQColor());
    ZQColor black = ZQColor::fromNChannel8({255, 0, 0, 0}, ColorUtils::RGB, ColorUtils::ProfileGenericRGB, false);
    black.setRenderType(1);
    // A colour without light still has to count as inside the area. With render type 1 it then
    // takes the xy path, and its zero Y gives a value of 0.
    QVERIFY(rep()->isNChannelColorWithinValidxyArea(black));
    const QColor shown = rep()->getScreenRepresentationColor(black);
    QCOMPARE(shown, rep()->getxyScreenRepresentationColor(black));
    QCOMPARE(shown.value(), 0); // brightness from its Y
    black.setRenderType(0);
    QCOMPARE(rep()->getScreenRepresentationColor(black), black.getQColor());
    // The N-channel lookup itself does not look at the render type.
    QCOMPARE(rep()->getNChannelScreenRepresentationColor(black), shown);
    // The two-argument form follows the spec passed.
    QCOMPARE(rep()->getScreenRepresentationColor(whiteAt(4000, 0, 1.0), ZQColor::Rgb),
             whiteAt(4000, 0, 1.0).getQColor());
}

// The first instance draws the images and files them; the next reads them
// back pixel for pixel. A damaged file is drawn over again.
void tst_ColorScreenRepresentation::cachedImagesMatchDrawn()
{
    const QString path = ColorScreenRepresentation::cachedImagesPath();
    QCOMPARE(path, m_cacheHome.path() + QStringLiteral("/colour-screen-images.bin"));
    // Without the file and without the old instance, the next rep() call has to draw the images,
    // so the copies taken below are known to be drawn and not read back.
    QFile::remove(path);
    ColorScreenRepresentation::requestDelete();
    // Copies the image, not the pointer, because the instance that owns it is dropped a few lines
    // further down. QImage shares its pixels by reference count, so the copy stays valid.
    const QImage drawnScreen = *rep()->getImage();
    QImage drawnLookup = *rep()->getLookupImage();
    QVERIFY(QFileInfo(path).size() > 0);

    ColorScreenRepresentation::requestDelete();
    QCOMPARE(*rep()->getImage(), drawnScreen);
    QCOMPARE(*rep()->getLookupImage(), drawnLookup);
    QCOMPARE(rep()->getImage()->format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(lookupPixel(4000, 0), QColor(drawnLookup.pixel(rep()->getPointFromCCTAndTint(4000, 0, &drawnLookup))));

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not the images");
    // Closing flushes the text to disk before the next instance opens the file.
    file.close();
    ColorScreenRepresentation::requestDelete();
    QCOMPARE(*rep()->getImage(), drawnScreen);
    // The damaged file held 14 bytes, so a size above 100 shows that the redrawn images were also
    // written back.
    QVERIFY(QFileInfo(path).size() > 100);
}

void tst_ColorScreenRepresentation::cacheDecoding_data()
{
    // Width and height differ on purpose. The "other size" row asks for 2 by 3, which has the same
    // 6 pixels and the same byte count, so comparing lengths alone would not reject it.
    QImage screen(3, 2, QImage::Format_ARGB32_Premultiplied);
    screen.fill(QColor(10, 20, 30, 128));
    // Marks one pixel in the last row and column, so a shifted or cut image is noticed. Its colour
    // channels stay at or below the alpha of 4, as a premultiplied pixel requires.
    screen.setPixel(2, 1, qRgba(1, 2, 3, 4));
    QImage lookup(3, 2, QImage::Format_ARGB32_Premultiplied);
    lookup.fill(Qt::transparent);
    const QByteArray good = ColorScreenRepresentation::encodeCachedImages(screen, lookup);
    // QByteArray copies on write, so changing a byte here or in the arrays below leaves the good
    // data intact for the other rows.
    QByteArray magic = good;
    magic[0] = 'X';
    QByteArray version = good;
    version[7] = char(version[7] + 1);
    // The screen image's declared length, after the 20-byte header and the
    // 4-byte array length.
    QByteArray declared = good;
    declared[24 + 3] = char(declared[24 + 3] + 4);

    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("good") << good << QSize(3, 2) << true;
    QTest::newRow("empty") << QByteArray() << QSize(3, 2) << false;
    QTest::newRow("other size") << good << QSize(2, 3) << false;
    QTest::newRow("wrong magic") << magic << QSize(3, 2) << false;
    QTest::newRow("other version") << version << QSize(3, 2) << false;
    QTest::newRow("declared length") << declared << QSize(3, 2) << false;
    QTest::newRow("truncated") << good.left(good.size() - 3) << QSize(3, 2) << false;
    // The data has to end exactly where the second image ends: one byte too many is refused just
    // like three too few.
    QTest::newRow("trailing bytes") << good + QByteArray("x") << QSize(3, 2) << false;
}

void tst_ColorScreenRepresentation::cacheDecoding()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, size);
    QFETCH(bool, accepted);
    QImage screen, lookup;
    QCOMPARE(ColorScreenRepresentation::decodeCachedImages(data, size, &screen, &lookup), accepted);
    if (!accepted) {
        // A refusal leaves both images null, also when the first part of the data was readable, so
        // a caller never sees one image without the other.
        QVERIFY(screen.isNull() && lookup.isNull());
        return;
    }
    QCOMPARE(screen.pixel(2, 1), qRgba(1, 2, 3, 4));
    QCOMPARE(qAlpha(screen.pixel(0, 0)), 128);
    QCOMPARE(qAlpha(lookup.pixel(1, 1)), 0);
}

void tst_ColorScreenRepresentation::cacheEntriesAndBound()
{
    ColorScreenRepresentation::requestDelete();
    QCOMPARE(rep()->cacheSize(), 0);
    // Colours differing only in alpha are separate entries.
    const QColor opaque = rep()->getxyScreenRepresentationColor(whiteAt(3000, 0, 0.8, 1.0));
    const QColor faint = rep()->getxyScreenRepresentationColor(whiteAt(3000, 0, 0.8, 0.5));
    QCOMPARE(rep()->cacheSize(), 2);
    QVERIFY(opaque != faint);
    QCOMPARE(rep()->getxyScreenRepresentationColor(whiteAt(3000, 0, 0.8, 1.0)), opaque);
    // The first two lookups miss, as they differ in alpha. Repeating the opaque one is the single
    // hit.
    QCOMPARE(rep()->cacheHits(), quint64(1));

    // A sweep larger than the bound keeps the cache at its bound.
    const QColor first = rep()->getxyScreenRepresentationColor(whiteAt(2000, 0, 0.01));
    // Asks for 801 temperatures at 8 levels, which is 6408 different colours. The size check after
    // the loop needs ScreenCacheLimit to be no larger than what the sweep fills, so raising the
    // limit past that means widening the sweep.
    for (int cct = 2000; cct <= 10000; cct += 10)
        for (int level = 1; level <= 8; ++level)
            rep()->getxyScreenRepresentationColor(whiteAt(cct, 0, level / 100.0));
    QCOMPARE(rep()->cacheSize(), ColorScreenRepresentation::ScreenCacheLimit);
    // Evicted and computed again: the same colour.
    QCOMPARE(rep()->getxyScreenRepresentationColor(whiteAt(2000, 0, 0.01)), first);
}

void tst_ColorScreenRepresentation::gradientColors()
{
    const QImage *strip = rep()->getBBCStrip();
    // The strip runs from cool on the left to warm on the right. 12000 K lies beyond its 10000 K
    // end and is held at pixel 2, and 2000 K is held two pixels from the right edge, at 1598.
    QCOMPARE(rep()->getMinCCTGradientColor(12000), QColor(strip->pixel(2, 5)));
    QCOMPARE(rep()->getMinCCTGradientColor(2000), QColor(strip->pixel(strip->width() - 2, 5)));
    // 2000 K end of the strip is #FFAF66, the 10000 K end #CCE5FF (Qt renders
    // gradients through a colour table: a few levels off).
    const QColor warm = rep()->getMinCCTGradientColor(2000);
    QVERIFY2(qAbs(warm.red() - 0xFF) <= 8 && qAbs(warm.green() - 0xAF) <= 8 && qAbs(warm.blue() - 0x66) <= 8,
             qPrintable(warm.name()));
    const QColor cool = rep()->getMinCCTGradientColor(10000);
    QVERIFY(qAbs(cool.red() - 0xCC) <= 8 && qAbs(cool.green() - 0xE5) <= 8 && qAbs(cool.blue() - 0xFF) <= 8);
    const QColor g = ColorScreenRepresentation::getCCTGradientColor(3000, 0, 0.5);
    QCOMPARE(g.alpha(), 255);
    QCOMPARE(ColorScreenRepresentation::getMaxCCTGradientColor(3000, 0, 0.5), g);
    QCOMPARE(ColorScreenRepresentation::getGradientWidth(), 12);
    QCOMPARE(ColorScreenRepresentation::getGradientEdgeTint(), 983);
}

void tst_ColorScreenRepresentation::swatchDefaults()
{
    const ZQColor xy = ColorScreenRepresentation::getDefaultxySwatchColor();
    QCOMPARE(xy.spec(), ZQColor::Yxy);
    QCOMPARE(xy.getY(), 1.0);
    double x = 0.0, y = 0.0;
    CCTUtils::getxyFromCCTAndTint(4000, 0, x, y);
    QCOMPARE(xy.getx(), x);
    QCOMPARE(xy.gety(), y);
    QCOMPARE(ColorScreenRepresentation::getDefaultRGBSwatchColor().getQColor(), QColor(Qt::white));

    ZQColor outside;
    outside.setYxyF(0.6, 0.3, 0.5, 0.25);
    const ZQColor nearest = rep()->getClosestValidxyColor(outside);
    QCOMPARE(nearest.spec(), ZQColor::Yxy);
    QCOMPARE(nearest.getY(), 0.6);
    // Compares the 8-bit alphas, so the result does not depend on how finely 0.25 is stored. Y and
    // alpha have to survive, and just the xy point moves.
    QCOMPARE(nearest.alpha8(), outside.alpha8());
    QVERIFY(rep()->validator().validxyArea().contains(QPointF(nearest.getx(), nearest.gety())));
    QCOMPARE(rep()->getColorForCCTTint(4000, 0).alpha(), 255);
}

void tst_ColorScreenRepresentation::requestDeleteBuildsAnew()
{
    rep()->getxyScreenRepresentationColor(whiteAt(5000, 0, 1.0));
    QVERIFY(rep()->cacheSize() > 0);
    ColorScreenRepresentation::requestDelete();
    QCOMPARE(rep()->cacheSize(), 0);
    QCOMPARE(rep()->getImage()->size(), QSize(1600, 1206));
}

void tst_ColorScreenRepresentation::gamutRendering()
{
    // The height is negative because y grows upwards while image rows run downwards. The pixel
    // height follows from the proportions: 2400 * 0.65 / 0.6 = 2600, and 65 for the width of 60
    // below.
    const auto base = ColorScreenRepresentation::createBaseImage(2400, QRectF(0.1, 0.65, 0.6, -0.65));
    QCOMPARE(base->size(), QSize(2400, 2600));
    // A small image: every displayable pixel takes the colour value's conversion.
    auto small = ColorScreenRepresentation::createBaseImage(60, QRectF(0.1, 0.65, 0.6, -0.65));
    // White marks the pixels that fillGamutColors() leaves alone. getGamutColor() answers black
    // for a point that cannot be displayed, and there the loop expects the white to be still in
    // place.
    small->fill(Qt::white);
    rep()->fillGamutColors(small.get());
    int coloured = 0;
    for (int y = 0; y < small->height(); ++y) {
        for (int x = 0; x < small->width(); ++x) {
            // Maps a pixel to its xy point by its top left corner. Pixel (20, 32) is x = 0.1 + 0.6
            // * 20 / 60 = 0.3 and y = 0.65 - 0.65 * 32 / 65 = 0.33.
            const QColor c = ColorScreenRepresentation::getGamutColor(0.1 + 0.6 * x / 60, 0.65 - 0.65 * y / 65);
            const QColor pixel = small->pixelColor(x, y);
            QCOMPARE(pixel, c == QColor(Qt::black) ? QColor(Qt::white) : c);
            coloured += c != QColor(Qt::black);
        }
    }
    // Without this the loop would also pass if no pixel at all were displayable.
    QVERIFY(coloured > 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sRGBGamut.png"));
    QVERIFY(rep()->createAndSaveGamutImage(path));
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(2400, 2600));
    // Saving does not create folders, so the failed write has to come back as false.
    QVERIFY(!rep()->createAndSaveGamutImage(dir.filePath(QStringLiteral("missing/folder/x.png"))));
}

QTEST_MAIN(tst_ColorScreenRepresentation)
#include "tst_colorscreenrepresentation.moc"
