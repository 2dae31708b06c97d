/*
 * Checks what the splash screen and the about box show and how they close. The splash is painted
 * into an image and judged by where light pixels fall, with the expected rows taken from the same
 * rectangle functions that another test pins to fixed numbers. The bundled fonts are loaded first,
 * because text positions depend on font metrics.
 */
#include "AboutDialog.h"
#include "AppVersion.h"
#include "ProductTexts.h"
#include "SplashScreen.h"
#include "dictionary/TimeScale.h"

#include <QDate>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {
// First and last row of the band (y >= 520) that holds a light pixel.
QPair<int, int> textRows(const QImage &image)
{
    // Stays -1 while no row has a light pixel, so an empty band gives {-1, -1}. With light pixels
    // in rows 550 to 570 the result is {550, 570}.
    int first = -1;
    int last = -1;
    for (int y = 520; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 160) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// The splash as it draws itself: picture and contents.
class DrawnSplash : public SplashScreen
{
public:
    QImage drawn()
    {
        QImage image(pixmap().size(), QImage::Format_RGB32);
        QPainter painter(&image);
        painter.drawPixmap(0, 0, pixmap());
        // drawContents() is protected in QSplashScreen, which is why a subclass is needed to call
        // it on a painter of the test's choosing.
        drawContents(&painter);
        return image;
    }
};
} // namespace

class tst_SplashAndAbout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineRectangles();
    void splashDrawsBothLinesOnTheBand();
    void splashClosesAfterItsTimer();
    void versionAndRightsLines();
    void aboutBoxIsOneInstanceClosedByAClick();
};

void tst_SplashAndAbout::initTestCase()
{
    for (const char *face : {"Liberation Sans regular.ttf", "Liberation Sans bold.ttf"})
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Resources/") + face) >= 0);
    AppVersion::applyApplicationIdentity();
}

void tst_SplashAndAbout::lineRectangles()
{
    const QSize size(600, 600);
    QCOMPARE(SplashScreen::rightsLineRect(size).top(), 565);
    QCOMPARE(SplashScreen::versionLineRect(size, 15).top(), 548);
    QCOMPARE(SplashScreen::rightsLineRect(size).left(), 0);
    // QRect::right() is left + width - 1, hence 599 for a width of 600.
    QCOMPARE(SplashScreen::rightsLineRect(size).right(), 599);
}

void tst_SplashAndAbout::splashDrawsBothLinesOnTheBand()
{
    DrawnSplash splash;
    QCOMPARE(splash.pixmap().size(), QSize(600, 600));
    const QImage image = splash.drawn();
    const int lineHeight = QFontMetrics(ProductTexts::font()).height();
    const QRect version = SplashScreen::versionLineRect(image.size(), lineHeight);
    const auto [first, last] = textRows(image);
    // The version line starts no higher than its rectangle, the rights line
    // ends within its own line below 565.
    QVERIFY2(first >= version.top() && first < version.top() + lineHeight, qPrintable(QString::number(first)));
    QVERIFY2(last >= 565 && last < 565 + lineHeight, qPrintable(QString::number(last)));
    // Text is centred: light pixels on both halves of the rights line.
    bool left = false;
    bool right = false;
    for (int y = 565; y < 565 + lineHeight; ++y) {
        for (int x = 0; x < 600; ++x) {
            if (qGray(image.pixel(x, y)) > 160)
                (x < 300 ? left : right) = true;
        }
    }
    QVERIFY(left && right);
}

void tst_SplashAndAbout::splashClosesAfterItsTimer()
{
    // The factor is set before the timer starts, and put back at the end because it is shared by
    // the whole process.
    TimeScale::setFactor(0.1);
    SplashScreen splash;
    splash.show();
    splash.startSplashTimer();
    QVERIFY(splash.isVisible());
    QTest::qWait(50); // well before 200 ms
    QVERIFY(splash.isVisible());
    // Polls until the splash is hidden; 3000 ms is only the upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 3000);
    TimeScale::setFactor(1.0);
}

void tst_SplashAndAbout::versionAndRightsLines()
{
    QCOMPARE(ProductTexts::versionLine(),
             QStringLiteral("Version: 2.2.0 %1-%2").arg(AppVersion::buildNumber()).arg(AppVersion::commitId()));
    // The year is passed in, so the expected text does not depend on the clock.
    QCOMPARE(ProductTexts::rightsLine(2026), QStringLiteral("\u00A9 2026 Orvane. All rights reserved."));
    QCOMPARE(ProductTexts::font().pointSize(), 12);
    QCOMPARE(ProductTexts::font().weight(), QFont::Normal);
    QVERIFY(!ProductTexts::font().italic());
}

void tst_SplashAndAbout::aboutBoxIsOneInstanceClosedByAClick()
{
    QWidget first;
    QWidget second;
    // Holds only while nothing else in this process has opened the box.
    QVERIFY(AboutDialog::instance() == nullptr);
    AboutDialog::doShow(&first);
    AboutDialog *box = AboutDialog::instance();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->size(), QSize(600, 600));
    QCOMPARE(box->minimumSize(), box->maximumSize());
    QVERIFY(box->isModal());
    QCOMPARE(int(box->windowFlags()), 0x80F);
    QCOMPARE(box->versionLabel()->text(), ProductTexts::versionLine());
    QCOMPARE(box->rightsLabel()->text(), ProductTexts::rightsLine(QDate::currentDate().year()));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(300, 100));
    QVERIFY(!box->isVisible());
    QCOMPARE(box->result(), int(QDialog::Accepted));
    AboutDialog::doShow(&second);
    QCOMPARE(AboutDialog::instance(), box);
    // The second call reuses the box and keeps its first parent. That parent owns it, so the box
    // is destroyed together with first when the function returns.
    QCOMPARE(box->parentWidget(), &first);
    QVERIFY(box->isVisible());
    // Both lines sit at the bottom, the version above the rights line.
    QVERIFY(box->versionLabel()->geometry().bottom() <= box->rightsLabel()->geometry().top());
    // The label may end at most 20 pixels plus its own height above the lower edge: with a height
    // of 15 its bottom must be at 565 or below.
    QVERIFY(box->rightsLabel()->geometry().bottom() >= 600 - 20 - box->rightsLabel()->height());
    box->hide();
}

QTEST_MAIN(tst_SplashAndAbout)
#include "tst_splashandabout.moc"
