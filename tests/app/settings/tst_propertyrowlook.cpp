// What the rows look like with the program's style sheet: the blue border of
// a modified editing widget, the undo image, the grey of read-only widgets
// and placeholder values, and the caption font.
#include "KeypadConfigurationFixture.h"
#include "PropertyCheckBox.h"
#include "PropertyComboBox.h"
#include "PropertyDateTime.h"
#include "PropertyFixtureType.h"
#include "PropertyLineEdit.h"
#include "PropertyNetworkMode.h"
#include "PropertyRowFixture.h"
#include "PropertySpinBox.h"
#include "PropertyText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace PropertyRowFixture;

namespace {
const QRgb MODIFIED_BLUE = qRgb(0x2C, 0x94, 0xF7);
const QRgb READ_ONLY_BACKGROUND = qRgb(0xF5, 0xF5, 0xF5);
const QRgb PLACEHOLDER_GREY = qRgb(0x8A, 0x8A, 0x8D);
// Grey levels a glyph's edge may stray from its ink.
const int INK_TOLERANCE = 16;

// The text of a rendered label: how many pixels differ from the background
// (its top-left pixel) and the grey level of the darkest one.
struct Ink {
    int pixels = 0;
    int darkest = 255;
};

Ink ink(const QImage &image)
{
    const QRgb background = image.pixel(0, 0);
    Ink result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAbs(qGray(pixel) - qGray(background)) <= INK_TOLERANCE)
                continue;
            ++result.pixels;
            result.darkest = qMin(result.darkest, qGray(pixel));
        }
    }
    return result;
}

// A row of the given kind with a value loaded, and its editing widget.
std::unique_ptr<PropertyWidget> makeRow(const QString &kind, QWidget **editor)
{
    std::unique_ptr<PropertyWidget> row;
    if (kind == QLatin1String("line edit")) {
        auto *r = new PropertyLineEdit;
        r->setValue(QStringLiteral("kitchen"));
        row.reset(r);
        *editor = r->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
    } else if (kind == QLatin1String("spin box")) {
        auto *r = new PropertySpinBox;
        r->setRange(1, 512, false);
        r->setValue(17);
        row.reset(r);
        *editor = r->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty"));
    } else if (kind == QLatin1String("combo box")) {
        auto *r = new PropertyComboBox;
        r->setItemList({QStringLiteral("Off"), QStringLiteral("On")});
        row.reset(r);
        *editor = r->findChild<QComboBox *>(QStringLiteral("comboBoxProperty"));
    } else if (kind == QLatin1String("fixture type")) {
        row.reset(new PropertyFixtureType);
        *editor = row->findChild<QComboBox *>(QStringLiteral("comboBoxProperty"));
    } else if (kind == QLatin1String("network mode")) {
        auto *r = new PropertyNetworkMode;
        r->setValue(QStringLiteral("Unicast"));
        row.reset(r);
        *editor = r->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
    } else {
        auto *r = new PropertyDateTime;
        r->setValue(QStringLiteral("Wed May 20 03:40:13 1998"));
        row.reset(r);
        *editor = r->findChild<QDateTimeEdit *>(QStringLiteral("dateTimeProperty"));
    }
    return row;
}

void userChange(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        QTest::keyClicks(line, QStringLiteral("1"));
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentIndex(1);
    else
        QTest::keyClick(editor, Qt::Key_Up);
}
} // namespace

class tst_PropertyRowLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modifiedBorder_data();
    void modifiedBorder();
    void readOnlyIsGrey_data();
    void readOnlyIsGrey();
    void checkBoxShowsOnlyItsUndoButton();
    void undoButtonShowsItsImage();
    void placeholderValueIsGrey_data();
    void placeholderValueIsGrey();
    void captionFont();
};

void tst_PropertyRowLook::initTestCase()
{
    QVERIFY(loadLook());
    KeypadConfigurationFixture::reset(1, QStringLiteral("10.77.1.9"));
}

void tst_PropertyRowLook::modifiedBorder_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"line edit", "spin box", "combo box", "date time", "fixture type", "network mode"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Clean: no #2C94F7 anywhere on the editing widget. Modified: a border of it
// along the left edge and the top (a spin box draws its step buttons over
// the right end). Apply draws it clean again.
void tst_PropertyRowLook::modifiedBorder()
{
    QFETCH(QString, kind);
    QWidget *editor = nullptr;
    std::unique_ptr<PropertyWidget> row = makeRow(kind, &editor);
    row->resize(800, row->height());
    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    QCOMPARE(countColour(render(editor), MODIFIED_BLUE), 0);

    userChange(editor);
    QVERIFY(row->isModified());
    const QImage modified = render(editor);
    const int w = modified.width(), h = modified.height();
    QVERIFY2(countColour(modified, MODIFIED_BLUE) >= w + h,
             qPrintable(QStringLiteral("%1 blue pixels").arg(countColour(modified, MODIFIED_BLUE))));
    QCOMPARE(modified.pixel(w / 2, 0) | 0xFF000000, MODIFIED_BLUE);
    QCOMPARE(modified.pixel(w / 2, h - 1) | 0xFF000000, MODIFIED_BLUE);
    QCOMPARE(modified.pixel(0, h / 2) | 0xFF000000, MODIFIED_BLUE);

    row->onApply();
    QCOMPARE(countColour(render(editor), MODIFIED_BLUE), 0);
}

void tst_PropertyRowLook::readOnlyIsGrey_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"line edit", "spin box", "combo box", "date time"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void tst_PropertyRowLook::readOnlyIsGrey()
{
    QFETCH(QString, kind);
    QWidget *editor = nullptr;
    std::unique_ptr<PropertyWidget> row = makeRow(kind, &editor);
    row->show();
    const int area = editor->width() * editor->height();
    QVERIFY(countColour(render(editor), READ_ONLY_BACKGROUND) < area / 2);
    row->setReadOnly(true);
    QVERIFY(countColour(render(editor), READ_ONLY_BACKGROUND) > area / 2);
}

void tst_PropertyRowLook::checkBoxShowsOnlyItsUndoButton()
{
    PropertyCheckBox row;
    row.setLabel(QStringLiteral("Night Mode"));
    row.setValue(QStringLiteral("0"));
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    auto *box = row.findChild<QCheckBox *>(QStringLiteral("checkBoxProperty"));
    auto *undo = row.findChild<QToolButton *>(QStringLiteral("toolButtonUndo"));
    box->click();
    box->click(); // back to unchecked, still modified
    QVERIFY(row.isModified());
    QVERIFY(box->property("modified").toBool());
    const QImage modified = render(box);
    QCOMPARE(countColour(modified, MODIFIED_BLUE), 0);
    row.onReset();
    QCOMPARE(render(box), modified);
    QVERIFY(!undo->isVisible());
}

void tst_PropertyRowLook::undoButtonShowsItsImage()
{
    PropertySpinBox row;
    row.setRange(0, 9, false);
    row.show();
    QTest::keyClick(row.findChild<QSpinBox *>(), Qt::Key_Up);
    auto *undo = row.findChild<QToolButton *>(QStringLiteral("toolButtonUndo"));
    QVERIFY(undo->isVisible());
    QCOMPARE(undo->size(), QSize(34, 34));
    // The arrow is drawn in the modified blue on a transparent button.
    const QImage image = render(undo);
    QVERIFY(countColour(image, MODIFIED_BLUE) > 10);
}

void tst_PropertyRowLook::placeholderValueIsGrey_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("the look's font") << QString();
    for (const char *family : {"DejaVu Sans", "Liberation Sans", "Liberation Serif", "DejaVu Sans Mono"})
        QTest::newRow(family) << QString::fromLatin1(family);
}

// Anti-aliased glyphs have as many pixels of the exact ink colour as the
// font gives them, so the text is judged by rules that hold in any font: it
// is there, no pixel of it is darker than the grey ink, and the value shown
// normally is darker than the placeholder.
void tst_PropertyRowLook::placeholderValueIsGrey()
{
    QFETCH(QString, family);
    PropertyText row;
    if (!family.isEmpty()) {
        if (!QFontDatabase::families().contains(family))
            QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
        row.setStyleSheet(QStringLiteral("QLabel#labelValue { font-family: \"%1\"; }").arg(family));
    }
    row.setLabel(QStringLiteral("Serial Number"));
    row.setValue(QStringLiteral("MMMM 8888 WWWW"));
    row.show();
    auto *value = row.findChild<QLabel *>(QStringLiteral("labelValue"));
    if (!family.isEmpty())
        QCOMPARE(QFontInfo(value->font()).family(), family);

    const QImage normal = render(value);
    row.setPlaceholder(true);
    const QImage placeholder = render(value);
    QCOMPARE(value->text(), QStringLiteral("MMMM 8888 WWWW"));
    const Ink shown = ink(normal);
    const Ink grey = ink(placeholder);
    QVERIFY2(grey.pixels > 20, qPrintable(QStringLiteral("%1 text pixels").arg(grey.pixels)));
    QVERIFY2(grey.darkest >= qGray(PLACEHOLDER_GREY) - INK_TOLERANCE,
             qPrintable(QStringLiteral("darkest %1").arg(grey.darkest)));
    QVERIFY2(shown.darkest < grey.darkest - INK_TOLERANCE,
             qPrintable(QStringLiteral("shown %1, placeholder %2").arg(shown.darkest).arg(grey.darkest)));

    row.setPlaceholder(false);
    QCOMPARE(render(value), normal);
}

void tst_PropertyRowLook::captionFont()
{
    PropertyLineEdit row;
    row.setLabel(QStringLiteral("Name"));
    row.show();
    auto *caption = row.findChild<QLabel *>(QStringLiteral("labelProperty"));
    const QFontInfo info(caption->font());
    QVERIFY2(info.family().startsWith(QLatin1String("Open Sans")), qPrintable(info.family()));
    QCOMPARE(caption->font().pixelSize(), 14);
    QVERIFY(caption->font().bold());
    QCOMPARE(caption->palette().color(QPalette::WindowText), QColor(Qt::black));
}

QTEST_MAIN(tst_PropertyRowLook)
#include "tst_propertyrowlook.moc"
