// The effect pages' swatch and the foreground/background strip: colours
// survive selection changes, presses select what lies under the press.

#include "ColorSelectionsWidget.h"
#include "ColorSwatchWidget.h"

#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// Frames and labels are found by object names such as m_color and m_fgLabel, so the tests depend
// on those names. Colours are checked through the getters and also from grabbed pixels, as a kept
// value could still be painted wrongly.
class tst_ColorSwatchWidgets : public QObject
{
    Q_OBJECT

private slots:
    void swatchForm();
    void selectingKeepsColour_data();
    void selectingKeepsColour();
    void pressSelectsEveryTime();
    void selectionsPaintActiveSide();
    void selectionsPress_data();
    void selectionsPress();
    void pressOnEmptyAreaChangesNothing();
};

namespace {

// Showing the widget and processing events lets its layout settle before the grab. Some tests call
// this only for that effect and ignore the image.
QImage grabbed(QWidget &w)
{
    w.show();
    QCoreApplication::processEvents();
    return w.grab().toImage();
}

// The owner must be an ancestor of the child and already laid out, otherwise the mapped point is
// meaningless.
QPoint centreIn(QWidget &owner, const QWidget *child)
{
    return child->mapTo(&owner, child->rect().center());
}

// The press is sent to the strip itself, not to the target, so the strip has to work out from the
// position which side was hit.
void pressAt(ColorSelectionsWidget &strip, QWidget *target)
{
    QTest::mousePress(&strip, Qt::LeftButton, {}, centreIn(strip, target));
}

} // namespace

void tst_ColorSwatchWidgets::swatchForm()
{
    ColorSwatchWidget swatch;
    QCOMPARE(swatch.objectName(), QStringLiteral("ColorSwatchWidget"));
    // Equal minimum and maximum sizes fix the swatch at 31 by 31, and the frame fills it
    // completely.
    QCOMPARE(swatch.minimumSize(), QSize(31, 31));
    QCOMPARE(swatch.maximumSize(), QSize(31, 31));
    const auto *frame = swatch.findChild<QFrame *>(QStringLiteral("m_color"));
    QVERIFY(frame);
    QCOMPARE(frame->geometry(), QRect(0, 0, 31, 31));
    QCOMPARE(frame->styleSheet(), QStringLiteral("border: 2px solid #EDEDF0"));
    QVERIFY(!swatch.isSelected());
}

void tst_ColorSwatchWidgets::selectingKeepsColour_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QColor>("border");
    QTest::newRow("selected") << true << "border: 2px solid #D9D9D9" << QColor(0xd9, 0xd9, 0xd9);
    QTest::newRow("unselected") << false << "border: 2px solid #EDEDF0" << QColor(0xed, 0xed, 0xf0);
}

void tst_ColorSwatchWidgets::selectingKeepsColour()
{
    QFETCH(bool, selected);
    QFETCH(QString, style);
    QFETCH(QColor, border);
    ColorSwatchWidget swatch;
    const QColor orange(255, 128, 0);
    swatch.setColor(orange);
    // Setting the opposite state first makes the second call a real change in both rows, including
    // the unselected one, which is also the start state.
    swatch.setSelected(!selected);
    swatch.setSelected(selected);
    QCOMPARE(swatch.isSelected(), selected);
    QCOMPARE(swatch.color(), orange);
    // The whole style sheet is compared and it names only the border, so changing the selection
    // must leave the fill colour to the swatch.
    QCOMPARE(swatch.findChild<QFrame *>(QStringLiteral("m_color"))->styleSheet(), style);
    const QImage image = grabbed(swatch);
    QCOMPARE(image.pixelColor(15, 15), orange);
    QCOMPARE(image.pixelColor(0, 0), border);
    QCOMPARE(image.pixelColor(30, 15), border);
    // The border covers pixels 0 and 1, so x = 2 is the first pixel that must show the colour.
    QCOMPARE(image.pixelColor(2, 15), orange);
}

void tst_ColorSwatchWidgets::pressSelectsEveryTime()
{
    ColorSwatchWidget swatch;
    swatch.setColor(Qt::blue);
    QSignalSpy selected(&swatch, &ColorSwatchWidget::signalSelected);
    QTest::mousePress(&swatch, Qt::LeftButton, {}, QPoint(10, 10));
    // The second press uses the right button on a swatch that is already selected, and must still
    // emit.
    QTest::mousePress(&swatch, Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(selected.count(), 2);
    QVERIFY(swatch.isSelected());
    QCOMPARE(swatch.color(), QColor(Qt::blue));
    QCOMPARE(grabbed(swatch).pixelColor(15, 15), QColor(Qt::blue));
}

void tst_ColorSwatchWidgets::selectionsPaintActiveSide()
{
    ColorSelectionsWidget strip;
    strip.resize(634, 42);
    strip.setFgColor(Qt::red);
    strip.setBgColor(Qt::green);
    QVERIFY(strip.isForegroundActive());
    // setColor paints whichever side is active, which is the foreground until the background is
    // pressed.
    strip.setColor(Qt::blue);
    QCOMPARE(strip.fgColor(), QColor(Qt::blue));
    QCOMPARE(strip.bgColor(), QColor(Qt::green));

    auto *bgFrame = strip.findChild<QFrame *>(QStringLiteral("m_bgColor"));
    // Lays the strip out so that the frame's centre is a real position; the image is not used.
    grabbed(strip);
    QTest::mousePress(&strip, Qt::LeftButton, {}, centreIn(strip, bgFrame));
    QVERIFY(!strip.isForegroundActive());
    strip.setColor(Qt::yellow);
    QCOMPARE(strip.fgColor(), QColor(Qt::blue));
    QCOMPARE(strip.bgColor(), QColor(Qt::yellow));
    const QImage image = grabbed(strip);
    QCOMPARE(image.pixelColor(centreIn(strip, bgFrame)), QColor(Qt::yellow));
    QCOMPARE(image.pixelColor(centreIn(strip, strip.findChild<QFrame *>(QStringLiteral("m_fgColor")))),
             QColor(Qt::blue));
}

// A label counts as part of its side, so pressing it must select the same side as pressing its
// swatch.
void tst_ColorSwatchWidgets::selectionsPress_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("foreground");
    QTest::newRow("foreground swatch") << "m_fgColor" << true;
    QTest::newRow("foreground label") << "m_fgLabel" << true;
    QTest::newRow("background swatch") << "m_bgColor" << false;
    QTest::newRow("background label") << "m_bgLabel" << false;
}

void tst_ColorSwatchWidgets::selectionsPress()
{
    QFETCH(QString, target);
    QFETCH(bool, foreground);
    ColorSelectionsWidget strip;
    strip.resize(634, 42);
    strip.setFgColor(Qt::red);
    strip.setBgColor(Qt::green);
    grabbed(strip);
    const auto *label = strip.findChild<QLabel *>(QStringLiteral("m_fgLabel"));
    QCOMPARE(label->text(), QStringLiteral("Foreground Color"));
    QCOMPARE(strip.findChild<QLabel *>(QStringLiteral("m_bgLabel"))->text(), QStringLiteral("Background Color"));

    auto *fgFrame = strip.findChild<QFrame *>(QStringLiteral("m_fgColor"));
    auto *bgFrame = strip.findChild<QFrame *>(QStringLiteral("m_bgColor"));
    QSignalSpy changed(&strip, &ColorSelectionsWidget::selectionChanged);
    // Start from the other side so that every row changes something.
    pressAt(strip, foreground ? bgFrame : fgFrame);
    QCOMPARE(strip.isForegroundActive(), !foreground);

    // The press position decides, wherever the global cursor is.
    pressAt(strip, strip.findChild<QWidget *>(target));
    // Both presses emit, even when the first one hits the side that is already active. In the
    // background rows the strip starts on the foreground and the first press lands there again, so
    // the signal counts presses, not changes.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toBool(), foreground);
    QCOMPARE(strip.isForegroundActive(), foreground);
    // The active side is marked by a border of two pixels against one on the other side.
    QCOMPARE(fgFrame->styleSheet(),
             foreground ? QStringLiteral("border: 2px solid white") : QStringLiteral("border: 1px solid white"));
    QCOMPARE(bgFrame->styleSheet(),
             foreground ? QStringLiteral("border: 1px solid white") : QStringLiteral("border: 2px solid white"));
    QCOMPARE(strip.fgColor(), QColor(Qt::red));
    QCOMPARE(strip.bgColor(), QColor(Qt::green));
}

void tst_ColorSwatchWidgets::pressOnEmptyAreaChangesNothing()
{
    ColorSelectionsWidget strip;
    strip.resize(634, 42);
    grabbed(strip);
    QSignalSpy changed(&strip, &ColorSelectionsWidget::selectionChanged);
    // Five pixels from the right edge, x = 629 on a strip 634 wide, lies beyond the swatches and
    // labels.
    const QPoint empty(strip.width() - 5, 20);
    // Confirms that the point is empty. If the layout grew to cover it, the test would stop here
    // and not blame the press handling.
    QVERIFY(!strip.childAt(empty));
    QTest::mousePress(&strip, Qt::LeftButton, {}, empty);
    QCOMPARE(changed.count(), 0);
    QVERIFY(strip.isForegroundActive());
}

QTEST_MAIN(tst_ColorSwatchWidgets)
#include "tst_colorswatchwidgets.moc"
