/*
 * Checks the rule that decides whether gaining focus turns editing on, and the rings drawn round a
 * selected colour. The rule is tested twice: first as the static editingShouldBeEnabled with its
 * inputs passed in, then through focus events sent to a shown CCTPickerWidget, where the modifiers
 * come from the application's keyboard state. The remaining tests use a plain ColorSelectorWidget
 * that is never shown, and read the rings back from a QImage it paints on.
 */
#include "CCTPickerWidget.h"
#include "ColorSelectorWidget.h"

#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QtTest>

using ZQColorPickerLib::CCTPickerWidget;
using ZQColorPickerLib::ColorSelectorWidget;

class tst_ColorSelectorWidget : public QObject
{
    Q_OBJECT

private slots:
    void editingRule_data();
    void editingRule();
    void focusEventsDriveEditing_data();
    void focusEventsDriveEditing();
    void highlightOffAlwaysEdits();
    void highlightRings();
    void highlightOffDrawsNothing();
};

// The first two rows pair a non-mouse reason with Control, and the first also with the right
// button. Both would refuse a mouse focus in the later rows, so these rows show that only mouse
// focus looks at them.
void tst_ColorSelectorWidget::editingRule_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("expected");
    QTest::newRow("tab") << int(Qt::TabFocusReason) << int(Qt::RightButton) << int(Qt::ControlModifier) << true;
    QTest::newRow("other") << int(Qt::OtherFocusReason) << 0 << int(Qt::ControlModifier) << true;
    QTest::newRow("left click") << int(Qt::MouseFocusReason) << int(Qt::LeftButton) << 0 << true;
    QTest::newRow("left shift") << int(Qt::MouseFocusReason) << int(Qt::LeftButton) << int(Qt::ShiftModifier) << true;
    // Control alone refuses a left click, but Control with Shift in the next row allows it, so
    // testing just the Control bit would break that row.
    QTest::newRow("left control") << int(Qt::MouseFocusReason) << int(Qt::LeftButton) << int(Qt::ControlModifier)
                                  << false;
    QTest::newRow("left control shift") << int(Qt::MouseFocusReason) << int(Qt::LeftButton)
                                        << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    // The right button refuses only when pressed alone: right with left passes, and so does
    // middle.
    QTest::newRow("right") << int(Qt::MouseFocusReason) << int(Qt::RightButton) << 0 << false;
    QTest::newRow("right and left") << int(Qt::MouseFocusReason) << int(Qt::RightButton | Qt::LeftButton) << 0 << true;
    QTest::newRow("middle") << int(Qt::MouseFocusReason) << int(Qt::MiddleButton) << 0 << true;
}

void tst_ColorSelectorWidget::editingRule()
{
    QFETCH(int, reason);
    QFETCH(int, buttons);
    QFETCH(int, modifiers);
    QFETCH(bool, expected);
    QCOMPARE(ColorSelectorWidget::editingShouldBeEnabled(Qt::FocusReason(reason), Qt::MouseButtons(buttons),
                                                         Qt::KeyboardModifiers(modifiers)),
             expected);
}

// Synthetic focus events on a canvas, with the modifiers held set through
// the window system as a real key press sets them.
void tst_ColorSelectorWidget::focusEventsDriveEditing_data()
{
    QTest::addColumn<int>("reason");
    // A key of 0 means that no modifier is held during the focus event.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("expected");
    QTest::newRow("tab") << int(Qt::TabFocusReason) << 0 << true;
    QTest::newRow("click") << int(Qt::MouseFocusReason) << 0 << true;
    QTest::newRow("click with shift") << int(Qt::MouseFocusReason) << int(Qt::Key_Shift) << true;
    QTest::newRow("click with control") << int(Qt::MouseFocusReason) << int(Qt::Key_Control) << false;
    QTest::newRow("tab with control") << int(Qt::TabFocusReason) << int(Qt::Key_Control) << true;
}

void tst_ColorSelectorWidget::focusEventsDriveEditing()
{
    QFETCH(int, reason);
    QFETCH(int, key);
    QFETCH(bool, expected);
    CCTPickerWidget canvas;
    canvas.resize(200, 40);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    // Showing the canvas may already have given it the focus, so a focus-out first brings every
    // row to the same state, with editing off.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&canvas, &out);
    QCOMPARE(canvas.getEditingEnabled(), false);
    const Qt::KeyboardModifier modifier = key == Qt::Key_Shift ? Qt::ShiftModifier
        : key == Qt::Key_Control                               ? Qt::ControlModifier
                                                               : Qt::NoModifier;
    // A QFocusEvent carries no modifiers, so the key must be down before the focus-in is sent.
    if (key)
        QTest::keyPress(canvas.windowHandle(), Qt::Key(key), modifier);
    QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::KeyboardModifiers(modifier));
    QFocusEvent in(QEvent::FocusIn, Qt::FocusReason(reason));
    QCoreApplication::sendEvent(&canvas, &in);
    // The release comes before the comparison because a failing QCOMPARE returns at once and would
    // leave the modifier held for the next rows.
    if (key)
        QTest::keyRelease(canvas.windowHandle(), Qt::Key(key), Qt::NoModifier);
    QCOMPARE(canvas.getEditingEnabled(), expected);
    QCoreApplication::sendEvent(&canvas, &out);
    QCOMPARE(canvas.getEditingEnabled(), false);
}

// With the highlight off, editing reads as enabled even after setEditingEnabled(false). Turning
// the highlight on again makes it read false.
void tst_ColorSelectorWidget::highlightOffAlwaysEdits()
{
    ColorSelectorWidget widget;
    QCOMPARE(widget.getHighlightEnabled(), true);
    QCOMPARE(widget.getEditingEnabled(), false);
    widget.setHighlightEnabled(false);
    QCOMPARE(widget.getEditingEnabled(), true);
    widget.setEditingEnabled(false);
    QCOMPARE(widget.getEditingEnabled(), true);
    widget.setHighlightEnabled(true);
    QCOMPARE(widget.getEditingEnabled(), false);
}

// A QRect built from two points includes both, so this one covers pixels 5 to 14. The white ring
// is two pixels wide, the rectangle's own edge and one pixel outside it (5 and 4, 14 and 15). Grey
// follows at 3 and 16, black at 2 and 17.
void tst_ColorSelectorWidget::highlightRings()
{
    ColorSelectorWidget widget;
    QImage image(22, 22, QImage::Format_RGB32);
    image.fill(Qt::blue);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true); // the rings turn it off
        widget.drawSelectedHighlightBorder(painter, QRect(QPoint(5, 5), QPoint(14, 14)));
    }
    const QColor blue(Qt::blue);
    const QColor ring[] = {blue,
                           blue,
                           Qt::black,
                           QColor(128, 128, 128),
                           Qt::white,
                           Qt::white,
                           blue,
                           blue,
                           blue,
                           blue,
                           blue,
                           blue,
                           blue,
                           blue,
                           Qt::white,
                           Qt::white,
                           QColor(128, 128, 128),
                           Qt::black,
                           blue};
    // Row 10 and column 10 cross the untouched middle, so one table of 19 entries serves both
    // directions.
    for (int x = 0; x < 19; ++x) {
        QCOMPARE(image.pixelColor(x, 10), ring[x]);
        QCOMPARE(image.pixelColor(10, x), ring[x]);
    }
}

void tst_ColorSelectorWidget::highlightOffDrawsNothing()
{
    ColorSelectorWidget widget;
    widget.setHighlightEnabled(false);
    QImage image(22, 22, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The copy shares its pixels with the image until a painter opens on the image and detaches
    // it, so it keeps the state from before the drawing.
    const QImage before = image;
    {
        QPainter painter(&image);
        widget.drawSelectedHighlightBorder(painter, QRect(QPoint(5, 5), QPoint(14, 14)));
    }
    QCOMPARE(image, before);
}

QTEST_MAIN(tst_ColorSelectorWidget)
#include "tst_colorselectorwidget.moc"
