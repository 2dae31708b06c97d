/*
 * Checks small colour thumbnails pixel by pixel: the checkerboard behind the fill, the grey ring,
 * the white triangle and the bars. Tests reach the drawing code by two paths: iconFromColor(),
 * where the markers follow from the colour itself, and the thumbnail() helper, which passes the
 * marker flags explicitly. Each _data() slot fills a table, and the slot with the matching name
 * runs once per row. Images are read as RGB32, so exact colours can be expected at fixed
 * coordinates.
 */
#include "ColorThumbnail.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using ZQColorPickerLib::ColorThumbnail;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kLightGrey(192, 192, 192);
const QColor kDarkGrey(128, 128, 128);
const QColor kIndicatorGrey(96, 96, 96);

QImage thumbnail(ZQColor c, int indicators, int size = 13)
{
    QPixmap pixmap(size, size);
    // Magenta is none of the expected colours, so a pixel the drawing leaves untouched fails its
    // check.
    pixmap.fill(Qt::magenta);
    ColorThumbnail::drawColorThumbnailOnPixmap(pixmap, c, size, indicators);
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

QColor px(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

class tst_ColorThumbnail : public QObject
{
    Q_OBJECT

private slots:
    void checkerboard_data();
    void checkerboard();
    void iconOfOpaqueRed();
    void transparentShowsCheckerboard();
    void yxyWhiteTriangle();
    void nchannelBars_data();
    void nchannelBars();
    void indicatorsFromSpec_data();
    void indicatorsFromSpec();
    void highSaturationHue_data();
    void highSaturationHue();
};

void tst_ColorThumbnail::checkerboard_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("13") << 13;
    QTest::newRow("12") << 12;
    QTest::newRow("3") << 3;
}

void tst_ColorThumbnail::checkerboard()
{
    QFETCH(int, size);
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        // The block ends the painter before the pixels are read back.
        QPainter painter(&image);
        ColorThumbnail::drawColorThumbnailBackground(painter, size);
    }
    // Integer division gives the left and top halves the smaller share: size 13 splits into 6 and
    // 7, size 3 into 1 and 2.
    const int h = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool grey = (x >= h && y < h) || (x < h && y >= h);
            QCOMPARE(px(image, x, y), grey ? kLightGrey : kWhite);
        }
    }
}

void tst_ColorThumbnail::iconOfOpaqueRed()
{
    const QImage image =
        ColorThumbnail::iconFromColor(ZQColor::fromRgb8(255, 0, 0)).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(13, 13));
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) {
            const bool ring = x == 0 || y == 0 || x == 12 || y == 12;
            QCOMPARE(px(image, x, y), ring ? kDarkGrey : QColor(255, 0, 0));
        }
    }
}

void tst_ColorThumbnail::transparentShowsCheckerboard()
{
    // With alpha 0 the fill adds nothing, so the background shows through while the ring stays
    // solid. The four inner samples sit just inside the ring's corners, one in each square.
    const QImage image = thumbnail(ZQColor::fromRgb8(255, 0, 0, 0), 0);
    QCOMPARE(px(image, 0, 5), kDarkGrey);
    QCOMPARE(px(image, 12, 5), kDarkGrey);
    QCOMPARE(px(image, 1, 1), kWhite);
    QCOMPARE(px(image, 11, 1), kLightGrey);
    QCOMPARE(px(image, 1, 11), kLightGrey);
    QCOMPARE(px(image, 11, 11), kWhite);
}

void tst_ColorThumbnail::yxyWhiteTriangle()
{
    ZQColor white;
    white.setYxyF(1.0, 0.3127, 0.329);
    const QImage icon = ColorThumbnail::iconFromColor(white).toImage().convertToFormat(QImage::Format_RGB32);
    // A blue fill shows the triangle's white body and its dark grey edges.
    const QImage image = thumbnail(ZQColor::fromRgb8(0, 0, 255), ColorThumbnail::WhiteIndicator);
    for (const QImage &im : {icon, image}) {
        // The top and right edges lie on the ring, which has the same grey. The diagonal from (8,
        // 1) to (11, 4) is what tells the triangle apart.
        for (int x = 7; x <= 12; ++x)
            QCOMPARE(px(im, x, 0), kDarkGrey);
        for (int y = 0; y <= 5; ++y)
            QCOMPARE(px(im, 12, y), kDarkGrey);
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(px(im, 7 + i, i), kDarkGrey); // the hypotenuse
    }
    // On row 2 the diagonal is at x = 9, so x = 10 is inside the body and x = 8 still shows the
    // fill.
    QCOMPARE(px(image, 11, 1), kWhite);
    QCOMPARE(px(image, 10, 2), kWhite);
    QCOMPARE(px(image, 8, 2), QColor(0, 0, 255));
    QCOMPARE(px(image, 11, 6), QColor(0, 0, 255));
}

void tst_ColorThumbnail::nchannelBars_data()
{
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("bar");
    QTest::newRow("dark") << QColor(40, 40, 60) << kWhite;
    QTest::newRow("light, weakly saturated") << QColor(235, 235, 220) << kIndicatorGrey;
    // This fill has hue 60, inside the 25 to 200 range for which highSaturationHue() expects grey.
    QTest::newRow("light yellow, saturated") << QColor(255, 255, 40) << kIndicatorGrey;
}

void tst_ColorThumbnail::nchannelBars()
{
    QFETCH(QColor, fill);
    QFETCH(QColor, bar);
    const QImage image = thumbnail(ZQColor(fill), ColorThumbnail::NChannelIndicator);
    // Two bars one pixel wide, at x = 8 and x = 10, cover rows 7 to 10; the columns beside them
    // and the rows above and below keep the fill.
    for (int y = 7; y <= 10; ++y) {
        QCOMPARE(px(image, 10, y), bar);
        QCOMPARE(px(image, 8, y), bar);
        QCOMPARE(px(image, 9, y), fill);
        QCOMPARE(px(image, 11, y), fill);
        QCOMPARE(px(image, 7, y), fill);
    }
    QCOMPARE(px(image, 10, 6), fill);
    QCOMPARE(px(image, 10, 11), fill);
}

void tst_ColorThumbnail::indicatorsFromSpec_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<bool>("triangle");
    QTest::addColumn<bool>("bars");
    ZQColor nch =
        ZQColor::fromNChannelF({1.0, 0.1, 0.1, 0.2}, ColorUtils::RGB, ColorUtils::TintlockProfileID(0), false);
    ZQColor nchWhite = nch;
    nchWhite.setRenderType(1);
    ZQColor yxy;
    yxy.setYxyF(0.2, 0.35, 0.36);
    QTest::newRow("rgb") << ZQColor::fromRgb8(10, 20, 200) << false << false;
    QTest::newRow("hsv") << ZQColor::fromRgb8(10, 20, 200).toHsv16() << false << false;
    QTest::newRow("yxy") << yxy << true << false;
    QTest::newRow("nchannel render 0") << nch << false << true;
    QTest::newRow("nchannel render 1") << nchWhite << true << true;
}

void tst_ColorThumbnail::indicatorsFromSpec()
{
    QFETCH(ZQColor, color);
    QFETCH(bool, triangle);
    QFETCH(bool, bars);
    const QImage image = ColorThumbnail::iconFromColor(color).toImage().convertToFormat(QImage::Format_RGB32);
    // The triangle's hypotenuse and the bars' pixels differ from the fill.
    QCOMPARE(px(image, 9, 2) == kDarkGrey, triangle);
    // Comparing a bar with the gap beside it avoids naming the bar colour, which depends on the
    // fill.
    QCOMPARE(px(image, 10, 8) != px(image, 9, 8), bars);
}

void tst_ColorThumbnail::highSaturationHue_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("0") << 0 << kWhite;
    QTest::newRow("24") << 24 << kWhite;
    // Rows sit on both sides of each limit: 24 and 25, 200 and 201.
    QTest::newRow("25") << 25 << kIndicatorGrey;
    QTest::newRow("200") << 200 << kIndicatorGrey;
    QTest::newRow("201") << 201 << kWhite;
    QTest::newRow("359") << 359 << kWhite;
}

void tst_ColorThumbnail::highSaturationHue()
{
    QFETCH(int, hue);
    QFETCH(QColor, expected);
    const ZQColor c(QColor::fromHsv(hue, 255, 255));
    // A hue that shifted by one in the conversion would put 24 or 25 on the wrong side of the
    // limit, so it is checked first.
    QCOMPARE(c.hue8(), hue);
    QCOMPARE(ColorThumbnail::getNChannelIndicatorHighSaturationColor(c), expected);
}

QTEST_MAIN(tst_ColorThumbnail)
#include "tst_colorthumbnail.moc"
