// Colour swatch: what it stores for colours of each model, the uid it
// keeps, the drops it takes, the drags it starts, clicks, its context menu
// and its painting (checked on rendered images).

#include "ColorDrag.h"
#include "ColorScreenRepresentation.h"
#include "ColorViewWidget.h"
#include "ZQColorLibrary.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace ZQColorPickerLib;

// Drives one ColorViewWidget per test through its setters and through events sent straight to it,
// then reads back the colour, the uid, the signals or the rendered pixels. Menus and drags
// normally wait for the user, so tests install runner functions that receive them instead. Colours
// with a uid come from the ZQColorLibrary instance that the tests share.
class tst_ColorViewWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void constructedWithResetColor_data();
    void constructedWithResetColor();
    void setColorStoresInDisplayedModel_data();
    void setColorStoresInDisplayedModel();
    void fullOpacity();
    void uidKeptOnlyForLibraryColours();
    void setOpacityReplacesUid();
    void dragEnterBySpecAndRenderType_data();
    void dragEnterBySpecAndRenderType();
    void dropStoresColourAndUid_data();
    void dropStoresColourAndUid();
    void dropWithoutColourRefused();
    void dragCarriesReference_data();
    void dragCarriesReference();
    void clicksEmitSelected_data();
    void clicksEmitSelected();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void resetEmitsColorChanged();
    void copyToMainColor();
    void paintsInsideInset();
    void disabledPaintsDarkenedOpaque_data();
    void disabledPaintsDarkenedOpaque();
    void translucentShowsCheckerboard();
    void markers();

private:
    QTemporaryDir m_support;
};

namespace {

// Wraps the setter so that a Yxy colour can be written inline in a table row.
ZQColor yxy(double Y, double x, double y)
{
    ZQColor c;
    c.setYxyF(Y, x, y);
    return c;
}

// Gives the same channel values with a chosen render type. In the drag table, type 0 counts as
// coming from RGB and type 1 as coming from white, which decides the swatch that accepts it.
ZQColor nchannel(unsigned renderType)
{
    ZQColor c = ZQColor::fromNChannel8({255, 40, 90, 200, 10}, ColorUtils::RGBW, ColorUtils::ProfileGenericRGBW, false);
    c.setRenderType(renderType);
    return c;
}

// The caller owns the result; QDragEnterEvent and QDropEvent only borrow the pointer.
QMimeData *colorMime(const QString &reference)
{
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("data/x-zqcolor"), reference.toLatin1());
    return mime;
}

// The application delivers a drop to the widget that accepted the drag's
// enter event, so each drop is preceded by one; a drag that is not dropped
// is left again.
bool enter(QWidget &view, const QMimeData *mime, Qt::DropAction *action = nullptr)
{
    // A drag event starts out ignored, so isAccepted() is true only if the widget took it. Copy
    // and move are both offered, which lets the caller see which action the event ended up with.
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
    if (action)
        *action = event.dropAction();
    return event.isAccepted();
}

bool dragEnterAccepted(QWidget &view, const QMimeData *mime, Qt::DropAction *action = nullptr)
{
    const bool accepted = enter(view, mime, action);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
    return accepted;
}

bool drop(QWidget &view, const QMimeData *mime)
{
    // A refused enter ends here, since Qt would not deliver a drop to that widget.
    if (!enter(view, mime))
        return false;
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
    return event.isAccepted();
}

QImage render(ColorViewWidget &view)
{
    QImage image(view.size(), QImage::Format_ARGB32);
    // Starts from full transparency, and DrawChildren alone leaves out the window background, so
    // pixels the swatch does not paint keep alpha 0. paintsInsideInset() depends on this.
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

void tst_ColorViewWidget::initTestCase()
{
    QVERIFY(m_support.isValid());
    // Set before any test calls ZQColorLibrary::Instance(), so that the library works below the
    // temporary directory from the start.
    ZQColorLibrary::setApplicationSupportRoot(m_support.path());
}

void tst_ColorViewWidget::cleanup()
{
    // The runners are static and may capture locals of the test by reference. cleanup() also runs
    // after a failed check has left the test early, so none stays installed with dangling
    // references.
    ColorViewWidget::setMenuRunner(nullptr);
    ColorDrag::setDragRunner(nullptr);
}

void tst_ColorViewWidget::constructedWithResetColor_data()
{
    QTest::addColumn<int>("spec");
    QTest::newRow("rgb") << int(ZQColor::Rgb);
    QTest::newRow("yxy") << int(ZQColor::Yxy);
}

void tst_ColorViewWidget::constructedWithResetColor()
{
    QFETCH(int, spec);
    ColorViewWidget view;
    QCOMPARE(view.displayedColorSpec(), ZQColor::Rgb);
    QCOMPARE(view.getColor(), ColorScreenRepresentation::getDefaultRGBSwatchColor());
    QVERIFY(view.acceptDrops());
    QVERIFY(!view.isSelected());
    view.setDisplayedColorSpec(ZQColor::Spec(spec));
    QCOMPARE(view.getResetColor(),
             spec == ZQColor::Yxy ? ColorScreenRepresentation::getDefaultxySwatchColor()
                                  : ColorScreenRepresentation::getDefaultRGBSwatchColor());
}

void tst_ColorViewWidget::setColorStoresInDisplayedModel_data()
{
    QTest::addColumn<int>("displayed");
    QTest::addColumn<ZQColor>("given");
    QTest::addColumn<ZQColor>("stored");
    const ZQColor hsv = ZQColor::fromHsv8(200, 180, 220);
    const ZQColor rgb = ZQColor::fromRgb8(10, 200, 30);
    const ZQColor white = yxy(0.8, 0.40, 0.39);
    const ZQColor outside = yxy(1.0, 0.30, 0.60);
    QTest::newRow("hsv on rgb: 16-bit rgb") << int(ZQColor::Rgb) << hsv << hsv.toRgb16();
    QTest::newRow("rgb on rgb: as given") << int(ZQColor::Rgb) << rgb << rgb;
    QTest::newRow("yxy on rgb: 16-bit rgb") << int(ZQColor::Rgb) << white << white.toRgb16();
    QTest::newRow("n-channel on rgb: as given") << int(ZQColor::Rgb) << nchannel(1) << nchannel(1);
    // A Yxy colour on a Yxy swatch is kept exactly, with no search for a nearby white. That search
    // applies to the RGB colour in the next row, while N-channel colours are stored as given on
    // both the RGB and the Yxy swatch.
    QTest::newRow("yxy on yxy: as given") << int(ZQColor::Yxy) << outside << outside;
    QTest::newRow("rgb on yxy: closest valid white")
        << int(ZQColor::Yxy) << rgb << ColorScreenRepresentation::instance()->getClosestValidxyColor(rgb);
    QTest::newRow("n-channel on yxy: as given") << int(ZQColor::Yxy) << nchannel(0) << nchannel(0);
    QTest::newRow("rgb on hsv: 16-bit rgb") << int(ZQColor::Hsv) << rgb << rgb;
}

void tst_ColorViewWidget::setColorStoresInDisplayedModel()
{
    QFETCH(int, displayed);
    QFETCH(ZQColor, given);
    QFETCH(ZQColor, stored);
    ColorViewWidget view;
    view.setDisplayedColorSpec(ZQColor::Spec(displayed));
    // Setting a colour from code has to stay silent; resetEmitsColorChanged() covers a case where
    // the view does announce a change.
    QSignalSpy changed(&view, &ColorViewWidget::colorChanged);
    QSignalSpy selected(&view, &ColorViewWidget::selected);
    view.setColor(given, QString());
    QCOMPARE(view.getColor(), stored);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(selected.count(), 0);
}

void tst_ColorViewWidget::fullOpacity()
{
    ColorViewWidget view;
    ZQColor c = ZQColor::fromRgb8(1, 2, 3, 128);
    view.setColor(c, QString());
    QCOMPARE(view.getColor().alpha8(), 128);
    view.setFullOpacity(true);
    // The same colour is set again with the flag on: the input that kept alpha 128 before is now
    // stored with 255, its red unchanged.
    view.setColor(c, QString());
    QCOMPARE(view.getColor().alpha8(), 255);
    QCOMPARE(view.getColor().red8(), 1);
}

void tst_ColorViewWidget::uidKeptOnlyForLibraryColours()
{
    const ZQColor c = ZQColor::fromRgb8(90, 80, 70);
    const QString uid = ZQColorLibrary::Instance()->createColor(c, QString(), QStringLiteral("Swatch Tests"));
    // A braced UUID: 32 hex digits, 4 hyphens and 2 braces make 38.
    QCOMPARE(uid.size(), 38);
    ColorViewWidget view;
    view.setColor(c, uid);
    QCOMPARE(view.uid(), uid);
    // Well formed but unknown to the library, so it is dropped. The view held a valid uid just
    // before, so an ignored argument would show.
    view.setColor(c, QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    QVERIFY(view.uid().isEmpty());
    view.setColor(c, c.aName());
    QVERIFY(view.uid().isEmpty());
}

void tst_ColorViewWidget::setOpacityReplacesUid()
{
    const ZQColor c = ZQColor::fromRgb8(90, 80, 71);
    const QString uid = ZQColorLibrary::Instance()->createColor(c, QString(), QStringLiteral("Swatch Tests"));
    ColorViewWidget view;
    view.setColor(c, uid);
    view.setOpacity(100);
    QCOMPARE(view.getColor().alpha8(), 100);
    // The changed colour is no longer the one the library entry was made from, so the view gives
    // up that uid. It puts the colour's own text in its place rather than leaving the uid empty.
    QCOMPARE(view.uid(), view.getColor().aName());
}

void tst_ColorViewWidget::dragEnterBySpecAndRenderType_data()
{
    QTest::addColumn<int>("displayed");
    QTest::addColumn<QString>("carried");
    QTest::addColumn<bool>("accepted");
    const QString rgb = ZQColor::fromRgb8(200, 10, 10).aName();
    const QString hsv = ZQColor::fromHsv8(120, 200, 200).aName();
    const QString white = yxy(1.0, 0.38, 0.38).aName();
    const QString fromRgb = nchannel(0).aName();
    const QString fromWhite = nchannel(1).aName();
    // An RGB swatch takes RGB colours and render type 0, a Yxy swatch takes whites and render type
    // 1; each refuses what the other takes.
    QTest::newRow("rgb swatch, rgb") << int(ZQColor::Rgb) << rgb << true;
    QTest::newRow("rgb swatch, n-channel from rgb") << int(ZQColor::Rgb) << fromRgb << true;
    QTest::newRow("rgb swatch, white") << int(ZQColor::Rgb) << white << false;
    QTest::newRow("rgb swatch, n-channel from white") << int(ZQColor::Rgb) << fromWhite << false;
    QTest::newRow("yxy swatch, white") << int(ZQColor::Yxy) << white << true;
    QTest::newRow("yxy swatch, n-channel from white") << int(ZQColor::Yxy) << fromWhite << true;
    QTest::newRow("yxy swatch, rgb") << int(ZQColor::Yxy) << rgb << false;
    QTest::newRow("yxy swatch, n-channel from rgb") << int(ZQColor::Yxy) << fromRgb << false;
    // An HSV colour travels in the RGB text form, so an HSV swatch takes none.
    QTest::newRow("hsv swatch, hsv text") << int(ZQColor::Hsv) << hsv << false;
    QTest::newRow("hsv swatch, n-channel") << int(ZQColor::Hsv) << fromRgb << false;
}

void tst_ColorViewWidget::dragEnterBySpecAndRenderType()
{
    QFETCH(int, displayed);
    QFETCH(QString, carried);
    QFETCH(bool, accepted);
    ColorViewWidget view;
    view.setDisplayedColorSpec(ZQColor::Spec(displayed));
    std::unique_ptr<QMimeData> mime(colorMime(carried));
    Qt::DropAction action = Qt::IgnoreAction;
    QCOMPARE(dragEnterAccepted(view, mime.get(), &action), accepted);
    if (accepted)
        QCOMPARE(action, Qt::CopyAction); // the proposed action of a drag from elsewhere
}

void tst_ColorViewWidget::dropStoresColourAndUid_data()
{
    QTest::addColumn<bool>("isMain");
    QTest::newRow("main swatch") << true;
    QTest::newRow("comparison swatch") << false;
}

void tst_ColorViewWidget::dropStoresColourAndUid()
{
    QFETCH(bool, isMain);
    const ZQColor c = ZQColor::fromRgb8(12, 34, 56);
    const QString uid = ZQColorLibrary::Instance()->createColor(c, QString(), QStringLiteral("Swatch Tests"));
    ColorViewWidget view;
    view.setIsMainColor(isMain);
    QSignalSpy selected(&view, &ColorViewWidget::selected);
    QSignalSpy changed(&view, &ColorViewWidget::colorChanged);
    // The uid is joined to the colour text without a separator. With a uid of 38 characters the
    // text starts at index 38.
    std::unique_ptr<QMimeData> mime(colorMime(uid + c.aName()));
    QVERIFY(drop(view, mime.get()));
    QCOMPARE(view.getColor(), c);
    QCOMPARE(view.uid(), uid);
    // Only the main swatch reports being selected by a drop; colorChanged stays silent for both.
    QCOMPARE(selected.count(), isMain ? 1 : 0);
    QCOMPARE(changed.count(), 0);
}

void tst_ColorViewWidget::dropWithoutColourRefused()
{
    ColorViewWidget view;
    const ZQColor before = view.getColor();
    QMimeData mime;
    // The content looks like a colour, but it is plain text and not the data/x-zqcolor format, so
    // the swatch refuses it.
    mime.setText(QStringLiteral("#ff0000"));
    QVERIFY(!dragEnterAccepted(view, &mime));
    QVERIFY(!drop(view, &mime));
    QCOMPARE(view.getColor(), before);
}

void tst_ColorViewWidget::dragCarriesReference_data()
{
    QTest::addColumn<bool>("libraryColour");
    QTest::newRow("library colour: uid and text") << true;
    QTest::newRow("unknown uid: text alone") << false;
}

void tst_ColorViewWidget::dragCarriesReference()
{
    QFETCH(bool, libraryColour);
    const ZQColor c = ZQColor::fromRgb8(200, 100, 50);
    // The view drops a uid that the library does not hold, so in the second row only the text is
    // left to carry.
    const QString uid = libraryColour
        ? ZQColorLibrary::Instance()->createColor(c, QString(), QStringLiteral("Swatch Tests"))
        : QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    ColorViewWidget view;
    view.resize(60, 40);
    view.setColor(c, uid);
    QStringList carried;
    // Takes the place of running the drag, which would wait for the user, and reads the data while
    // the QDrag is still alive.
    ColorDrag::setDragRunner([&](QDrag *drag, Qt::DropActions) {
        carried.append(QString::fromLatin1(drag->mimeData()->data(QStringLiteral("data/x-zqcolor"))));
        return Qt::CopyAction;
    });
    const int distance = QApplication::startDragDistance();
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(&view, QPoint(10 + distance - 1, 10)); // short of the distance
    QCOMPARE(carried.size(), 0);
    // The distance is the sum of both axes. With a start distance of 10 the first move covers 9
    // and does nothing; this one ends 5 right and 5 down of the press, which adds up to 10, though
    // the straight line is only about 7.
    QTest::mouseMove(&view, QPoint(10 + distance / 2, 10 + distance - distance / 2));
    QCOMPARE(carried.size(), 1);
    QCOMPARE(carried.first(), libraryColour ? uid + c.aName() : c.aName());
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
}

void tst_ColorViewWidget::clicksEmitSelected_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("selected");
    QTest::newRow("left") << int(Qt::LeftButton) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
}

void tst_ColorViewWidget::clicksEmitSelected()
{
    QFETCH(int, button);
    QFETCH(int, selected);
    ColorViewWidget view;
    view.resize(60, 40);
    QSignalSpy spy(&view, &ColorViewWidget::selected);
    QTest::mouseClick(&view, Qt::MouseButton(button), Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(spy.count(), selected);
    // The selected flag changes only through setSelected.
    QVERIFY(!view.isSelected());
}

void tst_ColorViewWidget::contextMenuEntries_data()
{
    QTest::addColumn<bool>("isMain");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("main swatch") << true << QStringList{"Add to Project Swatches"};
    QTest::newRow("comparison swatch") << false << QStringList{"Add to Project Swatches", "Reset"};
}

void tst_ColorViewWidget::contextMenuEntries()
{
    QFETCH(bool, isMain);
    QFETCH(QStringList, entries);
    ColorViewWidget view;
    view.resize(60, 40);
    view.setIsMainColor(isMain);
    const ZQColor c = ZQColor::fromRgb8(5, 6, 7);
    view.setColor(c, QString());
    QStringList shown;
    QPoint at;
    // The menu's actions are read and triggered inside the runner, while the menu passed by
    // reference still exists. The position must be the global one, (110, 210), not the local (10,
    // 10).
    ColorViewWidget::setMenuRunner([&](QMenu &menu, const QPoint &pos) {
        at = pos;
        for (QAction *a : menu.actions())
            shown.append(a->text());
        menu.actions().first()->trigger();
    });
    QSignalSpy favorites(&view, &ColorViewWidget::addToFavorites);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(110, 210));
    QApplication::sendEvent(&view, &event);
    QCOMPARE(shown, entries);
    QCOMPARE(at, QPoint(110, 210));
    QCOMPARE(favorites.count(), 1);
    QCOMPARE(favorites.at(0).at(0).value<ZQColor>(), c);

    // Outside the widget no menu opens.
    shown.clear();
    // (100, 100) lies outside the 60 by 40 widget. The runner is still installed, so an opened
    // menu would fill the list.
    QContextMenuEvent outside(QContextMenuEvent::Mouse, QPoint(100, 100), QPoint(1, 1));
    QApplication::sendEvent(&view, &outside);
    QVERIFY(shown.isEmpty());
}

void tst_ColorViewWidget::resetEmitsColorChanged()
{
    ColorViewWidget view;
    view.setDisplayedColorSpec(ZQColor::Yxy);
    const ZQColor c = ZQColor::fromRgb8(1, 2, 4);
    const QString uid = ZQColorLibrary::Instance()->createColor(c, QString(), QStringLiteral("Swatch Tests"));
    // A library uid is set first, so that the empty uid expected after the reset is a real change.
    view.setColor(c, uid);
    QSignalSpy spy(&view, &ColorViewWidget::colorChanged);
    // Reset is the last entry on a swatch that is not the main one; on a main swatch the last
    // entry would be the one that adds to the project swatches.
    ColorViewWidget::setMenuRunner([](QMenu &menu, const QPoint &) { menu.actions().last()->trigger(); });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1));
    view.resize(40, 40);
    QApplication::sendEvent(&view, &event);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ZQColor>(), ColorScreenRepresentation::getDefaultxySwatchColor());
    QVERIFY(spy.at(0).at(1).toString().isEmpty());
    QCOMPARE(view.getColor(), ColorScreenRepresentation::getDefaultxySwatchColor());
    QVERIFY(view.uid().isEmpty());
}

void tst_ColorViewWidget::copyToMainColor()
{
    const ZQColor c = ZQColor::fromRgb8(3, 2, 1);
    const QString uid = ZQColorLibrary::Instance()->createColor(c, QString(), QStringLiteral("Swatch Tests"));
    ColorViewWidget view;
    view.setColor(c, uid);
    QSignalSpy spy(&view, &ColorViewWidget::copyToMainColor);
    view.onCopyToMainColor();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ZQColor>(), c);
    QCOMPARE(spy.at(0).at(1).toString(), uid);
}

void tst_ColorViewWidget::paintsInsideInset()
{
    ColorViewWidget view;
    view.resize(50, 30);
    view.setColor(ZQColor::fromRgb8(255, 0, 0), QString());
    const QImage image = render(view);
    const QRgb darkGrey = QColor(Qt::darkGray).rgb();
    // Outline on x = 2 and x = W - 3, y = 2 and y = H - 3; nothing outside.
    QCOMPARE(image.pixel(2, 15), darkGrey);
    // With W = 50 and H = 30 the right edge falls on x = 47 and the bottom edge on y = 27; x = 48
    // and y = 28 stay transparent.
    QCOMPARE(image.pixel(47, 15), darkGrey);
    QCOMPARE(image.pixel(25, 2), darkGrey);
    QCOMPARE(image.pixel(25, 27), darkGrey);
    QCOMPARE(qAlpha(image.pixel(1, 15)), 0);
    QCOMPARE(qAlpha(image.pixel(48, 15)), 0);
    QCOMPARE(qAlpha(image.pixel(25, 28)), 0);
    // The fill is compared with displayColor(), because what reaches the screen may differ from
    // the stored colour.
    QCOMPARE(QColor(image.pixel(25, 15)), view.displayColor());
    // A QRect built from two points includes both corners, so this one is 46 wide and 26 high.
    QCOMPARE(view.swatchRect(), QRect(QPoint(2, 2), QPoint(47, 27)));
}

void tst_ColorViewWidget::disabledPaintsDarkenedOpaque_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::newRow("opaque orange") << ZQColor::fromRgb8(250, 140, 20);
    QTest::newRow("translucent blue") << ZQColor::fromRgb8(40, 60, 230, 90);
    QTest::newRow("white grey") << ZQColor::fromRgb8(200, 200, 200);
}

void tst_ColorViewWidget::disabledPaintsDarkenedOpaque()
{
    QFETCH(ZQColor, color);
    ColorViewWidget view;
    view.resize(50, 30);
    view.setColor(color, QString());
    view.setEnabled(false);
    const QColor shown = view.displayColor();
    int h, s, v;
    shown.getHsv(&h, &s, &v);
    // The value is cut to 40 percent and rounded down: 250 becomes 100, 199 becomes 79. Alpha is
    // fixed at 255, so the translucent row must come out opaque as well.
    const QColor expected = QColor::fromHsv(h, s, int(v * 0.4), 255);
    const QImage image = render(view);
    // (10, 10) and (11, 10) are neighbours, so a dotted pattern over the fill would show up; (3,
    // 3) is the first pixel inside the outline's corner.
    for (const QPoint p : {QPoint(10, 10), QPoint(11, 10), QPoint(30, 20), QPoint(3, 3)}) {
        const QColor got(image.pixel(p));
        QCOMPARE(got.alpha(), 255);
        QCOMPARE(got.rgb(), expected.rgb());
    }
}

void tst_ColorViewWidget::translucentShowsCheckerboard()
{
    ColorViewWidget view;
    view.resize(50, 30);
    view.setColor(ZQColor::fromRgb8(0, 0, 0, 128), QString());
    const QImage image = render(view);
    // Two points on different squares of the 8-pixel checkerboard differ.
    QVERIFY(image.pixel(4, 4) != image.pixel(12, 4));
    // The same points agree once the black is opaque, which ties the difference above to the
    // background.
    view.setColor(ZQColor::fromRgb8(0, 0, 0, 255), QString());
    const QImage opaque = render(view);
    QCOMPARE(opaque.pixel(4, 4), opaque.pixel(12, 4));
}

void tst_ColorViewWidget::markers()
{
    // The white marker's corner sits 2 pixels in from the top right; the
    // N-channel bars end 6 pixels in from the bottom right.
    ColorViewWidget view;
    view.resize(60, 40);
    view.setColor(ZQColor::fromRgb8(0, 0, 0), QString());
    const QImage plain = render(view);
    view.setDisplayedColorSpec(ZQColor::Yxy);
    // The low luminance keeps the fill dark, so a white pixel in the corner can only be the
    // marker.
    view.setColor(yxy(0.05, 0.38, 0.38), QString());
    QImage white = render(view);
    QCOMPARE(QColor(white.pixel(60 - 2 - 3, 3)), QColor(Qt::white));
    QVERIFY(QColor(white.pixel(20, 20)) != QColor(Qt::white));

    view.setDisplayedColorSpec(ZQColor::Rgb);
    ZQColor dark = ZQColor::fromNChannel8({255, 0, 0, 0}, ColorUtils::RGB, ColorUtils::ProfileGenericRGB, false);
    view.setColor(dark, QString());
    view.setIsMainColor(true);
    const QImage bars = render(view);
    // Main swatch: two groups of two 8-pixel lines, the first ending at x = W - 6.
    QCOMPARE(QColor(bars.pixel(60 - 3 - 3, 40 - 3 - 3)), QColor(Qt::white));
    // The bars cover 8 rows, 27 to 34. x = 54 is checked at the bottom row 34 and x = 53 at the
    // top row 27; row 26 lies just above and is not white.
    QCOMPARE(QColor(bars.pixel(60 - 3 - 4, 40 - 3 - 3 - 7)), QColor(Qt::white));
    QVERIFY(QColor(bars.pixel(60 - 3 - 3, 40 - 3 - 3 - 8)) != QColor(Qt::white));
    // The first render, of an RGB colour that is not N-channel, shows plain fill where the bars
    // would end.
    QCOMPARE(plain.pixel(60 - 6, 40 - 6), plain.pixel(20, 20));
}

QTEST_MAIN(tst_ColorViewWidget)
#include "tst_colorviewwidget.moc"
